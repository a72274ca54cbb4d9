/*
 * Builds one random business document per Generator method, drawing every choice from m_r, and
 * keeps an in-memory stock and ledger model in step with what it builds. Each method calls
 * begin(), creates the document with newDocument(djlx), fills its header and lines, records stock
 * changes through move() and consignment or loan balances through ledger(), and ends with keep(d,
 * reverse), or returns abandon() when no line survived. pickOut() returns a Pick holding quantity,
 * batch index, batch number, production date and cost, and a batch index of -1 moves goods without
 * a batch. Later documents read this model through pickOut(), place() and ledgerQty(), so every
 * move must mirror the lines just added.
 */
#include "core/numeric.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "documents/settlement_allocation.h"
#include "documents/settlement_policies.h"
#include "generator/shop_documents.h"
#include "stockdocs/consignment_policies.h"
#include "stockdocs/item_policies.h"
#include "stockdocs/loan_policies.h"
#include "stockdocs/stock_policies.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace testsupport::shop {

bool Generator::sale(bool reverse, const PendingOrder *order)
{
    begin();
    Document d = newDocument(4);
    DocumentHeader &h = d.header;
    // An order fixes the partner and the lines; otherwise a customer is drawn.
    const int p = order ? order->partner : partnerOf(m.customers);
    h.dwbm = m.partners[size_t(p)].code;
    h.ckbm = m.warehouses[0];
    // The skrq extra is set 30 days after the document date rq.
    h.extra.insert(QStringLiteral("skrq"), h.rq.addDays(30));
    if (order) {
        for (const OrderLine &ol : order->lines) {
            const Pick k = pickOut(0, ol.goods, ol.qty);
            // An order line whose goods have less than one unit in warehouse 0 is skipped, so an
            // order can be filled only in part.
            if (k.qty < 1)
                continue;
            DocumentLine l = tradeLine(ol.goods, k.qty, ol.price, k);
            // yyid and yyhh tie the line to the order's id and to the order line's hh.
            l.yyid = order->id;
            l.yyhh = ol.hh;
            d.lines << l;
            move(0, ol.goods, k.batch, -k.qty, k.cost);
        }
    } else {
        const int n = 1 + m_r.below(19);
        QSet<int> used;
        // The number of tries is capped at 3 * n, so repeated goods or empty stock can shorten the
        // document but can never keep the loop running forever.
        for (int tries = 0; tries < 3 * n && d.lines.size() < n; ++tries) {
            const int g = drawGoods();
            if (used.contains(g))
                continue;
            const Pick k = pickOut(0, g, m_r.between(1, 6));
            if (k.qty < 1)
                continue;
            used.insert(g);
            // The list price is scaled by 0.95 + 0.1 * unit, so a price of 20 with unit 0.25 gives
            // 20 * 0.975 = 19.5.
            const double price = core::roundAmount(m.goods[g].price * (0.95 + 0.1 * m_r.unit()));
            d.lines << tradeLine(g, k.qty, price, k);
            // Takes the sold quantity out of warehouse 0 at the pick's cost, so later documents
            // see the lower stock.
            move(0, g, k.batch, -k.qty, k.cost);
        }
    }
    if (d.lines.isEmpty())
        return abandon();
    double total = 0;
    for (const DocumentLine &l : d.lines)
        total += l.hsje;
    // The amount paid comes from payment() on the rounded sum of the line hsje values, and an
    // account is set only when that amount is positive.
    h.sfje = payment(core::roundAmount(total));
    if (h.sfje > 0)
        h.xjyhbm = account();
    return keep(d, reverse);
}

