#include "pos/exchange/file_origins.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "documents/digest_bytes.h"
#include "pos/exchange/document_origins.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace pos {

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

} // namespace pos
