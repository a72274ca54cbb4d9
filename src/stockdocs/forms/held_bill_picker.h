#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace stockdocs::forms {

// Tlsdcgyy "零售挂单引用": the retail bills the operator has on hold, to resume one or to
// delete one. 确定, a double-click or Enter on a held bill leaves its id in OpenId with
// DialogResult 1; 取消, an empty list or a filler row leave DialogResult 0. 删除 deletes
// the held bill of the current row at once.
class Tlsdcgyy : public QDialog
{
    Q_OBJECT

public:
    explicit Tlsdcgyy(db::Connection &conn, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *deleteButton() const { return m_delete; }

    void choose();
    void deleteCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    qint64 currentId() const;

    db::Connection &m_conn;
    QTableWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_delete;
};

} // namespace stockdocs::forms
