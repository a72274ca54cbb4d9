#include "db/server_copy.h"

#include "db/account_set_store.h"
#include "db/backup_values.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/sqlite_functions.h"

#include <QFile>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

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

// A long value goes into a row a slice at a time, `spill` sending what the row holds after
// each: it never stands whole in the row besides the value read.
constexpr std::size_t ValueSlice = 1 << 20;

// One value of the current row of `s`, as COPY's text format takes it for a column of
// kind `kind`; `spill` sends the row so far on while a long value is appended.
void appendValue(std::string &row, sqlite3_stmt *s, int column, ColumnKind kind,
                 const std::function<void()> &spill)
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
        const double value = sqlite3_column_double(s, column);
        // A whole number in an integer column goes as the integer it is, as SQLite stores
        // it: the server reads no exponent into an integer.
        const bool whole = kind == ColumnKind::SmallInt || kind == ColumnKind::Flag
            || kind == ColumnKind::Int || kind == ColumnKind::BigInt;
        if (whole && value == std::floor(value) && std::fabs(value) < 9.2e18) {
            row.append(number, std::to_chars(number, number + sizeof number, qint64(value)).ptr);
            return;
        }
        // The shortest text that reads back as the same double, as the program binds it.
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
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
            if ((std::size_t(i) + 1) % ValueSlice == 0)
                spill();
        }
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    const std::size_t size = std::size_t(sqlite3_column_bytes(s, column));
    if (kind == ColumnKind::DateTime) {
        // In the one form both restores store (checked before: never empty).
        const QByteArray form = canonicalDateTime(QByteArray(text ? text : "", qsizetype(size)));
        row.append(form.constData(), std::size_t(form.size()));
        return;
    }
    // The checks took only well-formed UTF-8 without a NUL: the text goes as it is, escaped.
    if (size > ValueSlice && isUtf8(text, size) && !std::memchr(text, 0, size)) {
        for (std::size_t at = 0; at < size; at += ValueSlice) {
            appendEscaped(row, text + at, std::min(ValueSlice, size - at));
            spill();
        }
        return;
    }
    appendCopyText(row, text, size);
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
        throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)), sql,
                              QString::number(sqlite3_extended_errcode(db)));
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
        throw databaseFailure(Backend::Postgres, error, sql, code);
}

// Starts the COPY statement `copy`; throws the server's refusal.
void startCopy(PGconn *conn, const QString &copy, ExecStatusType started)
{
    const Result r(PQexec(conn, copy.toUtf8().constData()));
    if (PQresultStatus(r.get()) == started)
        return;
    const QString error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
    const QString code = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
    finishStatement(conn, copy);
    throw databaseFailure(Backend::Postgres, error, copy, code);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One field of a row in COPY's text format with its escapes undone, into `out`.
void unescapeCopyText(const char *p, std::size_t n, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char e = p[++i];
        switch (e) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            int value = 0;
            int digits = 0;
            for (int d; digits < 2 && i + 1 < n && (d = hexDigit(p[i + 1])) >= 0; ++digits, ++i)
                value = value * 16 + d;
            out += digits > 0 ? char(value) : e;
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int digits = 1; digits < 3 && i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '7';
                     ++digits, ++i)
                    value = value * 8 + (p[i + 1] - '0');
                out += char(value);
            } else {
                out += e;
            }
        }
    }
}

// How a column's values go into the SQLite file: as the server's driver hands them to the
// program, which binds them so.
enum class Stored { Text, Integer, Real, Blob };

Stored storedAs(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Int:
    case ColumnKind::SmallInt:
    case ColumnKind::BigInt:
    case ColumnKind::Flag:
        return Stored::Integer;
    case ColumnKind::Float:
    case ColumnKind::Amount:
    case ColumnKind::Decimal4:
        return Stored::Real;
    case ColumnKind::Blob:
        return Stored::Blob;
    case ColumnKind::Text:
    case ColumnKind::Char:
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        break;
    }
    return Stored::Text;
}

