#pragma once

#include "documents/document_policy.h"

#include <memory>
#include <vector>

namespace documents {

// Purchase receipts (1) and purchase returns (2).
//
// A receipt puts its goods into stock at the discounted unit price before tax, writes that
// price back as the goods' latest purchase price, records the received quantities on the
// purchase order it took over, raises the payable to the supplier by what is not paid now
// and takes what is paid out of the account. A return takes its goods out at the cost fixed
// on each line (average or batch), lowers the payable by what is not refunded and puts the
// refund into the account; it touches no order and no price. A reversal undoes stock,
// payable, cash and order postings; the written-back price stays.
class PurchasePolicy : public DocumentPolicy
{
public:
    explicit PurchasePolicy(int djlx);

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override;
    std::optional<CheckFailure> checkLine(PolicyContext &ctx, const Document &doc,
                                          int index) const override;
    std::optional<core::StockMove> stockMove(const DocumentHeader &header,
                                             const DocumentLine &line,
                                             Direction direction) const override;
    bool postLine(PolicyContext &ctx, const DocumentHeader &header, const DocumentLine &line,
                  Direction direction) const override;
    void lineExtras(PolicyContext &ctx, const DocumentHeader &header, const DocumentLine &line,
                    Direction direction) const override;
    void postHeader(PolicyContext &ctx, const DocumentHeader &header,
                    Direction direction) const override;
    DocumentLine reversalLine(const DocumentLine &saved) const override;

private:
    bool isReturn() const { return m_djlx == 2; }

    int m_djlx;
};

std::vector<std::shared_ptr<const DocumentPolicy>> purchasePolicies();

} // namespace documents
