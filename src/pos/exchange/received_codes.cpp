#include "pos/exchange/received_checks.h"

#include "db/connection.h"
#include "db/schema.h"
#include "documents/document_inputs.h"

namespace pos {

namespace {

// Whether `v` is the text `spelling` already: the document's rows are shared with the chunk
// they came in, and are copied only where a code takes the set's spelling.
bool spelledAs(const QVariant &v, const QString &spelling)
{
    return v.typeId() == QMetaType::QString
           && *static_cast<const QString *>(v.constData()) == spelling;
}

std::optional<documents::CheckFailure> codeFailure(db::Connection &conn, TransferDocument &d,
                                                   KnownCodes &known)
{
    const db::TableDef &header = headerTableDef();
    const db::TableDef &line = lineTableDef();
    static const int columns[] = {header.columnIndex(u"dwbm"), header.columnIndex(u"ckbm"),
                                  header.columnIndex(u"bmbm"), header.columnIndex(u"jsr"),
                                  header.columnIndex(u"xjyhbm"), header.columnIndex(u"kh")};
    static const int spbm = line.columnIndex(u"spbm");

    QStringList codes;
    codes.reserve(6);
    for (const int c : columns)
        codes << d.header.at(c).toString();
    const int djlx = d.djlx();
    if (djlx != known.lastDjlx || codes != known.lastCodes) {
        const QString key = QString::number(djlx) + QChar(0x1f) + codes.join(QChar(0x1f));
        auto found = known.headers.constFind(key);
        if (found == known.headers.constEnd()) {
            documents::DocumentHeader h;
            h.djlx = d.djlx();
            QString *typed[] = {&h.dwbm, &h.ckbm, &h.bmbm, &h.jsr, &h.xjyhbm};
            for (int i = 0; i < 5; ++i)
                *typed[i] = codes.at(i);
            h.extra.insert(QStringLiteral("kh"), codes.at(5));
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
    for (int i = 0; i < d.lines.size(); ++i) {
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

QString codesProblem(db::Connection &conn, TransferDocument &d, KnownCodes &known)
{
    if (const auto failure = codeFailure(conn, d, known))
        return refusal(documentName(d), failure->message.trimmed());
    return {};
}

} // namespace pos
