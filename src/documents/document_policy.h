#pragma once

#include "core/balance_postings.h"
#include "documents/document_model.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace documents {

// What a rule of a document type works with: the saving connection (inside the save or
// reversal transaction for the postings) and the configuration.
struct PolicyContext
{
    db::Connection &conn;
    const DocumentSettings &settings;
};

// Whether postings are made for a save or for the red reversal of a saved document. A
// reversal posts the negated values of the reversal document.
enum class Direction { Save, Reversal };

// What the save check demands of a line's unit price.
enum class PriceRule {
    Any,
    NotNegative,  // "单价不能小于0。  " (stock documents)
    Positive,     // "单价不能小于等于0。  " (retail desks)
    // Not below 0, refused with NegativePriceMessage naming the line: the types that put
    // goods into stock at the price typed (purchases) or sell at the till.
    NotNegativeNamingLine,
};

// A line's unit price below 0 where the type refuses it by NotNegativeNamingLine: `row` is
// the line's row in the grid, from 1.
QString negativePriceMessage(int row, const QString &spbm);

// An item line whose amount is not above 0: its form has an amount and no price.
inline const QString ItemAmountMessage = QStringLiteral("金额不能小于等于0。  ");

// The parts of the save check that differ between document types; the order of the check
// is the same for all (DocumentService::check).
struct CheckRules
{
    QString partnerMessage;    // empty: the type has no partner to check
    QString warehouseMessage = QStringLiteral("仓库不能为空。  ");  // empty: no warehouse
    bool checksPayment = false;            // amount paid now: not below 0, needs an account
    // Where the message that the account is missing sends the focus.
    Field accountFailureField = Field::Account;
    // Department and handler checked by the switches that require them.
    bool checksDepartmentAndHandler = true;
    PriceRule priceRule = PriceRule::Any;  // what a line's unit price must be
    bool requiresLines = true;             // "没有录入入库商品。  " when no line has goods
    // Item lines (code `bm`, amount `je`, no quantity): a line's amount must be above 0
    // (ItemAmountMessage) in place of the quantity and price checks.
    bool itemLines = false;
    bool setsOutstanding = false;          // ye := je - sfje; a reversal then also has
                                           // ye := je - sfje, other types negate ye
};

