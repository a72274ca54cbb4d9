/*
 * Lists goods in a grid beside the goods-category tree and drives the filter dialog, the goods
 * editor, deletion, preview and export from its buttons. The rows come from a bound statement kept
 * in a static KeptView, together with the chosen category. That view outlives any one window. Each
 * showing reloads the tree, rereads the rows and then reapplies the kept category. The category is
 * applied to the loaded rows through the hidden "fl" column. When the editor saves, the list
 * rereads its rows and puts the cursor on the saved code.
 */
#include "masterdata/forms/goods_list_window.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/forms/list_window_support.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/tree_master_windows.h"
#include "masterdata/goods_store.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// What the list keeps from one opening to the next.
struct KeptView
{
    // Starts as goodsListStatement; setStatement or an accepted filter replaces it, and
    // forgetKeptView restores it.
    BoundStatement statement = goodsListStatement();
    QString category;  // the category filter ('' for none)
};

KeptView &kept()
{
    // Static, so the statement and category last across openings and are shared by every Tspbm.
    static KeptView view;
    return view;
}

const QList<GridColumn> &goodsColumns()
{
    using T = GridColumn::Type;
    static const QList<GridColumn> columns{
        {QStringLiteral("spbm"), QStringLiteral("商品编码"), T::Plain},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), T::Plain},
        {QStringLiteral("spjc"), QStringLiteral("简称"), T::Plain},
        {QStringLiteral("spxh"), QStringLiteral("商品型号"), T::Plain},
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), T::Plain},
        {QStringLiteral("jbdw"), QStringLiteral("基本单位"), T::Plain},
        {QStringLiteral("flmc"), QStringLiteral("类别"), T::Plain},
        {QStringLiteral("spcd"), QStringLiteral("产地"), T::Plain},
        {QStringLiteral("sptm"), QStringLiteral("商品条码"), T::Plain},
        {QStringLiteral("cbsf"), QStringLiteral("成本算法"), T::Plain},
        {QStringLiteral("BZQ"), QStringLiteral("保质期"), T::Plain},
        {QStringLiteral("bz"), QStringLiteral("备注"), T::Plain},
        {QStringLiteral("ysj1"), QStringLiteral("预设售价1"), T::Plain},
        {QStringLiteral("ysj2"), QStringLiteral("预设售价2"), T::Plain},
        {QStringLiteral("ysj3"), QStringLiteral("预设售价3"), T::Plain},
        {QStringLiteral("lsj"), QStringLiteral("零售价"), T::Plain},
        {QStringLiteral("zz"), QStringLiteral("非使用中"), T::Flag},
        {QStringLiteral("kcsx"), QStringLiteral("库存上限"), T::Plain},
        {QStringLiteral("kcxx"), QStringLiteral("库存下限"), T::Plain},
        {QStringLiteral("fl"), QStringLiteral("fl"), T::Plain},
    };
    return columns;
}

} // namespace

Tspbm::Tspbm(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_tree(new MasterTreeView(conn, categoryMaster(), QStringLiteral("商品分类"), this))
    , m_codeLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("商品资料"));
    setUpListGrid(*m_grid, this);
    // The four price columns use the quantity format.
    for (const QString &f : {QStringLiteral("ysj1"), QStringLiteral("ysj2"),
                             QStringLiteral("ysj3"), QStringLiteral("lsj")})
        m_grid->setDisplayFormat(f, core::FormatQuantity);
    // A double-click and Enter in the grid (see eventFilter) both open the editor on the current
    // row.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Tspbm::editGoods);
    connect(m_grid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Tspbm::updateCodeLabel);
    connect(m_tree, &MasterTreeView::nodeChosen, this, &Tspbm::filterByCategory);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addWidget(m_codeLabel);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    // Each text is paired with its slot; button() finds a button by this same text.
    const QList<QPair<QString, void (Tspbm::*)()>> actions{
        {QStringLiteral("编辑商品分类"), &Tspbm::editCategories},
        {QStringLiteral("过滤"), &Tspbm::filter},
        {QStringLiteral("增加"), &Tspbm::addGoods},
        {QStringLiteral("修改"), &Tspbm::editGoods},
        {QStringLiteral("删除"), &Tspbm::deleteGoods},
        {QStringLiteral("打印预览"), &Tspbm::printPreview},
        {QStringLiteral("返回"), nullptr},
        {QStringLiteral("全部"), &Tspbm::showAll},
        {QStringLiteral("导出"), &Tspbm::exportToFile},
    };
    m_buttons = addActionButtons(this, buttons, actions);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(900, 560);
}

