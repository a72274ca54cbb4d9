#include "pos/exchange/received_checks.h"

#include "db/connection.h"
#include "db/schema.h"
#include "documents/document_inputs.h"

#include <array>

namespace pos {

namespace {

// Whether `v` is the text `spelling` already: the document's rows are shared with the chunk
// they came in, and are copied only where a code takes the set's spelling.
bool spelledAs(const QVariant &v, const QString &spelling)
{
    return v.typeId() == QMetaType::QString
           && *static_cast<const QString *>(v.constData()) == spelling;
}

// Whether `v` is, as a text, `text`: a value's text as toString() gives it, without a
// string made for a value that is one already.
bool textIs(const QVariant &v, const QString &text)
{
    return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) == text
                                            : v.toString() == text;
}

// The header columns of the codes a till's document names, in the order the checks take
// them: partner, warehouse, department, handler, account, member card; and the goods' column
// of its lines.
const std::array<int, 6> &codeColumns()
{
    const db::TableDef &header = headerTableDef();
    static const std::array<int, 6> columns{
        header.columnIndex(u"dwbm"), header.columnIndex(u"ckbm"), header.columnIndex(u"bmbm"),
        header.columnIndex(u"jsr"),  header.columnIndex(u"xjyhbm"), header.columnIndex(u"kh")};
    return columns;
}

int goodsColumn()
{
    static const int spbm = lineTableDef().columnIndex(u"spbm");
    return spbm;
}

// The header the document layer's checks take for a document of type `djlx` naming `codes`
// (in codeColumns()' order).
documents::DocumentHeader headerOfCodes(int djlx, const QStringList &codes)
{
    documents::DocumentHeader h;
    h.djlx = djlx;
    QString *typed[] = {&h.dwbm, &h.ckbm, &h.bmbm, &h.jsr, &h.xjyhbm};
    for (int i = 0; i < 5; ++i)
        *typed[i] = codes.at(i);
    h.extra.insert(QStringLiteral("kh"), codes.at(5));
    return h;
}

std::optional<documents::CheckFailure> codeFailure(db::Connection &conn, TransferDocument &d,
                                                   KnownCodes &known)
{
    const std::array<int, 6> &columns = codeColumns();
    const int spbm = goodsColumn();

    // A till's documents name the same few codes one after another: compared with those of
    // the document before first.
    const int djlx = d.djlx();
    bool asBefore = djlx == known.lastDjlx && known.lastCodes.size() == 6;
    for (int i = 0; asBefore && i < 6; ++i)
        asBefore = textIs(d.header.at(columns[i]), known.lastCodes.at(i));
    if (!asBefore) {
        QStringList codes;
        codes.reserve(6);
        for (const int c : columns)
            codes << d.header.at(c).toString();
        const QString key = QString::number(djlx) + QChar(0x1f) + codes.join(QChar(0x1f));
        auto found = known.headers.constFind(key);
        if (found == known.headers.constEnd()) {
            documents::DocumentHeader h = headerOfCodes(djlx, codes);
            // A till's document names no second warehouse or account (ckbm2).
            if (auto failure = documents::checkHeaderCodes(conn, h, QString()))
                return failure;
            found = known.headers.insert(key, {h.dwbm, h.ckbm, h.bmbm, h.jsr, h.xjyhbm,
                                               h.extra.value(QStringLiteral("kh")).toString()});
        }
        known.lastDjlx = djlx;
        known.lastCodes = codes;
        known.lastSpellings = *found;
    }
    const QStringList *found = &known.lastSpellings;
    for (int i = 0; i < 6; ++i) {
        if (!d.header.at(columns[i]).isNull() && !spelledAs(d.header.at(columns[i]), found->at(i)))
            d.header[columns[i]] = found->at(i);
    }

    // The goods: each line's code looked up once; the codes not known yet asked about
    // together, and spelled once they are known.
    QVector<int> unknownAt;
    for (int i = 0; i < d.lines.size(); ++i) {
        const QVariant &code = d.lines.at(i).at(spbm);
        // The text the variant holds, not a copy of it.
        QString copied;
        const QString &text = code.typeId() == QMetaType::QString
                                  ? *static_cast<const QString *>(code.constData())
                                  : (copied = code.toString());
        const QString *spelling = known.recentGoods(text);
        if (!spelling) {
            const auto found = known.goods.constFind(text);
            if (found != known.goods.constEnd())
                spelling = &known.noteGoods(text, *found);
        }
        if (!spelling)
            unknownAt << i;
        else if (!code.isNull() && !spelledAs(code, *spelling))
            d.lines[i][spbm] = *spelling;
    }
    if (unknownAt.isEmpty())
        return std::nullopt;
    QVector<documents::DocumentLine> unknown;
    for (const int i : unknownAt) {
        documents::DocumentLine dl;
        dl.spbm = d.lines.at(i).at(spbm).toString();
        unknown << dl;
    }
    const QVector<documents::DocumentLine> asWritten = unknown;
    if (auto failure = documents::checkGoodsCodes(conn, unknown))
        return failure;
    for (int k = 0; k < unknown.size(); ++k)
        known.goods.insert(asWritten.at(k).spbm, unknown.at(k).spbm);
    for (const int i : unknownAt) {
        const QVariant &code = d.lines.at(i).at(spbm);
        if (code.isNull())
            continue;
        const QString spelling = known.goods.value(code.toString());
        if (!spelledAs(code, spelling))
            d.lines[i][spbm] = spelling;
    }
    return std::nullopt;
}

} // namespace

std::vector<db::PipelinedStatement> codeReads(const db::Connection &conn,
                                              const TransferDocument &d)
{
    // The header and the goods as codeFailure hands them to the document layer's checks
    // when it knows none of their codes yet.
    QStringList codes;
    for (const int c : codeColumns())
        codes << d.header.at(c).toString();
    const documents::DocumentHeader h = headerOfCodes(d.djlx(), codes);
    QVector<documents::DocumentLine> lines;
    for (const QVariantList &l : d.lines) {
        documents::DocumentLine dl;
        dl.spbm = l.at(goodsColumn()).toString();
        lines << dl;
    }
    return documents::codeLookups(conn, h, QString(), lines);
}

QString codesProblem(db::Connection &conn, TransferDocument &d, KnownCodes &known)
{
    if (const auto failure = codeFailure(conn, d, known))
        return refusal(documentName(d), failure->message.trimmed());
    return {};
}

} // namespace pos
