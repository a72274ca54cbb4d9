#pragma once

// The generator's working parts, shared by its source files: the mirror of what the saved
// documents moved, and the builders of each kind of document.

#include "core/rights_cache.h"
#include "documents/document_service.h"
#include "generator/shop_state.h"
#include "stockdocs/retail_policy.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace testsupport::shop {

using documents::Document;
using documents::DocumentHeader;
using documents::DocumentLine;

inline const QString PriceFormat = QStringLiteral("0.##");

// A change of the mirrored stock: `qty` into (positive) or out of a place at `cost`.
struct Move
{
    size_t place;
    int batch;  // index into the place's batches, -1 none
    double qty;
    double cost;
};

// The partner ledgers the generator mirrors.
enum LedgerKind { BorrowedIn = 0, LentOut = 1, Consigned = 2 };
using LedgerKey = std::tuple<int, int, int>;  // kind, partner, goods

struct LedgerMove
{
    LedgerKey key;
    double qty;
};

// What a line takes out of a place: a quantity from one batch (goods costed by batch) or
// from the warehouse at the goods' average cost.
struct Pick
{
    double qty = 0;
    int batch = -1;
    QString ph;
    QDate scrq;
    double cost = 0;
};

struct OrderLine
{
    int goods;
    int hh;
    double qty;
    double price;
};

struct PendingOrder
{
    qint64 id = 0;
    int type = 0;
    int partner = 0;
    int dueDay = 0;
    enum { Deliver, Stop, KeepOpen } fate = Deliver;
    std::vector<OrderLine> lines;
};

class Generator
{
public:
    Generator(db::Connection &conn, qint64 lines, quint32 seed,
              const std::function<void(qint64)> &progress)
        : m_conn(conn)
        , m_r(seed)
        , m_shape(shopShapeFor(lines))
        , m_progress(progress)
        , m_retailSale(7)
        , m_retailReturn(8)
    {}

    ShopReport run();

private:
    // ---- the mirror ----
    int goodsCount() const { return int(m.goods.size()); }
    size_t placeOf(int w, int g) const { return size_t(w) * m.goods.size() + size_t(g); }
    Place &place(int w, int g) { return m_places[placeOf(w, g)]; }
    double averageCost(int g) const
    {
        if (m_qty[g] > 0.5 && m_value[g] > 0)
            return core::roundQuantity(m_value[g] / m_qty[g]);
        return m.goods[g].cost;
    }
    void apply(const Move &mv, double sign);
    void move(int w, int g, int batch, double qty, double cost);
    void ledger(LedgerKind kind, int partner, int goods, double qty);
    double ledgerQty(LedgerKind kind, int partner, int goods) const;
    // The rows of ledger `kind` that hold something, and the partner of one of them drawn
    // at random; -1 when none holds anything.
    int heldPartner(LedgerKind kind, std::vector<LedgerKey> &held);
    Pick pickOut(int w, int g, double want);
    int batchFor(int w, int g, const QString &ph, const QDate &scrq, double jj);
    void noteLow(int w, int g);

    // ---- choices ----
    int drawGoods();
    int drawAverageGoods();
    int partnerOf(const std::vector<int> &list);
    const Employee &handler();
    QDate documentDate();
    QString account() { return m.accounts.at(m_r.chance(0.5) ? 0 : m_r.below(int(m.accounts.size()))); }
    double payment(double total);

    // ---- documents ----
    Document newDocument(int djlx);
    DocumentLine tradeLine(int g, double qty, double price, const Pick &pick);
    DocumentLine stockLine(int g, double qty, double dj, const Pick &pick = {});
    void begin()
    {
        m_moves.clear();
        m_ledgerMoves.clear();
    }
    bool abandon();
    qint64 save(Document &doc, const documents::DocumentPolicy *policy = nullptr);
    void maybeReverse(qint64 id, int djlx, int lines, bool forced);
    // Saves the document and reverses it now and then (always when `reverse`); true.
    bool keep(Document &doc, bool reverse, const documents::DocumentPolicy *policy = nullptr)
    {
        const qint64 id = save(doc, policy);
        maybeReverse(id, doc.header.djlx, doc.lines.size(), reverse);
        return true;
    }

    bool sale(bool reverse, const PendingOrder *order = nullptr);
    bool retail(int djlx, bool reverse);
    bool salesReturn(bool reverse);
    bool purchase(int w, const std::vector<std::pair<int, double>> &wants, bool reverse,
                  const PendingOrder *order = nullptr);
    bool randomPurchase(bool reverse);
    bool purchaseReturn(bool reverse);
    bool settlement(int djlx, bool reverse);
    bool internal(int djlx, bool reverse);
    bool transfer(int to, const std::vector<int> &goods, bool reverse);
    bool costAdjustment(bool reverse);
    bool assembly(bool reverse);
    bool loan(int djlx, bool reverse);
    bool items(int djlx, bool reverse);
    bool cashTransfer(bool reverse);
    bool consignment(int djlx, bool reverse);
    bool order(int type);
    bool make(int kind, bool reverse);

    void firstPass();
    void deliverDueOrders();
    void replenish();
    ShopReport report(double seconds);

    db::Connection &m_conn;
    Random m_r;
    ShopShape m_shape;
    std::function<void(qint64)> m_progress;
    Masters m;
    std::vector<Place> m_places;
    std::vector<double> m_qty, m_value;  // per goods, all warehouses
    std::map<LedgerKey, double> m_ledgers;
    std::vector<std::set<int>> m_low;  // per warehouse: goods to restock
    std::vector<PendingOrder> m_orders;
    std::vector<Move> m_moves;
    std::vector<LedgerMove> m_ledgerMoves;
    documents::DocumentSettings m_settings;
    std::unique_ptr<documents::DocumentService> m_service;
    // The generator works as the administrator.
    const core::RightsCache m_rights{core::RightsCache::AdministratorId, {}};
    stockdocs::RetailPolicy m_retailSale, m_retailReturn;
    int m_day = 0;
    QDate m_today;
    bool m_credit = false;  // the next trade document leaves its whole amount open
    qint64 m_lines = 0;
    qint64 m_nextProgress = 0;
    int m_batchCounter = 0;
    qint64 m_backDated = 0, m_postDated = 0;
};

} // namespace testsupport::shop
