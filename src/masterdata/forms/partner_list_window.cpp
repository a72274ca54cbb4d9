/*
 * Lists partners in a grid beside a region-category tree. The rows come from one statement kept in
 * a function-local static shared by every list window. Twldwbm2's 查询条件 replaces that statement,
 * and forgetKeptStatement restores the full list. Choosing a tree node filters the shown rows by
 * the prefix of the hidden dq column. Adding or editing runs Twldwbm1 modally, then reloads and
 * locates the code the editor left in RefreshKey.
 */
#include "masterdata/forms/partner_list_window.h"

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/forms/list_window_support.h"
#include "masterdata/forms/maintenance_expense_windows.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/partner_editor.h"
#include "masterdata/forms/tree_master_windows.h"
#include "masterdata/partner_store.h"
#include "ui/data_grid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// Built on first use and kept after windows close, so a query stays in force until the next query
// or forgetKeptStatement.
BoundStatement &keptStatement()
{
    static BoundStatement statement = partnerListStatement();
    return statement;
}

// dq comes last; reload hides it, but filterByCategory matches its prefix.
const QList<GridColumn> &partnerColumns()
{
    using T = GridColumn::Type;
    static const QList<GridColumn> columns{
        {QStringLiteral("dwbm"), QStringLiteral("单位编码"), T::Plain},
        {QStringLiteral("dwmc"), QStringLiteral("单位名称"), T::Plain},
        {QStringLiteral("dwjc"), QStringLiteral("简称"), T::Plain},
        {QStringLiteral("dz"), QStringLiteral("地址"), T::Plain},
        {QStringLiteral("dh"), QStringLiteral("电话"), T::Plain},
        {QStringLiteral("cz"), QStringLiteral("传真"), T::Plain},
        {QStringLiteral("yb"), QStringLiteral("邮编"), T::Plain},
        {QStringLiteral("lxr"), QStringLiteral("联系人"), T::Plain},
        {QStringLiteral("sh"), QStringLiteral("税号"), T::Plain},
        {QStringLiteral("khh"), QStringLiteral("开户行"), T::Plain},
        {QStringLiteral("ysksx"), QStringLiteral("受信额度"), T::Plain},
        {QStringLiteral("skqx"), QStringLiteral("收款期限"), T::Plain},
        {QStringLiteral("dqmc"), QStringLiteral("分类"), T::Plain},
        {QStringLiteral("zz"), QStringLiteral("非使用中"), T::Flag},
        {QStringLiteral("bz"), QStringLiteral("备注"), T::Plain},
        {QStringLiteral("dq"), QStringLiteral("dq"), T::Plain},
    };
    return columns;
}

} // namespace

// Code and name are capped at 20 and 60 characters.
Twldwbm2::Twldwbm2(QWidget *parent)
    : QDialog(parent)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("查询条件"));
    m_code->setMaxLength(20);
    m_name->setMaxLength(60);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位编码"), m_code);
    form->addRow(QStringLiteral("单位名称"), m_name);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    new EnterChain({m_code, m_name, m_ok}, this);
    connect(m_ok, &QPushButton::clicked, this, &Twldwbm2::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The boxes are cleared on each show, so no earlier criteria carry over.
void Twldwbm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_code->clear();
    m_name->clear();
    m_code->setFocus();
}

BoundStatement Twldwbm2::statement() const
{
    return partnerQueryStatement(m_code->text(), m_name->text());
}

void Twldwbm2::confirm()
{
    // The statement is stored before accept, so the caller's reload after exec already reads it.
    Twldwbm::setStatement(statement());
    accept();
}

// The tree is built over regionMaster, the category master that Tdqbm edits.
Twldwbm::Twldwbm(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_tree(new MasterTreeView(conn, regionMaster(), QStringLiteral("单位分类"), this))
{
    setWindowTitle(QStringLiteral("往来单位资料"));
    setUpListGrid(*m_grid, this);
    m_grid->setDisplayFormat(QStringLiteral("ysksx"), QStringLiteral("##"));
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Twldwbm::editPartner);
    connect(m_tree, &MasterTreeView::nodeChosen, this, &Twldwbm::filterByCategory);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    const QList<QPair<QString, void (Twldwbm::*)()>> actions{
        {QStringLiteral("增加"), &Twldwbm::addPartner},
        {QStringLiteral("修改"), &Twldwbm::editPartner},
        {QStringLiteral("删除"), &Twldwbm::deletePartner},
        {QStringLiteral("过滤"), &Twldwbm::query},
        {QStringLiteral("全部"), &Twldwbm::showAll},
        {QStringLiteral("打印预览"), &Twldwbm::printPreview},
        {QStringLiteral("编辑分类"), &Twldwbm::editCategories},
        {QStringLiteral("公关维护费用"), &Twldwbm::showExpenses},
        {QStringLiteral("返回"), nullptr},
    };
    m_buttons = addActionButtons(this, buttons, actions);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(900, 560);
}

