#include "pos/exchange/document_origins.h"

#include "core/bill_numbering.h"
#include "core/operation_log.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/schema.h"
#include "documents/received_documents.h"
#include "pos/exchange/received_checks.h"

namespace pos {

db::SetIdentities ownIdentities(db::Connection &conn)
{
    db::accountSetIdentity(conn);
    return db::SetIdentities(conn);
}

OriginInserter::SetFacts OriginInserter::readSetFacts(db::Connection &conn)
{
    return {ownIdentities(conn),
            conn.scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = '' AND yid = 0")).toLongLong()};
}

OriginInserter::OriginInserter(db::Connection &conn, const QString &site, const QString &ownSite)
    : OriginInserter(conn, site, ownSite, readSetFacts(conn))
{
}

OriginInserter::OriginInserter(db::Connection &conn, const QString &site, const QString &ownSite,
                               const SetFacts &facts)
    : m_conn(conn),
      // A site without a number (a file of an older till) is the site '': never NULL.
      m_site(site.isEmpty() ? QStringLiteral("") : site.trimmed()),
      m_ownSite(ownSite.trimmed()),
      m_ownSets(facts.ownSets),
      m_rq(headerTableDef().columnIndex(u"rq")),
      m_headerColumns(headerTableDef().columnNames()),
      m_lineColumns(lineTableDef().columnNames()),
      m_legacyBound(facts.legacyBound)
{
}

namespace {

// The set's own document `origin` names, when the set holds it as it was sent, lines and
// all: its id.
qint64 ownDocument(db::Connection &conn, const documents::DocumentOrigin &origin,
                   const documents::OriginFacts &facts)
{
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT p.djbh, p.djlx, p.rq, p.dwbm, p.je FROM prindx p WHERE p.id = ? "
                       "AND NOT EXISTS (SELECT 1 FROM djly o WHERE o.id = p.id AND o.yid > 0)"),
        {origin.id});
    if (row.isEmpty())
        return 0;
    const documents::DocumentOrigin here{origin.site, origin.id, row.at(0).toString(), origin.set};
    documents::OriginFacts held{row.at(1).toInt(), db::toDate(row.at(2)), row.at(3).toString(),
                                row.at(4).toDouble(), {}, {}};
    // Its lines only where the rest agrees.
    if (!documents::sameDocument(here, held, origin, facts) || !isTransferType(held.djlx))
        return 0;
    documents::LinesDigest lines;
    db::Rows q = conn.exec(QStringLiteral("SELECT spbm, sl, dj, je FROM %1 WHERE id = ?")
                               .arg(lineTableOf(held.djlx)),
                           {origin.id});
    while (q.next())
        lines.add(q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(),
                  q.value(3).toDouble());
    held.lines = lines.result();
    return documents::sameDocument(here, held, origin, facts) ? origin.id : 0;
}

QString siteName(const QString &site)
{
    return site.isEmpty() ? QStringLiteral("(无站点编号)") : site;
}

// A row of the operation log for what a person should look at, cut to the log's width.
void logAttention(db::Connection &conn, const QString &text)
{
    static const int width = db::findAccountTable(QStringLiteral("sjlog"))
                                 ->column(QStringLiteral("title"))
                                 ->width;
    const QString title = text.size() > width ? text.left(width - 1) + QChar(0x2026) : text;
    core::LogOperation(conn, QStringLiteral("系统"), title);
}

} // namespace

qint64 OriginInserter::present(const TransferDocument &d)
{
    const documents::DocumentOrigin origin = firstOriginOf(d, m_site);
    const documents::OriginFacts facts = originFactsOf(d);
    m_factsOf = &d;
    m_lines = facts.lines;
    m_content = facts.content;
    m_last = {};
    m_passedOver = false;
    qint64 localId = 0;
    if (m_ownSets.claims(origin.set, origin.id)) {
        // Made here and come back: the set holds it as it saved it, among the documents of
        // the life it names. One it does not hold was lost (a restore of an earlier backup)
        // or names this set falsely: nobody can tell which, and it is passed over. One made
        // after the backup by the set whose backup this set was restored from is that set's.
        if (m_ownSets.covers(origin.set, origin.id))
            localId = ownDocument(m_conn, origin, facts);
        if (localId == 0) {
            m_passedOver = true;
            return 0;
        }
    } else if (origin.set.isEmpty() && !m_ownSite.isEmpty()
               && origin.site.compare(m_ownSite, Qt::CaseInsensitive) == 0) {
        // A file of an older program names no set: the site tells the set's own.
        localId = origin.id;
    } else {
        m_last = m_batch ? m_batch->held(origin, facts) : documents::heldOrigin(m_conn, origin, facts);
        localId = m_last.id;
        if (localId == 0 && m_last.otherId == 0 && origin.id <= m_legacyBound) {
            // Imports from before origins were kept stored each document under its id there.
            const QVariant legacy = m_conn.scalar(
                QStringLiteral("SELECT p.id FROM prindx p WHERE p.id = ? AND p.djlx = ? "
                               "AND p.djbh = ? AND p.rq = ? AND NOT EXISTS "
                               "(SELECT 1 FROM djly o WHERE o.id = p.id AND o.zdbh <> '')"),
                {origin.id, d.djlx(), origin.number, d.header.at(m_rq).toDate()});
            if (!legacy.isNull())
                localId = legacy.toLongLong();
        }
    }
    if (localId != 0) {
        ++m_result.present;
        m_result.localIds << localId;
    }
    return localId;
}

