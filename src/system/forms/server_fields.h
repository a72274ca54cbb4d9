#pragma once

#include "core/ini_settings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core::forms {

// The fields that the connection dialog and the connection-settings window share: the
// server name, the user and the password (masked), filled from the ini file on show.
class ServerFieldsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerFieldsDialog(const QString &acceptText, QWidget *parent = nullptr);

    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The settings as the fields hold them, with the provider and the TLS settings of the
    // ini (which no field shows).
    ServerSettings fields() const;

protected:
    // Fills the fields from the ini: a missing server reads "#local#", shown as this
    // computer's name.
    void fillFromIni();

    IniSettings m_ini;

private:
    ServerSettings m_read;  // as last read from the ini
    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_accept;
    QPushButton *m_cancel;
};

} // namespace core::forms
