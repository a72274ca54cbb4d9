#include "pos/exchange/data_file_scan.h"

#include "db/schema.h"
#include "pos/exchange/data_file_elements.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/received_checks.h"

#include <QHash>

namespace pos::detail {

namespace {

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

} // namespace

QDateTime parseCreateDate(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return t;
}

void FileScan::start(int depth, const QString &name,
                     const QVector<XmlElement::Attribute> &attributes)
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

void FileScan::end(int depth, const QString &text)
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

void FileScan::startDocumentPart(int depth, const QString &name,
                                 const QVector<XmlElement::Attribute> &attributes)
{
    if (depth == 2) {
        m_inDocument = false;
        m_linesDecide = false;
        m_lines.reset();
        m_deferred.clear();
        m_linesMet = 0;
        if (name != QLatin1String("Invoice")) {
            documentProblem = TPosDataInExport::BadStructure;
            return;
        }
        // A document the set holds is neither read nor checked: nothing of it is stored.
        // One whose header it holds with other lines, perhaps, is read for its lines.
        if (m_known) {
            switch (m_known->invoiceHeld(siteId.value_or(QString()).trimmed(), attributes)) {
            case KnownOrigins::Held::Yes:
                ++recognised;
                return;
            case KnownOrigins::Held::IfLines:
                m_linesDecide = true;
                m_lines.emplace();
                break;
            case KnownOrigins::Held::No:
                break;
            }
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
            m_name = documentName(text[1].toInt(), text[2], text[0]);
            fail(refusal(m_name, problem));
        } else {
            m_name = documentName(m_doc);
            if (!readOriginAttributes(attributes, m_doc, &problem))
                fail(refusal(m_name, problem));
            else
                fail(headerProblem(m_doc));
        }
        m_inDocument = m_linesDecide || documentProblem.isEmpty();
        return;
    }
    if (depth == 3 && m_inDocument)
        startLine(name, attributes);
}

void FileScan::startLine(const QString &name, const QVector<XmlElement::Attribute> &attributes)
{
    // No document has more lines than a line number tells apart: refused where the reader
    // meets the first beyond them, before its lines cost more memory.
    if (++m_linesMet > MaxDocumentLines) {
        documentProblem = refusal(m_name, QStringLiteral("行数超过 %1 行").arg(MaxDocumentLines));
        m_doc = TransferDocument();
        m_inDocument = false;
        return;
    }
    if (name != QLatin1String("Item")) {
        m_lines.reset();
        fail(TPosDataInExport::BadStructure);
        return;
    }
    if (m_lines) {
        // The values as the export layout's reader takes them for the digest.
        static const QString names[4] = {QStringLiteral("spbm"), QStringLiteral("sl"),
                                         QStringLiteral("dj"), QStringLiteral("je")};
        QString texts[4];
        for (const XmlElement::Attribute &a : attributes) {
            for (int i = 0; i < 4; ++i) {
                if (a.name.compare(names[i], Qt::CaseInsensitive) == 0)
                    texts[i] = a.value;
            }
        }
        if (!addLineTexts(*m_lines, texts[0], texts[1], texts[2], texts[3]))
            m_lines.reset();
    }
    QVariantList line;
    QString problem;
    if (!rowOf(attributes, lineTableDef(), &line, &problem)) {
        fail(refusal(m_name, QStringLiteral("第 %1 行的 ").arg(m_linesMet) + problem));
        return;
    }
    // A line written without its document's id belongs to the document it is in.
    if (line.at(0).isNull() || line.at(0).toLongLong() == 0)
        line[0] = m_doc.id();
    m_doc.lines.append(line);
}

void FileScan::fail(const QString &problem)
{
    if (problem.isEmpty())
        return;
    if (!m_linesDecide)
        documentProblem = problem;
    else if (m_deferred.isEmpty())
        m_deferred = problem;
}

void FileScan::finishDocument()
{
    m_inDocument = false;
    if (m_linesDecide) {
        m_linesDecide = false;
        // All it stores counts where its copies kept the digest of that: worked out only
        // for a document read without fault, which no other could be.
        if (m_known->copyHeld(m_lines ? m_lines->result() : QString(),
                              m_deferred.isEmpty() ? contentDigestOf(m_doc) : QString())) {
            ++recognised;
            m_doc = TransferDocument();
            return;
        }
        documentProblem = m_deferred;
    }
    if (!documentProblem.isEmpty())
        return;
    takeWhole();
}

void FileScan::takeDocument(TransferDocument &doc, const QString &name, const QString &problem)
{
    if (!problem.isEmpty()) {
        documentProblem = problem;
        return;
    }
    m_doc = std::move(doc);
    m_name = name;
    takeWhole();
}

void FileScan::takeWhole()
{
    // A second copy would be taken for a document present already and skipped.
    if (m_ids.contains(m_doc.id())) {
        documentProblem = refusal(m_name.isEmpty() ? documentName(m_doc) : m_name,
                                  QStringLiteral("id %1 在文件中出现了两次").arg(m_doc.id()));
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

} // namespace pos::detail
