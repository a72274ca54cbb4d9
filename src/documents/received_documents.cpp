#include "documents/received_documents.h"

#include "core/ascii_text.h"
#include "core/bill_numbering.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/value_list.h"
#include "documents/digest_bytes.h"
#include "documents/document_tables.h"
#include "documents/grouped_inserts.h"

#include <QMap>
#include <QSqlQuery>


#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace documents {

namespace {

// A site as djly keys it: a till without a site number is the site '', never NULL.
QVariant siteKey(const DocumentOrigin &origin)
{
    return origin.site.isNull() ? QStringLiteral("") : origin.site;
}

// The header's values storeReceived reads (null where the header lacks their column), by the
// places of their columns: a receiving hands over the same columns document after
// document, looked up once for them.
class HeaderFacts
{
public:
    explicit HeaderFacts(const ReceivedDocument &doc) : m_doc(doc)
    {
        thread_local QStringList columns;
        thread_local int places[3] = {-1, -1, -1};
        if (columns.isEmpty() || columns != doc.headerColumns) {
            static const char *const names[3] = {"djlx", "rq", "hcd"};
            for (int n = 0; n < 3; ++n) {
                places[n] = -1;
                for (int i = 0; i < doc.headerColumns.size() && places[n] < 0; ++i) {
                    if (doc.headerColumns.at(i).compare(QLatin1String(names[n]), Qt::CaseInsensitive) == 0)
                        places[n] = i;
                }
            }
            columns = doc.headerColumns;
        }
        std::copy(std::begin(places), std::end(places), m_places);
    }
    QVariant djlx() const { return at(0); }
    QVariant rq() const { return at(1); }
    QVariant hcd() const { return at(2); }

private:
    QVariant at(int n) const
    {
        const int place = m_places[n];
        return place >= 0 && place < m_doc.header.size() ? m_doc.header.at(place) : QVariant();
    }
    const ReceivedDocument &m_doc;
    int m_places[3];
};

// The djly rows (alias o) that may record `origin`: those of the set it names under its id
// there, and those recorded before sets had identities under its site and id; every row of
// its site and id when it names no set (a file of an older program). Each branch is one
// index's. Beside them, those of its site, id and number there recorded under another set.
std::pair<QString, QVariantList> originRows(const DocumentOrigin &origin)
{
    if (origin.set.isEmpty())
        return {QStringLiteral("o.zdbh = ? AND o.yid = ?"), {siteKey(origin), origin.id}};
    if (origin.number.isEmpty())
        return {QStringLiteral("((o.ztid = ? AND o.yid = ?) OR (o.ztid = '' AND o.zdbh = ? AND o.yid = ?))"),
                {origin.set, origin.id, siteKey(origin), origin.id}};
    return {QStringLiteral("((o.ztid = ? AND o.yid = ?) OR (o.zdbh = ? AND o.yid = ? "
                           "AND (o.ztid = '' OR o.ydjbh = ?)))"),
            {origin.set, origin.id, siteKey(origin), origin.id, origin.number}};
}

// The digest of the lines of a received document, from its line columns.
QString linesDigestOf(const ReceivedDocument &doc)
{
    int at[4] = {-1, -1, -1, -1};
    const char *names[4] = {"spbm", "sl", "dj", "je"};
    for (int i = 0; i < doc.lineColumns.size(); ++i) {
        for (int n = 0; n < 4; ++n) {
            if (doc.lineColumns.at(i).compare(QLatin1String(names[n]), Qt::CaseInsensitive) == 0)
                at[n] = i;
        }
    }
    LinesDigest digest;
    for (const QVariantList &line : doc.lines) {
        const auto value = [&line](int i) { return i < 0 ? QVariant() : line.value(i); };
        digest.add(value(at[0]).toString(), value(at[1]).toDouble(), value(at[2]).toDouble(),
                   value(at[3]).toDouble());
    }
    return digest.result();
}

// The document a received reversal reverses: the set's copy of the document made at the
// same first site under the same number there, of the same type, itself no reversal and not
// reversed here yet (no reversal holds its number here), the latest such, made in the life
// that made the original first: the one the reversal names for it (`originalSet`), else its
// own. One recorded before origins named their set (under its site alone) is taken when no
// copy of that life is there. A document of another life of the site is never taken for it:
// a till restored from a backup numbers again what it made after the backup, and reverses
// its new documents, not those. Only a reversal that names no set at all (a file of an
// older program) takes the site's document of any set. Its id and number here; nothing
// when the set holds no such document.
std::optional<std::pair<qint64, QString>> receivedOriginal(db::Connection &conn,
                                                           const DocumentOrigin &origin,
                                                           const QString &originalSet,
                                                           const QVariant &djlx)
{
    if (origin.number.isEmpty())
        return std::nullopt;
    const QString life = originalSet.isEmpty() ? origin.set : originalSet;
    QVariantList params{siteKey(origin), origin.number, djlx};
    if (!life.isEmpty())
        params << life;
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT p.id, p.djbh FROM djly o JOIN prindx p ON p.id = o.id "
                       "WHERE o.zdbh = ? AND o.ydjbh = ? AND o.yid > 0 AND p.djlx = ? "
                       "AND p.hcd = 0 AND NOT EXISTS (SELECT 1 FROM prindx r "
                       "WHERE r.djlx = p.djlx AND r.djbh = p.djbh AND r.hcd <> 0)%1 "
                       "ORDER BY CASE WHEN o.ztid = '' THEN 1 ELSE 0 END, p.id DESC")
            .arg(life.isEmpty() ? QString() : QStringLiteral(" AND (o.ztid = ? OR o.ztid = '')")),
        params);
    if (row.isEmpty())
        return std::nullopt;
    return std::make_pair(row.at(0).toLongLong(), row.at(1).toString());
}

} // namespace

