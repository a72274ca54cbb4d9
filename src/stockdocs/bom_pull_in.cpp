/*
 * Turns a stored bill of materials into document lines. parseSetCount checks the typed set count.
 * pullInBom reads the list's lines, looks up each goods record and multiplies each quantity by the
 * set count, refusing the whole pull-in at the first missing goods. pulledDocumentLines then
 * builds stock lines from that result: out lines are priced through the caller's callback, and
 * rolledUpUnitCost prices a single in line from the out total.
 */
#include "stockdocs/bom_pull_in.h"

#include "core/master_lookup.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/stock_policies.h"
#include "stockdocs/stock_texts.h"

#include <QSqlQuery>

namespace stockdocs {

std::optional<int> parseSetCount(const QString &text)
{
    const QString t = text.trimmed();
    for (const QChar c : t) {
        // Only ASCII digits pass, so a sign, a decimal point or a full-width digit rejects the
        // text. An empty text passes this loop but fails toInt.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    // "0" parses but is below the minimum of 1.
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
    db::Rows q = conn.exec(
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
            // Lines already pulled are dropped, so a refusal never carries partial lines.
            result.lines.clear();
            result.refusal = texts::BomGoodsGone.arg(l.code);
            return result;
        }
        // For example, 0.5 per set for 3 sets gives 1.5, rounded as a quantity.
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

QVector<documents::DocumentLine> pulledDocumentLines(const PullIn &pull, bool withInLines,
                                                     const OutLineCost &costOut)
{
    QVector<documents::DocumentLine> out;
    QVector<documents::DocumentLine> in;
    double outTotal = 0;
    for (const PulledLine &p : pull.lines) {
        if (!p.out && !withInLines)
            continue;
        documents::DocumentLine line;
        line.spbm = p.goods.GoodsCode;
        line.sl = p.sl;
        if (p.out && costOut)
            costOut(line, p.goods);
        // The amount follows from quantity and cost, which is why outTotal adds line.je only after
        // this call.
        documents::recalcStockLine(line);
        if (withInLines)
            line.extra.insert(AssemblyDirection, p.out ? AssemblyOut : AssemblyIn);
        if (p.out) {
            outTotal += line.je;
            out << line;
        } else {
            in << line;
        }
    }
    QVector<double> inQuantities;
    for (const documents::DocumentLine &l : in)
        inQuantities << l.sl;
    if (const std::optional<double> cost = rolledUpUnitCost(outTotal, inQuantities)) {
        // For example, out amounts of 30 and 20 with one in line of 4 give a cost of 12.5, and the
        // line's amount is then recalculated.
        in[0].dj = *cost;
        documents::recalcStockLine(in[0]);
    }
    // Out lines come first, then in lines, each group in list order.
    return out + in;
}

} // namespace stockdocs
