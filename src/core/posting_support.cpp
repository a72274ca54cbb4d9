/*
 * Small helpers the posting routines share. They filter goods codes that postings pass over,
 * refuse to post outside a transaction, and build SQL through the connection and its dialect.
 */
#include "core/posting_support.h"

#include "core/balance_postings.h"
#include "db/connection.h"
#include "db/db_error.h"

namespace core::posting {

bool isSkippedGoods(const QString &spbm)
{
    // Only the emptiness test trims: "  " counts as empty, but " 0" does not match the literal
    // "0".
    return spbm.trimmed().isEmpty() || spbm == QLatin1String("0") || IsNoStockGoodsCode(spbm);
}

void requireTransaction(const db::Connection &conn, const char *routine)
{
    if (!conn.inTransaction())
        throw db::DbError(QStringLiteral("%1 只能在保存单据的事务中记帐。")
                              .arg(QString::fromLatin1(routine)));
}

QString plusRounded(const db::Connection &conn, const QString &column, int decimals)
{
    // The increment stays a placeholder, so the caller must add its value to the statement's
    // parameters. The database rounds the sum using the dialect's SQL.
    return conn.dialect().round(column + QStringLiteral(" + ?"), decimals);
}

bool insertIfAbsent(db::Connection &conn, const QString &insertSql, const QVariantList &params)
{
    // Success is read from the affected-row count, which is 0 when the conflict clause skipped the
    // row.
    return conn.execute(insertSql + QStringLiteral(" ON CONFLICT DO NOTHING"), params) > 0;
}

QVariantList firstRow(db::Connection &conn, const QString &sql, const QVariantList &params)
{
    return conn.firstRow(sql, params);
}

} // namespace core::posting
