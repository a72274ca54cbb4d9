/*
 * Implements two stock windows on StockDocumentFrame. Tlld serves types 9 to 13 from a table
 * giving each type's titles, direction and which columns may be edited; Tchyk serves type 14, a
 * transfer, and type 15. Each window takes its type from Param1 through openedType, builds its
 * configuration with stockConfig and stockColumns, and supplies the frame's takeCost and
 * printVariables hooks. Stock policies are registered during static initialisation, and both
 * windows are registered to open modally.
 */
#include "stockdocs/forms/stock_document_window.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/forms/line_grid_model.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "stockdocs/stock_line_rules.h"
#include "stockdocs/stock_policies.h"

#include <QLabel>

#include <algorithm>
#include <QPushButton>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderSlot;

namespace {

// One key ties the button in the configuration to the later button() lookups.
const QString PullButton = QStringLiteral("bom");

struct InternalType
{
    int djlx;
    QString title;      // the title label
    QString printTitle; // "标题" of the print
    bool out;
    bool priceEditable;
    bool batchEditable;
};

// An unknown type falls back to the first entry (type 9); the constructor already restricts the
// type, but printVariables looks it up by djlx().
const InternalType &internalType(int djlx)
{
    static const InternalType types[] = {
        {9, QStringLiteral("____领料单____"), QStringLiteral("领料单"), true, false, false},
        {10, QStringLiteral("____退料单____"), QStringLiteral("退料单"), false, false, true},
        {11, QStringLiteral("____产成品入库____"), QStringLiteral("产成品入库单"), false, true,
         true},
        {12, QStringLiteral("____报损单____"), QStringLiteral("报损单"), true, false, false},
        {13, QStringLiteral("____报溢单____"), QStringLiteral("报溢单"), false, true, true},
    };
    for (const InternalType &t : types) {
        if (t.djlx == djlx)
            return t;
    }
    return types[0];
}

} // namespace

Tlld::Tlld(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
{
    const InternalType &t = internalType(openedType({9, 10, 11, 12, 13}));
    FrameConfig c = stockConfig(t.djlx, t.title, QStringLiteral("lld"));
    c.layout = 9;
    // The warehouse caption follows the direction: 出货仓库 for out types, 入货仓库 for the rest.
    c.header = {{HeaderSlot::Warehouse, t.out ? QStringLiteral("出货仓库")
                                              : QStringLiteral("入货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    c.columns = stockColumns(t.priceEditable, t.batchEditable, false);
    c.buttons = {{PullButton, QStringLiteral("引入清单")}};
    buildStock(c);
    connect(button(PullButton), &QPushButton::clicked, this, &Tlld::pullList);
}

void Tlld::modeApplied()
{
    // 引入清单 is usable only in mode 1 and only on type 9.
    button(PullButton)->setEnabled(mode() == 1 && djlx() == 9);
}

void Tlld::pullList()
{
    if (djlx() != 9)
        return;
    // Type 9 pulls only the list's out lines; an empty result means cancelled or refused, and the
    // grid is left alone.
    const QVector<DocumentLine> lines = pullBom(false);
    if (!lines.isEmpty())
        showPulledLines(lines);
}

void Tlld::takeCost(int row)
{
    DocumentLine &line = document().lines[row];
    // Out types are costed by the goods' method and their amount recalculated; in types take their
    // price from the shared goods record instead.
    if (isOutgoingStockDocument(djlx())) {
        costByMethod(line, false);
        documents::recalcStockLine(line);
    } else {
        applyIncomingPrice(line, core::shared().Goods, djlx());
    }
    lineModel()->lineChanged(row);
}

QList<QPair<QString, QString>> Tlld::printVariables()
{
    const documents::DocumentHeader &h = document().header;
    return {{QStringLiteral("仓库"), headerText(HeaderSlot::Warehouse)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy},
            {QStringLiteral("标题"), internalType(djlx()).printTitle}};
}

Tchyk::Tchyk(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
{
    // Param1 "15" opens type 15; anything else opens a transfer.
    const bool transfer = openedType({14, 15}) == 14;
    FrameConfig c = stockConfig(transfer ? 14 : 15,
                                transfer ? QStringLiteral("____存货移库____")
                                         : QStringLiteral("____存货调价____"),
                                transfer ? QStringLiteral("chyk") : QStringLiteral("chtj"));
    c.layout = 14;
    c.header = {{HeaderSlot::Warehouse, QStringLiteral("发货仓库")}};
    if (transfer)
        c.header << documents::forms::HeaderField{HeaderSlot::SecondWarehouse,
                                                  QStringLiteral("收货仓库")};
    c.header << documents::forms::HeaderField{HeaderSlot::Department, QStringLiteral("部门")}
             << documents::forms::HeaderField{HeaderSlot::Handler, QStringLiteral("经手人")};
    // The recorded cost is always shown; the new cost is editable only on type 15.
    c.columns = stockColumns(!transfer, false, true);
    // A transfer moves goods at their recorded cost: there is no new cost to show or type.
    if (transfer) {
        c.columns.erase(std::remove_if(c.columns.begin(), c.columns.end(),
                                       [](const documents::forms::LineColumn &col) {
                                           return col.field == QLatin1String("dj");
                                       }),
                        c.columns.end());
    }
    buildStock(c);
}

void Tchyk::takeCost(int row)
{
    DocumentLine &line = document().lines[row];
    // The cost goes to the recorded-cost column first; a transfer copies it into dj so the amount
    // uses that cost, while type 15 keeps the dj that was typed.
    costByMethod(line, true);
    if (djlx() == 14)
        line.dj = line.cbjj;
    documents::recalcStockLine(line);
    lineModel()->lineChanged(row);
}

QList<QPair<QString, QString>> Tchyk::printVariables()
{
    const documents::DocumentHeader &h = document().header;
    // 仓库2 is empty on type 15, which has no second warehouse box.
    return {{QStringLiteral("仓库1"), headerText(HeaderSlot::Warehouse)},
            {QStringLiteral("仓库2"), djlx() == 14 ? headerText(HeaderSlot::SecondWarehouse)
                                                   : QString()},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy}};
}

} // namespace stockdocs::forms

namespace {
// The rules of types 9 to 16 are known from the start, so that every part of the program
// that loads, saves or reverses such a document (a query's red reversal, say) finds them.
const bool stockPoliciesRegistered = (stockdocs::registerStockPolicies(), true);
} // namespace

// Each window opens through showModal.
JXC_REGISTER_WINDOW(Tlld, masterdata::forms::showModal<stockdocs::forms::Tlld>)
JXC_REGISTER_WINDOW(Tchyk, masterdata::forms::showModal<stockdocs::forms::Tchyk>)
