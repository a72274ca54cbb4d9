#include "pos/exchange/pos_data_file.h"

#include "core/document_types.h"
#include "core/gbk.h"
#include "core/numeric.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/planner_statistics.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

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

// A column's value of the row at hand as the file writes it (columnText of the value as
// read), escaped, straight from the database's bytes.
void appendColumnText(QByteArray &out, const db::ColumnDef &c, const db::RowStream &row, int i)
{
    if (row.isNull(i))
        return;
    switch (c.kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
        out += QByteArray::number(row.toInt64(i));
        return;
    case db::ColumnKind::Flag:
        out += row.toInt64(i) != 0 ? "True" : "False";
        return;
    case db::ColumnKind::Float:
    case db::ColumnKind::Amount:
    case db::ColumnKind::Decimal4:
        out += QByteArray::number(row.toDouble(i), 'f', QLocale::FloatingPointShortest);
        return;
    case db::ColumnKind::Date:
        if (const QDate d = row.toDate(i); d.isValid())
            out += d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return;
    case db::ColumnKind::Text:
    case db::ColumnKind::Char:
        appendXmlTextUtf8(out, row.text(i), row.textSize(i));
        return;
    default:
        appendXmlText(out, columnText(c, normalizedValue(c, row.toString(i))));
        return;
    }
}

// One read snapshot for the statements of an export: its headers, lines and origins are of
// one state of the set, and on a server their cursors live side by side in it.
class SnapshotScope
{
public:
    explicit SnapshotScope(db::Connection &conn) : m_conn(conn), m_open(conn.beginReadSnapshot()) {}
    ~SnapshotScope()
    {
        if (m_open)
            m_conn.endReadSnapshot();
    }
    SnapshotScope(const SnapshotScope &) = delete;
    SnapshotScope &operator=(const SnapshotScope &) = delete;

private:
    db::Connection &m_conn;
    bool m_open;
};

// The export's file written as its rows are read, in the layout writeXmlDocument gives the
// export's document (the one rawLayout recognises): never whole in memory, through a save
// file, so that an export that fails leaves the file that was there. The integrity code's
// digest is taken as the bytes go out; the code, always of the same length, is put in its
// place once the last byte is out.
class StreamedDataFile
{
public:
    StreamedDataFile(const QString &fileName, quint16 key) : m_file(fileName), m_key(key) {}

    QString error() const
    {
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_file.fileName(), m_file.errorString());
    }
    bool open() { return m_file.open(QIODevice::WriteOnly); }

    // The declaration and Info, not yet "Completed", with room for the code.
    void writeHead(const QString &createDate, const QString &siteId)
    {
        m_bytes += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<POSDATA>\r\n    <Info>\r\n";
        const auto text = [this](const char *name, const QString &value) {
            m_bytes += "        <";
            m_bytes += name;
            m_bytes += '>';
            appendXmlText(m_bytes, value);
            m_bytes += "</";
            m_bytes += name;
            m_bytes += ">\r\n";
        };
        text("CreateDate", createDate);
        text("SiteID", siteId);
        text("Completed", QStringLiteral("False"));
        // The code is of the document without it.
        m_md5.addData(m_bytes);
        m_codeAt = m_bytes.size() + 14;
        m_bytes += "        <Hase>" + QByteArray(CodeLength, 'A') + "</Hase>\r\n";
        m_written = m_file.write(m_bytes) == m_bytes.size();
        m_bytes = "    </Info>\r\n    <Contents>\r\n";
    }

    QByteArray &bytes() { return m_bytes; }
    // Hands on what is written so far once it is large enough; false once writing failed.
    bool flushed(qsizetype atLeast = 1 << 20)
    {
        if (m_bytes.size() >= atLeast && m_written) {
            m_md5.addData(m_bytes);
            m_written = m_file.write(m_bytes) == m_bytes.size();
            m_bytes.clear();
        }
        return m_written;
    }

    // The end of the document, the code in its place, and the file in place of the old.
    bool finish()
    {
        m_bytes += "    </Contents>\r\n</POSDATA>\r\n";
        if (!flushed(0))
            return false;
        const QByteArray code = ScrambleAndEncode(m_md5.result().toHex(), m_key);
        return code.size() == CodeLength && m_file.seek(m_codeAt)
               && m_file.write(code) == code.size() && m_file.commit();
    }

private:
    // The integrity code's length whatever the document: 32 digits in 3-to-4 groups.
    static constexpr int CodeLength = 43;
    QSaveFile m_file;
    quint16 m_key;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
    QByteArray m_bytes;
    qint64 m_codeAt = 0;
    bool m_written = false;
};

// The names of a table's columns, each as it opens its attribute (` name="`).
QVector<QByteArray> attributeOpenings(const db::TableDef &t)
{
    QVector<QByteArray> names;
    for (const db::ColumnDef &c : t.columns)
        names << ' ' + c.name.toLatin1() + "=\"";
    return names;
}

QString selectedColumns(const db::TableDef &t)
{
    QStringList names;
    for (const db::ColumnDef &c : t.columns)
        names << c.name;
    return names.join(QLatin1String(", "));
}

