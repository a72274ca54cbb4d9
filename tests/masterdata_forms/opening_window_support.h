/*
 * Shared fixtures for the master-data form tests. addMasters fills the master tables with a small
 * fixed set of rows, and number reads one value from a query as a double.
 */
#pragma once

#include "db/connection.h"

#include <QString>
#include <QVariant>

namespace openingtest {

// Cost-method texts stored in spbm.cbsf. addMasters gives SP00001 the Average one and SP00002 the
// Batch one, so a test can compare a stored method against these same constants.
inline const QString Average = QStringLiteral("加权平均法");
inline const QString Batch = QStringLiteral("指定批次法");

// Two warehouses, two active partners and an inactive one, two accounts, and the goods
// SP00001 (moving average, category 0101) and SP00002 (by batch, category 02).
inline void addMasters(db::Connection &conn)
{
    // Fixed rows run as plain SQL. CT00003 is written with zz = 1, the flag the partner tests use
    // for an inactive partner.
    for (const char *sql : {
             "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')",
             "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')",
             "INSERT INTO wldwbm (dwbm, dwmc, dh, lxr) VALUES ('CT00001', '甲公司', '123', '张')",
             "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00002', '乙公司')",
             "INSERT INTO wldwbm (dwbm, dwmc, zz) VALUES ('CT00003', '停用公司', 1)",
             "INSERT INTO xjyhbm (bm, mc) VALUES ('YH001', '现金')",
             "INSERT INTO xjyhbm (bm, mc) VALUES ('YH002', '银行')",
             "INSERT INTO flbm (PARENT, flbm, flmc) VALUES (0, '01', '五金')",
         })
        conn.execute(QString::fromUtf8(sql));
    // The goods go through bound parameters, so the cost-method constants are stored exactly as
    // defined above.
    conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, fl) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("SP00001"), QStringLiteral("螺丝"), Average,
                  QStringLiteral("0101")});
    conn.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, fl) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("SP00002"), QStringLiteral("药品"), Batch, QStringLiteral("02")});
}

inline double number(db::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params).toDouble();
}

} // namespace openingtest
