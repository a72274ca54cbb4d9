/*
 * Looks up goods in a document's cache by their case-folded code, and copies the values the
 * document rules depend on out of the shared state.
 */
#include "documents/document_model.h"

#include "core/shared_state.h"
#include "db/folded_key.h"

namespace documents {

const GoodsInfo *GoodsCache::find(const QString &spbm) const
{
    // The key is folded just as insert() folds it, so "ck001" finds "CK001"; the returned pointer
    // is null when absent and lasts only until the cache is next changed.
    const auto it = m_rows.constFind(db::foldedKey(spbm));
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

DocumentSettings DocumentSettings::fromShared(const core::SharedState &state)
{
    DocumentSettings s;
    s.businessDate = state.BusinessDate;
    s.operatorName = state.OperatorName;
    s.openAccountDate = state.OpenAccountDate;
    s.lastCloseDate = state.LastCloseDate;
    // An empty shared format leaves the default "0.##".
    if (!state.PriceFormat.isEmpty())
        s.priceFormat = state.PriceFormat;
    s.defaultTaxRate = state.DefaultTaxRate;
    s.salesPriceFromGoods = state.SalesPriceFromGoods;
    s.salesPriceUpdatesGoods = state.SalesPriceUpdatesGoods;
    s.warnBelowMinPrice = state.WarnBelowMinPrice;
    s.handlerRequired = state.HandlerRequired;
    s.deptRequired = state.DeptRequired;
    return s;
}

} // namespace documents
