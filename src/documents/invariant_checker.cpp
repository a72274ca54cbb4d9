#include "documents/invariant_checker.h"

#include "documents/balance_effects.h"

#include "core/document_types.h"
#include "db/connection.h"
#include "db/month_end_balances.h"
#include "documents/received_documents.h"
#include "db/movement_summary.h"
#include "db/folded_key.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <cmath>
#include <map>

namespace documents {

namespace {

using core::DocumentType;

// Quantities are stored to 6 decimals and amounts to 2, so sums of them agree to well
// within half a unit of their last place.
constexpr double QuantityTolerance = 5e-7;
constexpr double AmountTolerance = 0.005;

const QString BatchCostMethod = QStringLiteral("指定批次法");

// Text keys compare case-insensitively in both databases.
QString keyOf(const QString &code)
{
    return db::foldedKey(code);
}

QString qty(double v)
{
    return QString::number(v, 'f', 6);
}

QString money(double v)
{
    return QString::number(v, 'f', 2);
}

struct Expected
{
    QString code;  // as first seen
    double amount = 0;
};

using Balances = QHash<QString, Expected>;

void add(Balances &b, const QString &code, double amount)
{
    if (amount == 0 || code.isEmpty())
        return;
    Expected &e = b[keyOf(code)];
    if (e.code.isEmpty())
        e.code = code;
    e.amount += amount;
}

class Checker
{
public:
    explicit Checker(db::Connection &conn)
        : m_conn(conn)
    {}

    QStringList run()
    {
        checkGoodsTotals();
        checkBatches();
        checkBalances();
        checkDocumentsWhole();
        checkOpenBalances();
        checkMovementSummary();
        checkMonthEndBalances();
        return m_problems;
    }

private:
    void report(const QString &text) { m_problems << text; }

    void checkGoodsTotals()
    {
        QHash<QString, double> warehouses;
        db::Rows w = m_conn.exec(QStringLiteral("SELECT spbm, sum(sl) FROM sptz GROUP BY spbm"));
        while (w.next())
            warehouses.insert(keyOf(w.value(0).toString()), w.value(1).toDouble());

        db::Rows g = m_conn.exec(
            QStringLiteral("SELECT spbm, kcsl, kcje, cbjj FROM spbm ORDER BY spbm"));
        QSet<QString> goods;
        while (g.next()) {
            const QString spbm = g.value(0).toString();
            const double kcsl = g.value(1).toDouble();
            const double kcje = g.value(2).toDouble();
            const double cbjj = g.value(3).toDouble();
            goods.insert(keyOf(spbm));
            const double held = warehouses.value(keyOf(spbm), 0.0);
            if (std::fabs(held - kcsl) > QuantityTolerance)
                report(QStringLiteral("goods %1: total quantity %2, warehouses hold %3")
                           .arg(spbm, qty(kcsl), qty(held)));
            // kcje is kcsl x cbjj to the cent, give or take the cost's last decimal.
            const double slack = AmountTolerance + QuantityTolerance * std::fabs(kcsl);
            if (std::fabs(kcsl) <= QuantityTolerance) {
                if (std::fabs(kcje) > QuantityTolerance)
                    report(QStringLiteral("goods %1: no quantity but an amount of %2")
                               .arg(spbm, money(kcje)));
            } else if (std::fabs(kcje - kcsl * cbjj) > slack) {
                report(QStringLiteral("goods %1: amount %2 disagrees with %3 at unit cost %4")
                           .arg(spbm, money(kcje), qty(kcsl), qty(cbjj)));
            }
        }
        for (auto it = warehouses.cbegin(); it != warehouses.cend(); ++it) {
            if (!goods.contains(it.key()))
                report(QStringLiteral("warehouse rows of unknown goods %1").arg(it.key()));
        }
    }

