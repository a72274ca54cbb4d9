#include "pos/document_origins.h"

#include "core/bill_numbering.h"
#include "db/connection.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "documents/received_documents.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace pos {

namespace {

// Positions of the prindx columns the origin logic reads and rewrites.
int headerColumn(const QString &name)
{
    const db::TableDef &t = headerTableDef();
    for (int i = 0; i < t.columns.size(); ++i) {
        if (t.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList columnNames(const db::TableDef &t)
{
    QStringList names;
    for (const db::ColumnDef &c : t.columns)
        names << c.name;
    return names;
}

} // namespace

OriginInserter::OriginInserter(db::Connection &conn, const QString &site)
    : m_conn(conn),
      // A site without a number (a file of an older till) is the site '': never NULL.
      m_site(site.isEmpty() ? QStringLiteral("") : site),
      m_djbh(headerColumn(QStringLiteral("djbh"))),
      m_rq(headerColumn(QStringLiteral("rq"))),
      m_hcd(headerColumn(QStringLiteral("hcd"))),
      m_headerColumns(columnNames(headerTableDef())),
      m_lineColumns(columnNames(lineTableDef())),
      m_legacyBound(conn.scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = '' AND yid = 0"))
                        .toLongLong())
{
}

qint64 OriginInserter::present(const TransferDocument &d)
{
    qint64 localId = 0;
    const QVariant known = m_conn.scalar(
        QStringLiteral("SELECT id FROM djly WHERE zdbh = ? AND yid = ?"), {m_site, d.id()});
    if (!known.isNull()) {
        localId = known.toLongLong();
    } else if (d.id() <= m_legacyBound) {
        const QVariant legacy = m_conn.scalar(
            QStringLiteral("SELECT p.id FROM prindx p WHERE p.id = ? AND p.djlx = ? "
                           "AND p.djbh = ? AND p.rq = ? AND NOT EXISTS "
                           "(SELECT 1 FROM djly o WHERE o.id = p.id AND o.zdbh <> '')"),
            {d.id(), d.djlx(), d.header.at(m_djbh).toString(), d.header.at(m_rq).toDate()});
        if (!legacy.isNull())
            localId = legacy.toLongLong();
    }
    if (localId != 0) {
        ++m_result.present;
        m_result.localIds << localId;
    }
    return localId;
}

qint64 OriginInserter::insert(const TransferDocument &d)
{
    const QString djbh = d.header.at(m_djbh).toString();
    const QDate rq = d.header.at(m_rq).toDate();
    const bool reversal = d.header.at(m_hcd).toLongLong() != 0;
    QString stored;
    documents::ReceivedDocument received{m_headerColumns, d.header, lineTableOf(d.djlx()),
                                         m_lineColumns, d.lines};
    const qint64 localId = documents::storeReceived(m_conn, received, [&] {
        if (reversal) {
            // A red reversal keeps its original's number. The original is found by its
            // origin (this site, its number there), whatever number it was given here: a
            // number alone could name another site's or this set's own document.
            const QVariant original = m_conn.scalar(
                QStringLiteral("SELECT p.djbh FROM djly o JOIN prindx p ON p.id = o.id "
                               "WHERE o.zdbh = ? AND o.ydjbh = ? AND p.djlx = ? AND p.hcd = 0"),
                {m_site, djbh, d.djlx()});
            stored = original.isNull() ? djbh : original.toString();
        } else {
            // The number this set's own numbering gives next, so that every number stays
            // unique per type and day and the day's counter keeps pointing at a free one:
            // the till's number is kept only where it is that number.
            stored = core::FreeBillNo(m_conn, d.djlx(), rq);
        }
        return stored;
    });
    if (stored != djbh)
        m_result.renumbered << djbh + QStringLiteral(" → ") + stored;
    m_conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh) VALUES (?, ?, ?, ?)"),
                   {m_site, d.id(), localId, djbh});
    ++m_result.inserted;
    m_result.localIds << localId;
    return localId;
}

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

ChunkedOriginStore::ChunkedOriginStore(db::Connection &conn, const QString &site,
                                       int chunkDocuments)
    : m_conn(conn), m_site(site), m_chunkDocuments(chunkDocuments < 1 ? 1 : chunkDocuments)
{
}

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
    documents::runReceiving(m_conn, [&] {
        problem.clear();
        OriginInserter inserter(m_conn, m_site);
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
            if (m_afterDocument)
                m_afterDocument(m_handed + i);
        }
        stored = inserter.result();
        return true;
    });
    if (!problem.isEmpty())
        return problem;
    m_result.inserted += stored.inserted;
    m_result.present += stored.present;
    m_result.renumbered << stored.renumbered;
    m_result.localIds << stored.localIds;
    m_handed += m_chunk.size();
    ++m_chunks;
    const QVector<TransferDocument> committed = std::exchange(m_chunk, {});
    if (m_afterChunk)
        m_afterChunk(committed, m_chunks);
    return {};
}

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

QString renumberedMessage(const QStringList &renumbered)
{
    if (renumbered.isEmpty())
        return {};
    return QStringLiteral("%1 张单据按本账套的单据编号重新编号：\n%2")
        .arg(renumbered.size())
        .arg(renumbered.join(QLatin1Char('\n')));
}

} // namespace pos
