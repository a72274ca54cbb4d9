/*
 * Moves one goods line of a saved sale, return or purchase return to another batch of the same
 * warehouse, rewriting the stock of both batches and the document's summary rows. adjustBatch
 * first refuses inputs that no column could hold, then runs its body in one write transaction: it
 * locks document ids, re-reads the header and line and compares them with what the operator saw,
 * checks that the target batch exists, moves stock in the order the line's direction needs, and
 * rewrites the line between a removal and a re-addition of the document in the summary. The
 * helpers query the batch ledger sppctz by warehouse, goods, cost, batch number and production
 * date.
 */
#include "statistics/batch_adjustment.h"

#include "core/balance_postings.h"
#include "core/bill_numbering.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/document_store.h"
#include "db/db_error.h"
#include "documents/document_inputs.h"
#include "db/movement_summary.h"
#include "db/dialect.h"
#include "masterdata/master_defs.h"
#include "masterdata/value_checks.h"

#include <QVariant>
#include <QVariantList>

#include <cmath>

namespace statistics {

namespace {

// An invalid date is bound as a null of date type.
QVariant dateOrNull(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// What the database holds of a line now.
struct StoredLine
{
    QString spbm;
    QString ph;
    QDate scrq;
    double cbjj = 0;
    double sl = 0;
};

// Null batch numbers, costs and quantities read as '' and 0; no row gives nullopt.
std::optional<StoredLine> readLine(db::Connection &conn, const QString &table, qint64 id, int hh)
{
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT spbm, coalesce(ph, ''), scrq, coalesce(cbjj, 0), coalesce(sl, 0) "
                       "FROM %1 WHERE id = ? AND hh = ?")
            .arg(table),
        {id, hh});
    if (row.isEmpty())
        return std::nullopt;
    return StoredLine{row.at(0).toString(), row.at(1).toString(), row.at(2).toDate(),
                      row.at(3).toDouble(), row.at(4).toDouble()};
}

// Codes are compared trimmed and without case, so " a01" equals "A01 ".
bool sameCode(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Six decimals absorb the noise of a double read back from the database: 2.5000001 and 2.5 both
// round to 2.5.
bool sameNumber(double a, double b)
{
    return core::roundTo(a, 6) == core::roundTo(b, 6);
}

// `what` over the rows of one batch of `ckbm`.
QVariant batchValue(db::Connection &conn, const QString &what, const QString &spbm,
                    const QString &ckbm, const QString &ph, const QDate &scrq, double cost)
{
    QString sql = QStringLiteral("SELECT %1 FROM sppctz "
                                 "WHERE CKBM = ? AND SPBM = ? AND JJ = ? AND PH = ? AND ")
                      .arg(what);
    // The cost is rounded to six places before the exact match on JJ, and a null batch number is
    // bound as '' so that the equality can match.
    QVariantList values{ckbm, spbm, core::roundTo(cost, 6), ph.isNull() ? QStringLiteral("") : ph};
    // A missing production date needs IS NULL, since "SCRQ = NULL" is never true in SQL.
    if (scrq.isValid()) {
        sql += QStringLiteral("SCRQ = ?");
        values << scrq;
    } else {
        sql += QStringLiteral("SCRQ IS NULL");
    }
    return conn.scalar(sql, values);
}

// The quantity a batch of `ckbm` holds now.
double batchQuantity(db::Connection &conn, const QString &spbm, const QString &ckbm,
                     const QString &ph, const QDate &scrq, double cost)
{
    return batchValue(conn, QStringLiteral("coalesce(sum(SL), 0)"), spbm, ckbm, ph, scrq, cost)
        .toDouble();
}

// Whether the goods has that batch in `ckbm`, whatever it holds.
bool batchExists(db::Connection &conn, const QString &spbm, const QString &ckbm,
                 const QString &ph, const QDate &scrq, double cost)
{
    return batchValue(conn, QStringLiteral("count(*)"), spbm, ckbm, ph, scrq, cost).toInt() > 0;
}

} // namespace

QString costLineTable(int djlx)
{
    switch (djlx) {
    case 2: return QStringLiteral("jhthd");
    case 4: return QStringLiteral("xsd");
    case 5: return QStringLiteral("xsthd");
    case 7: return QStringLiteral("lsd");
    case 8: return QStringLiteral("lsthd");
    default: return {};
    }
}

bool costLineGoesOut(int djlx)
{
    return djlx == 2 || djlx == 4 || djlx == 7;
}

// Unknown goods give a null scalar, which reads as an empty method and so fails the batch-method
// test in adjustBatch.
QString goodsCostMethod(db::Connection &conn, const QString &spbm)
{
    return conn.scalar(QStringLiteral("SELECT coalesce(cbsf, '') FROM spbm WHERE spbm = ?"),
                       {spbm.trimmed()})
        .toString()
        .trimmed();
}

AdjustmentResult adjustBatch(db::Connection &conn, const ShownLine &line, const BatchChoice &to)
{
    AdjustmentResult result;
    const QString table = costLineTable(line.djlx);
    if (table.isEmpty()) {
        result.message = OnlyBatchGoodsAdjustedMessage;
        return result;
    }
    if (documents::importedFromTill(conn, line.id)) {
        result.message = documents::ImportedDocumentMessage;
        return result;
    }
    // What no column can hold is refused here, with the message a document gets, before
    // the database is asked anything.
    const struct
    {
        double value;
        const char *label;
    } numbers[] = {{line.sl, "数量"}, {line.cbjj, "成本价"}, {to.cost, "成本价"}};
    // Every number is checked for NaN or infinity before any range check, so a NaN anywhere gives
    // the not-a-number message even when another number is also out of range.
    for (const auto &n : numbers) {
        if (!std::isfinite(n.value)) {
            result.message = documents::NotANumberMessage;
            return result;
        }
    }
    for (const auto &n : numbers) {
        if (const std::optional<QString> refused =
                documents::numberRefusal(n.value, true, QString::fromUtf8(n.label))) {
            result.message = *refused;
            return result;
        }
    }
    // From here on only the rounded quantity and costs are used: for the stock postings, the
    // rewritten cbjj and the amounts.
    const double qty = core::roundQuantity(line.sl);
    const double oldCost = core::roundQuantity(line.cbjj);
    const double newCost = core::roundQuantity(to.cost);
    if (newCost < 0) {
        result.message = BatchCostNegativeMessage;
        return result;
    }
    // The batch number as a document's line takes it: any text the databases store that
    // fits the column (the batches were made by documents).
    const QString batchLabel = QStringLiteral("批号");
    const int batchWidth = masterdata::columnWidth(table, QStringLiteral("ph"));
    if (!db::isStorableText(to.ph)) {
        result.message = masterdata::texts::textNotStorable(batchLabel);
        return result;
    }
    // The width is counted in code points (toUcs4), so a character outside the BMP counts once; a
    // width of 0 or less skips the length check.
    if (batchWidth > 0 && to.ph.toUcs4().size() > batchWidth) {
        result.message = masterdata::texts::textTooLong(batchLabel, batchWidth);
        return result;
    }

    const auto body = [&]() -> bool {
        // Reset at the start of each run of the body, so nothing set earlier outlives it.
        result = AdjustmentResult{};
        // The id lock first, as every save: the flags and the line read below stay as read
        // until the commit.
        core::LockBillHeaders(conn);
        const QVariantList header = conn.firstRow(
            QStringLiteral("SELECT djlx, coalesce(hcbz, 0), coalesce(hcd, 0), coalesce(ckbm, ''), "
                           "rq FROM prindx WHERE id = ?"),
            {line.id});
        // A header whose type differs from the shown line's is treated like a missing one.
        if (header.isEmpty() || header.at(0).toInt() != line.djlx) {
            result.message = LineMissingMessage;
            return false;
        }
        // Either of these header flags being set refuses with the reversed-meanwhile message.
        if (header.at(1).toInt() != 0 || header.at(2).toInt() != 0) {
            result.message = ReversedMeanwhileMessage;
            return false;
        }
        const QString ckbm = header.at(3).toString();
        const std::optional<StoredLine> stored = readLine(conn, table, line.id, line.hh);
        if (!stored) {
            result.message = LineMissingMessage;
            return false;
        }
        // Any difference from what the operator saw (goods code, batch, date, and cost and
        // quantity to six places) stops the adjustment, so it never acts on a line another
        // workstation changed.
        if (!sameCode(stored->spbm, line.spbm) || stored->ph != line.ph
            || stored->scrq != line.scrq || !sameNumber(stored->cbjj, line.cbjj)
            || !sameNumber(stored->sl, line.sl)) {
            result.message = LineChangedMessage;
            return false;
        }
        if (goodsCostMethod(conn, stored->spbm) != BatchCostMethod) {
            result.message = OnlyBatchGoodsAdjustedMessage;
            return false;
        }
        const QString spbm = stored->spbm;
        // Only a batch the goods has in this warehouse: none is made up by the adjustment.
        if (!batchExists(conn, spbm, ckbm, to.ph, to.scrq, newCost)) {
            result.message = BatchMissingMessage;
            return false;
        }
        const QString shortMessage = spbm + QStringLiteral("商品库存数量不够。");
        // The batch taken out must hold the quantity when it is taken: after the first
        // posting, which for a sale puts the old batch back (re-assigning a line to its own
        // batch therefore always passes).
        const auto takeOut = [&](const QString &ph, const QDate &scrq, double cost) -> bool {
            // The 1e-9 allowance keeps a batch holding exactly the quantity, read back as
            // 4.9999999999, from being refused for 5.
            if (batchQuantity(conn, spbm, ckbm, ph, scrq, cost) < qty - 1e-9) {
                result.message = shortMessage;
                return false;
            }
            if (!core::StockOut(conn, spbm, ckbm, ph, scrq, cost, qty)) {
                result.message = shortMessage;
                return false;
            }
            return true;
        };
        const auto putIn = [&](const QString &ph, const QDate &scrq, double cost) -> bool {
            if (!core::StockIn(conn, spbm, ckbm, ph, scrq, cost, qty)) {
                result.message = shortMessage;
                return false;
            }
            return true;
        };
        // A sale, retail sale or purchase return took stock out of the old batch when saved, so
        // that batch gets it back before the new one gives it: a sale of 5 from a batch now
        // holding 0 puts 5 back, and moving to the same batch then finds 5. Returns added stock,
        // so the old batch gives it up first and the new one receives it.
        if (costLineGoesOut(line.djlx)) {
            if (!putIn(stored->ph, stored->scrq, oldCost) || !takeOut(to.ph, to.scrq, newCost))
                return false;
        } else {
            if (!takeOut(stored->ph, stored->scrq, oldCost) || !putIn(to.ph, to.scrq, newCost))
                return false;
        }
        // The line moves at its new cost: the document's summary rows follow it.
        const QDate rq = db::toDate(header.at(4));
        // The document leaves the summary with its old line values and is added back after the
        // update, so the summary moves from the old cost to the new.
        db::addDocumentToSummary(conn, table, line.id, rq, -1);
        conn.execute(QStringLiteral("UPDATE %1 SET ph = ?, scrq = ?, cbjj = ? "
                                    "WHERE id = ? AND hh = ?")
                         .arg(table),
                     {to.ph.isNull() ? QStringLiteral("") : to.ph, dateOrNull(to.scrq), newCost,
                      line.id, line.hh});
        db::addDocumentToSummary(conn, table, line.id, rq, +1);
        return true;
    };

    // A false body keeps its own message; a database error replaces whatever was set with
    // NothingChangedMessage.
    try {
        if (!db::runInWriteTransaction(conn, body))
            return result;
    } catch (const db::DbError &) {
        result = AdjustmentResult{};
        result.message = NothingChangedMessage;
        return result;
    }
    result.done = true;
    // Amounts come from the rounded values: quantity 3 at 2.5 and then 2.8 gives 7.5 and 8.4.
    result.oldAmount = core::roundTo(qty * oldCost, 2);
    result.newAmount = core::roundTo(qty * newCost, 2);
    return result;
}

} // namespace statistics