bool runReceiving(db::Connection &conn, const std::function<bool()> &body,
                  const std::function<std::vector<db::PipelinedStatement>()> &readsAhead)
{
    return db::runInWriteTransaction(conn, [&] {
        // What the body reads first goes with the round trip that takes the lock.
        if (readsAhead)
            conn.readAhead(readsAhead());
        // The lock first, as every save: a number chosen inside stays free until the end.
        core::LockBillHeaders(conn);
        return body();
    });
}

void LinesDigest::add(const QString &spbm, double sl, double dj, double je)
{
    // A code of ASCII (most are) folded here, byte by byte, without three strings made for it.
    const char16_t *from = reinterpret_cast<const char16_t *>(spbm.constData());
    const char16_t *to = from + spbm.size();
    const auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (from != to && space(*from))
        ++from;
    while (to != from && space(to[-1]))
        --to;
    char folded[64];
    if (to - from <= qsizetype(sizeof folded)) {
        char *out = folded;
        for (const char16_t *c = from; c != to; ++c) {
            if (*c >= 0x80) {
                out = nullptr;
                break;
            }
            *out++ = *c >= u'A' && *c <= u'Z' ? char(*c + 32) : char(*c);
        }
        if (out)
            return addFolded(QByteArrayView(folded, out - folded), sl, dj, je);
    }
    addFolded(spbm.trimmed().toCaseFolded().toUtf8(), sl, dj, je);
}

void LinesDigest::addFolded(QByteArrayView spbm, double sl, double dj, double je)
{
    const qsizetype from = qsizetype(m_text.size());
    m_text.append(spbm.data(), size_t(spbm.size()));
    // Each number as the whole count of the smallest unit it is kept to (a rounded nought
    // without its sign); beyond what a column holds, in full.
    for (const auto &[value, decimals] : {std::pair{sl, core::QuantityDecimals},
                                          std::pair{dj, core::QuantityDecimals},
                                          std::pair{je, core::AmountDecimals}}) {
        static constexpr double units[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        const double scaled = std::round(core::roundTo(value, decimals) * units[decimals]);
        m_text += '\x1f';
        if (std::fabs(scaled) < 9e18) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, qint64(scaled)).ptr;
            m_text.append(digits, size_t(end - digits));
        } else {
            m_text += QByteArray::number(value, 'g', 17).toStdString();
        }
    }
    m_lines.emplace_back(from, qsizetype(m_text.size()) - from);
}