bool Generator::retail(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    const int w = m.shops.at(size_t(m_r.below(int(m.shops.size()))));
    h.dwbm = m.retailPartner;
    h.ckbm = m.warehouses[size_t(w)];
    // Type 8 makes a return: it has 1 + below(2) lines, while a sale wants 1 + below(6).
    const bool isReturn = djlx == 8;
    const int n = isReturn ? 1 + m_r.below(2) : 1 + m_r.below(6);
    QSet<int> used;
    for (int tries = 0; tries < 3 * n && d.lines.size() < n; ++tries) {
        const int g = drawGoods();
        if (used.contains(g))
            continue;
        Pick k;
        if (isReturn) {
            // A returned batch item goes back into the first batch held at this shop with quantity
            // 1 at that batch's jj. If the shop holds no batch of those goods, the goods are
            // skipped.
            Place &p = place(w, g);
            if (m.goods[g].batch) {
                if (p.batches.empty())
                    continue;
                const Batch &b = p.batches.front();
                k = Pick{1, 0, b.ph, b.scrq, b.jj};
            } else {
                // Goods without batches come back with quantity 1 at the average cost and no batch
                // index.
                k = Pick{1, -1, {}, {}, averageCost(g)};
            }
        } else {
            k = pickOut(w, g, m_r.between(1, 3));
            if (k.qty < 1)
                continue;
        }
        used.insert(g);
        DocumentLine l = tradeLine(g, k.qty, m.goods[g].retailPrice, k);
        // sll is zeroed before recalcLine, so the line's amounts are computed again at the retail
        // price without it.
        l.sll = 0;
        documents::recalcLine(l, PriceFormat);
        d.lines << l;
        // A return adds the quantity back to the shop, and a sale subtracts it.
        move(w, g, k.batch, isReturn ? k.qty : -k.qty, k.cost);
    }
    if (d.lines.isEmpty())
        return abandon();
    h.sfje = stockdocs::retailAmountDue(d.lines);
    // Takes accounts[0] in about 80% of documents and accounts[1] otherwise.
    h.xjyhbm = m_r.chance(0.8) ? m.accounts[0] : m.accounts[1];
    if (m_r.chance(0.15))
        h.extra.insert(QStringLiteral("kh"), m_r.pick(m.cards));
    // Each direction passes its own member to keep().
    return keep(d, reverse, isReturn ? &m_retailReturn : &m_retailSale);
}

bool Generator::salesReturn(bool reverse)
{
    begin();
    Document d = newDocument(5);
    DocumentHeader &h = d.header;
    h.dwbm = m.partners[size_t(partnerOf(m.customers))].code;
    h.ckbm = m.warehouses[0];
    const int n = 1 + m_r.below(4);
    QSet<int> used;
    for (int tries = 0; tries < 3 * n && d.lines.size() < n; ++tries) {
        const int g = drawGoods();
        if (used.contains(g))
            continue;
        // Returned goods come in with quantity 1 to 3 at the average cost and no batch. Batch
        // goods are then moved onto the last batch in warehouse 0, taking its index, batch number,
        // date and jj.
        Pick k{double(m_r.between(1, 3)), -1, {}, {}, averageCost(g)};
        if (m.goods[g].batch) {
            Place &p = place(0, g);
            if (p.batches.empty())
                continue;
            k.batch = int(p.batches.size()) - 1;
            k.ph = p.batches.back().ph;
            k.scrq = p.batches.back().scrq;
            k.cost = p.batches.back().jj;
        }
        used.insert(g);
        d.lines << tradeLine(g, k.qty, m.goods[g].price, k);
        move(0, g, k.batch, k.qty, k.cost);
    }
    if (d.lines.isEmpty())
        return abandon();
    double total = 0;
    for (const DocumentLine &l : d.lines)
        total += l.hsje;
    // Half of the returns are paid in full, and none are paid while m_credit is set; all others
    // carry 0.
    h.sfje = m_r.chance(0.5) && !m_credit ? core::roundAmount(total) : 0;
    if (h.sfje > 0)
        h.xjyhbm = account();
    return keep(d, reverse);
}

