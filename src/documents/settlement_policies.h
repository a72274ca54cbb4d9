#pragma once

#include "documents/document_policy.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace documents {

// Supplier payments (3) and customer receipts (6). The header moves the partner's payable or
// receivable and the cash account by the whole amount `sfje`; the lines settle part of it
// against the partner's open documents, each line a `djid` (the settled document) and a
// `jsje` (the settled amount, in the shown sign of settlement_allocation.h). Settlement
// lines carry no goods: they live in DocumentLine::extra and are written by the policy.
class SettlementPolicy : public DocumentPolicy
{
public:
    explicit SettlementPolicy(int djlx) : m_djlx(djlx) {}

    int djlx() const override { return m_djlx; }
    CheckRules checkRules() const override;
    void completeHeader(DocumentHeader &h) const override;
    std::optional<CheckFailure> checkHeaderFields(PolicyContext &,
                                                  const Document &doc) const override;
    std::optional<CheckFailure> checkDocument(PolicyContext &, const Document &) const override;
    void postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const override;
    std::optional<QString> postOtherLines(PolicyContext &ctx, const DocumentHeader &h,
                                          const QVector<DocumentLine> &lines,
                                          Direction direction) const override;
    std::optional<QString> withdrawOtherLines(PolicyContext &ctx, const DocumentHeader &h,
                                              const QVector<DocumentLine> &lines) const override;

    bool isPayment() const { return m_djlx == 3; }

private:
    int m_djlx;
};

std::vector<std::shared_ptr<const DocumentPolicy>> settlementPolicies();

// A settlement line at position `hh` of the open-document list.
DocumentLine settlementLine(int hh, qint64 djid, double jsje);
qint64 settledDocument(const DocumentLine &line);
double settledAmount(const DocumentLine &line);

// One open document of a partner as a payment or receipt lists it: balances in the shown
// sign (returns negated).
struct OpenDocument
{
    qint64 id = 0;
    QDate rq;
    QString djbh;
    QString zy;
    double je = 0;
    double ye = 0;
    int djlx = 0;
};

// The partner's documents a payment (3) or receipt (6) can settle: of the settled types,
// not reversed, posted here (not stored by a till's import), with an open balance, by id.
QVector<OpenDocument> openDocuments(db::Connection &conn, int paymentType,
                                    const QString &partner);

// The documents a saved payment or receipt `paymentId` (type 3 or 6) of `partner` can
// settle when it is settled anew: the partner's open documents and those it settles now,
// each with the balance it would have without this settlement (in the shown sign), by id.
// Reversed documents are left out.
QVector<OpenDocument> resettlementDocuments(db::Connection &conn, int paymentType,
                                            const QString &partner, qint64 paymentId);

// Our text for a settlement the settled document's balance does not allow (more than the
// open balance, the other sign, a reversed document or one of another partner). %1 is the
// settled document's number.
inline const QString OverSettlementMessage = QStringLiteral(
    "单据%1的余额不足以结算这个金额（可能已被其他工作站结算或已冲红），单据没有保存。");

// Our text for a settlement of a document stored by a till's import: the partner's balance
// here never held it. %1 is the settled document's number.
inline const QString ImportedSettlementMessage = QStringLiteral(
    "单据%1是从收银台导入的，没有在本账套记账，不能在这里结算，单据没有保存。");

// The first settlement line whose settled amount is no number or more than its column
// holds ("请输入数字。", rangeMessage of "结算金额"), with its index in `lines`.
std::optional<CheckFailure> settlementNumberRefusal(const QVector<DocumentLine> &lines);

// The settled amounts of a payment or receipt never add up to more than its amount `sfje`
// (nor, for a negative amount, to less): the partner's balance moves by the amount, so the
// settled documents cannot say more was paid. The sum is over the lines with a settled
// document, in the shown sign (returns negative). Our refusal names both sums.
std::optional<QString> settlementSumRefusal(int paymentType, double sfje,
                                            const QVector<DocumentLine> &lines);

} // namespace documents
