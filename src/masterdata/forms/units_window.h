#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace masterdata::forms {

// Tjbdw "基本单位编辑": the units of measure, typed straight into the grid. 增加 adds a
// row, 删除 removes the current one; 返回 (and Esc) numbers the rows 1, 2, 3 ... in the
// grid's order and writes them. Closing by the title bar drops every change.
class Tjbdw : public QDialog
{
    Q_OBJECT

public:
    explicit Tjbdw(db::Connection &conn, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *returnButton() const { return m_return; }

public Q_SLOTS:
    void addRow();
    void deleteRow();
    void saveAndClose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    db::Connection &m_conn;
    QTableWidget *m_grid;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_return;
};

} // namespace masterdata::forms