void appendRow(QByteArray &out, const db::TableDef &t, const QVector<QByteArray> &openings,
               const db::RowStream &row)
{
    for (int i = 0; i < t.columns.size(); ++i) {
        out += openings.at(i);
        appendColumnText(out, t.columns.at(i), row, i);
        out += '"';
    }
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

// The longest value any column of the file can take, in characters: the widest text, with
// room for any number, date or integrity code the export writes.
int longestValue()
{
    int longest = 64;
    for (const db::TableDef *t : {&headerTableDef(), &lineTableDef(),
                                  db::findAccountTable(QStringLiteral("djly"))}) {
        for (const db::ColumnDef &c : t->columns) {
            if (c.kind == db::ColumnKind::Text || c.kind == db::ColumnKind::Char)
                longest = qMax(longest, c.width);
        }
    }
    return longest;
}

// Follows the bytes of a file and tells when an attribute value or an element's text runs
// longer than any value the file carries, or a tag longer than any row: the reading ends
// there, before the XML reader holds the whole of it. GBK continues no character with a
// byte below 0x40, so the markup is told apart by its bytes alone.
class ValueLengths
{
public:
    ValueLengths() : m_longest(longestValue()) {}

    // False once the byte makes a value, a text or a tag too long.
    bool take(uchar c)
    {
        switch (m_state) {
        case In::Text:
            if (c == '<') {
                m_state = In::Tag;
                m_tag = 0;
                return true;
            }
            return counted(c);
        case In::Tag:
            if (m_tag == 0 && (c == '!' || c == '?'))
                m_state = In::Markup;
            else if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = In::Value;
                m_chars = 0;
            } else if (c == '>') {
                m_state = In::Text;
                m_chars = 0;
                m_trail = m_reference = false;
            }
            return ++m_tag <= LongestTag;
        case In::Markup:
            if (c == '>') {
                m_state = In::Text;
                m_chars = 0;
            }
            return ++m_tag <= LongestTag;
        case In::Value:
            if (c == m_quote) {
                m_state = In::Tag;
                m_trail = m_reference = false;
            } else if (!counted(c)) {
                return false;
            }
            return ++m_tag <= LongestTag;
        }
        return true;
    }

private:
    // Longer tags are no row's: a row's values at their widest, each character written as
    // a reference, come to a fraction of this.
    static constexpr int LongestTag = 256 * 1024;
    enum class In { Text, Tag, Value, Markup };

    // A byte of a value or text: false once it holds more characters than any column.
    bool counted(uchar c)
    {
        if (m_trail) {  // the second byte of a GBK character
            m_trail = false;
            return true;
        }
        if (m_reference) {  // a reference counts as the one character it stands for
            m_reference = c != ';';
            return ++m_referenceBytes <= 10;  // "#1114111", the longest a file may hold
        }
        m_trail = c >= 0x81;
        m_reference = c == '&';
        m_referenceBytes = 0;
        return ++m_chars <= m_longest;
    }

    int m_longest;
    In m_state = In::Text;
    uchar m_quote = 0;
    int m_tag = 0;
    int m_chars = 0;
    bool m_trail = false;
    bool m_reference = false;
    int m_referenceBytes = 0;
};

// Hands on at most `limit` bytes of `in`; reading past them ends the reading and is noted.
// Guarding the values' lengths (ValueLengths), a value too long ends it too.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(QIODevice *in, qint64 limit, bool guardValues = false) : m_in(in), m_left(limit)
    {
        if (guardValues)
            m_lengths.emplace();
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool exceeded() const { return m_exceeded; }
    bool valueTooLong() const { return m_tooLong; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_exceeded || m_tooLong)
            return 0;
        const qint64 n = m_in->read(data, qMin(maxSize, m_left + 1));
        if (n > m_left) {
            m_exceeded = true;
            return 0;
        }
        if (n > 0)
            m_left -= n;
        for (qint64 i = 0; m_lengths && i < n; ++i) {
            if (!m_lengths->take(uchar(data[i]))) {
                m_tooLong = true;
                return i;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_in;
    qint64 m_left;
    std::optional<ValueLengths> m_lengths;
    bool m_exceeded = false;
    bool m_tooLong = false;
};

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

// Whether the two bytes are one GBK character that reads back as the same two bytes, as
// readXmlStream's check of the whole text requires of them.
bool gbkPair(uchar lead, uchar trail)
{
    static const std::vector<bool> pairs = [] {
        std::vector<bool> ok(0x80 * 0x100, false);
        // One converter each way for the 24,000 pairs: making one costs far more than a pair.
        QStringDecoder decoder = core::gbkDecoder();
        QStringEncoder encoder = core::gbkEncoder();
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                QByteArray bytes(2, char(lead));
                bytes[1] = char(trail);
                const QString text = decoder.decode(bytes);
                ok[size_t((lead - 0x80) * 0x100 + trail)] = QByteArray(encoder.encode(text)) == bytes;
            }
        }
        return ok;
    }();
    return lead > 0x80 && pairs[size_t((lead - 0x80) * 0x100 + trail)];
}

bool xmlChar(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference (`text` without its & and ;) stands for; 0 for none the file may
// hold.
quint32 referenced(QByteArrayView text)
{
    static const std::pair<const char *, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto &[name, c] : named) {
        if (text == name)
            return quint32(c);
    }
    if (text.size() < 2 || text.size() > 8 || text.at(0) != '#')
        return 0;
    quint32 value = 0;
    for (const char d : text.sliced(1)) {
        if (d < '0' || d > '9')
            return 0;
        value = value * 10 + quint32(d - '0');
    }
    return xmlChar(value) ? value : 0;
}

