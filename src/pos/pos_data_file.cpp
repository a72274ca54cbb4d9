#include "pos/pos_data_file.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/planner_statistics.h"
#include "db/schema.h"
#include "documents/document_inputs.h"
#include "documents/document_policy.h"
#include "pos/document_origins.h"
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
    for (const db::ColumnDef &c : table.columns) {
        QString text;
        for (const XmlElement::Attribute &a : attributes) {
            if (a.name.compare(c.name, Qt::CaseInsensitive) == 0)
                text = a.value;
        }
        const std::optional<QVariant> v = columnValue(c, text);
        if (!v) {
            *problem = QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(c.name, text);
            return false;
        }
        row->append(*v);
    }
    return true;
}

int columnIndex(const db::TableDef &table, const char *name)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// What disagrees in a document, in words; empty when it is whole. A sale or return holds
// what a save of the document layer or the till's checkout stores: each line's amount its
// quantity times its price, its tax-inclusive amount its discounted amount plus tax, the
// header's amount the sum of those, and an open amount between nothing and the amount less
// what was paid at the sale (later receipts settle it further; a return mirrors a sale when
// its amounts are negative). The till shares its bill discount and the small change it
// drops out over the lines, so that they add up to the amount due.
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
    const auto fits = [](double a) { return core::fitsAmount(a); };
    const auto cents = [](double a) { return core::roundAmount(a); };
    const auto same = [&](double a, double b) { return fits(a) && fits(b) && cents(a) == cents(b); };
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    double total = 0;
    for (const QVariantList &l : d.lines) {
        const int hh = l.at(1).toInt();
        const double product = value(l, sl) * value(l, dj);
        if (!same(product, value(l, lineJe)))
            return QStringLiteral("第 %1 行的金额 %2 不等于数量乘单价")
                .arg(hh)
                .arg(money(value(l, lineJe)));
        if (!same(value(l, zkje) + value(l, sj), value(l, hsje)))
            return QStringLiteral("第 %1 行的含税金额 %2 不等于折后金额加税额")
                .arg(hh)
                .arg(money(value(l, hsje)));
        total += value(l, hsje);
    }
    if (!same(total, value(d.header, je)))
        return QStringLiteral("金额 %1 不等于各行含税金额之和 %2")
            .arg(money(value(d.header, je)), money(total));
    const double open = value(d.header, je) - value(d.header, sfje);
    const double rest = value(d.header, ye);
    if (!fits(open) || !fits(rest) || cents(rest) < qMin(0.0, cents(open))
        || cents(rest) > qMax(0.0, cents(open)))
        return QStringLiteral("未结金额 %1 不在 0 与金额减已付金额 %2 之间")
            .arg(money(rest), money(open));
    return {};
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

// The codes an import found already, as they were written and as the set spells them: a
// file repeats a few codes over many documents. (On the server the rows found stay locked
// until the import's transaction ends.)
struct KnownCodes
{
    QHash<QString, QStringList> headers;  // type and header codes -> their spellings
    QHash<QString, QString> goods;
};

