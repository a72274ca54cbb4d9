#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/sqlite_dialect.h"
#include "db/sqlite_statements.h"
#include "db/sqlite_values.h"

#include <sqlite3.h>

#include <QVarLengthArray>

#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace db {

using namespace detail;

namespace {

// SQLite's kept statements, the least recently used let go beyond these: the statements of
// a save and of a document's opening many times over, few enough to look up in a row.
constexpr std::size_t MaxKeptSqliteStatements = 128;

} // namespace

sqlite3 *Connection::sqliteDb()
{
    if (!m_sqliteHandle)
        m_sqliteHandle = sqliteHandle(m_db);
    return m_sqliteHandle;
}

QByteArray Connection::sqliteText(const QString &sql)
{
    // The same text as a statement before, where it is the same string: a text held here
    // cannot change, and a save's or an import's statements come from a few strings made
    // once. Otherwise converted, and kept in place of the oldest.
    for (const auto &[held, utf8] : m_sqliteTexts) {
        if (held.constData() == sql.constData() && held.size() == sql.size() && !held.isNull())
            return utf8;
    }
    auto &slot = m_sqliteTexts[m_nextSqliteText];
    m_nextSqliteText = (m_nextSqliteText + 1) % int(m_sqliteTexts.size());
    slot = {sql, sql.toUtf8()};
    return slot.second;
}

KeptRows Connection::rows(const QString &sql, const QVariantList &params)
{
    if (backend() == Backend::Sqlite)
        return sqliteRows(sql, params);
    return KeptRows(runKept(sql, params), *this);
}

DbError Connection::sqliteFailure(int rc, const QByteArray &sql)
{
    if (m_inTransaction)
        m_transactionFailed = true;
    return databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(sqliteHandle(m_db))),
                           QString::fromUtf8(sql), QString::number(rc));
}

KeptRows Connection::sqliteRows(const QString &sql, const QVariantList &params)
{
    return sqliteBound(sql, params.size(), [&params](qsizetype i) {
        return BoundValue{&params.at(i), 0};
    });
}

QVariantList Connection::valueList(const BoundValue *values, qsizetype count)
{
    QVariantList list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list << (values[i].value ? *values[i].value : QVariant(values[i].number));
    return list;
}

void Connection::deferValues(const QString &sql, const BoundValue *values, qsizetype count)
{
    if (backend() != Backend::Sqlite) {
        defer(sql, valueList(values, count));
        return;
    }
    dropRowsReadAhead();
    KeptRows run = sqliteBound(
        sql, count, [values](qsizetype i) { return values[i]; }, true);
    while (run.next()) {
    }
}

void SqliteValues::add(const QVariant &value)
{
    // A text of ASCII without a nought is storable, told on the way.
    if (detail::boundAsNull(value)) {
        m_values.push_back({Kind::Null, 0, 0, 0});
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
        m_values.push_back({Kind::Whole, 0, *static_cast<const int *>(value.constData()), 0});
        return;
    case QMetaType::LongLong:
        m_values.push_back({Kind::Whole, 0, *static_cast<const qlonglong *>(value.constData()), 0});
        return;
    case QMetaType::Double:
        requireStorable(value);
        m_values.push_back({Kind::Number, 0, 0, *static_cast<const double *>(value.constData())});
        return;
    case QMetaType::QString:
        break;
    default:
        requireStorable(value);
        m_values.push_back({Kind::Other, 0, 0, 0});
        return;
    }
    const QString &text = *static_cast<const QString *>(value.constData());
    const size_t from = m_bytes.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    m_bytes.resize(from + size_t(n));
    for (; i < n && p[i] < 0x80 && p[i] != 0; ++i)
        m_bytes[from + size_t(i)] = char(p[i]);
    if (i < n) {
        requireStorable(value);
        const QByteArray utf8 = text.toUtf8();
        m_bytes.resize(from);
        m_bytes.append(utf8.constData(), size_t(utf8.size()));
    }
    const size_t size = m_bytes.size() - from;
    // Ended by a nought, as SQLite is told: a column's width is checked by the length of
    // its text, which SQLite counts on a text so ended, and copies every other to end it.
    m_bytes.push_back('\0');
    m_values.push_back({Kind::Text, std::uint32_t(size), qint64(from), 0});
}

void SqliteValues::addNumber(double number)
{
    if (!std::isfinite(number))
        requireStorable(QVariant(number));
    m_values.push_back({Kind::Number, 0, 0, number});
}

