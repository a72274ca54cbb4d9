#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace db {
class AccountSetStore;
}

namespace core::forms {

// The new-account-set dialog "帐套基本信息": a code (typed in upper case) and a name; the
// code is checked when its field is left and again on "确定", which makes the set and
// lists it without opening it for work.
class Tlogin3 : public QDialog
{
    Q_OBJECT

public:
    explicit Tlogin3(db::AccountSetStore &store, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The check on leaving the code field; false (message shown, field emptied, focus
    // back) when the code breaks a rule.
    bool checkCodeField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void okClicked();

    db::AccountSetStore &m_store;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
