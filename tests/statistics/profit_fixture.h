/*
 * Extends the ledger fixture for profit tests: SetUp adds departments, employees, income and
 * expense codes, then saves one purchase (type 1) holding the P2 and P3 lines. The helpers read a
 * saved line back as a ShownLine or as text, total a batch's quantity in the batch ledger, and
 * build and save item documents through checkAndSave.
 */
#pragma once

#include "ledger_fixture.h"
#include "statistics/batch_adjustment.h"

#include <QSqlQuery>

namespace profittest {

using namespace ledgertest;

// The dates the P2 and P3 lines carry with their batch numbers; both lie before the purchase that
// brings them in.
inline const QDate P2Date{2024, 2, 1};
inline const QDate P3Date{2024, 2, 2};

// The ledger fixture with two more batches of SP02 in CK001: P2 (50 at 6) and P3 (5 at 3),
// bought on 2024-03-01, and a department tree 01 > 0101 > 010101 with employees.
class ProfitTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // Returning here keeps the inserts below from running on a skipped backend.
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        // "02" is a second top-level department outside the 01 tree.
        for (const auto &[code, name] : {std::pair{"01", "总部"}, std::pair{"0101", "销售部"},
                                         std::pair{"010101", "一组"}, std::pair{"02", "门店"}}) {
            c.execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QString::fromUtf8(name)});
        }
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y1', '张一', 0)"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC, ZZ) VALUES ('Y2', '李二', 0)"));
        c.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('01', '房租收入')"));
        c.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('02', '利息收入')"));
        c.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('01', '工资')"));
        c.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('02', '水电费')"));
        // The working date must be set before save so the purchase is dated 2024-03-01.
        on({2024, 3, 1});
        save(1, {line(BAT, 50, 6, 0, QStringLiteral("P2"), P2Date),
                 line(BAT, 5, 3, 0, QStringLiteral("P3"), P3Date)});
    }

    // The line as a window shows it.
    statistics::ShownLine shown(int djlx, qint64 id, int hh)
    {
        // The table name is formatted into the SQL, so djlx has to be a type that costLineTable
        // maps to a line table.
        const QString table = statistics::costLineTable(djlx);
        db::Rows q = conn().exec(
            QStringLiteral("SELECT spbm, ph, scrq, cbjj, sl FROM %1 WHERE id = ? AND hh = ?")
                .arg(table),
            {id, hh});
        statistics::ShownLine l;
        // With no such line the ShownLine comes back default-constructed, none of its fields
        // filled.
        if (!q.next())
            return l;
        l.id = id;
        l.djlx = djlx;
        l.hh = hh;
        l.spbm = q.value(0).toString();
        l.ph = q.value(1).toString();
        l.scrq = q.value(2).toDate();
        l.cbjj = q.value(3).toDouble();
        l.sl = q.value(4).toDouble();
        return l;
    }

    double batch(const QString &ph, double cost)
    {
        // coalesce gives 0 rather than null when no row matches; JJ must match exactly, so the
        // same batch at another cost is not counted.
        return scalarOf(QStringLiteral("SELECT coalesce(sum(SL), 0) FROM sppctz WHERE SPBM = ? "
                                       "AND CKBM = ? AND PH = ? AND JJ = ?"),
                        {BAT, CK1, ph, cost});
    }

    // "ph/scrq/cbjj/sl" of a line.
    QString lineText(const QString &table, qint64 id, int hh)
    {
        db::Rows q = conn().exec(
            QStringLiteral("SELECT ph, scrq, cbjj, sl FROM %1 WHERE id = ? AND hh = ?").arg(table),
            {id, hh});
        if (!q.next())
            return QStringLiteral("none");
        return QStringLiteral("%1/%2/%3/%4")
            .arg(q.value(0).toString(), q.value(1).toDate().toString(Qt::ISODate),
                 QString::number(q.value(2).toDouble()), QString::number(q.value(3).toDouble()));
    }

    // A document of `djlx` (21, 22, 24 to 27) with item lines (code, amount), handler and
    // department.
    qint64 items(int djlx, const QList<std::pair<QString, double>> &lines,
                 const QString &jsr = {}, const QString &bmbm = {})
    {
        documents::Document d = service().newDocument(djlx);
        d.header.xjyhbm = YH1;
        d.header.dwbm = CT1;
        d.header.jsr = jsr;
        d.header.bmbm = bmbm;
        // Each pair becomes one line whose extra "bm" holds the code and je the amount; no
        // quantity or price is set.
        for (const auto &[bm, je] : lines) {
            DocumentLine l;
            l.extra.insert(QStringLiteral("bm"), bm);
            l.je = je;
            d.lines << l;
        }
        return checkAndSave(d);
    }
};

} // namespace profittest
