#pragma once

#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/transfer_documents.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

namespace pos {
class KnownOrigins;
}

namespace pos::detail {

QDateTime parseCreateDate(const QString &text);

// One reading of a data file, a piece at a time: the integrity code of its document without
// the code, the values of its Info, and its documents one at a time, each checked as a whole
// and handed to `take` (which may refuse it). A stamp sets "Completed" as the stamp of the
// loaded tree does; `writeCode` adds that code as the Info's last element.
class FileScan : public XmlEvents
{
public:
    using Take = std::function<QString(TransferDocument &)>;

    // `out` gets the document as the export would write it (nullptr: nobody needs it).
    // `known` tells the documents the set holds already (nullptr: none), which are passed
    // over unchecked: by the file's site and its header's attributes, or where those leave
    // it to the lines, by their goods, quantities, prices and amounts as well.
    FileScan(XmlDocumentWriter *out, bool readDocuments, Take take = {},
             KnownOrigins *known = nullptr)
        : m_out(out), m_readDocuments(readDocuments), m_take(std::move(take)), m_known(known)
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
               const QVector<XmlElement::Attribute> &attributes) override;
    void end(int depth, const QString &text) override;

    bool stopped() const override { return m_stop; }

    // Whether documents read elsewhere are still wanted: none before was refused.
    bool takesDocuments() const { return m_readDocuments && documentProblem.isEmpty() && !m_stop; }
    // Whether the documents read whole go anywhere (to a `take`).
    bool takesAny() const { return m_readDocuments && bool(m_take); }
    // A document of the file read elsewhere (from the bytes of the export's layout), whole,
    // taken as a document the XML reader read is; `problem`: the first thing wrong with it
    // (named `name`, or where that is empty by its header), which refuses the file.
    void takeDocument(TransferDocument &doc, const QString &name, const QString &problem);

private:
    static QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

    void startDocumentPart(int depth, const QString &name,
                           const QVector<XmlElement::Attribute> &attributes);
    void startLine(const QString &name, const QVector<XmlElement::Attribute> &attributes);
    void finishDocument();
    // The checks of a whole document that was read without fault, and its taking.
    void takeWhole();
    // What is wrong with the document being read: for one its lines decide, told only once
    // they tell it is not held.
    void fail(const QString &problem);

    XmlDocumentWriter *m_out;
    bool m_readDocuments;
    Take m_take;
    KnownOrigins *m_known;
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
    int m_linesMet = 0;  // its lines so far
    // Whether the set holds copies of its header, with lines of their own: then the digest
    // of its lines while every value of theirs reads, and the first thing wrong with it.
    bool m_linesDecide = false;
    std::optional<documents::LinesDigest> m_lines;
    QString m_deferred;
    static constexpr const char *idTypeNumber[3] = {"id", "djlx", "djbh"};
    QSet<qint64> m_ids;
};

// The file's verdict once read whole: empty when it passed.
QString verdict(XmlReadStatus status, bool readsAsUtf8, const FileScan &scan,
                const QByteArray &code);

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

} // namespace pos::detail
