/*
 * Drives the per-line arithmetic of documents: recalcLine is fed rows of inputs and checked
 * against every derived amount, each cell setter is checked for what it stores or refuses with the
 * amounts recomputed after it, and the column helpers are checked for resetting discount and tax
 * on lines with goods when those columns are hidden. applyFoundGoodsDefaults and clearLine are
 * checked for the values a line takes when goods are found and when it is emptied. Every call
 * takes the price format as text, mostly "0.##".
 */
#include "documents/line_arithmetic.h"

#include <gtest/gtest.h>

namespace {

using documents::DocumentLine;

struct ArithmeticCase
{
    const char *name;
    // Inputs to recalcLine; the fields after priceFormat are the amounts it must produce.
    double sl, dj, zk, sll;
    const char *priceFormat;
    double je, zkdj, zkje, sj, hsje, hsdj;
};

// Amounts round to 2 decimals, prices to the price format; the discount applies to the
// price, the tax to the discounted amount, and only the tax part of the tax-inclusive
// price is rounded to the price decimals.
const ArithmeticCase ArithmeticCases[] = {
    {"plain", 2, 10, 1, 0, "0.##", 20, 10, 20, 0, 20, 10},
    {"discount and tax", 10, 3.333, 0.9, 17, "0.##", 33.33, 3.0, 30.0, 5.1, 35.1, 3.51},
    {"four price decimals", 10, 3.333, 0.9, 17, "0.####", 33.33, 2.9997, 30.0, 5.1, 35.1,
     3.5096},
    {"half cent rounds away from zero", 1, 2.675, 1, 0, "0.##", 2.68, 2.68, 2.68, 0, 2.68, 2.68},
    {"tax on rounded discount amount", 3, 1.11, 1, 13, "0.##", 3.33, 1.11, 3.33, 0.43, 3.76,
     1.25},
    {"fractional quantity", 0.5, 7.99, 1, 0, "0.##", 4.0, 7.99, 4.0, 0, 4.0, 7.99},
    {"whole price format", 3, 9.6, 0.85, 0, "0", 28.8, 8, 24, 0, 24, 8},
    {"negated reversal quantity", -10, 3.333, 0.9, 17, "0.##", -33.33, 3.0, -30.0, -5.1,
     -35.1, 3.51},
};

TEST(LineArithmetic, ComputesEveryAmountOfTheLine)
{
    for (const ArithmeticCase &c : ArithmeticCases) {
        SCOPED_TRACE(c.name);
        DocumentLine l;
        l.spbm = QStringLiteral("SP01");
        l.sl = c.sl;
        // For "whole price format": 9.6 × 0.85 = 8.16, rounded by "0" to 8, so zkje = 3 × 8 = 24
        // while je stays 28.8.
        l.dj = c.dj;
        l.zk = c.zk;
        l.sll = c.sll;
        // Traced for "discount and tax": je = 10 × 3.333 = 33.33; zkdj = 2.9997, 3.00 at two
        // decimals; zkje = 10 × 3.00 = 30.00; sj = 17 % of 30.00 = 5.10; hsje = 35.10; hsdj = 3.00
        // + 0.51. With "0.####" zkdj stays 2.9997 and its tax part 0.509949 rounds to 0.5099,
        // giving 3.5096.
        documents::recalcLine(l, QString::fromLatin1(c.priceFormat));
        EXPECT_DOUBLE_EQ(l.je, c.je);
        EXPECT_DOUBLE_EQ(l.zkdj, c.zkdj);
        EXPECT_DOUBLE_EQ(l.zkje, c.zkje);
        EXPECT_DOUBLE_EQ(l.sj, c.sj);
        EXPECT_DOUBLE_EQ(l.hsje, c.hsje);
        EXPECT_DOUBLE_EQ(l.hsdj, c.hsdj);
    }
}

struct CellCase
{
    const char *name;
    // The cell setter under test: takes the line, the typed text and the price format, and returns
    // whether the text was accepted.
    bool (*set)(DocumentLine &, const QString &, const QString &);
    bool withGoods;
    const char *text;
    bool accepted;
    // The field the cell writes; stored is its expected value afterwards, whether the text was
    // accepted or not.
    double DocumentLine::*member;
    double stored;
};

// A refused text leaves the prefilled value (2 for sl, 10 for dj); 0 or a negative discount stores
// 1, and a return discount of 0.004 rounds to 0.00 and so stores 1 too.
const CellCase CellCases[] = {
    {"quantity", documents::setQuantityCell, true, "4", true, &DocumentLine::sl, 4},
    {"blank quantity reads 0", documents::setQuantityCell, true, "  ", true, &DocumentLine::sl, 0},
    {"quantity to six decimals", documents::setQuantityCell, true, "1.23456789", true,
     &DocumentLine::sl, 1.234568},
    {"quantity not a number", documents::setQuantityCell, true, "abc", false, &DocumentLine::sl, 2},
    {"infinite price", documents::setPriceCell, true, "inf", false, &DocumentLine::dj, 10},
    {"price on a blank line stays 0", documents::setPriceCell, false, "12", true,
     &DocumentLine::dj, 0},
    {"discount 0 means none", documents::setDiscountCell, true, "0", true, &DocumentLine::zk, 1},
    {"negative discount means none", documents::setDiscountCell, true, "-0.5", true,
     &DocumentLine::zk, 1},
    {"discount", documents::setDiscountCell, true, "0.85", true, &DocumentLine::zk, 0.85},
    {"negative tax rate is 0", documents::setTaxRateCell, true, "-3", true, &DocumentLine::sll, 0},
    {"tax rate", documents::setTaxRateCell, true, "13", true, &DocumentLine::sll, 13},
    {"return discount to two decimals", documents::setReturnDiscountCell, true, "0.876", true,
     &DocumentLine::zk, 0.88},
    {"return discount rounding to 0", documents::setReturnDiscountCell, true, "0.004", true,
     &DocumentLine::zk, 1},
};

TEST(LineArithmetic, CellRulesStoreNormaliseOrRefuse)
{
    for (const CellCase &c : CellCases) {
        SCOPED_TRACE(c.name);
        DocumentLine l;
        // Prefilled so a refused text has a known value to keep and the amounts already exist to
        // be compared.
        if (c.withGoods) {
            l.spbm = QStringLiteral("SP01");
            l.sl = 2;
            l.dj = 10;
            l.zk = 1;
            documents::recalcLine(l, QStringLiteral("0.##"));
        }
        EXPECT_EQ(c.set(l, QString::fromLatin1(c.text), QStringLiteral("0.##")), c.accepted);
        EXPECT_DOUBLE_EQ(l.*c.member, c.stored);
        // Whatever the cell did, the amounts agree with the stored values.
        DocumentLine recomputed = l;
        documents::recalcLine(recomputed, QStringLiteral("0.##"));
        EXPECT_DOUBLE_EQ(l.hsje, recomputed.hsje);
    }
}

TEST(LineArithmetic, HiddenColumnsResetDiscountAndTaxOfLinesWithGoods)
{
    QVector<DocumentLine> lines(3);
    lines[0].spbm = QStringLiteral("SP01");
    lines[0].sl = 10;
    lines[0].dj = 3.333;
    lines[0].zk = 0.9;
    lines[0].sll = 17;
    documents::recalcLine(lines[0], QStringLiteral("0.##"));
    lines[2] = lines[0];
    lines[2].zk = 1;
    lines[2].sll = 0;
    documents::recalcLine(lines[2], QStringLiteral("0.##"));

    EXPECT_TRUE(documents::columnsToReveal(lines).discountShown);
    // The result counts the lines changed: none while both columns show.
    EXPECT_EQ(documents::applyHiddenColumns(lines, {true, true}, QStringLiteral("0.##")), 0);
    EXPECT_EQ(documents::applyHiddenColumns(lines, {false, true}, QStringLiteral("0.##")), 1);
    EXPECT_DOUBLE_EQ(lines[0].zk, 1);
    EXPECT_DOUBLE_EQ(lines[0].hsje, 38.96);  // 10 x 3.33 with 17 % tax
    EXPECT_EQ(documents::applyHiddenColumns(lines, {false, false}, QStringLiteral("0.##")), 1);
    // 10 × 3.33 = 33.30, not je's 33.33, since the discounted price is still rounded to two
    // decimals.
    EXPECT_DOUBLE_EQ(lines[0].hsje, 33.3);
    const documents::ColumnFlags reveal = documents::columnsToReveal(lines);
    EXPECT_FALSE(reveal.discountShown);
    EXPECT_FALSE(reveal.taxShown);
    EXPECT_TRUE(lines[1].isBlank());
    // The blank line is left alone, keeping zk 0 rather than being set to 1.
    EXPECT_DOUBLE_EQ(lines[1].zk, 0);
}

TEST(LineArithmetic, FoundGoodsTakeNoDiscountAndTheDefaultTaxOnlyWhenItShows)
{
    DocumentLine shown;
    shown.spbm = QStringLiteral("SP01");
    shown.sl = 1;
    shown.dj = 100;
    DocumentLine hidden = shown;
    // With the tax column shown the default 13 applies, so hsje = 100 × 1.13 = 113; hidden, sll
    // stays 0 and hsje is 100. zk is 1 in both though the discount column shows.
    documents::applyFoundGoodsDefaults(shown, {true, true}, 13, QStringLiteral("0.##"));
    documents::applyFoundGoodsDefaults(hidden, {true, false}, 13, QStringLiteral("0.##"));
    EXPECT_DOUBLE_EQ(shown.zk, 1);
    EXPECT_DOUBLE_EQ(shown.hsje, 113);
    EXPECT_DOUBLE_EQ(hidden.zk, 1);
    EXPECT_DOUBLE_EQ(hidden.sll, 0);
    EXPECT_DOUBLE_EQ(hidden.hsje, 100);
}

} // namespace

