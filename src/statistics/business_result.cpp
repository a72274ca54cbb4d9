/*
 * Builds the business result statement of a period. compute first lays out a fixed row list:
 * income rows, one row per income item, expenditure rows, one row per expense item, and profit. It
 * then fills the rows from two UNION ALL queries over the period's document lines, rounds every
 * row to the cent and derives the three totals. Rows sit in m_rows in display order, and m_index
 * maps each folded key to its position, so find, value and add all go through the key.
 * correctReturnDifference and correctSalesCost patch an already computed statement by moving a
 * detail row together with its total and the profit.
 */
#include "statistics/business_result.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/dialect_sql.h"
#include "ledgers/grouped_read.h"
#include "statistics/income_expense.h"
#include "ledgers/read_snapshot.h"
#include "db/folded_key.h"

#include <QSqlQuery>

namespace statistics {

namespace {

const QString Indent = QStringLiteral("    ");
const QString ItemIndent = QStringLiteral("        ");

} // namespace

int BusinessResult::find(const QString &key) const
{
    // Returns -1 when the key has no row; value() and add() use this to ignore unknown keys.
    return m_index.value(db::foldedKey(key), -1);
}

double BusinessResult::value(const QString &key) const
{
    const int row = find(key);
    // An unknown key reads as 0, so the income and expenditure sums in compute treat a missing row
    // as zero.
    return row < 0 ? 0.0 : m_rows.at(size_t(row)).je;
}

void BusinessResult::addRow(const QString &bm, const QString &mc)
{
    // The index stores the size before the push, which is the new row's position. A second key
    // that folds to the same value overwrites the entry, so find then reaches only the later row.
    m_index.insert(db::foldedKey(bm), int(m_rows.size()));
    m_rows.push_back(StatementRow{bm, mc, 0});
}

void BusinessResult::add(const QString &key, double amount)
{
    const int row = find(key);
    // Amounts for a key without a row are dropped silently.
    if (row >= 0)
        m_rows.at(size_t(row)).je += amount;
}

QString BusinessResult::itemCodeOf(const QString &key)
{
    // Keys starting with '@' are the fixed rows. Item keys are a two-character prefix plus the
    // code, e.g. "sr01" gives "01"; a key shorter than 3 characters has no code.
    if (key.startsWith(QLatin1Char('@')) || key.size() < 3)
        return {};
    return key.mid(2, 30);
}

void BusinessResult::correctReturnDifference(double delta)
{
    // The return difference row, the income total and the profit all move by the same delta, and
    // each is rounded back to cents; a missing row is skipped.
    for (const char *key : {"@th", "@srhj", "@lr"}) {
        const int row = find(QString::fromLatin1(key));
        if (row >= 0)
            m_rows.at(size_t(row)).je = core::roundTo(m_rows.at(size_t(row)).je + delta, 2);
    }
}

void BusinessResult::correctSalesCost(double delta)
{
    // Profit is income minus expenditure, so it moves against the cost: with delta 5, @xscb and
    // @zchj each gain 5 and @lr loses 5.
    for (const auto &[key, sign] : {std::pair{"@xscb", 1}, std::pair{"@zchj", 1}, std::pair{"@lr", -1}}) {
        const int row = find(QString::fromLatin1(key));
        if (row >= 0)
            m_rows.at(size_t(row)).je = core::roundTo(m_rows.at(size_t(row)).je + sign * delta, 2);
    }
}

BusinessResult BusinessResult::compute(db::Connection &conn, const ledgers::Period &period)
{
    const ledgers::ReadSnapshot snapshot(conn);
    BusinessResult s;
    // Rows are added in display order; rows() returns them in this order and the window shows them
    // as they are.
    s.addRow(QStringLiteral("@srhj"), QStringLiteral("收入合计"));
    s.addRow(QStringLiteral("@xs"), Indent + QStringLiteral("销售收入"));
    s.addRow(QStringLiteral("@by"), Indent + QStringLiteral("商品报溢"));
    s.addRow(QStringLiteral("@tj"), Indent + QStringLiteral("库存调价收入"));
    s.addRow(QStringLiteral("@th"), Indent + QStringLiteral("进货退货差价"));
    s.addRow(QStringLiteral("@zzcx"), Indent + QStringLiteral("组装拆卸差价"));
    s.addRow(QStringLiteral("@qtsrhj"), Indent + QStringLiteral("其他收入"));
    {
        // One row per income item, keyed "sr" plus its code, with its caption indented one level
        // deeper than the fixed rows.
        db::Rows q = conn.exec(itemListSql(IncomeExpense::Income));
        while (q.next())
            s.addRow(QStringLiteral("sr") + q.value(0).toString(), ItemIndent + q.value(1).toString());
    }
    s.addRow(QStringLiteral("@zchj"), QStringLiteral("支出合计"));
    s.addRow(QStringLiteral("@xscb"), Indent + QStringLiteral("销售成本"));
    s.addRow(QStringLiteral("@bs"), Indent + QStringLiteral("商品报损"));
    s.addRow(QStringLiteral("@fyhj"), Indent + QStringLiteral("费用合计"));
    {
        db::Rows q = conn.exec(itemListSql(IncomeExpense::Expense));
        while (q.next())
            s.addRow(QStringLiteral("fy") + q.value(0).toString(), ItemIndent + q.value(1).toString());
    }
    s.addRow(QStringLiteral("@lr"), QStringLiteral("利润"));

    const ledgers::IdRange range = ledgers::periodIdRange(conn, period);
    // An empty id range runs no sums: every row stays 0, and the totals below come out as 0.
    if (!range.isEmpty()) {
        ledgers::SqlCondition where;
        where.add(range.condition(QStringLiteral("a.id")));
        where.add(period.within(QStringLiteral("b.rq")), period.withinValues());
        // Each line's cost is rounded to cents in SQL before it is summed, so cost sums are sums
        // of rounded line costs.
        const QString cost = conn.dialect().round(QStringLiteral("a.sl * a.cbjj"), 2);

        // Every goods sum in one statement: (row of the first sum, first sum, row of the
        // second sum, second sum) per branch.
        struct Branch
        {
            const char *table;
            QString first;   // summed into firstRow
            const char *firstRow;
            QString second;  // summed into secondRow (empty: none)
            const char *secondRow;
        };
        const QString zkje = QStringLiteral("a.zkje");
        const QString je = QStringLiteral("a.je");
        // Line amount minus its rounded cost; this feeds the cost adjustment row and the purchase
        // return difference row.
        const QString difference = QStringLiteral("a.je - ") + cost;
        // Assembly lines count positive when rkckbz is '1', negative when '0', and 0 for any other
        // value.
        const QString assembly = QStringLiteral(
            "CASE WHEN a.rkckbz = '1' THEN a.je WHEN a.rkckbz = '0' THEN -a.je ELSE 0 END");
        // The return branches (xsthd, lsthd) negate both the amount and the cost, so they reduce
        // sales and cost of sales. A branch without a second sum selects 0 there, and that column
        // is ignored.
        const Branch branches[] = {
            {"xsd", zkje, "@xs", cost, "@xscb"},
            {"xsthd", QStringLiteral("-a.zkje"), "@xs", QStringLiteral("-") + cost, "@xscb"},
            {"lsd", zkje, "@xs", cost, "@xscb"},
            {"lsthd", QStringLiteral("-a.zkje"), "@xs", QStringLiteral("-") + cost, "@xscb"},
            {"wtjs", je, "@xs", cost, "@xscb"},
            {"byd", je, "@by", {}, ""},
            {"bsd", je, "@bs", {}, ""},
            {"chtj", difference, "@tj", {}, ""},
            {"jhthd", difference, "@th", {}, ""},
            {"zzcx", assembly, "@zzcx", {}, ""},
        };
        QStringList parts;
        QVariantList values;
        for (int i = 0; i < int(std::size(branches)); ++i) {
            const Branch &b = branches[i];
            // The branch index i is the first column, so each result row can be matched back to
            // its branch whatever order UNION ALL returns them in.
            parts << QStringLiteral("SELECT %1, sum(%2), sum(%3) FROM %4 %5")
                         .arg(QString::number(i), b.first,
                              b.second.isEmpty() ? QStringLiteral("0") : b.second,
                              ledgers::linesOf(QString::fromLatin1(b.table)), where.where());
            // The bound values are appended once per branch because each SELECT carries its own
            // copy of the WHERE placeholders, in the same order as the SQL text.
            values << where.values();
        }
        db::Rows q = conn.exec(parts.join(QStringLiteral(" UNION ALL ")), values);
        while (q.next()) {
            const Branch &b = branches[q.value(0).toInt()];
            s.add(QString::fromLatin1(b.firstRow), q.value(1).toDouble());
            if (!b.second.isEmpty())
                s.add(QString::fromLatin1(b.secondRow), q.value(2).toDouble());
        }

        // The items, each summed per code; a code without a row adds nothing anywhere.
        QStringList itemParts;
        QVariantList itemValues;
        const QString key = db::groupKey(conn.dialect(), QStringLiteral("a.bm"));
        for (const IncomeExpense kind : {IncomeExpense::Income, IncomeExpense::Expense}) {
            for (const QString &source : itemSources(kind)) {
                // One SELECT per income or expense source, grouped by item code. Its first column,
                // kindWord(kind), becomes the key prefix of the row.
                itemParts << QStringLiteral("SELECT '%1', %2, sum(a.je) FROM %3 %4 GROUP BY %2")
                                 .arg(kindWord(kind), key, ledgers::linesOf(source), where.where());
                itemValues << where.values();
            }
        }
        db::Rows items = conn.exec(itemParts.join(QStringLiteral(" UNION ALL ")), itemValues);
        while (items.next()) {
            const QString prefix = items.value(0).toString();
            // The code is trimmed before the key is formed, so padded codes still match the
            // "sr"/"fy" rows.
            const QString row = prefix + items.value(1).toString().trimmed();
            // A code that is not in the item lists has no row; its sum is dropped and does not
            // reach the group totals either.
            if (s.find(row) < 0)
                continue;
            s.add(row, items.value(2).toDouble());
            // Each item sum also goes to its group row: prefix "sr" to other income, any other
            // prefix to the expense total.
            s.add(prefix == QLatin1String("sr") ? QStringLiteral("@qtsrhj") : QStringLiteral("@fyhj"),
                  items.value(2).toDouble());
        }
    }

    // Every row is rounded before the totals are built, so the totals are sums of the rounded
    // figures shown.
    for (StatementRow &r : s.m_rows)
        r.je = core::roundTo(r.je, 2);
    const double income = s.value(QStringLiteral("@xs")) + s.value(QStringLiteral("@by"))
        + s.value(QStringLiteral("@tj")) + s.value(QStringLiteral("@th"))
        + s.value(QStringLiteral("@zzcx")) + s.value(QStringLiteral("@qtsrhj"));
    const double expenditure = s.value(QStringLiteral("@xscb")) + s.value(QStringLiteral("@bs"))
        + s.value(QStringLiteral("@fyhj"));
    // The totals replace whatever the rows held. E.g. income 100.00 and expenditure 60.25 give a
    // profit of 39.75. All three rows were added above, so find never returns -1 here.
    s.m_rows.at(size_t(s.find(QStringLiteral("@srhj")))).je = core::roundTo(income, 2);
    s.m_rows.at(size_t(s.find(QStringLiteral("@zchj")))).je = core::roundTo(expenditure, 2);
    s.m_rows.at(size_t(s.find(QStringLiteral("@lr")))).je = core::roundTo(income - expenditure, 2);
    return s;
}

} // namespace statistics