// The closing quote of a value from `p` on, the value as the export writes one: characters
// GBK holds, the five entities and character references, no markup and no raw line break or
// control character. Nothing for anything else.
const char *valueEnd(const char *p, const char *end)
{
    enum : uchar { Plain, Quote, Reference, Wide, Refused };
    static const std::array<uchar, 256> kinds = [] {
        std::array<uchar, 256> k{};
        for (int c = 0; c < 256; ++c) {
            k[size_t(c)] = c >= 0x80                                          ? Wide
                           : c < 0x20 || c == '<' || c == '>' || c == '\'' ? Refused
                                                                              : Plain;
        }
        k['"'] = Quote;
        k['&'] = Reference;
        return k;
    }();
    while (p < end) {
        while (kinds[uchar(*p)] == Plain && ++p < end) {
        }
        if (p == end)
            break;
        switch (kinds[uchar(*p)]) {
        case Plain:
            ++p;
            break;
        case Quote:
            return p;
        case Wide:
            if (end - p < 2 || !gbkPair(uchar(*p), uchar(p[1])))
                return nullptr;
            p += 2;
            break;
        case Reference: {
            const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(qMin<qsizetype>(end - p, 10))));
            if (!semi || referenced(QByteArrayView(p + 1, semi)) == 0)
                return nullptr;
            p = semi + 1;
            break;
        }
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// A value as the XML reader gives it: GBK decoded, references resolved (valueEnd passed).
QString valueText(const char *p, const char *end)
{
    const bool ascii = std::all_of(p, end, [](char c) { return uchar(c) < 0x80; });
    const QString text = ascii ? QString::fromLatin1(p, end - p) : core::fromGbk(QByteArray(p, end - p));
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        const quint32 c = referenced(text.mid(i + 1, semi - i - 1).toLatin1());
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        i = semi;
    }
    return out;
}

// valueText into `out`, whose room a plain ASCII value reuses.
void readValueText(const char *p, const char *end, QString &out)
{
    const bool plain = std::all_of(p, end, [](char c) { return uchar(c) < 0x80 && c != '&'; });
    if (!plain) {
        out = valueText(p, end);
        return;
    }
    out.resize(end - p);
    QChar *d = out.data();
    for (; p != end; ++p, ++d)
        *d = QLatin1Char(*p);
}

// A quick fingerprint of a file's bytes, whatever pieces they come in: tells that a file
// changed since it was read. No check against a forger, which the integrity code is.
// Four words at a time, each mixed into a state of its own, so that the four multiplications
// go on side by side.
class Fingerprint
{
public:
    void add(QByteArrayView bytes)
    {
        m_length += bytes.size();
        const char *p = bytes.data();
        const char *end = p + bytes.size();
        // A block begun in the piece before finished first.
        for (; m_partial > 0 && m_partial < Block && p < end; ++p)
            m_block[m_partial++] = *p;
        if (m_partial == Block) {
            mix(m_block);
            m_partial = 0;
        }
        for (; end - p >= Block; p += Block)
            mix(p);
        for (; p < end; ++p)
            m_block[m_partial++] = *p;
    }
    quint64 value() const
    {
        quint64 v = quint64(m_length);
        for (const quint64 lane : m_lanes)
            v = (v ^ lane) * Prime;
        for (int i = 0; i < m_partial; ++i)
            v = (v ^ uchar(m_block[i])) * Prime;
        return v;
    }

private:
    static constexpr quint64 Prime = 0x100000001b3ULL;
    static constexpr int Block = 32;
    void mix(const char *block)
    {
        quint64 w[4];
        std::memcpy(w, block, sizeof w);
        for (int i = 0; i < 4; ++i) {
            m_lanes[i] = (m_lanes[i] ^ w[i]) * Prime;
            m_lanes[i] ^= m_lanes[i] >> 29;
        }
    }
    quint64 m_lanes[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                          0xc2b2ae3d27d4eb4fULL};
    qint64 m_length = 0;
    char m_block[Block] = {};
    int m_partial = 0;
};

// ` name="` as it opens an attribute of the export's, told at a line's place by two words'
// comparisons: a file of years has tens of millions of them.
class AttributeName
{
public:
    explicit AttributeName(const QByteArray &text) : m_text(text)
    {
        char bytes[16] = {}, mask[16] = {};
        for (qsizetype i = 0; i < text.size() && i < 16; ++i) {
            bytes[i] = text.at(i);
            mask[i] = char(0xFF);
        }
        std::memcpy(m_words, bytes, sizeof m_words);
        std::memcpy(m_masks, mask, sizeof m_masks);
    }
    qsizetype size() const { return m_text.size(); }
    // Whether the bytes from `p` on (up to `end`) begin with the name.
    bool at(const char *p, const char *end) const
    {
        if (end - p < size())
            return false;
        if (end - p < 16 || size() > 16)
            return std::memcmp(p, m_text.constData(), size_t(size())) == 0;
        quint64 w[2];
        std::memcpy(w, p, sizeof w);
        return ((w[0] & m_masks[0]) == m_words[0]) & ((w[1] & m_masks[1]) == m_words[1]);
    }

private:
    QByteArray m_text;
    quint64 m_words[2], m_masks[2];
};

// A data file read as the export lays it out, line by line, the Invoices the set holds
// passed over by their origin found with a byte scan: what it hands on to the XML reader is
// the file without them. Every byte is taken into the integrity code's digest, and into the
// digest of the file marked imported. Whatever is not laid out exactly as the export writes
// it (attributes in another order, an element over more lines, anything more) ends the
// reading as failed(): such a file is read whole as any other.
class ExportLayoutReader : public QIODevice
{
public:
    // Whether a document the set holds, from the attributes of its Invoice that tell it.
    using Held = std::function<bool(const QVector<XmlElement::Attribute> &)>;

