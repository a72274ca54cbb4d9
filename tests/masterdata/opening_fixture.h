#pragma once

#include "db/connection.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace testsupport {

// An account set with two warehouses, two partners (one inactive), a cash account and two
// goods items: SP00001 costed by moving average, SP00002 by batch. Questions are answered
// from a script.
class OpeningTest : public AccountTest
{
protected:
    static inline const QString Average = QStringLiteral("加权平均法");
    static inline const QString Batch = QStringLiteral("指定批次法");

    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')");
        exec("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')");
        exec("INSERT INTO wldwbm (dwbm, dwmc, dh, lxr) VALUES ('CT00001', '甲公司', '123', '张')");
        exec("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00002', '乙公司')");
        exec("INSERT INTO wldwbm (dwbm, dwmc, zz, qcys, qmys) "
             "VALUES ('CT00003', '停用公司', 1, 70, 70)");
        exec("INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')");
        exec("INSERT INTO xjyhbm (bm, mc) VALUES ('YH002', '银行')");
        const QString goods =
            QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, fl) VALUES (?, ?, ?, ?)");
        conn().execute(goods, {QStringLiteral("SP00001"), QStringLiteral("螺丝"), Average,
                               QStringLiteral("0101")});
        conn().execute(goods, {QStringLiteral("SP00002"), QStringLiteral("药品"), Batch,
                               QStringLiteral("02")});
    }

    void exec(const char *sql) { conn().execute(QString::fromUtf8(sql)); }

    // Runs `posting` in its own transaction, as a document save does.
    void posted(const std::function<void()> &posting)
    {
        db::Transaction t(conn());
        posting();
        t.commit();
    }

    // The columns of the first row of a query, by lower-case name.
    QVariantMap row(const QString &sql, const QVariantList &params = {})
    {
        db::Rows q = conn().exec(sql, params);
        QVariantMap m;
        if (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                m.insert(r.fieldName(i).toLower(), q.value(i));
        }
        return m;
    }
    double number(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toDouble();
    }

    ScriptedPrompts prompts;
};

} // namespace testsupport
