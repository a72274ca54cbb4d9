#pragma once

#include "documents/document_policy.h"

#include <QString>
#include <QStringList>

namespace documents {

// The two order types (`prindxdd.djlx`). They are counted apart from the document types:
// order type 1 is no purchase receipt.
constexpr int PurchaseOrder = 1;
constexpr int SalesOrder = 2;

// The rules of an order. An order posts nothing: it is checked like a trade document
// (dates, partner, handler where required, lines with a quantity) and kept in `prindxdd`
// with its lines in `jhdd` or `xsdd`, until the receipts or sales that deliver it move its
// delivered quantities (order_linkage.h).
class OrderPolicy : public DocumentPolicy
{
public:
    explicit OrderPolicy(int orderType);

    int djlx() const override { return m_type; }
    QString lineTable() const override;
    CheckRules checkRules() const override;
    std::optional<CheckFailure> checkHeaderFields(PolicyContext &ctx,
                                                  const Document &doc) const override;
    bool requiresField(Field field, const DocumentSettings &settings) const override;

private:
    int m_type;
};

// The policy of order type 1 or 2; nullptr for any other value.
const OrderPolicy *orderPolicy(int orderType);

// The rights that allow saving or stopping an order of `orderType`: the order window's own
// ("采购订单", "销售订单") or the order browser's, which opens orders for editing
// ("采购订单查询", "销售订单查询"). Empty for any other value.
QStringList orderRights(int orderType);

// The flags of an order header (`extra`): complete or stopped, and taken over by a delivery.
bool orderComplete(const DocumentHeader &order);
bool orderTakenOver(const DocumentHeader &order);
// An order can still be changed while neither flag is set.
inline bool orderEditable(const DocumentHeader &order)
{
    return !orderComplete(order) && !orderTakenOver(order);
}

// Our texts for an order changed meanwhile by another workstation.
inline const QString OrderTakenOverMessage = QStringLiteral(
    "该订单刚刚被执行或中止（可能是其他工作站），已不能修改，本次修改没有保存。");
inline const QString OrderAlreadyCompleteMessage =
    QStringLiteral("该订单已经完成或中止（可能是其他工作站刚刚中止）。");
inline const QString OrderMissingMessage = QStringLiteral("订单不存在，可能已被删除。");
// The question before an order is stopped.
inline const QString StopOrderQuestion = QStringLiteral("中止后订单不再执行。   ");

} // namespace documents