void Twldwbm::setStatement(const BoundStatement &statement)
{
    keptStatement() = statement;
}

void Twldwbm::forgetKeptStatement()
{
    keptStatement() = partnerListStatement();
}

QPushButton *Twldwbm::button(const QString &text) const
{
    return buttonWithText(m_buttons, text);
}

// Each show reloads the tree and rows, then clears the category filter.
void Twldwbm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_tree->reload();
    reload();
    filterByCategory(QString());
    m_grid->view()->setFocus();
}

bool Twldwbm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid opens the editor; returning true keeps the grid from handling it.
    if (isEnterInGrid(*m_grid, watched, event)) {
        editPartner();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString Twldwbm::currentCode() const
{
    return currentValue(*m_grid, QStringLiteral("dwbm"));
}

QString Twldwbm::currentName() const
{
    return currentValue(*m_grid, QStringLiteral("dwmc"));
}

// A database error is reported, yet dq is still hidden and code located; the default empty code is
// what plain reloads pass.
void Twldwbm::reload(const QString &code)
{
    try {
        loadGridRows(*m_grid, m_conn, keptStatement(), partnerColumns());
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    m_grid->setColumnVisible(QStringLiteral("dq"), false);
    locateRow(*m_grid, QStringLiteral("dwbm"), code);
}

void Twldwbm::filterByCategory(const QString &code)
{
    // With an empty tree, only the empty code passed by showAll, showEvent and query is applied.
    if (m_tree->isEmpty() && !code.isEmpty())
        return;
    showRowsBeginningWith(*m_grid, QStringLiteral("dq"), code);
}

void Twldwbm::showAll()
{
    if (!m_tree->isEmpty())
        filterByCategory(QString());
}

void Twldwbm::runEditor()
{
    {
        Twldwbm1 editor(m_conn, this);
        editor.exec();
    }
    const QString saved = core::shared().RefreshKey;
    // An empty RefreshKey means nothing to reload.
    if (!saved.isEmpty())
        reload(saved);
}

void Twldwbm::addPartner()
{
    if (readyEditorForNew(*m_tree))
        runEditor();
}

void Twldwbm::editPartner()
{
    // The editor's 增加 takes its category from DefaultGroupCode, so it is set to the tree's current
    // node.
    if (!readyEditorForRow(*m_grid, currentCode()))
        return;
    // A partner added from the editor goes into the category the list shows.
    core::shared().DefaultGroupCode = m_tree->currentCode();
    runEditor();
}

void Twldwbm::deletePartner()
{
    const QString code = currentCode();
    // code is captured by reference; it outlives the call because deleteListedRow runs before this
    // method returns.
    deleteListedRow(
        *m_grid, code, [this, &code] { return PartnerStore(m_conn).remove(code); },
        [this] { reload(); });
}

void Twldwbm::query()
{
    // Rows reload only when the query is accepted, but the category filter is cleared either way.
    Twldwbm2 dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        reload();
    filterByCategory(QString());
}

void Twldwbm::printPreview()
{
    previewShownRows(m_conn, *m_grid, QStringLiteral("wldwbm"), this);
}

void Twldwbm::editCategories()
{
    Tdqbm categories(m_conn, this);
    categories.exec();
    m_tree->reload();
}

void Twldwbm::showExpenses()
{
    // The expenses belong to one partner: without a row there is none to show.
    if (m_grid->shownRowCount() == 0 || currentCode().isEmpty())
        return;
    // The browser gets the current row's code and name.
    TfrmAccountCuXiaoBrowser expenses(m_conn, currentCode(), currentName(), this);
    expenses.exec();
}

JXC_REGISTER_WINDOW(Twldwbm, showModal<Twldwbm>)

} // namespace masterdata::forms