    ExportLayoutReader(QIODevice &in, Held held) : m_in(in), m_held(std::move(held))
    {
        for (const db::ColumnDef &c : headerTableDef().columns)
            m_invoiceNames.emplace_back(' ' + c.name.toLatin1() + "=\"");
        const QStringList &origin = originAttributeNames();
        for (int i = 0; i < origin.size(); ++i)
            (i < 3 ? m_relayedNames : m_setNames).emplace_back(' ' + origin.at(i).toLatin1() + "=\"");
        // What KnownOrigins::containsInvoice tells a document by, beside its origin.
        for (const char *name : {"id", "djlx", "djbh", "rq", "dwbm", "je"})
            m_toldColumns.append({columnIndex(headerTableDef(), name), QString::fromLatin1(name)});
        for (const db::ColumnDef &c : lineTableDef().columns)
            m_itemNames.emplace_back(' ' + c.name.toLatin1() + "=\"");
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ExportLayoutReader() override
    {
        finish();
        waitForDigests();
    }
    // Ends the scanning of the bytes, wherever it is: called once the reader has read what
    // it wants, before anything else looks at the device read.
    void finish()
    {
        if (!m_scanner.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_scanner.join();
    }
    bool failed() const { return m_failed; }
    // Whether the reader took every line, up to the end of the file.
    bool complete() const { return m_done; }
    int recognised() const { return m_recognised; }
    // MD5 (hexadecimal) of the file without its Hase line, and of the same marked imported.
    QByteArray plainDigest()
    {
        finish();
        waitForDigests();
        return m_plain.result().toHex();
    }
    QByteArray stampedDigest()
    {
        finish();
        waitForDigests();
        return m_stamped.result().toHex();
    }
    quint64 fingerprint()
    {
        finish();
        return m_fingerprint.value();
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_started) {
            // The head alone first: the reader knows the file's site before any document.
            m_started = true;
            head();
            try {
                if (!m_failed)
                    m_scanner = std::thread([this] { scan(); });
            } catch (const std::system_error &) {
                m_failed = true;  // no thread to be had: the whole reading instead
            }
        } else {
            while (m_out.size() - m_outFrom < maxSize && !m_done && !m_failed)
                take();
        }
        if (m_failed)
            return 0;
        const qint64 n = qMin<qint64>(maxSize, m_out.size() - m_outFrom);
        std::memcpy(data, m_out.constData() + m_outFrom, size_t(n));
        m_outFrom += n;
        if (m_outFrom == m_out.size()) {
            m_out.clear();
            m_outFrom = 0;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State { Contents, Document, Tail, Done };
    // Longer lines are not the export's: no document's header or line comes near.
    static constexpr qsizetype MaxLine = 1 << 20;

    // The bytes are read and their layout checked on a thread of their own, a piece ahead
    // of the reader, who tells the documents the set holds: so that reading a year's origins
    // and telling each document by them go on while the lines are checked. A piece's lines
    // are handed over whole.
    struct Line
    {
        enum Kind { Invoice, OfDocument, Always };
        qsizetype from, to;  // in the piece's bytes, its CR LF included
        Kind kind;
        // An Invoice: where its values are among the piece's and how many, which of them is
        // its origin's first, and whether a received document's origin is among them.
        int values = 0, count = 0, origin = 0;
        bool received = false;
    };
    struct Piece
    {
        QByteArray bytes;
        std::vector<Line> lines;
        std::vector<std::pair<qsizetype, qsizetype>> values;  // Invoices' values in bytes
        bool failed = false;  // the layout is not the export's after the last line
        bool done = false;    // the root's end was the last line
    };
    // Pieces checked but not yet taken by the reader, at most this many.
    static constexpr size_t MaxPieces = 32;

    // Reads the next piece of the file after the bytes not yet looked at, straight into
    // the bytes the piece handed over will keep: no copy of it is made.
    bool more()
    {
        constexpr qsizetype PieceBytes = 1 << 20;
        const qsizetype kept = m_buffer.size();
        QByteArray bytes(kept + PieceBytes, Qt::Uninitialized);
        std::memcpy(bytes.data(), m_buffer.constData(), size_t(kept));
        const qint64 n = qMax<qint64>(0, m_in.read(bytes.data() + kept, PieceBytes));
        bytes.truncate(kept + n);
        m_buffer = bytes;
        if (n == 0)
            return false;
        // The two digests are taken beside the reading, a few pieces behind it at most.
        digestLater(m_plain, m_digests[0], bytes, kept);
        digestLater(m_stamped, m_digests[1], bytes, kept);
        m_fingerprint.add(QByteArrayView(bytes).sliced(kept));
        return true;
    }
    using Pending = std::deque<std::shared_future<void>>;
    // Adds `bytes` from `from` on to `digest` once the pieces before them are in.
    static void digestLater(QCryptographicHash &digest, Pending &pending, QByteArray bytes,
                            qsizetype from)
    {
        std::shared_future<void> before = pending.empty() ? std::shared_future<void>() : pending.back();
        pending.push_back(std::async(std::launch::async, [&digest, before, piece = std::move(bytes),
                                                          from]() mutable {
                              if (before.valid())
                                  before.wait();
                              digest.addData(QByteArrayView(piece).sliced(from));
                              // Nothing held once done: the tasks before and the piece go.
                              before = {};
                              piece = {};
                          }).share());
        while (pending.size() > MaxPendingPieces) {
            pending.front().wait();
            pending.pop_front();
        }
    }
    void waitForDigests()
    {
        for (Pending &pending : m_digests) {
            for (; !pending.empty(); pending.pop_front())
                pending.front().wait();
        }
    }

    void head()
    {
        m_buffer = m_in.read(64 * 1024);
        m_fingerprint.add(m_buffer);
        const std::optional<RawLayout> l = rawLayout(m_buffer);
        const QByteArray infoEnd = "    </Info>\r\n    <Contents>\r\n";
        if (!l || m_buffer.indexOf(infoEnd, l->haseLineTo) != l->haseLineTo) {
            m_failed = true;
            return;
        }
        const qsizetype end = l->haseLineTo + infoEnd.size();
        m_plain.addData(QByteArrayView(m_buffer).first(l->haseLineFrom));
        m_stamped.addData(QByteArrayView(m_buffer).first(l->completedFrom));
        m_stamped.addData("True");
        m_stamped.addData(QByteArrayView(m_buffer).sliced(l->completedTo, l->haseLineFrom - l->completedTo));
        m_plain.addData(QByteArrayView(m_buffer).sliced(l->haseLineTo));
        m_stamped.addData(QByteArrayView(m_buffer).sliced(l->haseLineTo));
        m_out = m_buffer.left(end);
        m_from = end;
        m_state = State::Contents;
    }

    // Where the line from `from` on ends (its CR LF), or -1.
    qsizetype lineEnd(qsizetype from) const
    {
        const char *begin = m_buffer.constData();
        const char *end = begin + m_buffer.size();
        for (const char *p = begin + from; p < end;) {
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!cr || cr + 1 == end)
                return -1;
            if (cr[1] == '\n')
                return cr - begin;
            p = cr + 1;
        }
        return -1;
    }

    // The scanning thread: the bytes after the head a line at a time, handed over a piece of
    // whole lines at a time, until the end, a line not laid out as the export writes it, or
    // the reader's finish().
    void scan()
    {
        Piece piece;
        // Hands over the lines checked so far; false once the reader wants no more.
        const auto handOver = [&]() {
            // The piece keeps the bytes read, where its lines are placed; what is left of
            // them, a line begun, starts the bytes to come.
            piece.bytes = std::exchange(m_buffer, m_buffer.sliced(m_from));
            const bool wanted = put(std::exchange(piece, Piece()));
            m_from = 0;
            return wanted;
        };
        try {
            for (;;) {
                const qsizetype eol = lineEnd(m_from);
                if (eol < 0) {
                    if (!handOver())
                        return;
                    if (m_buffer.size() > MaxLine) {
                        piece.failed = true;
                        handOver();
                        return;
                    }
                    if (!more()) {
                        // The end of the file: right after the root's end, or not the export's.
                        if (m_state == State::Tail && m_buffer.isEmpty())
                            piece.done = true;
                        else
                            piece.failed = true;
                        handOver();
                        return;
                    }
                    continue;
                }
                if (!line(piece, m_from, eol, m_buffer.constData() + m_from,
                          m_buffer.constData() + eol)) {
                    piece.failed = true;
                    handOver();
                    return;
                }
                m_from = eol + 2;
                if (m_state == State::Done) {
                    if (m_from < m_buffer.size() || more())
                        piece.failed = true;  // more after the root
                    else
                        piece.done = true;
                    handOver();
                    return;
                }
            }
        } catch (...) {
            // Out of memory, say: the file is read the whole way instead, which says why.
            piece = Piece();
            piece.failed = true;
            put(std::move(piece));
        }
    }

    // The line [p, end) at `from` in the piece: noted in it, false when it is not the
    // export's.
    bool line(Piece &piece, qsizetype from, qsizetype to, const char *p, const char *end)
    {
        Line::Kind kind = Line::Always;
        switch (m_state) {
        case State::Contents:
            if (QByteArrayView(p, end) == "    </Contents>") {
                m_state = State::Tail;
            } else {
                kind = Line::Invoice;
                if (!invoice(piece, p, end))
                    return false;
            }
            break;
        case State::Document:
            kind = Line::OfDocument;
            if (QByteArrayView(p, end) == "        </Invoice>")
                m_state = State::Contents;
            else if (!row(p, end, "            <Item", m_itemNames, "></Item>", nullptr))
                return false;
            break;
        case State::Tail:
            if (QByteArrayView(p, end) != "</POSDATA>")
                return false;
            m_state = State::Done;
            break;
        default:
            return false;
        }
        if (kind == Line::Invoice) {
            piece.lines.back().from = from;
            piece.lines.back().to = to + 2;
        } else {
            piece.lines.push_back({from, to + 2, kind});
        }
        return true;
    }

    // Hands a piece to the reader, waiting while it has enough; false once it wants no more.
    bool put(Piece &&piece)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_pieces.size() < MaxPieces; });
        if (m_stop)
            return false;
        m_pieces.push_back(std::move(piece));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    // The reader's side: the next piece's lines, the documents the set holds left out.
    void take()
    {
        Piece piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_pieces.empty(); });
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        m_changed.notify_all();
        // The reader takes less than a piece at a time: what it took already goes before
        // more is added, so that what waits for it stays about a piece long.
        m_out.remove(0, m_outFrom);
        m_outFrom = 0;
        for (const Line &l : piece.lines) {
            bool pass = true;
            if (l.kind == Line::Invoice)
                pass = m_passDocument = !held(piece, l);
            else if (l.kind == Line::OfDocument)
                pass = m_passDocument;
            if (pass)
                m_out.append(piece.bytes.constData() + l.from, l.to - l.from);
        }
        m_failed = piece.failed;
        m_done = piece.done;
    }

    // ` name="value"` for each of `names` in order from `p` on; the values' bounds into
    // `values` (when given). False for anything else.
    static bool attributes(const char *&p, const char *end, const std::vector<AttributeName> &names,
                           std::vector<std::pair<const char *, const char *>> *values)
    {
        for (const AttributeName &name : names) {
            if (!name.at(p, end))
                return false;
            p += name.size();
            const char *close = valueEnd(p, end);
            if (!close)
                return false;
            if (values)
                values->emplace_back(p, close);
            p = close + 1;
        }
        return true;
    }

    // A line `start`, the attributes `names`, and `close`.
    static bool row(const char *p, const char *end, QByteArrayView start,
                    const std::vector<AttributeName> &names, QByteArrayView close,
                    std::vector<std::pair<const char *, const char *>> *values)
    {
        if (!QByteArrayView(p, end).startsWith(start))
            return false;
        p += start.size();
        return attributes(p, end, names, values) && QByteArrayView(p, end) == close;
    }

    // An Invoice's line, its values noted in the piece for the reader.
    bool invoice(Piece &piece, const char *p, const char *end)
    {
        const char *const line = p;
        const QByteArrayView start = "        <Invoice";
        if (!QByteArrayView(p, end).startsWith(start))
            return false;
        p += start.size();
        m_values.clear();
        if (!attributes(p, end, m_invoiceNames, &m_values))
            return false;
        // The origin's attributes: those of a received document all or none, then the set
        // it was first made in, where that is known.
        const size_t origin = m_values.size();
        const bool received = m_relayedNames.front().at(p, end);
        if (received && !attributes(p, end, m_relayedNames, &m_values))
            return false;
        const bool set = m_setNames.front().at(p, end);
        if (set && !attributes(p, end, m_setNames, &m_values))
            return false;
        const QByteArrayView rest(p, end);
        const bool whole = rest == "></Invoice>";
        if (!whole && rest != ">")
            return false;
        Line l{0, 0, Line::Invoice};
        l.values = int(piece.values.size());
        l.count = int(m_values.size());
        l.origin = int(origin);
        l.received = received;
        // By their place in the line.
        for (const auto &[from, to] : m_values)
            piece.values.emplace_back(from - line, to - line);
        piece.lines.push_back(l);
        if (!whole)
            m_state = State::Document;
        return true;
    }

    // Whether the set holds the document whose Invoice is `l`.
    bool held(const Piece &piece, const Line &l)
    {
        // What tells the document: where it was first made, and what it holds.
        // Each value is read into the string the Invoice before left there, whose room it
        // reuses: a file of years is passed over without a string made per value.
        const char *const line = piece.bytes.constData() + l.from;
        qsizetype told = 0;
        const auto tell = [&](const QString &name, int i) {
            if (m_told.size() == told)
                m_told.append({name, QString()});
            XmlElement::Attribute &a = m_told[told++];
            if (a.name.constData() != name.constData())
                a.name = name;
            const auto &[from, to] = piece.values[size_t(l.values + i)];
            readValueText(line + from, line + to, a.value);
        };
        for (const auto &[column, name] : m_toldColumns)
            tell(name, column);
        const QStringList &names = originAttributeNames();
        for (int i = l.origin; i < l.count; ++i)
            tell(names.at(i - l.origin + (l.received ? 0 : 3)), i);
        m_told.resize(told);
        const bool held = m_held(m_told);
        m_recognised += held ? 1 : 0;
        return held;
    }

    QIODevice &m_in;
    Held m_held;
    std::vector<AttributeName> m_invoiceNames, m_relayedNames, m_setNames, m_itemNames;
    QVector<std::pair<int, QString>> m_toldColumns;  // header columns the origins need
    Fingerprint m_fingerprint;
    QCryptographicHash m_plain{QCryptographicHash::Md5};
    QCryptographicHash m_stamped{QCryptographicHash::Md5};
    // Pieces read but not yet in the digests, at most this many (of 1 MB) per digest.
    static constexpr size_t MaxPendingPieces = 16;
    Pending m_digests[2];

    // The scanning thread's, once it runs.
    std::thread m_scanner;
    QByteArray m_buffer;  // read, from m_from on not yet looked at
    qsizetype m_from = 0;
    State m_state = State::Contents;
    std::vector<std::pair<const char *, const char *>> m_values;

    // Between the two.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_pieces;
    bool m_stop = false;

    // The reader's.
    bool m_started = false;
    QByteArray m_out;  // for the reader, from m_outFrom on
    qsizetype m_outFrom = 0;
    QVector<XmlElement::Attribute> m_told;
    bool m_passDocument = true;
    bool m_failed = false;
    bool m_done = false;
    int m_recognised = 0;
};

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