// wants[i] must match order->lines[i] index for index, because each line's price and hh are read
// from the order at the same index.
bool Generator::purchase(int w, const std::vector<std::pair<int, double>> &wants, bool reverse,
                         const PendingOrder *order)
{
    begin();
    Document d = newDocument(1);
    DocumentHeader &h = d.header;
    h.dwbm = m.partners[size_t(order ? order->partner : partnerOf(m.suppliers))].code;
    h.ckbm = m.warehouses[size_t(w)];
    for (size_t i = 0; i < wants.size(); ++i) {
        const int g = wants[i].first;
        const double qty = wants[i].second;
        // A wanted quantity below 1 is skipped, so lines can be fewer than wants.
        if (qty < 1)
            continue;
        const double price = order ? order->lines[i].price
                                   : core::roundAmount(m.goods[g].cost * (0.95 + 0.1 * m_r.unit()));
        Pick k;
        if (m.goods[g].batch) {
            // Each batch item gets a new batch number made of P, the document date as yyMMdd, and
            // the incremented m_batchCounter. Its production date is set 5 to 120 days earlier.
            k.ph = QStringLiteral("P%1-%2").arg(h.rq.toString(QStringLiteral("yyMMdd"))).arg(++m_batchCounter);
            k.scrq = h.rq.addDays(-m_r.between(5, 120));
        }
        DocumentLine l = tradeLine(g, qty, price, k);
        l.cbjj = 0;
        if (order) {
            l.yyid = order->id;
            l.yyhh = order->lines[i].hh;
        }
        d.lines << l;
        // The stock comes in at the line's zkdj, and batch goods go into the batch that batchFor
        // gives for that number, date and price.
        const int batch = m.goods[g].batch ? batchFor(w, g, k.ph, k.scrq, l.zkdj) : -1;
        move(w, g, batch, qty, l.zkdj);
    }
    if (d.lines.isEmpty())
        return abandon();
    double total = 0;
    for (const DocumentLine &l : d.lines)
        total += l.hsje;
    h.sfje = payment(core::roundAmount(total));
    // The account index is 1 + below(size - 1), which leaves out accounts[0].
    if (h.sfje > 0)
        h.xjyhbm = m.accounts.at(size_t(1 + m_r.below(int(m.accounts.size()) - 1)));
    return keep(d, reverse);
}

bool Generator::randomPurchase(bool reverse)
{
    std::vector<std::pair<int, double>> wants;
    QSet<int> used;
    for (int i = 0, n = m_r.between(1, 8); i < n; ++i) {
        const int g = drawGoods();
        if (used.contains(g))
            continue;
        used.insert(g);
        // The quantity is ceil(20 * demand) plus 2 to 10: a demand of 0.33 gives ceil(6.6) = 7, so
        // 9 to 17. A duplicate draw is dropped, not redrawn.
        wants.push_back({g, std::ceil(20 * m.wholesaleDemand[size_t(g)]) + m_r.between(2, 10)});
    }
    return purchase(0, wants, reverse);
}

bool Generator::purchaseReturn(bool reverse)
{
    begin();
    Document d = newDocument(2);
    DocumentHeader &h = d.header;
    h.dwbm = m.partners[size_t(partnerOf(m.suppliers))].code;
    h.ckbm = m.warehouses[0];
    QSet<int> used;
    for (int i = 0, n = m_r.between(1, 3); i < n; ++i) {
        const int g = drawGoods();
        if (used.contains(g))
            continue;
        const Pick k = pickOut(0, g, m_r.between(1, 5));
        if (k.qty < 1)
            continue;
        used.insert(g);
        // Goods go back to the supplier at their rounded pick cost, out of warehouse 0.
        d.lines << tradeLine(g, k.qty, core::roundAmount(k.cost), k);
        move(0, g, k.batch, -k.qty, k.cost);
    }
    if (d.lines.isEmpty())
        return abandon();
    double total = 0;
    for (const DocumentLine &l : d.lines)
        total += l.hsje;
    // About 40% of returns are refunded in full unless m_credit is set, always into accounts[1].
    h.sfje = m_r.chance(0.4) && !m_credit ? core::roundAmount(total) : 0;
    if (h.sfje > 0)
        h.xjyhbm = m.accounts[1];
    return keep(d, reverse);
}

