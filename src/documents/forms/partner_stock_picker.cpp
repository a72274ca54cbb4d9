/*
 * Builds the goods picker that shows what one partner holds of each goods item in one ledger. pick
 * writes the partner, the typed text and the ledger code into the shared state, then runs the
 * dialog. takeParameters reads those values back to set the quantity caption, and readQuantities
 * then fetches the per-goods quantities. Because input and DialogResult both travel through the
 * shared state, pick sets every field before it builds and shows the picker.
 */
#include "documents/forms/partner_stock_picker.h"

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"

namespace documents::forms {

namespace {

masterdata::forms::Tspbmcx::Look partnerStockLook()
{
    masterdata::forms::Tspbmcx::Look look;
    look.quantityCaption = QStringLiteral("数量");
    look.keepsFilter = false;
    look.detailButton = false;
    look.quantityFollowsSetting = false;
    look.searchModes = true;
    return look;
}

} // namespace

QString partnerStockCode(PartnerStockKind kind)
{
    // Consigned, and any value outside the named cases, both reach the final return and give "dx".
    switch (kind) {
    case PartnerStockKind::Borrowed:
        return QStringLiteral("jj");
    case PartnerStockKind::Lent:
        return QStringLiteral("jc");
    case PartnerStockKind::Consigned:
        break;
    }
    return QStringLiteral("dx");
}

Tspbmcx1::Tspbmcx1(db::Connection &conn, QWidget *parent)
    : Tspbmcx(conn, partnerStockLook(), parent)
{
    // Only 选中, 取消 (or Esc) close it.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
}

bool Tspbmcx1::pick(db::Connection &conn, QWidget *parent, PartnerStockKind kind,
                    const QString &partner, const QString &typed)
{
    core::SharedState &s = core::shared();
    s.Param1 = partner;
    s.Param2 = typed;
    s.Param3 = partnerStockCode(kind);
    // DialogResult is cleared first, so a picker closed without a choice reads as not chosen
    // rather than as an earlier call's result.
    s.DialogResult = 0;
    Tspbmcx1 picker(conn, parent);
    picker.exec();
    return s.DialogResult > 0;
}

void Tspbmcx1::takeParameters()
{
    const core::SharedState &s = core::shared();
    m_partner = s.Param1;
    m_kind = partnerStockKindOf(s.Param3);
    // With no known ledger the quantity column keeps the plain caption "数量".
    grid()->setCaptions({{QStringLiteral("kcsl"),
                          m_kind ? partnerStockCaption(*m_kind) : QStringLiteral("数量")}});
}

std::optional<QHash<QString, double>> Tspbmcx1::readQuantities()
{
    // An unknown ledger code gives an empty hash instead of querying any ledger.
    if (!m_kind)
        return QHash<QString, double>();
    return partnerStock(connection(), *m_kind, m_partner);
}

JXC_REGISTER_WINDOW(Tspbmcx1, masterdata::forms::showModal<Tspbmcx1>)

} // namespace documents::forms
