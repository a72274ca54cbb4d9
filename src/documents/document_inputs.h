#pragma once

#include "documents/document_model.h"
#include "db/server_pipeline.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace documents {

class DocumentPolicy;

// What the document layer refuses before it posts anything: numbers that are no numbers or
// that their columns cannot hold, texts that do not fit their columns, and codes that name
// no master row. Shared by the save check and by the save itself, which trusts no caller.

// A code as the masters keep it: trailing blanks carry no meaning ("CK001 " is "CK001").
QString codeAsStored(const QString &code);
// Whether two codes name the same master row: equal after dropping trailing blanks and
// without regard to ASCII case, as both backends compare codes.
bool sameCode(const QString &a, const QString &b);

// Drops the trailing blanks of the header's codes and of the lines' goods codes.
void storeCodesAsMastersDo(Document &doc);

// A number as the operator enters it: finite ("请输入数字。") and held by its column (a
// quantity, price or unit cost column, or an amount column), else rangeMessage(label).
std::optional<QString> numberRefusal(double v, bool quantityColumn, const QString &label);

// The first number of the header or of a line with goods that is not finite ("请输入数字。")
// or that its column cannot hold (rangeMessage of its label). `derived` says whether the
// values the layer computes are looked at too (after they were computed) or only what the
// operator enters.
enum class NumberScope { Entered, All };
std::optional<CheckFailure> checkHeaderNumbers(const DocumentHeader &header, bool headerOnly);
std::optional<CheckFailure> checkLineNumbers(const DocumentLine &line, int index,
                                             NumberScope scope);
// The header total, as the layer computed it.
std::optional<CheckFailure> checkTotals(const DocumentHeader &header);

// The first text of the header, or of line `index`, longer than its column of `table`
// (characters, not UTF-16 units) or holding a character no backend stores (a NUL, half
// of a surrogate pair).
std::optional<CheckFailure> checkHeaderTexts(const DocumentHeader &header);
std::optional<CheckFailure> checkLineTexts(const DocumentLine &line, int index,
                                           const QString &lineTable);

// The first code of the header that names no master row (partner, warehouse, second
// warehouse or receiving account, department, handler, account). Empty codes are left to
// the type's rules. Each code found takes the spelling of its master row. Inside a saving
// transaction on the server the rows found stay locked against deletion until it ends.
std::optional<CheckFailure> checkHeaderCodes(db::Connection &conn, DocumentHeader &header,
                                             const DocumentPolicy &policy);
// The same, with the master of the second code `ckbm2` named (empty: the header keeps none).
std::optional<CheckFailure> checkHeaderCodes(db::Connection &conn, DocumentHeader &header,
                                             const QString &secondCodeMaster);
// The first line with goods whose goods code names no goods; the codes found take the
// spelling of their goods rows.
std::optional<CheckFailure> checkGoodsCodes(db::Connection &conn, QVector<DocumentLine> &lines);
// The reads that checkHeaderCodes and checkGoodsCodes make, in their order, for a save to
// read them ahead (db::Connection::readAhead).
std::vector<db::PipelinedStatement> codeLookups(const db::Connection &conn,
                                                const DocumentHeader &header,
                                                const DocumentPolicy &policy,
                                                const QVector<DocumentLine> &lines);
// The same, with the master of the second code named as checkHeaderCodes names it.
std::vector<db::PipelinedStatement> codeLookups(const db::Connection &conn,
                                                const DocumentHeader &header,
                                                const QString &secondCodeMaster,
                                                const QVector<DocumentLine> &lines);
// The first item line whose item code `bm` names no row of the type's item master
// (DocumentPolicy::itemCodeMaster); the codes found take the spelling of their rows.
std::optional<CheckFailure> checkItemCodes(db::Connection &conn, QVector<DocumentLine> &lines,
                                           const DocumentPolicy &policy);
// The same for line `index` alone.
std::optional<CheckFailure> checkItemCode(db::Connection &conn, DocumentLine &line, int index,
                                          const DocumentPolicy &policy);
// Every code of a document that came from outside (a data file) against this set: the
// header's codes, the member card, the goods and item codes of the lines, as the save looks
// them up. The first code this set lacks, naming it; the codes found take the spelling of
// their rows. For a document of a type without a policy the failure is NoPolicyMessage.
std::optional<CheckFailure> checkDocumentCodes(db::Connection &conn, Document &doc);

// Our texts.
inline const QString NotANumberMessage = QStringLiteral("请输入数字。");
QString rangeMessage(const QString &label);
QString unknownCodeMessage(const QString &label, const QString &code);
QString unknownGoodsMessage(const QString &spbm);

} // namespace documents
