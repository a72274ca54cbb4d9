/*
 * Implements supplier payments (3) and customer receipts (6). postHeader moves the partner's
 * balance and the cash account by the rounded amount. postOtherLines and withdrawOtherLines move
 * the balance `ye` of each settled document in prindx, and write or delete the settlement rows.
 * Settlement lines carry `djid` and `jsje` in DocumentLine::extra, in the shown sign;
 * storedSettlement turns them into the stored sign before any balance moves. openDocuments and
 * resettlementDocuments build the lists the lines are chosen from.
 */
#include "documents/settlement_policies.h"

#include "core/balance_postings.h"
#include "core/formats.h"
#include "core/numeric.h"
#include "core/posting_support.h"
#include "db/connection.h"
#include "documents/document_inputs.h"
#include "documents/document_service.h"
#include "documents/document_store.h"
#include "documents/settlement_allocation.h"
#include "documents/received_documents.h"

#include <QSqlQuery>

#include <algorithm>

namespace documents {

namespace {

// The types a payment (3) or receipt (6) settles.
QVector<int> settledTypes(int paymentType)
{
    // Any type other than 3 is treated as a receipt, so every other type settles 4, 5 and 29.
    if (paymentType == 3)
        return {1, 2};
    return {4, 5, 29};
}

// Builds a comma-separated list, for example "4,5,29", for an IN clause; the numbers come only
// from settledTypes, never from input.
QString typeList(int paymentType)
{
    QStringList parts;
    for (int t : settledTypes(paymentType))
        parts << QString::number(t);
    return parts.join(QLatin1Char(','));
}

// Raises the stored balance of document `djid` by the value `v` a settlement took off it.
void giveBack(db::Connection &conn, qint64 djid, double v)
{
    // The new value is the expression plusRounded builds from ye with AmountDecimals, with `v`
    // bound as the added value. There is no guard, so any existing id is raised.
    conn.execute(QStringLiteral("UPDATE prindx SET ye = %1 WHERE id = ?")
                     .arg(core::posting::plusRounded(conn, QStringLiteral("ye"),
                                                     core::AmountDecimals)),
                 {v, djid});
}

} // namespace

// Only hh, djid and jsje are set; the rest of the line keeps DocumentLine's defaults.
DocumentLine settlementLine(int hh, qint64 djid, double jsje)
{
    DocumentLine l;
    l.hh = hh;
    l.extra.insert(QStringLiteral("djid"), djid);
    l.extra.insert(QStringLiteral("jsje"), jsje);
    return l;
}

qint64 settledDocument(const DocumentLine &line)
{
    return line.extra.value(QStringLiteral("djid")).toLongLong();
}

double settledAmount(const DocumentLine &line)
{
    return line.extra.value(QStringLiteral("jsje")).toDouble();
}

std::optional<CheckFailure> settlementNumberRefusal(const QVector<DocumentLine> &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        // Rows without a settled document (djid 0) are never refused. The first refused line stops
        // the scan, and its index is returned.
        if (settledDocument(lines.at(i)) == 0)
            continue;
        if (const std::optional<QString> m =
                numberRefusal(settledAmount(lines.at(i)), false, QStringLiteral("结算金额")))
            return CheckFailure{*m, Field::Lines, i};
    }
    return std::nullopt;
}

std::optional<QString> settlementSumRefusal(int paymentType, double sfje,
                                            const QVector<DocumentLine> &lines)
{
    double sum = 0;
    for (const DocumentLine &line : lines) {
        if (settledDocument(line) != 0)
            sum += core::roundAmount(settledAmount(line));
    }
    // The sum of the rounded amounts must fit the amount column before it is compared; otherwise
    // the range message of the sum is given.
    if (!core::fitsAmount(sum))
        return rangeMessage(QStringLiteral("结算金额合计"));
    sum = core::roundAmount(sum);
    const double amount = core::roundAmount(sfje);
    const bool over = amount >= 0 ? sum > amount : sum < amount;
    if (!over)
        return std::nullopt;
    const QString caption = paymentType == 3 ? QStringLiteral("付款金额")
                                             : QStringLiteral("收款金额");
    const QString format = QStringLiteral("0.00");
    return QStringLiteral("结算金额合计%1%2%3%4，单据没有保存。")
        .arg(core::formatNumber(sum, format),
             amount >= 0 ? QStringLiteral("超过了") : QStringLiteral("低于"), caption,
             core::formatNumber(amount, format));
}

CheckRules SettlementPolicy::checkRules() const
{
    CheckRules r;
    r.partnerMessage = isPayment() ? QStringLiteral("收款单位不能为空。  ")
                                   : QStringLiteral("付款单位不能为空。  ");
    // No warehouse is asked for and no lines are required: the lines only settle, and there may be
    // none.
    r.warehouseMessage.clear();
    r.requiresLines = false;
    return r;
}

void SettlementPolicy::completeHeader(DocumentHeader &h) const
{
    // The header amount je always equals the paid or received amount.
    h.je = h.sfje;
}