std::array<char, 16> LinesDigest::bytes() const
{
    // In the order of their bytes, each after its length: the lines' order tells nothing.
    thread_local std::vector<QByteArrayView> lines;
    lines.clear();
    for (const auto &[from, size] : m_lines)
        lines.push_back(QByteArrayView(m_text.data() + from, size));
    detail::sortByBytes(lines);
    // Each line after its length, taken in at once.
    thread_local std::string taken;
    taken.clear();
    for (const QByteArrayView line : lines) {
        const quint32 length = quint32(line.size());
        taken.append(reinterpret_cast<const char *>(&length), sizeof length);
        taken.append(line.data(), size_t(line.size()));
    }
    return detail::digestHead(taken);
}

QString LinesDigest::result() const
{
    return detail::hexOf(bytes());
}

void LinesDigest::clear()
{
    m_text.clear();
    m_lines.clear();
}

bool sameDocument(const DocumentOrigin &recorded, const OriginFacts &held,
                  const DocumentOrigin &origin, const OriginFacts &facts)
{
    if (!recorded.set.isEmpty() && !origin.set.isEmpty() && recorded.set != origin.set)
        return false;
    // A number not recorded (origins of older programs) tells nothing, nor do lines whose
    // digest was not kept (origins recorded before lines were compared).
    if (!recorded.number.isEmpty() && !origin.number.isEmpty() && recorded.number != origin.number)
        return false;
    if (!held.lines.isEmpty() && !facts.lines.isEmpty() && held.lines != facts.lines)
        return false;
    // Nor does a copy recorded before whole documents were compared.
    if (!held.content.isEmpty() && !facts.content.isEmpty() && held.content != facts.content)
        return false;
    return held.djlx == facts.djlx && held.rq == facts.rq
           && held.dwbm.trimmed().compare(facts.dwbm.trimmed(), Qt::CaseInsensitive) == 0
           && std::fabs(held.je - facts.je) < 0.005;
}

namespace {

// The one judgement of heldOrigin on the rows that may record `origin`, in the order of the
// ids they are kept under here.
HeldOrigin judged(const std::vector<ReceivingBatch::OriginRow> &rows, const DocumentOrigin &origin,
                  const OriginFacts &facts)
{
    HeldOrigin held;
    for (const ReceivingBatch::OriginRow &row : rows) {
        const DocumentOrigin recorded{origin.site, origin.id, row.number, row.set};
        if (sameDocument(recorded, row.facts, origin, facts)) {
            held.id = row.id;
            return held;
        }
        if (held.otherId == 0) {
            held.otherId = row.id;
            held.otherNumber = row.djbh;
        }
    }
    return held;
}

// The origin rows (djly o joined to prindx p) as the recognition reads them.
const QString OriginRowColumns = QStringLiteral(
    "o.id, o.ydjbh, o.ztid, p.djlx, p.rq, p.dwbm, p.je, p.djbh, o.zdbh, o.yid, o.mxzy, o.nrzy");

template<typename Query>
ReceivingBatch::OriginRow originRow(Query &q)
{
    return {q.value(0).toLongLong(),
            q.value(8).toString(),
            q.value(2).toString(),
            q.value(1).toString(),
            q.value(7).toString(),
            {q.value(3).toInt(), db::toDate(q.value(4)), q.value(5).toString(), q.value(6).toDouble(),
             q.value(10).toString(), q.value(11).toString()}};
}

} // namespace

