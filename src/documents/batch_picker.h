#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace db {
class Connection;
}

namespace documents {

// What a caller of the batch picker wants (the word it passes in Param3).
enum class BatchPickMode {
    PickForEntry,   // "lrdj": a document line takes a batch out of stock
    PickForDetail,  // "pcmx": batch detail and batch reassignment lists
    PickBrowse,     // "llcx": browsing only; nothing can be chosen
    Unknown,        // any other word: choosing stays as the previous showing left it
};
BatchPickMode batchPickModeOf(const QString &word);

// Whether 选择 is enabled for the mode; `previous` is its state from the last showing.
bool batchChoiceEnabled(BatchPickMode mode, bool previous);
// Whether the batch cost column shows: hidden only while a document line picks and the
// switch to show batch costs on sales is off.
bool batchCostShown(BatchPickMode mode, bool showBatchCostOnSale);

// One batch as the picker lists it.
struct BatchListRow
{
    double sl = 0;    // quantity
    double jj = 0;    // batch cost price
    QString ph;       // batch number
    QDate scrq;       // production date; null when none
    QString ckmc;     // warehouse name
    QString ckbm;     // warehouse code
};

// The batches of goods `spbm` in warehouse `ckbm` (every warehouse when it is empty), by
// warehouse code and, within a warehouse, in the order they were first posted.
QVector<BatchListRow> listBatches(db::Connection &conn, const QString &ckbm, const QString &spbm);

// Whether a batch passes the picker's check box "不显示数量为0批次" when it is ticked.
bool passesNonZeroFilter(const BatchListRow &row);

// The picker's answer for a chosen batch.
struct BatchChoice
{
    QString ph;        // Result1
    QString scrqText;  // Result2: "yyyy-MM-dd", empty without a production date
    QString ckbm;      // Result3
    QDate scrq;        // ResultDate: written only when the batch has a production date
    double jj = 0;     // ResultFloat
    double sl = 0;     // ResultFloat2
};
// The DialogResult of a choice.
constexpr int BatchChosen = 5;
BatchChoice batchChoiceOf(const BatchListRow &row);

} // namespace documents