// What a reading that passed found: the Info's values, the code, the documents held.
template<typename Outcome>
void takeOutcome(Outcome *outcome, const FileScan &scan, const QByteArray &code, int recognised)
{
    outcome->exportTime = parseCreateDate(*scan.createDate);
    outcome->siteId = *scan.siteId;
    const QString flag = scan.completed->left(1).toUpper();
    outcome->completed = flag == QLatin1String("T") || flag == QLatin1String("Y");
    outcome->code = code;
    outcome->recognised = recognised;
}

} // namespace

TPosDataInExport::TPosDataInExport(QString fileName, quint16 integrityKey)
    : m_fileName(std::move(fileName)), m_key(integrityKey)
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

TPosDataInExport::ExportResult TPosDataInExport::ExportInvoices(db::Connection &conn,
                                                                const QString &siteId,
                                                                const QDateTime &now)
{
    ExportResult result;
    const db::TableDef &ht = headerTableDef();
    const db::TableDef &lt = lineTableDef();
    // The set's own documents carry its identity: made first if the set has none yet, which
    // is a write, before the reading's snapshot.
    const QString ownSet = db::accountSetIdentity(conn);
    // One statement per table, each in id order, read side by side: a till's backlog of
    // years is written as it is read, whatever its size.
    const QString unexported = QStringLiteral("SELECT id FROM prindx WHERE %1 AND UpLoadFlag = 0");
    SnapshotScope snapshot(conn);
    db::RowStream headers(conn, QStringLiteral("SELECT %1 FROM prindx WHERE %2"
                                               " AND UpLoadFlag = 0 ORDER BY id")
                                    .arg(selectedColumns(ht), transferTypesSql()));
    if (!headers.next())
        return result;
    db::RowStream origins(conn, QStringLiteral("SELECT id, zdbh, yid, ydjbh, ztid FROM djly"
                                               " WHERE yid > 0 AND id IN (%1) ORDER BY id")
                                    .arg(unexported.arg(transferTypesSql())));
    // The lines of each transfer type, from its own table, a stream per type.
    struct Lines
    {
        int djlx;
        std::unique_ptr<db::RowStream> rows;
        bool ahead = false;  // whether the stream stands on a row not yet taken
    };
    std::vector<Lines> lineStreams;
    for (const int djlx : {4, 5, 7, 8}) {
        Q_ASSERT(isTransferType(djlx));
        auto rows = std::make_unique<db::RowStream>(
            conn, QStringLiteral("SELECT %1 FROM %2 WHERE id IN (%3) ORDER BY id, hh")
                      .arg(selectedColumns(lt), lineTableOf(djlx),
                           unexported.arg(QStringLiteral("djlx = %1").arg(djlx))));
        const bool ahead = rows->next();
        lineStreams.push_back({djlx, std::move(rows), ahead});
    }
    bool originAhead = origins.next();

    StreamedDataFile out(m_fileName, m_key);
    if (!out.open()) {
        result.error = out.error();
        return result;
    }
    out.writeHead(createDateText(now), siteId);
    const QVector<QByteArray> headerNames = attributeOpenings(ht);
    const QVector<QByteArray> lineNames = attributeOpenings(lt);
    int written = 0;
    do {
        const qint64 id = headers.toInt64(0);
        QByteArray &bytes = out.bytes();
        bytes += "        <Invoice";
        appendRow(bytes, ht, headerNames, headers);
        // Where a document the set received was first made; the set's own, this set.
        TransferDocument told;
        while (originAhead && origins.toInt64(0) <= id) {
            if (origins.toInt64(0) == id)
                told.origin = documents::DocumentOrigin{origins.toString(1), origins.toInt64(2),
                                                        origins.toString(3), origins.toString(4)};
            originAhead = origins.next();
        }
        if (!told.origin)
            told.senderSet = ownSet;
        for (const XmlElement::Attribute &a : originAttributes(told)) {
            bytes += ' ' + a.name.toLatin1() + "=\"";
            appendXmlText(bytes, a.value);
            bytes += '"';
        }
        bytes += '>';
        const qint64 djlx = headers.toInt64(1);
        const auto stream = std::find_if(lineStreams.begin(), lineStreams.end(),
                                         [djlx](const Lines &l) { return l.djlx == djlx; });
        bool any = false;
        for (; stream->ahead && stream->rows->toInt64(0) <= id; stream->ahead = stream->rows->next()) {
            if (stream->rows->toInt64(0) < id)
                continue;
            bytes += any ? "            <Item" : "\r\n            <Item";
            any = true;
            appendRow(bytes, lt, lineNames, *stream->rows);
            bytes += "></Item>\r\n";
        }
        bytes += any ? "        </Invoice>\r\n" : "</Invoice>\r\n";
        if (!out.flushed()) {
            result.error = out.error();
            return result;
        }
        ++written;
        if (m_afterDocument)
            m_afterDocument(written);
    } while (headers.next());
    // Nothing is marked: a file can be lost or refused on its way, so every export carries
    // every document not uploaded yet, and the receiving set's origins make a repeat
    // harmless.
    if (!out.finish()) {
        result.error = out.error();
        return result;
    }
    result.documents = written;
    return result;
}

