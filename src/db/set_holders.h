#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace db {

// What holds an account set open in this program. Every connection the stores open to a set
// carries a mark while it lives, named after what it was opened for (SetUse), so that a
// restore or a delete refused for a set in use can name the window that still holds it.

// While it lives, the sets opened on this thread are marked with `what` ("销售（POS）").
class SetUse
{
public:
    explicit SetUse(const QString &what);
    ~SetUse();
    SetUse(const SetUse &) = delete;
    SetUse &operator=(const SetUse &) = delete;

private:
    QString m_previous;
};

// A mark that set `code` is held, by the SetUse in force (unnamed outside one), until the
// mark goes: a connection keeps it until it is closed (Connection::holdUntilClosed).
std::shared_ptr<void> markSetHeld(const QString &code);

// What in this program holds set `code` now, each named once, the unnamed left out.
QStringList setHoldersHere(const QString &code);

} // namespace db
