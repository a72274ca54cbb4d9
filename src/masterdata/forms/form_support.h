#pragma once

#include "masterdata/save_refusal.h"
#include "ui/keyboard_flow.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QWidgetList>

#include <functional>

class QWidget;

namespace db {
class Connection;
class DbError;
}

namespace masterdata::forms {

// The connection of the open account set, for the windows the registry opens.
db::Connection &accountConnection();

// The error box of an unexpected database error; the window stays as it is.
void showDbError(const db::DbError &error);

// Opens window class `Window` modally on the open account set (the registry's openers).
template<typename Window>
void showModal()
{
    Window window(accountConnection());
    window.exec();
}

// The 新增 of a picker: shows the master's list window `List` modally.
template<typename List>
std::function<void()> listOpener(db::Connection &conn, QWidget *parent)
{
    return [&conn, parent] {
        List list(conn, parent);
        list.exec();
    };
}

// Shows a refused check in the information box and puts the focus on its box.
void showRefusal(const Refusal &refusal, const QHash<QString, QWidget *> &boxes);

// The Enter chain of the windows (ui/keyboard_flow.h).
using ui::EnterChain;

} // namespace masterdata::forms