std::optional<QString> TPosDataInExport::scanExportLayout(QFile &f, const Take &take,
                                                          ScanOutcome *outcome,
                                                          const Recognise &recognise)
{
    LimitedDevice limited(&f, f.size());
    // Only the documents the set does not hold reach the scan.
    FileScan scan(nullptr, true, take);
    ExportLayoutReader reader(limited, [&](const QVector<XmlElement::Attribute> &told) {
        // The reader hands on the head, and the scan takes the file's site from it, before
        // the first document is looked at.
        return recognise && recognise(scan.siteId.value_or(QString()).trimmed(), told);
    });
    bool utf8 = false;
    const XmlReadStatus status = readXmlStream(reader, scan, &utf8);
    reader.finish();
    if (limited.exceeded())
        return Tampered;
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = ScrambleAndEncode(reader.plainDigest(), m_key);
    // Not laid out as the export writes it, or its code does not check out: the whole
    // reading tells why.
    if (reader.failed() || !reader.complete() || !scan.hase
        || QString::fromLatin1(code) != *scan.hase)
        return std::nullopt;
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome) {
        takeOutcome(outcome, scan, code, reader.recognised());
        outcome->stampedCode = ScrambleAndEncode(reader.stampedDigest(), m_key);
        outcome->fingerprint = reader.fingerprint();
        outcome->exportLayout = true;
    }
    return problem;
}

