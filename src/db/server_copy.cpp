#include "db/server_copy.h"

#include "db/backup_values.h"
#include "db/db_error.h"

#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace db {

namespace {

// Whether `p` holds well-formed UTF-8 as the server takes it (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool wellFormedUtf8(const unsigned char *p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
        } else if (c == 0xe0) {
            len = 3;
            lo = 0xa0;
        } else if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
            len = 3;
        } else if (c == 0xed) {
            len = 3;
            hi = 0x9f;
        } else if (c == 0xf0) {
            len = 4;
            lo = 0x90;
        } else if (c >= 0xf1 && c <= 0xf3) {
            len = 4;
        } else if (c == 0xf4) {
            len = 4;
            hi = 0x8f;
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

void appendEscaped(std::string &row, const char *text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            row += "\\\\";
            break;
        case '\t':
            row += "\\t";
            break;
        case '\n':
            row += "\\n";
            break;
        case '\r':
            row += "\\r";
            break;
        default:
            row += c;
        }
    }
}

// One value of the current row of `s`, as COPY's text format takes it for a column of
// kind `kind`.
void appendValue(std::string &row, sqlite3_stmt *s, int column, ColumnKind kind)
{
    char number[32];
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        row += "\\N";
        return;
    case SQLITE_INTEGER: {
        const auto end = std::to_chars(number, number + sizeof number, sqlite3_column_int64(s, column)).ptr;
        row.append(number, end);
        return;
    }
    case SQLITE_FLOAT: {
        // The shortest text that reads back as the same double, as the program binds it.
        const auto end = std::to_chars(number, number + sizeof number, sqlite3_column_double(s, column)).ptr;
        row.append(number, end);
        return;
    }
    default:
        break;
    }
    if (kind == ColumnKind::Blob) {
        static const char hex[] = "0123456789abcdef";
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(s, column));
        const int size = sqlite3_column_bytes(s, column);
        row += "\\\\x";
        for (int i = 0; i < size; ++i) {
            row += hex[bytes[i] >> 4];
            row += hex[bytes[i] & 0x0f];
        }
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    appendCopyText(row, text, std::size_t(sqlite3_column_bytes(s, column)));
}

struct StatementDeleter
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    return Statement(s);
}

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Reads the answers up to the end of the statement; throws the first failure.
void finishStatement(PGconn *conn, const QString &sql)
{
    QString error;
    QString code;
    while (PGresult *raw = PQgetResult(conn)) {
        const Result r(raw);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && error.isEmpty()) {
            error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
            code = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
        }
    }
    if (!error.isEmpty())
        throw DbError(error, sql, code);
}

// The key of the current row of `rows` (`columns` of `table`), as a message names it.
QString rowKey(sqlite3_stmt *rows, const TableDef &table, const QStringList &columns)
{
    QStringList parts;
    for (const QString &k : table.primaryKey) {
        const int c = int(columns.indexOf(k));
        if (c < 0)
            return {};
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(rows, c));
        QString value = QString::fromUtf8(text ? text : "", sqlite3_column_bytes(rows, c));
        if (value.size() > 30)
            value = value.left(30) + QStringLiteral("…");
        parts << QStringLiteral("%1 为 %2").arg(k, value);
    }
    return parts.join(QStringLiteral("，"));
}

} // namespace

void appendCopyText(std::string &row, const char *text, std::size_t size)
{
    if (const void *nul = std::memchr(text, 0, size))
        size = std::size_t(static_cast<const char *>(nul) - text);
    if (!wellFormedUtf8(reinterpret_cast<const unsigned char *>(text), size)) {
        const QByteArray mended = QString::fromUtf8(text, qsizetype(size)).toUtf8();
        appendEscaped(row, mended.constData(), std::size_t(mended.size()));
        return;
    }
    appendEscaped(row, text, size);
}

