/*
 * Stores documents received from other sites by their origin (the sending site and the id there),
 * so that handing the same documents over again stores only what is missing. OriginInserter does
 * the per-document work. present() finds an origin that came from the own site, one recorded in
 * djly, or an import older than the legacy bound; insert() stores through documents::storeReceived
 * under a number from the set's numbering, and both add to one OriginImport. insertByOrigin runs
 * the inserter over a list, and ChunkedOriginStore runs it over batches, each in its own
 * runReceiving call. KnownOrigins caches the recorded ids per site, and the remaining functions
 * map origins to and from XML attributes and report renumbering.
 */
#include "pos/document_origins.h"

#include "core/bill_numbering.h"
#include "db/connection.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "documents/received_documents.h"

#include <QHash>
#include <QSqlQuery>

#include <optional>
#include <algorithm>

namespace pos {

namespace {

// Positions of the prindx columns the origin logic reads and rewrites.
int headerColumn(const QString &name)
{
    // Names compare case-insensitively; -1 when the header table has no such column.
    const db::TableDef &t = headerTableDef();
    for (int i = 0; i < t.columns.size(); ++i) {
        if (t.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// In the table's column order, which is the order of the values in a document's header and lines.
QStringList columnNames(const db::TableDef &t)
{
    QStringList names;
    for (const db::ColumnDef &c : t.columns)
        names << c.name;
    return names;
}

} // namespace

// With no djly row ('' / 0), the null scalar reads as 0, so no positive origin id falls under the
// legacy bound.
OriginInserter::OriginInserter(db::Connection &conn, const QString &site, const QString &ownSite)
    : m_conn(conn),
      // A site without a number (a file of an older till) is the site '': never NULL.
      m_site(site.isEmpty() ? QStringLiteral("") : site.trimmed()),
      m_ownSite(ownSite.trimmed()),
      m_rq(headerColumn(QStringLiteral("rq"))),
      m_headerColumns(columnNames(headerTableDef())),
      m_lineColumns(columnNames(lineTableDef())),
      m_legacyBound(conn.scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = '' AND yid = 0"))
                        .toLongLong())
{
}

// Three look-ups, in order: a document of the own site carries the id it has here, then the
// recorded origins, then a match among imports older than the legacy bound. Only a found id is
// counted and listed.
qint64 OriginInserter::present(const TransferDocument &d)
{
    const documents::DocumentOrigin origin = firstOriginOf(d, m_site);
    qint64 localId = 0;
    if (!m_ownSite.isEmpty() && origin.site.compare(m_ownSite, Qt::CaseInsensitive) == 0) {
        // Made here and come back: the set holds it as it saved it.
        localId = origin.id;
    } else if (const qint64 known = documents::receivedId(m_conn, origin); known != 0) {
        localId = known;
    } else if (origin.id <= m_legacyBound) {
        // Imports from before origins were kept stored each document under its id there.
        const QVariant legacy = m_conn.scalar(
            QStringLiteral("SELECT p.id FROM prindx p WHERE p.id = ? AND p.djlx = ? "
                           "AND p.djbh = ? AND p.rq = ? AND NOT EXISTS "
                           "(SELECT 1 FROM djly o WHERE o.id = p.id AND o.zdbh <> '')"),
            {origin.id, d.djlx(), origin.number, d.header.at(m_rq).toDate()});
        if (!legacy.isNull())
            localId = legacy.toLongLong();
    }
    if (localId != 0) {
        ++m_result.present;
        m_result.localIds << localId;
    }
    return localId;
}

// Called only for documents present() did not find. The header and line values go in as handed,
// under the set's column lists, with the first origin recorded beside them.
qint64 OriginInserter::insert(const TransferDocument &d)
{
    const QString djbh = d.djbh();
    const QDate rq = d.header.at(m_rq).toDate();
    documents::ReceivedDocument received{m_headerColumns, d.header, lineTableOf(d.djlx()),
                                         m_lineColumns, d.lines};
    const documents::StoredReceived stored = documents::storeReceived(
        m_conn, received, firstOriginOf(d, m_site), [&] {
            // A reversal whose original the set does not hold keeps its number: reversals
            // take no serial. Every other document takes the number this set's own
            // numbering gives next, so that every number stays unique per type and day and
            // the day's counter keeps pointing at a free one: the sender's number is kept
            // only where it is that number.
            static const int hcd = headerColumn(QStringLiteral("hcd"));
            if (d.header.at(hcd).toLongLong() != 0)
                return djbh;
            return core::FreeBillNo(m_conn, d.djlx(), rq);
        });
    // Each renumbered document adds one "old → new" line for renumberedMessage.
    if (stored.djbh != djbh)
        m_result.renumbered << djbh + QStringLiteral(" → ") + stored.djbh;
    ++m_result.inserted;
    m_result.localIds << stored.id;
    return stored.id;
}

// Runs in the caller's transaction. Each document is either counted present or inserted, and
// afterEach then gets its index from 0.
OriginImport insertByOrigin(db::Connection &conn, const QString &siteId,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach)
{
    OriginInserter inserter(conn, siteId);
    for (int i = 0; i < docs.size(); ++i) {
        if (inserter.present(docs.at(i)) == 0)
            inserter.insert(docs.at(i));
        if (afterEach)
            afterEach(i);
    }
    return inserter.result();
}

// A size below 1 becomes 1, so every add stores its document at once.
ChunkedOriginStore::ChunkedOriginStore(db::Connection &conn, const QString &site,
                                       int chunkDocuments, const QString &ownSite)
    : m_conn(conn), m_site(site), m_ownSite(ownSite),
      m_chunkDocuments(chunkDocuments < 1 ? 1 : chunkDocuments)
{
}

// Stores as soon as the chunk reaches its size. After a refusal the chunk stays in m_chunk and
// nothing is added to the result.
QString ChunkedOriginStore::add(TransferDocument d)
{
    m_chunk << std::move(d);
    if (m_chunk.size() >= m_chunkDocuments)
        return storeChunk();
    return {};
}

QString ChunkedOriginStore::finish()
{
    return storeChunk();
}

QString ChunkedOriginStore::storeChunk()
{
    if (m_chunk.isEmpty())
        return {};
    QString problem;
    OriginImport stored;
    // Everything the lambda fills is reset at its start, and a fresh inserter and check are made,
    // because the database layer may run it more than once.
    documents::runReceiving(m_conn, [&] {
        problem.clear();
        OriginInserter inserter(m_conn, m_site, m_ownSite);
        const Check check = m_makeCheck ? m_makeCheck() : Check();
        for (int i = 0; i < m_chunk.size(); ++i) {
            // A copy: a run the database layer repeats starts from the document as handed.
            TransferDocument d = m_chunk.at(i);
            if (inserter.present(d) == 0) {
                if (check) {
                    problem = check(d);
                    if (!problem.isEmpty())
                        return false;
                }
                inserter.insert(d);
            }
            // Positions count across chunks: with chunks of 250, the third document of the second
            // chunk is reported as 252.
            if (m_afterDocument)
                m_afterDocument(m_handed + i);
        }
        stored = inserter.result();
        return true;
    });
    if (!problem.isEmpty())
        return problem;
    // Merged only after runReceiving returns with no problem; a thrown error skips all of this, so
    // earlier chunks stay counted and the failing one does not.
    m_result.inserted += stored.inserted;
    m_result.present += stored.present;
    m_result.renumbered << stored.renumbered;
    m_result.localIds << stored.localIds;
    m_handed += m_chunk.size();
    ++m_chunks;
    // Empties m_chunk for the next documents and gives the committed ones to afterChunk.
    const QVector<TransferDocument> committed = std::exchange(m_chunk, {});
    if (m_afterChunk)
        m_afterChunk(committed, m_chunks);
    return {};
}

namespace {

const QString OriginSite = QStringLiteral("OriginSiteID");
const QString OriginId = QStringLiteral("OriginID");
const QString OriginNumber = QStringLiteral("OriginBillNo");

} // namespace

QVector<XmlElement::Attribute> originAttributes(const TransferDocument &d)
{
    // A document without an origin writes no attributes; otherwise all three, in a fixed order.
    if (!d.origin)
        return {};
    return {{OriginSite, d.origin->site},
            {OriginId, QString::number(d.origin->id)},
            {OriginNumber, d.origin->number}};
}

const QStringList &originAttributeNames()
{
    static const QStringList names{OriginSite, OriginId, OriginNumber};
    return names;
}

// Names match case-insensitively, and a repeated name keeps its last value. No origin attribute at
// all clears the origin and succeeds. On failure problem is written and the origin stays cleared,
// so problem must not be null when the attributes may be invalid.
bool readOriginAttributes(const QVector<XmlElement::Attribute> &attributes, TransferDocument &d,
                          QString *problem)
{
    std::optional<QString> site, id, number;
    for (const XmlElement::Attribute &a : attributes) {
        if (a.name.compare(OriginSite, Qt::CaseInsensitive) == 0)
            site = a.value;
        else if (a.name.compare(OriginId, Qt::CaseInsensitive) == 0)
            id = a.value;
        else if (a.name.compare(OriginNumber, Qt::CaseInsensitive) == 0)
            number = a.value;
    }
    d.origin.reset();
    if (!site && !id && !number)
        return true;
    const auto invalid = [problem](const QString &name, const std::optional<QString> &value) {
        *problem = QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(name, value.value_or(QString()));
        return false;
    };
    // As wide as the origin's columns: what they cannot hold no set wrote.
    const db::TableDef &origins = *db::findAccountTable(QStringLiteral("djly"));
    bool ok = false;
    // A missing id leaves ok false and is reported with an empty value, as are "0", "-3" and
    // "12x".
    const qint64 value = id ? id->toLongLong(&ok) : 0;
    if (!ok || value <= 0)
        return invalid(OriginId, id);
    const QString siteText = site.value_or(QString()).trimmed();
    // Only the site is trimmed before its width is measured; the number is measured as written.
    if (siteText.size() > origins.column(QStringLiteral("zdbh"))->width)
        return invalid(OriginSite, site);
    const QString numberText = number.value_or(QString());
    if (numberText.size() > origins.column(QStringLiteral("ydjbh"))->width)
        return invalid(OriginNumber, number);
    // A missing site becomes the empty non-null text, which is how OriginInserter records a site
    // without a number.
    d.origin = documents::DocumentOrigin{siteText.isNull() ? QStringLiteral("") : siteText, value,
                                         numberText};
    return true;
}

// The first question about a site loads all its recorded ids into one sorted vector; every later
// question about that site is a binary search in it. yid > 0 leaves out the legacy bound row.
bool KnownOrigins::contains(const QString &site, qint64 id)
{
    // The site as OriginInserter records it; the row '' / 0 bounds older imports only.
    const QString zdbh = site.isEmpty() ? QStringLiteral("") : site;
    auto found = m_ids.find(zdbh);
    if (found == m_ids.end()) {
        std::vector<qint64> ids;
        db::RowStream q(m_conn, QStringLiteral("SELECT yid FROM djly WHERE zdbh = ? AND yid > 0"),
                        {zdbh});
        while (q.next())
            ids.push_back(q.toInt64(0));
        std::sort(ids.begin(), ids.end());
        found = m_ids.insert(zdbh, std::move(ids));
    }
    return std::binary_search(found->begin(), found->end(), id);
}

// The count first, then one "old → new" line per document.
QString renumberedMessage(const QStringList &renumbered)
{
    if (renumbered.isEmpty())
        return {};
    return QStringLiteral("%1 张单据按本账套的单据编号重新编号：\n%2")
        .arg(renumbered.size())
        .arg(renumbered.join(QLatin1Char('\n')));
}

} // namespace pos
