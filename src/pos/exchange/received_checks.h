#pragma once

#include "pos/exchange/transfer_documents.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
struct PipelinedStatement;
struct TableDef;
} // namespace db

namespace documents {
struct CheckFailure;
}

namespace pos {

// The checks a sale or return gets before a set stores it as received from a till, the same
// whichever way it came (a data file, the sync library's upload), with the same refusals:
// "无法导入, <type> <number> 的数据不符合要求: <what>". Nothing here is thrown for what a
// document holds.

// The most lines a document may have: a line number (hh) is a small integer.
constexpr int MaxDocumentLines = 32767;

// A document as a refusal names it: its type and number as the clerk at the till sees
// them, or its id in the file when it has no number.
QString documentName(int djlx, const QString &djbh, const QString &idText);
QString documentName(const TransferDocument &d);
QString refusal(const QString &document, const QString &what);

// Why `text` cannot stand in `column` ("dj 的值 \"1,5\" 无效或超出范围").
QString valueProblem(const db::ColumnDef &column, const QString &text);

// The dates a document may carry: none is refused, and so is a date beyond every period a
// clerk can choose (the far end that stands for "no end").
QString dateProblem(const QVariant &rq);

// The refusal of a header that is no till's document: an id that is not positive, a type
// other than a sale or a return, a date it may not carry; empty when it may be one.
QString headerProblem(const TransferDocument &d);

// The refusal of a document whose lines are not its own (a line naming another document, a
// line number twice) or whose amounts disagree (see inconsistency); empty when it is whole.
QString linesProblem(const TransferDocument &d);

// What disagrees in a document's amounts, in words; empty when they agree.
QString inconsistency(const TransferDocument &d);

// Every check of a document that needs no database, as a data file's reading makes them:
// each value as the file would carry it (the text a value is written as must give a value
// its column holds: a text within its width, a finite number in range, a date), then the
// header, the lines and the amounts, on the values the file would give. The refusal, or
// empty.
QString documentProblem(const TransferDocument &d);

// The codes a receiving set found already, as they were written and as the set spells them:
// many documents repeat a few codes. (On the server the rows found stay locked until the
// transaction that looked them up ends.)
struct KnownCodes
{
    QHash<QString, QStringList> headers;  // type and header codes -> their spellings
    QHash<QString, QString> goods;
    // The type and header codes of the document asked about before, and their spellings: a
    // till's documents name the same few one after another.
    int lastDjlx = -1;
    QStringList lastCodes, lastSpellings;

    // The spelling of goods `code` among the few looked up last, or nullptr: a till sells
    // its best sellers line after line, each compared here before it is hashed.
    const QString *recentGoods(const QString &code) const
    {
        for (const auto &[kept, spelling] : recent) {
            if (kept.size() == code.size() && !kept.isNull() && kept == code)
                return &spelling;
        }
        return nullptr;
    }
    // Notes `spelling` of `code` as looked up last; the spelling kept.
    const QString &noteGoods(const QString &code, const QString &spelling)
    {
        auto &slot = recent[nextRecent];
        nextRecent = (nextRecent + 1) % recent.size();
        slot = {code, spelling};
        return slot.second;
    }
    std::array<std::pair<QString, QString>, 8> recent;
    size_t nextRecent = 0;
};

// The codes of a document against the receiving set, as a save of the document layer looks
// them up: its partner, warehouse, handler, department, account and member card, its goods.
// The codes found take the spelling of the set's rows. The refusal, or empty.
QString codesProblem(db::Connection &conn, TransferDocument &d, KnownCodes &known);
// The reads codesProblem makes for `d` when it knows none of its codes yet, in their order:
// for a caller that reads them ahead (db::Connection::readAhead).
std::vector<db::PipelinedStatement> codeReads(const db::Connection &conn, const TransferDocument &d);

} // namespace pos
