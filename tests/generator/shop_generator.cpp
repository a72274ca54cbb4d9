/*
 * Fills a database with a shop's documents day by day over the shop's date range, while keeping an
 * in-memory mirror of stock per warehouse and goods and of partner ledgers, so that each generated
 * document only takes out what is on hand. run builds the master data, then for each day sets the
 * business date and operator, makes every type once kept and once reversed on day 0, delivers due
 * orders, draws document kinds by weight until the day's share of lines is reached, and restocks
 * low goods. Each builder records its mirror changes in m_moves and m_ledgerMoves: abandon undoes
 * them when no document is made, and maybeReverse undoes them after a reversal. save checks the
 * document and then saves it through the document service, throwing on any refusal. generateShop
 * wraps the whole run with relaxed disk syncing.
 */
#include "generator/shop_generator.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "documents/settlement_allocation.h"
#include "documents/settlement_policies.h"
#include "generator/shop_documents.h"
#include "stockdocs/consignment_policies.h"
#include "stockdocs/item_policies.h"
#include "stockdocs/loan_policies.h"
#include "stockdocs/retail_policy.h"
#include "stockdocs/stock_policies.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace testsupport {

ShopShape shopShapeFor(qint64 lines)
{
    ShopShape s;
    s.lines = lines;
    // One goods per 200 lines, clamped to 40..5000: 100000 lines give 500 goods, and anything
    // under 8000 lines gives 40.
    s.goods = int(std::clamp<qint64>(lines / 200, 40, 5000));
    // One partner per 3000 lines, clamped to 30..300: 100000 lines give 33.
    s.partners = int(std::clamp<qint64>(lines / 3000, 30, 300));
    s.warehouses = lines >= 20000 ? 4 : 3;
    // 100000 lines give 3 here, which the clamp lifts to 12 employees.
    s.employees = int(std::clamp<qint64>(lines / 30000, 12, 36));
    return s;
}

