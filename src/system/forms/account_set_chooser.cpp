/*
 * Drives the account-set chooser. Constructing it prepares the list and the demo set; each show
 * the program requests rereads the sets into m_sets and the table, and the buttons open, create,
 * delete or abandon. m_sets keeps the rows in table order, so a table row number indexes it
 * directly. m_loading mutes cellChanged while the table is being refilled. Opening a set runs the
 * operator login on its connection; only when shared().LoginResult comes back as "1" is the set
 * recorded, its configuration loaded and the dialog accepted. runAccountSetChooser resets that
 * flag, runs the dialog and reports success from it.
 */
#include "system/forms/account_set_chooser.h"

#include "core/account_session.h"
#include "system/account_sets.h"
#include "system/forms/new_account_set_dialog.h"
#include "system/forms/operator_login_window.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "system/system_config.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core::forms {

namespace {

std::function<void()> &terminationHandler()
{
    // One function-local handler serves every chooser; setTerminationHandler replaces it.
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}

void showError(const db::DbError &e)
{
    prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
}

} // namespace

void Tlogin1::setTerminationHandler(std::function<void()> handler)
{
    // An empty handler brings back the default exit, so the handler called by cancelClicked is
    // never empty.
    terminationHandler() = handler ? std::move(handler) : [] { QCoreApplication::exit(0); };
}

Tlogin1::Tlogin1(AccountSession &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_session(session)
    , m_list(new QTableWidget(0, 3, this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_new(new QPushButton(QStringLiteral("新建"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
{
    setObjectName(QStringLiteral("Tlogin1"));
    setWindowTitle(QStringLiteral("选择帐套"));
    resize(480, 320);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("帐套代码"), QStringLiteral("帐套名称"), QStringLiteral("默认帐套")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A double click chooses the set; a name is edited by typing over it or with F2.
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tlogin1::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &Tlogin1::cancelClicked);
    connect(m_new, &QPushButton::clicked, this, &Tlogin1::newClicked);
    connect(m_delete, &QPushButton::clicked, this, &Tlogin1::deleteClicked);
    connect(m_list, &QTableWidget::cellChanged, this, &Tlogin1::itemEdited);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { okClicked(); });

    // Every time the chooser is made: the list, and the demo set whenever it is missing.
    if (m_session.store()) {
        try {
            prepareAccountSetList(*m_session.store());
        } catch (const db::DbError &e) {
            showError(e);
        }
    }
}

void Tlogin1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system are skipped; only shows the program requests, such as
    // exec(), reread the list.
    if (!event->spontaneous())
        reload();
}

void Tlogin1::reload()
{
    // Set before refilling because setItem emits cellChanged, which itemEdited would otherwise
    // write back to the store.
    m_loading = true;
    m_sets.clear();
    try {
        if (m_session.store() && m_session.store()->listExists())
            m_sets = m_session.store()->listSets();
    } catch (const db::DbError &e) {
        showError(e);
    }
    // On a read error m_sets stays empty and every row is removed.
    m_list->setRowCount(m_sets.size());
    for (int r = 0; r < m_sets.size(); ++r) {
        auto *code = new QTableWidgetItem(m_sets[r].code);
        // The code stays read-only; the default column is a checkbox that is toggled, never typed
        // into.
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        auto *name = new QTableWidgetItem(m_sets[r].name);
        auto *isDefault = new QTableWidgetItem;
        isDefault->setFlags((isDefault->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        isDefault->setCheckState(m_sets[r].isDefault ? Qt::Checked : Qt::Unchecked);
        m_list->setItem(r, 0, code);
        m_list->setItem(r, 1, name);
        m_list->setItem(r, 2, isDefault);
    }
    // The current cell goes on the first name, so typing renames it at once.
    if (!m_sets.isEmpty())
        m_list->setCurrentCell(0, 1);
    m_loading = false;
}

int Tlogin1::currentRow() const
{
    const int row = m_list->currentRow();
    // A table row beyond m_sets, such as one left over from a failed reload, gives -1.
    return row >= 0 && row < m_sets.size() ? row : -1;
}

void Tlogin1::itemEdited(int row, int column)
{
    // Ignores changes made while refilling and the read-only code column.
    if (m_loading || row < 0 || row >= m_sets.size() || column == 0)
        return;
    // A copy is edited, so m_sets takes the change only after the store has saved it; on failure
    // m_sets keeps the old values until the next reload.
    db::AccountSetInfo info = m_sets[row];
    if (column == 1)
        info.name = m_list->item(row, 1)->text();
    else
        info.isDefault = m_list->item(row, 2)->checkState() == Qt::Checked;
    try {
        m_session.store()->updateListRow(info);
        m_sets[row] = info;
    } catch (const db::DbError &e) {
        showError(e);
    }
}

void Tlogin1::okClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const db::AccountSetInfo set = m_sets[row];
    try {
        // The set is opened first because the login below runs on that set's connection.
        m_session.openSet(set.code);
    } catch (const db::DbError &e) {
        showError(e);
        return;
    }
    SharedState &state = shared();
    // Reset so that only a login that sets it to 1 counts.
    state.LoginResult = QStringLiteral("0");
    runOperatorLogin(*m_session.connection(), Tlogin2::Mode::Login, this);
    // A cancelled login leaves the chooser open, on the chosen set.
    if (state.LoginResult != QLatin1String("1"))
        return;
    state.AccountSetCode = set.code;
    state.AccountSetName = set.name;
    try {
        // A configuration error is shown but does not stop the choice from completing.
        LoadSystemConfig(*m_session.connection());
    } catch (const db::DbError &e) {
        showError(e);
    }
    RefreshStatusBar();
    // Set to 1 again just before accept; this is the value runAccountSetChooser tests.
    state.LoginResult = QStringLiteral("1");
    accept();
}

void Tlogin1::cancelClicked()
{
    // Recorded before the handler runs, so the caller learns of it even when the handler does not
    // end the program.
    m_terminated = true;
    terminationHandler()();
    reject();
}

void Tlogin1::newClicked()
{
    if (!m_session.store())
        return;
    Tlogin3 dialog(*m_session.store(), this);
    // Only an accepted new-set dialog rereads the list.
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

void Tlogin1::deleteClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString code = m_sets[row].code;
    try {
        const DeleteOutcome outcome = deleteAccountSet(
            m_session, code, shared().AccountSetCode, [this](db::Connection &conn) {
                return runOperatorLogin(conn, Tlogin2::Mode::AdministratorCheck, this);
            });
        if (outcome == DeleteOutcome::Deleted)
            reload();
    } catch (const db::DbError &e) {
        showError(e);
        // The list is reread after an error too, so the table matches what the store holds,
        // whatever step failed.
        reload();
    }
}

bool runAccountSetChooser(AccountSession &session, QWidget *parent, bool *terminated)
{
    // Reset before the dialog runs, so a chooser closed without a login returns false.
    shared().LoginResult = QStringLiteral("0");
    Tlogin1 chooser(session, parent);
    chooser.exec();
    if (terminated)
        *terminated = chooser.terminationRequested();
    return shared().LoginResult == QLatin1String("1");
}

} // namespace core::forms
