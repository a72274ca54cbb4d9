#pragma once

#include <QString>

#include <functional>

class QSaveFile;

namespace db {

// A file that a writer fills beside the file it is to replace: "<name>.<32 hex digits>.tmp"
// in the same folder, made empty and readable by its owner only (0600), and locked by this
// object for as long as it lives, so that a cleanup tells a file at work from one that a
// killed writer left (removeLeftWorkingFiles). Gone with its SQLite companions when this
// goes, unless it was put in place.
class WorkingFile
{
public:
    // Throws DbError when the folder takes no new file.
    WorkingFile(const QString &folder, const QString &name);
    ~WorkingFile();
    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    const QString &path() const { return m_path; }

    // Puts the file in place of `target` (in the same folder): flushed to disk, renamed over
    // the target in one step (whatever stops the program on the way, `target` names the old
    // file or this one, whole), and the folder flushed after the rename. The target is never
    // removed first; a log SQLite left beside it is folded back into it before, so that it
    // cannot be taken for this file's. Throws DbError when it cannot.
    void replace(const QString &target);

private:
    QString m_path;
    int m_lock = -1;
    bool m_placed = false;
};

// Writes `file` through `write`, which fills a working file beside it (WorkingFile): the file
// is then replaced whole, private, and a failed or killed write leaves the old file. Working
// files of killed writers in that folder are removed first.
void replaceFileWith(const QString &file, const std::function<void(const QString &tmp)> &write);

// Commits `file` (which writes it beside its target, flushes and renames it over the target)
// and flushes the folder after the rename, so that the new file outlives a power cut. False
// when the commit failed; the old file then stays. Every file the program writes so is
// readable and writable by its owner only, whatever it replaces.
bool commitReplacement(QSaveFile &file);

// Makes the folder `path` (with the folders above it that are missing) and makes it its
// owner's alone: false when it cannot be made.
bool makePrivateFolder(const QString &path);

// Removes the working files in `folder` whose writer is gone (killed, or a program that
// stopped), with their SQLite companions; those at work stay. With a `prefix`, only names
// that start with it (a folder shared with other programs).
void removeLeftWorkingFiles(const QString &folder, const QString &prefix = {});

// Copies the contents of `from` into `to`, made private (0600) first when it is missing;
// false when either could not be read or written.
bool copyPrivately(const QString &from, const QString &to);
// Removes an SQLite database file with its write-ahead log and shared-memory files.
void removeSqliteFiles(const QString &path);

// What the lock file of an embedded set's upgrade adds to the set's file name.
inline const QString UpgradeLockSuffix = QStringLiteral("-upgrade");

} // namespace db