// A payment (3) or receipt (6) settling some of the partner's open documents, oldest
// first, as 自动分配 does; or, without open documents, an advance.
bool Generator::settlement(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    const int p = partnerOf(djlx == 6 ? m.customers : m.suppliers);
    h.dwbm = m.partners[size_t(p)].code;
    h.xjyhbm = account();
    const QVector<documents::OpenDocument> open = documents::openDocuments(m_conn, djlx, h.dwbm);
    double amount = 0;
    // Settles the first k open documents, with k from 1 to min(open, 6), or none when nothing is
    // open.
    const int k = open.isEmpty() ? 0 : 1 + m_r.below(std::min<int>(open.size(), 6));
    for (int i = 0; i < k; ++i)
        amount += open.at(i).ye;
    // In about 30% of cases the sum is cut to floor(sum * (0.3 + 0.6 * unit)). For example,
    // balances of 120 and 80 with unit 0.5 give floor(200 * 0.6) = 120.
    if (amount > 0 && m_r.chance(0.3))
        amount = std::floor(amount * (0.3 + 0.6 * m_r.unit()));
    // With nothing open, or a sum under 1, the amount becomes a random multiple of 10 from 100 to
    // 5000, which allocates to nothing.
    if (amount < 1)
        amount = m_r.between(10, 500) * 10.0;
    h.sfje = core::roundAmount(amount);
    QVector<double> shown;
    for (const documents::OpenDocument &o : open)
        shown << o.ye;
    // The allocation runs over every open document, not just the first k, and only documents with
    // a nonzero share get a line. Those lines are numbered hh 1, 2 and so on without gaps.
    const documents::Allocation a = documents::allocateSettlement(h.sfje, shown);
    int hh = 0;
    for (int i = 0; i < open.size(); ++i) {
        if (a.settled.at(i) != 0)
            d.lines << documents::settlementLine(++hh, open.at(i).id, a.settled.at(i));
    }
    return keep(d, reverse);
}

// Requisition (9), material return (10), finished goods (11), loss (12), overage (13): goods
// costed by average, at their cost.
bool Generator::internal(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    const bool out = stockdocs::isOutgoingStockDocument(djlx);
    // Type 11 works in m.store, types 12 and 13 in a random warehouse, and every other type in
    // warehouse 0.
    const int w = djlx == 11 ? m.store
                 : djlx >= 12 ? m_r.below(int(m.warehouses.size()))
                              : 0;
    h.ckbm = m.warehouses[size_t(w)];
    QSet<int> used;
    for (int i = 0, n = m_r.between(1, 6); i < n; ++i) {
        const int g = drawAverageGoods();
        if (used.contains(g))
            continue;
        // Incoming goods arrive with quantity 1 to 20 at the average cost. Outgoing goods replace
        // this with a pick of 1 to 10 from the same warehouse.
        Pick k{double(m_r.between(1, 20)), -1, {}, {}, averageCost(g)};
        if (out) {
            k = pickOut(w, g, m_r.between(1, 10));
            if (k.qty < 1)
                continue;
        }
        used.insert(g);
        // Type 11 is valued at 90% of cost.
        const double dj = djlx == 11 ? k.cost * 0.9 : k.cost;
        d.lines << stockLine(g, k.qty, dj);
        // Moves stock at the price stockLine stored on the line, not at the raw dj.
        move(w, g, -1, out ? -k.qty : k.qty, d.lines.back().dj);
    }
    if (d.lines.isEmpty())
        return abandon();
    return keep(d, reverse);
}

