/*
 * Adds the partner-aware behaviour shared by the loan and consignment windows. The default picker
 * maps the kind string to a PartnerStockKind and opens Tspbmcx1; an unknown kind returns false
 * without showing a dialog. In mode 1, a change to a partner other than m_pricedFor reprices and
 * recalculates every non-blank line.
 */
#include "stockdocs/forms/partner_stock_frame.h"

#include "documents/forms/partner_stock_picker.h"
#include "documents/partner_stock.h"
#include "documents/forms/header_code_edit.h"
#include "documents/line_arithmetic.h"

namespace stockdocs::forms {

using documents::forms::HeaderSlot;

PartnerStockFrame::PartnerStockFrame(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
{
    m_partnerPicker = [this](const QString &partner, const QString &typed,
                             const QString &kind) {
        const std::optional<documents::PartnerStockKind> k = documents::partnerStockKindOf(kind);
        return k && documents::forms::Tspbmcx1::pick(connection(), this, *k, partner, typed);
    };
}

void PartnerStockFrame::setPartnerGoodsPicker(PartnerGoodsPicker picker)
{
    // A null picker is ignored, so m_partnerPicker is always callable.
    if (picker)
        m_partnerPicker = std::move(picker);
}

void PartnerStockFrame::buildPartnerStock(const documents::forms::FrameConfig &config)
{
    buildStock(config);
    if (auto *partner = headerEdit(HeaderSlot::Partner)) {
        connect(partner, &documents::forms::HeaderCodeEdit::changed, this,
                &PartnerStockFrame::partnerChanged);
    }
}

QString PartnerStockFrame::partnerCode()
{
    // The header is read first so that dwbm reflects what the partner box shows now.
    readHeader();
    return document().header.dwbm;
}

bool PartnerStockFrame::showGoodsPicker(const QString &typed)
{
    const QString kind = partnerStockKind();
    if (kind.isEmpty())
        return StockDocumentFrame::showGoodsPicker(typed);
    return m_partnerPicker(partnerCode(), typed, kind);
}

void PartnerStockFrame::documentReplaced()
{
    StockDocumentFrame::documentReplaced();
    // A loaded document is already priced for its own partner, so reopening it triggers no
    // repricing.
    m_pricedFor = document().header.dwbm;
}

void PartnerStockFrame::partnerChanged()
{
    if (mode() != 1)
        return;
    const QString partner = partnerCode();
    // Re-entering the same partner leaves the lines alone.
    if (partner == m_pricedFor)
        return;
    m_pricedFor = partner;
    QVector<documents::DocumentLine> &lines = document().lines;
    for (int row = 0; row < lines.size(); ++row) {
        if (lines[row].isBlank())
            continue;
        repriceForPartner(lines[row]);
        // Recalculated after repricing so that amounts follow the new price or cost.
        documents::recalcStockLine(lines[row]);
        lineModel()->lineChanged(row);
    }
}

} // namespace stockdocs::forms
