// A till's file that repeats what the set imported of it before: the documents the set
// remembers of the site's last file (ImportedContents) passed over, and what it holds now
// remembered for the next.

#include "pos/exchange/pos_data_file.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/value_list.h"
#include "pos/exchange/data_file_raw.h"

#include <QFile>

#include <algorithm>

namespace pos {

namespace {

// What the head of a file laid out as the export writes it tells before the file is read:
// the site it names, as plain characters (empty where it is not, or names it with an entity),
// and the id of its first document (0: none there).
struct Head
{
    QString site;
    qint64 firstId = 0;
};

Head headOf(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(64 * 1024);
    const std::optional<detail::RawLayout> layout = detail::rawLayout(head);
    if (!layout)
        return {};
    const QByteArray open = "\r\n        <SiteID>", close = "</SiteID>\r\n";
    const qsizetype from = head.indexOf(open);
    if (from < 0 || from > layout->haseLineFrom)
        return {};
    const qsizetype to = head.indexOf(close, from + open.size());
    if (to < 0 || to > layout->haseLineFrom)
        return {};
    const QByteArray site = head.mid(from + open.size(), to - from - open.size());
    if (!std::all_of(site.begin(), site.end(),
                     [](char c) { return c > ' ' && c < 0x7f && c != '&' && c != '<'; }))
        return {};
    Head h{QString::fromLatin1(site)};
    const QByteArray first = "    <Contents>\r\n        <Invoice id=\"";
    const qsizetype at = head.indexOf(first, layout->haseLineTo);
    if (at >= 0) {
        const qsizetype digits = at + first.size();
        const qsizetype end = head.indexOf('"', digits);
        bool ok = false;
        const qint64 id = end > digits && end - digits <= 18 ? head.mid(digits, end - digits).toLongLong(&ok) : 0;
        h.firstId = ok ? id : 0;
    }
    return h;
}

} // namespace

TPosDataInExport::Verification TPosDataInExport::VerifyDataFile()
{
    m_memoSite.clear();
    m_memoSeen.reset();
    m_passOver = 0;
    m_passedDocuments = 0;
    ScanOutcome outcome;
    if (m_receiving) {
        const Head head = headOf(m_fileName);
        m_memoSite = head.site;
        if (!m_memoSite.isEmpty())
            m_memoSeen = readImportedContentsForImport(*m_receiving, m_memoSite);
        // Every document remembered is held under the site's origins: a file whose first
        // document is not (a till that sends what it has not sent before) is not tried.
        if (m_memoSeen && head.firstId > 0
            && !m_receiving
                    ->firstRow(QStringLiteral("SELECT 1 FROM djly WHERE zdbh = ? AND yid = ?"),
                               {m_memoSite, head.firstId})
                    .isEmpty()) {
            m_passOver = m_memoSeen->length;
            m_passedDocuments = m_memoSeen->documents;
            const Verification v = verifyOnce(outcome);
            if (v.passed && passedOverAsRemembered(outcome))
                return v;
            // Not the file remembered, or not all of it as a reading of it all finds it.
            m_passOver = 0;
            m_passedDocuments = 0;
        }
    }
    return verifyOnce(outcome);
}

bool TPosDataInExport::passedOverAsRemembered(const ScanOutcome &outcome)
{
    if (!m_memoSeen || !outcome.exportLayout || outcome.relayed != 0 || m_site != m_memoSite
        || outcome.rememberedDigest.size() != qsizetype(m_memoSeen->digest.size())
        || !std::equal(m_memoSeen->digest.begin(), m_memoSeen->digest.end(),
                       outcome.rememberedDigest.begin()))
        return false;
    // A document after them under an id the set holds an origin of is recognised, refused
    // or named twice as a reading of them all tells.
    if (m_newIds.empty())
        return true;
    QVariantList ids;
    ids.reserve(qsizetype(m_newIds.size()));
    for (const qint64 id : m_newIds)
        ids << id;
    const auto [among, list] = db::oneOf(*m_receiving, QStringLiteral("yid"), ids,
                                         QStringLiteral("bigint"));
    if (!m_receiving
             ->firstRow(QStringLiteral("SELECT 1 FROM djly WHERE zdbh = ? AND %1").arg(among),
                        {m_site, list})
             .isEmpty())
        return false;
    return true;
}

void TPosDataInExport::rememberContents(db::Connection &conn, const ImportResult &result,
                                        int recognised)
{
    // Every document held under the site's own origins: recognised by them, or stored now
    // under them. One the set holds otherwise (its own, from before origins were kept, under
    // another origin) or passes over is judged again by each reading.
    if (!m_contents || m_relayed != 0 || m_site.isEmpty()
        || m_site != m_memoSite || !result.passedOver.isEmpty() || result.skipped != recognised
        || result.inserted + result.skipped != m_contents->documents)
        return;
    try {
        rememberImportedContents(conn, m_site, m_memoSeen, *m_contents);
    } catch (const db::DbError &) {
        // Every document is in: nothing remembered costs the next import a whole reading.
    }
}

} // namespace pos
