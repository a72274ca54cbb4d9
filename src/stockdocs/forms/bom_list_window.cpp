/*
 * Shows the bills of materials, with the lists on the left and the lines of the current list on
 * the right, and hands the chosen list's id and a set count back through the shared state. reload
 * reads every list into m_rows and fills the left grid, then calls showLines, which reads the
 * current list's lines into the right grid. reload runs on each show and after each add, edit or
 * delete. Add and edit pass OpenMode and DialogResult to the Tbom1 editor through the shared state
 * and clear DialogResult afterwards. Enter is routed by eventFilter.
 */
#include "stockdocs/forms/bom_list_window.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "stockdocs/bom_pull_in.h"
#include "stockdocs/forms/bom_editor.h"
#include "stockdocs/stock_texts.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stockdocs::forms {

Tbom::Tbom(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_lists(new ui::DataGrid(this))
    , m_lines(new ui::DataGrid(this))
    , m_sets(new QLineEdit(QStringLiteral("1"), this))
    , m_choose(new QPushButton(QStringLiteral("选中(&A)"), this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_edit(new QPushButton(QStringLiteral("修改"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setWindowTitle(QStringLiteral("BOM清单"));
    resize(860, 520);
    m_lists->setFilterRowVisible(false);
    m_lines->setFilterRowVisible(false);
    m_lists->setFooterVisible(false);
    m_lines->setFooterVisible(false);
    // The field names here must match those showLines passes to setData, or the columns keep their
    // raw names.
    m_lines->setCaptions({{QStringLiteral("rkbz"), QStringLiteral("入库/出库")},
                          {QStringLiteral("spbm"), QStringLiteral("编码")},
                          {QStringLiteral("spmc"), QStringLiteral("名称")},
                          {QStringLiteral("spgg"), QStringLiteral("规格")},
                          {QStringLiteral("spxh"), QStringLiteral("型号")},
                          {QStringLiteral("jbdw"), QStringLiteral("单位")},
                          {QStringLiteral("sl"), QStringLiteral("数量")}});
    // Quantities show up to six decimals, with no trailing zeros.
    m_lines->setDisplayFormat(QStringLiteral("sl"), QStringLiteral("#.######"));
    // Only the length of the set count is limited here; parseSetCount in choose decides what is
    // accepted.
    m_sets->setMaxLength(9);
    m_sets->setAlignment(Qt::AlignRight);

    auto *grids = new QHBoxLayout;
    grids->addWidget(m_lists, 1);
    grids->addWidget(m_lines, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("套数："), this));
    bottom->addWidget(m_sets);
    bottom->addStretch();
    for (QPushButton *b : {m_choose, m_add, m_edit, m_delete, m_return}) {
        // Without autoDefault, Enter in the list or the set count does not press whichever button
        // is the dialog's default; eventFilter handles Enter itself.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(bottom);

    connect(m_choose, &QPushButton::clicked, this, &Tbom::choose);
    connect(m_add, &QPushButton::clicked, this, &Tbom::addList);
    connect(m_edit, &QPushButton::clicked, this, &Tbom::editList);
    connect(m_delete, &QPushButton::clicked, this, &Tbom::deleteList);
    // DialogResult is cleared before reject, so the caller reads 0 whatever an editor run left
    // there.
    connect(m_return, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    connect(m_lists->view(), &QAbstractItemView::doubleClicked, this, &Tbom::choose);
    // These filters let eventFilter take Enter on the list, the set count and each button.
    m_lists->view()->installEventFilter(this);
    m_sets->installEventFilter(this);
    for (QPushButton *b : {m_choose, m_add, m_edit, m_delete, m_return})
        b->installEventFilter(this);
}

int Tbom::currentId() const
{
    // The row is checked against m_rows, so no current row (-1) or a row past the loaded lists
    // gives 0.
    const int row = m_lists->currentSourceRow();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

void Tbom::showEvent(QShowEvent *event)
{
    // Cleared on every show, so an id from an earlier run is not read back when the dialog is
    // closed without 选中.
    core::shared().DialogResult = 0;
    reload();
    m_lists->view()->setFocus();
    QDialog::showEvent(event);
}

void Tbom::reload()
{
    m_rows = BomStore(m_conn).lists();
    std::vector<ui::GridModel::Row> rows;
    for (const BomList &l : m_rows)
        rows.push_back({l.name});
    m_lists->gridModel()->setData({QStringLiteral("name")}, std::move(rows));
    m_lists->setCaption(QStringLiteral("name"), QStringLiteral("组装拆卸清单名称"));
    // The first list becomes current, so currentId is nonzero right after a load whenever a list
    // exists.
    if (!m_rows.isEmpty())
        m_lists->setCurrentSourceRow(0);
    // reload runs many times; UniqueConnection keeps the connection single, so showLines runs once
    // per row change instead of once per reload so far.
    connect(m_lists->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Tbom::showLines, Qt::UniqueConnection);
    // The current row was set before the connection was made, so the lines are shown explicitly
    // here.
    showLines();
}

void Tbom::showLines()
{
    // With no list at all the lines of id 1 are asked for, which finds none.
    const int id = m_rows.isEmpty() ? 1 : currentId();
    std::vector<ui::GridModel::Row> rows;
    for (const BomLineView &v : BomStore(m_conn).lineViews(id))
        rows.push_back({v.rkbz, v.spbm, v.spmc, v.spgg, v.spxh, v.jbdw, v.sl});
    m_lines->gridModel()->setData({QStringLiteral("rkbz"), QStringLiteral("spbm"),
                                   QStringLiteral("spmc"), QStringLiteral("spgg"),
                                   QStringLiteral("spxh"), QStringLiteral("jbdw"),
                                   QStringLiteral("sl")},
                                  std::move(rows));
}

void Tbom::choose()
{
    if (m_rows.isEmpty())
        return;
    // An invalid text gives no value; the focus and selection go back to the box so the count can
    // be retyped at once.
    const std::optional<int> sets = parseSetCount(m_sets->text());
    if (!sets) {
        core::ShowInfo(texts::SetCountInvalid);
        m_sets->setFocus();
        m_sets->selectAll();
        return;
    }
    // Both results are stored before accept, so the caller reads them once exec returns.
    core::shared().DialogResult = currentId();
    core::shared().ResultInt = *sets;
    accept();
}

void Tbom::runEditor()
{
    // The editor reads OpenMode and DialogResult itself; exec blocks until it closes, so the
    // reload that follows sees what it saved.
    Tbom1 editor(m_conn, this);
    editor.exec();
}

void Tbom::addList()
{
    // OpenMode 1 asks for a new list; DialogResult is cleared before and after, so neither a stale
    // id goes in nor the editor's value comes out.
    core::shared().OpenMode = 1;
    core::shared().DialogResult = 0;
    runEditor();
    core::shared().DialogResult = 0;
    reload();
}

void Tbom::editList()
{
    if (m_rows.isEmpty())
        return;
    core::shared().OpenMode = 2;
    // OpenMode 2 edits the list whose id is in DialogResult.
    core::shared().DialogResult = currentId();
    runEditor();
    core::shared().DialogResult = 0;
    reload();
}

void Tbom::deleteList()
{
    // Nothing is deleted when there is no list or the deletion is not confirmed.
    if (m_rows.isEmpty() || !core::Confirm(texts::ConfirmDelete))
        return;
    try {
        BomStore(m_conn).remove(currentId());
    } catch (const db::DbError &) {
        // Rolled back; the list stays as it is.
        return;
    }
    reload();
}

bool Tbom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on the list moves to the set count, Enter in the set count chooses, and Enter on a
        // button clicks it. Other keys and objects go on to QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_lists->view()) {
                m_sets->setFocus();
                m_sets->selectAll();
                return true;
            }
            if (watched == m_sets) {
                choose();
                return true;
            }
            if (auto *b = qobject_cast<QPushButton *>(watched)) {
                b->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace stockdocs::forms
