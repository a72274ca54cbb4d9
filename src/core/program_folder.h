#pragma once

#include <QString>

namespace core {

// The folder "beside the program": the program's own folder where it is writable, else the
// user's data folder. The ini file, the account-set data folder `data/` and the backup
// folder `bak/` lie in it.
QString programFolder();

// Points programFolder() at `folder` (tests, or a start with a chosen folder); an empty
// text goes back to the default.
void setProgramFolder(const QString &folder);

// programFolder() + "/" + name.
QString besideProgram(const QString &name);

} // namespace core