namespace {

// A value told ahead (not Other nor Given) bound to parameter `index`.
int bindTold(sqlite3_stmt *st, int index, const SqliteValues &told, const SqliteValues::Value &v)
{
    using Kind = SqliteValues::Kind;
    switch (v.kind) {
    case Kind::Null:
        return sqlite3_bind_null(st, index);
    case Kind::Whole:
        return sqlite3_bind_int64(st, index, v.whole);
    case Kind::Number:
        return sqlite3_bind_double(st, index, v.number);
    case Kind::Text:
        // Ended by a nought, which a storable text holds nowhere else (SqliteValues::add).
        return sqlite3_bind_text(st, index, told.textAt(v), -1, SQLITE_STATIC);
    case Kind::Other:
    case Kind::Given:
        break;
    }
    return SQLITE_MISUSE;
}

} // namespace

KeptRows Connection::sqliteStatement(const QString &sql, qsizetype count)
{
    dropRowsReadAhead();
    flushDeferred();
    sqlite3 *db = sqliteDb();
    QByteArray text = sqliteText(sql);
    if (!m_sqliteKept)
        m_sqliteKept = std::make_shared<SqliteStatements>(MaxKeptSqliteStatements);
    sqlite3_stmt *st = m_sqliteKept->take(text);
    if (!st) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw sqliteFailure(rc, text);
        }
        // As Qt's driver: one statement at a time.
        if (!QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("一次只能执行一条语句。"), sql);
        }
    }
    KeptRows rows(st, std::move(text), m_sqliteKept, *this);
    if (sqlite3_bind_parameter_count(st) != count)
        throw DbError(QStringLiteral("语句的参数个数与给出的值不符。"), sql);
    return rows;
}

void Connection::deferTold(const QString &sql, const SqliteValues &told, qsizetype from,
                           qsizetype count, const QVariant *const *given)
{
    if (backend() != Backend::Sqlite || from < 0 || count < 0 || from + count > told.size())
        throw DbError(QStringLiteral("只有 SQLite 的语句才能按事先备好的值执行。"), sql);
    // The values given here made storable first, as deferValues takes every value before a
    // statement is taken: the few a caller gives in place of those told (an id, a number).
    QVarLengthArray<QVariant, 4> bound;
    for (qsizetype i = from; i < from + count; ++i) {
        const SqliteValues::Value &v = told.at(i);
        if (v.kind != SqliteValues::Kind::Given)
            continue;
        const QVariant &value = *given[v.whole];
        if (SqliteDialect::storesAsGiven(value)) {
            requireStorable(value);
            bound.append(value);
        } else {
            bound.append(m_dialect->toDb(value));
        }
    }
    KeptRows run = sqliteStatement(sql, count);
    sqlite3_stmt *st = run.m_statement;
    qsizetype nextGiven = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const SqliteValues::Value &v = told.at(from + i);
        const int rc = v.kind == SqliteValues::Kind::Given
                           ? detail::bindSqliteValue(st, int(i) + 1, bound[nextGiven++])
                           : bindTold(st, int(i) + 1, told, v);
        if (rc != SQLITE_OK)
            throw sqliteFailure(rc, sql.toUtf8());
    }
    while (run.next()) {
    }
}

