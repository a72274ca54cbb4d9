#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace ui {

// The column-settings dialog (caption "单据列显示设置"): lists the rows of one layout of
// table `lpz` (the layout number comes in Param1) and lets the operator show or hide a
// column group by clicking its row; every toggle is written at once. The window that
// opened it reapplies the layout to its grid afterwards (DataGrid::applyColumnLayout).
class Tpzl : public QDialog
{
    Q_OBJECT

public:
    struct Row
    {
        int hh = 0;
        QString zdlm;
        QString zdm;
        bool xsbz = false;
        bool xtbz = false;
        int zh = 0;
    };

    explicit Tpzl(db::Connection &conn, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    const QList<Row> &rows() const { return m_rows; }
    int layout() const { return m_layout; }

    // Inverts the shown flag of every row of the group of `row`, system rows included,
    // and writes the change; a system row itself changes nothing. False when nothing
    // was changed.
    bool toggle(int row);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openRows();
    void showRows();

    db::Connection &m_conn;
    int m_layout = 0;
    QList<Row> m_rows;
    QTableWidget *m_grid;
    QPushButton *m_show;
    QPushButton *m_return;
};

} // namespace ui
