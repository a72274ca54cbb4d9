/*
 * Handles the documents that POS sites pass on: it classifies their types and names their line
 * tables, reads them with their lines and origins from prindx, works out their digests, and queues
 * them for upload. It also converts column values to and from the text of data files. columnText
 * writes a value; columnValue reads one from a QString; plainColumnValue reads the common ASCII
 * forms straight from bytes and leaves every other form to columnValue. Table definitions and
 * column indexes are looked up once in function-local statics, because the readers call these
 * helpers for every document and line.
 */
#include "pos/exchange/transfer_documents.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/account_set_store.h"
#include "db/schema.h"
#include "db/set_identity.h"
#include "pos/exchange/received_checks.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace pos {

using db::ColumnKind;

bool isTransferType(int djlx)
{
    return djlx == 4 || djlx == 5 || djlx == 7 || djlx == 8;
}

QString transferTypesSql(const QString &column)
{
    return column + QStringLiteral(" IN (4, 5, 7, 8)");
}

QString lineTableOf(int djlx)
{
    switch (djlx) {
    case 5: return QStringLiteral("xsthd");
    case 7: return QStringLiteral("lsd");
    case 8: return QStringLiteral("lsthd");
    default: return QStringLiteral("xsd");
    }
}

// Looked up once: the readers ask for them at every document and line of a file of years.
const db::TableDef &headerTableDef()
{
    static const db::TableDef &table = *db::findAccountTable(QStringLiteral("prindx"));
    return table;
}

const db::TableDef &lineTableDef()
{
    static const db::TableDef &table = *db::findAccountTable(QStringLiteral("xsd"));
    return table;
}

// The first three prindx columns in table order are taken as id, djlx and djbh.
qint64 TransferDocument::id() const
{
    return header.value(0).toLongLong();
}

int TransferDocument::djlx() const
{
    return header.value(1).toInt();
}

QString TransferDocument::djbh() const
{
    return header.value(2).toString();
}

documents::DocumentOrigin firstOriginOf(const TransferDocument &d, const QString &senderSite)
{
    // A carried origin wins; otherwise the sender is the origin, with its trimmed site number, the
    // document's id and number there, and the sender's identity.
    if (d.origin)
        return *d.origin;
    return {senderSite.trimmed(), d.id(), d.djbh(), d.senderSet};
}

QString linesDigestOf(const TransferDocument &d)
{
    static const int lineSpbm = lineTableDef().columnIndex(u"spbm");
    static const int lineSl = lineTableDef().columnIndex(u"sl");
    static const int lineDj = lineTableDef().columnIndex(u"dj");
    static const int lineJe = lineTableDef().columnIndex(u"je");
    // Each line adds its goods code, quantity, price and amount to the digest, in hh order.
    documents::LinesDigest lines;
    for (const QVariantList &l : d.lines)
        lines.add(l.value(lineSpbm).toString(), l.value(lineSl).toDouble(),
                  l.value(lineDj).toDouble(), l.value(lineJe).toDouble());
    return lines.result();
}

QString contentDigestOf(const TransferDocument &d)
{
    static const QStringList headerColumns = headerTableDef().columnNames();
    static const QStringList lineColumns = lineTableDef().columnNames();
    return documents::contentDigestOf(
        {headerColumns, d.header, lineTableOf(d.djlx()), lineColumns, d.lines});
}

documents::OriginFacts originFactsOf(const TransferDocument &d)
{
    static const int rq = headerTableDef().columnIndex(u"rq");
    static const int dwbm = headerTableDef().columnIndex(u"dwbm");
    static const int je = headerTableDef().columnIndex(u"je");
    // Digests a file reader already worked out are used as they are; only empty ones are computed
    // here.
    return {d.djlx(), d.header.value(rq).toDate(), d.header.value(dwbm).toString(),
            d.header.value(je).toDouble(),
            d.linesDigest.isEmpty() ? linesDigestOf(d) : d.linesDigest,
            d.contentDigest.isEmpty() ? contentDigestOf(d) : d.contentDigest};
}

