#pragma once

#include "db/set_identity.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/transfer_documents.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace pos {

// The first origin of a document a data file carries, as attributes of its Invoice after
// the header's columns (readers that know only the columns pass over them): OriginSiteID,
// OriginID and OriginBillNo for a document the exporting set received, with the first
// origin it keeps; then OriginSetID, the identity of the set it was first made in, for
// every document whose first set is known (the exporting set's own documents carry it
// alone); last OriginalSetID, for a red reversal whose original was first made in another
// set life than the reversal (TransferDocument::originalSet).
QVector<XmlElement::Attribute> originAttributes(const TransferDocument &d);
// The names of those attributes, in the order they are written (after the header's columns):
// the three of a received document's origin, then OriginSetID. OriginalSetID, which a
// reversal after a restore alone carries, is not among them: a file that has it is read
// as one of another layout.
const QStringList &originAttributeNames();
// Sets `d.origin` (or, for the sender's own, `d.senderSet`) and `d.originalSet` from an
// Invoice's attributes
// (nothing when they carry none); false, with what is wrong in `problem`, when they carry
// one that no set could have written.
bool readOriginAttributes(const QVector<XmlElement::Attribute> &attributes,
                          TransferDocument &d, QString *problem);

// The origins a set holds, read once per site: a till that exchanges by file sends
// everything it has not uploaded every time, so a large file repeats what came before, and
// those documents are told apart before they are read and checked in full. A read-ahead of
// OriginInserter::present, never a second judge: an origin found here is held by the set
// (origins are never removed), one not found goes the whole way, and the storing transaction
// asks present() again. Holds the facts of each origin of each site asked about.
class KnownOrigins
{
public:
    explicit KnownOrigins(db::Connection &conn);
    // How the set holds a document, told from its header.
    enum class Held {
        No,
        Yes,
        // copies of its header, whose digests of their lines and of all they store
        // copyHeld() compares
        IfLines,
    };
    // How the set holds the document of first origin `origin` with the facts `facts`
    // (documents::sameDocument), the digest of its lines left out of them or not; No for
    // the set's own, which present() judges.
    Held holds(const documents::DocumentOrigin &origin, const documents::OriginFacts &facts);
    // The same for the document an Invoice of a file of site `fileSite` describes, told from
    // its attributes alone (its origin attributes, id, djlx, djbh, rq, dwbm and je): where it
    // was first made (a set that passes on what it received names the first set, site and id
    // there; a till's own documents are the file's site's). No where they cannot say.
    Held invoiceHeld(const QString &fileSite, const QVector<XmlElement::Attribute> &attributes);
    // After holds() or invoiceHeld() answered IfLines: whether one of those copies has lines
    // of the digest `lines` and stores what has the digest `content` (documents::
    // contentDigestOf), where it kept those digests; nothing (or an empty text) for a digest
    // that could not be worked out, which no copy that kept it has.
    using Digest = std::optional<std::array<char, 16>>;
    bool copyHeld(const Digest &lines, const Digest &content) const;
    bool copyHeld(const QString &lines, const QString &content) const;
    // Whether the digest of all a document stores tells anything of the documents of the site
    // asked about last (or none asked about yet): its origins keep it, or it has none yet
    // (the documents are stored, and record it). A site whose origins were all recorded
    // before it was compared keeps none, and a reader need not work it out for its documents.
    bool contentTells() const { return !m_site || m_site->rows.empty() || m_site->contentKept; }
    // Asked from another thread than the connection's: `loader` runs each read of the
    // database on the connection's thread and returns once it ran (empty: read here).
    void setLoader(std::function<void(const std::function<void()> &)> loader)
    {
        m_loader = std::move(loader);
    }

private:
    // Of plain values only, one after another without a string of its own: a year's
    // origins are read into room that moves as bytes when it grows, and take less of it.
    struct Known
    {
        qint64 yid = 0;
        qsizetype numberAt = 0, numberSize = 0;  // in the site's numbers
        qint64 rq = 0;                           // its date's Julian day
        double je = 0;
        int djlx = 0;
        int set = 0, dwbm = 0;           // in the site's texts
        std::array<char, 16> lines{};    // the digest of its lines, in bytes
        std::array<char, 16> content{};  // the digest of all it stores, in bytes
        bool contentKept = false;  // false for an origin recorded before that was compared
        bool linesKept = false;    // false for an origin recorded before lines were
        bool operator<(const Known &o) const { return yid < o.yid; }
    };
    // A site's origins, by yid, their numbers one after the other in one text: a string
    // each would be made and freed again for every origin of a year. The sets and partners
    // they name, a few, each once.
    struct Site
    {
        std::vector<Known> rows;
        QString numbers;
        QStringList texts;
        bool contentKept = false;  // by one of its origins at least
    };
    // The origins of site `zdbh`: read at the first question about the site.
    Site &siteOf(const QString &zdbh);
    void readSite(const QString &zdbh, Site &site);

    db::Connection &m_conn;
    db::SetIdentities m_ownSets;
    QHash<QString, Site> m_known;  // per site
    QString m_siteAsked;           // the site asked about before
    Site *m_site = nullptr;        // and its origins
    size_t m_next = 0;  // in the site's origins, the one after the origin asked for before
    QStringList m_layoutNames;  // the attribute names of the Invoice read before
    QVector<int> m_layout;      // and where invoiceHeld finds its values among them
    // What holds() left to the digests: those of each copy, where it kept them.
    struct Candidate
    {
        Digest lines, content;
    };
    std::vector<Candidate> m_candidates;
    std::function<void(const std::function<void()> &)> m_loader;
};

} // namespace pos
