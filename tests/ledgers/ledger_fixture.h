#pragma once

#include "core/numeric.h"
#include "support/account_fixture.h"
#include "document_fixture.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/retail_policy.h"
#include "stockdocs/stock_policies.h"

namespace ledgertest {

using documents::Document;
using documents::DocumentLine;

inline const QString CT1 = QStringLiteral("CT001");
inline const QString CT2 = QStringLiteral("CT002");
inline const QString CK1 = QStringLiteral("CK001");
inline const QString CK2 = QStringLiteral("CK002");
inline const QString YH1 = QStringLiteral("YH001");  // opens with 1000
inline const QString YH2 = QStringLiteral("YH002");  // opens with 0
inline const QString AVG = QStringLiteral("SP01");   // 100 at 5 in CK001
inline const QString BAT = QStringLiteral("SP02");   // batch P1, 100 at 4 in CK001

// The document fixture with the stock it starts with booked as openings (so that running
// balances = openings + documents holds for goods too), a second partner and a second
// account, and short ways to save each kind of document on a given day.
class LedgerTest : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        stockdocs::registerStockPolicies();
        db::Connection &c = conn();
        c.execute(QStringLiteral("UPDATE sptz SET qcsl = sl"));
        c.execute(QStringLiteral("UPDATE sppctz SET qcsl = SL"));
        c.execute(QStringLiteral("UPDATE spbm SET qckcsl = kcsl, qckcje = kcje, qccbjj = cbjj"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT002', '乙公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH002', '银行', 0, 0)"));
    }

    // Documents saved from now on (and their reversals) are dated `day`.
    void on(const QDate &day)
    {
        settings().businessDate = day;
        applySettings();
    }

    static DocumentLine goods(const QString &spbm, double sl, double dj, double cbjj = 0)
    {
        return line(spbm, sl, dj, cbjj);
    }
    static DocumentLine stock(const QString &spbm, double sl, double dj, double cbjj = 0,
                              const QString &ph = {}, const QDate &scrq = {})
    {
        DocumentLine l;
        l.spbm = spbm;
        l.sl = sl;
        l.dj = dj;
        l.cbjj = cbjj;
        l.ph = ph;
        l.scrq = scrq;
        documents::recalcStockLine(l);
        return l;
    }
    static DocumentLine assembly(bool in, const QString &spbm, double sl, double dj)
    {
        DocumentLine l = stock(spbm, sl, dj);
        l.extra.insert(stockdocs::AssemblyDirection,
                       in ? stockdocs::AssemblyIn : stockdocs::AssemblyOut);
        return l;
    }

    // A document of `djlx` for `dwbm` in `ckbm` (`ckbm2` the second warehouse or
    // receiving account), `sfje` through `xjyhbm`.
    Document make(int djlx, const QVector<DocumentLine> &lines, double sfje = 0,
                  const QString &dwbm = CT1, const QString &xjyhbm = YH1,
                  const QString &ckbm = CK1, const QString &ckbm2 = {})
    {
        Document d = document(djlx, lines, sfje);
        d.header.dwbm = dwbm;
        d.header.xjyhbm = xjyhbm;
        d.header.ckbm = ckbm;
        d.header.rq = settings().businessDate;
        if (!ckbm2.isEmpty())
            d.header.extra.insert(stockdocs::SecondWarehouse, ckbm2);
        return d;
    }
    // One document of `djlx` per day with one line of `sl` of `spbm` at 10, saved in the order
    // given; the ids in that order. Saved out of date order, ids do not follow dates.
    struct DayQuantity
    {
        QDate day;
        double sl;
    };
    std::vector<qint64> saveOnDays(int djlx, const QString &spbm,
                                   const std::vector<DayQuantity> &days)
    {
        std::vector<qint64> ids;
        for (const DayQuantity &d : days) {
            on(d.day);
            ids.push_back(save(djlx, {goods(spbm, d.sl, 10, 5)}));
        }
        return ids;
    }
    // March 2024 with documents on its first and last day, before and after it, saved out of
    // date order: the first-day document has the lowest id, the last-day one the highest,
    // and one before and one after the month lie between them by id.
    static const std::vector<DayQuantity> &datesAroundMarch()
    {
        static const std::vector<DayQuantity> days{{{2024, 3, 1}, 1},
                                                   {{2024, 4, 2}, 2},
                                                   {{2024, 2, 20}, 4},
                                                   {{2024, 3, 5}, 8},
                                                   {{2024, 3, 31}, 16}};
        return days;
    }

    qint64 save(int djlx, const QVector<DocumentLine> &lines, double sfje = 0,
                const QString &dwbm = CT1, const QString &xjyhbm = YH1,
                const QString &ckbm = CK1, const QString &ckbm2 = {})
    {
        Document d = make(djlx, lines, sfje, dwbm, xjyhbm, ckbm, ckbm2);
        if (djlx == 7 || djlx == 8) {
            const stockdocs::RetailPolicy policy(djlx);
            const auto failure = service().check(d, policy);
            EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
            const documents::SaveResult r = service().save(d, policy);
            EXPECT_TRUE(r.saved()) << r.message.toStdString();
            return r.id;
        }
        return checkAndSave(d);
    }
    // A transfer of `je` from one account to another.
    qint64 transfer(const QString &from, const QString &to, double je)
    {
        Document d = service().newDocument(23);
        d.header.xjyhbm = from;
        d.header.extra.insert(stockdocs::SecondWarehouse, to);
        d.header.je = je;
        return checkAndSave(d);
    }
    // An expense, income or partner adjustment (21, 22, 24 to 27) of one item line.
    qint64 item(int djlx, double je, const QString &dwbm = CT1, const QString &xjyhbm = YH1)
    {
        Document d = service().newDocument(djlx);
        d.header.xjyhbm = xjyhbm;
        d.header.dwbm = dwbm;
        // Item 01 of the type's items: expenses for money out, incomes for money in.
        const bool expense = djlx == 21 || djlx == 24 || djlx == 27;
        const QString items = expense ? QStringLiteral("fybm") : QStringLiteral("sybm");
        if (scalarOf(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 = '01'").arg(items)) == 0)
            conn().execute(QStringLiteral("INSERT INTO %1 (%1, %2) VALUES ('01', '项目')")
                               .arg(items, expense ? QStringLiteral("fymc")
                                                   : QStringLiteral("symc")));
        DocumentLine l;
        l.extra.insert(QStringLiteral("bm"), QStringLiteral("01"));
        l.je = je;
        d.lines = {l};
        return checkAndSave(d);
    }
    qint64 reverse(qint64 id)
    {
        const documents::SaveResult r = service().reverse(id, testsupport::administratorRights());
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r.id;
    }
};

} // namespace ledgertest
