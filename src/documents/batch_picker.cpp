/*
 * Turns the word a caller passes into a mode, which decides whether choosing is enabled and
 * whether the batch cost shows. Lists one goods item's batches from sppctz joined to the warehouse
 * names, and turns a chosen row into the picker's answer.
 */
#include "documents/batch_picker.h"

#include "core/formats.h"
#include "core/numeric.h"
#include "db/connection.h"

#include <QSqlQuery>

namespace documents {

BatchPickMode batchPickModeOf(const QString &word)
{
    // Words compare exactly and with case; any other spelling is Unknown.
    if (word == QLatin1String("lrdj"))
        return BatchPickMode::PickForEntry;
    if (word == QLatin1String("pcmx"))
        return BatchPickMode::PickForDetail;
    if (word == QLatin1String("llcx"))
        return BatchPickMode::PickBrowse;
    return BatchPickMode::Unknown;
}

bool batchChoiceEnabled(BatchPickMode mode, bool previous)
{
    switch (mode) {
    case BatchPickMode::PickForEntry:
    case BatchPickMode::PickForDetail:
        return true;
    case BatchPickMode::PickBrowse:
        return false;
    case BatchPickMode::Unknown:
        break;
    }
    // Only Unknown reaches here, so it keeps the state of the last showing.
    return previous;
}

bool batchCostShown(BatchPickMode mode, bool showBatchCostOnSale)
{
    return mode != BatchPickMode::PickForEntry || showBatchCostOnSale;
}

QVector<BatchListRow> listBatches(db::Connection &conn, const QString &ckbm, const QString &spbm)
{
    QString sql = QStringLiteral("SELECT a.SL, a.JJ, a.PH, a.SCRQ, b.ckmc, a.CKBM "
                                 "FROM sppctz a, ckbm b WHERE a.CKBM = b.ckbm AND ");
    QVariantList params;
    // The optional warehouse condition goes before the goods condition, so the parameters bind in
    // the order of their marks.
    if (!ckbm.isEmpty()) {
        sql += QStringLiteral("a.CKBM = ? AND ");
        params << ckbm;
    }
    sql += QStringLiteral("a.SPBM = ? ORDER BY a.CKBM, a.ID");
    params << spbm;
    db::Rows q = conn.exec(sql, params);
    QVector<BatchListRow> rows;
    while (q.next()) {
        BatchListRow r;
        r.sl = core::roundQuantity(q.value(0).toDouble());
        // The cost price is rounded by roundQuantity, the same as the quantity.
        r.jj = core::roundQuantity(q.value(1).toDouble());
        r.ph = q.value(2).toString();
        r.scrq = db::toDate(q.value(3));
        r.ckmc = q.value(4).toString();
        r.ckbm = q.value(5).toString();
        rows.append(r);
    }
    return rows;
}

bool passesNonZeroFilter(const BatchListRow &row)
{
    // A quantity that rounds to zero is filtered out, not only an exact zero.
    return core::roundQuantity(row.sl) != 0;
}

BatchChoice batchChoiceOf(const BatchListRow &row)
{
    BatchChoice c;
    c.ph = row.ph;
    c.ckbm = row.ckbm;
    c.jj = row.jj;
    c.sl = row.sl;
    // Without a valid production date, both scrq and scrqText stay empty.
    if (row.scrq.isValid()) {
        c.scrq = row.scrq;
        c.scrqText = core::formatShortDate(row.scrq);
    }
    return c;
}

} // namespace documents
