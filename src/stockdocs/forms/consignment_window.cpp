/*
 * Builds the consignment document window for types 28 to 31 on PartnerStockFrame and decides how
 * each line is priced and costed. The constructor takes the type's row from a static table and
 * builds the frame config from it: header fields, line columns, the price format and the batch
 * columns. It then hands that config to buildPartnerStock. takeCost costs a dispatch line by the
 * goods' method and any other line by the partner's consignment cost. After each edited quantity,
 * a queued call to askUnitPrice shows the unit-price dialog and stores its answer as the line's
 * price.
 */
#include "stockdocs/forms/consignment_window.h"

#include "core/balance_postings.h"
#include "core/document_types.h"
#include "core/formats.h"
#include "core/numeric.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/unit_price_dialog.h"
#include "documents/line_arithmetic.h"
#include "documents/unit_price.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/consignment_policies.h"

#include <QLineEdit>

#include <algorithm>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderField;
using documents::forms::HeaderSlot;
using documents::forms::LineColumn;

namespace {

enum class BatchCells { Hidden, ReadOnly, Editable };

// One row per consignment type: its title, its warehouse caption and how its batch cells behave.
struct ConsignmentType
{
    int djlx;
    QString title;
    QString warehouse;  // the warehouse's caption; empty: no warehouse
    BatchCells batch;
};

// A djlx missing from the table gets the first row, so it opens as a dispatch (28).
const ConsignmentType &consignmentType(int djlx)
{
    static const ConsignmentType types[] = {
        {28, QStringLiteral("委托发货单"), QStringLiteral("发货仓库"), BatchCells::ReadOnly},
        {29, QStringLiteral("委托结算单"), {}, BatchCells::Hidden},
        {30, QStringLiteral("委托退货单"), QStringLiteral("入货仓库"), BatchCells::Editable},
        {31, QStringLiteral("委托调价单"), {}, BatchCells::Hidden},
    };
    for (const ConsignmentType &t : types) {
        if (t.djlx == djlx)
            return t;
    }
    return types[0];
}

// Compares against the number core::djlx gives for the type, so the table's numbers and the enum
// must agree.
bool isType(int djlx, core::DocumentType type)
{
    return djlx == core::djlx(type);
}

} // namespace

Twtfh::Twtfh(db::Connection &conn, QWidget *parent)
    : PartnerStockFrame(conn, parent)
{
    // The type's row decides the title, whether a warehouse box appears and how the batch cells
    // behave.
    const ConsignmentType &t = consignmentType(openedType({28, 29, 30, 31}));
    FrameConfig c = stockConfig(t.djlx, t.title, QStringLiteral("wtfh"));
    c.layout = 28;
    c.saveQuestion = true;
    c.header = {{HeaderSlot::Partner, QStringLiteral("往来单位")}};
    // Settlement and price adjustment have an empty warehouse caption, so they get no warehouse
    // box.
    if (!t.warehouse.isEmpty())
        c.header << HeaderField{HeaderSlot::Warehouse, t.warehouse};
    // A settlement's money sits beside the consignee, before the optional fields.
    if (isType(t.djlx, core::DocumentType::ConsignmentSettlement)) {
        c.header << HeaderField{HeaderSlot::Account, QStringLiteral("收款账户")};
        c.amountCaption = QStringLiteral("收款金额");
        c.amountAfter = HeaderSlot::Account;
    }
    c.header << HeaderField{HeaderSlot::Department, QStringLiteral("部门")}
             << HeaderField{HeaderSlot::Handler, QStringLiteral("经手人")};
    // Only a return gets editable batch cells.
    c.columns = stockColumns(true, t.batch == BatchCells::Editable, false);
    // A consignee is charged a price, not the cost the goods move at.
    for (LineColumn &col : c.columns) {
        if (col.field == QLatin1String("dj"))
            col.format = documents::forms::priceFormat();
    }
    // For settlement and price adjustment the ph and scrq columns are removed from the config with
    // the erase-remove idiom.
    if (t.batch == BatchCells::Hidden) {
        c.columns.erase(std::remove_if(c.columns.begin(), c.columns.end(),
                                       [](const LineColumn &col) {
                                           return col.field == QLatin1String("ph")
                                               || col.field == QLatin1String("scrq");
                                       }),
                        c.columns.end());
    }
    buildPartnerStock(c);

    // The default dialog; m_pricedRow is only valid while askUnitPrice is calling it, so it is
    // range-checked before the old price is shown.
    m_unitPrice = [this]() -> std::optional<QString> {
        documents::forms::Tnew_danjia_frm dialog(this);
        // The discount applies to the price the line holds (a settlement's consigned price).
        if (m_pricedRow >= 0 && m_pricedRow < document().lines.size())
            dialog.setOldPrice(core::formatNumber(document().lines[m_pricedRow].dj,
                                                  QStringLiteral("0.######")));
        // A dialog closed in any way but 确定 gives no price; askUnitPrice then leaves the line as
        // it is.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.newPrice();
    };
    // The price is asked once the quantity is stored and the grid has moved on, so that the
    // dialog never opens in the middle of the cell's commit.
    connect(lineModel(), &documents::forms::LineGridModel::cellEdited, this,
            [this](int row, const QString &field) {
                // Only quantity edits lead to the price dialog; edits to other fields do not.
                if (field == QLatin1String("sl"))
                    QMetaObject::invokeMethod(this, [this, row] { askUnitPrice(row); },
                                              Qt::QueuedConnection);
            });
}

