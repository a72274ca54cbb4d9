#pragma once

#include "documents/sales_policies.h"

#include <QString>

namespace stockdocs {

// What the retail desks save by: the retail sale (7) and retail return (8) of the sales
// rules, with the two things a desk does differently.
//
// The desk checks the amount tendered (not below 0, not below the amount due) and that a
// bill with an amount due names its account, and then books the amount due, the total to
// the cent, whatever was tendered: the change goes back to the customer.
//
// A sale resumed from a held bill deletes that held bill in its own saving transaction, so
// that the held bill stays stored until the sale is saved, and a held bill is never sold
// twice: when it is gone (resumed and saved, or deleted, at another desk) the save is
// refused with HeldBillGoneMessage.
class RetailPolicy : public documents::SalesPolicy
{
public:
    explicit RetailPolicy(int djlx, qint64 resumedHeldId = 0);

    qint64 resumedHeldId() const { return m_heldId; }

    std::optional<documents::CheckFailure> checkHeaderFields(
        documents::PolicyContext &ctx, const documents::Document &doc) const override;
    void completeHeader(documents::DocumentHeader &header) const override;
    std::optional<QString> postOtherLines(documents::PolicyContext &ctx,
                                          const documents::DocumentHeader &header,
                                          const QVector<documents::DocumentLine> &lines,
                                          documents::Direction direction) const override;

private:
    qint64 m_heldId;
};

inline const QString HeldBillGoneMessage = QStringLiteral(
    "这张挂单已在别处解挂或被删除，本单没有保存。请核对后再保存。");

// A sale paid short: the till's own words. A return pays out, its box is 付款金额.
inline const QString SaleTenderedShortMessage = QStringLiteral("收款金额不能小于本单合计!");
inline const QString ReturnTenderedShortMessage = QStringLiteral("付款金额不能小于本单合计!");
// A bill with an amount due and no account to book it to, named as the desk's box.
inline const QString SaleNoAccountMessage = QStringLiteral("收款账户不能为空。  ");
inline const QString ReturnNoAccountMessage = QStringLiteral("付款账户不能为空。  ");

// The amount due of a retail bill: the total of its lines to the cent.
double retailAmountDue(const QVector<documents::DocumentLine> &lines);

// The change of an amount tendered against the amount due.
double retailChange(double tendered, double due);

} // namespace stockdocs
