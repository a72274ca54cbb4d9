#pragma once

#include "documents/sales_policies.h"

#include <QString>

namespace stockdocs {

// What the retail desks save by: the retail sale (7) and retail return (8) of the sales
// rules, with the two things a desk does differently.
//
// The desk checks the amount tendered (not below 0, an account when above 0) and then
// books the amount due, the total to the cent, whatever was tendered: the change goes back
// to the customer.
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

// The amount due of a retail bill: the total of its lines to the cent.
double retailAmountDue(const QVector<documents::DocumentLine> &lines);

// The change of an amount tendered against the amount due.
double retailChange(double tendered, double due);

} // namespace stockdocs
