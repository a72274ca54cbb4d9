#include "pos/pos_data_file.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/planner_statistics.h"
#include "db/schema.h"
#include "pos/document_origins.h"
#include "pos/received_checks.h"
#include "pos/transfer_documents.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <memory>
#include <optional>

namespace pos {

namespace {

const QString Root = QStringLiteral("POSDATA");
const QString Info = QStringLiteral("Info");
const QString Contents = QStringLiteral("Contents");
const QString Hase = QStringLiteral("Hase");
const QString Completed = QStringLiteral("Completed");

QString createDateText(const QDateTime &t)
{
    if (t.time() == QTime(0, 0))
        return t.date().toString(QStringLiteral("yyyy-MM-dd"));
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime parseCreateDate(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return t;
}

void addRow(XmlElement &parent, const QString &name, const db::TableDef &table,
            const QVariantList &row)
{
    XmlElement &e = parent.add(name);
    for (int i = 0; i < table.columns.size(); ++i)
        e.attributes.append({table.columns.at(i).name, columnText(table.columns.at(i), row.at(i))});
}

// The values of an element's attributes in the table's column order; a column without an
// attribute reads as empty. Attributes that name no column are ignored.
bool rowOf(const QVector<XmlElement::Attribute> &attributes, const db::TableDef &table,
           QVariantList *row, QString *problem)
{
    row->clear();
    row->reserve(table.columns.size());
    // Which attribute each column takes (the last whose name is the column's, in any case),
    // worked out again only when the names differ from the element before: every row of a
    // file names the same attributes in the same order.
    struct Layout
    {
        QStringList names;
        QVector<int> attributeOf;  // per column, -1 for none
    };
    thread_local QHash<const db::TableDef *, Layout> layouts;
    Layout &layout = layouts[&table];
    bool same = layout.names.size() == attributes.size();
    for (int i = 0; same && i < attributes.size(); ++i)
        same = layout.names.at(i) == attributes.at(i).name;
    if (!same) {
        layout.names.clear();
        for (const XmlElement::Attribute &a : attributes)
            layout.names << a.name;
        layout.attributeOf.fill(-1, table.columns.size());
        for (int c = 0; c < table.columns.size(); ++c) {
            for (int i = 0; i < attributes.size(); ++i) {
                if (attributes.at(i).name.compare(table.columns.at(c).name, Qt::CaseInsensitive)
                    == 0)
                    layout.attributeOf[c] = i;
            }
        }
    }
    for (int i = 0; i < table.columns.size(); ++i) {
        const db::ColumnDef &c = table.columns.at(i);
        const int a = layout.attributeOf.at(i);
        const QString text = a < 0 ? QString() : attributes.at(a).value;
        const std::optional<QVariant> v = columnValue(c, text);
        if (!v) {
            *problem = valueProblem(c, text);
            return false;
        }
        row->append(*v);
    }
    return true;
}

// Hands on at most `limit` bytes of `in`; reading past them ends the reading and is noted.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(QIODevice *in, qint64 limit) : m_in(in), m_left(limit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool exceeded() const { return m_exceeded; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_exceeded)
            return 0;
        const qint64 n = m_in->read(data, qMin(maxSize, m_left + 1));
        if (n > m_left) {
            m_exceeded = true;
            return 0;
        }
        if (n > 0)
            m_left -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_in;
    qint64 m_left;
    bool m_exceeded = false;
};

QString writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(fileName, f.errorString());
    return {};
}

// What a document of the file holds, as one short value: the two readings of an import
// compare their documents by it.
QByteArray documentDigest(const TransferDocument &d)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << d.header << qint32(d.lines.size());
    for (const QVariantList &line : d.lines)
        stream << line;
    if (d.origin)
        stream << d.origin->site << d.origin->id << d.origin->number << d.origin->set;
    stream << d.senderSet;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// One reading of a data file, a piece at a time: the integrity code of its document without
// the code, the values of its Info, and its documents one at a time, each checked as a whole
// and handed to `take` (which may refuse it). A stamp sets "Completed" as the stamp of the
// loaded tree does; `writeCode` adds that code as the Info's last element.
class FileScan : public XmlEvents
{
public:
    using Take = std::function<QString(TransferDocument &)>;

