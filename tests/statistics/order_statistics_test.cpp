#include "ledger_fixture.h"
#include "statistics/order_statistics.h"

namespace {

using namespace ledgertest;
using ledgers::DocumentFilter;
using ledgers::Period;
using statistics::Dimension;
using statistics::OrderStatistics;
using statistics::TradeKind;

const Period March({2024, 3, 1}, {2024, 3, 31});

class OrderStatisticsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y1', '赵六', 0)"));
    }

    // An order of `type` (1 purchase, 2 sales) on `day` for its lines; each line's
    // delivered quantity (jhsl) set afterwards as deliveries would.
    qint64 order(int type, const QDate &day, const QVector<DocumentLine> &lines,
                 const QVector<double> &delivered, const QString &jsr = {},
                 const QString &dwbm = CT1)
    {
        on(day);
        Document o = service().newOrder(type);
        o.header.dwbm = dwbm;
        o.header.jsr = jsr;
        o.lines = lines;
        const auto failure = service().checkOrder(o);
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
        const documents::SaveResult r = service().saveOrder(o, testsupport::administratorRights());
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        const QString table = type == 1 ? QStringLiteral("jhdd") : QStringLiteral("xsdd");
        for (int i = 0; i < delivered.size(); ++i) {
            conn().execute(QStringLiteral("UPDATE %1 SET jhsl = ? WHERE id = ? AND hh = ?")
                               .arg(table),
                           {delivered[i], r.id, i + 1});
        }
        return r.id;
    }

    OrderStatistics read(Dimension d, TradeKind k = TradeKind::Sales, const DocumentFilter &f = {})
    {
        return OrderStatistics::read(conn(), d, k, March, f);
    }
    // "dhsl dhjj dhje ydsl wdsl" of a row.
    static QString rowText(const OrderStatistics &s, const QString &key)
    {
        const int row = s.table.find(key);
        if (row < 0)
            return QStringLiteral("none");
        QStringList out;
        for (const int m : {s.ordered, s.price, s.amount, s.delivered, s.open})
            out << QString::number(s.table.value(row, m));
        return out.join(QLatin1Char(' '));
    }
};

// Ordered, delivered and undelivered quantities per goods item and the price over the
// rounded quantity to cents; orders count by their date whatever their completed flags;
// purchase and sales orders apart.
TEST_F(OrderStatisticsTest, QuantitiesAndPricePerGoods)
{
    const QString third = QStringLiteral("SP03");
    addGoods(third, Average);
    const qint64 o1 = order(2, {2024, 3, 2}, {goods(AVG, 10, 5)}, {4});
    order(2, {2024, 3, 3}, {goods(BAT, 5, 2)}, {7});          // delivered beyond
    const qint64 o3 = order(2, {2024, 3, 4}, {goods(third, 3, 33.33)}, {0});
    conn().execute(QStringLiteral("UPDATE xsdd SET hsje = 100 WHERE id = ?"), {o3});
    conn().execute(QStringLiteral("UPDATE prindxdd SET wcbz = 1, yzxbz = 1 WHERE id = ?"), {o1});
    order(2, {2024, 4, 1}, {goods(AVG, 99, 5)}, {0});         // after the period
    order(1, {2024, 3, 5}, {goods(AVG, 8, 5)}, {8});          // a purchase order

    const OrderStatistics s = read(Dimension::Goods);
    const std::pair<QString, QString> cases[] = {
        {AVG, QStringLiteral("10 5 50 4 6")},
        {BAT, QStringLiteral("5 2 10 7 -2")},
        {third, QStringLiteral("3 33.33 100 0 3")},
    };
    for (const auto &[spbm, want] : cases)
        EXPECT_EQ(rowText(s, spbm).toStdString(), want.toStdString()) << spbm.toStdString();
    EXPECT_EQ(rowText(read(Dimension::Goods, TradeKind::Purchases), AVG).toStdString(),
              "8 5 40 8 0");

    // The drill-down: one row per order in id order, the average price to cents.
    DocumentFilter f;
    f.goods = third;
    const auto rows = statistics::readOrderDetails(conn(), 2, March, f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, o3);
    EXPECT_EQ(rows[0].djlx, 2);
    EXPECT_EQ(rows[0].dhsl, 3);
    EXPECT_EQ(rows[0].jg, 33.33);
    EXPECT_EQ(statistics::readOrderDetails(conn(), 2, March, {}).size(), 3u);
}

// Handler dimension: orders without a handler, or with a blank one, count on "其它" and its
// drill-down lists them; the warehouse and department of a filter have no effect on orders;
// dimensions other than goods, partner and handler give an empty list.
TEST_F(OrderStatisticsTest, HandlersOtherAndIgnoredFilters)
{
    order(2, {2024, 3, 2}, {goods(AVG, 1, 5)}, {0}, QStringLiteral("Y1"));
    const qint64 none = order(2, {2024, 3, 3}, {goods(AVG, 2, 5)}, {0});
    const qint64 blank = order(2, {2024, 3, 4}, {goods(AVG, 4, 5)}, {0}, QStringLiteral(" "));
    conn().execute(QStringLiteral("UPDATE prindxdd SET jsr = NULL WHERE id = ?"), {none});

    const OrderStatistics h = read(Dimension::Handler);
    EXPECT_EQ(rowText(h, QStringLiteral("Y1")).toStdString(), "1 5 5 0 1");
    EXPECT_EQ(rowText(h, QStringLiteral("其它")).toStdString(), "6 5 30 0 6");
    DocumentFilter other;
    other.handler = DocumentFilter::Other;
    QList<qint64> ids;
    for (const auto &r : statistics::readOrderDetails(conn(), 2, March, other))
        ids << r.id;
    EXPECT_EQ(ids, (QList<qint64>{none, blank}));

    DocumentFilter f;
    f.warehouse = QStringLiteral("CK002");
    f.department = QStringLiteral("99");
    EXPECT_EQ(rowText(read(Dimension::Partner, TradeKind::Sales, f), CT1).toStdString(),
              "7 5 35 0 7");
    EXPECT_EQ(statistics::readOrderDetails(conn(), 2, March, f).size(), 3u);
    f.partner = CT2;
    EXPECT_EQ(rowText(read(Dimension::Partner, TradeKind::Sales, f), CT1).toStdString(),
              "0 0 0 0 0");

    for (const Dimension d : {Dimension::Warehouse, Dimension::Department, Dimension::None})
        EXPECT_EQ(read(d).table.rowCount(), 0);
    EXPECT_EQ(read(Dimension::Goods, TradeKind::None).table.rowCount(), 0);
    EXPECT_TRUE(statistics::readOrderDetails(conn(), 3, March, {}).empty());
}

} // namespace