HeldOrigin heldOrigin(db::Connection &conn, const DocumentOrigin &origin,
                      const OriginFacts &facts)
{
    const auto [rows, params] = originRows(origin);
    // On its kept statement: asked for every document an import or upload receives, twice
    // (when it is checked and when it is stored), where preparing it anew would cost a server
    // three round trips each time.
    db::KeptRows q = conn.rows(
        QStringLiteral("SELECT %1 FROM djly o JOIN prindx p ON p.id = o.id WHERE %2 ORDER BY o.id")
            .arg(OriginRowColumns, rows),
        params);
    std::vector<ReceivingBatch::OriginRow> found;
    while (q.next())
        found.push_back(originRow(q));
    return judged(found, origin, facts);
}

ReceivingBatch::ReceivingBatch(db::Connection &conn, int documents)
    : m_conn(conn), m_numbers(conn, documents + 1)
{
}

ReceivingBatch::~ReceivingBatch() = default;

GroupedInserts *ReceivingBatch::grouped()
{
    if (m_conn.backend() != db::Backend::Postgres)
        return nullptr;
    if (!m_grouped) {
        m_grouped = std::make_unique<GroupedInserts>(m_conn);
        // The day counts' trigger works once per statement of headers: theirs go with the
        // commit, one statement for the chunk, while the lines, most of the rows, go as
        // they grow many.
        m_grouped->holdUntilSent(detail::tableDef(QStringLiteral("prindx")));
    }
    return m_grouped.get();
}

namespace {

// One of the reads of ReceivingBatch::readAhead, and the ids it asks about.
struct OriginRead
{
    db::PipelinedStatement statement;
    QSet<qint64> asked;
    bool stretch = false;  // it reads every id between the least and the greatest asked
};

// The reads of ReceivingBatch::readAhead for `origins`, in the order it makes them: per site,
// and per set named, the ids asked about. A site or set of other than ASCII letters is left
// to heldOrigin, whose comparison of texts is the database's.
std::vector<OriginRead> originReads(const db::Connection &conn,
                                    const QVector<DocumentOrigin> &origins)
{
    // In the order of their keys: the reads read ahead are these, in this order.
    QMap<QString, QVariantList> bySite, bySet;
    for (const DocumentOrigin &origin : origins) {
        if (!core::isAscii(origin.site) || !core::isAscii(origin.set))
            continue;
        bySite[origin.site.isNull() ? QStringLiteral("") : origin.site.toLower()] << origin.id;
        if (!origin.set.isEmpty())
            bySet[origin.set.toLower()] << origin.id;
    }
    std::vector<OriginRead> reads;
    const auto read = [&](const QString &column, const QString &key, const QVariantList &ids) {
        // A file gives a site's documents in the order of their ids, one after another: the
        // rows of such ids are read as one stretch of the index, where looking each id up
        // costs the server ten times as much (above all for ids it holds none of). The rows
        // of ids in between that were not asked about are left out, as the list leaves them.
        OriginRead r;
        qint64 low = 0, high = 0;
        r.asked.reserve(ids.size());
        for (const QVariant &id : ids) {
            const qint64 value = id.toLongLong();
            low = r.asked.isEmpty() ? value : std::min(low, value);
            high = r.asked.isEmpty() ? value : std::max(high, value);
            r.asked.insert(value);
        }
        r.stretch = !r.asked.isEmpty() && high - low < 2 * qint64(r.asked.size());
        QString among;
        QVariantList params{key};
        if (r.stretch) {
            // Inside a transaction on a server (a chunk of an import), the ends as values its
            // plan does not look into: planned for the ends, past the greatest the tables'
            // statistics know for a file's new documents, the read was planned again for
            // every chunk, weighing them on the index's last entries, at ten times the cost
            // of the read itself. Without them the plan is the same stretch of the index,
            // and kept.
            among = conn.backend() == db::Backend::Postgres && conn.inTransaction()
                        ? QStringLiteral("o.yid >= (SELECT CAST(? AS bigint)) "
                                         "AND o.yid <= (SELECT CAST(? AS bigint))")
                        : QStringLiteral("o.yid >= ? AND o.yid <= ?");
            params << low << high;
        } else {
            QVariant list;
            std::tie(among, list) =
                db::oneOf(conn, QStringLiteral("o.yid"), ids, QStringLiteral("bigint"));
            params << list;
        }
        r.statement = {QStringLiteral("SELECT %1 FROM djly o JOIN prindx p ON p.id = o.id "
                                      "WHERE o.%2 = ? AND %3")
                           .arg(OriginRowColumns, column, among),
                       params, true};
        reads.push_back(std::move(r));
    };
    for (auto it = bySite.cbegin(); it != bySite.cend(); ++it)
        read(QStringLiteral("zdbh"), it.key(), it.value());
    for (auto it = bySet.cbegin(); it != bySet.cend(); ++it)
        read(QStringLiteral("ztid"), it.key(), it.value());
    return reads;
}

// A row of a statement run together with others (db::Connection::runTogether), read as a
// kept statement's row is.
struct ListedRow
{
    const QVariantList &row;
    QVariant value(int column) const { return row.value(column); }
};

} // namespace

