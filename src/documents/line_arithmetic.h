#pragma once

#include "documents/document_model.h"

#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace documents {

// The arithmetic of a goods line: the price is tax-exclusive, the discount applies to the
// price before the quantity and the tax is computed on the discounted amount. Amounts are
// rounded to 2 decimals, prices to the price format (`priceFormat`, "0.##" .. "0.######"):
//   je   = R2(sl x dj)
//   zkdj = RP(zk x dj)
//   zkje = R2(sl x zkdj)
//   sj   = R2(sll / 100 x zkje)
//   hsje = sj + zkje
//   hsdj = RP(sll / 100 x zkdj) + zkdj
void recalcLine(DocumentLine &line, const QString &priceFormat);

// The amount of a stock line: je = R2(sl x dj).
void recalcStockLine(DocumentLine &line);

// A numeric cell as typed (core::parseTypedNumber): blank text reads 0; text that is no
// plain decimal number gives nothing (the cell refuses it).
std::optional<double> readCellNumber(const QString &text);

// Cell rules of a goods line, applied when an edited cell is stored. A line without goods
// keeps 0 whatever is typed. A discount of 0 or less means none (1); a negative tax rate is
// 0. Each returns false (and changes nothing) when the text is no number; otherwise the
// value is stored and, on a line with goods, the line is recomputed.
bool setQuantityCell(DocumentLine &line, const QString &text, const QString &priceFormat);
bool setPriceCell(DocumentLine &line, const QString &text, const QString &priceFormat);
bool setDiscountCell(DocumentLine &line, const QString &text, const QString &priceFormat);
bool setTaxRateCell(DocumentLine &line, const QString &text, const QString &priceFormat);
// The discount typed on a sales return: first rounded to 2 decimals, then the rule above.
bool setReturnDiscountCell(DocumentLine &line, const QString &text, const QString &priceFormat);

// Defaults a goods line takes when its goods are found on a new document: a discount of 0
// becomes 1 and then, while the tax rate is 0 and the tax column is shown, the default tax
// rate is set; the line is recomputed.
void applyFoundGoodsDefaults(DocumentLine &line, const ColumnFlags &flags, double defaultTaxRate,
                             const QString &priceFormat);

// After the columns were configured: with the discount column hidden every line with goods
// gets discount 1, with the tax column hidden tax rate 0, each changed line recomputed.
// Returns how many lines changed.
int applyHiddenColumns(QVector<DocumentLine> &lines, const ColumnFlags &flags,
                       const QString &priceFormat);

// Which of the discount and tax columns a saved document must show although the layout
// hides them: a saved discount other than 1 or tax rate other than 0 is never hidden.
ColumnFlags columnsToReveal(const QVector<DocumentLine> &lines);

// The discount and tax columns' state in column layout `layout` (table `lpz`); a column
// without a row counts as shown.
ColumnFlags readColumnFlags(db::Connection &conn, int layout);

// Empties a line: no goods (nor item code and name), quantity, price, discount, tax rate,
// note, invoiced amount, batch, production date, unit cost, nor the order line or sale it
// was taken from, so that goods typed on it later never count against those.
void clearLine(DocumentLine &line, const QString &priceFormat);

} // namespace documents
