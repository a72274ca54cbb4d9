#pragma once

#include <QDialog>

class QPushButton;

namespace db {
class Connection;
}

namespace core::forms {

// The account reset window (帐套清空): 确定 deletes every document and the operation log
// and sets the running balances back to their openings, after a second question.
class Txtcj : public QDialog
{
    Q_OBJECT

public:
    explicit Txtcj(db::Connection &conn, QWidget *parent = nullptr);

    QPushButton *okButton() const { return m_ok; }
    QPushButton *returnButton() const { return m_return; }

private:
    void okClicked();

    db::Connection &m_conn;
    QPushButton *m_ok;
    QPushButton *m_return;
};

} // namespace core::forms
