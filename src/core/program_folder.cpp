/*
 * Finds the folder the program keeps its files in. An override set through setProgramFolder comes
 * first. Next is the executable's folder if it is writable, and last the per-user application data
 * folder, created when needed.
 */
#include "core/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {

// Empty means no override. Otherwise it holds an absolute path.
QString g_override;

} // namespace

QString programFolder()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && QFileInfo(own).isWritable())
        return own;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

void setProgramFolder(const QString &folder)
{
    // A relative folder is resolved against the current directory at the time of this call, so
    // later changes of directory do not move it.
    g_override = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString besideProgram(const QString &name)
{
    return QDir(programFolder()).filePath(name);
}

} // namespace core