    void checkBatches()
    {
        // (warehouse, goods) -> quantity, for goods costed by batch only.
        std::map<std::pair<QString, QString>, std::pair<double, double>> rows;
        db::Rows w = m_conn.exec(
            QStringLiteral("SELECT t.ckbm, t.spbm, t.sl FROM sptz t JOIN spbm g "
                           "ON g.spbm = t.spbm WHERE trim(coalesce(g.cbsf, '')) = ?"),
            {BatchCostMethod});
        while (w.next())
            rows[{w.value(0).toString(), w.value(1).toString()}].first += w.value(2).toDouble();
        db::Rows b = m_conn.exec(
            QStringLiteral("SELECT b.CKBM, b.SPBM, sum(b.SL) FROM sppctz b JOIN spbm g "
                           "ON g.spbm = b.SPBM WHERE trim(coalesce(g.cbsf, '')) = ? "
                           "GROUP BY b.CKBM, b.SPBM"),
            {BatchCostMethod});
        while (b.next())
            rows[{b.value(0).toString(), b.value(1).toString()}].second += b.value(2).toDouble();

        // Rows of the same key in another case fold together.
        std::map<std::pair<QString, QString>, std::pair<double, double>> folded;
        std::map<std::pair<QString, QString>, std::pair<QString, QString>> names;
        for (const auto &[key, sums] : rows) {
            const std::pair<QString, QString> k{keyOf(key.first), keyOf(key.second)};
            folded[k].first += sums.first;
            folded[k].second += sums.second;
            names.emplace(k, key);
        }
        for (const auto &[key, sums] : folded) {
            if (std::fabs(sums.first - sums.second) > QuantityTolerance) {
                const auto &name = names.at(key);
                report(QStringLiteral("goods %1 in warehouse %2: warehouse row %3, batches %4")
                           .arg(name.second, name.first, qty(sums.first), qty(sums.second)));
            }
        }
    }

    void checkBalances()
    {
        Balances receivable;
        Balances payable;
        Balances cash;
        // A till's documents stored by an import posted nothing here.
        db::Rows p = m_conn.exec(QStringLiteral(
            "SELECT djlx, dwbm, xjyhbm, sum(je), sum(sfje) FROM prindx WHERE %1 "
            "GROUP BY djlx, dwbm, xjyhbm").arg(postedHere(QStringLiteral("prindx.id"))));
        while (p.next()) {
            const int djlx = p.value(0).toInt();
            const QString dwbm = p.value(1).toString();
            const QString xjyhbm = p.value(2).toString();
            const double je = p.value(3).toDouble();
            const double sfje = p.value(4).toDouble();
            const BalanceEffect *e = balanceEffectOf(djlx);
            if (!e)
                continue;
            if (e->transfer) {
                add(cash, xjyhbm, -je);
                continue;
            }
            const double toPartner = e->partnerJe * je + e->partnerSfje * sfje;
            if (e->side == PartnerSide::Receivable)
                add(receivable, dwbm, toPartner);
            else if (e->side == PartnerSide::Payable)
                add(payable, dwbm, toPartner);
            add(cash, xjyhbm, e->cashJe * je + e->cashSfje * sfje);
        }
        // The receiving account of a transfer.
        db::Rows t = m_conn.exec(
            QStringLiteral("SELECT ckbm2, sum(je) FROM prindx WHERE djlx = ? GROUP BY ckbm2"),
            {core::djlx(DocumentType::CashBankTransfer)});
        while (t.next())
            add(cash, t.value(0).toString(), t.value(1).toDouble());

        compare(QStringLiteral("SELECT dwbm, qcys, qmys FROM wldwbm"), receivable,
                QStringLiteral("receivable of partner"));
        compare(QStringLiteral("SELECT dwbm, qcyf, qmyf FROM wldwbm"), payable,
                QStringLiteral("payable of partner"));
        compare(QStringLiteral("SELECT bm, qcye, qmye FROM xjyhbm"), cash,
                QStringLiteral("balance of account"));
    }

    // Every row of `sql` (code, opening, running) must hold its opening plus `moved`.
    // Documents of codes that match no row moved nothing, as the postings do.
    void compare(const QString &sql, const Balances &moved, const QString &what)
    {
        db::Rows q = m_conn.exec(sql);
        while (q.next()) {
            const QString code = q.value(0).toString();
            const double opening = q.value(1).toDouble();
            const double running = q.value(2).toDouble();
            const double expected = opening + moved.value(keyOf(code)).amount;
            if (std::fabs(running - expected) > AmountTolerance)
                report(QStringLiteral("%1 %2: %3, opening plus documents give %4")
                           .arg(what, code, money(running), money(expected)));
        }
    }

    // Line tables of the goods and item documents; the POS keeps the lines of its sales
    // and returns (types 4 and 5) in the sales lines.
    static bool linesMayBeIn(int djlx, const QString &table)
    {
        const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
        if (!info)
            return false;
        if (info->lineTable.compare(table, Qt::CaseInsensitive) == 0)
            return true;
        return table == QLatin1String("xsd")
            && (djlx == core::djlx(DocumentType::Sale)
                || djlx == core::djlx(DocumentType::SalesReturn));
    }