// The codes of a document against the receiving set, as a save of the document layer looks
// them up: its partner, warehouse, handler, department, account and member card, its goods.
// The codes found take the spelling of the set's rows.
std::optional<documents::CheckFailure> checkCodes(db::Connection &conn, TransferDocument &d,
                                                  KnownCodes &known)
{
    const db::TableDef &header = headerTableDef();
    const db::TableDef &line = lineTableDef();
    static const int columns[] = {columnIndex(header, "dwbm"), columnIndex(header, "ckbm"),
                                  columnIndex(header, "bmbm"), columnIndex(header, "jsr"),
                                  columnIndex(header, "xjyhbm"), columnIndex(header, "kh")};
    static const int spbm = columnIndex(line, "spbm");

    QStringList codes;
    for (const int c : columns)
        codes << d.header.at(c).toString();
    const QString key = QString::number(d.djlx()) + QChar(0x1f) + codes.join(QChar(0x1f));
    auto found = known.headers.constFind(key);
    if (found == known.headers.constEnd()) {
        const documents::DocumentPolicy *policy = documents::policyFor(d.djlx());
        if (!policy)
            return documents::CheckFailure{QStringLiteral("djlx \"%1\"").arg(d.djlx())};
        documents::DocumentHeader h;
        h.djlx = d.djlx();
        QString *typed[] = {&h.dwbm, &h.ckbm, &h.bmbm, &h.jsr, &h.xjyhbm};
        for (int i = 0; i < 5; ++i)
            *typed[i] = codes.at(i);
        h.extra.insert(QStringLiteral("kh"), codes.at(5));
        if (auto failure = documents::checkHeaderCodes(conn, h, *policy))
            return failure;
        found = known.headers.insert(key, {h.dwbm, h.ckbm, h.bmbm, h.jsr, h.xjyhbm,
                                           h.extra.value(QStringLiteral("kh")).toString()});
    }
    for (int i = 0; i < 6; ++i) {
        if (!d.header.at(columns[i]).isNull())
            d.header[columns[i]] = found->at(i);
    }

    QVector<documents::DocumentLine> unknown;
    for (const QVariantList &l : d.lines) {
        const QString code = l.at(spbm).toString();
        if (!known.goods.contains(code)) {
            documents::DocumentLine dl;
            dl.spbm = code;
            unknown << dl;
        }
    }
    if (!unknown.isEmpty()) {
        const QVector<documents::DocumentLine> asWritten = unknown;
        if (auto failure = documents::checkGoodsCodes(conn, unknown))
            return failure;
        for (int i = 0; i < unknown.size(); ++i)
            known.goods.insert(asWritten.at(i).spbm, unknown.at(i).spbm);
    }
    for (QVariantList &l : d.lines) {
        if (!l.at(spbm).isNull())
            l[spbm] = known.goods.value(l.at(spbm).toString());
    }
    return std::nullopt;
}

// A document as a refusal names it: its type and number as the clerk at the till sees
// them, or its id in the file when it has no number.
QString documentName(int djlx, const QString &djbh, const QString &idText)
{
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
    const QString type = info && isTransferType(djlx) ? info->caption : QStringLiteral("单据");
    if (djbh.trimmed().isEmpty())
        return QStringLiteral("%1 (文件中的 id %2)").arg(type, idText);
    return type + QLatin1Char(' ') + djbh;
}