bool Generator::transfer(int to, const std::vector<int> &goods, bool reverse)
{
    begin();
    Document d = newDocument(14);
    DocumentHeader &h = d.header;
    h.ckbm = m.warehouses[0];
    h.extra.insert(stockdocs::SecondWarehouse, m.warehouses[size_t(to)]);
    for (const int g : goods) {
        // Sends ceil(20 * retail demand) + 2 units, or whatever warehouse 0 can give.
        const double want = std::ceil(20 * m.retailDemand[size_t(g)]) + 2;
        const Pick k = pickOut(0, g, want);
        if (k.qty < 1)
            continue;
        d.lines << stockLine(g, k.qty, k.cost, k);
        move(0, g, k.batch, -k.qty, k.cost);
        // Batch goods keep their batch number and date in the receiving warehouse, and both moves
        // use the same cost.
        const int batch = m.goods[size_t(g)].batch ? batchFor(to, g, k.ph, k.scrq, k.cost) : -1;
        move(to, g, batch, k.qty, k.cost);
    }
    if (d.lines.isEmpty())
        return abandon();
    return keep(d, reverse);
}

bool Generator::costAdjustment(bool reverse)
{
    begin();
    Document d = newDocument(15);
    DocumentHeader &h = d.header;
    const int w = m_r.below(int(m.warehouses.size()));
    h.ckbm = m.warehouses[size_t(w)];
    QSet<int> used;
    for (int i = 0, n = m_r.between(1, 4); i < n; ++i) {
        const int g = drawAverageGoods();
        // Revalues the whole stock on hand, rounded down. Goods with less than one unit are
        // skipped.
        const double qty = std::floor(place(w, g).qty);
        if (used.contains(g) || qty < 1)
            continue;
        used.insert(g);
        const double old = averageCost(g);
        // The new price is old * (0.9 + 0.2 * unit); an average cost of 10 with unit 0.75 gives
        // 11.5. cbjj keeps the old cost.
        DocumentLine l = stockLine(g, qty, old * (0.9 + 0.2 * m_r.unit()));
        l.cbjj = old;
        d.lines << l;
        // Moving the whole quantity out at the old cost and back in at the new price leaves the
        // stock quantity unchanged and revalues it.
        move(w, g, -1, -qty, old);
        move(w, g, -1, qty, l.dj);
    }
    if (d.lines.isEmpty())
        return abandon();
    return keep(d, reverse);
}

// Components out of the store (or the main warehouse), one product into the main one.
bool Generator::assembly(bool reverse)
{
    begin();
    Document d = newDocument(16);
    DocumentHeader &h = d.header;
    const int from = m_r.chance(0.5) ? m.store : 0;
    h.ckbm = m.warehouses[size_t(from)];
    h.extra.insert(stockdocs::SecondWarehouse, m.warehouses[0]);
    QSet<int> used;
    double cost = 0;
    for (int i = 0, n = m_r.between(2, 4); i < n; ++i) {
        const int g = drawAverageGoods();
        if (used.contains(g))
            continue;
        const Pick k = pickOut(from, g, m_r.between(1, 4));
        if (k.qty < 1)
            continue;
        used.insert(g);
        DocumentLine l = stockLine(g, k.qty, k.cost);
        l.extra.insert(stockdocs::AssemblyDirection, stockdocs::AssemblyOut);
        // cost sums the je of the components, and the product's unit price divides it by the
        // product quantity.
        cost += l.je;
        d.lines << l;
        move(from, g, -1, -k.qty, l.dj);
    }
    // The product is redrawn until it is not one of the components.
    int product = drawAverageGoods();
    while (used.contains(product))
        product = drawAverageGoods();
    if (d.lines.isEmpty())
        return abandon();
    const double qty = m_r.between(1, 3);
    // Components costing 90 in total with qty 3 give a product price of 30.
    DocumentLine l = stockLine(product, qty, cost / qty);
    l.extra.insert(stockdocs::AssemblyDirection, stockdocs::AssemblyIn);
    d.lines << l;
    move(0, product, -1, qty, l.dj);
    return keep(d, reverse);
}

