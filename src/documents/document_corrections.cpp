// Corrections of a saved document: its red reversal and the re-settlement of its
// settlement lines, each in a saving transaction of its own.
#include "documents/document_service.h"

#include "core/bill_numbering.h"
#include "core/document_types.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "db/movement_summary.h"
#include "documents/document_saving.h"
#include "documents/document_store.h"

namespace documents {

using saving::failed;
using saving::refused;
using saving::runSaving;
using saving::withGoods;

namespace {

// Why `rights` do not allow a reversal or re-settlement of a document of type `djlx`: the
// type's own right or the opener's enables those commands.
std::optional<QString> rightRefusal(const core::RightsCache &rights, int djlx,
                                    const QString &openerRight)
{
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
    if (const std::optional<QString> name =
            rights.refusedOfAny({info ? info->right : QString(), openerRight}))
        return core::rightRefusalText(*name);
    return std::nullopt;
}

} // namespace

SaveResult DocumentService::reverse(qint64 id, const core::RightsCache &rights,
                                    const QString &openerRight)
{
    const std::optional<int> djlx = documentType(m_conn, id);
    if (!djlx)
        return refused(DocumentMissingMessage);
    if (const std::optional<QString> refusal = rightRefusal(rights, *djlx, openerRight))
        return refused(*refusal);
    // Nothing of it was posted here: nothing is posted against it.
    if (importedFromTill(m_conn, id))
        return refused(ImportedDocumentMessage);
    const DocumentPolicy *policy = policyFor(*djlx);
    if (!policy)
        return failed(NoPolicyMessage);

    PolicyContext ctx{m_conn, m_settings};
    const QString lineTable = policy->lineTable();
    Document reversal;
    SaveResult result;
    const auto body = [&]() -> bool {
        // The id first: from here on no other workstation saves or reverses until we end,
        // so the flags read below are the final word.
        const qint64 newId = core::NextBillId(m_conn);
        const std::optional<Document> saved = loadDocument(m_conn, id, lineTable);
        if (!saved) {
            result = refused(DocumentMissingMessage);
            return false;
        }
        if (saved->header.hcd) {
            result = refused(ReversalNotReversibleMessage);
            return false;
        }
        if (saved->header.hcbz) {
            result = refused(AlreadyReversedMessage);
            return false;
        }
        reversal = Document{};
        reversal.header = policy->reversalHeader(saved->header, m_settings);
        reversal.header.id = newId;
        for (const DocumentLine &line : withGoods(saved->lines))
            reversal.lines << policy->reversalLine(line);
        if (const std::optional<int> bad =
                policy->postLines(ctx, reversal.header, reversal.lines, Direction::Reversal)) {
            result = refused(policy->refusalMessage(reversal.lines.at(*bad)), *bad);
            return false;
        }
        policy->postHeader(ctx, reversal.header, Direction::Reversal);
        if (const std::optional<QString> refusal = policy->postOtherLines(
                ctx, reversal.header, saved->lines, Direction::Reversal)) {
            result = refused(*refusal);
            return false;
        }
        if (!markReversed(m_conn, id)) {
            result = refused(AlreadyReversedMessage);
            return false;
        }
        insertHeader(m_conn, reversal.header);
        insertLines(m_conn, lineTable, newId, reversal.lines);
        db::addDocumentToSummary(m_conn, lineTable, newId, reversal.header.rq, +1);
        return true;
    };
    if (const std::optional<SaveResult> ended = runSaving(m_conn, body, result))
        return *ended;
    result.status = SaveResult::Status::Saved;
    result.id = reversal.header.id;
    result.djbh = reversal.header.djbh;
    return result;
}

SaveResult DocumentService::resettle(qint64 id, const QVector<DocumentLine> &lines,
                                     const core::RightsCache &rights,
                                     const QString &openerRight)
{
    const std::optional<int> djlx = documentType(m_conn, id);
    if (!djlx)
        return refused(DocumentMissingMessage);
    if (const std::optional<QString> refusal = rightRefusal(rights, *djlx, openerRight))
        return refused(*refusal);
    // Nothing of it was posted here: nothing is posted against it.
    if (importedFromTill(m_conn, id))
        return refused(ImportedDocumentMessage);
    const DocumentPolicy *policy = policyFor(*djlx);
    if (!policy)
        return failed(NoPolicyMessage);
    PolicyContext ctx{m_conn, m_settings};
    SaveResult result;
    const auto body = [&]() -> bool {
        // The id lock first, as every save: the flags and lines read below stay as read.
        core::NextBillId(m_conn);
        const std::optional<Document> saved = loadDocument(m_conn, id, policy->lineTable());
        if (!saved) {
            result = refused(DocumentMissingMessage);
            return false;
        }
        if (saved->header.hcd || saved->header.hcbz) {
            result = refused(NotResettlableMessage);
            return false;
        }
        if (const std::optional<QString> refusal =
                policy->withdrawOtherLines(ctx, saved->header, saved->lines)) {
            result = refused(*refusal);
            return false;
        }
        if (const std::optional<QString> refusal =
                policy->postOtherLines(ctx, saved->header, lines, Direction::Save)) {
            result = refused(*refusal);
            return false;
        }
        return true;
    };
    if (const std::optional<SaveResult> ended = runSaving(m_conn, body, result))
        return *ended;
    result.status = SaveResult::Status::Saved;
    result.id = id;
    return result;
}

bool reversalAllowed(const DocumentHeader &header, int openMode, const core::RightsCache &rights,
                     const QString &openerRight)
{
    if (openMode != 2 || header.hcbz || header.hcd || header.id <= 0)
        return false;
    return !rightRefusal(rights, header.djlx, openerRight);
}

} // namespace documents
