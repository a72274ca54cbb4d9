#pragma once

#include "app/command_table.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAction;

namespace app {

// The main window's command items: one action per row of the command table. An item is
// enabled when the operator's rights allow it and every window it needs has registered; an
// item whose window registers later enables itself then. Every item starts refused: only a
// login enables what the operator's rights allow, so that no window opens before an
// operator has logged in.
class CommandSet : public QObject
{
    Q_OBJECT
public:
    explicit CommandSet(QObject *parent = nullptr);

    QAction *action(const QString &id) const;
    QList<QAction *> actions() const;
    bool isEnabled(const QString &id) const;
    // Whether every window the item opens is built (registered); false for unknown items.
    bool isAvailable(const QString &id) const;
    // Whether the rights of the last login allow the item (true for items no right guards,
    // once an operator has logged in; false for every item before).
    bool rightAllows(const QString &id) const;
    // Whether a set is open to work on: false once the operator's rights were taken with
    // none open (a change of set that could not go back to the set before), true again at
    // the next login. Only the items that need no set run meanwhile.
    bool setOpen() const { return m_setOpen; }
    // Whether the item runs with no set open (the choice of another set, the help).
    bool runsWithoutSet(const QString &id) const;

    // A click on the item: runs its action when it is enabled, else does nothing.
    // Returns whether it ran. Errors inside the action are shown in the error box.
    bool click(const QString &id);
    // A click on a tool-bar list item with the entry chosen.
    bool clickEntry(const QString &id, int entry);

    // Sets every item that a right guards by `hasRight` and allows the items that no right
    // guards (the login's step).
    void applyRights(const std::function<bool(const QString &right)> &hasRight);
    // applyRights with the rights test of the logged-in operator, without messages.
    void takeOperatorRights();

    // What "导航窗口" does: bring the navigation panel forward.
    void setNavigator(std::function<void()> navigator) { m_navigator = std::move(navigator); }

Q_SIGNALS:
    // A window was registered or removed: isAvailable may have changed.
    void availabilityChanged();
    // setOpen() changed.
    void setOpenChanged(bool open);

private:
    struct Item
    {
        const CommandSpec *spec = nullptr;
        QAction *action = nullptr;
        bool allowed = false;
    };

    void updateEnabled(Item &item);
    void onRegistryChanged(const QString &name);
    void run(const CommandSpec &spec, int entry);
    void runForward(const CommandSpec &spec, int entry);
    void setOpeningState(const CommandSpec &spec);
    void takeSetOpen(bool open);

    QHash<QString, Item> m_items;
    QList<QAction *> m_order;
    std::function<void()> m_navigator;
    bool m_setOpen = true;
};

} // namespace app