template<typename Value>
KeptRows Connection::sqliteBound(const QString &sql, qsizetype count, const Value &valueAt,
                                 bool stepsAtOnce)
{
    // The values first, which may refuse one, before a statement is taken. Most are stored as
    // they are given and bound from where they are; the few converted (dates, flags) are
    // kept apart. A statement run to its end at once (`stepsAtOnce`) takes its values as
    // they are bound here, and reads its texts from where they are written out: on SQLite
    // nothing else is run before it is (no write is held back), so they stay as written
    // until it has run.
    thread_local SqliteValues told;
    if (stepsAtOnce)
        told.clear();
    QVarLengthArray<std::pair<qsizetype, QVariant>, 8> converted;
    for (qsizetype i = 0; i < count; ++i) {
        const BoundValue v = valueAt(i);
        if (stepsAtOnce) {
            if (!v.value) {
                told.addNumber(v.number);
                continue;
            }
            if (SqliteDialect::storesAsGiven(*v.value)) {
                told.add(*v.value);
                continue;
            }
            told.addOther();
        }
        if (!v.value) {
            if (!std::isfinite(v.number))
                requireStorable(QVariant(v.number));
        } else if (SqliteDialect::storesAsGiven(*v.value)) {
            requireStorable(*v.value);
        } else {
            converted.append({i, m_dialect->toDb(*v.value)});
        }
    }
    KeptRows rows = sqliteStatement(sql, count);
    sqlite3_stmt *st = rows.m_statement;
    // Bound as Qt's driver binds them.
    qsizetype nextConverted = 0;
    for (qsizetype i = 0; i < count; ++i) {
        int rc = SQLITE_OK;
        if (stepsAtOnce && told.at(i).kind != SqliteValues::Kind::Other) {
            rc = bindTold(st, int(i) + 1, told, told.at(i));
        } else {
            const BoundValue v = valueAt(i);
            if (!v.value) {
                rc = sqlite3_bind_double(st, int(i) + 1, v.number);
            } else {
                const bool isConverted = nextConverted < converted.size() && converted[nextConverted].first == i;
                rc = detail::bindSqliteValue(st, int(i) + 1,
                                             isConverted ? converted[nextConverted++].second : *v.value);
            }
        }
        if (rc != SQLITE_OK)
            throw sqliteFailure(rc, sql.toUtf8());
    }
    return rows;
}

namespace detail {

bool boundAsNull(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    default:
        return false;
    }
}

int bindSqliteValue(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (boundAsNull(v))
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob64(st, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    // The two kinds of whole numbers nearly all values are, read where they are.
    case QMetaType::Int:
        return sqlite3_bind_int64(st, index, *static_cast<const int *>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, *static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QString: {
        // Most texts are codes and numbers: written out byte for byte, without a string of
        // their own; SQLite takes its copy either way.
        // Told as ended by a nought where it holds none, so that SQLite's copy is ended so
        // too: a column's width is checked by the length of its text, which SQLite counts on
        // a text so ended, and copies every other once more to end it.
        const QString &text = *static_cast<const QString *>(v.constData());
        thread_local std::string ascii;
        ascii.resize(size_t(text.size()));
        const char16_t *from = reinterpret_cast<const char16_t *>(text.constData());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (from[i] >= 0x80 || from[i] == 0) {
                const QByteArray utf8 = text.toUtf8();
                if (utf8.size() < INT_MAX && !utf8.contains('\0'))
                    return sqlite3_bind_text(st, index, utf8.constData(), -1, SQLITE_TRANSIENT);
                return sqlite3_bind_text64(st, index, utf8.constData(),
                                           sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
            }
            ascii[size_t(i)] = char(from[i]);
        }
        if (ascii.size() < size_t(INT_MAX))
            return sqlite3_bind_text(st, index, ascii.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_bind_text64(st, index, ascii.data(), sqlite3_uint64(ascii.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        return sqlite3_bind_text64(st, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

} // namespace detail

KeptRows::~KeptRows()
{
    if (m_query)
        m_query->finish();
    if (m_statement)
        m_kept->giveBack(std::move(m_sql), m_statement);
}

int KeptRows::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : m_query->record().count();
}

bool KeptRows::next()
{
    if (m_statement) {
        // A statement stepped past its end would start over.
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE)
            throw m_conn->sqliteFailure(rc, m_sql);
        return false;
    }
    if (m_query->next())
        return true;
    const QSqlError error = m_query->lastError();
    if (error.isValid())
        throw m_conn->failure(error, m_query->lastQuery());
    return false;
}

QVariant KeptRows::value(int column) const
{
    if (!m_statement)
        return m_query->value(column);
    if (column < 0 || column >= sqlite3_column_count(m_statement))
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    }
}

int KeptRows::storedType(int column) const
{
    return m_statement && column >= 0 && column < sqlite3_column_count(m_statement)
               ? sqlite3_column_type(m_statement, column)
               : 0;
}

double KeptRows::toDouble(int column) const
{
    const int type = storedType(column);
    if (type == SQLITE_INTEGER)
        return double(sqlite3_column_int64(m_statement, column));
    if (type == SQLITE_FLOAT)
        return sqlite3_column_double(m_statement, column);
    return type == SQLITE_NULL ? 0.0 : value(column).toDouble();
}

QString KeptRows::toString(int column) const
{
    const int type = storedType(column);
    if (type == SQLITE_TEXT)
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    return type == SQLITE_NULL ? QString() : value(column).toString();
}

} // namespace db
