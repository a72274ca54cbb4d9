#pragma once

#include <QString>

// The messages of the stock documents and the bills of materials, trailing blanks included.
namespace stockdocs::texts {

// Bills of materials.
inline const QString BomNameMissing = QStringLiteral("组装拆卸清单名称不能为空。  ");
inline const QString QuantityNotPositive = QStringLiteral("数量不能小于等于0。  ");
inline const QString BomFlagMissing = QStringLiteral("必须选择出库入库标志。  ");
inline const QString BomNoLines = QStringLiteral("没有录入组装拆卸商品。  ");
inline const QString ConfirmDelete = QStringLiteral("确认要删除？   ");
inline const QString BomOut = QStringLiteral("出库");
inline const QString BomIn = QStringLiteral("入库");
// A set count that is no whole number of at least 1.
inline const QString SetCountInvalid = QStringLiteral("套数必须是大于0的整数。  ");
// A list line whose goods were deleted after the list was made; %1 is the goods code.
inline const QString BomGoodsGone = QStringLiteral("清单中的商品编码“%1”已不存在，不能引入。  ");

} // namespace stockdocs::texts
