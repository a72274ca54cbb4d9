#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace db {
class Connection;
}

namespace statistics {

// The cost method of goods whose stock is kept per batch.
inline const QString BatchCostMethod = QStringLiteral("指定批次法");

// Our texts beyond those of the windows.
inline const QString OnlyBatchGoodsAdjustedMessage =
    QStringLiteral("只调整指定批次法核算的商品成本。");
inline const QString OnlyBatchGoodsSplitMessage =
    QStringLiteral("只拆分指定批次法核算的商品数量。");
inline const QString ReversedRowMessage = QStringLiteral("不处理已红冲单据。");
inline const QString ReversedMeanwhileMessage =
    QStringLiteral("该单据已被红冲（可能是其他工作站刚刚红冲），没有作任何修改。");
inline const QString LineChangedMessage =
    QStringLiteral("该行已被其他工作站修改，没有作任何修改，请重新打开后再试。");
inline const QString LineMissingMessage =
    QStringLiteral("该行已不存在（可能已被其他工作站删除），没有作任何修改。");
inline const QString BatchMissingMessage =
    QStringLiteral("该仓库没有这个商品的这个批次，没有作任何修改。");
inline const QString BatchCostNegativeMessage =
    QStringLiteral("批次的成本价不能小于0，没有作任何修改。");
inline const QString NothingChangedMessage =
    QStringLiteral("数据库出错，没有作任何修改，请稍后重试。");

// The line table of a document whose goods lines carry a batch and a cost: sales 4 xsd,
// sales returns 5 xsthd, retail sales 7 lsd, retail returns 8 lsthd, purchase returns
// 2 jhthd; empty for any other type.
QString costLineTable(int djlx);
// Whether the type's lines go out of stock when saved (4, 7, 2) rather than in (5, 8).
bool costLineGoesOut(int djlx);

// A goods line of a sale, return or purchase return as the operator saw it: what an
// adjustment or a split checks again before it writes.
struct ShownLine
{
    qint64 id = 0;       // document id
    int djlx = 0;        // 4, 5, 7, 8 or 2
    int hh = 0;          // line number
    QString spbm;
    QString ph;          // batch number
    QDate scrq;          // production date, null for none
    double cbjj = 0;     // cost price
    double sl = 0;       // quantity
};

// The batch a line is moved to (from the batch picker).
struct BatchChoice
{
    QString ph;
    QDate scrq;          // null for none
    double cost = 0;
};

struct AdjustmentResult
{
    bool done = false;
    QString message;         // why nothing changed
    double oldAmount = 0;    // round(sl x old cost, 2)
    double newAmount = 0;    // round(sl x new cost, 2)
};

// Re-assigns a shown line to another batch of the document's warehouse, in one write
// transaction that takes the document id lock first: the document must still be
// unreversed and the line as shown; the batch chosen must be one of the goods' batches
// in that warehouse, as the batch picker lists them (BatchMissingMessage), at a cost of 0
// or more (BatchCostNegativeMessage: a purchase at price 0 makes a batch of cost 0); a
// quantity or cost that is no number is refused with "请输入数字。", one its column cannot
// hold with "<label>超出可以保存的范围。", a batch number its column cannot hold with
// "批号最多<n>个字符。" or "批号含有不能保存的字符。", all before anything is written;
// for 4, 7 and 2 the old batch is put back at its cost
// and the new batch taken out at its cost, for 5 and 8 the old batch is taken out and the
// new one put in; the batch taken out must hold the line's quantity at that moment
// ("<spbm>商品库存数量不够。"); then the line's ph, scrq and cbjj are rewritten. Nothing moves
// when it refuses or a database error occurs.
AdjustmentResult adjustBatch(db::Connection &conn, const ShownLine &line, const BatchChoice &to);

// The goods' cost method (trimmed), empty when the goods is unknown.
QString goodsCostMethod(db::Connection &conn, const QString &spbm);

} // namespace statistics
