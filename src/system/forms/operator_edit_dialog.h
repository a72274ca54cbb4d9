#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace core::forms {

// The operator edit dialog "修改及授权": the name and, when adding (mode 1), the password.
// "确定" refuses an empty name; the caller writes what the dialog accepted.
class Tczyxx1 : public QDialog
{
    Q_OBJECT

public:
    // `openMode` 1 adds an operator, 2 edits the name of one.
    explicit Tczyxx1(int openMode, const QString &name = QString(), QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    QString name() const;
    QString password() const;

private:
    void okClicked();

    QLineEdit *m_name;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
