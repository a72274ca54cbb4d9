// The bill's lines as the cashier scans them, the prices and costs they take, and the
// amounts due, tendered and given back.

#include "stockdocs/forms/retail_desk.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/number_box.h"

#include <QLabel>
#include <QLineEdit>

namespace stockdocs::forms {

using documents::DocumentLine;
using masterdata::forms::NumberBox;

QString RetailDesk::amountText(double v)
{
    return core::formatNumber(v, documents::forms::amountFormat());
}

void RetailDesk::applyPriceDefault(DocumentLine &line)
{
    if (line.dj == 0)
        line.dj = core::shared().Goods.GoodsRetailPrice;
}

void RetailDesk::applyFoundDefaults(DocumentLine &line)
{
    // A desk's line has no tax unless one is typed in its (hidden) tax column.
    if (line.zk == 0)
        line.zk = 1;
    documents::recalcLine(line, settings().priceFormat);
}

void RetailDesk::takeCost(int row)
{
    if (isSaleDesk()) {
        takeCostByMethod(row, m_deskDialogs.batchPicker);
        return;
    }
    documents::takeCost(document().lines[row], core::shared().Goods,
                        documents::CostRule::LastCostElseCostPrice);
    lineModel()->lineChanged(row);
}

void RetailDesk::cellDoubleClicked(int row, const QString &field)
{
    if (field != QLatin1String("dj") || !m_options.JRBBJ)
        return;
    core::shared().Param1 = document().lines[row].spbm;
    if (!m_deskDialogs.priceReference())
        return;
    DocumentLine &line = document().lines[row];
    line.dj = core::shared().ResultFloat;
    documents::recalcLine(line, settings().priceFormat);
    lineModel()->lineChanged(row);
}

void RetailDesk::scan()
{
    const QString text = m_barcode->text().trimmed();
    if (text.isEmpty())
        return;
    std::optional<core::GoodsRecord> found = core::LookupGoods(connection(), text,
                                                               QStringLiteral("tm"));
    if (!found)
        found = core::LookupGoods(connection(), text, QStringLiteral("bm"));
    if (!found) {
        core::ShowInfo(UnknownBarcodeMessage);
        m_barcode->clear();
        focusBarcode();
        return;
    }
    // A quantity or discount typed that is no number is mended before the goods go in.
    if (!static_cast<NumberBox *>(m_quantity)->confirmTyped()
        || !static_cast<NumberBox *>(m_discount)->confirmTyped())
        return;
    const double quantity = static_cast<NumberBox *>(m_quantity)->value();
    const double discount = static_cast<NumberBox *>(m_discount)->value();
    // The scanned goods go after the last line with goods (on the blank line kept for
    // typing in the grid, when there is one).
    int row = int(document().lines.size());
    while (row > 0 && document().lines[row - 1].isBlank())
        --row;
    if (row == document().lines.size())
        lineModel()->appendBlankLines(1);
    DocumentLine &line = document().lines[row];
    line.spbm = found->GoodsCode;
    line.sl = quantity > 0 ? quantity : 1;
    line.zk = discount > 0 ? discount / 100 : 1;
    findGoods(row, QStringLiteral("bm"));
    takeCost(row);
    grid()->setCurrentIndex(lineModel()->index(row, grid()->firstColumn()));
    m_barcode->clear();
    m_quantity->setText(QStringLiteral("1"));
    focusBarcode();
}

void RetailDesk::refreshTotals()
{
    // With the right to edit the lines, a blank line at the end takes typed goods.
    if (m_options.JRBBJ)
        lineModel()->padBlankLines(1);
    const double due = retailAmountDue(document().lines);
    m_due->setText(amountText(due));
    amountBox()->setText(amountText(due));
    m_change->setText(amountText(0));
}

void RetailDesk::refreshChange()
{
    const double due = retailAmountDue(document().lines);
    const double tendered = static_cast<NumberBox *>(amountBox())->value();
    m_change->setText(amountText(retailChange(tendered, due)));
}

void RetailDesk::refreshCard()
{
    const QString kh = document().header.textExtra(QStringLiteral("kh"));
    m_card->setText(kh.isEmpty() ? QStringLiteral("会员卡(F2)")
                                 : QStringLiteral("会员卡(F2)：%1").arg(kh));
}

void RetailDesk::focusBarcode()
{
    m_barcode->setFocus();
}

void RetailDesk::deleteCurrentLine()
{
    const int row = currentRow();
    if (row >= 0 && row < document().lines.size()) {
        document().lines.remove(row);
        lineModel()->reload();
        refreshTotals();
    }
    focusBarcode();
}

} // namespace stockdocs::forms
