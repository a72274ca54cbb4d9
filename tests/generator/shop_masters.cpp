/*
 * Builds the master data of a generated shop and lowers some masters to inactive. makeMasters
 * writes warehouses, a department tree with employees, cash and bank accounts, expense and income
 * items, member cards, partners under a region tree, and goods under a category tree with their
 * opening stock, all in one transaction. It returns a Masters value with the codes and index lists
 * the document generation draws from. It also fills the caller's per-place stock (warehouse-major,
 * index k * goods + i) and the per-goods quantity and value. Every random pick comes from `r` in a
 * fixed order, so the same seed reproduces the same masters only while that order of draws is
 * kept. markLeavers later flags the employees and partners whose last day lies before a given day.
 */
#include "generator/shop_state.h"

#include "core/numeric.h"
#include "db/connection.h"

#include <algorithm>
#include <cmath>

namespace testsupport::shop {

namespace {

const QString Average = QStringLiteral("加权平均法");
const QString ByBatch = QStringLiteral("指定批次法");

const char *const Brands[] = {"金", "银", "红", "绿", "优", "特", "华", "康", "乐", "美", "新", "佳"};
const char *const Kinds[] = {"毛巾", "水杯", "牙刷", "洗发水", "饼干", "矿泉水", "茶叶", "大米",
                             "食用油", "纸巾", "电池", "灯泡", "插座", "文具", "笔记本", "雨伞",
                             "拖鞋", "袜子", "酱油", "醋"};
const char *const Specs[] = {"500ml", "1kg", "250g", "10只装", "大号", "小号", "标准", "家庭装"};
const char *const Units[] = {"个", "件", "箱", "瓶", "包"};
const char *const Regions[] = {"华东", "华南", "华北", "华中", "西南", "西北", "东北"};
const char *const Cities[] = {"一区", "二区", "三区", "四区", "五区"};
const char *const Categories[] = {"食品", "饮料", "日化", "家居", "五金", "文具", "服装", "电器"};
const char *const Surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char *const Given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "勇", "军"};

QString u(const char *text) { return QString::fromUtf8(text); }

// Uniform pick: below(N) gives an index from 0 to N - 1.
template<size_t N> QString oneOf(Random &r, const char *const (&list)[N])
{
    return u(list[r.below(int(N))]);
}

// A tree master (code levels of two characters): `top` nodes, each with `children` nodes
// below it; returns the codes of the lowest level reached.
std::vector<QString> makeTree(db::Connection &conn, Random &r, const QString &table,
                              const QString &nameColumn, const std::vector<QString> &topNames,
                              int minChildren, int maxChildren, bool grandChildren)
{
    // The table name is also its code column, so the one insert serves bmbm, dqbm and flbm alike.
    const QString insert = QStringLiteral("INSERT INTO %1 (PARENT, %1, %2) VALUES (?, ?, ?)")
                               .arg(table, nameColumn);
    const QString idOf = QStringLiteral("SELECT ID FROM %1 WHERE %1 = ?").arg(table);
    std::vector<QString> leaves;
    for (int t = 0; t < int(topNames.size()); ++t) {
        // Each level appends two digits: top 3 is "03", its child 2 is "0302", that child's third
        // grandchild "030203".
        const QString top = QStringLiteral("%1").arg(t + 1, 2, 10, QLatin1Char('0'));
        conn.execute(insert, {-1, top, topNames.at(t)});
        // The parent's ID is assigned by the database, so it is read back by code before the
        // children can point to it.
        const int topId = conn.scalar(idOf, {top}).toInt();
        const int children = r.between(minChildren, maxChildren);
        for (int c = 0; c < children; ++c) {
            const QString child = top + QStringLiteral("%1").arg(c + 1, 2, 10, QLatin1Char('0'));
            conn.execute(insert, {topId, child, topNames.at(t) + QString::number(c + 1)});
            // With grandChildren false, chance() is not called at all, which keeps the random
            // sequence different between the two kinds of tree. A child that does get 2 to 4
            // grandchildren is no longer a leaf; only its grandchildren are returned.
            if (!grandChildren || !r.chance(0.3)) {
                leaves.push_back(child);
                continue;
            }
            const int childId = conn.scalar(idOf, {child}).toInt();
            for (int g = 0, n = r.between(2, 4); g < n; ++g) {
                const QString leaf =
                    child + QStringLiteral("%1").arg(g + 1, 2, 10, QLatin1Char('0'));
                conn.execute(insert, {childId, leaf,
                                      topNames.at(t) + QString::number(c + 1) + QLatin1Char('-')
                                          + QString::number(g + 1)});
                leaves.push_back(leaf);
            }
        }
    }
    return leaves;
}

std::vector<QString> names(std::initializer_list<const char *> list)
{
    std::vector<QString> out;
    for (const char *n : list)
        out.push_back(u(n));
    return out;
}

} // namespace