void Twtfh::setUnitPriceDialog(UnitPriceDialog dialog)
{
    // An empty function is ignored, so m_unitPrice always stays callable.
    if (dialog)
        m_unitPrice = std::move(dialog);
}

bool Twtfh::isSettlement() const
{
    return isType(djlx(), core::DocumentType::ConsignmentSettlement);
}

void Twtfh::newHeaderDefaults(documents::DocumentHeader &)
{
    // The first warehouse and the first account stay preset, also where their boxes are
    // not shown.
}

QString Twtfh::partnerStockKind() const
{
    // Dispatch gives an empty kind; the other three types give "dx".
    return isType(djlx(), core::DocumentType::ConsignmentDispatch) ? QString()
                                                                   : QStringLiteral("dx");
}

void Twtfh::repriceForPartner(DocumentLine &line)
{
    // Only the cost changes here; the typed price stays.
    line.cbjj = consignmentLineCost(connection(), djlx(), line.spbm, document().header.dwbm);
}

void Twtfh::takeCost(int row)
{
    DocumentLine &line = document().lines[row];
    // Dispatch costs the line by the goods' method. The other types take the partner's consignment
    // cost instead. A settlement line whose price is still 0 also gets the consigned price and is
    // recalculated.
    if (isType(djlx(), core::DocumentType::ConsignmentDispatch)) {
        costByMethod(line, true);
    } else {
        const QString partner = partnerCode();
        line.cbjj = consignmentLineCost(connection(), djlx(), line.spbm, partner);
        // Example: a settlement line with dj 0 takes dxjj from the partner's ledger and then
        // recalculates; a line with a typed price keeps it.
        if (line.dj == 0) {
            settleAtConsignedPrice(line, partner);
            documents::recalcStockLine(line);
        }
    }
    // The grid is told the line changed so its cells repaint.
    lineModel()->lineChanged(row);
}

// A consignee settles at the price the goods were consigned at, unless the clerk says
// otherwise.
void Twtfh::settleAtConsignedPrice(DocumentLine &line, const QString &partner)
{
    // Only a settlement line with both a goods code and a partner code gets a price; otherwise dj
    // stays as it was.
    if (!isSettlement() || line.spbm.trimmed().isEmpty() || partner.trimmed().isEmpty())
        return;
    line.dj = core::ConsignLedgerCost(connection(), line.spbm, partner).dxjj;
}

void Twtfh::askUnitPrice(int row)
{
    // The call is queued, so the row may be gone or blank by the time it runs. It is checked again
    // here, and nothing happens outside mode 1.
    if (mode() != 1 || row < 0 || row >= document().lines.size()
        || document().lines[row].isBlank())
        return;
    // m_pricedRow is set only for the duration of the call, so the default dialog can show this
    // line's current price.
    m_pricedRow = row;
    const std::optional<QString> text = m_unitPrice();
    m_pricedRow = -1;
    // The entry goes on in the grid, whatever the dialog answered.
    activateWindow();
    grid()->setFocus();
    if (!text)
        return;
    const std::optional<double> price = documents::readCellNumber(*text);
    // A text that does not parse, or a number outside the quantity range, is refused with a
    // message and leaves the line unchanged.
    if (!price || !core::fitsQuantity(*price)) {
        core::RefuseTypedValue(documents::notANumberMessage(*text));
        return;
    }
    DocumentLine &line = document().lines[row];
    // The price is rounded like a quantity, then the line's derived values are recalculated from
    // it.
    line.dj = core::roundQuantity(*price);
    documents::recalcStockLine(line);
    lineModel()->lineChanged(row);
}

QList<QPair<QString, QString>> Twtfh::printVariables()
{
    const documents::DocumentHeader &h = document().header;
    // amountBox can be null; the amount is then printed as empty text.
    return {{QStringLiteral("单位名称"), headerText(HeaderSlot::Partner)},
            {QStringLiteral("收付款账户"), headerText(HeaderSlot::Account)},
            {QStringLiteral("收付金额"), amountBox() ? amountBox()->text() : QString()},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh}};
}

} // namespace stockdocs::forms

// Registers the window under its class name, shown modally.
JXC_REGISTER_WINDOW(Twtfh, masterdata::forms::showModal<stockdocs::forms::Twtfh>)
