// Purchase and sales orders: made, read, checked, saved and stopped through the document
// service, in its saving transaction; they post nothing.
#include "documents/document_service.h"

#include "core/bill_numbering.h"
#include "core/document_types.h"
#include "core/numeric.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "documents/document_saving.h"
#include "documents/document_store.h"
#include "documents/order_policies.h"

namespace documents {

using saving::failed;
using saving::refused;
using saving::runSaving;
using saving::takeSaved;
using saving::withGoods;

namespace {

// Why `rights` do not allow writing an order of `orderType`.
std::optional<QString> orderRightRefusal(const core::RightsCache &rights, int orderType)
{
    // Refused as soon as the cache refuses any one of the type's order rights; that right's name
    // becomes the refusal text.
    if (const std::optional<QString> name = rights.refusedOfAny(orderRights(orderType)))
        return core::rightRefusalText(*name);
    return std::nullopt;
}

// Rewrites the header of a saved order that is still open; the number of rows changed
// (0: taken over, stopped or gone).
int updateOpenOrder(db::Connection &conn, const DocumentHeader &h)
{
    // A jhrq that is absent or invalid is written as a typed null date, and an empty handler as a
    // typed null string, so those columns get NULL rather than an empty value.
    const QDate jhrq = h.dateExtra(QStringLiteral("jhrq"));
    // The wcbz = 0 and yzxbz = 0 guard means no row changes once the order is complete or its
    // yzxbz is set, and the caller sees the count 0. wcbz is rewritten from orderComplete, so a
    // save can close the order.
    return conn.execute(
        QStringLiteral("UPDATE prindxdd SET rq = ?, jhrq = ?, dwbm = ?, jsr = ?, zy = ?, je = ?, "
                       "wcbz = ? WHERE id = ? AND wcbz = 0 AND yzxbz = 0"),
        {h.rq, jhrq.isValid() ? QVariant(jhrq) : QVariant(QMetaType(QMetaType::QDate)), h.dwbm,
         h.jsr.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(h.jsr), h.zy,
         core::roundAmount(h.je), orderComplete(h) ? 1 : 0, h.id});
}

} // namespace

// Builds an unsaved order with nothing written to the database. Its codes are empty, jhrq defaults
// to the business date, and both flags are 0.
Document DocumentService::newOrder(int orderType)
{
    Document order;
    DocumentHeader &h = order.header;
    h.djlx = orderType;
    h.rq = m_settings.businessDate;
    h.zdr = m_settings.operatorName;
    h.dwbm = h.jsr = QStringLiteral("");
    h.extra.insert(QStringLiteral("jhrq"), m_settings.businessDate);
    h.extra.insert(QStringLiteral("wcbz"), 0);
    h.extra.insert(QStringLiteral("yzxbz"), 0);
    // A number is drawn only for a known type on a valid business date. saveOrder draws a fresh
    // one for a new order, so the stored number can differ from this one.
    if (core::orderTypeInfo(orderType) && m_settings.businessDate.isValid())
        h.djbh = core::NewOrderNo(m_conn, orderType, m_settings.businessDate);
    return order;
}

std::optional<Document> DocumentService::loadOrder(qint64 id)
{
    // The type is read first because the policy, and with it the line table, depends on it. An
    // unknown id or a type without a policy gives nothing.
    const QVariant type =
        m_conn.scalar(QStringLiteral("SELECT djlx FROM prindxdd WHERE id = ?"), {id});
    const OrderPolicy *policy = type.isNull() ? nullptr : orderPolicy(type.toInt());
    if (!policy)
        return std::nullopt;
    std::optional<Document> order =
        loadDocument(m_conn, id, policy->lineTable(), QStringLiteral("prindxdd"));
    if (order)
        fillGoodsCache(m_conn, *order);
    return order;
}

std::optional<CheckFailure> DocumentService::checkOrder(Document &order)
{
    const OrderPolicy *policy = orderPolicy(order.header.djlx);
    // Without a policy, the failure points at no field and at row -1.
    if (!policy)
        return CheckFailure{NoPolicyMessage, Field::None, -1};
    return check(order, *policy);
}

SaveResult DocumentService::saveOrder(Document &order, const core::RightsCache &rights)
{
    const OrderPolicy *policy = orderPolicy(order.header.djlx);
    if (!policy)
        return failed(NoPolicyMessage);
    // The policy, the rights and the storable numbers are all checked before any transaction
    // starts, so a refusal here changes no row.
    if (const std::optional<QString> refusal = orderRightRefusal(rights, order.header.djlx))
        return refused(*refusal);
    try {
        requireStorableNumbers(order);
    } catch (const BadValueError &) {
        return failed(BadNumberMessage);
    }
    const QString lineTable = policy->lineTable();
    // work is the copy that gets written; the caller's order changes only after a successful save.
    Document work;
    SaveResult result;
    const auto body = [&]() -> bool {
        // Rebuilt from order on each call of body, so a run never starts from an id or number an
        // earlier run put into work.
        work = order;
        work.lines = withGoods(order.lines);
        DocumentHeader &h = work.header;
        policy->numberLines(work.lines);
        // An id of 0 or below marks a new order. It gets the next id and a number for its own date
        // h.rq, and yzxbz is forced to 0.
        if (h.id <= 0) {
            h.id = core::NextOrderId(m_conn);
            h.djbh = core::NewOrderNo(m_conn, h.djlx, h.rq);
            h.extra.insert(QStringLiteral("yzxbz"), 0);
            insertHeader(m_conn, h, QStringLiteral("prindxdd"));
        } else {
            // The flags as they are now, not as the window read them: this update waits for
            // a delivery that is being saved and then finds the order taken over.
            if (updateOpenOrder(m_conn, h) != 1) {
                result = refused(OrderTakenOverMessage);
                return false;
            }
            // Lines are replaced wholesale: every old row is deleted and all of work.lines is
            // inserted, so a line removed in the window leaves nothing behind.
            m_conn.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(lineTable), {h.id});
        }
        insertLines(m_conn, lineTable, h.id, work.lines);
        return true;
    };
    // When runSaving hands a result back, the save ended there, and order is left exactly as the
    // caller passed it.
    if (const std::optional<SaveResult> ended = runSaving(m_conn, body, result))
        return *ended;
    // The extras, yzxbz included, go back to the caller's order before takeSaved.
    order.header.extra = work.header.extra;
    return takeSaved(order, work);
}

