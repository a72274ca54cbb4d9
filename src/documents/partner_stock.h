#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace documents {

// The per-partner goods ledgers: goods borrowed from a partner (jjsptz), lent to a
// partner (jcsptz) and consigned to a partner (wtdxtz).
enum class PartnerStockKind { Borrowed, Lent, Consigned };

// The kind of the callers' codes "jj", "jc" and "dx" (without regard to case); none for
// any other text.
std::optional<PartnerStockKind> partnerStockKindOf(const QString &code);
QString partnerStockTable(PartnerStockKind kind);
// Caption of the quantity column: 借进数量, 借出数量, 代销数量.
QString partnerStockCaption(PartnerStockKind kind);

// Quantity of each goods item that partner `dwbm` holds in the kind's ledger, by goods
// code in lower case; an empty `dwbm` sums every partner. Goods without a ledger row are
// missing (read them with masterdata::stockOf, which gives 0).
QHash<QString, double> partnerStock(db::Connection &conn, PartnerStockKind kind,
                                    const QString &dwbm);

} // namespace documents
