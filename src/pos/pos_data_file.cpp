#include "pos/pos_data_file.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/schema.h"
#include "pos/document_origins.h"
#include "pos/transfer_documents.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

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
bool rowOf(const XmlElement &e, const db::TableDef &table, QVariantList *row, QString *problem)
{
    row->clear();
    for (const db::ColumnDef &c : table.columns) {
        QString text;
        for (const XmlElement::Attribute &a : e.attributes) {
            if (a.name.compare(c.name, Qt::CaseInsensitive) == 0)
                text = a.value;
        }
        const std::optional<QVariant> v = columnValue(c, text);
        if (!v) {
            *problem = QStringLiteral("%1 \"%2\"").arg(c.name, text);
            return false;
        }
        row->append(*v);
    }
    return true;
}

// Bytes that read as UTF-8 with characters beyond ASCII: a file saved in another encoding,
// whose GBK reading happened to succeed, so that only its code told it apart.
bool looksLikeUtf8(const QByteArray &bytes)
{
    bool beyondAscii = false;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            beyondAscii = true;
            break;
        }
    }
    if (!beyondAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

int columnIndex(const db::TableDef &table, const char *name)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The first value of a document that disagrees with the others, as "column \"value\"";
// empty when it is whole. A sale or return holds what a save of the document layer or the
// till's checkout stores: each line's amount its quantity times its price, its
// tax-inclusive amount its discounted amount plus tax, the header's amount the sum of
// those, and the open amount the amount less what was paid. (The till shares its bill
// discount and the small change it drops out over the lines, so that they add up to the
// amount due.)
QString inconsistency(const TransferDocument &d)
{
    const db::TableDef &header = headerTableDef();
    const db::TableDef &line = lineTableDef();
    static const int je = columnIndex(header, "je");
    static const int sfje = columnIndex(header, "sfje");
    static const int ye = columnIndex(header, "ye");
    static const int sl = columnIndex(line, "sl");
    static const int dj = columnIndex(line, "dj");
    static const int lineJe = columnIndex(line, "je");
    static const int zkje = columnIndex(line, "zkje");
    static const int sj = columnIndex(line, "sj");
    static const int hsje = columnIndex(line, "hsje");
    const auto value = [](const QVariantList &row, int i) { return row.at(i).toDouble(); };
    // Compared to the cent; what no amount column holds agrees with nothing.
    const auto same = [](double a, double b) {
        return core::fitsAmount(a) && core::fitsAmount(b)
            && core::roundAmount(a) == core::roundAmount(b);
    };
    const auto mismatch = [](const char *column, double v) {
        return QStringLiteral("%1 \"%2\"").arg(QLatin1String(column)).arg(v, 0, 'g', 17);
    };
    double total = 0;
    for (const QVariantList &l : d.lines) {
        if (!same(value(l, sl) * value(l, dj), value(l, lineJe)))
            return mismatch("je", value(l, lineJe));
        if (!same(value(l, zkje) + value(l, sj), value(l, hsje)))
            return mismatch("hsje", value(l, hsje));
        total += value(l, hsje);
    }
    if (!same(total, value(d.header, je)))
        return mismatch("je", value(d.header, je));
    if (!same(value(d.header, je) - value(d.header, sfje), value(d.header, ye)))
        return mismatch("ye", value(d.header, ye));
    return {};
}

QString writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(fileName, f.errorString());
    return {};
}

} // namespace

struct TPosDataInExport::Parsed
{
    QVector<TransferDocument> documents;
};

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
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM prindx WHERE UpLoadFlag = 0"
                                      " AND djlx IN (4, 5)"))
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
    db::runInWriteTransaction(conn, [&] {
        result = ExportResult();
        const QVector<TransferDocument> docs =
            readTransferDocuments(conn, QStringLiteral("UpLoadFlag = 0"));
        if (docs.isEmpty())
            return false;

        m_root = XmlElement(Root);
        XmlElement &info = m_root.add(Info);
        info.add(QStringLiteral("CreateDate"), createDateText(now));
        info.add(QStringLiteral("SiteID"), siteId);
        XmlElement &contents = m_root.add(Contents);
        for (const TransferDocument &d : docs) {
            addRow(contents, QStringLiteral("Invoice"), headerTableDef(), d.header);
            XmlElement &invoice = contents.children.back();
            for (const QVariantList &line : d.lines)
                addRow(invoice, QStringLiteral("Item"), lineTableDef(), line);
        }
        StampIntegrity(false);

        // A file no import would read is not written; nothing is marked.
        const QByteArray bytes = documentBytes();
        if (bytes.size() > MaxFileBytes) {
            result.error = ExportTooLarge;
            return false;
        }
        // The file is in place before anything is marked; a file that could not be
        // written marks nothing.
        result.error = writeFile(m_fileName, bytes);
        if (!result.error.isEmpty())
            return false;
        for (const TransferDocument &d : docs)
            conn.execute(QStringLiteral("UPDATE prindx SET UpLoadFlag = 1 WHERE id = ?"), {d.id()});
        result.documents = docs.size();
        return true;
    });
    return result;
}