    // True for a document the set holds already, told from the file's site and its header's
    // attributes.
    using Recognise =
        std::function<bool(const QString &, const QVector<XmlElement::Attribute> &)>;

    // `out` gets the document as the export would write it (nullptr: nobody needs it).
    FileScan(XmlDocumentWriter *out, bool readDocuments, Take take = {},
             Recognise recognise = {})
        : m_out(out), m_readDocuments(readDocuments), m_take(std::move(take)),
          m_recognise(std::move(recognise))
    {
    }
    void stampCompleted(bool completed) { m_stamp = completed; }
    void writeCode(const QByteArray &code) { m_code = code; }

    QString rootName;
    bool haveInfo = false;
    bool haveContents = false;
    std::optional<QString> hase, createDate, siteId, completed;
    QString documentProblem;  // the first document that is not whole, or the first refused
    int recognised = 0;       // documents passed over as held already

    void start(int depth, const QString &name,
               const QVector<XmlElement::Attribute> &attributes) override
    {
        m_names.push_back(name);
        if (m_skipFrom >= 0)
            return;
        if (depth == 0) {
            rootName = name;
        } else if (depth == 1) {
            m_inInfo = !haveInfo && name == Info;
            haveInfo = haveInfo || m_inInfo;
            m_inContents = !haveContents && name == Contents;
            haveContents = haveContents || m_inContents;
        } else if (depth == 2 && m_inInfo) {
            if (name == Hase) {
                // No part of its own code.
                m_skipFrom = depth;
                return;
            }
            if (name == Completed && !m_completedSeen) {
                m_completedSeen = true;
                m_replaceCompleted = m_stamp.has_value();
            }
        }
        if (m_out)
            m_out->start(depth, name, attributes);
        if (m_inContents && m_readDocuments && documentProblem.isEmpty())
            startDocumentPart(depth, name, attributes);
    }

    void end(int depth, const QString &text) override
    {
        const QString name = m_names.back();
        m_names.pop_back();
        if (m_skipFrom >= 0) {
            if (depth == m_skipFrom) {
                m_skipFrom = -1;
                if (!hase)
                    hase = text;
            }
            return;
        }
        if (depth == 2 && m_inInfo) {
            if (name == QLatin1String("CreateDate") && !createDate)
                createDate = text;
            else if (name == QLatin1String("SiteID") && !siteId)
                siteId = text;
            else if (name == Completed && !completed)
                completed = text;
            if (m_replaceCompleted) {
                m_replaceCompleted = false;
                if (m_out)
                    m_out->end(depth, flagText(*m_stamp));
                return;
            }
        }
        if (depth == 1 && m_inInfo) {
            if (m_out && m_stamp && !m_completedSeen) {
                m_out->start(2, Completed, {});
                m_out->end(2, flagText(*m_stamp));
            }
            if (m_out && !m_code.isEmpty()) {
                m_out->start(2, Hase, {});
                m_out->end(2, QString::fromLatin1(m_code));
            }
            m_inInfo = false;
        }
        if (m_out)
            m_out->end(depth, text);
        if (depth == 1)
            m_inContents = false;
        else if (depth == 2 && m_inContents && m_inDocument)
            finishDocument();
    }

    bool stopped() const override { return m_stop; }

private:
    static QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

