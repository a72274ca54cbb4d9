/*
 * Totals the lines of one document type for each goods item over a period. allKinds is a fixed
 * table that maps each family and mode to a line table, a document type and the captions used by
 * the window and printing, and typeStatisticsKind searches it. read creates the family's measure
 * columns and loads one row per goods item. It then runs one grouped read per direction, keyed by
 * a.spbm and bounded by the header date b.rq, and adds the sums into the columns. For Trade it
 * also derives the two averages after finishing the table.
 */
#include "statistics/type_statistics.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/grouped_read.h"
#include "ledgers/read_snapshot.h"

namespace statistics {

using ledgers::GroupedRead;
using ledgers::StatisticsTable;

namespace {

// The table name is converted as Latin-1 and the captions as UTF-8, because the captions hold
// Chinese text.
TypeStatisticsKind kindOf(TypeFamily family, int mode, const char *table, int djlx,
                          const char *title, const char *quantity, const char *amount,
                          const char *printType, const char *printTitle)
{
    return {family,
            mode,
            QString::fromLatin1(table),
            djlx,
            QString::fromUtf8(title),
            QString::fromUtf8(quantity),
            QString::fromUtf8(amount),
            QString::fromUtf8(printType),
            QString::fromUtf8(printTitle)};
}

const std::vector<TypeStatisticsKind> &allKinds()
{
    using F = TypeFamily;
    // Built once, on first use. typeStatisticsKind returns the first entry that matches, so each
    // family and mode pair appears only once.
    static const std::vector<TypeStatisticsKind> kinds{
        kindOf(F::Trade, 1, "jhd", 1, "进货单统计", "进货数量", "进货金额", "进货", "进货单统计"),
        kindOf(F::Trade, 2, "jhthd", 2, "采购退货单统计", "退货数量", "退货金额", "退货",
               "采购退货单统计"),
        kindOf(F::Trade, 3, "xsd", 4, "销售单统计", "销售数量", "销售金额", "销售", "销售单统计"),
        kindOf(F::Trade, 4, "xsthd", 5, "销售退货单统计", "退货数量", "退货金额", "退货",
               "销售退货单统计"),
        kindOf(F::Trade, 5, "lsd", 7, "零售单统计", "销售数量", "销售金额", "销售", "零售单统计"),
        kindOf(F::Trade, 6, "lsthd", 8, "零售退货单统计", "退货数量", "退货金额", "退货",
               "零售退货单统计"),
        kindOf(F::Loans, 1, "jjd", 17, "借进单统计", "借进数量", "借进金额", "借进",
               "借进单统计"),
        kindOf(F::Loans, 2, "jjhcd", 18, "借进还出统计", "还出数量", "还出金额", "还出",
               "借进还出单统计"),
        kindOf(F::Loans, 3, "jcd", 19, "借出单统计", "借出数量", "借出金额", "借出",
               "借出单统计"),
        kindOf(F::Loans, 4, "jchrd", 20, "借出还入统计", "还入数量", "还入金额", "还入",
               "借出还入单统计"),
        kindOf(F::Stock, 1, "lld", 9, "领料单统计", "出库数量", "出库金额", "出库", "领料单统计"),
        kindOf(F::Stock, 2, "tld", 10, "退料单统计", "入库数量", "入库金额", "入库", "退料单统计"),
        kindOf(F::Stock, 3, "ccprk", 11, "产品入库单统计", "入库数量", "入库金额", "入库",
               "产品入库单统计"),
        kindOf(F::Stock, 4, "byd", 13, "报溢单统计", "入库数量", "入库金额", "入库", "报溢单统计"),
        kindOf(F::Stock, 5, "bsd", 12, "报损单统计", "出库数量", "出库金额", "出库", "报损单统计"),
        kindOf(F::Transfers, 1, "chyk", 14, "移库单统计", "", "", "", "移库单统计"),
        kindOf(F::Transfers, 2, "zzcx", 16, "组装拆卸单统计", "", "", "", "组装拆卸单统计"),
        kindOf(F::CostAdjustments, 0, "chtj", 15, "调价单统计", "", "", "", ""),
    };
    return kinds;
}

QStringList fieldsOf(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Adds the sums of `read` (in the order of `measures`) into the goods rows.
void addRead(db::Connection &conn, StatisticsTable &t, const GroupedRead &read,
             const std::vector<int> &measures)
{
    // The strategy is chosen for each connection. The read's sums land, one for one in order, in
    // the columns listed in `measures`.
    t.addTotals(ledgers::readGrouped(conn, read, ledgers::preferredStrategy(conn)), measures);
}

// The lines of the kind's table in the period.
GroupedRead readOf(const TypeStatisticsKind &kind, const ledgers::Period &period,
                   const QStringList &sums)
{
    // Every read groups by goods code, so each sum falls into exactly one goods row, and the
    // period bounds the header date.
    GroupedRead r;
    r.from = ledgers::linesOf(kind.table);
    r.key = QStringLiteral("a.spbm");
    r.measures = sums;
    r.where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
    return r;
}

} // namespace

std::optional<TypeStatisticsKind> typeStatisticsKind(TypeFamily family, int mode)
{
    for (const TypeStatisticsKind &k : allKinds()) {
        // CostAdjustments matches its single kind whatever mode is given. The other families need
        // the exact mode, so for example Stock mode 6 finds nothing.
        if (k.family == family && (family == TypeFamily::CostAdjustments || k.mode == mode))
            return k;
    }
    return std::nullopt;
}

QStringList TypeStatistics::measureFields(TypeFamily family)
{
    switch (family) {
    case TypeFamily::Trade:
        return fieldsOf({"jhsl", "jhjj", "jhje", "se", "hsdj", "hsje"});
    case TypeFamily::Loans:
    case TypeFamily::Stock:
        return fieldsOf({"sl", "je"});
    case TypeFamily::Transfers:
        return fieldsOf({"cksl", "ckje", "rksl", "rkje"});
    case TypeFamily::CostAdjustments:
        return fieldsOf({"sl", "qje", "hje", "cje"});
    }
    // Reached only for a value outside the enum.
    return {};
}

TypeStatistics TypeStatistics::read(db::Connection &conn, const TypeStatisticsKind &kind,
                                    const ledgers::Period &period,
                                    const ledgers::DocumentFilter &filter)
{
    const ledgers::ReadSnapshot snapshot(conn);
    TypeStatistics s;
    StatisticsTable &t = s.table;
    for (const QString &field : measureFields(kind.family)) {
        // Quantities to 6 decimals, amounts and averages to cents.
        const bool quantity = field.endsWith(QLatin1String("sl"));
        s.measures.push_back(t.addMeasure(field, quantity ? 6 : 2));
    }
    // Rows are loaded before the period check, so an invalid period or a kind without a table
    // still returns every goods row, with no sums added.
    loadDimensionRows(conn, t, Dimension::Goods);
    if (!period.isValid() || kind.table.isEmpty())
        return s;
    const std::vector<int> &m = s.measures;

    switch (kind.family) {
    case TypeFamily::Trade: {
        // The four sums go into jhsl, jhje, se and hsje (m[0], m[2], m[3], m[5]). The averages
        // jhjj and hsdj are left to the loop below.
        GroupedRead r = readOf(kind, period,
                               fieldsOf({"a.sl", "a.zkje", "a.sj", "a.hsje"}));
        r.where.add(filter.render());
        addRead(conn, t, r, {m[0], m[2], m[3], m[5]});
        // finish runs before the averages, so each average divides the finished sums. This case
        // then returns early and does not reach the shared finish at the end.
        t.finish();
        for (int row = 0; row < t.rowCount(); ++row) {
            const double sl = t.value(row, m[0]);
            // For example, an amount of 100.00 over a quantity of 3 gives 33.33, and a quantity
            // that rounds to 0 gives 0.
            t.setValue(row, m[1], StatisticsTable::ratio(t.value(row, m[2]), sl, 6, 2));
            t.setValue(row, m[4], StatisticsTable::ratio(t.value(row, m[5]), sl, 6, 2));
        }
        return s;
    }
    case TypeFamily::Loans:
    case TypeFamily::Stock: {
        GroupedRead r = readOf(kind, period, fieldsOf({"a.sl", "a.je"}));
        r.where.add(filter.render());
        addRead(conn, t, r, {m[0], m[1]});
        break;
    }
    case TypeFamily::Transfers: {
        // An assembly is recognised by document type 16 alone.
        const bool assembly = kind.djlx == 16;
        // Out of the issuing warehouse (ckbm), into the receiving one (ckbm2); an assembly
        // takes its lines marked "0" out and puts those marked "1" in. The mark is bound
        // as the text the column holds.
        GroupedRead out = readOf(kind, period, fieldsOf({"a.sl", "a.je"}));
        // The third argument names the header column that the warehouse filter tests: ckbm for the
        // out read and ckbm2 for the in read.
        out.where.add(filter.render(QStringLiteral("b"), QStringLiteral("a"),
                                    QStringLiteral("ckbm")));
        GroupedRead in = readOf(kind, period, fieldsOf({"a.sl", "a.je"}));
        in.where.add(filter.render(QStringLiteral("b"), QStringLiteral("a"),
                                   QStringLiteral("ckbm2")));
        // For a plain transfer neither read is restricted by the mark, so each line counts once
        // out and once in.
        if (assembly) {
            out.where.add(QStringLiteral("a.rkckbz = ?"), {QStringLiteral("0")});
            in.where.add(QStringLiteral("a.rkckbz = ?"), {QStringLiteral("1")});
        }
        addRead(conn, t, out, {m[0], m[1]});
        // Out sums go into cksl and ckje, in sums into rksl and rkje, in the same goods rows.
        addRead(conn, t, in, {m[2], m[3]});
        break;
    }
    case TypeFamily::CostAdjustments: {
        const db::Dialect &d = conn.dialect();
        // Each line's old-cost amount is rounded to cents in SQL before summing. For example, sl 3
        // at cbjj 1.25 gives 3.75, and with je 4.00 the line adds 0.25 to cje.
        GroupedRead r = readOf(kind, period,
                               {QStringLiteral("a.sl"), d.round(QStringLiteral("a.sl * a.cbjj"), 2),
                                QStringLiteral("a.je"),
                                d.round(QStringLiteral("a.je - a.sl * a.cbjj"), 2)});
        r.where.add(filter.render());
        addRead(conn, t, r, {m[0], m[1], m[2], m[3]});
        break;
    }
    }
    // Every family except Trade finishes here, after all of its reads.
    t.finish();
    return s;
}

} // namespace statistics
