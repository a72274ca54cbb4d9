/*
 * Builds a small set of documents whose saves' balance moves are replayed by hand, then checks
 * that documents::checkInvariants returns an empty list for that state, throws db::DbError when a
 * read of one of its tables fails partway, and reports each of a list of deliberately broken
 * states. SetUp inserts master rows, writes headers and lines through header() and line(), applies
 * the matching stock, partner and cash moves, rebuilds the movement summary and commits all of it
 * in one transaction. Each mismatch case runs its damaging SQL inside a transaction that is never
 * committed, and the closing check expects the consistent state back afterwards.
 */
#include "core/balance_postings.h"
#include "db/movement_summary.h"
#include "documents/invariant_checker.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

// A small shop whose balances were moved by a few documents exactly as their saves move
// them: a sale on part credit and its red reversal, a second sale, a purchase receipt, a
// supplier payment and a cash transfer. Codes in the documents are written in another
// case than in the masters, which the databases treat as the same code.
class InvariantChecker : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // Nothing is inserted when the base fixture has skipped the test.
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        // The running values start equal to the opening ones, so every later change is the
        // documents' doing: CT1 ends at 100 receivable (+20, −20, 0) and 22 payable (7 + 25 − 10),
        // the figures the partner mismatch reports compare against.
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, qcys, qmys, qcyf, qmyf) "
                                 "VALUES ('CT1', '甲公司', 100, 100, 7, 7)"));
        // YH001 opens at 50 and ends at 32.50 (50 − 15 + 10 − 10 + 12.5 − 10 − 5); YH002 has no
        // opening values and ends at 5 from the transfer alone.
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 50, 50)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc) VALUES ('YH002', '银行')"));
        // SB1 takes a cbsf value of its own and is the only goods stocked under a batch (P1); SP3
        // is never moved, so it must stay at no quantity and no amount.
        for (const auto &[spbm, cbsf] : {std::pair{"SP1", "加权平均法"},
                                         std::pair{"SB1", "指定批次法"},
                                         std::pair{"SP3", "加权平均法"}}) {
            c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES (?, ?, ?)"),
                      {QString::fromLatin1(spbm), QString::fromLatin1(spbm),
                       QString::fromUtf8(cbsf)});
        }

        // Headers, lines and balance moves share one transaction committed at the end, so the
        // checker never sees a half-built shop.
        db::Transaction tx(c);
        // Purchase receipt: 10 of each at 1/3 and 2, 40 on account, 15 paid.
        header(1, 1, 40, 15, "ct1", "yh001");
        line("jhd", 1, 1, "SP1", 10, 1.0 / 3.0);
        line("jhd", 1, 2, "SB1", 10, 2);
        // The lower-case codes here and below must still land on the upper-case master rows, or
        // the checker would report mismatches on a consistent shop.
        ASSERT_TRUE(core::StockIn(c, "sp1", "CK001", "", {}, 1.0 / 3.0, 10));
        ASSERT_TRUE(core::StockIn(c, "SB1", "ck001", "P1", QDate(2024, 5, 1), 2, 10));
        core::AddPartnerBalance(c, "ct1", "yf", 40 - 15);
        core::AddCashBalance(c, "yh001", -15);
        // Sale of 3 and 2, 30 on account, 10 received; then its red reversal.
        for (const double sign : {1.0, -1.0}) {
            // The reversal is a document of its own (id 3) with every quantity and amount negated
            // and hcd set, so each StockOut with a negative quantity puts the goods back: after
            // the pair SP1 and SB1 are at 10 again.
            const qint64 id = sign > 0 ? 2 : 3;
            header(id, 4, sign * 30, sign * 10, "CT1", "YH001", sign < 0);
            line("xsd", id, 1, "SP1", sign * 3, 1.0 / 3.0);
            line("xsd", id, 2, "SB1", sign * 2, 2);
            ASSERT_TRUE(core::StockOut(c, "SP1", "CK001", "", {}, 1.0 / 3.0, sign * 3));
            ASSERT_TRUE(core::StockOut(c, "SB1", "CK001", "P1", QDate(2024, 5, 1), 2, sign * 2));
            core::AddPartnerBalance(c, "CT1", "ys", sign * (30 - 10));
            core::AddCashBalance(c, "YH001", sign * 10);
        }
        // A second sale paid in full.
        header(4, 4, 12.5, 12.5, "CT1", "YH001");
        // After this sale SP1 holds 9 at 1/3, an amount of 3.00, the figures the stock mismatch
        // cases build on.
        line("xsd", 4, 1, "SP1", 1, 1.0 / 3.0);
        ASSERT_TRUE(core::StockOut(c, "SP1", "CK001", "", {}, 1.0 / 3.0, 1));
        // Paid in full, the sale leaves the receivable where it was: the move is 0.
        core::AddPartnerBalance(c, "CT1", "ys", 0);
        core::AddCashBalance(c, "YH001", 12.5);
        // Supplier payment of 10, no lines.
        header(5, 3, 0, 10, "CT1", "YH001");
        core::AddPartnerBalance(c, "CT1", "yf", -10);
        core::AddCashBalance(c, "YH001", -10);
        // 5 from the cash to the bank.
        header(6, 23, 5, 0, "", "YH001");
        // header() has no parameter for the transfer target, so ckbm2 is set afterwards, again in
        // another case than the master code.
        c.execute(QStringLiteral("UPDATE prindx SET ckbm2 = 'yh002' WHERE id = 6"));
        core::AddCashBalance(c, "YH001", -5);
        core::AddCashBalance(c, "YH002", 5);
        // The movement summary as the document layer keeps it beside the lines.
        db::rebuildMovementSummary(c);
        tx.commit();
    }

    // ye is derived as je − sfje, e.g. 40 − 15 = 25 for the receipt, the open balance a settlement
    // of 4 later lowers to an expected 21. Every header takes the same date and ckbm CK001, so all
    // movement falls in the one month 202405 the reports name.
    void header(qint64 id, int djlx, double je, double sfje, const char *dwbm,
                const char *xjyhbm, bool reversal = false)
    {
        conn().execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, "
                                      "xjyhbm, je, sfje, ye, hcd) "
                                      "VALUES (?, ?, ?, ?, ?, 'CK001', ?, ?, ?, ?, ?)"),
                       {id, djlx, QStringLiteral("NO-%1").arg(id), QDate(2024, 5, 2),
                        QString::fromLatin1(dwbm), QString::fromLatin1(xjyhbm), je, sfje,
                        je - sfje, reversal ? 1 : 0});
    }

    void line(const char *table, qint64 id, int hh, const char *spbm, double sl, double cbjj)
    {
        // The table name is spliced into the text with arg because an identifier cannot be bound;
        // only jhd and xsd are passed.
        conn().execute(QStringLiteral("INSERT INTO %1 (id, hh, spbm, sl, cbjj) "
                                      "VALUES (?, ?, ?, ?, ?)")
                           .arg(QLatin1String(table)),
                       {id, hh, QString::fromLatin1(spbm), sl, cbjj});
    }
};