QString TPosDataInExport::scanFile(const Take &take, ScanOutcome *outcome,
                                   const Recognise &recognise,
                                   const std::function<void()> &restart)
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return BadStructure;
    // In the export's own layout the documents the set holds are passed over by their
    // origin, unread by the XML reader.
    if (m_layout != Layout::Other) {
        if (const std::optional<QString> done = scanExportLayout(f, take, outcome, recognise))
            return *done;
        // The verification read it in that layout: it changed since.
        if (m_layout == Layout::Export)
            return Tampered;
        if (restart)
            restart();
        if (!f.seek(0))
            return BadStructure;
    }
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
    // changed, and is refused whole; a value longer than any the file carries is refused
    // where it is met.
    LimitedDevice limited(&f, f.size(), true);
    const XmlReadStatus status = readXmlStream(limited, scan, &utf8);
    if (limited.exceeded())
        return Tampered;
    if (limited.valueTooLong() && status != XmlReadStatus::NotGbk)
        return BadStructure;
    hashed.finish();
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = rawCode ? *rawCode : ScrambleAndEncode(md5.result().toHex(), m_key);
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome)
        takeOutcome(outcome, scan, code, scan.recognised);
    return problem;
}

TPosDataInExport::Verification TPosDataInExport::VerifyDataFile()
{
    Verification v;
    m_verified = false;
    m_layout = Layout::Unknown;
    ScanOutcome outcome;
    std::optional<KnownOrigins> known;
    m_held.clear();
    m_heldAll = false;
    bool allHeld = true;
    Take hold;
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
    v.message = scanFile(hold, &outcome, known ? recogniser(*known) : Recognise(), [&] {
        m_held.clear();
        allHeld = true;
    });
    if (!v.message.isEmpty()) {
        m_held.clear();
        return v;
    }
    m_heldAll = m_receiving && allHeld && outcome.exportLayout;
    m_heldRecognised = outcome.recognised;
    v.passed = true;
    v.exportTime = outcome.exportTime;
    v.siteId = outcome.siteId;
    v.completed = outcome.completed;
    m_site = outcome.siteId.trimmed();
    m_code = outcome.code;
    m_stampedCode = outcome.stampedCode;
    m_fingerprint = outcome.fingerprint;
    m_layout = outcome.exportLayout ? Layout::Export : Layout::Other;
    m_verified = true;
    return v;
}