// Binds one field of a COPY text row (`p`, `n` bytes, escapes still in) as parameter `at` of
// `insert`. `scratch` holds what the binding points to until the row is written. Returns
// an error text, empty when bound.
QString bindCopyField(sqlite3_stmt *insert, int at, Stored stored, const char *p, std::size_t n,
                      std::string &scratch)
{
    if (n == 2 && p[0] == '\\' && p[1] == 'N') {
        sqlite3_bind_null(insert, at);
        return {};
    }
    switch (stored) {
    case Stored::Integer: {
        qint64 value = 0;
        const auto [end, ec] = std::from_chars(p, p + n, value);
        if (ec != std::errc() || end != p + n)
            return QStringLiteral("“%1”不是整数").arg(QString::fromUtf8(p, qsizetype(n)));
        sqlite3_bind_int64(insert, at, value);
        return {};
    }
    case Stored::Real: {
        // The server writes the shortest text that reads back as its value; read back here
        // exactly, as the driver reads it.
        double value = 0;
        const auto [end, ec] = std::from_chars(p, p + n, value);
        if (ec != std::errc() || end != p + n || !std::isfinite(value))
            return QStringLiteral("“%1”不是有效的数值").arg(QString::fromUtf8(p, qsizetype(n)));
        sqlite3_bind_double(insert, at, value);
        return {};
    }
    case Stored::Blob: {
        // Bytes in the server's hex form, its backslash escaped: \\x0a1b...
        if (n < 3 || p[0] != '\\' || p[1] != '\\' || p[2] != 'x' || (n - 3) % 2 != 0)
            return QStringLiteral("bytes not in hex form");
        scratch.resize((n - 3) / 2);
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            const int hi = hexDigit(p[3 + 2 * i]);
            const int lo = hexDigit(p[4 + 2 * i]);
            if (hi < 0 || lo < 0)
                return QStringLiteral("bytes not in hex form");
            scratch[i] = char(hi * 16 + lo);
        }
        sqlite3_bind_blob64(insert, at, scratch.data(), scratch.size(), SQLITE_STATIC);
        return {};
    }
    case Stored::Text:
        break;
    }
    if (std::memchr(p, '\\', n)) {
        unescapeCopyText(p, n, scratch);
        p = scratch.data();
        n = scratch.size();
    }
    sqlite3_bind_text64(insert, at, p, n, SQLITE_STATIC, SQLITE_UTF8);
    return {};
}

// Ends a copy out of the server that is still sending: the server is asked to stop, what it
// sent is read and dropped, so that the connection is idle (its transaction failed).
void abandonCopyOut(PGconn *conn)
{
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }
    char *line = nullptr;
    while (PQgetCopyData(conn, &line, 0) > 0)
        PQfreemem(line);
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
}

} // namespace

void runOnServer(PGconn *conn, const QString &sql)
{
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throw databaseFailure(Backend::Postgres, QString::fromUtf8(PQerrorMessage(conn)), sql);
    finishStatement(conn, sql);
}