// Borrowing in (17) and lending out (19) raise a partner's loan ledger; returning what was
// borrowed (18) and taking back what was lent (20) lower it, at the ledger's cost.
bool Generator::loan(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    h.ckbm = m.warehouses[0];
    // Types 17 and 18 use the BorrowedIn ledger, and types 19 and 20 use LentOut.
    const LedgerKind kind = djlx <= 18 ? BorrowedIn : LentOut;
    const bool raises = djlx == 17 || djlx == 19;
    const bool intoStock = djlx == 17 || djlx == 20;
    if (raises) {
        // Both raising types draw their partner from m.lenders.
        const int p = partnerOf(m.lenders);
        h.dwbm = m.partners[size_t(p)].code;
        QSet<int> used;
        for (int i = 0, n = m_r.between(1, 4); i < n; ++i) {
            const int g = drawAverageGoods();
            if (used.contains(g))
                continue;
            // Borrowed goods arrive with quantity 5 to 30 at the average cost. Lending replaces
            // this with a pick of 1 to 10 from warehouse 0.
            Pick k{double(m_r.between(5, 30)), -1, {}, {}, averageCost(g)};
            if (!intoStock) {
                k = pickOut(0, g, m_r.between(1, 10));
                if (k.qty < 1)
                    continue;
            }
            used.insert(g);
            d.lines << stockLine(g, k.qty, k.cost);
            move(0, g, -1, intoStock ? k.qty : -k.qty, d.lines.back().dj);
            ledger(kind, p, g, k.qty);
        }
    } else {
        std::vector<LedgerKey> held;
        // heldPartner fills held with ledger keys and returns a negative partner when there is
        // nothing to return, which abandons the document.
        const int p = heldPartner(kind, held);
        if (p < 0)
            return abandon();
        h.dwbm = m.partners[size_t(p)].code;
        for (const LedgerKey &key : held) {
            // Only keys of the chosen partner are used, and only up to three lines.
            if (std::get<1>(key) != p || d.lines.size() >= 3)
                continue;
            const int g = std::get<2>(key);
            // At most half the balance is returned, but always at least 1: a balance of 7 allows 1
            // to 3, and a balance of 1 allows exactly 1.
            const double most = std::max(1.0, std::floor(ledgerQty(kind, p, g) / 2));
            double qty = m_r.between(1, int(most));
            if (!intoStock)
                qty = std::min(qty, std::floor(place(0, g).qty));
            if (qty < 1)
                continue;
            // The price comes from loanReturnPrice for this type, goods and partner.
            const double dj = stockdocs::loanReturnPrice(m_conn, djlx, m.goods[size_t(g)].code,
                                                         h.dwbm);
            d.lines << stockLine(g, qty, dj);
            move(0, g, -1, intoStock ? qty : -qty, d.lines.back().dj);
            ledger(kind, p, g, -qty);
        }
    }
    if (d.lines.isEmpty())
        return abandon();
    return keep(d, reverse);
}

bool Generator::items(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    // Types 21, 24 and 27 draw expense items, and all other types draw income items.
    const bool expense = djlx == 21 || djlx == 24 || djlx == 27;
    // Types up to 22 carry an account. Types 23 to 25 take a supplier and later types take a
    // customer.
    if (djlx <= 22)
        h.xjyhbm = account();
    else
        h.dwbm = m.partners[size_t(partnerOf(djlx <= 25 ? m.suppliers : m.customers))].code;
    const std::vector<QString> &codes = expense ? m.expenseItems : m.incomeItems;
    for (int i = 0, n = m_r.between(1, 3); i < n; ++i) {
        DocumentLine l;
        l.extra.insert(stockdocs::ItemCode, m_r.pick(codes));
        // je is a random amount from 5.0 to 5000.0 in steps of 0.1. These documents move no stock
        // and are never abandoned.
        l.je = m_r.between(50, 50000) / 10.0;
        d.lines << l;
    }
    return keep(d, reverse);
}

