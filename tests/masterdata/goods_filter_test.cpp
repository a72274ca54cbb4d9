/*
 * Tests GoodsFilter, which turns typed goods fields into one filter condition in three forms. The
 * first tests pin the exact text of text() in its full-column and Naming::Aliased forms, with
 * quotes and LIKE wildcards kept literal. The GoodsFilterRows fixture inserts four goods, then
 * runs the same filter through the bound where() form, the text() form and the in-memory matches()
 * form. It checks that all three select the same codes.
 */
#include "masterdata/goods_filter.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using masterdata::GoodsFilter;
using Naming = GoodsFilter::Naming;

// An empty filter gives a null string in both namings. The name is trimmed of blanks (" 螺丝 "
// becomes '%螺丝%'). The category is a prefix match and the barcode an exact equality. Aliased
// naming changes spmc to mc and spbm to bm but keeps sptm.
TEST(GoodsFilterText, ThePlainExamples)
{
    GoodsFilter empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.text(), QString());
    EXPECT_EQ(empty.text(Naming::Aliased), QString());

    GoodsFilter nameAndCategory;
    nameAndCategory.name = QStringLiteral(" 螺丝 ");
    nameAndCategory.category = QStringLiteral("01");
    EXPECT_EQ(nameAndCategory.text(), QStringLiteral("spmc like '%螺丝%' and fl like '01%'"));
    EXPECT_EQ(nameAndCategory.text(Naming::Aliased),
              QStringLiteral("mc like '%螺丝%' and fl like '01%'"));

    GoodsFilter codeAndBarcode;
    codeAndBarcode.code = QStringLiteral("12");
    codeAndBarcode.barcode = QStringLiteral("6901");
    EXPECT_EQ(codeAndBarcode.text(), QStringLiteral("spbm like '%12%' and sptm='6901'"));
    EXPECT_EQ(codeAndBarcode.text(Naming::Aliased),
              QStringLiteral("bm like '%12%' and sptm='6901'"));

    // A typed value that holds a column name is a value, not a column.
    GoodsFilter model;
    // Only column names are aliased; a value that contains "spmc" is not rewritten.
    model.model = QStringLiteral("spmc-2");
    EXPECT_EQ(model.text(Naming::Aliased), QStringLiteral("spxh like '%spmc-2%'"));

    GoodsFilter all;
    all.code = "a";
    all.barcode = "b";
    all.name = "c";
    all.spec = "d";
    all.model = "e";
    all.origin = "f";
    all.category = "g";
    // Conditions always come in this order (code, barcode, name, spec, model, origin, category),
    // joined by " and ". Only the category puts no leading wildcard in its pattern.
    EXPECT_EQ(all.text(), QStringLiteral("spbm like '%a%' and sptm='b' and spmc like '%c%' and "
                                         "spgg like '%d%' and spxh like '%e%' and "
                                         "spcd like '%f%' and fl like 'g%'"));
}

// A single quote is doubled in every form. In a like pattern, %, _ and backslash get a backslash
// and the condition gains ESCAPE '\'. The barcode equality gets no ESCAPE clause, and neither do
// plain patterns in the test above.
TEST(GoodsFilterText, QuotesAndWildcardsStayLiteral)
{
    GoodsFilter f;
    f.name = QStringLiteral("O'Brien 5%");
    f.barcode = QStringLiteral("69'01");
    f.spec = QStringLiteral("M_3\\");
    EXPECT_EQ(f.text(), QStringLiteral("sptm='69''01' and spmc like '%O''Brien 5\\%%' ESCAPE '\\' "
                                       "and spgg like '%M\\_3\\\\%' ESCAPE '\\'"));
}

