#pragma once

#include "system/operators.h"

#include <QDialog>
#include <QImage>
#include <QVector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DateBox;
}

namespace core::forms {

// The operator login "登陆": the operator picks his name, types his password and confirms
// the business date. A successful login loads his rights, sets the login state and
// LoginResult "1" (the caller sets "0" before). In administrator mode (the chooser's delete
// asks it) the list holds only the operator with id 1 and "确定" only checks his password.
class Tlogin2 : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Login, AdministratorCheck };

    explicit Tlogin2(db::Connection &conn, Mode mode = Mode::Login, QWidget *parent = nullptr);

    QListWidget *operatorList() const { return m_list; }
    QLineEdit *passwordEdit() const { return m_password; }
    ui::DateBox *dateEdit() const { return m_date; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The picture behind the window (the resource library's login picture).
    static void setBackgroundPicture(const QImage &picture);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();
    const OperatorRow *currentOperator() const;

    db::Connection &m_conn;
    Mode m_mode;
    QVector<OperatorRow> m_operators;
    QListWidget *m_list;
    QLineEdit *m_password;
    ui::DateBox *m_date;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Shows the login on `conn`: true when it ended with a login (or, in administrator mode,
// with the administrator's password).
bool runOperatorLogin(db::Connection &conn, Tlogin2::Mode mode, QWidget *parent = nullptr);

} // namespace core::forms