// The settlement lines are no goods lines, so the check of the lines never sees their
// amounts: they are answered here, where the save applies the check again.
std::optional<CheckFailure> SettlementPolicy::checkHeaderFields(PolicyContext &,
                                                                const Document &doc) const
{
    return settlementNumberRefusal(doc.lines);
}

std::optional<CheckFailure> SettlementPolicy::checkDocument(PolicyContext &,
                                                            const Document &doc) const
{
    const DocumentHeader &h = doc.header;
    // Checked in this order, so a zero amount is reported before a missing account, and both are
    // reported before the sum of the lines.
    if (h.sfje == 0)
        return CheckFailure{QStringLiteral("付款金额不能为0。  "), Field::Amount, -1};
    if (h.xjyhbm.trimmed().isEmpty())
        return CheckFailure{QStringLiteral("付款账户不能为空。  "), Field::Account, -1};
    if (const std::optional<QString> refusal = settlementSumRefusal(m_djlx, h.sfje, doc.lines))
        return CheckFailure{*refusal, Field::Lines, -1};
    return std::nullopt;
}

void SettlementPolicy::postHeader(PolicyContext &ctx, const DocumentHeader &h, Direction) const
{
    // A reversal header carries the negated amount, so the same statements undo the save.
    const double amount = core::roundAmount(h.sfje);
    // The partner's yf column (for a payment) or ys column (for a receipt) goes down by the
    // amount; a negative amount raises it.
    core::AddPartnerBalance(ctx.conn, h.dwbm, isPayment() ? QStringLiteral("yf")
                                                          : QStringLiteral("ys"),
                            -amount);
    // The cash account moves only for a non-zero amount: a payment takes money out and a receipt
    // puts it in. For example, a receipt of 100 adds 100 to xjyhbm and takes 100 off ys.
    if (amount != 0)
        core::AddCashBalance(ctx.conn, h.xjyhbm, isPayment() ? -amount : amount);
}

std::optional<QString> SettlementPolicy::postOtherLines(PolicyContext &ctx,
                                                        const DocumentHeader &h,
                                                        const QVector<DocumentLine> &lines,
                                                        Direction direction) const
{
    db::Connection &conn = ctx.conn;
    // A save and a re-settlement alike; a reversal gives back what was settled.
    if (direction == Direction::Save) {
        // A re-settlement brings lines that no check has seen.
        if (const std::optional<CheckFailure> f = settlementNumberRefusal(lines))
            return f->message;
        // On a save, the refusals return before any settled document's balance is touched.
        if (std::optional<QString> refusal = settlementSumRefusal(m_djlx, h.sfje, lines))
            return refusal;
    }
    // Gathers the rows actually written. Lines with no settled document, or with a rounded amount
    // of 0, are dropped and never stored.
    QVector<DocumentLine> rows;
    for (const DocumentLine &line : lines) {
        const qint64 djid = settledDocument(line);
        const double jsje = core::roundAmount(settledAmount(line));
        if (djid == 0 || jsje == 0)
            continue;
        const QVariant type =
            conn.scalar(QStringLiteral("SELECT djlx FROM prindx WHERE id = ?"), {djid});
        // A settled document that no longer exists stops the posting, on a save and on a reversal
        // alike.
        if (type.isNull())
            return DocumentMissingMessage;
        // Turns the shown amount into the stored change. A receipt settling -30 on a return (5)
        // whose stored balance is 30 gets v = 30; settling 50 on a sale stored at 80 gets v = 50.
        const double v = storedSettlement(jsje, type.toInt(), m_djlx);
        // A till's document stored here raised no balance of the partner here, so nothing
        // here may settle it.
        if (direction == Direction::Save && importedFromTill(conn, djid))
            return ImportedSettlementMessage.arg(
                conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {djid})
                    .toString());
        if (direction == Direction::Save) {
            // Relative and guarded in one statement: the balance only moves towards zero and
            // never past it, on a document of this partner that is not reversed, whatever
            // another workstation settled meanwhile.
            const QString guard = v > 0 ? QStringLiteral("ye >= ?") : QStringLiteral("ye <= ?");
            // Binds -v as the added value and v as the guard bound. For the sale above this needs
            // ye >= 50 and leaves 30; a negative v needs ye <= v.
            const int changed = conn.execute(
                QStringLiteral("UPDATE prindx SET ye = %1 WHERE id = ? AND dwbm = ? "
                               "AND hcbz = 0 AND djlx IN (%2) AND %3")
                    .arg(core::posting::plusRounded(conn, QStringLiteral("ye"),
                                                    core::AmountDecimals),
                         typeList(m_djlx), guard),
                {-v, djid, h.dwbm, v});
            // Any count other than one means the guard, the partner, the reversal flag or the type
            // failed. The document number is read only to name it in the message.
            if (changed != 1) {
                const QString djbh =
                    conn.scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {djid})
                        .toString();
                return OverSettlementMessage.arg(djbh);
            }
            // The saved row keeps the rounded jsje in the shown sign, which is what
            // withdrawOtherLines and resettlementDocuments read back.
            rows << settlementLine(line.hh, djid, jsje);
        } else {
            // The reversed document keeps its lines as the record of what it settled; the
            // reversal carries them negated and gives the balances back.
            giveBack(conn, djid, v);
            rows << settlementLine(line.hh, djid, -jsje);
        }
    }
    // Every row goes in at once under the header's id, after all balances have moved; a refusal
    // above returns before this insert.
    insertLines(conn, lineTable(), h.id, rows);
    return std::nullopt;
}