    void startDocumentPart(int depth, const QString &name,
                           const QVector<XmlElement::Attribute> &attributes)
    {
        if (depth == 2) {
            m_inDocument = false;
            if (name != QLatin1String("Invoice")) {
                documentProblem = TPosDataInExport::BadStructure;
                return;
            }
            // A document the set holds is neither read nor checked: nothing of it is stored.
            if (m_recognise && m_recognise(siteId.value_or(QString()).trimmed(), attributes)) {
                ++recognised;
                return;
            }
            m_doc = TransferDocument();
            QString problem;
            if (!rowOf(attributes, headerTableDef(), &m_doc.header, &problem)) {
                QString text[3];  // id, djlx, djbh as written
                for (const XmlElement::Attribute &a : attributes) {
                    for (int i = 0; i < 3; ++i) {
                        if (a.name.compare(QLatin1String(idTypeNumber[i]), Qt::CaseInsensitive) == 0)
                            text[i] = a.value;
                    }
                }
                documentProblem = refusal(documentName(text[1].toInt(), text[2], text[0]), problem);
                return;
            }
            m_name = documentName(m_doc);
            if (!readOriginAttributes(attributes, m_doc, &problem)) {
                documentProblem = refusal(m_name, problem);
                return;
            }
            documentProblem = headerProblem(m_doc);
            m_inDocument = documentProblem.isEmpty();
            return;
        }
        if (depth != 3 || !m_inDocument)
            return;
        if (name != QLatin1String("Item")) {
            documentProblem = TPosDataInExport::BadStructure;
            return;
        }
        QVariantList line;
        QString problem;
        if (!rowOf(attributes, lineTableDef(), &line, &problem)) {
            documentProblem = refusal(m_name, QStringLiteral("第 %1 行的 ").arg(m_doc.lines.size() + 1)
                                                  + problem);
            return;
        }
        // A line written without its document's id belongs to the document it is in.
        if (line.at(0).isNull() || line.at(0).toLongLong() == 0)
            line[0] = m_doc.id();
        m_doc.lines.append(line);
    }

    void finishDocument()
    {
        m_inDocument = false;
        if (!documentProblem.isEmpty())
            return;
        // A second copy would be taken for a document present already and skipped.
        if (m_ids.contains(m_doc.id())) {
            documentProblem = refusal(m_name, QStringLiteral("id %1 在文件中出现了两次").arg(m_doc.id()));
            return;
        }
        m_ids.insert(m_doc.id());
        documentProblem = linesProblem(m_doc);
        if (!documentProblem.isEmpty())
            return;
        if (m_take) {
            documentProblem = m_take(m_doc);
            m_stop = !documentProblem.isEmpty();
        }
        m_doc = TransferDocument();
    }

