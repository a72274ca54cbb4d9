/*
 * Tests that readOrders turns each OrderCriteria field into a filter. The fixture's order() saves
 * one order through newOrder, checkOrder and saveOrder on a given day, and ids() lists what
 * readOrders returns in the order it returns it. The test saves five orders, sets delivery dates
 * and completion straight in prindxdd, then runs each case on its own copy of a March baseline, so
 * no case's setting leaks into the next.
 */
#include "ledger_fixture.h"
#include "ledgers/order_query.h"

namespace {

using namespace ledgertest;
using ledgers::OrderCompletion;
using ledgers::OrderCriteria;

class OrderQuery : public LedgerTest
{
protected:
    qint64 order(int type, const QDate &day, const QString &dwbm, const QString &jsr,
                 const QString &zy)
    {
        // Set first so the order is dated that day, which the baseline's from and to select on.
        on(day);
        Document o = service().newOrder(type);
        o.header.dwbm = dwbm;
        o.header.jsr = jsr;
        o.header.zy = zy;
        o.lines = {goods(AVG, 1, 10)};
        const auto failure = service().checkOrder(o);
        // EXPECT rather than ASSERT, so a refused order still returns r.id.
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
        const documents::SaveResult r = service().saveOrder(o, testsupport::administratorRights());
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r.id;
    }
    // Order is kept, so each comparison checks the order of the rows as well as which rows come
    // back.
    QList<qint64> ids(const OrderCriteria &c)
    {
        QList<qint64> out;
        for (const ledgers::OrderRow &r : ledgers::readOrders(conn(), c))
            out << r.id;
        return out;
    }
};

// Every criterion of the order query dialog as a bound value: completion on wcbz, partner
// and handler by code (without regard to case), delivery dates with the end day included,
// number and summary parts that match themselves (quotes, % and _), a start after the end.
TEST_F(OrderQuery, CriteriaAreValues)
{
    // An employee with a name, so the handler's name can be checked on the rows.
    conn().execute(QStringLiteral("INSERT INTO ygbm (ygbm, ygmc, zz) VALUES ('E1', '王一', 0)"));
    // Each summary holds a character with a meaning in SQL or LIKE, so a case only passes if it is
    // matched literally.
    const qint64 o1 = order(1, {2024, 3, 2}, CT1, QStringLiteral("E1"), QStringLiteral("50%折扣"));
    const qint64 o2 = order(1, {2024, 3, 5}, CT2, {}, QStringLiteral("a_b"));
    const qint64 o3 = order(1, {2024, 3, 8}, CT1, {}, QStringLiteral("it's"));
    // A type 2 order in March; the baseline leaves orderType at its default and its expected rows
    // leave this order out.
    const qint64 o4 = order(2, {2024, 3, 9}, CT1, {}, QStringLiteral("销售"));
    // Dated in April, outside every case's dates.
    order(1, {2024, 4, 2}, CT1, {}, QString());
    // o1 gets a delivery date of 10 March, o2 one of 20 March and wcbz 1, so the completion and
    // delivery cases have values to pick.
    conn().execute(QStringLiteral("UPDATE prindxdd SET jhrq = ? WHERE id = ?"), {QDate(2024, 3, 10), o1});
    conn().execute(QStringLiteral("UPDATE prindxdd SET jhrq = ?, wcbz = 1 WHERE id = ?"),
                   {QDate(2024, 3, 20), o2});
    const QString o2Number =
        conn().scalar(QStringLiteral("SELECT djbh FROM prindxdd WHERE id = ?"), {o2}).toString();

    OrderCriteria march;
    march.from = {2024, 3, 1};
    march.to = {2024, 3, 31};
    struct Case
    {
        const char *what;
        std::function<void(OrderCriteria &)> set;
        QList<qint64> want;
    };
    const Case cases[] = {
        {"all", [](OrderCriteria &) {}, {o1, o2, o3}},
        {"sales orders", [](OrderCriteria &c) { c.orderType = 2; }, {o4}},
        {"open", [](OrderCriteria &c) { c.completion = OrderCompletion::Open; }, {o1, o3}},
        {"done", [](OrderCriteria &c) { c.completion = OrderCompletion::Done; }, {o2}},
        {"partner", [](OrderCriteria &c) { c.partner = QStringLiteral("ct001"); }, {o1, o3}},
        {"handler", [](OrderCriteria &c) { c.handler = QStringLiteral("E1"); }, {o1}},
        {"percent", [](OrderCriteria &c) { c.summary = QStringLiteral("%"); }, {o1}},
        {"underscore", [](OrderCriteria &c) { c.summary = QStringLiteral("_"); }, {o2}},
        {"quote", [](OrderCriteria &c) { c.summary = QStringLiteral("'"); }, {o3}},
        {"number part", [&](OrderCriteria &c) { c.number = o2Number.right(3); }, {o2}},
        {"hostile number", [](OrderCriteria &c) { c.number = QStringLiteral("' OR '1'='1"); }, {}},
        {"delivery from", [](OrderCriteria &c) { c.deliveryFrom = {2024, 3, 15}; }, {o2}},
        {"delivery to", [](OrderCriteria &c) { c.deliveryTo = {2024, 3, 8}; }, {o3}},
        {"start after end", [](OrderCriteria &c) { c.from = {2024, 3, 31}; c.to = {2024, 3, 1}; }, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh copy per case, so only the case's own setting differs from the baseline.
        OrderCriteria c = march;
        k.set(c);
        EXPECT_EQ(ids(c), k.want);
    }
    // Names come with the rows; an order without a handler keeps an empty name.
    const std::vector<ledgers::OrderRow> rows = ledgers::readOrders(conn(), march);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dwmc, QStringLiteral("甲公司"));
    EXPECT_EQ(rows[0].ygmc, QStringLiteral("王一"));
    EXPECT_EQ(rows[1].ygmc, QString());
    EXPECT_TRUE(rows[1].wcbz);
}

} // namespace