std::optional<QString> SettlementPolicy::withdrawOtherLines(PolicyContext &ctx,
                                                            const DocumentHeader &h,
                                                            const QVector<DocumentLine> &lines) const
{
    db::Connection &conn = ctx.conn;
    // Undoes each stored line without checks. Documents that are gone are skipped rather than
    // refused, and afterwards every row of this header is deleted from the line table.
    for (const DocumentLine &line : lines) {
        const qint64 djid = settledDocument(line);
        const double jsje = core::roundAmount(settledAmount(line));
        if (djid == 0 || jsje == 0)
            continue;
        const QVariant type =
            conn.scalar(QStringLiteral("SELECT djlx FROM prindx WHERE id = ?"), {djid});
        if (!type.isNull())
            giveBack(conn, djid, storedSettlement(jsje, type.toInt(), m_djlx));
    }
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(lineTable()), {h.id});
    return std::nullopt;
}

std::vector<std::shared_ptr<const DocumentPolicy>> settlementPolicies()
{
    // One policy for each settlement type, 3 and 6.
    return {std::make_shared<SettlementPolicy>(3), std::make_shared<SettlementPolicy>(6)};
}

QVector<OpenDocument> openDocuments(db::Connection &conn, int paymentType,
                                    const QString &partner)
{
    QVector<OpenDocument> result;
    // Lists only documents of this partner that are not reversed, pass postedHere and have a
    // non-zero stored balance, in id order; resettlementDocuments relies on that order for its
    // upper_bound insert.
    db::Rows q = conn.exec(
        QStringLiteral("SELECT id, rq, djbh, zy, je, ye, djlx FROM prindx "
                       "WHERE djlx IN (%1) AND ye <> 0 AND hcbz = 0 AND dwbm = ? AND %2 "
                       "ORDER BY id")
            .arg(typeList(paymentType), postedHere(QStringLiteral("prindx.id"))),
        {partner});
    while (q.next()) {
        OpenDocument d;
        d.id = q.value(0).toLongLong();
        d.rq = q.value(1).toDate();
        d.djbh = q.value(2).toString();
        d.zy = q.value(3).toString();
        d.djlx = q.value(6).toInt();
        // Both je and ye are converted, so a return shows its amount and balance negated.
        d.je = shownBalance(q.value(4).toDouble(), d.djlx, paymentType);
        d.ye = shownBalance(q.value(5).toDouble(), d.djlx, paymentType);
        result << d;
    }
    return result;
}

} // namespace documents

namespace documents {

QVector<OpenDocument> resettlementDocuments(db::Connection &conn, int paymentType,
                                            const QString &partner, qint64 paymentId)
{
    // Starts from the open list and adds back what this payment settled on each document.
    QVector<OpenDocument> result = openDocuments(conn, paymentType, partner);
    // The line table follows the type: fkd for payments, skd for any other type.
    const QString lineTable = paymentType == 3 ? QStringLiteral("fkd") : QStringLiteral("skd");
    db::Rows q = conn.exec(
        QStringLiteral("SELECT p.id, p.rq, p.djbh, p.zy, p.je, p.ye, p.djlx, l.jsje "
                       "FROM %1 l JOIN prindx p ON p.id = l.djid "
                       "WHERE l.id = ? AND p.hcbz = 0 AND p.dwbm = ? AND p.djlx IN (%2) "
                       "ORDER BY l.hh")
            .arg(lineTable, typeList(paymentType)),
        {paymentId, partner});
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const double settled = q.value(7).toDouble();
        auto it = std::find_if(result.begin(), result.end(),
                               [id](const OpenDocument &d) { return d.id == id; });
        // A document this payment settled to 0 is missing from the open list. It is built from the
        // joined row and inserted at its place by id, so the list stays sorted.
        if (it == result.end()) {
            OpenDocument d;
            d.id = id;
            d.rq = q.value(1).toDate();
            d.djbh = q.value(2).toString();
            d.zy = q.value(3).toString();
            d.djlx = q.value(6).toInt();
            d.je = shownBalance(q.value(4).toDouble(), d.djlx, paymentType);
            d.ye = shownBalance(q.value(5).toDouble(), d.djlx, paymentType);
            it = result.insert(std::upper_bound(result.begin(), result.end(), id,
                                                [](qint64 v, const OpenDocument &o) {
                                                    return v < o.id;
                                                }),
                               d);
        }
        // jsje is stored in the shown sign, so it is added directly: a sale shown at 30 after a
        // settlement of 50 shows 80. A document on two lines gets both amounts added.
        it->ye = core::roundAmount(it->ye + settled);
    }
    // A document this settlement left exactly at its balance shows nothing to settle.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const OpenDocument &d) { return d.ye == 0; }),
                 result.end());
    return result;
}

} // namespace documents
