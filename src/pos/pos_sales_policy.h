#pragma once

#include "documents/sales_policies.h"

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace pos {

// The till's stock-out: takes `qty` of the goods out of warehouse `ckbm` (and out of the
// batch, for goods costed by batch) and refuses (false) when the warehouse or the batch would
// go below zero, whatever the account set's negative-stock switch says. Runs inside the
// caller's write transaction; a refusal leaves statements behind that the caller rolls back.
bool StockOutPos(db::Connection &conn, const QString &spbm, const QString &ckbm,
                 const QString &ph, const QDate &scrq, double unitCost, double qty);

// The rules by which the till saves a sale (4) or a sales return (5) through the document
// layer: the sales rules, except that a sale's stock-out never goes below zero, the cash
// account and warehouse of the till's settings must exist, and no question is asked (a
// till sells at its own prices, for cash). Its documents are reversed from the sales
// windows by the registered sales rules, like any other.
class PosSalesPolicy : public documents::SalesPolicy
{
public:
    explicit PosSalesPolicy(int djlx) : SalesPolicy(djlx) {}

    // The sales rules, with a price below 0 refused: the till sells at the price keyed in.
    documents::CheckRules checkRules() const override
    {
        documents::CheckRules rules = SalesPolicy::checkRules();
        rules.priceRule = documents::PriceRule::NotNegativeNamingLine;
        return rules;
    }

    std::optional<documents::CheckFailure> checkHeaderFields(
        documents::PolicyContext &ctx, const documents::Document &doc) const override;
    std::optional<documents::CheckFailure> checkLine(documents::PolicyContext &,
                                                     const documents::Document &,
                                                     int) const override
    {
        return std::nullopt;
    }
    std::optional<documents::CheckFailure> checkDocument(
        documents::PolicyContext &, const documents::Document &) const override
    {
        return std::nullopt;
    }
    bool postLine(documents::PolicyContext &ctx, const documents::DocumentHeader &header,
                  const documents::DocumentLine &line,
                  documents::Direction direction) const override;
    // The sale's stock-out, as StockOutPos checks it.
    bool refusesShortStock(const documents::DocumentHeader &,
                           documents::Direction direction) const override
    {
        return djlx() == 4 && direction == documents::Direction::Save;
    }
    QString refusalMessage(const documents::DocumentLine &line) const override;
    // The till's arithmetic (tillLineAmounts): the line's share of the amount due is entered.
    void deriveLine(documents::DocumentLine &line,
                    const documents::DocumentSettings &) const override;
};

// The values of a till's document line derived from its quantity, price and its share of
// the amount due `hsje` (after the bill discount and the small change dropped): je at the
// list price, the discounted amount equal to that share, no tax, the discount and the
// discounted price as they came out.
void tillLineAmounts(documents::DocumentLine &line);

// Our texts for a checkout that cannot be posted.
QString missingAccountMessage(const QString &code);
QString missingWarehouseMessage(const QString &code);

} // namespace pos
