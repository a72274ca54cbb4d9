/*
 * Turns a till checkout into a document and saves it through documents::DocumentService.
 * checkoutDocument copies the header and shares the rounded amount due out over the lines, and
 * postCheckout first settles an earlier checkout whose commit was cut off, then checks and saves
 * the new document. The `cut` mark goes in to settle and comes back out of settle and save, so the
 * caller keeps it across attempts.
 */
#include "pos/pos_checkout_posting.h"

#include "core/numeric.h"
#include "core/shared_state.h"
#include "documents/document_service.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sales_policy.h"
#include "pos/pos_settings.h"

#include <cmath>

namespace pos {

namespace {

// `target` shared out over `weights` in proportion, each share whole cents, the remainder
// on the largest weight so that the shares add up to `target` exactly.
QVector<Money> shareOut(const QVector<Money> &weights, Money target)
{
    // Without weights there is nothing to share, and an empty vector comes back.
    QVector<Money> shares(weights.size(), 0);
    if (weights.isEmpty())
        return shares;
    Money total = 0;
    int largest = 0;
    for (int i = 0; i < weights.size(); ++i) {
        total += weights.at(i);
        // Strict '>' keeps the first of equal weights; absolute values let negative return lines
        // count by size.
        if (std::llabs(weights.at(i)) > std::llabs(weights.at(largest)))
            largest = i;
    }
    Money given = 0;
    for (int i = 0; i < weights.size(); ++i) {
        // With a zero total each share but the largest stays 0 and the largest takes all of
        // target.
        if (i == largest || total == 0)
            continue;
        const long double exact = (long double)weights.at(i) * target / total;
        shares[i] = roundToCent(Money(std::llround(exact)));
        given += shares.at(i);
    }
    // E.g. weights 200, 500, 300 and target 800: index 1 is largest, index 0 gets 200*800/1000 =
    // 160 and index 2 gets 240 before cent rounding, and index 1 takes 800 minus what they were
    // given, which absorbs any rounding.
    shares[largest] = target - given;
    return shares;
}

} // namespace

documents::Document checkoutDocument(const PosHeader &header, const QVector<PosLine> &lines,
                                     const QString &accountId)
{
    documents::Document doc;
    documents::DocumentHeader &h = doc.header;
    h.djlx = header.DJLX;
    h.rq = header.RQ;
    h.dwbm = header.DWBM;
    h.ckbm = header.CKBM;
    h.jsr = header.JSR;
    h.xjyhbm = accountId;
    h.je = toYuan(roundToCent(header.je));
    // The whole amount is taken as received, leaving nothing outstanding.
    h.sfje = h.je;
    h.ye = 0;
    if (h.djlx == 4)
        h.extra.insert(QStringLiteral("skrq"), h.rq);
    if (!header.KH.isEmpty())
        h.extra.insert(QStringLiteral("kh"), header.KH);

    QVector<Money> weights;
    for (const PosLine &line : lines)
        weights << line.JE;
    const QVector<Money> amounts = shareOut(weights, roundToCent(header.je));
    for (int i = 0; i < lines.size(); ++i) {
        const PosLine &p = lines.at(i);
        documents::DocumentLine l;
        // Line numbers start at 1.
        l.hh = i + 1;
        l.spbm = p.SPBM;
        l.ph = p.PH;
        l.scrq = p.SCRQ;
        l.sl = double(p.SL);
        l.dj = toYuan(p.DJ);
        l.zk = p.ZK;
        l.hsje = toYuan(amounts.at(i));
        tillLineAmounts(l);
        l.cbjj = p.CBJJ;
        doc.lines << l;
    }
    return doc;
}

PosPostResult postCheckout(PosDataModule &dm, const PosHeader &header,
                           const QVector<PosLine> &lines,
                           std::shared_ptr<const documents::UnsettledSave> &cut)
{
    PosPostResult result;
    documents::DocumentSettings settings = documents::DocumentSettings::fromShared(core::shared());
    settings.businessDate = header.RQ;
    // A till asks nothing and writes no price back.
    settings.warnBelowMinPrice = false;
    settings.salesPriceUpdatesGoods = false;
    settings.handlerRequired = false;
    settings.deptRequired = false;
    documents::DocumentService service(dm.connection(), settings);
    // Any type other than 5 is posted under the type 4 policy.
    const PosSalesPolicy policy(header.DJLX == 5 ? 5 : 4);

    documents::Document doc = checkoutDocument(header, lines, dm.settings().defaults.AccountID);
    doc.header.zdr = settings.operatorName;
    // A copy of the header as filled, so its amount can be put back after check and before save.
    const documents::DocumentHeader filled = doc.header;
    doc.unsettled = cut;
    const std::optional<documents::SaveResult> settled = service.settle(doc);
    // settle may settle or replace the mark, so the caller gets back what it left.
    cut = doc.unsettled;
    if (settled) {
        result.posted = settled->saved();
        // A sale settled as written counts as posted by the earlier attempt, and its message is
        // passed on only when it did not save.
        result.earlier = result.posted;
        result.message = result.posted ? QString() : settled->message;
        result.id = settled->id;
        result.djbh = settled->djbh;
        return result;
    }
    // Reached only when settle had nothing to settle; a refusal here returns before anything is
    // written.
    if (const std::optional<documents::CheckFailure> failure = service.check(doc, policy)) {
        result.message = failure->message;
        return result;
    }
    // The check sums the lines: they were shared out to add up to the amount due exactly.
    doc.header.je = filled.je;
    doc.header.ye = 0;
    const documents::SaveResult saved = service.save(doc, policy);
    // Set even when the save fails, so a cut-off commit is settled on the next attempt.
    cut = doc.unsettled;
    if (!saved.saved()) {
        result.message = saved.message;
        return result;
    }
    result.posted = true;
    result.id = saved.id;
    result.djbh = saved.djbh;
    return result;
}

} // namespace pos