class GoodsFilterRows : public testsupport::AccountTest
{
protected:
    // The rows come in near pairs: "螺丝 5%" beside "螺丝 50", and "M_3" beside "M3" and "MX3". Any
    // wildcard that leaks into a pattern therefore selects an extra row. "69'01" tests the quote,
    // and the fl values are set for the category prefix test.
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        const struct
        {
            const char *spbm, *spmc, *sptm, *spgg, *fl;
        } goods[] = {
            {"SP00001", "螺丝 5%", "6901", "M3", "0101"},
            {"SP00002", "螺丝 50", "6902", "M_3", "0102"},
            {"SP00003", "O'Brien 螺母", "69'01", "M4", "02"},
            {"SP00012", "垫片", "6912", "MX3", "01"},
        };
        for (const auto &g : goods) {
            conn().execute(QStringLiteral("insert into spbm (spbm, spmc, sptm, spgg, fl) "
                                          "values (?, ?, ?, ?, ?)"),
                           {QString::fromUtf8(g.spbm), QString::fromUtf8(g.spmc),
                            QString::fromUtf8(g.sptm), QString::fromUtf8(g.spgg),
                            QString::fromUtf8(g.fl)});
        }
    }

    // The goods the filter selects, through the bound form and through the text form;
    // both must agree.
    QStringList selected(const GoodsFilter &f)
    {
        // An empty where().sql means no condition, so no " where " is added. The params are bound
        // in order against the placeholders in sql.
        const auto where = f.where();
        const QString condition =
            where.sql.isEmpty() ? QString() : QStringLiteral(" where ") + where.sql;
        db::Rows q = conn().exec(QStringLiteral("select spbm from spbm") + condition
                                      + QStringLiteral(" order by spbm"),
                                  where.params);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();

        const QString text = f.text();
        db::Rows t = conn().exec(QStringLiteral("select spbm from spbm")
                                  + (text.isEmpty() ? QString() : QStringLiteral(" where ") + text)
                                  + QStringLiteral(" order by spbm"));
        QStringList viaText;
        while (t.next())
            viaText << t.value(0).toString();
        EXPECT_EQ(out, viaText);

        db::Rows all = conn().exec(QStringLiteral("select spbm, spmc, sptm, spgg, spxh, spcd, fl "
                                                   "from spbm order by spbm"));
        QStringList inMemory;
        while (all.next()) {
            // matches() asks for each column value by name through the callback, which lowercases
            // the name before reading it from the current row.
            if (f.matches([&](const QString &c) { return all.value(c.toLower()); }))
                inMemory << all.value(0).toString();
        }
        EXPECT_EQ(out, inMemory);
        return out;
    }
};

// "5%" matches only SP00001 because the % is literal. "o'brien" finds "O'Brien 螺母", so name
// matching ignores case here. Category "01" with code "1" keeps SP00001 (0101) and SP00012 (01)
// but drops SP00002, whose code has no 1.
TEST_F(GoodsFilterRows, BoundTextAndInMemoryFormsSelectTheSameGoods)
{
    GoodsFilter f;
    EXPECT_EQ(selected(f).size(), 4);

    f.name = QStringLiteral("5%");
    EXPECT_EQ(selected(f), (QStringList{"SP00001"}));

    f = {};
    f.spec = QStringLiteral("M_3");
    EXPECT_EQ(selected(f), (QStringList{"SP00002"}));

    f = {};
    f.barcode = QStringLiteral("69'01");
    EXPECT_EQ(selected(f), (QStringList{"SP00003"}));

    f = {};
    f.name = QStringLiteral("o'brien");
    EXPECT_EQ(selected(f), (QStringList{"SP00003"}));

    f = {};
    f.category = QStringLiteral("01");
    f.code = QStringLiteral("1");
    EXPECT_EQ(selected(f), (QStringList{"SP00001", "SP00012"}));

    // The barcode is a whole value, not a part.
    f = {};
    // "690" is a prefix of every stored barcode, yet nothing matches.
    f.barcode = QStringLiteral("690");
    EXPECT_TRUE(selected(f).isEmpty());
}

} // namespace