QString documentName(const TransferDocument &d)
{
    static const int djbh = columnIndex(headerTableDef(), "djbh");
    return documentName(d.djlx(), d.header.at(djbh).toString(), QString::number(d.id()));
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
        stream << d.origin->site << d.origin->id << d.origin->number;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString refusal(const QString &document, const QString &what)
{
    return QStringLiteral("无法导入, %1 的数据不符合要求: %2").arg(document, what);
}

// The dates a document may carry: none is refused, and so is a date beyond every period a
// clerk can choose (the far end that stands for "no end").
QString dateProblem(const QVariant &rq)
{
    const QDate d = rq.toDate();
    if (rq.isNull() || !d.isValid())
        return QStringLiteral("单据日期为空");
    if (d < QDate(1900, 1, 1) || d >= QDate(9999, 1, 1))
        return QStringLiteral("单据日期 %1 超出范围").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
    return {};
}

// One reading of a data file, a piece at a time: the integrity code of its document without
// the code, the values of its Info, and its documents one at a time, each checked as a whole
// and handed to `take` (which may refuse it). A stamp sets "Completed" as the stamp of the
// loaded tree does; `writeCode` adds that code as the Info's last element.
class FileScan : public XmlEvents
{
public:
    using Take = std::function<QString(TransferDocument &)>;

    FileScan(XmlDocumentWriter &out, bool readDocuments, Take take = {})
        : m_out(out), m_readDocuments(readDocuments), m_take(std::move(take))
    {
    }
    void stampCompleted(bool completed) { m_stamp = completed; }
    void writeCode(const QByteArray &code) { m_code = code; }

    QString rootName;
    bool haveInfo = false;
    bool haveContents = false;
    std::optional<QString> hase, createDate, siteId, completed;
    QString documentProblem;  // the first document that is not whole, or the first refused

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
        m_out.start(depth, name, attributes);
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
                m_out.end(depth, flagText(*m_stamp));
                return;
            }
        }
        if (depth == 1 && m_inInfo) {
            if (m_stamp && !m_completedSeen) {
                m_out.start(2, Completed, {});
                m_out.end(2, flagText(*m_stamp));
            }
            if (!m_code.isEmpty()) {
                m_out.start(2, Hase, {});
                m_out.end(2, QString::fromLatin1(m_code));
            }
            m_inInfo = false;
        }
        m_out.end(depth, text);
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
            m_doc = TransferDocument();
            m_lineNumbers.clear();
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
            static const int rq = columnIndex(headerTableDef(), "rq");
            if (m_doc.id() <= 0)
                documentProblem = refusal(m_name, QStringLiteral("id 不是正数"));
            else if (!isTransferType(m_doc.djlx()))
                documentProblem = refusal(
                    m_name, QStringLiteral("单据类型 %1 不是销售单或销售退货单").arg(m_doc.djlx()));
            else if (const QString date = dateProblem(m_doc.header.at(rq)); !date.isEmpty())
                documentProblem = refusal(m_name, date);
            else
                m_inDocument = true;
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
        // A line carries its document's id; one that names another document would end up
        // under a header it does not belong to.
        if (line.at(0).isNull() || line.at(0).toLongLong() == 0)
            line[0] = m_doc.id();
        if (line.at(0).toLongLong() != m_doc.id()) {
            documentProblem = refusal(m_name, QStringLiteral("第 %1 行属于另一张单据 (id %2)")
                                                  .arg(line.at(1).toLongLong())
                                                  .arg(line.at(0).toLongLong()));
            return;
        }
        const qlonglong hh = line.at(1).toLongLong();
        if (m_lineNumbers.contains(hh)) {
            documentProblem = refusal(m_name, QStringLiteral("行号 %1 出现了两次").arg(hh));
            return;
        }
        m_lineNumbers.insert(hh);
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
        const QString broken = inconsistency(m_doc);
        if (!broken.isEmpty()) {
            documentProblem = refusal(m_name, broken);
            return;
        }
        if (m_take) {
            documentProblem = m_take(m_doc);
            m_stop = !documentProblem.isEmpty();
        }
        m_doc = TransferDocument();
    }

    XmlDocumentWriter &m_out;
    bool m_readDocuments;
    Take m_take;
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
    QSet<qlonglong> m_lineNumbers;
    QSet<qint64> m_ids;
};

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

    // A file no import would read is not written.
    const QByteArray bytes = documentBytes();
    if (bytes.size() > MaxFileBytes) {
        result.error = ExportTooLarge;
        return result;
    }
    // Nothing is marked: a file can be lost or refused on its way, so every export carries
    // every document not uploaded yet, and the receiving set's origins make a repeat
    // harmless.
    result.error = writeFile(m_fileName, bytes);
    if (result.error.isEmpty())
        result.documents = docs.size();
    return result;
}