    XmlDocumentWriter *m_out;
    bool m_readDocuments;
    Take m_take;
    Recognise m_recognise;
    std::optional<bool> m_stamp;
    QByteArray m_code;
    std::vector<QString> m_names;
    int m_skipFrom = -1;
    bool m_inInfo = false;
    bool m_inContents = false;
    bool m_completedSeen = false;
    bool m_replaceCompleted = false;
    bool m_inDocument = false;
    bool m_stop = false;
    TransferDocument m_doc;
    QString m_name;  // the document being read, as a refusal names it
    static constexpr const char *idTypeNumber[3] = {"id", "djlx", "djbh"};
    QSet<qint64> m_ids;
};

// Where a file laid out as the export writes it keeps the values a stamp changes: every
// element on a line of its own, "Completed" and then "Hase" the last two in Info, Contents
// right after it. Such a file is its own document: its code is the code of its bytes without
// the Hase line, and its stamp can be made on its bytes.
struct RawLayout
{
    qsizetype completedFrom = 0, completedTo = 0;  // the text of Completed
    qsizetype haseLineFrom = 0, haseLineTo = 0;    // the whole line of Hase
    QByteArray hase;                               // its text
};

std::optional<RawLayout> rawLayout(const QByteArray &head)
{
    const qsizetype contents = head.indexOf("\r\n    <Contents>");
    if (contents < 0)
        return std::nullopt;
    const QByteArray info = head.left(contents);
    const QByteArray completedTag = "\r\n        <Completed>";
    const QByteArray completedEnd = "</Completed>";
    const QByteArray haseTag = "\r\n        <Hase>";
    const QByteArray infoEnd = "</Hase>\r\n    </Info>";
    const qsizetype c = info.indexOf(completedTag);
    const qsizetype h = info.indexOf(haseTag);
    if (c < 0 || h < 0 || info.indexOf(completedTag, c + 1) >= 0
        || info.indexOf(haseTag, h + 1) >= 0 || !info.endsWith(infoEnd))
        return std::nullopt;
    RawLayout l;
    l.completedFrom = c + completedTag.size();
    l.completedTo = info.indexOf(completedEnd, l.completedFrom);
    if (l.completedTo < 0 || l.completedTo + completedEnd.size() != h)
        return std::nullopt;
    l.haseLineFrom = h + 2;
    const qsizetype haseText = h + haseTag.size();
    const qsizetype haseEnd = info.size() - infoEnd.size();
    if (haseEnd < haseText)
        return std::nullopt;
    l.haseLineTo = haseEnd + 9;  // "</Hase>" and its line end
    l.hase = info.mid(haseText, haseEnd - haseText);
    if (l.hase.contains('<') || info.mid(l.completedFrom, l.completedTo - l.completedFrom).contains('<'))
        return std::nullopt;
    return l;
}

// The MD5 digests (hexadecimal) of the file's bytes without the Hase line, and of the same
// with the text of Completed replaced by `stamp`.
std::pair<QByteArray, QByteArray> rawDigests(QIODevice &in, const RawLayout &l,
                                             const QByteArray &stamp)
{
    QCryptographicHash plain(QCryptographicHash::Md5);
    QCryptographicHash stamped(QCryptographicHash::Md5);
    in.seek(0);
    const QByteArray head = in.read(l.haseLineTo);
    plain.addData(head.left(l.haseLineFrom));
    stamped.addData(head.left(l.completedFrom));
    stamped.addData(stamp);
    stamped.addData(head.mid(l.completedTo, l.haseLineFrom - l.completedTo));
    for (QByteArray piece = in.read(1 << 20); !piece.isEmpty(); piece = in.read(1 << 20)) {
        plain.addData(piece);
        stamped.addData(piece);
    }
    return {plain.result().toHex(), stamped.result().toHex()};
}

// Tells a document the set holds from the file's site and the attributes of its header.
std::function<bool(const QString &, const QVector<XmlElement::Attribute> &)>
recogniser(KnownOrigins &known)
{
    return [&known](const QString &fileSite, const QVector<XmlElement::Attribute> &attributes) {
        return known.containsInvoice(fileSite, attributes);
    };
}

// The file's verdict once read whole: empty when it passed.
QString verdict(XmlReadStatus status, bool readsAsUtf8, const FileScan &scan,
                const QByteArray &code)
{
    switch (status) {
    case XmlReadStatus::NotGbk:
        return TPosDataInExport::NotGbk;
    case XmlReadStatus::Malformed:
        return TPosDataInExport::BadStructure;
    case XmlReadStatus::Ok:
        break;
    }
    if (scan.rootName != Root || !scan.haveInfo || !scan.hase)
        return TPosDataInExport::BadStructure;
    if (QString::fromLatin1(code) != *scan.hase) {
        // A file saved in another encoding whose GBK reading happened to succeed: only its
        // code told it apart.
        return readsAsUtf8 ? TPosDataInExport::NotGbk : TPosDataInExport::Tampered;
    }
    const QString flag = scan.completed ? scan.completed->left(1).toUpper() : QString();
    if (!scan.createDate || !scan.siteId || !scan.haveContents
        || !parseCreateDate(*scan.createDate).isValid()
        || !(flag == QLatin1String("T") || flag == QLatin1String("Y")
             || flag == QLatin1String("F") || flag == QLatin1String("N")))
        return TPosDataInExport::BadStructure;
    return scan.documentProblem;
}

} // namespace

TPosDataInExport::TPosDataInExport(QString fileName, quint16 integrityKey)
    : m_fileName(std::move(fileName)), m_key(integrityKey), m_root(Root)
{
}

QString TPosDataInExport::exportFileName(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

int TPosDataInExport::countUnexported(db::Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM prindx WHERE UpLoadFlag = 0 AND ")
                       + transferTypesSql())
        .toInt();
}

void TPosDataInExport::StampIntegrity(bool completed)
{
    XmlElement *info = m_root.child(Info);
    if (!info)
        return;
    if (XmlElement *c = info->child(Completed))
        c->text = completed ? QStringLiteral("True") : QStringLiteral("False");
    else
        info->add(Completed, completed ? QStringLiteral("True") : QStringLiteral("False"));
    info->remove(Hase);
    const QByteArray code = integrityCode(writeXmlDocument(m_root), m_key);
    // `info` stays valid: the root's children did not change.
    info->add(Hase, QString::fromLatin1(code));
}