std::vector<db::PipelinedStatement> ReceivingBatch::readsAhead(const db::Connection &conn,
                                                               const QVector<DocumentOrigin> &origins)
{
    std::vector<db::PipelinedStatement> statements;
    for (OriginRead &r : originReads(conn, origins))
        statements.push_back(std::move(r.statement));
    return statements;
}

void ReceivingBatch::readAhead(const QVector<DocumentOrigin> &origins)
{
    QHash<qint64, std::vector<OriginRow>> rows;
    QSet<qint64> seen;  // a row both statements give, kept once
    for (const OriginRead &r : originReads(m_conn, origins)) {
        const auto take = [&](const auto &q) {
            if (r.stretch && !r.asked.contains(q.value(9).toLongLong()))
                return;
            if (seen.contains(q.value(0).toLongLong()))
                return;
            seen.insert(q.value(0).toLongLong());
            rows[q.value(9).toLongLong()].push_back(originRow(q));
        };
        if (m_conn.backend() == db::Backend::Postgres && m_conn.inTransaction()) {
            // With the round trip that took the id lock where it was read ahead there.
            const std::vector<std::vector<QVariantList>> read = m_conn.runTogether({r.statement});
            for (const QVariantList &row : read.front())
                take(ListedRow{row});
        } else {
            db::KeptRows q = m_conn.rows(r.statement.sql, r.statement.params);
            while (q.next())
                take(q);
        }
    }
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        std::sort(it->begin(), it->end(),
                  [](const OriginRow &a, const OriginRow &b) { return a.id < b.id; });
    }
    m_rows = std::move(rows);
    m_sites.clear();
    m_readIds.clear();
    for (const DocumentOrigin &origin : origins) {
        if (core::isAscii(origin.site) && core::isAscii(origin.set)) {
            m_sites.insert({origin.site.toLower(), origin.set.toLower()});
            m_readIds.insert(origin.id);
        }
    }
    m_storedIds.clear();
}

HeldOrigin ReceivingBatch::held(const DocumentOrigin &origin, const OriginFacts &facts)
{
    if (!m_readIds.contains(origin.id) || m_storedIds.contains(origin.id)
        || !m_sites.contains({origin.site.toLower(), origin.set.toLower()}))
        return heldOrigin(m_conn, origin, facts);
    // The rows heldOrigin's statement would give (originRows), compared as the database
    // compares these texts: ASCII letters without regard to case.
    const QString site = origin.site.isNull() ? QStringLiteral("") : origin.site;
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    std::vector<OriginRow> rows;
    for (const OriginRow &row : m_rows.value(origin.id)) {
        const bool recorded =
            origin.set.isEmpty()
                ? same(row.site, site)
                : same(row.set, origin.set)
                      || (same(row.site, site)
                          && (row.set.isEmpty()
                              || (!origin.number.isEmpty() && same(row.number, origin.number))));
        if (recorded)
            rows.push_back(row);
    }
    return judged(rows, origin, facts);
}