void OriginInserter::readAhead(const QVector<TransferDocument> &docs)
{
    QVector<documents::DocumentOrigin> origins;
    origins.reserve(docs.size());
    for (const TransferDocument &d : docs)
        origins << firstOriginOf(d, m_site);
    readAhead(origins);
}

void OriginInserter::readAhead(const QVector<documents::DocumentOrigin> &origins)
{
    m_batch = std::make_unique<documents::ReceivingBatch>(m_conn, int(origins.size()));
    m_batch->readAhead(origins);
}

std::optional<qint64> OriginInserter::dayCount(int djlx, const QDate &date) const
{
    return m_batch ? m_batch->numbers().countOf(djlx, date) : std::nullopt;
}

void OriginInserter::passOver(const TransferDocument &d)
{
    const documents::DocumentOrigin origin = firstOriginOf(d, m_site);
    // As this set numbered it.
    const QString number = origin.number.isEmpty() ? d.djbh() : origin.number;
    const QString line = QStringLiteral("%1 (%2) 注明产生于本账套, 但本账套没有这张单据, 未导入")
                             .arg(documentName(d.djlx(), number, QString::number(origin.id)),
                                  d.header.at(m_rq).toDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_result.passedOver << line;
    logAttention(m_conn, line);
    m_passedOver = false;
}

qint64 OriginInserter::insert(const TransferDocument &d)
{
    const QString djbh = d.djbh();
    const QDate rq = d.header.at(m_rq).toDate();
    const documents::DocumentOrigin origin = firstOriginOf(d, m_site);
    documents::ReceivedDocument received{m_headerColumns, d.header,      lineTableOf(d.djlx()),
                                         m_lineColumns,   d.lines,       d.originalSet,
                                         d.preparedRows};
    const documents::StoredReceived stored = documents::storeReceived(
        m_conn, received, origin, [&] {
            // A reversal whose original the set does not hold keeps its number: reversals
            // take no serial. Every other document takes the number this set's own
            // numbering gives next, so that every number stays unique per type and day and
            // the day's counter keeps pointing at a free one: the sender's number is kept
            // only where it is that number.
            static const int hcd = headerTableDef().columnIndex(u"hcd");
            if (d.header.at(hcd).toLongLong() != 0)
                return djbh;
            return m_batch ? m_batch->numbers().next(d.djlx(), rq)
                           : core::FreeBillNo(m_conn, d.djlx(), rq);
        },
        m_batch.get(),
        // Worked out when present() was asked about it: codes count without their case and
        // blanks, so a check that set their spelling right since changes nothing of it.
        m_factsOf == &d ? &m_lines : nullptr, m_factsOf == &d ? &m_content : nullptr);
    m_factsOf = nullptr;
    if (stored.djbh != djbh)
        m_result.renumbered << djbh + QStringLiteral(" → ") + stored.djbh;
    // Told to a person, in the summary and the operation log: two documents claim one
    // origin (a set restored from an older backup, or a forged file), and only a person can
    // tell which is the real one.
    QString attention;
    if (m_last.otherId != 0) {
        attention = QStringLiteral("站点 %1 的单据 %2 与本账套已有的 %3 不是同一张单据, 已另存为 %4")
                        .arg(siteName(origin.site), origin.number, m_last.otherNumber,
                             stored.djbh);
        m_result.conflicts << attention;
    } else if (stored.originalMissing) {
        attention = QStringLiteral("站点 %1 的红冲单 %2 未找到原单, 已保存为 %3")
                        .arg(siteName(origin.site), origin.number, stored.djbh);
        m_result.unmatchedReversals << attention;
    }
    if (!attention.isEmpty())
        logAttention(m_conn, attention);
    // A site that sends under another set than before (a till restored, reset or
    // reinstalled, two tills given one code) is named when the first of its documents comes
    // under that set: a code used twice is noticed the first day.
    if (!origin.set.isEmpty() && !m_siteSets.contains(origin.site + QChar(0) + origin.set)) {
        m_siteSets.insert(origin.site + QChar(0) + origin.set);
        if (documents::siteUnderAnotherSet(m_conn, origin)) {
            const QString line = QStringLiteral("站点 %1 的单据来自另一个账套: 该站点的账套已恢复、"
                                                "重置或重新安装, 或两个站点用了同一个站点编号")
                                     .arg(siteName(origin.site));
            m_result.otherSets << line;
            logAttention(m_conn, line);
        }
    }
    m_last = {};
    ++m_result.inserted;
    m_result.localIds << stored.id;
    return stored.id;
}

OriginImport insertByOrigin(db::Connection &conn, const QString &siteId,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach)
{
    OriginInserter inserter(conn, siteId);
    for (int i = 0; i < docs.size(); ++i) {
        if (inserter.present(docs.at(i)) == 0) {
            if (inserter.passedOver())
                inserter.passOver(docs.at(i));
            else
                inserter.insert(docs.at(i));
        }
        if (afterEach)
            afterEach(i);
    }
    return inserter.result();
}

QString attentionMessage(const OriginImport &result)
{
    const QStringList lines = result.conflicts + result.unmatchedReversals + result.passedOver;
    QStringList out;
    if (!lines.isEmpty())
        out << QStringLiteral("%1 张单据需要核对：\n%2").arg(lines.size()).arg(lines.join(QLatin1Char('\n')));
    out << result.otherSets;
    return out.join(QLatin1Char('\n'));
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