void appendCopyText(std::string &row, const char *text, std::size_t size)
{
    if (const void *nul = std::memchr(text, 0, size))
        size = std::size_t(static_cast<const char *>(nul) - text);
    if (!isUtf8(text, size)) {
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
    // A value longer than the table's values may be is refused unread (SQLITE_TOOBIG).
    const RowBytesLimit limit(src, table, columns);
    // In the file's order (its rows' own), which a refusal counts the rows by.
    Statement rows =
        prepare(src, QStringLiteral("SELECT %1 FROM %2 NOT INDEXED").arg(list, table.name));
    QVector<ColumnKind> kinds;
    QVector<const ColumnDef *> defs;
    for (const QString &c : columns) {
        const ColumnDef *def = table.column(c);
        kinds << (def ? def->kind : ColumnKind::Text);
        defs << def;
    }

    readLeftResults(dest);
    const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                             .arg(table.name, list,
                                  frozen ? QStringLiteral(" WITH (FREEZE)") : QString());
    startCopy(dest, copy, PGRES_COPY_IN);

    constexpr std::size_t Chunk = 256 * 1024;
    constexpr qint64 ReportEvery = 16384;
    std::string buffer;
    buffer.reserve(Chunk + 4096);
    QString failure;
    const std::function<void()> send = [&] {
        if (failure.isEmpty() && !buffer.empty()
            && PQputCopyData(dest, buffer.data(), int(buffer.size())) != 1)
            failure = QString::fromUtf8(PQerrorMessage(dest)).trimmed();
        buffer.clear();
    };
    qint64 count = 0;
    const int n = int(columns.size());
    // The row's values as the checks read them; read in this thread alone, which holds the
    // statement.
    std::vector<sqlite3_value *> values(static_cast<std::size_t>(n));
    int rc;
    bool refused = false;
    while (failure.isEmpty() && (rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        ++count;
        for (int c = 0; c < n; ++c)
            values[std::size_t(c)] = sqlite3_column_value(rows.get(), c);
        failure = refusedBackupRow(values.data(), table, columns, defs, count);
        if (!failure.isEmpty()) {
            refused = true;
            break;
        }
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                buffer += '\t';
            appendValue(buffer, rows.get(), c, kinds[c], send);
        }
        buffer += '\n';
        if (buffer.size() >= Chunk)
            send();
        if (rowsCopied && count % ReportEvery == 0)
            rowsCopied(count);
    }
    // Where the failure came from: the server, or the backup file read.
    Backend side = Backend::Postgres;
    QString code;
    if (failure.isEmpty() && rc == SQLITE_TOOBIG) {
        // A value longer than any the program writes, refused by its length unread.
        failure = oversizedBackupRow(src, QStringLiteral("main"), table, columns, count + 1);
        refused = true;
    } else if (failure.isEmpty() && rc != SQLITE_DONE) {
        failure = QString::fromUtf8(sqlite3_errmsg(src));
        side = Backend::Sqlite;
        code = QString::number(sqlite3_extended_errcode(src));
    }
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
    if (refused)
        throw BackupRefusedError(BackupCheck::BadValue, failure);
    if (!failure.isEmpty())
        throw databaseFailure(side, failure, copy, code);
    if (rowsCopied)
        rowsCopied(count);
    return count;
}

qint64 copyTableFromServer(PGconn *src, sqlite3 *dest, const TableDef &table,
                           const QStringList &columns,
                           const std::function<void(qint64)> &rowsCopied)
{
    const QString list = columns.join(QLatin1Char(','));
    QStringList marks;
    QVector<Stored> stored;
    for (const QString &c : columns) {
        marks << QStringLiteral("?");
        const ColumnDef *def = table.column(c);
        stored << storedAs(def ? def->kind : ColumnKind::Text);
    }
    Statement insert = prepare(dest, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table.name, list, marks.join(QLatin1Char(','))));

    readLeftResults(src);
    // The text the values are read back from, whatever the server's or the session's own
    // settings: ISO dates, bytes in hex, doubles with every digit they need.
    runOnServer(src, QStringLiteral("SELECT set_config('DateStyle', 'ISO', true), "
                                    "set_config('bytea_output', 'hex', true), "
                                    "set_config('extra_float_digits', '3', true)"));
    const QString copy = QStringLiteral("COPY %1 (%2) TO STDOUT").arg(table.name, list);
    startCopy(src, copy, PGRES_COPY_OUT);

    constexpr qint64 ReportEvery = 16384;
    const int n = int(columns.size());
    std::vector<std::string> scratch(static_cast<std::size_t>(n));
    QString failure;
    qint64 count = 0;
    char *line = nullptr;
    int size;
    while ((size = PQgetCopyData(src, &line, 0)) > 0) {
        const char *p = line;
        const char *end = line + size;
        if (end > p && end[-1] == '\n')
            --end;
        for (int c = 0; c < n && failure.isEmpty(); ++c) {
            const char *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(end - p)));
            if (c + 1 < n ? !tab : tab != nullptr) {
                failure = QStringLiteral("表 %1 的一行不是 %2 个值").arg(table.name).arg(n);
                break;
            }
            const char *fieldEnd = tab ? tab : end;
            const QString error = bindCopyField(insert.get(), c + 1, stored[c], p,
                                                std::size_t(fieldEnd - p), scratch[std::size_t(c)]);
            if (!error.isEmpty())
                failure = QStringLiteral("表 %1 的列 %2：%3").arg(table.name, columns[c], error);
            p = fieldEnd + 1;
        }
        QString code;
        if (failure.isEmpty() && sqlite3_step(insert.get()) != SQLITE_DONE) {
            // The backup file refused the row: its disk is full, say.
            failure = QString::fromUtf8(sqlite3_errmsg(dest));
            code = QString::number(sqlite3_extended_errcode(dest));
        }
        sqlite3_reset(insert.get());
        PQfreemem(line);
        if (!failure.isEmpty()) {
            abandonCopyOut(src);
            throw databaseFailure(Backend::Sqlite, failure, copy, code);
        }
        ++count;
        if (rowsCopied && count % ReportEvery == 0)
            rowsCopied(count);
    }
    if (size == -2) {
        const QString error = QString::fromUtf8(PQerrorMessage(src));
        abandonCopyOut(src);
        throw databaseFailure(Backend::Postgres, error, copy);
    }
    finishStatement(src, copy);
    if (rowsCopied)
        rowsCopied(count);
    return count;
}