SaveResult DocumentService::stopOrder(qint64 id, const core::RightsCache &rights)
{
    // The type is read outside the transaction only for the rights check. An id with no row is
    // refused as missing.
    const QVariant djlx =
        m_conn.scalar(QStringLiteral("SELECT djlx FROM prindxdd WHERE id = ?"), {id});
    if (djlx.isNull())
        return refused(OrderMissingMessage);
    if (const std::optional<QString> refusal = orderRightRefusal(rights, djlx.toInt()))
        return refused(*refusal);
    SaveResult result;
    const auto body = [&]() -> bool {
        // Only an order that is not yet complete is closed, and exactly one changed row counts as
        // success.
        if (m_conn.execute(QStringLiteral("UPDATE prindxdd SET wcbz = 1 WHERE id = ? AND wcbz = 0"),
                           {id})
            == 1)
            return true;
        // When nothing changed, the row is looked up again to tell an already complete order from
        // one deleted since the first read.
        const bool exists =
            !m_conn.scalar(QStringLiteral("SELECT id FROM prindxdd WHERE id = ?"), {id}).isNull();
        result = refused(exists ? OrderAlreadyCompleteMessage : OrderMissingMessage);
        return false;
    };
    if (const std::optional<SaveResult> ended = runSaving(m_conn, body, result))
        return *ended;
    result.status = SaveResult::Status::Saved;
    result.id = id;
    return result;
}

std::optional<qint64> DocumentService::previousOrderId(int orderType, qint64 id)
{
    // Walks orders of the same type in prindxdd; false asks for the neighbour before id, true for
    // the one after.
    return neighbourId(m_conn, "prindxdd", orderType, id, false);
}

std::optional<qint64> DocumentService::nextOrderId(int orderType, qint64 id)
{
    return neighbourId(m_conn, "prindxdd", orderType, id, true);
}

} // namespace documents
