/*
 * Tpzl is a dialog that lists one layout's rows of table lpz and flips their shown flag (xsbz).
 * Each non-spontaneous show reads the layout number from the shared Param1, loads the rows into
 * m_rows and rebuilds the grid from them. A click, a double click or Enter goes to toggle, which
 * updates every row of the clicked row's group in one transaction. Only after the commit succeeds
 * does toggle change m_rows and redraw, so the grid always mirrors m_rows. done empties both
 * before the dialog closes.
 */
#include "ui/column_settings_dialog.h"

#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// Grid column indexes: HhCol is 0, ZdmCol is 1 and XsbzCol is 2.
enum Col { HhCol, ZdmCol, XsbzCol };

} // namespace

Tpzl::Tpzl(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setWindowTitle(QStringLiteral("单据列显示设置"));
    resize(360, 480);
    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("行号"), QStringLiteral("列名称"), QStringLiteral("是否显示")});
    m_grid->horizontalHeader()->setSectionResizeMode(ZdmCol, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets eventFilter see the grid's key presses before the grid handles them.
    m_grid->installEventFilter(this);

    // The window is closed with its close box; the two buttons stay hidden.
    m_show = new QPushButton(QStringLiteral("显示"), this);
    m_return = new QPushButton(QStringLiteral("返回"), this);
    m_show->hide();
    m_return->hide();
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_show);
    buttons->addWidget(m_return);
    layout->addLayout(buttons);

    // A click, a double click and the Enter key each toggle the current row's group.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { toggle(row); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { toggle(row); });
}

void Tpzl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show that comes from the window system, such as restoring a minimized window, keeps the
    // rows already listed; only a show made by the program reloads them.
    if (event->spontaneous())
        return;
    openRows();
    m_grid->setFocus();
}

void Tpzl::openRows()
{
    // Param1 text that does not parse as a number yields layout 0.
    m_layout = core::shared().Param1.trimmed().toInt();
    m_rows.clear();
    db::Rows q = m_conn.exec(
        QStringLiteral("select hh, zdlm, ZDM, xsbz, xtbz, zh from lpz where djlx=? order by hh"),
        {m_layout});
    while (q.next()) {
        Row r;
        r.hh = q.value(0).toInt();
        r.zdlm = q.value(1).toString();
        r.zdm = q.value(2).toString();
        r.xsbz = q.value(3).toInt() != 0;
        r.xtbz = q.value(4).toInt() != 0;
        r.zh = q.value(5).toInt();
        m_rows << r;
    }
    showRows();
    // The first row becomes current, so Enter works right away without a click.
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, HhCol);
}

void Tpzl::showRows()
{
    // Remembered so that rebuilding the items after a toggle keeps the operator on the same row.
    const int current = m_grid->currentRow();
    // Painting stays off while every item is replaced, so the grid is repainted once instead of
    // once per cell.
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        m_grid->setItem(i, HhCol, new QTableWidgetItem(QString::number(r.hh)));
        m_grid->setItem(i, ZdmCol, new QTableWidgetItem(r.zdm));
        auto *shown = new QTableWidgetItem;
        // The check box is not user-checkable, so a click cannot flip it directly; the shown state
        // changes only through toggle and the database.
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        shown->setCheckState(r.xsbz ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(i, XsbzCol, shown);
    }
    if (current >= 0 && current < m_rows.size())
        m_grid->setCurrentCell(current, m_grid->currentColumn() < 0 ? HhCol
                                                                     : m_grid->currentColumn());
    m_grid->setUpdatesEnabled(true);
}

bool Tpzl::toggle(int row)
{
    // A system row (xtbz) cannot start a toggle, though it is flipped along when another row of
    // its group is toggled.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).xtbz)
        return false;
    // For example, if rows 2, 5 and 7 all have zh 3, clicking row 5 writes all three rows; each
    // row gets the inverse of its own flag, not one shared value.
    const int group = m_rows.at(row).zh;
    QList<int> changed;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).zh == group)
            changed << i;
    }
    try {
        db::Transaction tx(m_conn);
        for (int i : std::as_const(changed)) {
            m_conn.execute(QStringLiteral("update lpz set xsbz=? where djlx=? and hh=?"),
                           {m_rows.at(i).xsbz ? 0 : 1, m_layout, m_rows.at(i).hh});
        }
        tx.commit();
    } catch (const db::DbError &e) {
        core::prompts().message(QStringLiteral("提示信息"),
                                QStringLiteral("列显示设置没有保存成功。\n%1").arg(e.message()),
                                core::PromptPort::Icon::Error);
        return false;
    }
    // Reached only after the commit, so after a database error m_rows and the grid still show what
    // they showed before the click.
    for (int i : std::as_const(changed))
        m_rows[i].xsbz = !m_rows.at(i).xsbz;
    showRows();
    return true;
}

bool Tpzl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            toggle(m_grid->currentRow());
            // The key is consumed here, so it reaches neither the grid nor the dialog's own Enter
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tpzl::done(int r)
{
    // Emptied on close; the next non-spontaneous show fills them again from the database.
    m_rows.clear();
    m_grid->setRowCount(0);
    QDialog::done(r);
}

} // namespace ui
