/*
 * Keeps one policy per document type in a registry built once from the sales, purchase and
 * settlement lists, and supplies the default behaviour every DocumentPolicy inherits. The defaults
 * work from the type's check rules and type info. They cover required fields, the line table, line
 * numbering and line arithmetic. They also post lines, either one by one or, on Postgres, as a
 * single batch of stock moves with the same refusal index. They build the red reversal by negating
 * the saved document's amounts. policyFor and registerPolicy both read and write the one registry
 * map.
 */
#include "documents/document_policy.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "core/posting_support.h"
#include "db/connection.h"
#include "documents/document_inputs.h"
#include "documents/document_service.h"
#include "documents/line_arithmetic.h"
#include "documents/purchase_policies.h"
#include "documents/sales_policies.h"
#include "documents/settlement_policies.h"

#include <map>

namespace documents {

namespace {

using Registry = std::map<int, std::shared_ptr<const DocumentPolicy>>;

Registry &registry()
{
    // Built on first use. A later list overwrites an earlier one on the same djlx, so the
    // settlement policies win over purchase, and purchase over sales.
    static Registry policies = [] {
        Registry r;
        for (auto &policy : salesPolicies())
            r[policy->djlx()] = policy;
        for (auto &policy : purchasePolicies())
            r[policy->djlx()] = policy;
        for (auto &policy : settlementPolicies())
            r[policy->djlx()] = policy;
        return r;
    }();
    return policies;
}

double negated(double v)
{
    // Both +0.0 and -0.0 compare equal to 0 and come back as +0.0, so a negated zero never turns
    // into -0.0.
    return v == 0 ? 0.0 : -v;
}

} // namespace

bool DocumentPolicy::requiresField(Field field, const DocumentSettings &settings) const
{
    const CheckRules rules = checkRules();
    switch (field) {
    // A non-empty message means the type checks that field. The default warehouse message makes
    // the warehouse required unless a type clears it.
    case Field::Partner: return !rules.partnerMessage.isEmpty();
    case Field::Warehouse: return !rules.warehouseMessage.isEmpty();
    // The department and handler are required only when the type checks them and the setting also
    // asks for them.
    case Field::Department: return rules.checksDepartmentAndHandler && settings.deptRequired;
    case Field::Handler: return rules.checksDepartmentAndHandler && settings.handlerRequired;
    default: return false;
    }
}

QString DocumentPolicy::lineTable() const
{
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx());
    // An unknown type gives an empty table, which is the same as a header-only type.
    return info ? info->lineTable : QString();
}

namespace {

// Whether a move left its rows short, as the till reads them right after it.
bool leftShort(const core::StockMove &move, const core::StockAfterMove &after)
{
    // Goods without stock are never short.
    if (core::IsNoStockGoodsCode(move.spbm))
        return false;
    // A missing warehouse row counts as short, just as a rounded quantity below 0 does.
    if (!after.warehouse || core::roundQuantity(*after.warehouse) < 0)
        return true;
    // Batch-costed goods must also have a batch row that does not round below 0.
    return after.batchGoods && (!after.batch || core::roundQuantity(*after.batch) < 0);
}

} // namespace

std::optional<int> DocumentPolicy::postLines(PolicyContext &ctx, const DocumentHeader &header,
                                             const QVector<DocumentLine> &lines,
                                             Direction direction) const
{
    // The batch path exists only on Postgres; any other backend posts line by line below.
    if (ctx.conn.backend() == db::Backend::Postgres) {
        const bool refusesShort = refusesShortStock(header, direction);
        QVector<core::StockMove> moves;
        for (const DocumentLine &line : lines) {
            std::optional<core::StockMove> move = stockMove(header, line, direction);
            // A code that is no goods reads no rows of its own: such a till line goes alone.
            if (!move
                || (refusesShort && core::posting::isSkippedGoods(move->spbm)
                    && !core::IsNoStockGoodsCode(move->spbm)))
                break;
            moves << *move;
        }
        // The batch is used only when every line turned into a move; otherwise the per-line loop
        // posts the whole document.
        if (moves.size() == lines.size()) {
            std::vector<core::StockAfterMove> after;
            std::optional<int> refused =
                core::PostStockMoves(ctx.conn, moves, refusesShort ? &after : nullptr);
            // The first short line becomes the refusal. For example, with three lines where the
            // second is left short, refused is 1.
            for (int i = 0; refusesShort && !refused && i < moves.size(); ++i) {
                if (leftShort(moves.at(i), after.at(size_t(i))))
                    refused = i;
            }
            const int extras = refused ? *refused : int(lines.size());
            for (int i = 0; i < extras; ++i)
                lineExtras(ctx, header, lines.at(i), direction);
            return refused;
        }
    }
    // Stops at the first refused line and returns its index; lineExtras follows each line that
    // posted.
    for (int i = 0; i < lines.size(); ++i) {
        if (!postLine(ctx, header, lines.at(i), direction))
            return i;
        lineExtras(ctx, header, lines.at(i), direction);
    }
    return std::nullopt;
}