TPosDataInExport::ExportResult TPosDataInExport::ExportInvoices(db::Connection &conn,
                                                                const QString &siteId,
                                                                const QDateTime &now)
{
    ExportResult result;
    const QVector<TransferDocument> docs =
        readTransferDocuments(conn, QStringLiteral("UpLoadFlag = 0"));
    if (docs.isEmpty())
        return result;

    m_root = XmlElement(Root);
    XmlElement &info = m_root.add(Info);
    info.add(QStringLiteral("CreateDate"), createDateText(now));
    info.add(QStringLiteral("SiteID"), siteId);
    XmlElement &contents = m_root.add(Contents);
    for (const TransferDocument &d : docs) {
        addRow(contents, QStringLiteral("Invoice"), headerTableDef(), d.header);
        XmlElement &invoice = contents.children.back();
        invoice.attributes << originAttributes(d);
        for (const QVariantList &line : d.lines)
            addRow(invoice, QStringLiteral("Item"), lineTableDef(), line);
    }
    StampIntegrity(false);

    const QByteArray bytes = documentBytes();
    // Nothing is marked: a file can be lost or refused on its way, so every export carries
    // every document not uploaded yet, and the receiving set's origins make a repeat
    // harmless.
    result.error = writeFile(m_fileName, bytes);
    if (result.error.isEmpty())
        result.documents = docs.size();
    return result;
}

QString TPosDataInExport::scanFile(const std::function<QString(TransferDocument &)> &take,
                                   ScanOutcome *outcome,
                                   const std::function<bool(const QString &,
                                                            const QVector<XmlElement::Attribute> &)>
                                       &recognise)
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return BadStructure;
    // A file laid out as the export writes it carries the code of its own bytes: checked on
    // them at once, its reading need not write the document out again to check it.
    std::optional<QByteArray> rawCode;
    if (const std::optional<RawLayout> layout = rawLayout(f.read(64 * 1024))) {
        const QByteArray code = ScrambleAndEncode(rawDigests(f, *layout, {}).first, m_key);
        if (code == layout->hase)
            rawCode = code;
    }
    if (!f.seek(0))
        return BadStructure;
    QCryptographicHash md5(QCryptographicHash::Md5);
    XmlDocumentWriter hashed([&](const QByteArray &bytes) { md5.addData(bytes); });
    FileScan scan(rawCode ? nullptr : &hashed, true, take, recognise);
    bool utf8 = false;
    // Any size is read, a piece at a time; a file that grows while it is read is being
    // changed, and is refused whole.
    LimitedDevice limited(&f, f.size());
    const XmlReadStatus status = readXmlStream(limited, scan, &utf8);
    if (limited.exceeded())
        return Tampered;
    hashed.finish();
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = rawCode ? *rawCode : ScrambleAndEncode(md5.result().toHex(), m_key);
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome) {
        outcome->exportTime = parseCreateDate(*scan.createDate);
        outcome->siteId = *scan.siteId;
        const QString flag = scan.completed->left(1).toUpper();
        outcome->completed = flag == QLatin1String("T") || flag == QLatin1String("Y");
        outcome->code = code;
        outcome->recognised = scan.recognised;
        outcome->raw = rawCode.has_value();
    }
    return problem;
}

TPosDataInExport::Verification TPosDataInExport::VerifyDataFile()
{
    Verification v;
    m_verified = false;
    ScanOutcome outcome;
    std::optional<KnownOrigins> known;
    m_held.clear();
    m_heldAll = false;
    bool allHeld = true;
    FileScan::Take hold;
    if (m_receiving) {
        known.emplace(*m_receiving);
        // The documents the set does not hold, kept while they are few: the import then
        // need not read the file for them again.
        hold = [this, &allHeld](TransferDocument &d) {
            if (allHeld && m_held.size() < MaxHeldDocuments) {
                m_held << d;
            } else {
                allHeld = false;
                m_held.clear();
            }
            return QString();
        };
    }
    v.message = scanFile(hold, &outcome, known ? recogniser(*known) : FileScan::Recognise());
    if (!v.message.isEmpty()) {
        m_held.clear();
        return v;
    }
    m_heldAll = m_receiving && allHeld && outcome.raw;
    m_heldRecognised = outcome.recognised;
    v.passed = true;
    v.exportTime = outcome.exportTime;
    v.siteId = outcome.siteId;
    v.completed = outcome.completed;
    m_site = outcome.siteId.trimmed();
    m_code = outcome.code;
    m_verified = true;
    return v;
}

