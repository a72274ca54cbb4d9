/*
 * Shows the business documents that match a DocumentCriteria in a read-only grid, with search,
 * type and reversal filters on top, and buttons to open, filter, correct and preview them.
 * showDocuments stores the criteria, reload fetches the matching rows into the grid model, and
 * applyTypeFilter installs the proxy's row matcher and moves to the first shown row; each path
 * that changes the rows calls reload and then applyTypeFilter. The criteria dialog Tywdjcx1 and
 * the correction dialog Tywdjcx2 run modally from here and share this window's code picker.
 */
#include "documents/forms/document_query_window.h"

#include "core/bill_forms.h"
#include "core/data_module.h"
#include "core/document_types.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_service.h"
#include "documents/document_store.h"
#include "documents/forms/document_query_dialogs.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/list_window_support.h"
#include "ui/data_grid.h"
#include "ui/grid_proxy.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace documents::forms {

namespace {

// documentRows fills the model in this column order; columns from FirstHidden on are loaded but
// hidden, yet applyTypeFilter, currentId and editDocument still read values such as djlx, hcbz and
// id from the model.
const QStringList &fields()
{
    return documentListFields();
}
constexpr int FirstHidden = DocumentListFirstHidden;

} // namespace

Tywdjcx::Tywdjcx(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_search(new QLineEdit(this))
    , m_searchButton(new QToolButton(this))
    , m_type(new QComboBox(this))
    , m_reversal(new QComboBox(this))
    , m_view(new QPushButton(QStringLiteral("查看单据"), this))
    , m_filter(new QPushButton(QStringLiteral("过滤"), this))
    , m_edit(new QPushButton(QStringLiteral("修改"), this))
    , m_print(new QPushButton(QStringLiteral("打印预览"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
{
    setWindowTitle(QStringLiteral("业务单据查询"));
    // Created once and given to every dialog this window opens.
    m_picker = defaultCodePicker(conn, this);
    m_searchButton->setText(QStringLiteral("检索"));
    // Entry 0 is 全部; applyTypeFilter compares the combo index itself with djlx, so entry i matches
    // rows whose djlx is i.
    m_type->addItem(QStringLiteral("全部"));
    for (const core::DocumentTypeInfo &t : core::documentTypes())
        m_type->addItem(t.caption);
    // Index 1 tells applyTypeFilter to drop rows that carry hcbz.
    m_reversal->addItems({QStringLiteral("全部"), QStringLiteral("过滤红冲")});

    masterdata::forms::setUpListGrid(*m_grid, this);
    // The list is read-only, and the filter row is hidden because searching goes through
    // filterAllText instead.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFilterRowVisible(false);
    m_grid->setCaptions({{QStringLiteral("rq"), QStringLiteral("日期")},
                         {QStringLiteral("djbh"), QStringLiteral("编号")},
                         {QStringLiteral("lb"), QStringLiteral("类别")},
                         {QStringLiteral("dwmc"), QStringLiteral("往来单位")},
                         {QStringLiteral("zy"), QStringLiteral("摘要")},
                         {QStringLiteral("je"), QStringLiteral("金额")},
                         {QStringLiteral("jsrxm"), QStringLiteral("经手人")},
                         {QStringLiteral("bmmc"), QStringLiteral("部门")},
                         {QStringLiteral("zdr"), QStringLiteral("制单人")},
                         {QStringLiteral("ly"), QStringLiteral("来源")}});
    // A till's site and number read whole, however few of the first rows came from a till.
    m_grid->setWholeTextColumn(QStringLiteral("ly"));
    // Short columns narrow, so that every column, 来源 last, is on screen at the window's
    // own size; numbers, dates and 来源 still widen to their widest value.
    for (const auto &[field, width] :
         {std::pair{"rq", 80}, std::pair{"lb", 70}, std::pair{"dwmc", 130}, std::pair{"zy", 120},
          std::pair{"je", 80}, std::pair{"jsrxm", 60}, std::pair{"bmmc", 60},
          std::pair{"zdr", 60}})
        m_grid->setColumnWidth(QString::fromLatin1(field), width);

    m_grid->setDisplayFormat(QStringLiteral("je"), core::FormatRound2);
    m_grid->setFooter(QStringLiteral("rq"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
    m_grid->setFooter(QStringLiteral("djbh"), ui::DataGrid::Footer::Count);
    m_grid->setFooter(QStringLiteral("je"), ui::DataGrid::Footer::Sum);
    // Paints red any row whose hcbz is not 0: a reversed document as well as its reversal row.
    m_grid->setRedRows([](const ui::GridModel &model, int row) {
        return model.value(row, QStringLiteral("hcbz")).toInt() != 0;
    });
    // Double-click and Enter on the grid (see eventFilter) both open the current document.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Tywdjcx::viewDocument);

    m_grid->addListMenu();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("全文检索："), this));
    top->addWidget(m_search, 1);
    top->addWidget(m_searchButton);
    top->addWidget(new QLabel(QStringLiteral("单据类型："), this));
    top->addWidget(m_type);
    top->addWidget(new QLabel(QStringLiteral("红冲过滤："), this));
    top->addWidget(m_reversal);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("提示：请在本界面尝试点击鼠标右键。"), this));
    buttons->addStretch(1);
    for (QPushButton *b : {m_view, m_filter, m_edit, m_print, m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Filters on every keystroke and again on the 检索 button.
    const auto search = [this] { m_grid->filterAllText(m_search->text()); };
    connect(m_search, &QLineEdit::textEdited, this, search);
    connect(m_searchButton, &QToolButton::clicked, this, search);
    // Both combos rebuild the same matcher from the current state of both.
    connect(m_type, &QComboBox::currentIndexChanged, this, &Tywdjcx::applyTypeFilter);
    connect(m_reversal, &QComboBox::currentIndexChanged, this, &Tywdjcx::applyTypeFilter);
    connect(m_view, &QPushButton::clicked, this, &Tywdjcx::viewDocument);
    connect(m_filter, &QPushButton::clicked, this, &Tywdjcx::askCriteria);
    connect(m_edit, &QPushButton::clicked, this, &Tywdjcx::editDocument);
    connect(m_print, &QPushButton::clicked, this, &Tywdjcx::printPreview);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(980, 520);
}

void Tywdjcx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every opening starts on the last 30 days of the computer's clock.
    showDocuments(DocumentCriteria::lastDays(QDate::currentDate()));
    m_grid->view()->setFocus();
}

void Tywdjcx::showDocuments(const DocumentCriteria &criteria)
{
    m_criteria = criteria;
    reload();
    // Blocked so that resetting the two combos does not rebuild the matcher once per combo before
    // the explicit call below.
    const QSignalBlocker typeBlock(m_type);
    const QSignalBlocker reversalBlock(m_reversal);
    m_type->setCurrentIndex(0);
    m_reversal->setCurrentIndex(0);
    applyTypeFilter();
}

void Tywdjcx::reload()
{
    std::vector<ui::GridModel::Row> rows;
    try {
        // On a database error rows stays empty, so the grid is cleared rather than left showing
        // the previous rows.
        rows = documentRows(m_conn, m_criteria);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    m_grid->gridModel()->setData(fields(), std::move(rows));
    // Hidden again after each load, right after the model gets its data.
    for (int c = FirstHidden; c < fields().size(); ++c)
        m_grid->setColumnVisible(fields().at(c), false);
}

void Tywdjcx::applyTypeFilter()
{
    const int type = m_type->currentIndex();
    const bool hideReversed = m_reversal->currentIndex() == 1;
    const ui::GridModel *model = m_grid->gridModel();
    // A reversed document and its reversal row both carry hcbz: both go.
    m_grid->proxy()->setRowMatcher([model, type, hideReversed](int row) {
        const int djlx = model->value(row, QStringLiteral("djlx")).toInt();
        if (type > 0 ? djlx != type : djlx <= 0)
            return false;
        return !(hideReversed && model->value(row, QStringLiteral("hcbz")).toInt() != 0);
    });
    // The first shown row becomes current; with no rows shown, nothing is selected.
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(m_grid->sourceRow(0));
}

// 0 stands for no document; each caller stops when it gets 0.
qint64 Tywdjcx::currentId() const
{
    if (m_grid->shownRowCount() == 0)
        return 0;
    const int row = m_grid->currentSourceRow();
    return row < 0 ? 0 : m_grid->gridModel()->value(row, QStringLiteral("id")).toLongLong();
}

// Searches only the shown rows; if the filters hide the document, the current row stays where
// applyTypeFilter put it.
void Tywdjcx::placeOn(qint64 id)
{
    for (int r = 0; r < m_grid->shownRowCount(); ++r) {
        const int source = m_grid->sourceRow(r);
        if (m_grid->gridModel()->value(source, QStringLiteral("id")).toLongLong() == id) {
            m_grid->setCurrentSourceRow(source);
            return;
        }
    }
}

void Tywdjcx::viewDocument()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    // The row's djlx chooses which bill form opens.
    const int djlx =
        m_grid->gridModel()->value(m_grid->currentSourceRow(), QStringLiteral("djlx")).toInt();
    core::SharedState &s = core::shared();
    // Cleared first, so only a "hc" set by the form opened here leads to a reload.
    s.RefreshKey.clear();
    core::OpenBillForm(djlx, core::OpenSaved, id);
    if (s.RefreshKey == QLatin1String("hc")) {
        // The window reversed the document: its reversal row joins the list, at the end.
        reload();
        applyTypeFilter();
        if (m_grid->shownRowCount() > 0)
            m_grid->setCurrentSourceRow(m_grid->sourceRow(m_grid->shownRowCount() - 1));
        s.RefreshKey.clear();
    }
}

void Tywdjcx::askCriteria()
{
    Tywdjcx1 dialog(m_conn, this);
    dialog.setPicker(m_picker);
    // Needs both an accepted exec and DialogResult 1 or more before the list is replaced.
    if (dialog.exec() == QDialog::Accepted && core::shared().DialogResult >= 1)
        showDocuments(dialog.criteria());
    m_grid->view()->setFocus();
}

void Tywdjcx::editDocument()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    // If the right check fails, the method returns without opening the dialog.
    if (!core::dm1().rights().CheckRight(DocumentQueryRight, true))
        return;
    // A till's document is refused before the clerk types anything into the dialog.
    try {
        if (importedFromTill(m_conn, id)) {
            core::ShowInfo(ImportedDocumentMessage);
            return;
        }
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    const int row = m_grid->currentSourceRow();
    const ui::GridModel *m = m_grid->gridModel();
    // The dialog starts from what the grid row shows, not from a fresh read of the document.
    const HeaderCorrection current{id, m->value(row, QStringLiteral("bmbm")).toString(),
                                   m->value(row, QStringLiteral("jsr")).toString(),
                                   m->value(row, QStringLiteral("djbh")).toString(),
                                   m->value(row, QStringLiteral("zy")).toString()};
    Tywdjcx2 dialog(m_conn, current, this);
    dialog.setPicker(m_picker);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reload so the corrected values appear, then return to the same document if the filters still
    // show it.
    reload();
    applyTypeFilter();
    placeOn(id);
}

void Tywdjcx::printPreview()
{
    // Previews only the rows the grid shows now, under the report name ywdjcx.
    masterdata::forms::previewShownRows(m_conn, *m_grid, QStringLiteral("ywdjcx"), this);
}

bool Tywdjcx::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid opens the document and is consumed, so the dialog never receives it.
    if (masterdata::forms::isEnterInGrid(*m_grid, watched, event)) {
        viewDocument();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

JXC_REGISTER_WINDOW(Tywdjcx, masterdata::forms::showModal<Tywdjcx>)

} // namespace documents::forms
