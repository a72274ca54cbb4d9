#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace db {
class Connection;
}

namespace core::forms {

// The upgrade window (数据库升级) of the 升级数据库 command: its 升级 button adds what sets
// made with older templates lack and writes the steps into its log.
class TfrmDBUpgrade : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDBUpgrade(db::Connection &conn, QWidget *parent = nullptr);

    QPlainTextEdit *log() const { return m_log; }
    QPushButton *upgradeButton() const { return m_upgrade; }
    QPushButton *closeButton() const { return m_close; }

private:
    void upgradeClicked();

    db::Connection &m_conn;
    QPlainTextEdit *m_log;
    QPushButton *m_upgrade;
    QPushButton *m_close;
};

// Creates, shows and frees the upgrade window on the open account set.
void ShowDBUpgrade();

} // namespace core::forms
