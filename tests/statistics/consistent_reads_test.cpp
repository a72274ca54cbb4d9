#include "ledger_fixture.h"
#include "ledgers/partner_ledger.h"
#include "ledgers/stock_ledger.h"
#include "statistics/stock_statistics.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace ledgertest;
using ledgers::Period;
using ledgers::StatisticsTable;

const Period March({2024, 3, 1}, {2024, 3, 31});
const Period April({2024, 4, 1}, {2024, 4, 30});
const QDate May{2024, 5, 2};

// Every row and measure of a statistics table, leaving out the measures that hold what
// moved after the period (they change with every later document by design).
QString tableFigures(const StatisticsTable &t)
{
    QString out;
    for (int r = 0; r < t.rowCount(); ++r) {
        out += t.key(r);
        for (int m = 0; m < t.measureCount(); ++m) {
            if (t.measureField(m).startsWith(QLatin1String("rkck0"))
                || t.measureField(m).startsWith(QLatin1String("rkckje0")))
                continue;
            out += QLatin1Char(' ') + t.measureField(m) + QLatin1Char('=')
                   + QString::number(t.value(r, m), 'f', 6);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QString figures(std::initializer_list<double> values)
{
    QString out;
    for (double v : values)
        out += QString::number(v, 'f', 6) + QLatin1Char(' ');
    return out;
}

// Saves a sale of one SP01 and a purchase of one SP01 to CT001, again and again, on a
// connection of its own in a thread of its own, through the document layer, until stopped.
// Every document is dated after the periods read, so no figure of those periods may move.
class LaterDocumentWriter
{
public:
    LaterDocumentWriter(const testsupport::AccountSet &set, documents::DocumentSettings settings,
                        const DocumentLine &line)
        : m_line(line)
    {
        settings.businessDate = May;
        m_thread = std::thread([this, &set, settings] { run(set, settings); });
    }
    ~LaterDocumentWriter() { stop(); }

    // Waits for the thread; the number of documents saved.
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_saved;
    }
    QString error() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }
    int saved() const { return m_saved; }

private:
    void run(const testsupport::AccountSet &set, const documents::DocumentSettings &settings)
    {
        try {
            auto conn = set.openAnother();
            documents::DocumentService service(*conn, settings);
            for (int n = 0; !m_stop; ++n) {
                documents::Document d = service.newDocument(n % 2 == 0 ? 4 : 1);
                d.header.dwbm = CT1;
                d.header.ckbm = CK1;
                d.header.xjyhbm = YH1;
                d.header.rq = May;
                d.lines = {m_line};
                if (const auto failure = service.check(d))
                    throw std::runtime_error(failure->message.toStdString());
                const documents::SaveResult r = service.save(d);
                if (!r.saved())
                    throw std::runtime_error(r.message.toStdString());
                ++m_saved;
            }
        } catch (const db::DbError &e) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = e.message();
        } catch (const std::exception &e) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = QString::fromStdString(e.what());
        }
    }

    const DocumentLine m_line;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saved{0};
    mutable std::mutex m_mutex;
    QString m_error;
};

class ConsistentReads : public LedgerTest
{
protected:
    // Stock and partner movements before, inside and after the periods read.
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped())
            return;
        on({2024, 2, 10});
        save(1, {goods(AVG, 20, 6)});
        on({2024, 3, 10});
        save(4, {goods(AVG, 5, 9, 5)});
        save(1, {goods(AVG, 3, 6)}, 10);
        on({2024, 4, 12});
        save(4, {goods(AVG, 4, 9, 5)}, 12);
        save(5, {goods(AVG, 1, 9, 5)});
        on(May);
        save(4, {goods(AVG, 2, 9, 5)});
    }
};

// Each computation is read a few hundred times while another connection keeps saving
// documents dated after its period: today's balances and the later movements move
// together, so a computation that reads them in one snapshot gives the same figures
// every time. Reading them apart lets a save land between the two reads.
TEST_F(ConsistentReads, FiguresHoldWhileLaterDocumentsAreSaved)
{
    struct Computation
    {
        const char *name;
        std::function<QString()> figures;
    };
    db::Connection &c = conn();
    const Computation computations[] = {
        {"stock movement statistics",
         [&] {
             return tableFigures(
                 statistics::readStockMovementStatistics(c, March, {}).table);
         }},
        {"purchases, sales and stock",
         [&] {
             return tableFigures(statistics::readTradeStockStatistics(
                                     c, March, {}, statistics::GoodsScope::AllGoods)
                                     .table);
         }},
        {"seller bases",
         [&] {
             StatisticsTable t = statistics::readSellerStatistics(c, March, {}).table;
             QString out;
             for (int b = 0; b < statistics::sellerBaseCaptions().size(); ++b) {
                 statistics::applySellerBase(t, statistics::SellerBase(b));
                 for (const char *f : {"js", "bl"})
                     out += QString::number(t.value(t.find(AVG),
                                                    t.measureIndex(QString::fromLatin1(f))),
                                            'f', 6)
                            + QLatin1Char(' ');
             }
             return out;
         }},
        {"stock ledger",
         [&] {
             ledgers::StockLedger l;
             l.load(c, {AVG, {}, std::nullopt, 0}, April);
             QString out = figures({l.openingQuantity(), l.openingAmount()});
             for (const auto &r : l.rows())
                 out += figures({r.kcsl, r.je});
             return out;
         }},
        {"stock ledger of one warehouse",
         [&] {
             ledgers::StockLedger l;
             l.load(c, {AVG, CK1, std::nullopt, 0}, April);
             return figures({l.openingQuantity(), double(l.rows().size())});
         }},
        {"partner ledger",
         [&] {
             ledgers::PartnerLedger l;
             l.load(c, CT1, ledgers::BalanceSide::Receivable, ledgers::StatementKind::Detail,
                    April);
             return figures({l.opening(), l.closing(), double(l.rows().size())});
         }},
    };
    std::vector<QString> expected;
    for (const Computation &k : computations)
        expected.push_back(k.figures());

    LaterDocumentWriter writer(accountSet(), settings(), goods(AVG, 1, 7, 5));
    constexpr int Runs = 200;
    std::vector<int> differing(std::size(computations), 0);
    std::vector<QString> firstDifference(std::size(computations));
    for (int run = 0; run < Runs && writer.error().isEmpty(); ++run) {
        for (size_t i = 0; i < std::size(computations); ++i) {
            const QString figures = computations[i].figures();
            if (figures != expected[i] && differing[i]++ == 0)
                firstDifference[i] = figures;
        }
    }
    const int saved = writer.stop();
    ASSERT_EQ(writer.error().toStdString(), "");
    // The reads overlapped the writes.
    EXPECT_GT(saved, 0);
    for (size_t i = 0; i < std::size(computations); ++i) {
        SCOPED_TRACE(computations[i].name);
        EXPECT_EQ(differing[i], 0) << "expected\n"
                                   << expected[i].toStdString() << "\nfirst differing\n"
                                   << firstDifference[i].toStdString();
    }
}

} // namespace