namespace {

// An emptied line holds nothing of what it held: goods typed on it later must not count as
// a delivery on the order line it was pulled from, nor as a return of the old sale.
TEST(LineArithmetic, ClearedLineKeepsNothingOfWhatItHeld)
{
    DocumentLine line;
    line.hh = 3;
    line.spbm = QStringLiteral("SP01");
    line.ph = QStringLiteral("P1");
    line.scrq = QDate(2024, 1, 10);
    line.sl = 4;
    line.dj = 2.5;
    line.zk = 0.9;
    line.sll = 17;
    line.bz = QStringLiteral("JHDD-1");
    line.kpje = 3;
    line.cbjj = 2;
    line.yyid = 41;
    line.yyhh = 2;
    line.extra.insert(QStringLiteral("bm"), QStringLiteral("FY01"));
    documents::recalcLine(line, QStringLiteral("0.##"));
    // Amounts computed first, so clearLine has to zero derived values as well as typed ones.
    documents::clearLine(line, QStringLiteral("0.##"));

    EXPECT_TRUE(line.isBlank());
    // hh survives: the line keeps its place in the document.
    EXPECT_EQ(line.hh, 3);
    for (double v : {line.sl, line.dj, line.je, line.zk, line.zkdj, line.zkje, line.sll,
                     line.sj, line.hsdj, line.hsje, line.kpje, line.cbjj})
        EXPECT_EQ(v, 0);
    // yyid and yyhh at 0 cut the link to the line it was pulled from.
    EXPECT_EQ(line.yyid, 0);
    EXPECT_EQ(line.yyhh, 0);
    EXPECT_TRUE(line.ph.isEmpty());
    EXPECT_TRUE(line.bz.isEmpty());
    EXPECT_FALSE(line.scrq.isValid());
}

} // namespace
