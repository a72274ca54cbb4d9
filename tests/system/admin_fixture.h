#pragma once

#include "db/account_set_store.h"
#include "db/connection.h"
#include "support/account_fixture.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace testsupport {

// An account set for the administration tests, with helpers that read whole tables and
// make one table refuse a statement.
class AdminTest : public AccountTest
{
protected:
    // Masters with opening and running balances, ledgers with rows that have an opening
    // quantity (SP001) and rows that have none (SP002), documents of several kinds, a held
    // bill, an order, log entries, a bill of materials and a maintenance expense.
    void seedBusiness()
    {
        const QStringList statements{
            "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK01', '总仓')",
            "INSERT INTO flbm (PARENT, flbm, flmc) VALUES (0, '01', '食品')",
            "INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, '01', '华东')",
            "INSERT INTO bmbm (PARENT, bmbm, bmmc) VALUES (0, '01', '销售部')",
            "INSERT INTO ygbm (YGBM, YGMC) VALUES ('Y01', '王五')",
            "INSERT INTO fybm (fybm, fymc) VALUES ('F01', '运费')",
            "INSERT INTO sybm (sybm, symc) VALUES ('S01', '利息')",
            "INSERT INTO jbdwbm (bm, mc) VALUES (1, '个')",
            "INSERT INTO spbm (spbm, spmc, fl, qckcsl, qckcje, qccbjj, kcsl, kcje, cbjj, gzbz, "
            "zxjj, ysj1) VALUES ('SP001', '饼干', '01', 10, 50, 5, 7, 38.5, 5.5, 1, 4.8, 9)",
            "INSERT INTO spbm (spbm, spmc, kcsl, kcje, cbjj, gzbz) "
            "VALUES ('SP002', '糖果', 3, 18, 6, 1)",
            "INSERT INTO wldwbm (dwbm, dwmc, dq, qcys, qcyf, qmys, qmyf) "
            "VALUES ('CT1', '甲公司', '01', 100, 20, 150, 60)",
            "INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('YH1', '现金', 500, 800)",
            "INSERT INTO hyk (kh, xm, ljje) VALUES ('K1', '会员', 300)",
            "INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES ('CK01', 'SP001', 7, 10)",
            "INSERT INTO sptz (ckbm, spbm, sl, qcsl) VALUES ('CK01', 'SP002', 3, 0)",
            "INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SL, qcsl, GZBZ) "
            "VALUES ('CK01', 'SP001', 5, 'P1', 7, 10, 1)",
            "INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SL, qcsl, GZBZ) "
            "VALUES ('CK01', 'SP002', 6, 'P2', 3, 0, 1)",
            "INSERT INTO jjsptz (dwbm, spbm, sl, cbje, cbjj, gzbz, qcsl, qccbje, qccbjj) "
            "VALUES ('CT1', 'SP001', 2, 10, 5, 1, 1, 4, 4)",
            "INSERT INTO jjsptz (dwbm, spbm, sl, cbje, cbjj, gzbz) "
            "VALUES ('CT1', 'SP002', 5, 30, 6, 1)",
            "INSERT INTO jcsptz (dwbm, spbm, sl, cbje, cbjj, gzbz, qcsl, qccbje, qccbjj) "
            "VALUES ('CT1', 'SP001', 3, 15, 5, 1, 2, 8, 4)",
            "INSERT INTO jcsptz (dwbm, spbm, sl, cbje, cbjj, gzbz) "
            "VALUES ('CT1', 'SP002', 1, 6, 6, 1)",
            "INSERT INTO wtdxtz (dwbm, spbm, sl, cbje, cbjj, gzbz, qcsl, qccbje, qccbjj, dxje, "
            "dxjj, qcdxje, qcdxjj) VALUES ('CT1', 'SP001', 4, 20, 5, 1, 3, 12, 4, 40, 10, 27, 9)",
            "INSERT INTO wtdxtz (dwbm, spbm, sl, cbje, cbjj, gzbz) "
            "VALUES ('CT1', 'SP002', 2, 12, 6, 1)",
            "INSERT INTO prindx (id, djlx, djbh, dwbm, ckbm, je, ye, zdr, jsr, bmbm, kh) "
            "VALUES (1, 4, 'XS-1', 'CT1', 'CK01', 50, 50, 'admin', 'Y01', '01', 'K1')",
            "INSERT INTO xsd (id, hh, spbm, sl, dj, je) VALUES (1, 1, 'SP001', 3, 10, 30)",
            "INSERT INTO prindx (id, djlx, djbh, dwbm, ckbm, je, xjyhbm) "
            "VALUES (2, 21, 'FY-1', 'CT1', 'CK01', 8, 'YH1')",
            "INSERT INTO fyzc (id, hh, bm, je) VALUES (2, 1, 'F01', 8)",
            "INSERT INTO qtsy (id, hh, bm, je) VALUES (2, 1, 'S01', 8)",
            "INSERT INTO prindxdd (id, djlx, djbh, dwbm, je) VALUES (1, 2, 'XD-1', 'CT1', 20)",
            "INSERT INTO xsdd (id, hh, spbm, sl, jhsl) VALUES (1, 1, 'SP001', 2, 1)",
            "INSERT INTO prindxcg (id, djlx, zdr, ckbm) VALUES (1, 7, 'admin', 'CK01')",
            "INSERT INTO lsdcg (id, hh, spbm, sl) VALUES (1, 1, 'SP002', 1)",
            "INSERT INTO bomindex (id, name) VALUES (1, '礼盒')",
            "INSERT INTO bomdetail (id, hh, spbm, sl, rkbz) VALUES (1, 1, 'SP001', 2, '入库')",
            "INSERT INTO CuXiaoFeiYong (CustID, Amount, Type) VALUES ('CT1', 12.5, '礼品')",
        };
        for (const QString &sql : statements)
            conn().execute(sql);
        conn().execute(QStringLiteral("INSERT INTO sjlog (id, czy, title, rq) VALUES (?, ?, ?, ?)"),
                       {1, QStringLiteral("admin"), QStringLiteral("进入系统重建"),
                        QDateTime(QDate(2024, 3, 5), QTime(9, 7))});
        // Its code and identity, as its creation stamps them.
        if (count(QStringLiteral("ztxx")) == 0)
            db::stampAccountSet(conn(), QStringLiteral("TEST"));
    }