SqliteReader::SqliteReader(const QString &path)
    : m_db(openSqliteFile(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI))
{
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
    return nextRow(s.get());
}

QStringList SqliteReader::columns(const QString &table) const
{
    Statement s = prepare(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList out;
    while (nextRow(s.get()))
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0))).toLower();
    return out;
}

qint64 SqliteReader::rowCount(const QString &table) const
{
    // Names come from the program's schema, never from input.
    return firstText(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

void SqliteReader::beginSnapshot()
{
    // The first read takes the snapshot that every later read of the transaction sees.
    firstText(m_db, QStringLiteral("BEGIN"));
    firstText(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

bool nextRow(sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3 *db = sqlite3_db_handle(statement);
    throw databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)),
                          QString::fromUtf8(sqlite3_sql(statement)),
                          QString::number(sqlite3_extended_errcode(db)));
}

QString firstText(sqlite3 *db, const QString &sql)
{
    Statement s = prepare(db, sql);
    if (!nextRow(s.get()))
        return {};
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
    return QString::fromUtf8(text ? text : "", sqlite3_column_bytes(s.get(), 0));
}

void readLeftResults(PGconn *conn)
{
    while (PQtransactionStatus(conn) == PQTRANS_ACTIVE && !PQisBusy(conn)) {
        PGresult *left = PQgetResult(conn);
        if (!left)
            break;
        PQclear(left);
    }
}

} // namespace db

namespace db {

SqliteWriter::SqliteWriter(const QString &path)
    : m_path(path)
{
    // Made here with its mode, so that the rows are never readable by others, not even
    // while they are written.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile made(path);
    if (!made.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly)
        || !made.setPermissions(ownerOnly))
        throw DbError(QStringLiteral("文件“%1”不能建立：%2").arg(path, made.errorString()));
    made.close();
    // Used by one thread at a time: no lock around each call into the library. Another
    // file may be attached by its URI (attachReadOnly).
    m_db = openSqliteFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI);
    registerSqliteFunctions(m_db);
    // The file is written by this connection alone and synced once at its close; the index
    // builds sort in the program's usual page cache.
    execute(QStringLiteral("PRAGMA journal_mode=OFF"));
    execute(QStringLiteral("PRAGMA synchronous=OFF"));
    execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    execute(QStringLiteral("PRAGMA cache_size=%1").arg(Connection::SqliteCacheKib));
}

SqliteWriter::~SqliteWriter()
{
    sqlite3_close_v2(m_db);
}

void SqliteWriter::execute(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw databaseFailure(Backend::Sqlite, message, sql,
                              QString::number(sqlite3_extended_errcode(m_db)));
    }
}

void SqliteWriter::attachReadOnly(const QString &path, const QString &schema)
{
    // The file by its URI, so that it is opened for reading only (a URI given is taken as
    // it is); the schema name comes from the program, never from input.
    Statement s = prepare(m_db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema));
    const QByteArray uri = path.startsWith(QLatin1String("file:"))
        ? path.toUtf8()
        : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
    sqlite3_bind_text(s.get(), 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    nextRow(s.get());
}

QVector<SqliteWriter::Index> SqliteWriter::dropIndexes()
{
    // Those of a key or a unique constraint have no statement of their own and stay.
    QVector<Index> indexes;
    {
        Statement s = prepare(m_db, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master "
                                                   "WHERE type = 'index' AND sql IS NOT NULL "
                                                   "ORDER BY rowid"));
        QStringList names;
        while (nextRow(s.get())) {
            const auto text = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), c)));
            };
            names << text(0);
            indexes << Index{text(1), text(2)};
        }
        s.reset();
        for (const QString &name : names)
            execute(QStringLiteral("DROP INDEX \"%1\"").arg(name));
    }
    return indexes;
}

void SqliteWriter::close()
{
    if (sqlite3_close(m_db) != SQLITE_OK)
        throw databaseFailure(
            Backend::Sqlite,
            QStringLiteral("%1: %2").arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db))), {},
            QString::number(sqlite3_extended_errcode(m_db)));
    m_db = nullptr;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DbError(QStringLiteral("文件“%1”不能写到磁盘上，请检查磁盘。").arg(m_path));
}

} // namespace db
