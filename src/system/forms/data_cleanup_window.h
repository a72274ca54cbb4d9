#pragma once

#include "system/data_cleanup.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace db {
class Connection;
}

namespace core::forms {

// The data cleanup window (数据清理): 确认 empties the business tables, or every table but
// the system ones, after a second question.
class Tsjql : public QDialog
{
    Q_OBJECT

public:
    explicit Tsjql(db::Connection &conn, QWidget *parent = nullptr);

    CleanupMode mode() const;
    void setMode(CleanupMode mode);

    QRadioButton *businessDataButton() const { return m_business; }
    QRadioButton *allDataButton() const { return m_all; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *returnButton() const { return m_return; }

private:
    void okClicked();

    db::Connection &m_conn;
    QRadioButton *m_business;
    QRadioButton *m_all;
    QPushButton *m_ok;
    QPushButton *m_return;
};

} // namespace core::forms
