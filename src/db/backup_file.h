#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace db {

class Connection;

// A file offered as a backup, opened once: every read of it, the checks as well as the copy
// of its rows, reads the very file opened here through this handle, whatever is put in its
// place under its name meanwhile. SQLite reads it as a file that nothing changes: without
// locks, without a log (a log beside it is judged by logBeside(), never read), and nothing
// is made beside it.
class BackupFile
{
public:
    // Opens `file` for reading. Throws BackupRefusedError: Unreadable when it is missing or
    // cannot be read, NotAFile when it is no ordinary file (a folder, a pipe, a device).
    explicit BackupFile(const QString &file);
    ~BackupFile();
    BackupFile(const BackupFile &) = delete;
    BackupFile &operator=(const BackupFile &) = delete;

    // The name it was opened by.
    const QString &name() const { return m_name; }
    // Its size in bytes when it was opened.
    qint64 size() const { return m_size; }
    // What SQLite opens to read this file (with SQLITE_OPEN_URI), for reading only.
    QString uri() const;
    // Up to `bytes` bytes from `offset` on.
    QByteArray read(qint64 offset, qint64 bytes) const;
    // Copies the file into `to`, made private first; false when it could not.
    bool copyTo(const QString &to) const;
    // A log of changes beside the file that are not in it (a write-ahead log that holds
    // something, a rollback journal of a write that did not end), beside the name it was
    // opened by or beside the file that name leads to: the log's name, empty when there is
    // none.
    QString logBeside() const;
    // The schema version the file says it holds (SQLite's user_version), read from its
    // header; -1 when it has none.
    int schemaVersion() const;

    // An SQLite connection of the program's own reading the file (read-only).
    std::unique_ptr<Connection> open() const;
    // The same through SQLite's library itself; the caller closes it.
    sqlite3 *openRaw(int flags) const;

    // The refusal of a file that is no ordinary file.
    static QString notAFileMessage(const QString &file, const QString &kind);

private:
    QString m_name;
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace db
