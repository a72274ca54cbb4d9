#include "stockdocs/bom_pull_in.h"

#include "core/master_lookup.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "stockdocs/stock_texts.h"

#include <QSqlQuery>

namespace stockdocs {

std::optional<int> parseSetCount(const QString &text)
{
    const QString t = text.trimmed();
    for (const QChar c : t) {
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

PullIn pullInBom(db::Connection &conn, int id, int sets)
{
    struct ListLine
    {
        QString code;
        double sl;
        bool out;
    };
    // Read whole first: the goods lookups below run on the same connection.
    QVector<ListLine> list;
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT spbm, sl, rkbz FROM bomdetail WHERE id = ? ORDER BY hh"), {id});
    while (q.next()) {
        list.push_back({q.value(0).toString().trimmed(), q.value(1).toDouble(),
                        q.value(2).toString().trimmed() == texts::BomOut});
    }
    PullIn result;
    for (const ListLine &l : list) {
        const std::optional<core::GoodsRecord> goods =
            core::lookupGoods(conn, l.code, QStringLiteral("bm"));
        if (!goods) {
            result.lines.clear();
            result.refusal = texts::BomGoodsGone.arg(l.code);
            return result;
        }
        result.lines.push_back({*goods, core::roundQuantity(l.sl * sets), l.out});
    }
    return result;
}

std::optional<double> rolledUpUnitCost(double outTotal, const QVector<double> &inQuantities)
{
    if (inQuantities.size() != 1 || inQuantities.first() == 0)
        return std::nullopt;
    return core::roundQuantity(outTotal / inQuantities.first());
}

} // namespace stockdocs
