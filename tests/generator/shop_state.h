#pragma once

// What the generator keeps in memory while it saves a shop's documents: the masters it made
// and a mirror of the stock, batches and partner ledgers, so that it can choose quantities
// the shop holds without asking the database for every line.

#include "generator/shop_generator.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace testsupport::shop {

// Deterministic: the raw output of the Mersenne twister is fixed by the standard, and every
// draw is made from it here rather than by the library's distributions.
class Random
{
public:
    explicit Random(quint32 seed) : m_g(seed) {}
    // 0 .. n-1
    int below(int n) { return int((quint64(m_g()) * quint64(n)) >> 32); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return m_g() / 4294967296.0; }
    bool chance(double p) { return unit() < p; }
    template<typename T> const T &pick(const std::vector<T> &v) { return v.at(below(int(v.size()))); }

private:
    std::mt19937 m_g;
};

struct Goods
{
    QString code;
    bool batch = false;     // costed by batch
    double cost = 0;        // list cost, purchases are priced around it
    double price = 0;       // wholesale price
    double retailPrice = 0;
    double weight = 0;      // share of the sales lines
};

struct Batch
{
    QString ph;
    QDate scrq;
    double jj = 0;
    double qty = 0;
};

// One goods item in one warehouse.
struct Place
{
    double qty = 0;
    std::vector<Batch> batches;
};

struct Partner
{
    QString code;
    bool customer = false;
    bool supplier = false;
    bool consignee = false;
    bool lender = false;
    int lastDay = 1 << 30;  // stopped after this day
};

struct Employee
{
    QString code;
    QString dept;
    int lastDay = 1 << 30;  // leaves after this day
};

struct Masters
{
    std::vector<Goods> goods;
    std::vector<double> cumulative;  // popularity, for drawing goods
    std::vector<Partner> partners;
    std::vector<int> customers, suppliers, consignees, lenders;
    QString retailPartner;
    std::vector<QString> warehouses;  // [0] the main warehouse, then the shops, then the store
    std::vector<int> shops;           // warehouses of the retail desks
    int store = 0;                    // warehouse of the internal stock documents
    std::vector<Employee> employees;
    std::vector<QString> accounts;    // [0] cash
    std::vector<QString> expenseItems, incomeItems;
    std::vector<QString> cards;
    // Daily sales demand per goods in the main warehouse and in each shop (quantity).
    std::vector<double> wholesaleDemand, retailDemand;
};

// Makes the masters and the openings in one transaction.
Masters makeMasters(db::Connection &conn, const ShopShape &shape, Random &random,
                    std::vector<Place> &places, std::vector<double> &goodsQty,
                    std::vector<double> &goodsValue);

// Marks the employees who left and the partners who stopped, once the documents are in.
void markLeavers(db::Connection &conn, const Masters &m, int lastDay);

} // namespace testsupport::shop
