#pragma once

#include "db/connection.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

namespace testsupport {

// An account set with two warehouses and three goods: SP00001 and SP00003 costed by
// moving average, SP00002 by batch. Questions are answered from a script.
class StockTest : public AccountTest
{
protected:
    static inline const QString CK1 = QStringLiteral("CK001");
    static inline const QString CK2 = QStringLiteral("CK002");
    static inline const QString AVG = QStringLiteral("SP00001");
    static inline const QString BAT = QStringLiteral("SP00002");
    static inline const QString AVG2 = QStringLiteral("SP00003");

    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        const QString goods = QStringLiteral(
            "INSERT INTO spbm (spbm, spmc, cbsf, fl, jbdw) VALUES (?, ?, ?, '01', '个')");
        conn().execute(goods, {AVG, QStringLiteral("螺丝"), QStringLiteral("加权平均法")});
        conn().execute(goods, {BAT, QStringLiteral("药品"), QStringLiteral("指定批次法")});
        conn().execute(goods, {AVG2, QStringLiteral("螺母"), QStringLiteral("加权平均法")});
    }

    // The columns of the first row of a query, by lower-case name.
    QVariantMap row(const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q = conn().exec(sql, params);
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
