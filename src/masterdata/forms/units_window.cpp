/*
 * Edits the unit names in a one-column grid. Each showing reloads them from UnitsStore, and 增加 and
 * 删除 change only the grid. saveAndClose hands every row's text, in grid order, to
 * UnitsStore::saveAll in one call, and accepts the dialog only when that call throws no
 * db::DbError. showUnits runs the dialog modally on the account connection and is registered under
 * Tjbdw.
 */
#include "masterdata/forms/units_window.h"

#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/units_store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace masterdata::forms {

Tjbdw::Tjbdw(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new QTableWidget(0, 1, this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
    , m_return(new QPushButton(QStringLiteral("返回"), this))
{
    setWindowTitle(QStringLiteral("基本单位编辑"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("单位名称")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_delete, m_return}) {
        // With auto-default off, Enter typed in the grid presses none of the three buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &Tjbdw::addRow);
    connect(m_delete, &QPushButton::clicked, this, &Tjbdw::deleteRow);
    connect(m_return, &QPushButton::clicked, this, &Tjbdw::saveAndClose);
    resize(300, 400);
}

void Tjbdw::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QStringList names;
    // A read failure is shown and leaves names empty, so the grid opens with no rows.
    try {
        names = UnitsStore(m_conn).names();
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // showEvent runs on every showing, so the rows of an earlier showing are dropped before
    // refilling.
    m_grid->setRowCount(0);
    for (const QString &n : std::as_const(names)) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        m_grid->setItem(r, 0, new QTableWidgetItem(n));
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    m_grid->setFocus();
}

void Tjbdw::keyPressEvent(QKeyEvent *event)
{
    // Esc saves like 返回 instead of reaching QDialog, which would reject and drop the changes;
    // other keys go on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        saveAndClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tjbdw::addRow()
{
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    m_grid->setItem(r, 0, new QTableWidgetItem);
    m_grid->setCurrentCell(r, 0);
    m_grid->setFocus();
    // The item must be set before editItem, which opens its editor on the new row.
    m_grid->editItem(m_grid->item(r, 0));
}

void Tjbdw::deleteRow()
{
    const int r = m_grid->currentRow();
    // With no current row (-1), as in an empty grid, nothing is deleted.
    if (r < 0)
        return;
    m_grid->removeRow(r);
    m_grid->setFocus();
}

// commitData is a protected slot of the item view, so it is called through the meta-object to copy
// an open editor's text into its item before the rows are read.
void Tjbdw::saveAndClose()
{
    // A name still being typed counts.
    if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex()))
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
    QStringList names;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QTableWidgetItem *item = m_grid->item(r, 0);
        // A row with no item still counts, as an empty name, so the list keeps the grid's
        // positions.
        names << (item ? item->text() : QString());
    }
    try {
        UnitsStore(m_conn).saveAll(names);
    } catch (const db::DbError &e) {
        showDbError(e);
        // On failure the dialog stays open with the edits intact.
        return;
    }
    accept();
}

namespace {

void showUnits()
{
    Tjbdw w(accountConnection());
    w.exec();
}

} // namespace

JXC_REGISTER_WINDOW(Tjbdw, showUnits)

} // namespace masterdata::forms
