#pragma once

#include "documents/document_policy.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace documents {

// Sales (4), sales returns (5), retail sales (7) and retail returns (8).
//
// A sale takes its goods out of stock at the cost fixed on each line, raises the customer's
// receivable by what is not received now, puts what is received into the account and adds
// to a member card. A return mirrors it. The retail bills post no receivable. A reversal
// undoes the stock, receivable, cash and order postings; the price written back to the
// goods and the member card's figures stay.
class SalesPolicy : public DocumentPolicy
{
public:
    explicit SalesPolicy(int djlx);

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override;
    void fillNewHeader(DocumentHeader &header, const DocumentSettings &settings) const override;
    std::optional<CheckFailure> checkLine(PolicyContext &ctx, const Document &doc,
                                          int index) const override;
    std::optional<CheckFailure> checkDocument(PolicyContext &ctx,
                                              const Document &doc) const override;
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
    bool isReturn() const { return m_djlx == 5 || m_djlx == 8; }
    bool isRetail() const { return m_djlx == 7 || m_djlx == 8; }

    int m_djlx;
};

// The built-in policies of the four sales types.
std::vector<std::shared_ptr<const DocumentPolicy>> salesPolicies();

// Member card entry (F2): whether card `kh` exists, is not disabled and is valid on
// `businessDate`. A card refused gives MemberCardRefusedMessage and the document keeps the
// card it had.
bool memberCardUsable(db::Connection &conn, const QString &kh, const QDate &businessDate);
inline const QString MemberCardRefusedMessage =
    QStringLiteral("会员卡已停用，请与会员卡管理中心联系！  ");

// The questions of a sale's check, for windows and tests that show them.
QString belowMinPriceQuestion(const QString &spbm);
inline const QString CollectionTermQuestion =
    QStringLiteral("收款日期超出了规定的期限,是否继续？");
QString creditLimitQuestion(double accumulatedReceivable);

} // namespace documents