TPosDataInExport::Verification TPosDataInExport::VerifyDataFile()
{
    Verification v;
    m_verified = false;
    m_parsed.reset();
    v.message = BadStructure;

    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    if (f.size() > MaxFileBytes) {
        v.message = TooLarge;
        return v;
    }
    const QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        v.message = TooLarge;
        return v;
    }
    XmlElement root;
    switch (readXmlDocument(bytes, &root)) {
    case XmlReadStatus::NotGbk:
        v.message = NotGbk;
        return v;
    case XmlReadStatus::Malformed:
        return v;
    case XmlReadStatus::Ok:
        break;
    }
    XmlElement *info = root.child(Info);
    if (root.name != Root || !info || !info->child(Hase))
        return v;
    const QString stored = info->child(Hase)->text;
    info->remove(Hase);
    const QByteArray code = integrityCode(writeXmlDocument(root), m_key);
    info->add(Hase, stored);
    if (QString::fromLatin1(code) != stored) {
        v.message = looksLikeUtf8(bytes) ? NotGbk : Tampered;
        return v;
    }

    const XmlElement *created = info->child(QStringLiteral("CreateDate"));
    const XmlElement *site = info->child(QStringLiteral("SiteID"));
    const XmlElement *completed = info->child(Completed);
    const QString flag = completed ? completed->text.left(1).toUpper() : QString();
    if (!created || !site || !root.child(Contents) || !parseCreateDate(created->text).isValid()
        || !(flag == QLatin1String("T") || flag == QLatin1String("Y")
             || flag == QLatin1String("F") || flag == QLatin1String("N")))
        return v;

    m_root = std::move(root);
    const QString problem = readDocuments();
    if (!problem.isEmpty()) {
        v.message = problem;
        return v;
    }
    v.passed = true;
    v.message.clear();
    v.exportTime = parseCreateDate(created->text);
    v.siteId = site->text;
    v.completed = flag == QLatin1String("T") || flag == QLatin1String("Y");
    m_verified = true;
    return v;
}

// Reads every document of the loaded file into rows of its tables; the text of the first
// value that does not fit, or an empty text.
QString TPosDataInExport::readDocuments()
{
    auto parsed = std::make_shared<Parsed>();
    const auto refuse = [](const QString &id, const QString &what) {
        return QStringLiteral("无法导入, 单据 %1 的数据不符合要求: %2").arg(id, what);
    };
    QSet<qint64> ids;
    for (const XmlElement &invoice : m_root.child(Contents)->children) {
        if (invoice.name != QLatin1String("Invoice"))
            return BadStructure;
        TransferDocument d;
        QString problem;
        if (!rowOf(invoice, headerTableDef(), &d.header, &problem)) {
            QString idText;
            for (const XmlElement::Attribute &a : invoice.attributes) {
                if (a.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
                    idText = a.value;
            }
            return refuse(idText, problem);
        }
        const QString id = QString::number(d.id());
        if (d.id() <= 0)
            return refuse(id, QStringLiteral("id"));
        if (!isTransferType(d.djlx()))
            return refuse(id, QStringLiteral("djlx \"%1\"").arg(d.djlx()));
        QSet<qlonglong> lineNumbers;
        for (const XmlElement &item : invoice.children) {
            QVariantList line;
            if (item.name != QLatin1String("Item"))
                return BadStructure;
            if (!rowOf(item, lineTableDef(), &line, &problem))
                return refuse(id, problem);
            // A line carries its document's id; one that names another document would
            // end up under a header it does not belong to.
            if (line.at(0).isNull() || line.at(0).toLongLong() == 0)
                line[0] = d.id();
            if (line.at(0).toLongLong() != d.id())
                return refuse(id, QStringLiteral("id \"%1\"").arg(line.at(0).toLongLong()));
            const qlonglong hh = line.at(1).toLongLong();
            if (lineNumbers.contains(hh))
                return refuse(id, QStringLiteral("hh \"%1\"").arg(hh));
            lineNumbers.insert(hh);
            d.lines.append(line);
        }
        if (!ids.contains(d.id())) {
            ids.insert(d.id());
        } else {
            // A second copy would be taken for a conflict and silently skipped.
            return refuse(id, QStringLiteral("id \"%1\"").arg(d.id()));
        }
        const QString broken = inconsistency(d);
        if (!broken.isEmpty())
            return refuse(id, broken);
        parsed->documents.append(d);
    }
    m_parsed = parsed;
    return {};
}

QString TPosDataInExport::fileSite() const
{
    const XmlElement *info = m_root.child(Info);
    const XmlElement *site = info ? info->child(QStringLiteral("SiteID")) : nullptr;
    return site ? site->text.trimmed() : QString();
}

TPosDataInExport::ImportResult TPosDataInExport::ImportInvoices(db::Connection &conn)
{
    if (!m_verified || !m_parsed)
        throw std::logic_error("ImportInvoices needs a file that passed VerifyDataFile");
    ImportResult result;
    db::runInWriteTransaction(conn, [&] {
        const OriginImport counts = insertByOrigin(conn, fileSite(), m_parsed->documents);
        result.inserted = counts.inserted;
        result.skipped = counts.present;
        result.renumbered = counts.renumbered;
        return true;
    });
    StampIntegrity(true);
    result.stampError = writeFile(m_fileName, documentBytes());
    return result;
}

} // namespace pos