QString TPosDataInExport::scanFile(const std::function<QString(TransferDocument &)> &take,
                                   ScanOutcome *outcome)
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return BadStructure;
    if (f.size() > MaxFileBytes)
        return TooLarge;
    QCryptographicHash md5(QCryptographicHash::Md5);
    XmlDocumentWriter hashed([&](const QByteArray &bytes) { md5.addData(bytes); });
    FileScan scan(hashed, true, take);
    bool utf8 = false;
    // A file that grows while it is read is cut at the limit and so refused whole.
    LimitedDevice limited(&f, MaxFileBytes);
    const XmlReadStatus status = readXmlStream(limited, scan, &utf8);
    if (limited.exceeded())
        return TooLarge;
    hashed.finish();
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = ScrambleAndEncode(md5.result().toHex(), m_key);
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome) {
        outcome->exportTime = parseCreateDate(*scan.createDate);
        outcome->siteId = *scan.siteId;
        const QString flag = scan.completed->left(1).toUpper();
        outcome->completed = flag == QLatin1String("T") || flag == QLatin1String("Y");
        outcome->code = code;
    }
    return problem;
}

TPosDataInExport::Verification TPosDataInExport::VerifyDataFile()
{
    Verification v;
    m_verified = false;
    ScanOutcome outcome;
    v.message = scanFile({}, &outcome);
    if (!v.message.isEmpty())
        return v;
    v.passed = true;
    v.exportTime = outcome.exportTime;
    v.siteId = outcome.siteId;
    v.completed = outcome.completed;
    m_site = outcome.siteId.trimmed();
    m_code = outcome.code;
    m_verified = true;
    return v;
}

QString TPosDataInExport::stampFile(bool completed)
{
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
        FileScan scan(writer, false);
        scan.stampCompleted(completed);
        if (pass == 1)
            scan.writeCode(code);
        LimitedDevice limited(&in, MaxFileBytes);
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
    // First reading: every document checked, nothing stored and no transaction held, so
    // that every refusal comes before anything is in. What each document was is kept as a
    // digest: the second reading stores only documents that are what was checked.
    QVector<QByteArray> checked;
    {
        OriginInserter inserter(conn, m_site, m_ownSite);
        KnownCodes known;
        ScanOutcome outcome;
        result.refused = scanFile(
            [&](TransferDocument &d) -> QString {
                checked << documentDigest(d);
                if (inserter.present(d) != 0)
                    return {};
                if (const auto failure = checkCodes(conn, d, known))
                    return refusal(documentName(d), failure->message.trimmed());
                return {};
            },
            &outcome);
        // Changed since it was verified: no longer the file that was asked about.
        if (result.refused.isEmpty() && outcome.code != m_code)
            result.refused = Tampered;
        if (!result.refused.isEmpty())
            return result;
    }

    // Second reading: stored a chunk at a time, each chunk its own short transaction, so
    // that the workstations' saves wait for one chunk at most. A document whose origin is
    // recorded is skipped: an import cut short (a failure, a kill) is completed by importing
    // the same file again, which adds exactly what is missing.
    ChunkedOriginStore store(conn, m_site, m_chunkDocuments, m_ownSite);
    store.setCheck([&]() -> ChunkedOriginStore::Check {
        // Looked up afresh: a code deleted since the first reading is refused, never stored
        // dangling.
        auto known = std::make_shared<KnownCodes>();
        return [&conn, known](TransferDocument &d) {
            if (const auto failure = checkCodes(conn, d, *known))
                return refusal(documentName(d), failure->message.trimmed());
            return QString();
        };
    });
    store.setAfterChunk([this](const QVector<TransferDocument> &, int chunks) {
        if (m_afterChunk)
            m_afterChunk(chunks);
    });
    int position = 0;
    ScanOutcome outcome;
    result.refused = scanFile(
        [&](TransferDocument &d) -> QString {
            if (position >= checked.size() || documentDigest(d) != checked.at(position))
                return Tampered;
            ++position;
            return store.add(std::move(d));
        },
        &outcome);
    if (result.refused.isEmpty())
        result.refused = store.finish();
    result.inserted = store.result().inserted;
    result.skipped = store.result().present;
    result.renumbered = store.result().renumbered;
    if (result.refused.isEmpty() && (position != checked.size() || outcome.code != m_code))
        result.refused = Tampered;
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