    static bool hasLines(const core::DocumentTypeInfo &info)
    {
        // Payments and receipts may settle nothing, and their reversal deletes their lines.
        return info.lines == core::LinesKind::Goods || info.lines == core::LinesKind::Stock
            || info.lines == core::LinesKind::Item;
    }

    void checkDocumentsWhole()
    {
        QSet<QString> tables;
        for (const core::DocumentTypeInfo &info : core::documentTypes()) {
            if (!info.lineTable.isEmpty())
                tables.insert(info.lineTable);
        }
        QHash<qint64, int> lineCounts;  // header id -> tables holding its lines
        for (const QString &table : tables) {
            // Table names come from the program's own type list.
            db::Rows q = m_conn.exec(
                QStringLiteral("SELECT l.id, p.djlx FROM (SELECT DISTINCT id FROM %1) l "
                               "LEFT JOIN prindx p ON p.id = l.id ORDER BY l.id")
                    .arg(table));
            while (q.next()) {
                const qint64 id = q.value(0).toLongLong();
                if (q.value(1).isNull()) {
                    report(QStringLiteral("lines of %1 id %2 have no header")
                               .arg(table).arg(id));
                    continue;
                }
                const int djlx = q.value(1).toInt();
                if (!linesMayBeIn(djlx, table)) {
                    report(QStringLiteral("lines of %1 id %2 belong to a document of type %3")
                               .arg(table).arg(id).arg(djlx));
                    continue;
                }
                ++lineCounts[id];
            }
        }
        db::Rows h = m_conn.exec(QStringLiteral("SELECT id, djlx, djbh FROM prindx ORDER BY id"));
        while (h.next()) {
            const qint64 id = h.value(0).toLongLong();
            const int djlx = h.value(1).toInt();
            const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
            if (!info) {
                report(QStringLiteral("document id %1 has no valid type (%2)").arg(id).arg(djlx));
                continue;
            }
            if (hasLines(*info) && !lineCounts.contains(id))
                report(QStringLiteral("document %1 (id %2) has no lines")
                           .arg(h.value(2).toString()).arg(id));
        }
    }

    // The open balance ye of a document that payments or receipts settle is what its own
    // save left open (je - sfje) less what their lines settled on it; a return's lines
    // settle in the negated sign. Reversal documents are left out (their ye is the
    // reversed one's, negated).
    void checkOpenBalances()
    {
        const QString settled = QStringLiteral(
            "COALESCE((SELECT sum(l.jsje) FROM %1 l WHERE l.djid = p.id), 0)");
        db::Rows q = m_conn.exec(
            QStringLiteral("SELECT p.id, p.djbh, p.djlx, p.je - p.sfje, p.ye, %1 + %2 "
                           "FROM prindx p WHERE p.djlx IN (1, 2, 4, 5, 29) AND p.hcd = 0 "
                           "AND %3 ORDER BY p.id")
                .arg(settled.arg(QStringLiteral("fkd")), settled.arg(QStringLiteral("skd")),
                     postedHere(QStringLiteral("p.id"))));
        while (q.next()) {
            const int djlx = q.value(2).toInt();
            const double lines = q.value(5).toDouble();
            const double expected = q.value(3).toDouble() - (djlx == 2 || djlx == 5 ? -lines
                                                                                    : lines);
            const double ye = q.value(4).toDouble();
            if (std::fabs(ye - expected) > AmountTolerance)
                report(QStringLiteral("open balance of %1 (id %2): %3, its amount less "
                                      "settlements give %4")
                           .arg(q.value(1).toString())
                           .arg(q.value(0).toLongLong())
                           .arg(money(ye), money(expected)));
        }
    }

