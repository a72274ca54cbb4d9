#include "ledger_fixture.h"
#include "ledgers/performance.h"

#include <QSqlQuery>

namespace {

using namespace ledgertest;
using ledgers::CollectionPerson;
using ledgers::DailyReportKind;
using ledgers::GroupStrategy;
using ledgers::PerformanceBy;
using ledgers::StatisticsTable;

const ledgers::Period March({2024, 3, 1}, {2024, 3, 31});

class Performance : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT003', '丙公司')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E1', '王一', 0)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E2', '王二', 0)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E3', '王三', 1)"));
        c.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (11, '张三', '')"));
        c.execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (12, '李四', '')"));
    }

    // Records the handler of a saved document as the document form would; "" stays blank
    // (not null) on purpose, QString() is null.
    void handler(qint64 id, const QString &jsr)
    {
        conn().execute(QStringLiteral("UPDATE prindx SET jsr = ? WHERE id = ?"),
                       {jsr.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(jsr), id});
    }
    qint64 withHandler(qint64 id, const QString &jsr)
    {
        handler(id, jsr);
        return id;
    }

    // The March documents of the cases, with their handlers:
    //   CT001 (E1): sale 1000 at cost 600 paid 300, receivable increase 50, return 200 at
    //               cost 120 refunded 100, receipt 500, expense 80, other income 30
    //   CT002 (E2): consignment of 4 at 80, settlement of 2 (160, cost 10) paid 60,
    //               retail sale of 100 at cost 5 paid in full
    //   CT001 (no handler: blank and null): payable increase 20, payable decrease 10,
    //               receivable decrease 15
    //   E3 (departed): a receipt of 7, counted nowhere per handler
    // and a sale in February and one in April that the period leaves out.
    void makeSet()
    {
        on({2024, 2, 20});
        withHandler(save(4, {goods(AVG, 1, 100, 60)}), QStringLiteral("E1"));
        on({2024, 3, 2});
        withHandler(save(4, {goods(AVG, 10, 100, 60)}, 300), QStringLiteral("E1"));
        withHandler(item(26, 50), QStringLiteral("E1"));
        on({2024, 3, 5});
        withHandler(save(5, {goods(AVG, 2, 100, 60)}, 100), QStringLiteral("E1"));
        withHandler(save(6, {}, 500), QStringLiteral("E1"));
        withHandler(item(21, 80), QStringLiteral("E1"));
        withHandler(item(22, 30), QStringLiteral("E1"));
        on({2024, 3, 8});
        withHandler(save(28, {stock(AVG, 4, 80, 5)}, 0, CT2), QStringLiteral("E2"));
        withHandler(save(29, {stock(AVG, 2, 80, 5)}, 60, CT2), QStringLiteral("E2"));
        withHandler(save(7, {goods(AVG, 1, 100, 5)}, 100, CT2), QStringLiteral("E2"));
        withHandler(item(24, 20), QString());
        withHandler(item(25, 10), QStringLiteral(""));
        withHandler(item(27, 15), QStringLiteral("  "));
        withHandler(save(6, {}, 7), QStringLiteral("E3"));
        on({2024, 4, 2});
        withHandler(save(4, {goods(AVG, 1, 100, 60)}, 100), QStringLiteral("E1"));
    }

    // "bm: zkje cbje ml sr fy lr hkje" of every row.
    static QStringList rows(const ledgers::PerformanceTable &p)
    {
        QStringList out;
        const StatisticsTable &t = p.table;
        for (int r = 0; r < t.rowCount(); ++r) {
            QStringList v;
            for (const int m : p.m.all())
                v << QString::number(t.value(r, m));
            out << t.key(r) + QStringLiteral(": ") + v.join(QLatin1Char(' '));
        }
        return out;
    }
};

// The Part's figures per partner and per handler, read both ways of grouping: sales less
// returns at the discounted amount, consignment settlements at je, retail; collections less
// refunds; other income and expenses (21 and 22 per handler only); documents without a
// handler (null or blank) on "其它"; a departed handler's documents nowhere.
TEST_F(Performance, FiguresPerPartnerAndHandler)
{
    makeSet();
    for (const GroupStrategy s : {GroupStrategy::Database, GroupStrategy::Logic}) {
        SCOPED_TRACE(s == GroupStrategy::Database ? "database" : "logic");
        EXPECT_EQ(rows(ledgers::readPerformance(conn(), PerformanceBy::Partner, March, s)),
                  (QStringList{"CT001: 800 480 320 60 35 345 707",
                               "CT002: 260 15 245 0 0 245 160",
                               "CT003: 0 0 0 0 0 0 0"}));
        EXPECT_EQ(rows(ledgers::readPerformance(conn(), PerformanceBy::Handler, March, s)),
                  (QStringList{"E1: 800 480 320 80 80 320 700",
                               "E2: 260 15 245 0 0 245 160",
                               "其它: 0 0 0 10 35 -25 0"}));
    }
}