bool TPosDataInExport::unchangedSinceVerified() const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const std::optional<RawLayout> layout = rawLayout(f.read(64 * 1024));
    return layout && ScrambleAndEncode(rawDigests(f, *layout, {}).first, m_key) == m_code;
}

std::optional<QString> TPosDataInExport::stampBytes(bool completed)
{
    QFile in(m_fileName);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<RawLayout> layout = rawLayout(in.read(64 * 1024));
    if (!layout)
        return std::nullopt;
    const QByteArray flag = completed ? "True" : "False";
    const auto [plain, stamped] = rawDigests(in, *layout, flag);
    if (ScrambleAndEncode(plain, m_key) != layout->hase)
        return std::nullopt;
    QSaveFile out(m_fileName);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    in.seek(0);
    const QByteArray head = in.read(layout->haseLineTo);
    QByteArray bytes = head.left(layout->completedFrom) + flag
                       + head.mid(layout->completedTo, layout->haseLineFrom - layout->completedTo)
                       + "        <Hase>" + ScrambleAndEncode(stamped, m_key) + "</Hase>\r\n";
    bool written = true;
    for (; !bytes.isEmpty() && written; bytes = in.read(1 << 20))
        written = out.write(bytes) == bytes.size();
    if (!written || !out.commit())
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    return QString();
}

QString TPosDataInExport::stampFile(bool completed)
{
    // On its bytes when it is laid out as the export writes it: two quick readings.
    if (const std::optional<QString> done = stampBytes(completed))
        return *done;
    // The code of the stamped document first, then the document with it: two readings.
    QByteArray code;
    for (int pass = 0; pass < 2; ++pass) {
        QFile in(m_fileName);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件 \"%1\": %2").arg(m_fileName, in.errorString());
        QCryptographicHash md5(QCryptographicHash::Md5);
        QSaveFile out(m_fileName);
        bool written = true;
        if (pass == 1 && !out.open(QIODevice::WriteOnly))
            return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
        XmlDocumentWriter writer([&](const QByteArray &bytes) {
            if (pass == 0)
                md5.addData(bytes);
            else
                written = written && out.write(bytes) == bytes.size();
        });
        FileScan scan(&writer, false);
        scan.stampCompleted(completed);
        if (pass == 1)
            scan.writeCode(code);
        LimitedDevice limited(&in, in.size());
        if (readXmlStream(limited, scan) != XmlReadStatus::Ok || limited.exceeded())
            return QStringLiteral("无法读取文件 \"%1\"").arg(m_fileName);
        writer.finish();
        if (pass == 0) {
            code = ScrambleAndEncode(md5.result().toHex(), m_key);
        } else if (!written || !out.commit()) {
            return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
        }
    }
    return {};
}

