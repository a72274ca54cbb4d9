/*
 * Keeps one QAction per command table row, enables it or not, and runs the row's flow when the
 * action fires. Each item is enabled from two inputs. One is the allowed flag, set by applyRights
 * or takeOperatorRights. The other is whether every window from the spec's windowsNeeded is
 * registered in the window registry, rechecked whenever the registry adds or removes a name. A
 * trigger goes through clickEntry, which refuses disabled items; run then dispatches on the spec's
 * flow and hands parameters to the opened window through the shared state. Tool-bar rows forward
 * to another item by id, and rights are checked again at that item.
 */
#include "app/command_set.h"

#include "app/shell_services.h"
#include "app/window_opening.h"
#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/program_folder.h"
#include "core/shared_state.h"
#include "system/system_config.h"
#include "core/window_registry.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <exception>

namespace app {

CommandSet::CommandSet(QObject *parent)
    : QObject(parent)
{
    // Each Item keeps a pointer into the table that commandTable returns. That vector is a
    // function-local static, built once and never changed, so these pointers stay valid for the
    // program's life.
    for (const CommandSpec &spec : commandTable()) {
        auto *action = new QAction(spec.caption, this);
        action->setObjectName(spec.id);
        if (!spec.shortcut.isEmpty())
            action->setShortcut(spec.shortcut);
        const QString id = spec.id;
        // The lambda captures the id by value and goes through click, so a triggered action still
        // passes the enabled check and the error handling.
        connect(action, &QAction::triggered, this, [this, id] { click(id); });
        Item item;
        item.spec = &spec;
        item.action = action;
        // A duplicate id would replace the earlier item in m_items, while m_order keeps both
        // actions. Only m_order holds the table order, since QHash iteration has none.
        m_items.insert(spec.id, item);
        m_order << action;
        // allowed is still false here, so every action starts disabled until a login applies
        // rights.
        updateEnabled(m_items[spec.id]);
    }
    connect(&core::windows(), &core::WindowRegistry::registered, this,
            &CommandSet::onRegistryChanged);
    connect(&core::windows(), &core::WindowRegistry::removed, this,
            &CommandSet::onRegistryChanged);
}

QAction *CommandSet::action(const QString &id) const
{
    const auto it = m_items.constFind(id);
    return it == m_items.constEnd() ? nullptr : it->action;
}

QList<QAction *> CommandSet::actions() const
{
    return m_order;
}

bool CommandSet::isEnabled(const QString &id) const
{
    const QAction *a = action(id);
    return a && a->isEnabled();
}

bool CommandSet::rightAllows(const QString &id) const
{
    const auto it = m_items.constFind(id);
    return it != m_items.constEnd() && it->allowed;
}

bool CommandSet::runsWithoutSet(const QString &id) const
{
    const auto it = m_items.constFind(id);
    return it != m_items.constEnd() && it->spec->withoutSet;
}

bool CommandSet::isAvailable(const QString &id) const
{
    const auto it = m_items.constFind(id);
    if (it == m_items.constEnd())
        return false;
    // Forward, Help and Navigator flows need no window, so the loop is empty and those items count
    // as available.
    for (const QString &name : it->spec->windowsNeeded()) {
        if (!core::windows().isRegistered(name))
            return false;
    }
    return true;
}

void CommandSet::updateEnabled(Item &item)
{
    item.action->setEnabled(item.allowed && isAvailable(item.spec->id));
}

void CommandSet::onRegistryChanged(const QString &name)
{
    // Only items whose needed windows include the changed name are rechecked. The signal fires on
    // every change so listeners can re-read isAvailable.
    for (Item &item : m_items) {
        if (item.spec->windowsNeeded().contains(name))
            updateEnabled(item);
    }
    Q_EMIT availabilityChanged();
}

void CommandSet::applyRights(const std::function<bool(const QString &)> &hasRight)
{
    for (Item &item : m_items) {
        // An empty right means no guard: such items become allowed on every call, whatever
        // hasRight answers.
        item.allowed = item.spec->right.isEmpty() || hasRight(item.spec->right);
        updateEnabled(item);
    }
    // applyRights always reports a set as open, since it serves the login.
    takeSetOpen(true);
}

void CommandSet::takeSetOpen(bool open)
{
    if (open == m_setOpen)
        return;
    m_setOpen = open;
    Q_EMIT setOpenChanged(open);
}

void CommandSet::takeOperatorRights()
{
    const auto check = services().checkRight;
    // Without an open set (a change of set that could not go back to the set before) only
    // what needs none runs: an operator's rights are rights in a set.
    const bool setOpen = core::dm1().hasConnection();
    for (Item &item : m_items) {
        // Example: with no connection, only rows marked withoutSet can be allowed, and a guarded
        // one only if check exists and grants its right. A missing check refuses every guarded
        // item whether or not a set is open.
        item.allowed = (setOpen || item.spec->withoutSet)
                       && (item.spec->right.isEmpty() || (check && check(item.spec->right, false)));
        updateEnabled(item);
    }
    takeSetOpen(setOpen);
}

bool CommandSet::click(const QString &id)
{
    return clickEntry(id, 0);
}

bool CommandSet::clickEntry(const QString &id, int entry)
{
    const auto it = m_items.constFind(id);
    // Unknown ids and disabled items return false without running anything.
    if (it == m_items.constEnd() || !it->action->isEnabled())
        return false;
    try {
        run(*it->spec, entry);
    } catch (const std::exception &e) {
        // An error that escapes a command's window: the main window stays.
        core::ShowError(e);
    }
    // True means the command ran, even when it threw and the error box was shown.
    return true;
}

void CommandSet::setOpeningState(const CommandSpec &spec)
{
    core::SharedState &state = core::shared();
    // No window inherits the filters another window was opened with: only the command's
    // own parameters are handed on.
    state.Param3.clear();
    state.Param4.clear();
    state.Param5.clear();
    state.Param6.clear();
    state.Param7.clear();
    // Only non-zero or non-empty spec fields overwrite the state, and Param1, Param2, OpenMode and
    // ReportKind are never cleared. A row built with mode(2) followed by one with no mode
    // therefore still opens with OpenMode 2.
    if (spec.openMode != 0)
        state.OpenMode = spec.openMode;
    if (spec.reportKind != 0)
        state.ReportKind = spec.reportKind;
    if (!spec.param1.isEmpty())
        state.Param1 = spec.param1;
    if (!spec.param3.isEmpty())
        state.Param3 = spec.param3;
    if (!spec.param4.isEmpty())
        state.Param4 = spec.param4;
}

void CommandSet::run(const CommandSpec &spec, int entry)
{
    core::SharedState &state = core::shared();
    switch (spec.flow) {
    case CommandFlow::Window:
        // The operation log is written only when the row has log text and the services provide a
        // logger.
        if (!spec.logText.isEmpty() && services().logOperation)
            services().logOperation(spec.logText);
        setOpeningState(spec);
        openWindow(spec.window);
        break;
    case CommandFlow::OrderQuery:
        setOpeningState(spec);
        openWindow(QStringLiteral("Tddcx1"));
        // Tddcx1 has just opened; the row's own window opens only if DialogResult is positive
        // after that call returns.
        if (state.DialogResult > 0)
            openWindow(spec.window);
        break;
    case CommandFlow::PeriodFirst:
        openWindow(QStringLiteral("Txzrq3"));
        // This flow skips setOpeningState. The seven results left by Txzrq3 replace Param1 to
        // Param7, and the spec's own parameters are not applied.
        if (state.DialogResult != 0) {
            state.Param1 = state.Result1;
            state.Param2 = state.Result2;
            state.Param3 = state.Result3;
            state.Param4 = state.Result4;
            state.Param5 = state.Result5;
            state.Param6 = state.Result6;
            state.Param7 = state.Result7;
            openWindow(spec.window);
        }
        break;
    case CommandFlow::ChangeOperator:
        // The login enables the commands by the new operator's rights itself.
        state.LoginResult = QStringLiteral("0");
        openWindow(spec.window);
        // LoginResult was set to "0" just before, so the status bar refreshes only when this login
        // wrote "1", not from a value left by an earlier one.
        if (state.LoginResult == QLatin1String("1"))
            core::RefreshStatusBar();
        break;
    case CommandFlow::ChangeAccountSet:
        openWindow(spec.window);
        break;
    case CommandFlow::Forward:
        runForward(spec, entry);
        break;
    case CommandFlow::Help:
        // No check that the file exists: the system's viewer says so.
        QDesktopServices::openUrl(QUrl::fromLocalFile(core::besideProgram(QStringLiteral("help.htm"))));
        break;
    case CommandFlow::Navigator:
        // Until setNavigator has been called, this command does nothing.
        if (m_navigator)
            m_navigator();
        break;
    }
}

void CommandSet::runForward(const CommandSpec &spec, int entry)
{
    // An entry outside the forward list returns silently. For the six-entry 销售统计 list the valid
    // entries are 0 to 5, so entry 6 does nothing.
    if (entry < 0 || entry >= spec.forward.size())
        return;
    const QString target = spec.forward.at(entry);
    // The forwarded command runs only when its own item is enabled, so that no tool-bar
    // item opens a window the operator's rights refuse.
    if (!isEnabled(target)) {
        core::ShowInfo(QStringLiteral("您没有此项权限！   "));
        return;
    }
    // click checks the target again before running its flow; a target that is itself a Forward row
    // would forward with entry 0.
    click(target);
}

} // namespace app