QString TPosDataInExport::writeStamped(QSaveFile &out) const
{
    QFile in(m_fileName);
    if (!in.open(QIODevice::ReadOnly))
        return Tampered;
    const QByteArray head = in.read(64 * 1024);
    const std::optional<RawLayout> l = rawLayout(head);
    if (!l || l->hase != m_code || m_stampedCode.isEmpty())
        return Tampered;
    if (!out.isOpen() && !out.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    // Copied as it is but for the flag and the code, whose digest the verification took;
    // the fingerprint of what is copied tells whether it is still the file verified.
    Fingerprint copied;
    copied.add(head);
    const QByteArray stamped = head.left(l->completedFrom) + "True"
                               + head.mid(l->completedTo, l->haseLineFrom - l->completedTo)
                               + "        <Hase>" + m_stampedCode + "</Hase>\r\n"
                               + head.mid(l->haseLineTo);
    bool written = out.write(stamped) == stamped.size();
    for (QByteArray piece = in.read(1 << 20); written && !piece.isEmpty(); piece = in.read(1 << 20)) {
        copied.add(piece);
        written = out.write(piece) == piece.size();
    }
    if (!written)
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    return copied.value() == m_fingerprint ? QString() : Tampered;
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
    // Read in the export's layout: copied once, under the code the verification worked out.
    if (completed && m_layout == Layout::Export && !m_stampedCode.isEmpty()) {
        QSaveFile out(m_fileName);
        const QString problem = writeStamped(out);
        if (problem == Tampered)
            return QStringLiteral("文件在导入期间被修改");
        if (!problem.isEmpty())
            return problem;
        return out.commit() ? QString()
                            : QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    }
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
    // The file marked imported, made before anything is stored when the verification kept
    // the documents: its copy is what tells that the file is still the one verified.
    std::optional<QSaveFile> stamped;
    bool fromHeld = m_heldAll && &conn == m_receiving;
    if (fromHeld) {
        stamped.emplace(m_fileName);
        const QString problem = writeStamped(*stamped);
        if (problem == Tampered) {
            result.refused = Tampered;
            return result;
        }
        if (!problem.isEmpty()) {
            // No copy to tell it: the file is read again below.
            stamped.reset();
            fromHeld = false;
        }
    }
    if (fromHeld) {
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
    if (result.refused.isEmpty() && stamped)
        result.stampError = stamped->commit()
                                ? QString()
                                : QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, stamped->errorString());
    else if (result.refused.isEmpty())
        result.stampError = stampFile(true);
    return result;
}

} // namespace pos