bool Generator::cashTransfer(bool reverse)
{
    begin();
    Document d = newDocument(23);
    DocumentHeader &h = d.header;
    const int from = m_r.below(int(m.accounts.size()));
    // Adding 1 + below(size - 1) before the modulo means the target never equals the source: with
    // size 3, from 2 and a draw of 0, (2 + 1 + 0) % 3 = 0.
    const int to = (from + 1 + m_r.below(int(m.accounts.size()) - 1)) % int(m.accounts.size());
    h.xjyhbm = m.accounts[size_t(from)];
    h.extra.insert(stockdocs::SecondWarehouse, m.accounts[size_t(to)]);
    // The transferred je is a multiple of 100 from 1000 to 50000.
    h.je = m_r.between(10, 500) * 100.0;
    return keep(d, reverse);
}

// Dispatch (28) to a consignee; settlement (29), return (30) and price adjustment (31) of
// what the consignee holds.
bool Generator::consignment(int djlx, bool reverse)
{
    begin();
    Document d = newDocument(djlx);
    DocumentHeader &h = d.header;
    if (djlx == 28 || djlx == 30)
        h.ckbm = m.warehouses[0];
    if (djlx == 28) {
        const int p = partnerOf(m.consignees);
        h.dwbm = m.partners[size_t(p)].code;
        QSet<int> used;
        for (int i = 0, n = m_r.between(1, 5); i < n; ++i) {
            const int g = drawAverageGoods();
            if (used.contains(g))
                continue;
            const Pick k = pickOut(0, g, m_r.between(2, 10));
            // Dispatch needs at least two units, so that later settlement and return of half the
            // balance still have a unit to take.
            if (k.qty < 2)
                continue;
            used.insert(g);
            // The line is priced at the list price, while the stock leaves warehouse 0 at its
            // cost.
            d.lines << stockLine(g, k.qty, m.goods[size_t(g)].price, k);
            move(0, g, -1, -k.qty, k.cost);
            ledger(Consigned, p, g, k.qty);
        }
    } else {
        std::vector<LedgerKey> held;
        // As with loans, a negative partner means nobody holds consigned goods, and the document
        // is abandoned.
        const int p = heldPartner(Consigned, held);
        if (p < 0)
            return abandon();
        h.dwbm = m.partners[size_t(p)].code;
        for (const LedgerKey &key : held) {
            if (std::get<1>(key) != p || d.lines.size() >= 3)
                continue;
            const int g = std::get<2>(key);
            const QString &spbm = m.goods[size_t(g)].code;
            // most is the partner's full consigned balance of these goods.
            const double most = ledgerQty(Consigned, p, g);
            Pick k;
            // k.cost comes from consignmentLineCost, so the line carries the cost the partner's
            // consignment stands at.
            k.cost = stockdocs::consignmentLineCost(m_conn, djlx, spbm, h.dwbm);
            // A price adjustment covers the whole balance with a change of plus or minus 0.1 to
            // 1.0 and touches neither ledger nor stock.
            if (djlx == 31) {
                const double change = m_r.between(1, 10) / 10.0;
                d.lines << stockLine(g, most, m_r.chance(0.5) ? change : -change, k);
                continue;
            }
            // Settles or returns 1 to max(1, floor(most / 2)) units; a balance of 9 allows 1 to 4.
            const double qty = m_r.between(1, int(std::max(1.0, std::floor(most / 2))));
            // Settlement lifts the list price by up to 10%, and a return keeps the list price.
            const double price = m.goods[size_t(g)].price * (djlx == 29 ? 1 + 0.1 * m_r.unit() : 1);
            d.lines << stockLine(g, qty, price, k);
            ledger(Consigned, p, g, -qty);
            // Only a return brings goods back into warehouse 0, at the consignment cost.
            if (djlx == 30)
                move(0, g, -1, qty, k.cost);
        }
        if (djlx == 29 && !d.lines.isEmpty()) {
            double total = 0;
            for (const DocumentLine &l : d.lines)
                total += l.je;
            // Only settlement has an amount paid, taken from payment() on the rounded sum of line
            // je values.
            h.sfje = payment(core::roundAmount(total));
            if (h.sfje > 0)
                h.xjyhbm = account();
        }
    }
    if (d.lines.isEmpty())
        return abandon();
    return keep(d, reverse);
}

} // namespace testsupport::shop
