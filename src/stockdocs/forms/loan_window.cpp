/*
 * Builds the borrow and lend document window for types 17 to 20 on PartnerStockFrame. The title,
 * print title, warehouse caption and batch editing for each type come from a static table. A line
 * of either return type is priced by loanReturnPrice for the partner. A lend-out line is costed by
 * the goods' method. Any other line takes the incoming price from core::shared().Goods.
 */
#include "stockdocs/forms/loan_window.h"

#include "core/document_types.h"
#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "stockdocs/loan_policies.h"
#include "stockdocs/stock_line_rules.h"

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderSlot;

namespace {

struct LoanType
{
    int djlx;
    QString title;       // the title label
    QString printTitle;  // "标题" of the print
    QString warehouse;   // the warehouse's caption
    bool batchEditable;
};

// A djlx missing from the table gets the first row, 17's.
const LoanType &loanType(int djlx)
{
    static const LoanType types[] = {
        {17, QStringLiteral("____借进单____"), QStringLiteral("借进单"),
         QStringLiteral("入货仓库"), true},
        {18, QStringLiteral("____借进还出单____"), QStringLiteral("借进还出单"),
         QStringLiteral("出货仓库"), true},
        {19, QStringLiteral("____借出单____"), QStringLiteral("借出单"),
         QStringLiteral("出货仓库"), false},
        {20, QStringLiteral("____借出还入单____"), QStringLiteral("借出还入单"),
         QStringLiteral("入货仓库"), true},
    };
    for (const LoanType &t : types) {
        if (t.djlx == djlx)
            return t;
    }
    return types[0];
}

} // namespace

Tjjjc::Tjjjc(db::Connection &conn, QWidget *parent)
    : PartnerStockFrame(conn, parent)
{
    // The type's row supplies the title, the warehouse caption and whether batch cells can be
    // edited.
    const LoanType &t = loanType(openedType({17, 18, 19, 20}));
    FrameConfig c = stockConfig(t.djlx, t.title, QStringLiteral("jjjc"));
    c.layout = 17;
    c.header = {{HeaderSlot::Partner, QStringLiteral("往来单位")},
                {HeaderSlot::Warehouse, t.warehouse},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    // The row's batchEditable flag, false only in 19's row, goes straight to stockColumns.
    c.columns = stockColumns(false, t.batchEditable, false);
    buildPartnerStock(c);
}

bool Tjjjc::isReturn() const
{
    // The two return types are told apart from the others by their core::djlx numbers.
    return djlx() == core::djlx(core::DocumentType::BorrowReturn)
        || djlx() == core::djlx(core::DocumentType::LendReturn);
}

QString Tjjjc::partnerStockKind() const
{
    // Only the return types have a partner ledger kind; the others give an empty string.
    return isReturn() ? loanLedgerKind(djlx()) : QString();
}

void Tjjjc::repriceForPartner(DocumentLine &line)
{
    // For non-return types a change of partner leaves the line's price untouched.
    if (isReturn())
        line.dj = loanReturnPrice(connection(), djlx(), line.spbm, document().header.dwbm);
}

void Tjjjc::takeCost(int row)
{
    DocumentLine &line = document().lines[row];
    // Return lines are priced from the partner; lend-out is costed by method. Every other type,
    // including one that fell back to the first table row, takes the incoming price.
    if (isReturn()) {
        line.dj = loanReturnPrice(connection(), djlx(), line.spbm, partnerCode());
    } else if (djlx() == core::djlx(core::DocumentType::LendOut)) {
        costByMethod(line, false);
    } else {
        applyIncomingPrice(line, core::shared().Goods, djlx());
    }
    // The line is recalculated after each branch and only then repainted, so the grid never shows
    // a price with stale totals.
    documents::recalcStockLine(line);
    lineModel()->lineChanged(row);
}

QList<QPair<QString, QString>> Tjjjc::printVariables()
{
    const documents::DocumentHeader &h = document().header;
    return {{QStringLiteral("单位"), headerText(HeaderSlot::Partner)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy},
            {QStringLiteral("标题"), loanType(djlx()).printTitle}};
}

} // namespace stockdocs::forms

// Registers the window under its class name, shown modally.
JXC_REGISTER_WINDOW(Tjjjc, masterdata::forms::showModal<stockdocs::forms::Tjjjc>)
