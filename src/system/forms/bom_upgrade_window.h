#pragma once

#include <QDialog>

class QPushButton;
class QPlainTextEdit;

namespace db {
class Connection;
}

namespace core::forms {

// The upgrade window (数据库升级) of the 数据库升级 command: 确定 creates the bill-of-
// materials tables where a set made with an older template lacks them.
class Tsjksj : public QDialog
{
    Q_OBJECT

public:
    explicit Tsjksj(db::Connection &conn, QWidget *parent = nullptr);

    QPlainTextEdit *note() const { return m_note; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void okClicked();

    db::Connection &m_conn;
    QPlainTextEdit *m_note;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
