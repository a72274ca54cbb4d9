/*
 * Provides a test fixture for posting tests, built on the account-set fixture. It inserts two
 * warehouses, a partner and a cash account, then opens a transaction that lives until TearDown, so
 * a test's postings and reads all run inside it. Helpers add goods and read back goods totals, a
 * warehouse quantity, a row count and partner ledger rows. When no row exists they return zeros or
 * nullopt.
 */
#pragma once

#include "db/connection.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

namespace testsupport {

// An account set with a few masters and an open write transaction, as a document save
// has when it posts. Reads see the transaction's own writes.
class PostingTest : public AccountTest
{
protected:
    // These are the cbsf values passed to addGoods; Average is its default.
    static inline const QString Average = QStringLiteral("加权平均法");
    static inline const QString Batch = QStringLiteral("指定批次法");

    struct Totals
    {
        double kcsl = 0;
        double kcje = 0;
        double cbjj = 0;
        int gzbz = 0;
    };
    struct Ledger
    {
        double sl = 0;
        double cbje = 0;
        double cbjj = 0;
        int gzbz = 0;
        double dxje = 0;  // consignment ledger only
        double dxjj = 0;
    };

    void SetUp() override
    {
        AccountTest::SetUp();
        // When the base skips the test, nothing is inserted and m_tx stays null, which the reset
        // in TearDown accepts.
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '甲公司')"));
        conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')"));
        // The masters go in before the transaction opens; everything a test posts after this runs
        // inside it.
        m_tx = std::make_unique<db::Transaction>(conn());
    }
    void TearDown() override
    {
        // The transaction is ended first, while the connection it runs on still exists; the base
        // then tears the account set down.
        m_tx.reset();
        AccountTest::TearDown();
    }

    void addGoods(const QString &spbm, const QString &cbsf = Average)
    {
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) VALUES (?, ?, ?)"),
                       {spbm, QStringLiteral("商品") + spbm, cbsf});
    }

    Totals totals(const QString &spbm)
    {
        db::Rows q = conn().exec(
            QStringLiteral("SELECT kcsl, kcje, cbjj, gzbz FROM spbm WHERE spbm = ?"), {spbm});
        Totals t;
        // A missing goods row leaves every field at zero, so it reads like an empty goods.
        if (q.next())
            t = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                 q.value(3).toInt()};
        return t;
    }

    std::optional<double> warehouseQty(const QString &ckbm, const QString &spbm)
    {
        const QVariant v = conn().scalar(
            QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"), {ckbm, spbm});
        // A null result, whether from no row or from a NULL sl, gives nullopt, so a missing
        // warehouse row is told apart from a zero quantity.
        if (v.isNull())
            return std::nullopt;
        return v.toDouble();
    }

    int count(const QString &table)
    {
        // table is joined straight into the SQL, so callers pass only table names of their own.
        return conn().scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    std::optional<Ledger> ledger(const QString &table, const QString &dwbm, const QString &spbm)
    {
        // Only wtdxtz carries dxje and dxjj. For it, %1 extends the select list to "sl, cbje,
        // cbjj, gzbz, dxje, dxjj"; for other tables %1 is empty.
        const bool consignment = table == QLatin1String("wtdxtz");
        db::Rows q = conn().exec(
            QStringLiteral("SELECT sl, cbje, cbjj, gzbz%1 FROM %2 WHERE dwbm = ? AND spbm = ?")
                .arg(consignment ? QStringLiteral(", dxje, dxjj") : QString(), table),
            {dwbm, spbm});
        if (!q.next())
            return std::nullopt;
        Ledger l{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                 q.value(3).toInt()};
        if (consignment) {
            l.dxje = q.value(4).toDouble();
            l.dxjj = q.value(5).toDouble();
        }
        return l;
    }

private:
    std::unique_ptr<db::Transaction> m_tx;
};

} // namespace testsupport
