#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace db {

enum class Backend { Sqlite, Postgres };

// Kinds of column the schema is written in; each dialect renders its own type.
enum class ColumnKind {
    Text,      // varchar(width); compares without regard to case
    Char,      // char(width)
    Int,       // 32-bit whole number
    SmallInt,
    BigInt,
    Float,     // quantities, unit prices, unit costs
    Amount,    // money, 2 decimals
    Decimal4,  // decimal(18,4)
    Date,      // date without time
    DateTime,  // date and time
    Flag,      // 0 or 1
    Blob,
};

// What SQLite and PostgreSQL do not share. Everything above db/ writes SQL in the
// common subset and asks the dialect for the rest.
class Dialect
{
public:
    virtual ~Dialect() = default;

    virtual Backend backend() const = 0;
    virtual QString name() const = 0;

    // Starts a transaction that will write; on SQLite it takes the write lock at once.
    virtual QString beginWriteSql() const = 0;
    // Starts a transaction that only reads, all of it from one snapshot of the database.
    virtual QString beginReadSql() const = 0;
    // Statements that make the running transaction the only writer of `table` until it
    // ends, so that max(id)+1 read afterwards cannot be read by anyone else too.
    virtual QStringList lockTableSql(const QString &table) const = 0;

    virtual QString columnType(ColumnKind kind, int width) const = 0;
    // Identity column that never reuses a value.
    virtual QString identityColumn(ColumnKind kind) const = 0;

    // Statements that make an identity column continue above rows inserted with explicit ids.
    virtual QStringList resetIdentitySql(const QString &table, const QString &column) const
    {
        Q_UNUSED(table) Q_UNUSED(column) return {};
    }
    // Statements run once before the schema is created in an empty database.
    virtual QStringList schemaPreludeSql() const { return {}; }

    // "select ... " + limitClause(n)
    virtual QString limitClause(int n) const { return QStringLiteral(" LIMIT %1").arg(n); }
    // A date literal; only for constants written by the program itself.
    virtual QString dateLiteral(const QDate &date) const = 0;
    // SQL expression: the date expression `dateExpr` plus `daysExpr` days.
    virtual QString addDays(const QString &dateExpr, const QString &daysExpr) const = 0;
    // SQL expression rounding a numeric expression to `decimals` places.
    virtual QString round(const QString &expr, int decimals) const = 0;
    // Case-insensitive equality of two text expressions.
    virtual QString equalsIgnoreCase(const QString &a, const QString &b) const = 0;
    // The text expression `expr` comparing with regard to case (text columns compare
    // without it).
    virtual QString caseSensitive(const QString &expr) const = 0;
    // Query listing the user tables of the connected database, one name per row.
    virtual QString tableListSql() const = 0;

    // Converts a bound value to what the driver stores for it.
    virtual QVariant toDb(const QVariant &value) const = 0;
};

std::unique_ptr<Dialect> makeDialect(Backend backend);

// Whether a text can be stored as it is on both backends: no NUL character (the server
// cannot hold one) and no half of a surrogate pair (it would be changed on the way).
bool isStorableText(const QString &text);
// Throws DbError for a bound value that no column can hold as given: a number that is NaN
// or infinite, a text that is not storable. Both dialects' toDb call it.
void requireStorable(const QVariant &value);

// Reading helpers that accept what either backend returns.
QDate toDate(const QVariant &v);
// The same for a date read as text ("yyyy-MM-dd" as both databases give it), without a
// QString made for that shape.
QDate dateFromText(QLatin1StringView text);
// A date written "yyyy-MM-dd" and nothing else, read by hand (a file of years is read a date
// per document); an invalid date for any other text.
QDate writtenDate(QStringView text);
QDateTime toDateTime(const QVariant &v);

} // namespace db