bool addLineTexts(documents::LinesDigest &digest, const QString &spbm, const QString &sl,
                  const QString &dj, const QString &je)
{
    // The column references are static, so the definition's address must stay fixed for the
    // program's life.
    const db::TableDef &t = lineTableDef();
    static const db::ColumnDef &spbmColumn = t.columns.at(t.columnIndex(u"spbm"));
    static const db::ColumnDef &slColumn = t.columns.at(t.columnIndex(u"sl"));
    static const db::ColumnDef &djColumn = t.columns.at(t.columnIndex(u"dj"));
    static const db::ColumnDef &jeColumn = t.columns.at(t.columnIndex(u"je"));
    const std::optional<QVariant> values[4] = {
        columnValue(spbmColumn, spbm), columnValue(slColumn, sl), columnValue(djColumn, dj),
        columnValue(jeColumn, je)};
    // All four texts are checked before anything is added, so a bad value leaves the digest
    // untouched.
    for (const std::optional<QVariant> &v : values) {
        if (!v)
            return false;
    }
    digest.add(values[0]->toString(), values[1]->toDouble(), values[2]->toDouble(),
               values[3]->toDouble());
    return true;
}

namespace {

// Column i of the result must be column i of the table, so the SELECT has to list t.columnList()
// in that order.
QVariantList readRow(const db::Rows &q, const db::TableDef &t)
{
    QVariantList row;
    row.reserve(t.columns.size());
    for (int i = 0; i < t.columns.size(); ++i)
        row << normalizedValue(t.columns.at(i), q.value(i));
    return row;
}

bool isWhole(ColumnKind k)
{
    return k == ColumnKind::Int || k == ColumnKind::SmallInt || k == ColumnKind::BigInt;
}

// Whether the whole number `v` fits a column of kind `k`.
bool fitsWhole(ColumnKind k, qlonglong v)
{
    const qlonglong limit = k == ColumnKind::SmallInt ? std::numeric_limits<qint16>::max()
                            : k == ColumnKind::Int    ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qint64>::max();
    // The range is symmetric: a SmallInt takes -32767..32767, so -32768 is refused. BigInt and any
    // other kind use the qint64 bound.
    return v <= limit && v >= -limit;
}

// -1 marks Float, which columnNumber rounds to the quantity decimals instead of a numeric(18, d)
// scale.
int decimalsOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Amount: return core::AmountDecimals;
    case ColumnKind::Decimal4: return 4;
    default: return -1;
    }
}