    // The movement summary holds, per goods, warehouse, month and kind, what the lines of
    // the posted documents add up to: a missed or doubled upsert shows as a difference.
    void checkMovementSummary()
    {
        struct Sums
        {
            QString text;
            double lines[3] = {0, 0, 0};  // sl, je, zkje
            double kept[3] = {0, 0, 0};
        };
        std::map<QString, Sums> keys;
        const auto read = [&](const QString &sql, bool kept) {
            db::Rows q = m_conn.exec(sql);
            while (q.next()) {
                const QString text = QStringLiteral("%1/%2/%3/%4")
                                         .arg(q.value(0).toString(), q.value(1).toString(),
                                              q.value(2).toString(), q.value(3).toString());
                Sums &s = keys[keyOf(text)];
                if (s.text.isEmpty())
                    s.text = text;
                double *into = kept ? s.kept : s.lines;
                for (int i = 0; i < 3; ++i)
                    into[i] += q.value(4 + i).toDouble();
            }
        };
        read(db::summaryFromLinesSql(m_conn.dialect()), false);
        read(QStringLiteral("SELECT spbm, ckbm, ny, lx, sl, je, zkje FROM kcydhz"), true);
        for (const auto &[key, s] : keys) {
            if (std::fabs(s.lines[0] - s.kept[0]) > QuantityTolerance
                || std::fabs(s.lines[1] - s.kept[1]) > AmountTolerance
                || std::fabs(s.lines[2] - s.kept[2]) > AmountTolerance)
                report(QStringLiteral("movement summary %1: %2 / %3 / %4 kept, the lines give "
                                      "%5 / %6 / %7")
                           .arg(s.text, qty(s.kept[0]), money(s.kept[1]), money(s.kept[2]),
                                qty(s.lines[0]), money(s.lines[1]), money(s.lines[2])));
        }
    }

    // The month-end balances hold, per goods and warehouse, what the posted documents'
    // lines leave at the end of every month from the first month held up to the last one
    // it moved in, and after all months: a roll-back read from them equals one read from
    // the lines. A missed or doubled change, or a month without its row, shows.
    void checkMonthEndBalances()
    {
        QHash<QString, int> signs;
        for (const db::SummaryKind &k : db::summaryKinds())
            signs.insert(db::foldedKey(k.key), k.sign);
        struct Pair
        {
            QString text;
            std::map<int, std::pair<double, double>> lines;  // month -> change (sl, je)
            std::map<int, std::pair<double, double>> kept;   // month -> balance
        };
        std::map<QString, Pair> pairs;
        const auto pairOf = [&](const db::Rows &q) -> Pair & {
            const QString text = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
            Pair &p = pairs[keyOf(text)];
            if (p.text.isEmpty())
                p.text = text;
            return p;
        };
        int firstMonth = db::AfterAllMonths;
        {
            db::Rows q = m_conn.exec(db::summaryFromLinesSql(m_conn.dialect()));
            while (q.next()) {
                const int sign = signs.value(db::foldedKey(q.value(3).toString()), 0);
                auto &change = pairOf(q).lines[q.value(2).toInt()];
                change.first += sign * q.value(4).toDouble();
                change.second += sign * q.value(5).toDouble();
                firstMonth = std::min(firstMonth, q.value(2).toInt());
            }
        }
        {
            db::Rows q = m_conn.exec(QStringLiteral("SELECT spbm, ckbm, ny, sl, je FROM kcymjc"));
            while (q.next()) {
                pairOf(q).kept[q.value(2).toInt()] = {q.value(3).toDouble(), q.value(4).toDouble()};
                firstMonth = std::min(firstMonth, q.value(2).toInt());
            }
        }
        const auto nextMonth = [](int ny) { return ny % 100 == 12 ? ny + 89 : ny + 1; };
        for (const auto &[key, p] : pairs) {
            // Every month from the first held (or moved in) to the last this one moved in,
            // every month it holds besides, and all months.
            std::map<int, bool> months;
            if (!p.lines.empty()) {
                for (int m = firstMonth; m <= p.lines.rbegin()->first; m = nextMonth(m))
                    months[m] = true;
            }
            for (const auto &kept : p.kept)
                months[kept.first] = true;
            months[db::AfterAllMonths] = true;
            double sl = 0, je = 0;
            auto change = p.lines.begin();
            for (const auto &month : months) {
                const int m = month.first;
                for (; change != p.lines.end() && change->first <= m; ++change) {
                    sl += change->second.first;
                    je += change->second.second;
                }
                const auto kept = p.kept.find(m);
                const QString where = QStringLiteral("%1/%2").arg(p.text).arg(m);
                if (kept == p.kept.end()) {
                    report(QStringLiteral("month-end balance %1: none kept, the lines give "
                                          "%2 / %3")
                               .arg(where, qty(sl), money(je)));
                } else if (std::fabs(kept->second.first - sl) > QuantityTolerance
                           || std::fabs(kept->second.second - je) > AmountTolerance) {
                    report(QStringLiteral("month-end balance %1: %2 / %3 kept, the lines give "
                                          "%4 / %5")
                               .arg(where, qty(kept->second.first), money(kept->second.second),
                                    qty(sl), money(je)));
                }
            }
        }
    }

    db::Connection &m_conn;
    QStringList m_problems;
};

} // namespace

QStringList checkInvariants(db::Connection &conn)
{
    return Checker(conn).run();
}

} // namespace documents