// The figures of one partner and of its handler as documents come in, step by step: a
// sale of 1000 at cost 600 paid 300, a receivable increase of 50, a receipt of 500 (the
// collections 800), a return of 200 at cost 120, then an expense of 80 of the handler,
// which lowers his profit and leaves the partner's figures alone.
TEST_F(Performance, FiguresStepByStep)
{
    on({2024, 3, 2});
    struct Step
    {
        const char *what;
        std::function<qint64()> post;
        const char *partner;  // CT001: zkje cbje ml sr fy lr hkje
        const char *handler;  // E1
    };
    const Step steps[] = {
        {"sale paid 300", [&] { return save(4, {goods(AVG, 10, 100, 60)}, 300); },
         "CT001: 1000 600 400 0 0 400 300", "E1: 1000 600 400 0 0 400 300"},
        {"receivable increase", [&] { return item(26, 50); },
         "CT001: 1000 600 400 50 0 450 300", "E1: 1000 600 400 50 0 450 300"},
        {"receipt", [&] { return save(6, {}, 500); },
         "CT001: 1000 600 400 50 0 450 800", "E1: 1000 600 400 50 0 450 800"},
        {"return", [&] { return save(5, {goods(AVG, 2, 100, 60)}); },
         "CT001: 800 480 320 50 0 370 800", "E1: 800 480 320 50 0 370 800"},
        {"expense", [&] { return item(21, 80); },
         "CT001: 800 480 320 50 0 370 800", "E1: 800 480 320 50 80 290 800"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        handler(step.post(), QStringLiteral("E1"));
        for (const GroupStrategy s : {GroupStrategy::Database, GroupStrategy::Logic}) {
            EXPECT_EQ(rows(ledgers::readPerformance(conn(), PerformanceBy::Partner, March, s))
                          .value(0),
                      QLatin1String(step.partner));
            EXPECT_EQ(rows(ledgers::readPerformance(conn(), PerformanceBy::Handler, March, s))
                          .value(0),
                      QLatin1String(step.handler));
        }
    }
}

// Each detail lists the money with its sign and adds up to the figure it is opened from;
// "其它" lists documents with a null and with a blank handler; an operator is matched
// without regard to case; a hostile text is a value.
TEST_F(Performance, CollectionDetailsAddUpToTheirFigures)
{
    makeSet();
    on({2024, 3, 9});
    withHandler(save(6, {}, 40), QString());
    withHandler(save(6, {}, 2), QStringLiteral(""));

    const auto detail = [&](CollectionPerson person, const QString &who) {
        QStringList out;
        for (const ledgers::CollectionRow &r : ledgers::readCollections(conn(), person, who, March))
            out << QStringLiteral("%1 %2 %3").arg(r.djlx).arg(r.je).arg(r.mc);
        return out;
    };
    EXPECT_EQ(detail(CollectionPerson::Partner, CT1),
              (QStringList{"4 300 现金", "5 -100 现金", "6 500 现金", "6 7 现金", "6 40 现金",
                           "6 2 现金"}));
    EXPECT_EQ(detail(CollectionPerson::Handler, QStringLiteral("其它")),
              (QStringList{"6 40 现金", "6 2 现金"}));
    EXPECT_EQ(detail(CollectionPerson::Handler, QStringLiteral("e2")),
              (QStringList{"29 60 现金", "7 100 现金"}));
    EXPECT_EQ(detail(CollectionPerson::SalesOperator, QStringLiteral("张三")).size(), 7);
    EXPECT_EQ(detail(CollectionPerson::RetailOperator, QStringLiteral("张三")),
              QStringList{"7 100 现金"});
    EXPECT_TRUE(detail(CollectionPerson::SalesOperator, QStringLiteral("李四")).isEmpty());
    EXPECT_TRUE(detail(CollectionPerson::Partner, QStringLiteral("x' OR '1'='1")).isEmpty());

    // Per handler, every detail adds up to 回款金额.
    const ledgers::PerformanceTable p =
        ledgers::readPerformance(conn(), PerformanceBy::Handler, March);
    for (int r = 0; r < p.table.rowCount(); ++r) {
        double sum = 0;
        for (const auto &row : ledgers::readCollections(conn(), CollectionPerson::Handler,
                                                        p.table.key(r), March))
            sum += row.je;
        EXPECT_DOUBLE_EQ(core::roundTo(sum, 2), p.table.value(r, p.m.hkje)) << p.table.key(r).toStdString();
    }
}

// A payment detail: purchases paid, a purchase return refunded (negative) and a payment.
TEST_F(Performance, PaymentsOfAnOperator)
{
    on({2024, 3, 3});
    save(1, {goods(AVG, 10, 30, 30)}, 300, CT1, YH2);
    save(2, {goods(AVG, 1, 30, 30)}, 30, CT1, YH2);
    save(3, {}, 200);
    save(1, {goods(AVG, 1, 30, 30)});  // nothing paid: not listed
    QStringList out;
    for (const auto &r : ledgers::readCollections(conn(), CollectionPerson::PurchaseOperator,
                                                  QStringLiteral(" 张三 "), March))
        out << QStringLiteral("%1 %2 %3").arg(r.djlx).arg(r.je).arg(r.mc);
    EXPECT_EQ(out, (QStringList{"1 300 银行", "2 -30 银行", "3 200 现金"}));
}

// The net receivable per handler: a sale of 1000 paid 200 and a receipt of 300 give 500;
// the detail shows 增加 1000 / 减少 200 and 减少 300, leaves out a sale paid in full, and for
// every handler (and "其它") adds up to its figure.
TEST_F(Performance, ReceivableCreatedPerHandler)
{
    on({2024, 3, 2});
    withHandler(save(4, {goods(AVG, 10, 100, 60)}, 200), QStringLiteral("E1"));
    withHandler(save(6, {}, 300), QStringLiteral("E1"));
    withHandler(save(4, {goods(AVG, 1, 100, 60)}, 100), QStringLiteral("E1"));
    withHandler(save(1, {goods(AVG, 5, 30, 30)}, 50), QStringLiteral("E2"));
    withHandler(item(26, 40), QString());
    withHandler(item(24, 15), QStringLiteral(" "));
    withHandler(save(3, {}, 70), QStringLiteral("E2"));
    on({2024, 4, 2});
    withHandler(save(4, {goods(AVG, 1, 100, 60)}), QStringLiteral("E1"));

    const ledgers::ReceivableTable t = ledgers::readReceivableCreated(conn(), March);
    QStringList figures;
    for (int r = 0; r < t.table.rowCount(); ++r)
        figures << t.table.key(r) + QLatin1Char(' ') + QString::number(t.table.value(r, t.je));
    EXPECT_EQ(figures, (QStringList{"E1 500", "E2 -30", "其它 25"}));

    QStringList e1;
    for (const auto &r : ledgers::readReceivableDetail(conn(), QStringLiteral("E1"), March))
        e1 << QStringLiteral("%1 %2 %3").arg(r.djlx).arg(r.zjje).arg(r.jsje);
    EXPECT_EQ(e1, (QStringList{"4 1000 200", "6 0 300"}));

    for (int r = 0; r < t.table.rowCount(); ++r) {
        double net = 0;
        for (const auto &row : ledgers::readReceivableDetail(conn(), t.table.key(r), March))
            net += row.zjje - row.jsje;
        EXPECT_DOUBLE_EQ(core::roundTo(net, 2), t.table.value(r, t.je))
            << t.table.key(r).toStdString();
    }
}

// The daily report: per operator and account, by kind; an operator without documents all
// 0; 合计 the sum of the columns; an account added meanwhile has its column at the next
// read; money on an account code that has no account row keeps its own column.
TEST_F(Performance, DailyReport)
{
    on({2024, 3, 2});
    save(4, {goods(AVG, 5, 100, 60)}, 500);
    save(5, {goods(AVG, 1, 100, 60)}, 100);
    save(1, {goods(AVG, 10, 30, 30)}, 300, CT1, YH2);
    save(3, {}, 200);
    save(7, {goods(AVG, 1, 80, 5)}, 80);

    const auto figures = [&](DailyReportKind kind) {
        const ledgers::DailyReport d = ledgers::readDailyReport(conn(), kind, March);
        QStringList out;
        for (int r = 0; r < d.table.rowCount(); ++r) {
            QStringList v{d.table.key(r)};
            for (const auto &c : d.accounts.columns())
                v << c.field + QLatin1Char('=') + QString::number(d.table.value(r, c.measure));
            v << QStringLiteral("hj=") + QString::number(d.table.value(r, d.hj));
            out << v.join(QLatin1Char(' '));
        }
        return out;
    };
    EXPECT_EQ(figures(DailyReportKind::Sales),
              (QStringList{"管理员 bYH001=0 bYH002=0 hj=0", "张三 bYH001=400 bYH002=0 hj=400",
                           "李四 bYH001=0 bYH002=0 hj=0"}));
    EXPECT_EQ(figures(DailyReportKind::Purchases).value(1),
              QStringLiteral("张三 bYH001=200 bYH002=300 hj=500"));
    EXPECT_EQ(figures(DailyReportKind::Retail).value(1),
              QStringLiteral("张三 bYH001=80 bYH002=0 hj=80"));
    // A retail sale without a partner counts, and the detail the report opens lists it.
    const qint64 retailSale = save(7, {goods(AVG, 1, 20, 5)}, 20);
    conn().execute(QStringLiteral("UPDATE prindx SET dwbm = NULL WHERE id = ?"), {retailSale});
    EXPECT_EQ(figures(DailyReportKind::Retail).value(1),
              QStringLiteral("张三 bYH001=100 bYH002=0 hj=100"));
    double retail = 0;
    for (const auto &r : ledgers::readCollections(conn(), CollectionPerson::RetailOperator,
                                                  QStringLiteral("张三"), March))
        retail += r.je;
    EXPECT_EQ(retail, 100);

    conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('YH003', '新行', 0, 0)"));
    EXPECT_EQ(figures(DailyReportKind::Sales).value(1),
              QStringLiteral("张三 bYH001=400 bYH002=0 bYH003=0 hj=400"));

    // A document whose account code has no row (put back afterwards, so the balances agree).
    const qint64 sale = save(4, {goods(AVG, 1, 100, 60)}, 60);
    conn().execute(QStringLiteral("UPDATE prindx SET xjyhbm = 'YH009' WHERE id = ?"), {sale});
    EXPECT_EQ(figures(DailyReportKind::Sales).value(1),
              QStringLiteral("张三 bYH001=400 bYH002=0 bYH003=0 bYH009=60 hj=460"));
    conn().execute(QStringLiteral("UPDATE prindx SET xjyhbm = '' WHERE id = ?"), {sale});
    {
        const ledgers::DailyReport d = ledgers::readDailyReport(conn(), DailyReportKind::Sales, March);
        ASSERT_GE(d.blankAccount, 0);
        EXPECT_EQ(d.table.value(1, d.blankAccount), 60);
        EXPECT_EQ(d.table.value(1, d.hj), 460);
    }
    conn().execute(QStringLiteral("UPDATE prindx SET xjyhbm = 'YH001' WHERE id = ?"), {sale});
}

// An operator is found by name without regard to case, in the daily report and in the
// detail it opens; a hostile name is a value.
TEST_F(Performance, OperatorNamesWithoutRegardToCase)
{
    conn().execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (13, 'Ann', '')"));
    on({2024, 3, 2});
    const qint64 sale = save(4, {goods(AVG, 5, 100, 60)}, 500);
    conn().execute(QStringLiteral("UPDATE prindx SET zdr = 'ann' WHERE id = ?"), {sale});
    const ledgers::DailyReport d = ledgers::readDailyReport(conn(), DailyReportKind::Sales, March);
    const int ann = d.table.find(QStringLiteral("Ann"));
    ASSERT_GE(ann, 0);
    EXPECT_EQ(d.table.value(ann, d.hj), 500);
    const struct
    {
        const char *who;
        int listed;
    } cases[] = {{"ANN", 1}, {"ann", 1}, {" Ann ", 1}, {"张三", 0}, {"x' OR '1'='1", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(int(ledgers::readCollections(conn(), CollectionPerson::SalesOperator,
                                               QString::fromUtf8(c.who), March)
                          .size()),
                  c.listed);
    }
}

} // namespace
