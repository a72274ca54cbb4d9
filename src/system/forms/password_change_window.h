#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace core::forms {

// The password change "密码修改" of the logged-in operator: old password, new password
// and its confirmation. A failed check keeps the window open with the entries.
class Tmmxg : public QDialog
{
    Q_OBJECT

public:
    Tmmxg(db::Connection &conn, int operatorId, QWidget *parent = nullptr);

    QLineEdit *oldEdit() const { return m_old; }
    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *confirmEdit() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void okClicked();

    db::Connection &m_conn;
    int m_operatorId;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
