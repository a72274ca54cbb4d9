/*
 * Maps the callers' ledger codes to a kind, names each kind's table and quantity caption, and sums
 * the quantities partners hold in that kind's ledger by goods code.
 */
#include "documents/partner_stock.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace documents {

std::optional<PartnerStockKind> partnerStockKindOf(const QString &code)
{
    // Blanks around the code and its case are dropped, so " JJ " gives Borrowed.
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("jj"))
        return PartnerStockKind::Borrowed;
    if (c == QLatin1String("jc"))
        return PartnerStockKind::Lent;
    if (c == QLatin1String("dx"))
        return PartnerStockKind::Consigned;
    return std::nullopt;
}

QString partnerStockTable(PartnerStockKind kind)
{
    switch (kind) {
    case PartnerStockKind::Borrowed:
        return QStringLiteral("jjsptz");
    case PartnerStockKind::Lent:
        return QStringLiteral("jcsptz");
    case PartnerStockKind::Consigned:
        // Consigned falls through to the return after the switch, which also answers any value
        // outside the enum.
        break;
    }
    return QStringLiteral("wtdxtz");
}

QString partnerStockCaption(PartnerStockKind kind)
{
    switch (kind) {
    case PartnerStockKind::Borrowed:
        return QStringLiteral("借进数量");
    case PartnerStockKind::Lent:
        return QStringLiteral("借出数量");
    case PartnerStockKind::Consigned:
        break;
    }
    return QStringLiteral("代销数量");
}

QHash<QString, double> partnerStock(db::Connection &conn, PartnerStockKind kind,
                                    const QString &dwbm)
{
    // The table name comes from the kind, never from outside text; the partner is bound.
    QString sql = QStringLiteral("select spbm, sl from %1").arg(partnerStockTable(kind));
    QVariantList params;
    // An empty partner code adds no filter, so every partner's rows are summed.
    if (!dwbm.isEmpty()) {
        sql += QStringLiteral(" where dwbm = ?");
        params << dwbm;
    }
    QHash<QString, double> out;
    db::Rows q = conn.exec(sql, params);
    while (q.next())
        out[q.value(0).toString().toLower()] += q.value(1).toDouble();
    return out;
}

} // namespace documents
