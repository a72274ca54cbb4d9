#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/integrity_code.h"

#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/row_stream.h"
#include "db/schema.h"
#include "pos/exchange/data_file_elements.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/transfer_documents.h"

#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace pos {

using namespace detail;

namespace {

QString createDateText(const QDateTime &t)
{
    if (t.time() == QTime(0, 0))
        return t.date().toString(QStringLiteral("yyyy-MM-dd"));
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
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
               && m_file.write(code) == code.size() && db::commitReplacement(m_file);
    }

private:
    // The integrity code's length whatever the document: 32 digits in 3-to-4 groups.
    static constexpr int CodeLength = 43;
    QSaveFile m_file;
    quint16 m_key;
    Md5 m_md5;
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

void appendRow(QByteArray &out, const db::TableDef &t, const QVector<QByteArray> &openings,
               const db::RowStream &row)
{
    for (int i = 0; i < t.columns.size(); ++i) {
        out += openings.at(i);
        appendColumnText(out, t.columns.at(i), row, i);
        out += '"';
    }
}

} // namespace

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
    // The set's own documents carry the identity of the life they were made in: made first
    // if the set has none yet, which is a write, before the reading's snapshot.
    db::accountSetIdentity(conn);
    const db::SetIdentities ownSets(conn);
    // One statement per table, each in id order, read side by side: a till's backlog of
    // years is written as it is read, whatever its size.
    const QString unexported = QStringLiteral("SELECT id FROM prindx WHERE %1 AND UpLoadFlag = 0");
    SnapshotScope snapshot(conn);
    db::RowStream headers(conn, QStringLiteral("SELECT %1 FROM prindx WHERE %2"
                                               " AND UpLoadFlag = 0 ORDER BY id")
                                    .arg(ht.columnList(), transferTypesSql()));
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
                      .arg(lt.columnList(), lineTableOf(djlx),
                           unexported.arg(QStringLiteral("djlx = %1").arg(djlx))));
        const bool ahead = rows->next();
        lineStreams.push_back({djlx, std::move(rows), ahead});
    }
    bool originAhead = origins.next();
    // The originals of the reversals, to name the life that made one where another than
    // the reversal's did.
    db::RowStream reversals(conn, reversalOriginalsSql(unexported.arg(transferTypesSql())));
    bool reversalAhead = reversals.next();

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
            told.senderSet = ownSets.of(id);
        for (bool first = true; reversalAhead && reversals.toInt64(0) <= id;
             reversalAhead = reversals.next()) {
            if (reversals.toInt64(0) == id && std::exchange(first, false))
                told.originalSet = originalLifeOf(
                    ownSets, reversals.toInt64(1),
                    reversals.isNull(2) ? QVariant() : QVariant(reversals.toString(2)));
        }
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

} // namespace pos