qint64 copyTableToServer(sqlite3 *src, PGconn *dest, const TableDef &table,
                         const QStringList &columns, bool frozen,
                         const std::function<void(qint64)> &rowsCopied)
{
    const QString list = columns.join(QLatin1Char(','));
    Statement rows = prepare(src, QStringLiteral("SELECT %1 FROM %2").arg(list, table.name));
    QVector<ColumnKind> kinds;
    QVector<const ColumnDef *> defs;
    for (const QString &c : columns) {
        const ColumnDef *def = table.column(c);
        kinds << (def ? def->kind : ColumnKind::Text);
        defs << def;
    }

    // The driver reads a finished result's end only when it runs its next statement: that
    // end is read here, so that the connection is idle.
    while (PQtransactionStatus(dest) == PQTRANS_ACTIVE && !PQisBusy(dest)) {
        PGresult *left = PQgetResult(dest);
        if (!left)
            break;
        PQclear(left);
    }
    const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                             .arg(table.name, list,
                                  frozen ? QStringLiteral(" WITH (FREEZE)") : QString());
    {
        const Result started(PQexec(dest, copy.toUtf8().constData()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
            const QString error = QString::fromUtf8(PQresultErrorMessage(started.get())).trimmed();
            const QString code
                = QString::fromLatin1(PQresultErrorField(started.get(), PG_DIAG_SQLSTATE));
            finishStatement(dest, copy);
            throw DbError(error, copy, code);
        }
    }

    constexpr std::size_t Chunk = 256 * 1024;
    constexpr qint64 ReportEvery = 16384;
    std::string buffer;
    buffer.reserve(Chunk + 4096);
    QString failure;
    const auto send = [&] {
        if (failure.isEmpty() && !buffer.empty()
            && PQputCopyData(dest, buffer.data(), int(buffer.size())) != 1)
            failure = QString::fromUtf8(PQerrorMessage(dest)).trimmed();
        buffer.clear();
    };
    qint64 count = 0;
    const int n = int(columns.size());
    int rc;
    while (failure.isEmpty() && (rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        ++count;
        for (int c = 0; c < n && failure.isEmpty(); ++c) {
            if (c > 0)
                buffer += '\t';
            const QString refused = defs[c] ? refusedBackupValue(rows.get(), c, *defs[c]) : QString();
            if (!refused.isEmpty())
                failure = refusedBackupMessage(table.name, count, rowKey(rows.get(), table, columns),
                                               columns[c], refused);
            else
                appendValue(buffer, rows.get(), c, kinds[c]);
        }
        if (!failure.isEmpty())
            break;
        buffer += '\n';
        if (buffer.size() >= Chunk)
            send();
        if (rowsCopied && count % ReportEvery == 0)
            rowsCopied(count);
    }
    if (failure.isEmpty() && rc != SQLITE_DONE)
        failure = QString::fromUtf8(sqlite3_errmsg(src));
    send();
    // A failure ends the copy with an error of its own, so that the server keeps no row.
    const QByteArray why = failure.toUtf8();
    if (PQputCopyEnd(dest, failure.isEmpty() ? nullptr : why.constData()) != 1 && failure.isEmpty())
        failure = QString::fromUtf8(PQerrorMessage(dest)).trimmed();
    try {
        finishStatement(dest, copy);
    } catch (const DbError &) {
        if (failure.isEmpty())
            throw;
    }
    if (!failure.isEmpty())
        throw DbError(failure, copy);
    if (rowsCopied)
        rowsCopied(count);
    return count;
}

SqliteReader::SqliteReader(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    sqlite3_busy_timeout(m_db, 1000);
}

SqliteReader::~SqliteReader()
{
    sqlite3_close(m_db);
}

bool SqliteReader::hasTable(const QString &table) const
{
    Statement s = prepare(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                               "AND lower(name) = lower(?)"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(s.get()) == SQLITE_ROW;
}

QStringList SqliteReader::columns(const QString &table) const
{
    Statement s = prepare(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList out;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0))).toLower();
    return out;
}

qint64 SqliteReader::rowCount(const QString &table) const
{
    // Names come from the program's schema, never from input.
    Statement s = prepare(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return sqlite3_column_int64(s.get(), 0);
}

} // namespace db