TPosDataInExport::ImportResult TPosDataInExport::ImportInvoices(db::Connection &conn)
{
    if (!m_verified)
        throw std::logic_error("ImportInvoices needs a file that passed VerifyDataFile");
    ImportResult result;
    // The origins of the sending site the set holds, read once: a till that exchanges only by
    // file sends everything it has not uploaded each time, so most of a large file came in
    // before. Those documents are passed over unread in both readings.
    KnownOrigins known(conn);
    const auto recognise = recogniser(known);

    // First reading: every other document checked, nothing stored and no transaction held,
    // so that every refusal comes before anything is in. What each document was is kept as
    // a digest: a second reading stores only documents that are what was checked. The new
    // documents themselves are kept too while they are few, and then stored from here
    // without a second reading.
    QVector<QByteArray> checked;
    QVector<TransferDocument> held;
    bool allHeld = true;
    int presentBefore = 0;
    if (m_heldAll && &conn == m_receiving && unchangedSinceVerified()) {
        // Verified on this set a moment ago and unchanged since (its bytes give the code they
        // gave then): that reading kept the documents the set did not hold, which are
        // checked here as the first reading checks them.
        result.skipped = m_heldRecognised;
        OriginInserter inserter(conn, m_site, m_ownSite);
        KnownCodes codes;
        for (TransferDocument &d : m_held) {
            if (inserter.present(d) != 0) {
                ++presentBefore;
                continue;
            }
            if (!inserter.refusal().isEmpty()) {
                result.refused = inserter.refusal();
                return result;
            }
            if (const QString problem = codesProblem(conn, d, codes); !problem.isEmpty()) {
                result.refused = problem;
                return result;
            }
            held << std::move(d);
        }
        m_held.clear();
        m_heldAll = false;
    } else {
        OriginInserter inserter(conn, m_site, m_ownSite);
        KnownCodes codes;
        ScanOutcome outcome;
        result.refused = scanFile(
            [&](TransferDocument &d) -> QString {
                checked << documentDigest(d);
                if (inserter.present(d) != 0) {
                    ++presentBefore;
                    return {};
                }
                if (!inserter.refusal().isEmpty())
                    return inserter.refusal();
                if (const QString problem = codesProblem(conn, d, codes); !problem.isEmpty())
                    return problem;
                if (allHeld && held.size() < MaxHeldDocuments) {
                    held << d;
                } else {
                    allHeld = false;
                    held.clear();
                }
                return {};
            },
            &outcome, recognise);
        // Changed since it was verified: no longer the file that was asked about.
        if (result.refused.isEmpty() && outcome.code != m_code)
            result.refused = Tampered;
        if (!result.refused.isEmpty())
            return result;
        result.skipped = outcome.recognised;
    }

    // Stored a chunk at a time, each chunk its own short transaction, so that the
    // workstations' saves wait for one chunk at most. A document whose origin is recorded is
    // skipped: an import cut short (a failure, a kill) is completed by importing the same
    // file again, which adds exactly what is missing.
    ChunkedOriginStore store(conn, m_site, m_chunkDocuments, m_ownSite);
    store.setCheck([&]() -> ChunkedOriginStore::Check {
        // Looked up afresh: a code deleted since the first reading is refused, never stored
        // dangling.
        auto known = std::make_shared<KnownCodes>();
        return [&conn, known](TransferDocument &d) { return codesProblem(conn, d, *known); };
    });
    store.setAfterChunk([this](const QVector<TransferDocument> &, int chunks) {
        if (m_afterChunk)
            m_afterChunk(chunks);
    });
    if (allHeld) {
        result.skipped += presentBefore;
        for (TransferDocument &d : held) {
            result.refused = store.add(std::move(d));
            if (!result.refused.isEmpty())
                break;
        }
        held.clear();
    } else {
        // Second reading, of what was not held.
        int position = 0;
        ScanOutcome outcome;
        result.refused = scanFile(
            [&](TransferDocument &d) -> QString {
                if (position >= checked.size() || documentDigest(d) != checked.at(position))
                    return Tampered;
                ++position;
                return store.add(std::move(d));
            },
            &outcome, recognise);
        if (result.refused.isEmpty() && (position != checked.size() || outcome.code != m_code))
            result.refused = Tampered;
    }
    if (result.refused.isEmpty())
        result.refused = store.finish();
    result.inserted = store.result().inserted;
    result.skipped += store.result().present;
    result.renumbered = store.result().renumbered;
    result.conflicts = store.result().conflicts;
    result.unmatchedReversals = store.result().unmatchedReversals;
    // A file of many documents grows the line tables at once, faster than the server's own
    // analysis notices: the next reports plan on the tables as they are now.
    if (result.inserted >= LargeImportDocuments)
        db::refreshPlannerStatistics(conn);
    // Marked only with every document in: a file cut short stays importable.
    if (result.refused.isEmpty())
        result.stampError = stampFile(true);
    return result;
}

} // namespace pos