qint64 ReceivingBatch::nextId()
{
    // Behind the header-table lock runReceiving took for the transaction.
    m_nextId = m_nextId == 0 ? m_conn.nextId(QStringLiteral("prindx")) : m_nextId + 1;
    return m_nextId;
}

StoredReceived storeReceived(db::Connection &conn, const ReceivedDocument &doc,
                             const DocumentOrigin &origin, const std::function<QString()> &number,
                             ReceivingBatch *batch, const QString *linesDigest,
                             const QString *contentDigest)
{
    StoredReceived stored;
    stored.id = batch ? batch->nextId() : core::NextBillId(conn);
    const HeaderFacts facts(doc);
    const qlonglong hcd = facts.hcd().toLongLong();
    std::optional<std::pair<qint64, QString>> original;
    if (hcd != 0) {
        original = receivedOriginal(conn, origin, doc.originalSet, facts.djlx());
        stored.originalMissing = !original;
    }
    // A red reversal keeps its original's number, whatever number it was given here.
    stored.djbh = original ? original->second : number();
    GroupedInserts *grouped = batch ? batch->grouped() : nullptr;
    insertReceivedDocument(conn, doc, stored.id, stored.djbh, grouped);
    // A number not recorded where it came from stays unknown here too.
    const QVariant originNumber = origin.number.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                          : QVariant(origin.number);
    const QVariantList originValues{siteKey(origin), origin.id, stored.id, originNumber,
                                    origin.set.isEmpty() ? QStringLiteral("") : origin.set,
                                    linesDigest ? *linesDigest : linesDigestOf(doc),
                                    contentDigest ? *contentDigest : contentDigestOf(doc)};
    if (grouped) {
        static const db::TableDef &djly = detail::tableDef(QStringLiteral("djly"));
        static const std::vector<int> columns{
            djly.columnIndex(u"zdbh"), djly.columnIndex(u"yid"),  djly.columnIndex(u"id"),
            djly.columnIndex(u"ydjbh"), djly.columnIndex(u"ztid"), djly.columnIndex(u"mxzy"),
            djly.columnIndex(u"nrzy")};
        grouped->add(djly, columns, originValues);
    } else {
        // Sent with the next round trip, as the document's own rows are; on SQLite bound
        // from where they are.
        static const QString insertOrigin =
            QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid, mxzy, nrzy) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)");
        if (conn.backend() == db::Backend::Sqlite) {
            db::Connection::BoundValue bound[7];
            for (int i = 0; i < 7; ++i)
                bound[i].value = &originValues.at(i);
            conn.deferValues(insertOrigin, bound, 7);
        } else {
            conn.defer(insertOrigin, originValues);
        }
    }
    if (original)
        markReversed(conn, original->first);
    if (batch) {
        batch->numbers().stored(facts.djlx().toInt(), db::toDate(facts.rq()), hcd, stored.djbh);
        batch->stored(origin.id);
    }
    return stored;
}

bool siteUnderAnotherSet(db::Connection &conn, const DocumentOrigin &origin)
{
    if (origin.set.isEmpty())
        return false;
    const QVariantList pair{siteKey(origin), origin.set};
    if (!conn.firstRow(QStringLiteral("SELECT 1 FROM zdzt WHERE zdbh = ? AND ztid = ?"), pair)
             .isEmpty())
        return false;
    const bool another =
        !conn.firstRow(QStringLiteral("SELECT 1 FROM zdzt WHERE zdbh = ? AND ztid <> ?"), pair)
             .isEmpty();
    conn.execute(QStringLiteral("INSERT INTO zdzt (zdbh, ztid) VALUES (?, ?)"), pair);
    return another;
}

} // namespace documents
