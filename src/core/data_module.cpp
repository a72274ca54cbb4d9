/*
 * Implements the data module's services on whatever account-set connection it holds. connection()
 * refuses every call while none is set, and OpenQuery and ExecSQL pass statements straight through
 * to it. GetNextCode scans a master's codes to build the next one, and firstCodeName fetches the
 * first row that serves as a document default. Code numbers are kept as digit strings, so codes of
 * any length compare and count up without overflowing an integer type. dm1 is the one process-wide
 * instance, built without a connection on first use.
 */
#include "core/data_module.h"

#include "core/like_pattern.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QRegularExpression>

namespace core {

namespace {

// Table and column names are spliced into SQL, so they must be plain identifiers.
void requireIdentifier(const QString &name)
{
    // Static, so the pattern is compiled once and reused on every call.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw db::DbError(QStringLiteral("“%1”不是表名或列名。").arg(name));
}

bool allDigits(const QString &s)
{
    // An empty rest after the prefix is not a number, so a code equal to the bare prefix is
    // skipped.
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString withoutLeadingZeros(const QString &digits)
{
    int i = 0;
    // Stops before the last character, so an all-zero string keeps one digit: "000" becomes "0".
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Compares two digit strings by the numbers they write, of any length.
int compareNumbers(const QString &a, const QString &b)
{
    const QString x = withoutLeadingZeros(a);
    const QString y = withoutLeadingZeros(b);
    // A longer string without leading zeros is the larger number: "0099" against "100" compares
    // "99" with "100" and gives -1. At equal length, comparing the text is enough because the
    // digits sort in value order.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// One more than the number a digit string writes, without leading zeros.
QString plusOne(const QString &digits)
{
    QString out = withoutLeadingZeros(digits);
    int i = out.size() - 1;
    // Turns trailing nines into zeros and carries: "129" becomes "130", "0999" becomes "999" and
    // then "1000".
    while (i >= 0 && out.at(i) == QLatin1Char('9')) {
        out[i] = QLatin1Char('0');
        --i;
    }
    if (i < 0)
        out.prepend(QLatin1Char('1'));
    else
        out[i] = QChar(out.at(i).unicode() + 1);
    return out;
}

} // namespace

DataModule::DataModule(db::Connection *conn)
    : m_conn(conn)
{}

DataModule::~DataModule() = default;

void DataModule::setConnection(db::Connection *conn)
{
    m_conn = conn;
    // Drops an adopted connection unless `conn` is that same one, which then stays owned.
    if (m_owned.get() != conn)
        m_owned.reset();
}

void DataModule::adoptConnection(std::unique_ptr<db::Connection> conn)
{
    // Read before the move, because moving the pointer out leaves `conn` empty.
    m_conn = conn.get();
    m_owned = std::move(conn);
}

db::Connection &DataModule::connection() const
{
    if (!m_conn)
        throw db::DbError(QStringLiteral("没有打开帐套，请先选择帐套。"));
    return *m_conn;
}

db::Rows DataModule::OpenQuery(const QString &sql, const QVariantList &params)
{
    return connection().exec(sql, params);
}

int DataModule::ExecSQL(const QString &sql, const QVariantList &params)
{
    return connection().execute(sql, params);
}

QString DataModule::GetNextCode(const QString &table, const QString &field,
                                const QString &prefix, int width)
{
    requireIdentifier(table);
    requireIdentifier(field);
    db::Rows q = connection().exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ?").arg(field, table) + LikeEscape,
        {escapeLike(prefix) + QLatin1Char('%')});

    // The number is taken as a number, so that SP100000 counts above SP99999. The code that
    // sorts highest as text must still carry a number, as it always had to.
    bool any = false;
    QString highestText;
    QString highestNumber;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // Tracked over every matching code, numeric or not, so a non-numeric code that sorts
        // highest is caught below.
        if (!any || code.compare(highestText, Qt::CaseInsensitive) > 0)
            highestText = code;
        any = true;
        const QString rest = code.mid(prefix.size());
        if (!allDigits(rest))
            continue;
        // The first numeric code gets 1 and is always taken. With SP007 and SP7 the numbers are
        // equal, so the longer "007" is kept and the next code is SP008.
        const int c = highestNumber.isEmpty() ? 1 : compareNumbers(rest, highestNumber);
        // Of equal numbers the longer writing keeps the wider padding.
        if (c > 0 || (c == 0 && rest.size() > highestNumber.size()))
            highestNumber = rest;
    }
    if (!any)
        return prefix + QStringLiteral("1").rightJustified(qMax(width, 1), QLatin1Char('0'));
    // With codes CT00009 and CTABC, CTABC sorts highest, so the call throws even though a number
    // exists.
    if (!allDigits(highestText.mid(prefix.size()))) {
        throw db::DbError(QStringLiteral("编码“%1”在“%2”之后不是数字，无法编出下一个编码。")
                              .arg(highestText, prefix));
    }
    const QString next = plusOne(highestNumber);
    // rightJustified never cuts, so "99999" becomes "100000" and the code grows past the old
    // width.
    return prefix + next.rightJustified(highestNumber.size(), QLatin1Char('0'));
}

bool DataModule::firstCodeName(const QString &sql, QString &code, QString &name)
{
    // The dialect's limit clause is appended so that only one row is fetched on each backend.
    db::Rows q = connection().exec(sql + connection().dialect().limitClause(1));
    if (!q.next())
        return false;
    code = q.value(0).toString();
    name = q.value(1).toString();
    return true;
}

bool DataModule::GetFirstWarehouse(QString &code, QString &name)
{
    return firstCodeName(QStringLiteral("SELECT ckbm, ckmc FROM ckbm ORDER BY ckbm"), code, name);
}

bool DataModule::GetFirstCashAccount(QString &code, QString &name)
{
    return firstCodeName(QStringLiteral("SELECT bm, mc FROM xjyhbm ORDER BY bm"), code, name);
}

void DataModule::LoadUserRights(int operatorId)
{
    m_rights.load(connection(), operatorId);
}

bool DataModule::CheckRight(const QString &name, bool showRefusal) const
{
    return m_rights.CheckRight(name, showRefusal);
}

DataModule &dm1()
{
    // A function-local static: built on the first call and shared by every later caller.
    static DataModule module;
    return module;
}

bool AllRowsBlank(const QAbstractItemModel &model, int column)
{
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        const QModelIndex i = model.index(r, column);
        // Reads the edit text and trims it, so a cell that holds only spaces still counts as
        // blank.
        if (!model.data(i, Qt::EditRole).toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

QString GetExeDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    // Adds the slash only if it is missing, so callers can append a file name directly.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace core