namespace shop {

// ---- the mirror ----

void Generator::apply(const Move &mv, double sign)
{
    // A sign of 1 applies a move and -1 undoes it, so a document's moves can be rolled back
    // exactly.
    Place &p = m_places[mv.place];
    const double q = sign * mv.qty;
    p.qty += q;
    if (mv.batch >= 0)
        p.batches[size_t(mv.batch)].qty += q;
    // Places are laid out warehouse by warehouse (w * goods + g), so the remainder gives the
    // goods: with 40 goods, place 83 is warehouse 2, goods 3.
    const int g = int(mv.place % m.goods.size());
    m_qty[g] += q;
    m_value[g] += core::roundAmount(q * mv.cost);
    // Once the total quantity is back to zero, the leftover rounding in the value is dropped so
    // that it cannot distort a later average cost.
    if (std::fabs(m_qty[g]) < 1e-6)
        m_value[g] = 0;
}

void Generator::move(int w, int g, int batch, double qty, double cost)
{
    const Move mv{placeOf(w, g), batch, qty, cost};
    apply(mv, 1);
    // Recorded so that abandon or maybeReverse can undo it, and a move out may put the place on
    // the restock list.
    m_moves.push_back(mv);
    if (qty < 0)
        noteLow(w, g);
}

void Generator::ledger(LedgerKind kind, int partner, int goods, double qty)
{
    const LedgerKey key{kind, partner, goods};
    m_ledgers[key] += qty;
    // The ledger change is recorded for the same undo as stock moves.
    m_ledgerMoves.push_back({key, qty});
}

double Generator::ledgerQty(LedgerKind kind, int partner, int goods) const
{
    const auto it = m_ledgers.find({kind, partner, goods});
    return it == m_ledgers.end() ? 0 : it->second;
}

int Generator::heldPartner(LedgerKind kind, std::vector<LedgerKey> &held)
{
    held.clear();
    for (const auto &[key, qty] : m_ledgers) {
        // Only rows holding at least one whole unit count, so fractional leftovers are never
        // offered for return or settlement.
        if (std::get<0>(key) == kind && qty >= 1)
            held.push_back(key);
    }
    if (held.empty())
        return -1;
    // A row is chosen uniformly, so a partner holding several goods is more likely to be drawn.
    return std::get<1>(held.at(size_t(m_r.below(int(held.size())))));
}

void Generator::noteLow(int w, int g)
{
    const Place &p = place(w, g);
    // The main warehouse is flagged below seven days of wholesale demand plus 2 (demand 3 gives
    // 23), a shop below five days of retail demand plus 1; other warehouses are never flagged.
    if (w == 0 && p.qty < 7 * m.wholesaleDemand[g] + 2)
        m_low[0].insert(g);
    else if (std::find(m.shops.begin(), m.shops.end(), w) != m.shops.end()
             && p.qty < 5 * m.retailDemand[g] + 1)
        m_low[size_t(w)].insert(g);
}

Pick Generator::pickOut(int w, int g, double want)
{
    Place &p = place(w, g);
    Pick k;
    // Batch goods come from the first batch holding a whole unit, capped at that batch's whole
    // units, so a line never spans batches and is costed at the batch's jj; with no such batch the
    // pick keeps qty 0.
    if (m.goods[g].batch) {
        for (int b = 0; b < int(p.batches.size()); ++b) {
            const Batch &batch = p.batches[size_t(b)];
            if (batch.qty >= 1) {
                k.batch = b;
                k.qty = std::min(want, std::floor(batch.qty));
                k.ph = batch.ph;
                k.scrq = batch.scrq;
                k.cost = batch.jj;
                return k;
            }
        }
        noteLow(w, g);
        return k;
    }
    // Other goods take whole units at the average cost; when less than one unit is left the place
    // is flagged for restocking.
    k.qty = std::min(want, std::floor(p.qty));
    k.cost = averageCost(g);
    if (k.qty < 1)
        noteLow(w, g);
    return k;
}

int Generator::batchFor(int w, int g, const QString &ph, const QDate &scrq, double jj)
{
    Place &p = place(w, g);
    for (int b = 0; b < int(p.batches.size()); ++b) {
        const Batch &batch = p.batches[size_t(b)];
        // A batch is reused only on an exact match of ph, scrq and jj; otherwise an empty batch is
        // added and the caller's move fills it.
        if (batch.ph == ph && batch.scrq == scrq && batch.jj == jj)
            return b;
    }
    p.batches.push_back({ph, scrq, jj, 0});
    return int(p.batches.size()) - 1;
}

// ---- choices ----

int Generator::drawGoods()
{
    const double u = m_r.unit();
    // Inverse of the cumulative weights: the first goods whose cumulative share reaches u. The min
    // keeps the index in range when u lies past the last entry.
    const auto it = std::lower_bound(m.cumulative.begin(), m.cumulative.end(), u);
    return std::min(int(it - m.cumulative.begin()), goodsCount() - 1);
}

int Generator::drawAverageGoods()
{
    // Redraws until it gets goods that are not costed by batch.
    for (;;) {
        const int g = drawGoods();
        if (!m.goods[g].batch)
            return g;
    }
}

int Generator::partnerOf(const std::vector<int> &list)
{
    // Up to 50 random draws for a partner still active today; after that the list's first partner
    // is taken whatever its last day.
    for (int tries = 0; tries < 50; ++tries) {
        const int p = list.at(size_t(m_r.below(int(list.size()))));
        if (m.partners[size_t(p)].lastDay >= m_day)
            return p;
    }
    return list.front();
}

const Employee &Generator::handler()
{
    // Redraws until it gets an employee still active today.
    for (;;) {
        const Employee &e = m.employees.at(size_t(m_r.below(int(m.employees.size()))));
        if (e.lastDay >= m_day)
            return e;
    }
}

// Most documents are dated the day they are entered; some are entered late (dated back up
// to 45 days) and some ahead (up to 20 days), within the two years.
QDate Generator::documentDate()
{
    const double u = m_r.unit();
    QDate d = m_today;
    // 2% of documents are back-dated, another 1% post-dated, and the clamp keeps both inside the
    // shop's range.
    if (u < 0.02)
        d = m_today.addDays(-m_r.between(1, 45));
    else if (u < 0.03)
        d = m_today.addDays(m_r.between(1, 20));
    return std::clamp(d, ShopFirstDay, ShopLastDay);
}

double Generator::payment(double total)
{
    // A document marked for credit pays nothing, leaving its whole amount for later settlement.
    if (m_credit)
        return 0;
    const double u = m_r.unit();
    if (u < 0.4)
        return total;
    if (u < 0.7)
        return 0;
    // The remaining 30% pay 20–80% in whole units: a total of 100 with a draw of 0.5 gives
    // floor(100 × 0.5) = 50.
    return core::roundAmount(std::floor(total * (0.2 + 0.6 * m_r.unit())));
}

// ---- documents ----

Document Generator::newDocument(int djlx)
{
    Document d = m_service->newDocument(djlx);
    d.header.rq = documentDate();
    // The handler's department goes with him onto the header.
    const Employee &e = handler();
    d.header.jsr = e.code;
    d.header.bmbm = e.dept;
    return d;
}

DocumentLine Generator::tradeLine(int g, double qty, double price, const Pick &pick)
{
    DocumentLine l;
    l.spbm = m.goods[g].code;
    l.sl = qty;
    l.dj = price;
    // 90% of lines are at full price, 5% at 0.9 and 5% at 0.95; a quarter carry a rate of 13 in
    // sll.
    l.zk = 1;
    const double u = m_r.unit();
    if (u < 0.05)
        l.zk = 0.9;
    else if (u < 0.1)
        l.zk = 0.95;
    l.sll = m_r.chance(0.25) ? 13 : 0;
    l.cbjj = pick.cost;
    l.ph = pick.ph;
    l.scrq = pick.scrq;
    // The line's amounts are derived from the fields set above, using the generator's price
    // format.
    documents::recalcLine(l, PriceFormat);
    return l;
}

DocumentLine Generator::stockLine(int g, double qty, double dj, const Pick &pick)
{
    DocumentLine l;
    l.spbm = m.goods[g].code;
    l.sl = qty;
    l.dj = core::roundQuantity(dj);
    l.cbjj = pick.cost;
    l.ph = pick.ph;
    l.scrq = pick.scrq;
    // The stock line's amounts are derived from the quantity, the rounded price and the pick's
    // cost.
    documents::recalcStockLine(l);
    return l;
}

// Gives back what a document that will not be made had taken from the mirror.
bool Generator::abandon()
{
    // Undone newest first; afterwards begin clears both records, and false lets a builder end with
    // return abandon().
    for (auto it = m_moves.rbegin(); it != m_moves.rend(); ++it)
        apply(*it, -1);
    for (const LedgerMove &lm : m_ledgerMoves)
        m_ledgers[lm.key] -= lm.qty;
    begin();
    return false;
}

qint64 Generator::save(Document &doc, const documents::DocumentPolicy *policy)
{
    const int djlx = doc.header.djlx;
    // The same policy, or none, is used for both the check and the save; a check refusal throws
    // before anything is written.
    const auto failure = policy ? m_service->check(doc, *policy) : m_service->check(doc);
    if (failure)
        throw std::runtime_error(QStringLiteral("the check refused a generated document of type "
                                                "%1: %2")
                                     .arg(djlx)
                                     .arg(failure->message)
                                     .toStdString());
    const QDate rq = doc.header.rq;
    const documents::SaveResult r = policy ? m_service->save(doc, *policy) : m_service->save(doc);
    if (!r.saved())
        throw std::runtime_error(QStringLiteral("a generated document of type %1 was not saved: "
                                                "%2")
                                     .arg(djlx)
                                     .arg(r.message)
                                     .toStdString());
    // Counted against today's date for the report's back-dated and post-dated totals.
    if (rq < m_today)
        ++m_backDated;
    else if (rq > m_today)
        ++m_postDated;
    m_lines += doc.lines.size();
    // Progress is reported about every 1% of the target: at 50000 lines, every 500 lines; max
    // keeps the step at least 1 for tiny runs.
    if (m_progress && m_lines >= m_nextProgress) {
        m_progress(m_lines);
        m_nextProgress = m_lines + std::max<qint64>(m_shape.lines / 100, 1);
    }
    return r.id;
}

// Reverses a saved document now and then (always when `forced`), on the day's date.
void Generator::maybeReverse(qint64 id, int djlx, int lines, bool forced)
{
    // Unforced, about 1.2% of saved documents are reversed.
    if (!forced && !m_r.chance(0.012))
        return;
    const documents::SaveResult r = m_service->reverse(id, m_rights);
    if (!r.saved())
        throw std::runtime_error(QStringLiteral("the reversal of a generated document of type "
                                                "%1 was refused: %2")
                                     .arg(djlx)
                                     .arg(r.message)
                                     .toStdString());
    // The records still hold the document just saved, because keep calls this right after save, so
    // undoing them takes its stock and ledger effect back out of the mirror.
    for (auto it = m_moves.rbegin(); it != m_moves.rend(); ++it)
        apply(*it, -1);
    for (const LedgerMove &lm : m_ledgerMoves)
        m_ledgers[lm.key] -= lm.qty;
    // A payment's or receipt's reversal takes its settlement lines away.
    m_lines += djlx == 3 || djlx == 6 ? -lines : lines;
}

// A purchase (1) or sales (2) order, delivered, stopped or left open later.
bool Generator::order(int type)
{
    Document o = m_service->newOrder(type);
    DocumentHeader &h = o.header;
    const int p = partnerOf(type == documents::SalesOrder ? m.customers : m.suppliers);
    h.dwbm = m.partners[size_t(p)].code;
    h.jsr = handler().code;
    // The order is due 2 to 20 days after its date; the same offset is kept as the day the mirror
    // acts on it.
    const int due = m_r.between(2, 20);
    h.extra.insert(QStringLiteral("jhrq"), h.rq.addDays(due));
    QSet<int> used;
    std::vector<int> goods;
    // Up to n draws; a repeated goods is skipped, so an order may have fewer lines, and goods
    // stays index for index with o.lines.
    for (int i = 0, n = m_r.between(1, 8); i < n; ++i) {
        const int g = drawGoods();
        if (used.contains(g))
            continue;
        used.insert(g);
        goods.push_back(g);
        // Sales orders ask for 1–10 units at the selling price, purchase orders for 5–50 units at
        // cost.
        const double qty = type == documents::SalesOrder ? m_r.between(1, 10) : m_r.between(5, 50);
        const double price = type == documents::SalesOrder ? m.goods[size_t(g)].price
                                                           : m.goods[size_t(g)].cost;
        o.lines << tradeLine(g, qty, price, Pick{});
    }
    if (const auto failure = m_service->checkOrder(o))
        throw std::runtime_error(QStringLiteral("the check refused a generated order: %1")
                                     .arg(failure->message)
                                     .toStdString());
    const documents::SaveResult r = m_service->saveOrder(o, m_rights);
    if (!r.saved())
        throw std::runtime_error(QStringLiteral("a generated order was not saved: %1")
                                     .arg(r.message)
                                     .toStdString());
    PendingOrder pending;
    pending.id = r.id;
    pending.type = type;
    pending.partner = p;
    pending.dueDay = m_day + due;
    const double u = m_r.unit();
    // 10% of orders are later stopped, 10% left open, and 80% delivered.
    pending.fate = u < 0.1 ? PendingOrder::Stop : u < 0.2 ? PendingOrder::KeepOpen
                                                          : PendingOrder::Deliver;
    // Each pending line takes hh, sl and zkdj as they stand in o after saveOrder.
    for (int i = 0; i < o.lines.size(); ++i)
        pending.lines.push_back({goods[size_t(i)], o.lines[i].hh, o.lines[i].sl, o.lines[i].zkdj});
    m_orders.push_back(pending);
    return true;
}

void Generator::deliverDueOrders()
{
    std::vector<PendingOrder> later;
    for (const PendingOrder &o : m_orders) {
        // Orders not yet due carry over; every due order is handled once and dropped, and a
        // KeepOpen one is dropped with no action, so it stays open in the database.
        if (o.dueDay > m_day) {
            later.push_back(o);
            continue;
        }
        if (o.fate == PendingOrder::Stop) {
            const documents::SaveResult r = m_service->stopOrder(o.id, m_rights);
            if (!r.saved())
                throw std::runtime_error(r.message.toStdString());
        } else if (o.fate == PendingOrder::Deliver) {
            if (o.type == documents::SalesOrder) {
                // A delivered sales order becomes a sale, reversed at the same 1.2% rate.
                sale(m_r.chance(0.012), &o);
            } else {
                std::vector<std::pair<int, double>> wants;
                for (const OrderLine &l : o.lines)
                    wants.push_back({l.goods, m_r.chance(0.85) ? l.qty : std::ceil(l.qty / 2)});
                purchase(0, wants, false, &o);
            }
        }
    }
    m_orders = later;
}

// The goods running low are bought into the main warehouse and moved from it to the shops.
void Generator::replenish()
{
    std::set<int> &main = m_low[0];
    // Buys whenever 12 or more goods are low, or any are on the weekly day 6; each purchase takes
    // up to 25 goods, erasing them, so the loop stops once fewer remain.
    while (main.size() >= 12 || (!main.empty() && m_day % 7 == 6)) {
        std::vector<std::pair<int, double>> wants;
        for (auto it = main.begin(); it != main.end() && wants.size() < 25;) {
            const int g = *it;
            // Buys up to 35 days of wholesale demand minus what is on hand, at least 5: demand 2
            // with 10 on hand gives 60.
            const double want = std::ceil(35 * m.wholesaleDemand[size_t(g)] - place(0, g).qty);
            wants.push_back({g, std::max(want, 5.0)});
            it = main.erase(it);
        }
        purchase(0, wants, false);
    }
    for (const int s : m.shops) {
        std::set<int> &low = m_low[size_t(s)];
        // A shop is restocked once 10 goods are low, or on the weekly day 3 if any are; the
        // transfers carry 30 goods each.
        if (low.size() < 10 && !(m_day % 7 == 3 && !low.empty()))
            continue;
        std::vector<int> goods(low.begin(), low.end());
        low.clear();
        for (size_t i = 0; i < goods.size(); i += 30)
            transfer(s, std::vector<int>(goods.begin() + i, goods.begin() + std::min(goods.size(), i + 30)),
                     false);
    }
}

// Documents by kind (the order kinds 101 and 102) with their weights per thousand.
struct Weight
{
    int kind;
    int weight;
};
// run draws over the sum of these weights, so each kind's share is its weight over that sum: kind
// 4, weighted 420 of 910, is about 46%.
const Weight Weights[] = {
    {4, 420}, {7, 230}, {5, 8}, {8, 8}, {1, 10}, {2, 5}, {6, 55}, {3, 30}, {9, 6}, {10, 3},
    {11, 5}, {12, 4}, {13, 3}, {14, 4}, {15, 3}, {16, 4}, {17, 3}, {18, 3}, {19, 3}, {20, 3},
    {21, 25}, {22, 6}, {23, 6}, {24, 3}, {25, 2}, {26, 3}, {27, 2}, {28, 6}, {29, 6}, {30, 2},
    {31, 2}, {101, 12}, {102, 25},
};
// Above the document types, so the order kinds never meet a djlx case in make.
constexpr int PurchaseOrderKind = 101;
constexpr int SalesOrderKind = 102;

bool Generator::make(int kind, bool reverse)
{
    // Each case returns whether a document was made; kinds 9–13 go to internal and any other kind
    // without a case goes to items.
    switch (kind) {
    case 1: return randomPurchase(reverse);
    case 2: return purchaseReturn(reverse);
    case 3:
    case 6: return settlement(kind, reverse);
    case 4: return sale(reverse);
    case 5: return salesReturn(reverse);
    case 7:
    case 8: return retail(kind, reverse);
    case 14: {
        // One to five random goods, sorted and deduplicated, moved to the last shop.
        std::vector<int> goods;
        for (int i = 0, n = m_r.between(1, 5); i < n; ++i)
            goods.push_back(drawGoods());
        std::sort(goods.begin(), goods.end());
        goods.erase(std::unique(goods.begin(), goods.end()), goods.end());
        return transfer(m.shops.back(), goods, reverse);
    }
    case 15: return costAdjustment(reverse);
    case 16: return assembly(reverse);
    case 17:
    case 18:
    case 19:
    case 20: return loan(kind, reverse);
    case 23: return cashTransfer(reverse);
    case 28:
    case 29:
    case 30:
    case 31: return consignment(kind, reverse);
    case PurchaseOrderKind: return order(documents::PurchaseOrder);
    case SalesOrderKind: return order(documents::SalesOrder);
    default:
        if (kind >= 9 && kind <= 13)
            return internal(kind, reverse);
        return items(kind, reverse);
    }
}

// Every type twice on the first day: one kept, one reversed at once (a loan return or a
// consignment settlement after a borrowing, loan or dispatch of its own). The first purchases
// and sales stay open, so that the first payments and receipts settle them.
void Generator::firstPass()
{
    for (int t = core::FirstDocumentType; t <= core::LastDocumentType; ++t) {
        for (const bool reverse : {false, true}) {
            // Only the kept purchase (1) and sale (4) are made on credit, so the first payments
            // and receipts have something to settle.
            m_credit = (t == 1 || t == 4) && !reverse;
            // What returns or settles a partner ledger needs something on it first.
            const int raise = t == 18 || t == 20 ? t - 1 : t >= 29 ? 28 : 0;
            bool made = false;
            // Up to 50 tries for each, since a builder may abandon for lack of stock or partners;
            // if the type itself is never made, the run stops with an error.
            for (int tries = 0; raise && tries < 50 && !made; ++tries)
                made = make(raise, false);
            made = false;
            for (int tries = 0; tries < 50 && !made; ++tries)
                made = make(t, reverse);
            m_credit = false;
            if (!made)
                throw std::runtime_error(
                    QStringLiteral("no document of type %1 could be made").arg(t).toStdString());
        }
    }
    // One open order of each kind, so the first deliveries and stops have something to act on.
    order(documents::PurchaseOrder);
    order(documents::SalesOrder);
}

ShopReport Generator::run()
{
    QElapsedTimer timer;
    timer.start();
    // Policies are registered and masters built, filling the places and the per-goods totals,
    // before the service is created.
    stockdocs::registerStockPolicies();
    m = makeMasters(m_conn, m_shape, m_r, m_places, m_qty, m_value);
    m_low.assign(m.warehouses.size(), {});
    m_settings.priceFormat = PriceFormat;
    m_settings.operatorName = QStringLiteral("管理员");
    m_service = std::make_unique<documents::DocumentService>(m_conn, m_settings);

    int totalWeight = 0;
    for (const Weight &w : Weights)
        totalWeight += w.weight;
    // Both ends are counted, so the last day also gets its share.
    const int days = int(ShopFirstDay.daysTo(ShopLastDay)) + 1;
    const QStringList operators{QStringLiteral("管理员"), QStringLiteral("张三"),
                                QStringLiteral("李四")};
    for (m_day = 0; m_day < days; ++m_day) {
        m_today = ShopFirstDay.addDays(m_day);
        m_settings.businessDate = m_today;
        // The operator rotates daily over the three names.
        m_settings.operatorName = operators.at(m_day % operators.size());
        m_service->setSettings(m_settings);
        if (m_day == 0)
            firstPass();
        deliverDueOrders();
        // The goal is cumulative: at 1000 lines over 500 days, day 0 aims at 2 lines and day 1 at
        // 4, and a day that overshoots leaves less to the next.
        const qint64 goal = m_shape.lines * (m_day + 1) / days;
        int failures = 0;
        while (m_lines < goal) {
            // Weights are subtracted in turn until u falls inside one: u = 500 gives 500 − 420 =
            // 80, below 230, so kind 7.
            int u = m_r.below(totalWeight);
            int kind = Weights[0].kind;
            for (const Weight &w : Weights) {
                if (u < w.weight) {
                    kind = w.kind;
                    break;
                }
                u -= w.weight;
            }
            // Only after 1000 failed draws in a row does the run give up; each success resets the
            // count.
            if (make(kind, false))
                failures = 0;
            else if (++failures > 1000)
                throw std::runtime_error("the generator found nothing left to make");
        }
        replenish();
    }
    // Marks leavers over all the days once every document has been made.
    markLeavers(m_conn, m, days);
    return report(timer.elapsed() / 1000.0);
}

ShopReport Generator::report(double seconds)
{
    ShopReport r;
    r.seconds = seconds;
    r.backDated = m_backDated;
    r.postDated = m_postDated;
    // Counts per type fill perType only for types within its range, while the total counts every
    // type.
    db::Rows q = m_conn.exec(QStringLiteral("SELECT djlx, count(*) FROM prindx GROUP BY djlx"));
    while (q.next()) {
        const int t = q.value(0).toInt();
        if (t >= 0 && t < int(r.perType.size()))
            r.perType[size_t(t)] = q.value(1).toLongLong();
        r.documents += q.value(1).toLongLong();
    }
    r.reversals = m_conn.scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE hcd = 1"))
                      .toLongLong();
    r.orders = m_conn.scalar(QStringLiteral("SELECT count(*) FROM prindxdd")).toLongLong();
    QSet<QString> tables;
    for (const core::DocumentTypeInfo &info : core::documentTypes()) {
        // A line table shared by several types is counted once.
        if (!info.lineTable.isEmpty() && !tables.contains(info.lineTable)) {
            tables.insert(info.lineTable);
            r.lines += m_conn.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(info.lineTable))
                           .toLongLong();
        }
    }
    return r;
}

} // namespace shop

ShopReport generateShop(db::Connection &conn, qint64 lines, quint32 seed,
                        const std::function<void(qint64)> &progress)
{
    // A generated set can be made again at will: its saves need not wait for the disk.
    // Everything else, the document layer's transactions included, is as in a shop.
    const bool sqlite = conn.backend() == db::Backend::Sqlite;
    // Disk syncing is turned off for the run and back on after it returns.
    conn.execute(sqlite ? QStringLiteral("PRAGMA synchronous=OFF")
                        : QStringLiteral("SET synchronous_commit = off"));
    const ShopReport r = shop::Generator(conn, lines, seed, progress).run();
    conn.execute(sqlite ? QStringLiteral("PRAGMA synchronous=FULL")
                        : QStringLiteral("SET synchronous_commit = on"));
    return r;
}

} // namespace testsupport