// Thrown by a posting to refuse the whole save or reversal with a message of its own (an
// order line that is gone): the service rolls everything back and reports it as Refused.
class PostingRefused : public std::runtime_error
{
public:
    explicit PostingRefused(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The behaviour of one document type: its line table, its checks, the postings of each
// line and of the header, and how its red reversal is built. One object serves every
// document of its type; it keeps no state between calls.
//
// The postings run inside the service's transaction; they return false for a refusal
// (the whole transaction is rolled back) and throw db::DbError for a database failure.
class DocumentPolicy
{
public:
    virtual ~DocumentPolicy() = default;

    virtual int djlx() const = 0;
    // The line table; by default the one the type lists. Empty: a header-only type.
    virtual QString lineTable() const;
    virtual CheckRules checkRules() const = 0;

    // Defaults of a new header beyond the common ones (the sale's collection date).
    virtual void fillNewHeader(DocumentHeader &, const DocumentSettings &) const {}

    // Numbers the lines with goods (blank lines are never passed): hh 1..n by default.
    virtual void numberLines(QVector<DocumentLine> &lines) const;
    // Completes the header of a document that passed the line checks (a column that copies
    // another, say), right before the type's document check.
    virtual void completeHeader(DocumentHeader &) const {}

    // The line's share of the header total: the tax-inclusive amount of a goods line.
    virtual double lineTotal(const DocumentLine &line) const { return line.hsje; }

    // The type's arithmetic of a line with goods: computes the values the line derives from
    // what was entered, so that no caller's amounts are ever posted. By default a goods
    // line's (recalcLine at the price format, a discount of 0 or less meaning none and a
    // tax rate below 0 none).
    virtual void deriveLine(DocumentLine &line, const DocumentSettings &settings) const;

    // The master the header's second code `ckbm2` names: "ckbm" (a second warehouse) by
    // default, "xjyhbm" for a receiving account, empty when the type keeps none.
    virtual QString secondCodeMaster() const { return QStringLiteral("ckbm"); }
    // The master the item code `bm` of an item line names: "fybm" (expense items) or "sybm"
    // (income items); empty for a type whose lines name goods.
    virtual QString itemCodeMaster() const { return QString(); }

    // Whether the save check refuses the document while header field `field` is empty,
    // whatever else is entered (a code field the clerk must fill). By default the partner
    // and warehouse the rules name, and the department and handler the switches require
    // where the type checks them. A type whose own header check refuses an empty field
    // names that field too.
    virtual bool requiresField(Field field, const DocumentSettings &settings) const;

    // The type's own checks: of the header fields, right after the warehouse check; of a
    // line with goods, after its quantity check; of the whole document, after the totals.
    // A question answered No gives a failure without a message. The header fields' check
    // asks none: the save applies it again to what it is handed.
    virtual std::optional<CheckFailure> checkHeaderFields(PolicyContext &, const Document &) const
    {
        return std::nullopt;
    }
    virtual std::optional<CheckFailure> checkLine(PolicyContext &, const Document &, int) const
    {
        return std::nullopt;
    }
    virtual std::optional<CheckFailure> checkDocument(PolicyContext &, const Document &) const
    {
        return std::nullopt;
    }

    // Posts the lines with goods (blank lines are never passed) in their order. Returns the
    // index of the line whose posting refused, or nothing. By default each line is posted
    // by postLine and then lineExtras. On a server, where every line's posting is one stock
    // move (stockMove), the moves go together (core::PostStockMoves) and lineExtras follows
    // for each line before the first refused one: the same rows, values and refusal.
    virtual std::optional<int> postLines(PolicyContext &ctx, const DocumentHeader &header,
                                         const QVector<DocumentLine> &lines,
                                         Direction direction) const;
    // The line's posting when it is exactly one StockIn or StockOut (postLine then makes
    // it); nothing when the type posts otherwise. A type that overrides postLine of a type
    // with stock moves overrides this too (nothing sends its lines to postLine), or states
    // its further refusal by refusesShortStock.
    virtual std::optional<core::StockMove> stockMove(const DocumentHeader &,
                                                     const DocumentLine &, Direction) const
    {
        return std::nullopt;
    }
    // Whether a line is refused when its stock move leaves its warehouse row (or, for goods
    // costed by batch, its batch row) below zero or without a row: the till's checkout.
    virtual bool refusesShortStock(const DocumentHeader &, Direction) const { return false; }
    // A line's stock (or ledger) posting; false refuses.
    virtual bool postLine(PolicyContext &, const DocumentHeader &, const DocumentLine &,
                          Direction) const
    {
        return true;
    }
    // A line's other statements (price write-back, order linkage).
    virtual void lineExtras(PolicyContext &, const DocumentHeader &, const DocumentLine &,
                            Direction) const
    {}
    // The header's postings (partner, cash, member card), made after the lines.
    virtual void postHeader(PolicyContext &, const DocumentHeader &, Direction) const {}

    // Lines of the type that are no goods lines (the settlements of a payment or receipt),
    // posted and written by the type itself right after the header's postings, in the same
    // transaction. `lines` are every line of the document saved (`header` is then its own,
    // with its final id) or of the saved document being reversed (`header` is then the
    // reversal's). A returned message refuses the whole save or reversal.
    virtual std::optional<QString> postOtherLines(PolicyContext &, const DocumentHeader &,
                                                  const QVector<DocumentLine> &,
                                                  Direction) const
    {
        return std::nullopt;
    }

    // Takes back what postOtherLines wrote for the saved document `header` whose stored
    // lines are `lines`, and deletes those lines: the first half of a re-settlement, whose
    // second half posts the new lines with postOtherLines in the same transaction. A
    // returned message refuses the whole re-settlement; a type without such lines refuses.
    virtual std::optional<QString> withdrawOtherLines(PolicyContext &, const DocumentHeader &,
                                                      const QVector<DocumentLine> &) const
    {
        return QStringLiteral("这种单据不能重新结算。");
    }

    // The message of a refused line posting.
    virtual QString refusalMessage(const DocumentLine &line) const;

    // The reversal document's header and lines, built from the saved document. By default:
    // the business date, number, type, partner, warehouse, department, handler, account
    // and print format copied, summary "（红字反冲）", je and sfje negated, ye := je - sfje
    // (types without an outstanding amount: -ye), both flags set; the lines copy
    // everything but negate sl, je, zkje, sj, hsje and kpje.
    virtual DocumentHeader reversalHeader(const DocumentHeader &saved,
                                          const DocumentSettings &settings) const;
    virtual DocumentLine reversalLine(const DocumentLine &saved) const;
};

// The policy of document type `djlx`, nullptr when none is registered. The sales types
// (4, 5, 7, 8), purchase types (1, 2), supplier payments (3) and customer receipts (6) are
// built in; other types register theirs with
// registerPolicy.
const DocumentPolicy *policyFor(int djlx);
// Registers (or replaces) the policy of its type. Call at start-up, before documents of the
// type are checked or saved; the registry is not guarded for calls from several threads.
void registerPolicy(std::shared_ptr<const DocumentPolicy> policy);

// The summary of every reversal document.
inline const QString ReversalSummary = QStringLiteral("（红字反冲）");

} // namespace documents
