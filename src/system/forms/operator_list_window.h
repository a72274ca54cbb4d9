#pragma once

#include "system/operators.h"

#include <QDialog>
#include <QVector>

class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace core::forms {

// The operator list "选择操作员": adds, renames and deletes operators, takes a password
// away and opens the rights of one. The administrator (the first row) is neither edited
// nor deleted nor stripped of his password here.
class Tczyxx : public QDialog
{
    Q_OBJECT

public:
    explicit Tczyxx(db::Connection &conn, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_list; }
    QPushButton *designButton() const { return m_design; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *rightsButton() const { return m_rights; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *clearPasswordButton() const { return m_clearPassword; }
    QPushButton *returnButton() const { return m_return; }

    // Rereads the operators; an empty table first gets its administrator.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addClicked();
    void editClicked();
    void deleteClicked();
    void clearPasswordClicked();
    void rightsClicked();
    void designClicked();
    int currentRow() const;
    void selectId(int id);

    db::Connection &m_conn;
    QVector<OperatorRow> m_operators;
    QTableWidget *m_list;
    QPushButton *m_design;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_rights;
    QPushButton *m_delete;
    QPushButton *m_clearPassword;
    QPushButton *m_return;
};

} // namespace core::forms
