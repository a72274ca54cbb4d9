#include "pos/exchange/document_origins.h"

#include "core/bill_numbering.h"
#include "core/operation_log.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/planner_statistics.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "documents/digest_bytes.h"
#include "documents/received_documents.h"
#include "pos/exchange/document_pipe.h"
#include "pos/exchange/received_checks.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace pos {

namespace {

// The identities of the set's lives, its first made if it has none yet.
db::SetIdentities ownIdentities(db::Connection &conn)
{
    db::accountSetIdentity(conn);
    return db::SetIdentities(conn);
}

} // namespace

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
    m_batch = std::make_unique<documents::ReceivingBatch>(m_conn, int(docs.size()));
    QVector<documents::DocumentOrigin> origins;
    origins.reserve(docs.size());
    for (const TransferDocument &d : docs)
        origins << firstOriginOf(d, m_site);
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

ChunkedOriginStore::ChunkedOriginStore(db::Connection &conn, const QString &site,
                                       int chunkDocuments, const QString &ownSite)
    : m_conn(conn), m_site(site), m_ownSite(ownSite),
      m_chunkDocuments(chunkDocuments < 1 ? 1 : chunkDocuments)
{
}

QString ChunkedOriginStore::add(TransferDocument d)
{
    // A full chunk is stored once the next document comes, so that the last one, which
    // finish() stores, is never empty.
    if (m_chunk.size() >= m_chunkDocuments) {
        if (const QString problem = storeChunk(false); !problem.isEmpty())
            return problem;
    }
    m_chunk << std::move(d);
    return {};
}

QString ChunkedOriginStore::finish()
{
    return storeChunk(true);
}