void Tspbm::setStatement(const BoundStatement &statement)
{
    // Only the kept statement changes; a list already showing sees it from its next reload, such
    // as the next showing.
    kept().statement = statement;
}

void Tspbm::forgetKeptView()
{
    // Resets both the statement and the category filter together.
    kept() = KeptView();
}

QPushButton *Tspbm::button(const QString &text) const
{
    return buttonWithText(m_buttons, text);
}

void Tspbm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tree is reloaded first because filterByCategory tests m_tree->isEmpty; the kept category
    // is applied after reload, so it acts on the rows just read.
    m_tree->reload();
    reload();
    filterByCategory(kept().category);
    m_grid->view()->setFocus();
}

bool Tspbm::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnterInGrid(*m_grid, watched, event)) {
        editGoods();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString Tspbm::currentCode() const
{
    return currentValue(*m_grid, QStringLiteral("spbm"));
}

void Tspbm::updateCodeLabel()
{
    m_codeLabel->setText(currentCode());
}

void Tspbm::reload(const QString &code)
{
    try {
        // On a database error a message is shown, and the steps below still run.
        loadGridRows(*m_grid, m_conn, kept().statement, goodsColumns());
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // "fl" is read only to match categories against, so it is hidden after every reload.
    m_grid->setColumnVisible(QStringLiteral("fl"), false);
    locateRow(*m_grid, QStringLiteral("spbm"), code);
    updateCodeLabel();
}

void Tspbm::filterByCategory(const QString &code)
{
    // With no categories there is nothing to filter by.
    if (m_tree->isEmpty() && !code.isEmpty())
        return;
    // Stored even when empty, so the next opening shows all rows. A code of "01" keeps rows whose
    // fl begins with "01", such as "0102".
    kept().category = code;
    showRowsBeginningWith(*m_grid, QStringLiteral("fl"), code);
    updateCodeLabel();
}

void Tspbm::showAll()
{
    // Does nothing when the tree has no categories.
    if (!m_tree->isEmpty())
        filterByCategory(QString());
}

void Tspbm::editCategories()
{
    Tflbm categories(m_conn, this);
    categories.exec();
    // Only the tree is reread after editing the categories; the goods rows stay as they were.
    m_tree->reload();
}

void Tspbm::filter()
{
    Tspbmgl dialog(m_conn, this);
    dialog.exec();
    // Only 确定 changes the list. The category filter is cleared first, then the statement is
    // replaced and the rows are reread with no code to find.
    if (core::shared().DialogResult == 1) {
        filterByCategory(QString());
        kept().statement = goodsFilterStatement(dialog.filter());
        reload();
    }
    m_grid->view()->setFocus();
}

QString Tspbm::runEditor()
{
    Tspbm1 editor(m_conn, this);
    editor.exec();
    // RefreshKey holds the code of the last save; an empty value means there is nothing to reload.
    return core::shared().RefreshKey;
}

void Tspbm::afterEditor(const QString &saved)
{
    // After a save the rows are reread and the cursor is put on the saved code.
    if (!saved.isEmpty())
        reload(saved);
}

void Tspbm::addGoods()
{
    // When the helper returns false, the editor is not opened.
    if (readyEditorForNew(*m_tree))
        afterEditor(runEditor());
}

void Tspbm::editGoods()
{
    if (readyEditorForRow(*m_grid, currentCode()))
        afterEditor(runEditor());
}

void Tspbm::deleteGoods()
{
    const QString code = currentCode();
    // The removal uses a fresh GoodsStore on the list's connection; afterwards the rows are reread
    // with no code to find.
    deleteListedRow(
        *m_grid, code, [this, &code] { return GoodsStore(m_conn).remove(code); },
        [this] { reload(); });
}

void Tspbm::printPreview()
{
    // Previews only the rows now shown, keyed by spbm.
    previewShownRows(m_conn, *m_grid, QStringLiteral("spbm"), this);
}

void Tspbm::exportToFile()
{
    // The shared export: its five formats, the format a typed extension names, the shown
    // columns with the footer's line.
    m_grid->exportGrid();
}

// Registered to open as a modal window.
JXC_REGISTER_WINDOW(Tspbm, showModal<Tspbm>)

} // namespace masterdata::forms