TEST_F(InvariantChecker, FindsNothingWhereDocumentsAndBalancesAgree)
{
    // checkInvariants answers with a list of mismatch messages; an empty list means every check
    // passed.
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());
    // Also within a transaction that has written nothing yet.
    db::Transaction tx(conn());
    // An open transaction that has written nothing must not change the outcome.
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());
}

// A read failing on a later row (a damaged page, a dropped connection) fails the check:
// it never passes, nor reports, having read part of a table.
TEST_F(InvariantChecker, AReadFailingMidwayFailsTheCheck)
{
    struct Case
    {
        // table and column name where reads are to fail; failingRow picks the row whose read
        // fails, after others of the table were read.
        const char *table, *column, *failingRow;
    };
    const Case cases[] = {
        {"prindx", "djbh", "id = 6"},
        {"spbm", "cbjj", "spbm = 'SP3'"},
        {"xjyhbm", "qmye", "bm = 'YH002'"},
        {"kcymjc", "je", "spbm = 'SB1'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // broken lasts one iteration, so each case breaks only its own table.
        const testsupport::FailingRows broken(conn(), QString::fromLatin1(c.table),
                                              QString::fromLatin1(c.column),
                                              QString::fromLatin1(c.failingRow));
        // The checker must throw rather than return a list built from part of the table.
        EXPECT_THROW(documents::checkInvariants(conn()), db::DbError);
    }
    // With every broken out of scope, reads succeed again and the check must pass, so a failure
    // above came from the broken read and nothing else.
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());
}