QString ChunkedOriginStore::storeChunk(bool last)
{
    if (m_chunk.isEmpty())
        return {};
    QString problem;
    OriginImport stored;
    // On SQLite the chunks before the last commit without waiting for the disk, unless
    // something is marked after each; the last one's commit waits for everything written
    // before it. A power cut in between loses whole chunks only, documents and origins
    // together, which storing the same documents again adds.
    std::optional<QVariant> synchronous;
    if (!last && !m_eachChunkDurable && m_conn.backend() == db::Backend::Sqlite) {
        synchronous = m_conn.scalar(QStringLiteral("PRAGMA synchronous"));
        m_conn.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    const auto restore = qScopeGuard([&] {
        if (!synchronous)
            return;
        try {
            m_conn.execute(QStringLiteral("PRAGMA synchronous=%1").arg(synchronous->toInt()));
        } catch (const std::exception &) {
            // The connection is gone with the failure that ends the storing.
        }
    });
    std::optional<OriginInserter::SetFacts> facts;
    // What the chunk reads first, in the order it reads it, goes with the round trip that
    // takes the lock: its origins, the codes of its first document, the first id and the
    // count of that document's day. Read otherwise (a document before it held, the set's
    // facts still to read), they are read as they are asked.
    using ReadsAhead = std::function<std::vector<db::PipelinedStatement>()>;
    const auto readsAhead = [this] {
        QVector<documents::DocumentOrigin> origins;
        origins.reserve(m_chunk.size());
        for (const TransferDocument &d : m_chunk)
            origins << firstOriginOf(d, m_site);
        std::vector<db::PipelinedStatement> reads =
            documents::ReceivingBatch::readsAhead(m_conn, origins);
        const TransferDocument &first = m_chunk.first();
        for (db::PipelinedStatement &s : codeReads(m_conn, first))
            reads.push_back(std::move(s));
        reads.push_back({QStringLiteral("SELECT max(id) FROM prindx"), {}, true});
        static const int rq = headerTableDef().columnIndex(u"rq");
        if (const QDate day = first.header.at(rq).toDate(); day.isValid()) {
            reads.push_back(core::billCountRead(first.djlx(), day));
            // Which of the numbers after the count are held, for the count the chunk before
            // left: asked as the numbering asks it where nobody saved on that day since (a
            // count found otherwise asks it anew).
            if (m_lastDay && m_lastDay->djlx == first.djlx() && m_lastDay->rq == day) {
                db::PipelinedStatement held = core::FreeBillNumbers::heldNumbersAfter(
                    m_conn, first.djlx(), day, m_lastDay->count, int(m_chunk.size()) + 1);
                if (!held.sql.isEmpty())
                    reads.push_back(std::move(held));
            }
        }
        return reads;
    };
    std::optional<DayCount> lastDay;
    // The line tables the chunk's documents went to.
    QSet<QString> grown;
    documents::runReceiving(m_conn, [&] {
        problem.clear();
        grown.clear();
        lastDay.reset();
        // Read once the first chunk is committed: the set's first life may be made in it.
        facts = m_setFacts ? *m_setFacts : OriginInserter::readSetFacts(m_conn);
        OriginInserter inserter(m_conn, m_site, m_ownSite, *facts);
        // Each document's look-ups read once for the chunk, its rows sent with the next.
        inserter.readAhead(m_chunk);
        const Check check = m_makeCheck ? m_makeCheck() : Check();
        int lastStored = -1, lastStoredAt = -1;  // type and place of the last document stored
        for (int i = 0; i < m_chunk.size(); ++i) {
            // A copy: a run the database layer repeats starts from the document as handed.
            TransferDocument d = m_chunk.at(i);
            if (inserter.present(d) == 0) {
                if (inserter.passedOver()) {
                    inserter.passOver(d);
                } else {
                    if (check) {
                        problem = check(d);
                        if (!problem.isEmpty())
                            return false;
                    }
                    inserter.insert(d);
                    if (d.djlx() != lastStored)
                        grown.insert(lineTableOf(d.djlx()));
                    lastStored = d.djlx();
                    lastStoredAt = i;
                }
            }
            if (m_afterDocument)
                m_afterDocument(m_handed + i);
        }
        // The count of the day of the last document stored, as the chunk leaves it.
        if (lastStoredAt >= 0) {
            static const int rq = headerTableDef().columnIndex(u"rq");
            const QDate day = m_chunk.at(lastStoredAt).header.at(rq).toDate();
            if (const std::optional<qint64> count = inserter.dayCount(lastStored, day))
                lastDay = DayCount{lastStored, day, *count};
        }
        stored = inserter.result();
        return true;
    }, m_conn.backend() == db::Backend::Postgres ? ReadsAhead(readsAhead) : ReadsAhead());
    if (!problem.isEmpty())
        return problem;
    if (lastDay)
        m_lastDay = lastDay;
    if (!m_setFacts)
        m_setFacts = std::move(facts);
    m_result.inserted += stored.inserted;
    m_result.present += stored.present;
    if (stored.inserted > 0)
        m_grown.unite(grown);
    // On a server the tables each chunk looks its documents' origins and numbers up in are
    // analysed again whenever this store has doubled what it put in: planned as the empty
    // tables they were, those look-ups would read the whole table, chunk after chunk.
    // Only the columns those look-ups choose their indexes by, on a sample of a few thousand
    // rows: what they need to know (how many rows, which columns hold a value once) shows
    // there, where sorting every column's values of the whole sample (the texts of numbers
    // and digests above all) took the server longer than storing the chunks between. The
    // import's end renews them all.
    if (m_result.inserted >= m_nextAnalysis) {
        db::refreshPlannerStatistics(m_conn,
                                     {QStringLiteral("prindx (id, djlx, djbh, hcd)"),
                                      QStringLiteral("djly (id, yid, zdbh, ztid, ydjbh)")},
                                     PlannerSampleTarget);
        m_nextAnalysis = 2 * m_result.inserted;
    }
    m_result.renumbered << stored.renumbered;
    m_result.localIds << stored.localIds;
    m_result.conflicts << stored.conflicts;
    m_result.unmatchedReversals << stored.unmatchedReversals;
    m_result.passedOver << stored.passedOver;
    m_result.otherSets << stored.otherSets;
    m_handed += m_chunk.size();
    ++m_chunks;
    QVector<TransferDocument> committed = std::exchange(m_chunk, {});
    if (m_afterChunk)
        m_afterChunk(committed, m_chunks);
    DocumentPipe::letGo(std::move(committed));
    return {};
}

QStringList ChunkedOriginStore::grownTables() const
{
    if (m_result.inserted == 0)
        return {};
    QStringList tables{QStringLiteral("prindx"), QStringLiteral("djly")};
    for (const QString &lines : m_grown) {
        if (!tables.contains(lines))
            tables << lines;
    }
    std::sort(tables.begin() + 2, tables.end());
    return tables;
}

namespace {

const QString OriginSite = QStringLiteral("OriginSiteID");
const QString OriginId = QStringLiteral("OriginID");
const QString OriginNumber = QStringLiteral("OriginBillNo");
const QString OriginSet = QStringLiteral("OriginSetID");
const QString OriginalSet = QStringLiteral("OriginalSetID");

} // namespace

QVector<XmlElement::Attribute> originAttributes(const TransferDocument &d)
{
    QVector<XmlElement::Attribute> attributes;
    if (d.origin) {
        attributes = {{OriginSite, d.origin->site},
                      {OriginId, QString::number(d.origin->id)},
                      {OriginNumber, d.origin->number}};
    }
    const QString set = d.origin ? d.origin->set : d.senderSet;
    if (!set.isEmpty())
        attributes.append({OriginSet, set});
    if (!d.originalSet.isEmpty() && d.originalSet != set)
        attributes.append({OriginalSet, d.originalSet});
    return attributes;
}

const QStringList &originAttributeNames()
{
    static const QStringList names{OriginSite, OriginId, OriginNumber, OriginSet};
    return names;
}

bool readOriginAttributes(const QVector<XmlElement::Attribute> &attributes, TransferDocument &d,
                          QString *problem)
{
    std::optional<QString> site, id, number, set, originalSet;
    for (const XmlElement::Attribute &a : attributes) {
        if (a.name.compare(OriginSite, Qt::CaseInsensitive) == 0)
            site = a.value;
        else if (a.name.compare(OriginId, Qt::CaseInsensitive) == 0)
            id = a.value;
        else if (a.name.compare(OriginNumber, Qt::CaseInsensitive) == 0)
            number = a.value;
        else if (a.name.compare(OriginSet, Qt::CaseInsensitive) == 0)
            set = a.value;
        else if (a.name.compare(OriginalSet, Qt::CaseInsensitive) == 0)
            originalSet = a.value;
    }
    d.origin.reset();
    d.senderSet.clear();
    d.originalSet.clear();
    const auto invalid = [problem](const QString &name, const std::optional<QString> &value) {
        *problem = QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(name, value.value_or(QString()));
        return false;
    };
    // As wide as the origin's columns: what they cannot hold no set wrote.
    static const db::TableDef &origins = *db::findAccountTable(QStringLiteral("djly"));
    static const int setWidth = origins.column(QStringLiteral("ztid"))->width;
    const QString setText = set.value_or(QString()).trimmed();
    if (set && (setText.isEmpty() || setText.size() > setWidth))
        return invalid(OriginSet, set);
    const QString originalText = originalSet.value_or(QString()).trimmed();
    if (originalSet && (originalText.isEmpty() || originalText.size() > setWidth))
        return invalid(OriginalSet, originalSet);
    d.originalSet = originalText;
    if (!site && !id && !number) {
        d.senderSet = setText;
        return true;
    }
    bool ok = false;
    const qint64 value = id ? id->toLongLong(&ok) : 0;
    if (!ok || value <= 0)
        return invalid(OriginId, id);
    const QString siteText = site.value_or(QString()).trimmed();
    if (siteText.size() > origins.column(QStringLiteral("zdbh"))->width)
        return invalid(OriginSite, site);
    const QString numberText = number.value_or(QString());
    if (numberText.size() > origins.column(QStringLiteral("ydjbh"))->width)
        return invalid(OriginNumber, number);
    d.origin = documents::DocumentOrigin{siteText.isNull() ? QStringLiteral("") : siteText, value,
                                         numberText, setText};
    return true;
}

KnownOrigins::KnownOrigins(db::Connection &conn) : m_conn(conn), m_ownSets(ownIdentities(conn))
{
}

KnownOrigins::Site &KnownOrigins::siteOf(const QString &zdbh)
{
    auto found = m_known.find(zdbh);
    if (found != m_known.end())
        return *found;
    Site site;
    if (m_loader)
        m_loader([&] { readSite(zdbh, site); });
    else
        readSite(zdbh, site);
    return *m_known.emplace(zdbh, std::move(site));
}

void KnownOrigins::readSite(const QString &zdbh, Site &site)
{
    static_assert(std::is_trivially_copyable_v<Known>, "a year's origins move as bytes");
    // In the server's binary form: a year's origins are read here, and writing and
    // parsing every number and date as text cost most of that. Texts repeat from row to
    // row (one set, a few partners): a text like the row before's shares its string.
    const bool server = m_conn.backend() == db::Backend::Postgres;
    db::RowStream q(
        m_conn,
        QStringLiteral("SELECT o.yid, CAST(o.ydjbh AS TEXT), CAST(o.ztid AS TEXT), p.djlx, "
                       "p.rq, CAST(p.dwbm AS TEXT), p.je, CAST(o.mxzy AS TEXT), "
                       "CAST(o.nrzy AS TEXT) FROM djly o "
                       "JOIN prindx p ON p.id = o.id WHERE o.zdbh = ? AND o.yid > 0"),
        {zdbh}, db::RowStream::Format::Binary);
    // A text like the row before's in its column is the same text; another is looked up
    // among those the site's origins named before, or added to them.
    QHash<QByteArray, int> textAt;
    std::pair<QByteArray, int> set{{}, -1}, dwbm{{}, -1};
    const auto repeated = [&](int column, std::pair<QByteArray, int> &last) {
        const QByteArrayView bytes(q.text(column), q.textSize(column));
        if (last.second < 0 || bytes != last.first) {
            last.first = bytes.toByteArray();
            const auto found = textAt.constFind(last.first);
            if (found != textAt.cend()) {
                last.second = *found;
            } else {
                last.second = int(site.texts.size());
                site.texts << QString::fromUtf8(bytes);
                textAt.insert(last.first, last.second);
            }
        }
        return last.second;
    };
    static const QDate serverEpoch(2000, 1, 1);
    while (q.next()) {
        const QDate rq = !server       ? q.toDate(4)
                         : q.isNull(4) ? QDate()
                                       : serverEpoch.addDays(q.toInt64(4));
        const QByteArrayView number(q.text(1), q.textSize(1));
        const qsizetype numberAt = site.numbers.size();
        if (std::all_of(number.begin(), number.end(), [](char c) { return uchar(c) < 0x80; }))
            site.numbers.append(QLatin1StringView(number.data(), number.size()));
        else
            site.numbers.append(QString::fromUtf8(number));
        Known known;
        known.yid = q.toInt64(0);
        known.numberAt = numberAt;
        known.numberSize = site.numbers.size() - numberAt;
        known.set = repeated(2, set);
        known.djlx = int(q.toInt64(3));
        known.rq = rq.toJulianDay();
        known.dwbm = repeated(5, dwbm);
        known.je = q.toDouble(6);
        known.linesKept =
            documents::detail::bytesOfHex(QByteArrayView(q.text(7), q.textSize(7)), known.lines);
        known.contentKept =
            documents::detail::bytesOfHex(QByteArrayView(q.text(8), q.textSize(8)), known.content);
        site.contentKept = site.contentKept || known.contentKept;
        site.rows.push_back(known);
    }
    // The index gives them in order already, where sorting them again would cost more
    // than reading them.
    if (!std::is_sorted(site.rows.begin(), site.rows.end()))
        std::sort(site.rows.begin(), site.rows.end());
}

KnownOrigins::Held KnownOrigins::holds(const documents::DocumentOrigin &origin,
                                       const documents::OriginFacts &facts)
{
    m_candidates.clear();
    if (m_ownSets.claims(origin.set, origin.id))
        return Held::No;
    // The site as OriginInserter records it; the row '' / 0 bounds older imports only.
    const QString zdbh = origin.site.isEmpty() ? QStringLiteral("") : origin.site;
    // A file is one site's: its site is looked up once, not hashed again per document.
    if (!m_site || zdbh != m_siteAsked) {
        m_site = &siteOf(zdbh);
        m_siteAsked = zdbh;
        m_next = 0;
    }
    const std::vector<Known> &rows = m_site->rows;
    // A file gives a site's documents in the order of their ids: the origin after the one
    // asked for before is looked at first, where a search through a year's origins would
    // wait on memory at each step.
    const auto first = [&rows, &origin](size_t at) {
        return at < rows.size() && rows[at].yid == origin.id
               && (at == 0 || rows[at - 1].yid < origin.id);
    };
    size_t at = m_next;
    if (!first(at)) {
        Known key;
        key.yid = origin.id;
        at = size_t(std::lower_bound(rows.begin(), rows.end(), key) - rows.begin());
    }
    m_next = at + 1;
    for (auto it = rows.begin() + qsizetype(at); it != rows.end() && it->yid == origin.id; ++it) {
        // A row of another set under this site is another document: only heldOrigin's rows.
        const QString &set = m_site->texts.at(it->set);
        if (!origin.set.isEmpty() && !set.isEmpty() && set != origin.set)
            continue;
        // The number where the site's numbers keep it, not copied.
        const QString number =
            QString::fromRawData(m_site->numbers.constData() + it->numberAt, it->numberSize);
        // Its facts here leave its lines out.
        const documents::OriginFacts held{it->djlx, QDate::fromJulianDay(it->rq),
                                          m_site->texts.at(it->dwbm), it->je, {}, {}};
        if (!documents::sameDocument({zdbh, it->yid, number, set}, held, origin, facts))
            continue;
        // Recorded before lines were compared: its header tells it.
        if (!it->linesKept && !it->contentKept)
            return Held::Yes;
        // Else the digests it kept, which the reading works out beside the document's
        // lines.
        m_candidates.push_back({it->linesKept ? Digest(it->lines) : std::nullopt,
                                it->contentKept ? Digest(it->content) : std::nullopt});
    }
    if (m_candidates.empty())
        return Held::No;
    if (facts.lines.isEmpty() && facts.content.isEmpty())
        return Held::IfLines;
    return copyHeld(facts.lines, facts.content) ? Held::Yes : Held::No;
}

bool KnownOrigins::copyHeld(const QString &lines, const QString &content) const
{
    std::array<char, 16> bytes;
    const Digest linesDigest =
        documents::detail::bytesOfHex(QStringView(lines), bytes) ? Digest(bytes) : std::nullopt;
    const Digest contentDigest =
        documents::detail::bytesOfHex(QStringView(content), bytes) ? Digest(bytes) : std::nullopt;
    return copyHeld(linesDigest, contentDigest);
}

bool KnownOrigins::copyHeld(const Digest &lines, const Digest &content) const
{
    // As documents::sameDocument: a digest a copy did not keep tells nothing.
    return std::any_of(m_candidates.begin(), m_candidates.end(), [&](const Candidate &c) {
        return (!c.lines || (lines && *lines == *c.lines))
               && (!c.content || (content && *content == *c.content));
    });
}

KnownOrigins::Held KnownOrigins::invoiceHeld(const QString &fileSite,
                                             const QVector<XmlElement::Attribute> &attributes)
{
    // Which attribute gives each value (the last of its name, as rowOf and
    // readOriginAttributes read them), worked out again only when the names differ from the
    // Invoice before: every Invoice of a file names the same attributes in the same order.
    enum { Id, Djlx, Djbh, Rq, Dwbm, Je, Site, OriginIdValue, Number, Set, Count };
    static const QString names[Count] = {
        QStringLiteral("id"),   QStringLiteral("djlx"), QStringLiteral("djbh"),
        QStringLiteral("rq"),   QStringLiteral("dwbm"), QStringLiteral("je"),
        OriginSite,             OriginId,               OriginNumber,
        OriginSet};
    bool same = m_layoutNames.size() == attributes.size();
    for (int i = 0; same && i < attributes.size(); ++i)
        same = m_layoutNames.at(i) == attributes.at(i).name;
    if (!same) {
        m_layoutNames.clear();
        m_layout.fill(-1, Count);
        for (int i = 0; i < attributes.size(); ++i) {
            m_layoutNames << attributes.at(i).name;
            for (int n = 0; n < Count; ++n) {
                if (attributes.at(i).name.compare(names[n], Qt::CaseInsensitive) == 0)
                    m_layout[n] = i;
            }
        }
    }
    static const QString none;
    const auto text = [&](int n) -> const QString & {
        return m_layout.at(n) < 0 ? none : attributes.at(m_layout.at(n)).value;
    };
    static const db::ColumnDef &jeColumn = *headerTableDef().column(QStringLiteral("je"));
    const QDate rq = db::writtenDate(text(Rq));
    const std::optional<QVariant> je = columnValue(jeColumn, text(Je));
    bool ok = false;
    const int djlx = text(Djlx).toInt(&ok);
    m_candidates.clear();
    if (!rq.isValid() || !je || !ok)
        return Held::No;
    // A document the file's site passed on names where it was first made; what cannot be
    // read goes the whole way, where it is refused.
    const bool relayed = m_layout.at(Site) >= 0 || m_layout.at(OriginIdValue) >= 0
                         || m_layout.at(Number) >= 0;
    const qint64 id = text(relayed ? OriginIdValue : Id).toLongLong(&ok);
    if (!ok || id <= 0)
        return Held::No;
    const documents::DocumentOrigin origin{
        (relayed ? text(Site) : fileSite).trimmed(), id, text(relayed ? Number : Djbh),
        text(Set).trimmed()};
    return holds(origin, {djlx, rq, text(Dwbm), je->toDouble(), {}, {}});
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