    QStringList tableNames()
    {
        QStringList names;
        db::Rows q = conn().exec(conn().dialect().tableListSql());
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    int count(const QString &table)
    {
        return conn().scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    double number(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toDouble();
    }

    // Every row of every table, as text, in a stable order: equal snapshots mean that
    // nothing in the set changed.
    QMap<QString, QStringList> snapshot()
    {
        QMap<QString, QStringList> all;
        for (const QString &table : tableNames()) {
            QStringList rows;
            db::Rows q = conn().exec(QStringLiteral("SELECT * FROM ") + table);
            while (q.next()) {
                QStringList cells;
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    cells << r.fieldName(i).toLower() + QLatin1Char('=') + q.value(i).toString();
                cells.sort();
                rows << cells.join(QLatin1Char('|'));
            }
            rows.sort();
            all.insert(table.toLower(), rows);
        }
        return all;
    }

    // From now on every `event` ("DELETE", "UPDATE" or "INSERT") on `table` fails, as a
    // statement failing in the middle of a longer job would. SQLite fires the refusal per
    // row, so the table must hold a row for DELETE and UPDATE to fail.
    void failOn(const QString &table, const QString &event)
    {
        if (conn().backend() == db::Backend::Sqlite) {
            conn().execute(QStringLiteral("CREATE TRIGGER injected_%1_%2 BEFORE %2 ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                               .arg(table, event));
            return;
        }
        conn().execute(QStringLiteral(
            "CREATE OR REPLACE FUNCTION injected_failure() RETURNS trigger AS $$ BEGIN "
            "RAISE EXCEPTION 'injected failure'; END $$ LANGUAGE plpgsql"));
        conn().execute(QStringLiteral("CREATE TRIGGER injected_%1_%2 BEFORE %2 ON %1 "
                                      "FOR EACH STATEMENT EXECUTE FUNCTION injected_failure()")
                           .arg(table, event));
    }
};

} // namespace testsupport
