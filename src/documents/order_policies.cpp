/*
 * Implements the document policy for purchase and sales orders, with the order type choosing the
 * line table and the partner message. Orders skip the department check, and the handler is checked
 * by checkHeaderFields only when the settings require it. orderPolicy hands out one of two shared
 * static instances.
 */
#include "documents/order_policies.h"

#include <array>

namespace documents {

OrderPolicy::OrderPolicy(int orderType)
    : m_type(orderType)
{}

QString OrderPolicy::lineTable() const
{
    return m_type == PurchaseOrder ? QStringLiteral("jhdd") : QStringLiteral("xsdd");
}

CheckRules OrderPolicy::checkRules() const
{
    CheckRules rules;
    // The trailing spaces in these messages are part of the shown text.
    rules.partnerMessage = m_type == PurchaseOrder ? QStringLiteral("供货单位不能为空。  ")
                                                   : QStringLiteral("购货单位不能为空。  ");
    rules.warehouseMessage.clear();
    // An order has no department; its handler is checked right after the partner.
    rules.checksDepartmentAndHandler = false;
    return rules;
}

std::optional<CheckFailure> OrderPolicy::checkHeaderFields(PolicyContext &ctx,
                                                           const Document &doc) const
{
    if (ctx.settings.handlerRequired && doc.header.jsr.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("经手人不能为空。  "), Field::Handler, -1};
    return std::nullopt;
}

bool OrderPolicy::requiresField(Field field, const DocumentSettings &settings) const
{
    if (field == Field::Handler)
        return settings.handlerRequired;
    return DocumentPolicy::requiresField(field, settings);
}

const OrderPolicy *orderPolicy(int orderType)
{
    // The two policies are built once on first call; indexing by orderType - 1 matches this
    // construction order only if PurchaseOrder is 1 and SalesOrder is 2.
    static const std::array<OrderPolicy, 2> policies{OrderPolicy(PurchaseOrder),
                                                     OrderPolicy(SalesOrder)};
    if (orderType == PurchaseOrder || orderType == SalesOrder)
        return &policies[orderType - 1];
    return nullptr;
}

QStringList orderRights(int orderType)
{
    switch (orderType) {
    case PurchaseOrder:
        return {QStringLiteral("采购订单"), QStringLiteral("采购订单查询")};
    case SalesOrder:
        return {QStringLiteral("销售订单"), QStringLiteral("销售订单查询")};
    default:
        return {};
    }
}

bool orderComplete(const DocumentHeader &order)
{
    // A missing wcbz or yzxbz key reads as 0, so an order without the flag counts as neither
    // complete nor taken over.
    return order.extra.value(QStringLiteral("wcbz")).toInt() != 0;
}

bool orderTakenOver(const DocumentHeader &order)
{
    return order.extra.value(QStringLiteral("yzxbz")).toInt() != 0;
}

} // namespace documents