TEST_F(InvariantChecker, ReportsEveryKindOfMismatch)
{
    struct Case
    {
        // fault labels the case in the trace; sql does the damage; reported is a fragment that
        // must appear among the messages.
        const char *fault;
        const char *sql;
        const char *reported;
    };
    // Expected texts follow from the fixture: SP1 holds 9, so kcsl raised to 10 leaves warehouses
    // at 9; its amount 3.00 is 9 × 1/3, so 3.02, or a unit cost of 0.34 (9 × 0.34 = 3.06),
    // disagree; deleting header 6 puts back the 5 it moved, expecting 37.50 against YH001's 32.50,
    // and qcye raised by 10 expects 42.50.
    const Case cases[] = {
        {"goods total moved alone", "UPDATE spbm SET kcsl = kcsl + 1 WHERE spbm = 'SP1'",
         "goods SP1: total quantity 10.000000, warehouses hold 9.000000"},
        {"warehouse row moved alone", "UPDATE sptz SET sl = sl + 0.5 WHERE spbm = 'SP1'",
         "goods SP1: total quantity 9.000000, warehouses hold 9.500000"},
        {"warehouse row of unknown goods",
         "INSERT INTO sptz (ckbm, spbm, sl) VALUES ('CK001', 'NOPE', 0)",
         "warehouse rows of unknown goods nope"},
        {"batch moved alone", "UPDATE sppctz SET SL = SL - 1",
         "goods SB1 in warehouse ck001: warehouse row 10.000000, batches 9.000000"},
        {"batch warehouse row gone", "DELETE FROM sptz WHERE spbm = 'SB1'",
         "warehouse row 0.000000, batches 10.000000"},
        {"amount off the unit cost", "UPDATE spbm SET kcje = kcje + 0.02 WHERE spbm = 'SP1'",
         "goods SP1: amount 3.02 disagrees with 9.000000 at unit cost 0.333333"},
        {"unit cost off the amount", "UPDATE spbm SET cbjj = 0.34 WHERE spbm = 'SP1'",
         "goods SP1: amount 3.00 disagrees with 9.000000 at unit cost 0.340000"},
        {"value without quantity", "UPDATE spbm SET kcje = 0.5 WHERE spbm = 'SP3'",
         "goods SP3: no quantity but an amount of 0.50"},
        {"receivable moved alone", "UPDATE wldwbm SET qmys = qmys + 0.01",
         "receivable of partner CT1: 100.01, opening plus documents give 100.00"},
        {"payable moved alone", "UPDATE wldwbm SET qmyf = qmyf - 3",
         "payable of partner CT1: 19.00, opening plus documents give 22.00"},
        {"transfer target moved alone", "UPDATE xjyhbm SET qmye = 0 WHERE bm = 'YH002'",
         "balance of account YH002: 0.00, opening plus documents give 5.00"},
        {"header-only document gone", "DELETE FROM prindx WHERE id = 6",
         "balance of account YH001: 32.50, opening plus documents give 37.50"},
        {"opening changed without its running balance", "UPDATE xjyhbm SET qcye = 60 "
                                                        "WHERE bm = 'YH001'",
         "balance of account YH001: 32.50, opening plus documents give 42.50"},
        {"header lost", "DELETE FROM prindx WHERE id = 4", "lines of xsd id 4 have no header"},
        {"lines lost", "DELETE FROM xsd WHERE id = 4", "document NO-4 (id 4) has no lines"},
        {"lines under another type", "UPDATE prindx SET djlx = 2 WHERE id = 1",
         "lines of jhd id 1 belong to a document of type 2"},
        {"no such type", "UPDATE prindx SET djlx = 40 WHERE id = 5",
         "document id 5 has no valid type (40)"},
        {"open balance moved alone", "UPDATE prindx SET ye = ye - 1 WHERE id = 2",
         "open balance of NO-2 (id 2): 19.00, its amount less settlements give 20.00"},
        {"summary moved alone", "UPDATE kcydhz SET sl = sl + 1 WHERE lx = 'jhd' AND spbm = 'SP1'",
         "movement summary SP1/CK001/202405/jhd: 11.000000 / 0.00 / 0.00 kept, the lines give "
         "10.000000 / 0.00 / 0.00"},
        {"summary amount moved alone", "UPDATE kcydhz SET je = je - 0.01 WHERE lx = 'xsd'",
         "the lines give 1.000000 / 0.33"},
        {"summary discount moved alone", "UPDATE kcydhz SET zkje = zkje + 1 WHERE lx = 'xsd'",
         "movement summary SP1/CK001/202405/xsd: 1.000000 / 0.33 / 1.00 kept, the lines give "
         "1.000000 / 0.33 / 0.00"},
        {"summary row lost", "DELETE FROM kcydhz WHERE lx = 'jhd' AND spbm = 'SB1'",
         "movement summary SB1/CK001/202405/jhd: 0.000000 / 0.00 / 0.00 kept, the lines give "
         "10.000000 / 0.00 / 0.00"},
        {"line without its summary", "UPDATE xsd SET sl = 2 WHERE id = 4",
         "kept, the lines give 2.000000 / 0.67"},
        {"month-end balance moved alone",
         "UPDATE kcymjc SET sl = sl + 1 WHERE spbm = 'SP1' AND ny = 202405",
         "month-end balance SP1/CK001/202405: 10.000000 / -0.33 kept, the lines give "
         "9.000000 / -0.33"},
        {"balance after all months moved alone",
         "UPDATE kcymjc SET je = je + 0.01 WHERE spbm = 'SP1' AND ny = 999999",
         "month-end balance SP1/CK001/999999: 9.000000 / -0.32 kept, the lines give "
         "9.000000 / -0.33"},
        {"month-end balance row lost", "DELETE FROM kcymjc WHERE spbm = 'SB1' AND ny = 202405",
         "month-end balance SB1/CK001/202405: none kept, the lines give 10.000000 / 0.00"},
        {"a month held for one goods only",
         "INSERT INTO kcymjc (spbm, ckbm, ny, sl, je) VALUES ('SP1', 'CK001', 202404, 0, 0)",
         "month-end balance SB1/CK001/202404: none kept, the lines give 0.000000 / 0.00"},
        {"line without its month-end balance", "UPDATE xsd SET sl = 2 WHERE id = 4",
         "month-end balance SP1/CK001/202405: 9.000000 / -0.33 kept, the lines give "
         "8.000000 / -0.67"},
        {"settlement line without its balance",
         "INSERT INTO fkd (id, hh, djid, jsje) VALUES (5, 1, 1, 4)",
         "open balance of NO-1 (id 1): 25.00, its amount less settlements give 21.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // tx is never committed; the closing check expects each case's change to be gone once tx
        // goes out of scope.
        db::Transaction tx(conn());
        conn().execute(QString::fromLatin1(c.sql));
        const QStringList found = documents::checkInvariants(conn());
        // filter matches substrings, so a fragment is enough and further reports caused by the
        // same change do not fail the case; on failure every report is printed.
        EXPECT_FALSE(found.filter(QString::fromLatin1(c.reported)).isEmpty())
            << found.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(documents::checkInvariants(conn()), QStringList());
}

} // namespace
