/*
 * Tests bill-of-materials lists: BomStore's draft checks, its saving, numbering, loading, editing
 * and removal, concurrent saves from two connections, pulling a list into document lines for a
 * number of sets, parsing that set count, and rolling component cost up onto one product. The
 * fixture adds a third goods item with the Average method. kit() supplies one list with a blank
 * line that saving drops.
 */
#include "document_fixture.h"
#include "stockdocs/bom_pull_in.h"
#include "stockdocs/bom_store.h"
#include "stockdocs/stock_texts.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

using stockdocs::BomDraft;
using stockdocs::BomField;
using stockdocs::BomLine;
using stockdocs::BomStore;
namespace texts = stockdocs::texts;

const QString AVG = QStringLiteral("SP01");
const QString BAT = QStringLiteral("SP02");
const QString AVG2 = QStringLiteral("SP03");

class Bom : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Goods are added only when the fixture was not skipped for lack of a database.
        if (!IsSkipped())
            addGoods(AVG2, Average);
    }
    double number(const QString &sql) { return scalarOf(sql); }

    // A list of two components (3 and 1 of them per set) and one product.
    BomDraft kit(const QString &name = QStringLiteral("组装机"))
    {
        // The empty second line is a blank line, so three lines are kept: two BomOut components
        // and the BomIn product.
        return {0, name,
                {{AVG, 3, texts::BomOut}, {}, {BAT, 1, texts::BomOut}, {AVG2, 1, texts::BomIn}}};
    }
};

TEST_F(Bom, CheckRefusesInOrder)
{
    struct Case
    {
        const char *what;
        BomDraft draft;
        QString message;
        BomField field;
        int line;
    };
    // Line indices count blank lines too. In "zero quantity" the blank line at index 0 is passed
    // over, and the refusal points at index 1. Name and whole-list refusals use -1.
    const QVector<Case> cases{
        {"blank name", {0, QStringLiteral("  "), {{AVG, 0, {}}}}, texts::BomNameMissing,
         BomField::Name, -1},
        {"zero quantity", {0, "a", {{}, {AVG, 0, texts::BomOut}}}, texts::QuantityNotPositive,
         BomField::Lines, 1},
        {"negative quantity", {0, "a", {{AVG, -2, texts::BomIn}}}, texts::QuantityNotPositive,
         BomField::Lines, 0},
        {"not a number", {0, "a", {{AVG, qQNaN(), texts::BomIn}}}, texts::QuantityNotPositive,
         BomField::Lines, 0},
        {"no flag", {0, "a", {{AVG, 1, texts::BomIn}, {BAT, 1, {}}}}, texts::BomFlagMissing,
         BomField::Lines, 1},
        {"only blank lines", {0, "a", {{}, {QStringLiteral(" "), 0, {}}}}, texts::BomNoLines,
         BomField::Lines, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusal = BomStore::check(c.draft);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(refusal->line, c.line);
    }
    // A complete list passes, so check returns an empty optional.
    EXPECT_FALSE(BomStore::check(kit()));
}

TEST_F(Bom, SaveNumbersListsAndLinesEditReplacesDeleteRemovesBoth)
{
    BomStore store(conn());
    // New lists are numbered 1, then 2.
    EXPECT_EQ(store.save(kit()), 1);
    EXPECT_EQ(store.save(kit(QStringLiteral("拆卸"))), 2);

    // The blank line is dropped and the kept lines are numbered without a gap.
    const auto views = store.lineViews(1);
    ASSERT_EQ(views.size(), 3);
    EXPECT_EQ(views[1].spbm, BAT);
    EXPECT_EQ(views[1].spmc, QStringLiteral("商品SP02"));
    EXPECT_EQ(views[2].rkbz, texts::BomIn);
    // The blank line is dropped and the kept lines take hh 1 to 3.
    EXPECT_EQ(number("SELECT max(hh) FROM bomdetail WHERE id = 1"), 3);

    std::optional<BomDraft> edited = store.load(1);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->name, QStringLiteral("组装机"));
    edited->name = QStringLiteral("新名");
    // After the first line is removed, lines[1] is the product, which gets 2.5. Saving under id 1
    // replaces the old lines, which are renumbered 1 and 2.
    edited->lines.removeAt(0);
    edited->lines[1].sl = 2.5;
    EXPECT_EQ(store.save(*edited), 1);
    const auto after = store.load(1);
    ASSERT_EQ(after->lines.size(), 2);
    EXPECT_EQ(after->name, QStringLiteral("新名"));
    EXPECT_DOUBLE_EQ(after->lines[1].sl, 2.5);
    EXPECT_EQ(number("SELECT count(*) FROM bomdetail WHERE id = 1 AND hh IN (1, 2)"), 2);

    // Removing a list deletes both its index row and its detail rows.
    store.remove(1);
    EXPECT_FALSE(store.load(1));
    EXPECT_EQ(number("SELECT count(*) FROM bomdetail WHERE id = 1"), 0);
    ASSERT_EQ(store.lists().size(), 1);
    EXPECT_EQ(store.lists().first().name, QStringLiteral("拆卸"));
    // The next new list takes the highest id plus one.
    EXPECT_EQ(store.save(kit()), 3);
}