void DocumentPolicy::deriveLine(DocumentLine &line, const DocumentSettings &settings) const
{
    // A discount of 0 or below becomes 1, which means no discount. For example, zk = 0 is stored
    // as 1.
    if (line.zk <= 0)
        line.zk = 1;
    // A negative tax rate is treated as no tax.
    if (line.sll < 0)
        line.sll = 0;
    recalcLine(line, settings.priceFormat);
}

void DocumentPolicy::numberLines(QVector<DocumentLine> &lines) const
{
    // hh counts from 1 in the order given, so three lines get 1, 2 and 3.
    for (int i = 0; i < lines.size(); ++i)
        lines[i].hh = i + 1;
}

QString DocumentPolicy::refusalMessage(const DocumentLine &line) const
{
    // The goods code followed by a fixed text saying the stock quantity is not enough.
    return line.spbm + QStringLiteral("商品库存数量不够。");
}

DocumentHeader DocumentPolicy::reversalHeader(const DocumentHeader &saved,
                                              const DocumentSettings &settings) const
{
    // r starts default-constructed, so the id and every field not set below keep their defaults.
    DocumentHeader r;
    r.rq = settings.businessDate;
    r.djbh = saved.djbh;
    r.djlx = saved.djlx;
    r.dwbm = saved.dwbm;
    r.ckbm = saved.ckbm;
    r.bmbm = saved.bmbm;
    r.jsr = saved.jsr;
    r.xjyhbm = saved.xjyhbm;
    r.djgs = saved.djgs;
    r.zy = ReversalSummary;
    r.je = negated(saved.je);
    r.sfje = negated(saved.sfje);
    // With an outstanding amount, ye is recomputed from the negated values. For example, je 100
    // and sfje 30 give je -100, sfje -30 and ye -70.
    r.ye = checkRules().setsOutstanding ? core::roundAmount(r.je - r.sfje) : negated(saved.ye);
    r.zdr = settings.operatorName;
    r.hcbz = true;
    r.hcd = true;
    return r;
}

DocumentLine DocumentPolicy::reversalLine(const DocumentLine &saved) const
{
    // Everything is copied first, so only the six amounts below change sign.
    DocumentLine r = saved;
    r.sl = negated(saved.sl);
    r.je = negated(saved.je);
    r.zkje = negated(saved.zkje);
    r.sj = negated(saved.sj);
    r.hsje = negated(saved.hsje);
    r.kpje = negated(saved.kpje);
    return r;
}

const DocumentPolicy *policyFor(int djlx)
{
    const Registry &r = registry();
    const auto it = r.find(djlx);
    // The pointer is owned by the registry's shared_ptr and stays valid while that entry holds it.
    return it == r.end() ? nullptr : it->second.get();
}

void registerPolicy(std::shared_ptr<const DocumentPolicy> policy)
{
    // A null policy is ignored; an existing entry for the same djlx is replaced.
    if (policy)
        registry()[policy->djlx()] = std::move(policy);
}

QString negativePriceMessage(int row, const QString &spbm)
{
    return QStringLiteral("第%1行商品%2的单价不能小于0。  ").arg(row).arg(spbm);
}

// Here beside the policies rather than with the other input checks, which need no policy
// registry: the sync library carries those without it.
std::optional<CheckFailure> checkDocumentCodes(db::Connection &conn, Document &doc)
{
    const DocumentPolicy *policy = policyFor(doc.header.djlx);
    if (!policy)
        return CheckFailure{NoPolicyMessage, Field::None, -1};
    // Codes are brought into their stored form first, changing doc, so the checks below test what
    // would be saved.
    storeCodesAsMastersDo(doc);
    // Header codes, goods codes and item codes are checked in that order, and the first failure is
    // returned.
    if (auto f = checkHeaderCodes(conn, doc.header, *policy))
        return f;
    if (auto f = checkGoodsCodes(conn, doc.lines))
        return f;
    return checkItemCodes(conn, doc.lines, *policy);
}

} // namespace documents
