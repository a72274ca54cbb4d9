/*
 * Splits one stored line of a batch-goods document into two lines with the same goods, batch and
 * cost. splitPartsRefusal checks the two quantities on their own, and splitLine calls it among its
 * checks before any write. The writes happen in a body run inside one write transaction. That body
 * re-reads the header and the line, compares them with the shown line, then rewrites the old line
 * and inserts the new one. The document's summary rows are taken out before the change and put
 * back after it. Any refusal leaves a message in SplitResult with done false.
 */
#include "statistics/line_split.h"

#include "core/bill_numbering.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/document_store.h"
#include "db/db_error.h"
#include "documents/document_inputs.h"
#include "db/movement_summary.h"

#include <QVariant>
#include <QVariantList>

#include <cmath>

namespace statistics {

std::optional<QString> splitPartsRefusal(double quantity, double first, double second)
{
    // Infinity and NaN are refused before any rounding.
    if (!std::isfinite(quantity) || !std::isfinite(first) || !std::isfinite(second))
        return documents::NotANumberMessage;
    // A part the column cannot hold never adds up to a quantity it holds.
    if (!core::fitsQuantity(first) || !core::fitsQuantity(second)
        || !core::fitsQuantity(quantity))
        return SplitSumMismatchMessage;
    // As stored: a part that rounds to nothing would leave a line without quantity.
    const double q1 = core::roundQuantity(first);
    const double q2 = core::roundQuantity(second);
    if (!(q1 > 0) || !(q2 > 0))
        return SplitPartNotPositiveMessage;
    // The sum is compared at six decimals: 0.1 + 0.2 is 0.30000000000000004 as a double, which
    // rounds to 0.3 and matches a quantity of 0.3.
    if (core::roundTo(q1 + q2, 6) != core::roundQuantity(quantity))
        return SplitSumMismatchMessage;
    return std::nullopt;
}

SplitResult splitLine(db::Connection &conn, const ShownLine &line, double first, double second)
{
    SplitResult result;
    const QString table = costLineTable(line.djlx);
    // A djlx with no cost line table is refused before the database is touched further.
    if (table.isEmpty()) {
        result.message = OnlyBatchGoodsSplitMessage;
        return result;
    }
    if (documents::importedFromTill(conn, line.id)) {
        result.message = documents::ImportedDocumentMessage;
        return result;
    }
    if (const std::optional<QString> refusal = splitPartsRefusal(line.sl, first, second)) {
        result.message = *refusal;
        return result;
    }
    // The shown cost must be a storable number too, because it is compared with the stored cost
    // below.
    if (!std::isfinite(line.cbjj) || !core::fitsQuantity(line.cbjj)) {
        result.message = documents::NotANumberMessage;
        return result;
    }
    // The parts are taken at six decimals, as splitPartsRefusal checked them.
    const double q1 = core::roundTo(first, 6);
    const double q2 = core::roundTo(second, 6);

    const auto body = [&]() -> bool {
        // result is reset at the start, so a repeated run of body keeps nothing from an earlier
        // run.
        result = SplitResult{};
        // The id lock first: a second workstation splitting a line of the same document
        // waits here and then numbers its line after ours.
        core::LockBillHeaders(conn);
        const QVariantList header = conn.firstRow(
            QStringLiteral("SELECT djlx, coalesce(hcbz, 0), coalesce(hcd, 0), rq FROM prindx "
                           "WHERE id = ?"),
            {line.id});
        // A missing header, or a header of another type, means the line is gone.
        if (header.isEmpty() || header.at(0).toInt() != line.djlx) {
            result.message = LineMissingMessage;
            return false;
        }
        if (header.at(1).toInt() != 0 || header.at(2).toInt() != 0) {
            result.message = ReversedMeanwhileMessage;
            return false;
        }
        const QVariantList row = conn.firstRow(
            QStringLiteral("SELECT spbm, coalesce(ph, ''), scrq, coalesce(cbjj, 0), "
                           "coalesce(sl, 0), coalesce(dj, 0), coalesce(je, 0), zk, "
                           "coalesce(zkdj, 0), coalesce(zkje, 0), coalesce(sll, 0), "
                           "coalesce(sj, 0), coalesce(hsdj, 0), coalesce(hsje, 0), yyid, yyhh "
                           "FROM %1 WHERE id = ? AND hh = ?")
                .arg(table),
            {line.id, line.hh});
        if (row.isEmpty()) {
            result.message = LineMissingMessage;
            return false;
        }
        const QString spbm = row.at(0).toString();
        // The goods code is compared trimmed and without case, the batch exactly, and the cost and
        // quantity at six decimals; any difference means the line changed since it was shown.
        if (spbm.trimmed().compare(line.spbm.trimmed(), Qt::CaseInsensitive) != 0
            || row.at(1).toString() != line.ph || row.at(2).toDate() != line.scrq
            || core::roundTo(row.at(3).toDouble(), 6) != core::roundTo(line.cbjj, 6)
            || core::roundTo(row.at(4).toDouble(), 6) != core::roundTo(line.sl, 6)) {
            result.message = LineChangedMessage;
            return false;
        }
        const double dj = row.at(5).toDouble();
        const double je = row.at(6).toDouble();
        const double zkdj = row.at(8).toDouble();
        const double zkje = row.at(9).toDouble();
        const double sll = row.at(10).toDouble();
        const double sj = row.at(11).toDouble();
        const double hsdj = row.at(12).toDouble();
        const double hsje = row.at(13).toDouble();
        // Worked: q2 = 2, dj = 10.5, zkdj = 9.8 and sll = 13 give je2 = 21.00, zkje2 = 19.60 and
        // sj2 = 0.13 × 19.60 = 2.548, stored as 2.55.
        const double je2 = core::roundTo(q2 * dj, 2);
        const double zkje2 = core::roundTo(q2 * zkdj, 2);
        const double sj2 = core::roundTo(sll / 100.0 * zkje2, 2);
        const double hsje2 = core::roundTo(q2 * hsdj, 2);

        // The new line number is one above the highest; a document with no lines would get 1.
        const int hh = conn.scalar(QStringLiteral("SELECT coalesce(max(hh), 0) FROM %1 WHERE id = ?")
                                       .arg(table),
                                   {line.id})
                           .toInt()
            + 1;
        // The two parts post a cent apart from the whole now and then: the document's
        // summary rows are taken out before and put back after.
        const QDate rq = db::toDate(header.at(3));
        db::addDocumentToSummary(conn, table, line.id, rq, -1);
        // The old line keeps q1 and what is left of each amount: a whole je of 52.50 minus je2
        // 21.00 leaves 31.50, so the two lines still add up to the old whole.
        conn.execute(QStringLiteral("UPDATE %1 SET sl = ?, je = ?, zkje = ?, sj = ?, hsje = ? "
                                    "WHERE id = ? AND hh = ?")
                         .arg(table),
                     {q1, core::roundAmount(je - je2), core::roundAmount(zkje - zkje2),
                      core::roundAmount(sj - sj2), core::roundAmount(hsje - hsje2), line.id,
                      line.hh});
        // The new line copies zk, yyid and yyhh from the old line as read.
        conn.execute(QStringLiteral("INSERT INTO %1 (id, hh, spbm, cbjj, ph, scrq, sl, dj, je, zk, "
                                    "zkdj, zkje, sll, sj, hsdj, hsje, yyid, yyhh) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(table),
                     {line.id, hh, spbm, row.at(3), row.at(1), row.at(2), q2, dj, je2, row.at(7),
                      zkdj, zkje2, sll, sj2, hsdj, hsje2, row.at(14), row.at(15)});
        db::addDocumentToSummary(conn, table, line.id, rq, +1);
        result.newHh = hh;
        return true;
    };

    try {
        // A false from body returns the message it set, with done still false.
        if (!db::runInWriteTransaction(conn, body))
            return result;
    } catch (const db::DbError &) {
        // A database error discards any partial result and reports that nothing changed.
        result = SplitResult{};
        result.message = NothingChangedMessage;
        return result;
    }
    result.done = true;
    return result;
}

} // namespace statistics
