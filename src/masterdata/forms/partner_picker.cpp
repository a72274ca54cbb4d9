/*
 * Builds the partner picker on top of CodeNamePicker. The constructor places the region tree in a
 * splitter to the left of the grid, sends tree activation to a row filter, and opens the partner
 * editor for 单位详情. showRows turns the base class's string rows into grid rows and gives the grid
 * proxy a row matcher for the rows the filter shows. The add editor and the detail view reach the
 * partner editor through the shared state. OpenMode is 1 for adding and 3 for detail, Param1
 * carries the code, and RefreshKey carries back the saved code.
 */
#include "masterdata/forms/partner_picker.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/partner_editor.h"
#include "masterdata/partner_store.h"
#include "ui/data_grid.h"
#include "ui/grid_proxy.h"

#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>

#include <vector>

namespace masterdata::forms {

namespace {

// Columns of the picker's statement.
enum { CodeCol, NameCol, BalanceCol, RegionCol };

} // namespace

// The rows come from partnerPickerSql. The header gives 20 and 60 as the code and name widths.
Twldwbmcx::Twldwbmcx(db::Connection &conn, QWidget *parent)
    : CodeNamePicker(conn, QStringLiteral("单位查询"), partnerPickerSql(), 20, 60, parent)
    , m_conn(conn)
    , m_tree(new MasterTreeView(conn, regionMaster(), QStringLiteral("单位分类"), this))
    , m_detail(addExtraButton(QStringLiteral("单位详情")))
{
    grid()->view()->horizontalHeader()->show();
    grid()->setCaptions({{QStringLiteral("dwbm"), QStringLiteral("单位编码")},
                         {QStringLiteral("dwmc"), QStringLiteral("单位名称")},
                         {QStringLiteral("ysye"), QStringLiteral("应收余额")}});
    grid()->setDisplayFormat(QStringLiteral("ysye"), core::FormatMoney);

    // The region tree stands left of the rows.
    auto *splitter = new QSplitter(this);
    // replaceWidget needs the grid to still be in the base layout, so the swap happens before the
    // grid becomes the splitter's second pane.
    layout()->replaceWidget(grid(), splitter);
    splitter->addWidget(m_tree);
    splitter->addWidget(grid());
    // Pane 1 is the grid, so extra width goes to the rows and the tree keeps its size.
    splitter->setStretchFactor(1, 1);
    resize(620, 460);

    connect(m_tree, &MasterTreeView::nodeActivated, this, &Twldwbmcx::filterByCategory);
    connect(m_detail, &QPushButton::clicked, this, &Twldwbmcx::showDetail);
    // RefreshKey is cleared before the editor runs. A cancelled editor then returns an empty code,
    // and addRows treats that as nothing saved.
    setAddEditor([this]() -> QString {
        core::SharedState &s = core::shared();
        s.OpenMode = 1;
        s.RefreshKey.clear();
        Twldwbm1 editor(m_conn, this);
        editor.exec();
        return s.RefreshKey;
    });
}

void Twldwbmcx::showEvent(QShowEvent *event)
{
    // The tree is reread at every opening, before the base showEvent reads and shows the rows.
    m_tree->reload();
    CodeNamePicker::showEvent(event);
}

void Twldwbmcx::showRows()
{
    // Every cell stays a string except the balance, which becomes a double so the money format
    // gets a number. A non-numeric balance text gives 0.
    std::vector<ui::GridModel::Row> data;
    data.reserve(size_t(rows().size()));
    for (const QStringList &r : rows()) {
        ui::GridModel::Row row;
        for (int c = 0; c < r.size(); ++c)
            row << (c == BalanceCol ? QVariant(r[c].toDouble()) : QVariant(r[c]));
        data.push_back(row);
    }
    grid()->gridModel()->setData(fields(), std::move(data));
    // With no filter the matcher is cleared. Otherwise one bool per row is captured by value.
    // Example: 5 rows with shownRows {1,3} show rows 1 and 3 only.
    if (!isFiltered()) {
        grid()->proxy()->setRowMatcher({});
    } else {
        std::vector<bool> shown(size_t(rows().size()), false);
        for (int r : shownRows())
            shown[size_t(r)] = true;
        grid()->proxy()->setRowMatcher(
            [shown = std::move(shown)](int row) { return shown[size_t(row)]; });
    }
    // The region code stays in the row data for filterByCategory but is never displayed.
    grid()->setColumnVisible(QStringLiteral("dqbm"), false);
    grid()->setColumnVisible(QStringLiteral("ysye"), core::shared().ShowBalanceInPicker);
}

void Twldwbmcx::filterByCategory(const QString &code)
{
    // An empty tree or an empty node code leaves the filter in force unchanged.
    if (m_tree->isEmpty() || code.isEmpty())
        return;
    applyRowFilter([code](const QStringList &row) {
        // The region code is matched by prefix, ignoring case. Node "01" keeps regions "01" and
        // "0102" but not "02". A row lacking the column gives an empty string, which matches no
        // code.
        return row.value(RegionCol).startsWith(code, Qt::CaseInsensitive);
    });
}

void Twldwbmcx::showDetail()
{
    const int row = currentRow();
    // A row hidden by the filter counts as no row, even if the cursor index still names it.
    if (row < 0 || !shownRows().contains(row))
        return;
    core::SharedState &s = core::shared();
    // Mode 3 with Param1 set to the row's code opens the editor on that partner.
    s.OpenMode = 3;
    s.Param1 = rows()[row].value(CodeCol);
    Twldwbm1 editor(m_conn, this);
    editor.exec();
}

JXC_REGISTER_WINDOW(Twldwbmcx, showModal<Twldwbmcx>)

} // namespace masterdata::forms