// A number written plainly (an optional minus, digits, and a point with digits after it),
// as every file of the export writes its numbers, of at most 15 digits: whole numbers that
// size are exact in a double, and the one division gives the double nearest the text, as
// the locale's reading would, without its cost per value of a file of years. Nothing for
// any other text, which the locale reads.
template<typename Char>
std::optional<double> plainDigits(const Char *p, const Char *end)
{
    // Example "-12.50": negative, digits 1250, count 4, decimals 2, giving 1250 / 1e2 = 12.5,
    // returned as -12.5.
    const bool negative = p != end && *p == Char('-');
    if (negative)
        ++p;
    qint64 digits = 0;
    int count = 0, decimals = 0;
    bool point = false, before = false;
    for (; p != end; ++p) {
        const auto c = char16_t(*p);
        if (c >= '0' && c <= '9') {
            // The 15-digit cap also keeps decimals at 15 or fewer, so tens[decimals] stays inside
            // the table.
            if (++count > 15)
                return std::nullopt;
            digits = digits * 10 + (c - '0');
            if (point)
                ++decimals;
            else
                before = true;
        } else if (c == '.' && !point && before) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // "", "-", "5." and "1e5" all end here or above with nothing, leaving them to the locale.
    if (!before || (point && decimals == 0))
        return std::nullopt;
    static constexpr double tens[] = {1, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double value = double(digits) / tens[decimals];
    return negative ? -value : value;
}

std::optional<double> plainNumber(const QString &text)
{
    // QChar holds one UTF-16 unit, so the string's buffer is read as char16_t.
    return plainDigits(reinterpret_cast<const char16_t *>(text.constData()),
                       reinterpret_cast<const char16_t *>(text.constData() + text.size()));
}

// The number `v` as `column` keeps it; nothing when it is not finite or the column cannot
// hold it.
std::optional<QVariant> numberValue(const db::ColumnDef &column, double v)
{
    const std::optional<double> n = columnNumber(column, v);
    return n ? std::optional<QVariant>(QVariant(*n)) : std::nullopt;
}

} // namespace

QVariant normalizedValue(const db::ColumnDef &column, const QVariant &value)
{
    // Null stays null for every kind, so columnText later writes it as empty.
    if (value.isNull())
        return {};
    switch (column.kind) {
    case ColumnKind::Int:
    case ColumnKind::SmallInt:
    case ColumnKind::BigInt:
    case ColumnKind::Flag:
        return value.toLongLong();
    case ColumnKind::Float:
    case ColumnKind::Amount:
    case ColumnKind::Decimal4:
        return value.toDouble();
    case ColumnKind::Date: {
        // Each backend's date form is unified through db::toDate; a date it cannot read becomes
        // null.
        const QDate d = db::toDate(value);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = db::toDateTime(value);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColumnKind::Text:
    case ColumnKind::Char:
        return value.toString();
    case ColumnKind::Blob:
        return value.toByteArray();
    }
    // A kind outside the switch is returned unchanged.
    return value;
}

QString columnText(const db::ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (column.kind) {
    case ColumnKind::Int:
    case ColumnKind::SmallInt:
    case ColumnKind::BigInt:
        return QString::number(value.toLongLong());
    case ColumnKind::Flag:
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case ColumnKind::Float:
    case ColumnKind::Amount:
    case ColumnKind::Decimal4:
        // Shortest form with 'f': 12.5 gives "12.5" and 3.0 gives "3", which columnValue reads
        // back to the same double.
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case ColumnKind::Date:
        return db::toDate(value).toString(QStringLiteral("yyyy-MM-dd"));
    case ColumnKind::DateTime:
        return db::toDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ColumnKind::Text:
    case ColumnKind::Char:
    case ColumnKind::Blob:
        return value.toString();
    }
    return value.toString();
}

std::optional<double> plainNumber(QByteArrayView text)
{
    return plainDigits(text.data(), text.data() + text.size());
}

std::optional<double> columnNumber(const db::ColumnDef &column, double v)
{
    const ColumnKind k = column.kind;
    const bool number = k == ColumnKind::Float || k == ColumnKind::Amount || k == ColumnKind::Decimal4;
    // Only Float, Amount and Decimal4 are numbers here; NaN and infinities are refused.
    if (!number || !std::isfinite(v))
        return std::nullopt;
    const int decimals = decimalsOf(k);
    if (decimals < 0) {
        // Quantities, prices and costs: what the column cannot hold is refused, not thrown.
        const double rounded = core::roundTo(v, core::QuantityDecimals);
        if (!core::fitsQuantity(rounded))
            return std::nullopt;
        return rounded;
    }
    // numeric(18, decimals)
    const double rounded = core::roundTo(v, decimals);
    // 10^(18 - decimals), exact, without a pow per value of a file of years.
    static constexpr double digitsLimit[] = {1e18, 1e17, 1e16, 1e15, 1e14,
                                             1e13, 1e12, 1e11, 1e10};
    // The table covers 0 to 8 decimals; any other count falls back to pow.
    const double limit = decimals >= 0 && decimals < 9 ? digitsLimit[decimals]
                                                       : std::pow(10.0, 18 - decimals);
    if (std::fabs(rounded) >= limit)
        return std::nullopt;
    return rounded;
}

std::shared_ptr<const documents::PreparedRows> preparedRowsOf(const TransferDocument &d)
{
    // The columns OriginInserter names.
    static const QStringList headerColumns = headerTableDef().columnNames();
    static const QStringList lineColumns = lineTableDef().columnNames();
    // The reversal's originalSet travels with the rows, so the stored document keeps it.
    return documents::PreparedRows::make(
        {headerColumns, d.header, lineTableOf(d.djlx()), lineColumns, d.lines, d.originalSet});
}

std::optional<QVariant> columnValue(const db::ColumnDef &column, const QString &text)
{
    const ColumnKind k = column.kind;
    // Empty text: null where the column allows it. Otherwise text columns get an empty non-null
    // string and every other kind gets 0.
    if (text.isEmpty()) {
        if (!column.notNull)
            return QVariant();
        if (k == ColumnKind::Text || k == ColumnKind::Char)
            return QVariant(QStringLiteral(""));  // a null QString binds as NULL
        return QVariant(0);
    }
    if (k == ColumnKind::Text || k == ColumnKind::Char) {
        // Width counts UTF-16 units of the text; a width of 0 means no limit.
        if (column.width > 0 && text.size() > column.width)
            return std::nullopt;
        return QVariant(text);
    }
    if (k == ColumnKind::Flag) {
        // Accepts "1"/"0" or any text whose first letter is T, Y, F or N in either case, e.g.
        // "true", "Yes", "no". The empty case above makes at(0) valid.
        const QChar c = text.at(0).toUpper();
        if (text == QLatin1String("1") || c == QLatin1Char('T') || c == QLatin1Char('Y'))
            return QVariant(1);
        if (text == QLatin1String("0") || c == QLatin1Char('F') || c == QLatin1Char('N'))
            return QVariant(0);
        return std::nullopt;
    }
    if (isWhole(k)) {
        bool ok = false;
        // toLongLong refuses "3.0" and surrounding blanks, so such text is no whole number.
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (!fitsWhole(k, v))
            return std::nullopt;
        return QVariant(v);
    }
    if (k == ColumnKind::Float || k == ColumnKind::Amount || k == ColumnKind::Decimal4) {
        bool ok = false;
        static const QLocale c = QLocale::c();
        const std::optional<double> plain = plainNumber(text);
        // Plain text is read without the locale; the C locale reads what plainDigits refused, such
        // as "1e5" or more than 15 digits.
        const double v = plain ? *plain : c.toDouble(text, &ok);
        if (!plain && !ok)
            return std::nullopt;
        return numberValue(column, v);
    }
    if (k == ColumnKind::Date) {
        // Only this exact layout counts; an impossible date such as "2023-02-30" is invalid and
        // refused.
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (k == ColumnKind::DateTime) {
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? std::optional<QVariant>(QVariant(dt)) : std::nullopt;
    }
    // Blob and any other kind cannot be read from text.
    return std::nullopt;
}

std::optional<QVariant> plainColumnValue(const db::ColumnDef &column, const char *p,
                                         const char *end, bool *read)
{
    *read = true;
    // Empty text, any non-ASCII byte or '&' sends the value to columnValue, which handles nulls,
    // defaults and other encodings.
    const bool plain = p != end && std::all_of(p, end, [](char c) {
        return uchar(c) < 0x80 && c != '&';
    });
    const qsizetype size = end - p;
    if (plain) {
        switch (column.kind) {
        case ColumnKind::Text:
        case ColumnKind::Char:
            if (column.width > 0 && size > column.width)
                return std::nullopt;
            return QVariant(QString::fromLatin1(p, size));
        case ColumnKind::Flag:
            // Only the exact "True"/"False" that columnText writes; "yes" or "1" go to
            // columnValue.
            if (QByteArrayView(p, end) == "True")
                return QVariant(1);
            if (QByteArrayView(p, end) == "False")
                return QVariant(0);
            break;
        case ColumnKind::Int:
        case ColumnKind::SmallInt:
        case ColumnKind::BigInt: {
            const char *d = p + (*p == '-' ? 1 : 0);
            // At most 18 digits stay below qint64's limit, so the loop cannot overflow; a lone "-"
            // breaks here.
            if (d == end || end - d > 18 || !std::all_of(d, end, [](char c) { return c >= '0' && c <= '9'; }))
                break;
            qlonglong v = 0;
            for (const char *q = d; q != end; ++q)
                v = v * 10 + (*q - '0');
            if (d != p)
                v = -v;
            if (!fitsWhole(column.kind, v))
                return std::nullopt;
            return QVariant(v);
        }
        case ColumnKind::Float:
        case ColumnKind::Amount:
        case ColumnKind::Decimal4:
            if (const std::optional<double> v = plainDigits(p, end))
                return numberValue(column, *v);
            break;
        case ColumnKind::Date: {
            const auto digits = [&](int from, int count) {
                int v = 0;
                for (int i = from; i < from + count; ++i) {
                    if (p[i] < '0' || p[i] > '9')
                        return -1;
                    v = v * 10 + (p[i] - '0');
                }
                return v;
            };
            if (size != 10 || p[4] != '-' || p[7] != '-')
                break;
            // digits gives -1 for a non-digit. y > 0 excludes that case for the year, the m and d
            // checks do the same for month and day, and QDate rejects the rest.
            const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            const QDate date(y, m, d);
            if (y > 0 && m >= 0 && d >= 0 && date.isValid())
                return QVariant(date);
            break;
        }
        default:
            break;
        }
    }
    *read = false;
    return std::nullopt;
}

QVector<TransferDocument> readTransferDocuments(db::Connection &conn, const QString &where,
                                                const QVariantList &params)
{
    const db::TableDef &ht = headerTableDef();
    const db::TableDef &lt = lineTableDef();
    QVector<TransferDocument> docs;
    {
        // %1 is the column list, %2 the caller's where in parentheses, so an OR inside it stays
        // bound, and %3 the transfer types. The same params are bound again in each later query.
        db::Rows q = conn.exec(QStringLiteral("SELECT %1 FROM prindx WHERE %3 AND (%2)"
                                               " ORDER BY id")
                                    .arg(ht.columnList(), where, transferTypesSql()),
                                params);
        while (q.next())
            docs.append({readRow(q, ht), {}});
    }
    // The first origins of the documents the set received, in one statement.
    QHash<qint64, documents::DocumentOrigin> origins;
    {
        // djly rows with yid > 0 are origins of received documents, keyed by the local document
        // id.
        db::Rows q = conn.exec(
            QStringLiteral("SELECT o.id, o.zdbh, o.yid, o.ydjbh, o.ztid FROM djly o WHERE o.yid > 0"
                           " AND o.id IN (SELECT id FROM prindx WHERE %2 AND (%1))")
                .arg(where, transferTypesSql()),
            params);
        while (q.next())
            origins.insert(q.value(0).toLongLong(),
                           {q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                            q.value(4).toString()});
    }
    if (!docs.isEmpty())
        db::accountSetIdentity(conn);  // made first if the set has none yet
    const db::SetIdentities identities(conn);
    // The life that made each reversal's original.
    QHash<qint64, QString> originalLives;
    {
        db::Rows q = conn.exec(reversalOriginalsSql(
                                   QStringLiteral("SELECT id FROM prindx WHERE %2 AND (%1)")
                                       .arg(where, transferTypesSql())),
                               params);
        // Rows for one reversal come with the highest original id first, so keeping only the first
        // picks the latest original of a number given twice.
        while (q.next()) {
            if (!originalLives.contains(q.value(0).toLongLong()))
                originalLives.insert(q.value(0).toLongLong(),
                                     originalLifeOf(identities, q.value(1).toLongLong(),
                                                    q.value(2)));
        }
    }
    for (TransferDocument &d : docs) {
        // Received documents carry their origin; the set's own carry the identity of the set life
        // that made their id.
        if (const auto o = origins.constFind(d.id()); o != origins.constEnd())
            d.origin = *o;
        else
            d.senderSet = identities.of(d.id());
        d.originalSet = originalLives.value(d.id());
        // One query per document, on the line table of its type, in hh order.
        db::Rows q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? ORDER BY hh")
                                    .arg(lt.columnList(), lineTableOf(d.djlx())),
                                {d.id()});
        while (q.next())
            d.lines.append(readRow(q, lt));
    }
    return docs;
}

QString reversalOriginalsSql(const QString &ids)
{
    // A reversal this set received keeps its number when its original did not come: the
    // set's document of that number is then another, unmarked; one whose original came
    // marked it reversed.
    return QStringLiteral("SELECT r.id, p.id, o.ztid FROM prindx r JOIN prindx p"
                          " ON p.djlx = r.djlx AND p.djbh = r.djbh AND p.hcd = 0"
                          " LEFT JOIN djly o ON o.id = p.id AND o.yid > 0"
                          " WHERE r.hcd <> 0 AND r.id IN (%1) AND (p.hcbz <> 0 OR NOT EXISTS"
                          " (SELECT 1 FROM djly x WHERE x.id = r.id AND x.yid > 0))"
                          " ORDER BY r.id, p.id DESC")
        .arg(ids);
}

QString originalLifeOf(const db::SetIdentities &own, qint64 originalId,
                       const QVariant &receivedSet)
{
    // NULL means the set made the original, so its own identity for that id answers; otherwise it
    // is the set recorded when the original was received.
    return receivedSet.isNull() ? own.of(originalId) : receivedSet.toString();
}

int queueSalesForUpload(db::Connection &conn)
{
    const db::TableDef &queue = *db::findAccountTable(QStringLiteral("xiaoshouzb"));
    QStringList selected;
    for (const db::ColumnDef &c : queue.columns) {
        // Each queue column is copied from the prindx column of the same name, except UpLoadFlag,
        // which is forced to 0, meaning not yet uploaded.
        selected << (c.name == QLatin1String("UpLoadFlag") ? QStringLiteral("0")
                                                           : QStringLiteral("p.") + c.name);
    }
    int unsent = 0;
    db::runInWriteTransaction(conn, [&] {
        // NOT EXISTS on id makes repeated calls add only documents not queued yet; the condition
        // covers all four transfer types.
        conn.execute(QStringLiteral("INSERT INTO xiaoshouzb (%1) SELECT %2 FROM prindx p"
                                    " WHERE %3 AND NOT EXISTS"
                                    " (SELECT 1 FROM xiaoshouzb x WHERE x.id = p.id)")
                         .arg(queue.columnList(), selected.join(QLatin1String(", ")),
                              transferTypesSql(QStringLiteral("p.djlx"))));
        // Counted inside the same transaction, so the number includes rows just inserted as well
        // as earlier unsent ones.
        unsent = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM xiaoshouzb WHERE UpLoadFlag = 0"))
                     .toInt();
        return true;
    });
    return unsent;
}

} // namespace pos
