#include "db/connection.h"

#include "db/connection_driver.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/sqlite_dialect.h"
#include "db/sqlite_statements.h"

#include <sqlite3.h>

#include <QVarLengthArray>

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

namespace {

// The values of a statement that runs to its end at once, as they are bound, told once: whole
// numbers and doubles as they are, texts in UTF-8 one after another, where SQLite reads them
// from while it runs (SQLITE_STATIC). Bound as its own copies (SQLITE_TRANSIENT), each text
// of each row of a till's history was taken and let go again inside SQLite. A statement kept
// for later is bound anew, every value, before it runs again, so that what it still points
// at then is never read.
struct StepValues
{
    enum class Kind : char { Null, Whole, Number, Text, Other };
    struct Value
    {
        Kind kind;
        qint64 whole;   // Whole; for Text where its bytes start
        double number;  // Number
        size_t size;    // Text: how many bytes
    };
    std::string bytes;
    QVarLengthArray<Value, 32> values;

    void clear()
    {
        bytes.clear();
        values.clear();
    }
    // A value given as it is stored (SqliteDialect::storesAsGiven), once it is known to be
    // storable (requireStorable): a text of ASCII without a nought is, told on the way.
    void add(const QVariant &value)
    {
        if (detail::boundAsNull(value)) {
            values.append({Kind::Null, 0, 0, 0});
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Int:
            values.append({Kind::Whole, *static_cast<const int *>(value.constData()), 0, 0});
            return;
        case QMetaType::LongLong:
            values.append({Kind::Whole, *static_cast<const qlonglong *>(value.constData()), 0, 0});
            return;
        case QMetaType::Double:
            requireStorable(value);
            values.append({Kind::Number, 0, *static_cast<const double *>(value.constData()), 0});
            return;
        case QMetaType::QString:
            break;
        default:
            requireStorable(value);
            values.append({Kind::Other, 0, 0, 0});
            return;
        }
        const QString &text = *static_cast<const QString *>(value.constData());
        const size_t from = bytes.size();
        const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        qsizetype i = 0;
        bytes.resize(from + size_t(n));
        for (; i < n && p[i] < 0x80 && p[i] != 0; ++i)
            bytes[from + size_t(i)] = char(p[i]);
        if (i < n) {
            requireStorable(value);
            const QByteArray utf8 = text.toUtf8();
            bytes.resize(from);
            bytes.append(utf8.constData(), size_t(utf8.size()));
        }
        values.append({Kind::Text, qint64(from), 0, bytes.size() - from});
    }
    void addNumber(double number)
    {
        if (!std::isfinite(number))
            requireStorable(QVariant(number));
        values.append({Kind::Number, 0, number, 0});
    }
    void addOther() { values.append({Kind::Other, 0, 0, 0}); }
};

} // namespace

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
    thread_local StepValues told;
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
    // Bound as Qt's driver binds them.
    qsizetype nextConverted = 0;
    for (qsizetype i = 0; i < count; ++i) {
        int rc = SQLITE_OK;
        using Kind = StepValues::Kind;
        const Kind kind = stepsAtOnce ? told.values[i].kind : Kind::Other;
        switch (kind) {
        case Kind::Null:
            rc = sqlite3_bind_null(st, int(i) + 1);
            break;
        case Kind::Whole:
            rc = sqlite3_bind_int64(st, int(i) + 1, told.values[i].whole);
            break;
        case Kind::Number:
            rc = sqlite3_bind_double(st, int(i) + 1, told.values[i].number);
            break;
        case Kind::Text:
            rc = sqlite3_bind_text64(st, int(i) + 1, told.bytes.data() + told.values[i].whole,
                                     sqlite3_uint64(told.values[i].size), SQLITE_STATIC,
                                     SQLITE_UTF8);
            break;
        case Kind::Other: {
            const BoundValue v = valueAt(i);
            if (!v.value) {
                rc = sqlite3_bind_double(st, int(i) + 1, v.number);
            } else {
                const bool isConverted = nextConverted < converted.size() && converted[nextConverted].first == i;
                rc = detail::bindSqliteValue(st, int(i) + 1,
                                             isConverted ? converted[nextConverted++].second : *v.value);
            }
            break;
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
        const QString &text = *static_cast<const QString *>(v.constData());
        thread_local std::string ascii;
        ascii.resize(size_t(text.size()));
        const char16_t *from = reinterpret_cast<const char16_t *>(text.constData());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (from[i] >= 0x80) {
                const QByteArray utf8 = text.toUtf8();
                return sqlite3_bind_text64(st, index, utf8.constData(),
                                           sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
            }
            ascii[size_t(i)] = char(from[i]);
        }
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