Masters makeMasters(db::Connection &conn, const ShopShape &shape, Random &r,
                    std::vector<Place> &places, std::vector<double> &goodsQty,
                    std::vector<double> &goodsValue)
{
    Masters m;
    db::Transaction tx(conn);

    // Warehouses: the main one, the shops of the retail desks, the store of the workshop.
    const char *const warehouseNames[] = {"总仓", "门店一", "门店二", "外仓"};
    // Names come from the four entries of warehouseNames, so this relies on shape.warehouses being
    // no more than four.
    for (int w = 0; w < shape.warehouses; ++w) {
        const QString code = QStringLiteral("CK%1").arg(w + 1, 2, 10, QLatin1Char('0'));
        conn.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"),
                     {code, u(warehouseNames[w])});
        m.warehouses.push_back(code);
    }
    // Warehouse index 1 is always a shop, and 2 is one as well when there are three or more
    // warehouses. The store is index 3 with four warehouses; otherwise it is 0, the main
    // warehouse, which the stock loop handles before the store branch, so no separate store stock
    // is made.
    m.shops = {1};
    if (shape.warehouses >= 3)
        m.shops.push_back(2);
    m.store = shape.warehouses >= 4 ? 3 : 0;

    // Departments and employees.
    const std::vector<QString> depts =
        makeTree(conn, r, QStringLiteral("bmbm"), QStringLiteral("bmmc"),
                 names({"销售部", "采购部", "仓储部", "财务部", "门店部"}), 1, 3, false);
    for (int e = 0; e < shape.employees; ++e) {
        Employee emp;
        emp.code = QStringLiteral("YG%1").arg(e + 1, 3, 10, QLatin1Char('0'));
        // Departments are the leaves of the department tree, handed out round robin.
        emp.dept = depts.at(e % depts.size());
        // One in six leaves during the two years.
        if (e % 6 == 5)
            emp.lastDay = r.between(60, 600);
        conn.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, BM, ZZ) VALUES (?, ?, ?, 0)"),
                     {emp.code, oneOf(r, Surnames) + oneOf(r, Given) + oneOf(r, Given), emp.dept});
        m.employees.push_back(emp);
    }

    // Cash and bank accounts with their openings.
    const char *const accountNames[] = {"现金", "工商银行", "建设银行", "农业银行"};
    for (int a = 0; a < 4; ++a) {
        const QString code = QStringLiteral("%1").arg(a + 1, 2, 10, QLatin1Char('0'));
        // Cash opens at 20,000 and the banks at 300,000, 400,000 and 500,000; the closing balance
        // starts equal to the opening.
        const double opening = a == 0 ? 20000 : 200000 + 100000 * a;
        conn.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES (?, ?, ?, ?)"),
                     {code, u(accountNames[a]), opening, opening});
        m.accounts.push_back(code);
    }
    const char *const expenses[] = {"房租", "水电费", "工资", "运费", "办公费", "通讯费",
                                    "差旅费", "广告费", "维修费", "招待费"};
    for (int i = 0; i < 10; ++i) {
        const QString code = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        conn.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES (?, ?)"),
                     {code, u(expenses[i])});
        m.expenseItems.push_back(code);
    }
    const char *const incomes[] = {"租金收入", "利息收入", "返利", "罚款收入", "其它"};
    for (int i = 0; i < 5; ++i) {
        const QString code = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        conn.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES (?, ?)"),
                     {code, u(incomes[i])});
        m.incomeItems.push_back(code);
    }
    for (int i = 0; i < 50; ++i) {
        const QString kh = QStringLiteral("VIP%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        conn.execute(QStringLiteral("INSERT INTO hyk (kh, xm, fkrq, yxrq, sybz) "
                                    "VALUES (?, ?, ?, ?, 0)"),
                     {kh, oneOf(r, Surnames) + oneOf(r, Given), QDate(2023, 6, 1),
                      QDate(2030, 12, 31)});
        m.cards.push_back(kh);
    }

    // Partners in a region tree; a credit limit no sale reaches, so that no question is
    // asked. Some have opening receivables or payables.
    std::vector<QString> regionNames;
    for (const char *n : Regions)
        regionNames.push_back(u(n));
    const std::vector<QString> regions = makeTree(conn, r, QStringLiteral("dqbm"),
                                                  QStringLiteral("dqmc"), regionNames, 2, 5, false);
    // Opening and closing receivable, and likewise payable, are bound to the same value, so
    // running balances begin at the openings.
    const QString partnerInsert = QStringLiteral(
        "INSERT INTO wldwbm (dwbm, dwmc, dwjc, dq, lxr, dh, ysksx, qcys, qmys, qcyf, qmyf) "
        "VALUES (?, ?, ?, ?, ?, ?, 900000000, ?, ?, ?, ?)");
    m.retailPartner = QStringLiteral("LS0001");
    conn.execute(partnerInsert, {m.retailPartner, u("零售客户"), u("零售"), regions.front(), QString(),
                                 QString(), 0, 0, 0, 0});
    for (int p = 0; p < shape.partners; ++p) {
        Partner partner;
        partner.code = QStringLiteral("DW%1").arg(p + 1, 4, 10, QLatin1Char('0'));
        // Kinds 0 to 9 are customers only, 10 to 13 suppliers only, and 14 both; for example p =
        // 14, 29, 44 are both.
        const int kind = p % 15;
        partner.customer = kind < 10 || kind == 14;
        partner.supplier = kind >= 10;
        // Only customers can be consignees: p = 3 and 23 qualify, but p = 43 is kind 13, a
        // supplier only, and does not.
        partner.consignee = partner.customer && p % 20 == 3;
        partner.lender = p % 12 == 7;
        if (p % 50 == 17)
            partner.lastDay = r.between(200, 500);
        // Openings go in steps of 100: receivables from 500 to 50,000, payables from 1,000 to
        // 80,000.
        const double qcys = partner.customer && r.chance(0.3) ? r.between(5, 500) * 100.0 : 0;
        const double qcyf = partner.supplier && r.chance(0.4) ? r.between(10, 800) * 100.0 : 0;
        const QString city = oneOf(r, Cities);
        conn.execute(partnerInsert,
                     {partner.code, city + oneOf(r, Brands) + oneOf(r, Brands) + u("商贸公司")
                          + QString::number(p + 1),
                      city + QString::number(p + 1), regions.at(r.below(int(regions.size()))),
                      oneOf(r, Surnames) + oneOf(r, Given),
                      QStringLiteral("0571-%1").arg(80000000 + p), qcys, qcys, qcyf, qcyf});
        // The role lists hold positions in m.partners, which leaves out the retail partner, so the
        // index is taken before the push.
        const int index = int(m.partners.size());
        if (partner.customer)
            m.customers.push_back(index);
        if (partner.supplier)
            m.suppliers.push_back(index);
        if (partner.consignee)
            m.consignees.push_back(index);
        if (partner.lender)
            m.lenders.push_back(index);
        m.partners.push_back(partner);
    }

    // Goods in a category tree, popularity skewed: the goods of rank k sell in proportion to
    // (k + 3)^-0.95, so that the busiest holds about 3% of the sales lines.
    std::vector<QString> categoryNames;
    for (const char *n : Categories)
        categoryNames.push_back(u(n));
    const std::vector<QString> categories = makeTree(
        conn, r, QStringLiteral("flbm"), QStringLiteral("flmc"), categoryNames, 3, 6, true);
    const int n = shape.goods;
    std::vector<int> rankOf(n);
    for (int i = 0; i < n; ++i)
        rankOf[i] = i;
    // A Fisher–Yates shuffle of the ranks, so popularity does not follow the goods code order.
    for (int i = n - 1; i > 0; --i)
        std::swap(rankOf[i], rankOf[r.below(i + 1)]);
    double total = 0;
    m.goods.resize(n);
    for (int i = 0; i < n; ++i) {
        Goods &g = m.goods[i];
        g.code = QStringLiteral("SP%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        // Every twelfth goods item from i = 5 (SP00006, SP00018, …) is costed by batch.
        g.batch = i % 12 == 5;
        g.cost = r.between(50, 30000) / 100.0;
        // Cost runs from 0.50 to 300.00, the price is cost times 1.15 to 1.44, and the retail
        // price is the price times 1.2, each rounded by roundAmount.
        g.price = core::roundAmount(g.cost * (1.15 + r.below(30) / 100.0));
        g.retailPrice = core::roundAmount(g.price * 1.2);
        g.weight = std::pow(rankOf[i] + 3.0, -0.95);
        total += g.weight;
    }
    m.cumulative.resize(n);
    double running = 0;
    // The weights are normalised to sum to one, so cumulative rises to about 1 at the last goods
    // item. For example, rank 0 has a raw weight of 3^-0.95 ≈ 0.352 before dividing by the total.
    for (int i = 0; i < n; ++i) {
        m.goods[i].weight /= total;
        running += m.goods[i].weight;
        m.cumulative[i] = running;
    }

    // Daily demand, from the share of the lines that sales and retail bills take.
    const double days = ShopFirstDay.daysTo(ShopLastDay) + 1;
    const double salesLines = 0.45 * shape.lines / days;
    const double retailLines = 0.12 * shape.lines / days / m.shops.size();
    m.wholesaleDemand.resize(n);
    m.retailDemand.resize(n);
    const int w = shape.warehouses;
    places.assign(size_t(w) * n, Place{});
    goodsQty.assign(n, 0);
    goodsValue.assign(n, 0);

    const QString goodsInsert = QStringLiteral(
        "INSERT INTO spbm (spbm, spmc, spjc, spgg, jbdw, sptm, fl, cbsf, BZQ, lsj, ysj1, zxjj, "
        "qckcsl, qckcje, qccbjj, kcsl, kcje, cbjj) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString stockInsert =
        QStringLiteral("INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES (?, ?, ?, ?)");
    const QString batchInsert = QStringLiteral(
        "INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SCRQ, SL, qcsl, GZBZ) VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    for (int i = 0; i < n; ++i) {
        Goods &g = m.goods[i];
        m.wholesaleDemand[i] = g.weight * salesLines * 3.5;
        m.retailDemand[i] = g.weight * retailLines * 2;
        const QString name = oneOf(r, Brands) + oneOf(r, Brands) + oneOf(r, Kinds);
        double qty = 0;
        for (int k = 0; k < w; ++k) {
            double q = 0;
            // The main warehouse opens with 40 days of wholesale demand rounded up, plus 3. For a
            // weight of 0.01 at 3,000 lines, demand is 0.01 × 1.85 × 3.5 ≈ 0.065, so 40 × 0.065 ≈
            // 2.6 rounds up to 3, plus 3 gives 6. Shops get 20 days of retail demand plus 1, and
            // the store 5 to 50 with a 30% chance.
            if (k == 0)
                q = std::ceil(40 * m.wholesaleDemand[i]) + 3;
            else if (std::find(m.shops.begin(), m.shops.end(), k) != m.shops.end())
                q = std::ceil(20 * m.retailDemand[i]) + 1;
            else if (k == m.store)
                q = r.chance(0.3) ? r.between(5, 50) : 0;
            if (q <= 0)
                continue;
            Place &p = places[size_t(k) * n + i];
            p.qty = q;
            conn.execute(stockInsert, {m.warehouses[k], g.code, q, q});
            // Batch goods get one opening batch per stocked warehouse, named from the goods index
            // and costed at g.cost, with a date spread over 60 days from 2023-10-01.
            if (g.batch) {
                const Batch b{QStringLiteral("QC%1").arg(i + 1), QDate(2023, 10, 1).addDays(i % 60),
                              g.cost, q};
                conn.execute(batchInsert, {m.warehouses[k], g.code, b.jj, b.ph, b.scrq, q, q});
                p.batches.push_back(b);
            }
            qty += q;
        }
        // The opening and current quantity, value and cost of the goods row are written equal, so
        // stock starts at the openings.
        const double value = core::roundAmount(qty * g.cost);
        goodsQty[i] = qty;
        goodsValue[i] = value;
        conn.execute(goodsInsert,
                     {g.code, name + QString::number(i + 1), name, oneOf(r, Specs), oneOf(r, Units),
                      QStringLiteral("69%1").arg(10000000000LL + i), categories.at(r.below(int(categories.size()))),
                      g.batch ? ByBatch : Average, g.batch ? 365 : 0, g.retailPrice, g.price,
                      g.cost, qty, value, g.cost, qty, value, g.cost});
    }
    tx.commit();
    return m;
}

void markLeavers(db::Connection &conn, const Masters &m, int lastDay)
{
    db::Transaction tx(conn);
    for (const Employee &e : m.employees) {
        // The comparison is strict, so someone whose last day equals lastDay is left untouched;
        // both updates share one transaction.
        if (e.lastDay < lastDay)
            conn.execute(QStringLiteral("UPDATE ygbm SET ZZ = 1 WHERE YGBM = ?"), {e.code});
    }
    for (const Partner &p : m.partners) {
        if (p.lastDay < lastDay)
            conn.execute(QStringLiteral("UPDATE wldwbm SET zz = 1 WHERE dwbm = ?"), {p.code});
    }
    tx.commit();
}

} // namespace testsupport::shop