// Two workstations adding lists at the same moment never share an id.
TEST_F(Bom, ConcurrentSavesTakeDistinctIds)
{
    constexpr int PerWorker = 20;
    std::atomic<int> failures{0};
    std::vector<int> ids[2];
    // Each worker opens its own connection. Exceptions are counted rather than thrown, since they
    // cannot cross threads into the test.
    auto worker = [&](int who) {
        try {
            auto c = accountSet().openAnother();
            BomStore store(*c);
            for (int i = 0; i < PerWorker; ++i)
                ids[who].push_back(store.save(kit()));
        } catch (const std::exception &) {
            ++failures;
        }
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<int> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    // 2 workers × 20 saves should give 40 distinct ids and 40 index rows. With 3 kept lines each,
    // that makes 120 detail rows.
    EXPECT_EQ(all.size(), size_t(2 * PerWorker));
    EXPECT_EQ(number("SELECT count(*) FROM bomindex"), 2 * PerWorker);
    EXPECT_EQ(number("SELECT count(*) FROM bomdetail"), 3 * 2 * PerWorker);
}

TEST_F(Bom, PullInMultipliesBySetsInListOrder)
{
    BomStore(conn()).save(kit());
    // For 5 sets, 3 per set gives 15 and 1 per set gives 5, in list order. BomOut lines come out
    // with out set to true.
    const stockdocs::PullIn p = stockdocs::pullInBom(conn(), 1, 5);
    EXPECT_TRUE(p.refusal.isEmpty());
    ASSERT_EQ(p.lines.size(), 3);
    struct Expected
    {
        QString spbm;
        double sl;
        bool out;
    };
    const Expected expected[] = {{AVG, 15, true}, {BAT, 5, true}, {AVG2, 5, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.lines[i].goods.GoodsCode, expected[i].spbm);
        EXPECT_DOUBLE_EQ(p.lines[i].sl, expected[i].sl);
        EXPECT_EQ(p.lines[i].out, expected[i].out);
    }
    EXPECT_EQ(p.lines[1].goods.GoodsCostMethod, QStringLiteral("指定批次法"));
}

// A list whose goods were deleted since is refused whole, naming the code.
TEST_F(Bom, PullInRefusesAListLineWhoseGoodsAreGone)
{
    // The rows are inserted directly, bypassing the store, so one line can name goods that do not
    // exist.
    conn().execute(QStringLiteral("INSERT INTO bomindex (id, name) VALUES (1, 'x')"));
    conn().execute(QStringLiteral("INSERT INTO bomdetail (id, hh, spbm, sl, rkbz) VALUES "
                                  "(1, 1, ?, 1, ?), (1, 2, 'GONE01', 2, ?)"),
                   {AVG, texts::BomOut, texts::BomOut});
    // One missing goods item refuses the whole list: no lines come back, and the refusal names the
    // code.
    const stockdocs::PullIn p = stockdocs::pullInBom(conn(), 1, 2);
    EXPECT_TRUE(p.lines.isEmpty());
    EXPECT_EQ(p.refusal, texts::BomGoodsGone.arg(QStringLiteral("GONE01")));
    EXPECT_TRUE(p.refusal.contains(QStringLiteral("GONE01")));
}

TEST(BomSetCount, OnlyWholeNumbersFromOne)
{
    // Surrounding blanks are accepted. Zero, signs, decimals, suffixes, values too large for int
    // and full-width digits are all refused.
    const struct
    {
        const char *text;
        int expected;  // 0: refused
    } cases[] = {{"5", 5}, {" 12 ", 12}, {"1", 1}, {"", 0},     {"  ", 0},  {"0", 0},
                 {"-3", 0}, {"2.5", 0},  {"abc", 0}, {"5套", 0}, {"+4", 0},
                 {"99999999999", 0}, {"３", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto n = stockdocs::parseSetCount(QString::fromUtf8(c.text));
        // value_or(0) folds a refusal into 0, which is why 0 stands for refused in the table.
        EXPECT_EQ(n.value_or(0), c.expected);
    }
}

TEST(BomRollUp, SingleProductCarriesTheComponentsCost)
{
    // 120 / 5 = 24. 100 / 3 comparing equal to 33.333333 under EXPECT_DOUBLE_EQ means the result
    // is rounded to six decimals.
    EXPECT_DOUBLE_EQ(stockdocs::rolledUpUnitCost(120, {5}).value(), 24);
    EXPECT_DOUBLE_EQ(stockdocs::rolledUpUnitCost(100, {3}).value(), 33.333333);
    // Two products, a zero product quantity or no product all leave the cost unset.
    EXPECT_FALSE(stockdocs::rolledUpUnitCost(120, {5, 1}));
    EXPECT_FALSE(stockdocs::rolledUpUnitCost(120, {0}));
    EXPECT_FALSE(stockdocs::rolledUpUnitCost(120, {}));
}

} // namespace
