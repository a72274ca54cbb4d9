#include "documents/order_linkage.h"

#include "core/numeric.h"
#include "db/connection.h"

#include <QSqlQuery>

namespace documents {

bool linkOrderLine(db::Connection &conn, const QString &orderLines, const DocumentLine &line,
                   Direction direction)
{
    // The table name is one of two constants of the callers, never outside text.
    Q_ASSERT(orderLines == QLatin1String("jhdd") || orderLines == QLatin1String("xsdd"));
    // The order's header row first: a change of the order saved from another workstation
    // meanwhile holds it until its end, and its lines are read only after that.
    const QString flag = direction == Direction::Reversal
                             ? QStringLiteral("UPDATE prindxdd SET wcbz = 0 WHERE id = ?")
                             : QStringLiteral("UPDATE prindxdd SET yzxbz = 1 WHERE id = ?");
    if (conn.execute(flag, {line.yyid}) == 0)
        return false;
    const int moved = conn.execute(
        QStringLiteral("UPDATE %1 SET jhsl = jhsl + ? WHERE id = ? AND hh = ?").arg(orderLines),
        {core::roundQuantity(line.sl), line.yyid, line.yyhh});
    if (moved == 0 || direction == Direction::Reversal)
        return moved != 0;
    db::Rows q = conn.exec(
        QStringLiteral("SELECT sum(sl), sum(jhsl) FROM %1 WHERE id = ?").arg(orderLines),
        {line.yyid});
    if (q.next() && !q.value(0).isNull()
        && core::roundQuantity(q.value(0).toDouble())
            <= core::roundQuantity(q.value(1).toDouble()))
        conn.execute(QStringLiteral("UPDATE prindxdd SET wcbz = 1 WHERE id = ?"), {line.yyid});
    return true;
}

QString orderLineMissingMessage(const DocumentLine &line)
{
    return line.spbm + QStringLiteral("商品所引用的订单行已不存在，单据没有保存。");
}

} // namespace documents
