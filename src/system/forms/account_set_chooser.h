#pragma once

#include "db/account_set_store.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QPushButton;
class QTableWidget;

namespace core {
class AccountSession;
}

namespace core::forms {

// The account-set chooser "选择帐套". Made, it creates the list and the demo set when
// missing. "确定" (or a double click) opens the chosen set and runs the operator login; a
// login makes the set the open one, loads its configuration and fills the status bar.
// "取消" ends the program. "新建" and "删除" make and delete sets.
class Tlogin1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tlogin1(AccountSession &session, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_list; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *deleteButton() const { return m_delete; }

    // Rereads the list.
    void reload();

    // Whether "取消" asked the program to end.
    bool terminationRequested() const { return m_terminated; }

    // What "取消" does: ends the program. Tests replace it.
    static void setTerminationHandler(std::function<void()> handler);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();
    void cancelClicked();
    void newClicked();
    void deleteClicked();
    void itemEdited(int row, int column);
    int currentRow() const;

    AccountSession &m_session;
    QVector<db::AccountSetInfo> m_sets;
    bool m_loading = false;
    bool m_terminated = false;
    QTableWidget *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_new;
    QPushButton *m_delete;
};

// Shows the chooser; true when it ended with a set open and an operator logged in.
// `terminated` tells whether its "取消" ended the program.
bool runAccountSetChooser(AccountSession &session, QWidget *parent = nullptr,
                          bool *terminated = nullptr);

} // namespace core::forms
