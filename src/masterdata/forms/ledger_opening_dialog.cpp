/*
 * Edits one opening-ledger entry for a pair of codes. showEvent loads the stored start values
 * through the store into number boxes for quantity, cost price and, for a consignment ledger,
 * consignment price. The read-only amounts are recomputed on every text change. confirm saves
 * against those start values, and reject asks before discarding a change, so both depend on
 * m_start loaded by showEvent. m_saved is set only when something was written.
 */
#include "masterdata/forms/ledger_opening_dialog.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "ui/typed_entry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

QLineEdit *amountBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    // Amounts are derived, never typed: read-only, and with NoFocus they are kept out of the focus
    // chain.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

} // namespace

LedgerOpeningDialog::LedgerOpeningDialog(db::Connection &conn, OpeningLedger ledger,
                                         const QString &dwbm, const QString &spbm,
                                         const QString &quantityLabel, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_store(conn, ledger, core::dm1().rights())
    , m_dwbm(dwbm)
    , m_spbm(spbm)
    , m_quantity(new NumberBox(6, 12, core::FormatRound6, this))
    , m_cost(new NumberBox(6, 12, core::FormatRound6, this))
    , m_costAmount(amountBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("期初数据修改"));
    const bool consignment = m_store.def().consignment;
    auto *form = new QFormLayout;
    form->addRow(quantityLabel, m_quantity);
    form->addRow(QStringLiteral("成本均价："), m_cost);
    form->addRow(consignment ? QStringLiteral("成本金额：") : QStringLiteral("金额："),
                 m_costAmount);
    // The Enter chain covers the editable boxes only; the consignment price joins it only for a
    // consignment ledger.
    QWidgetList chain{m_quantity, m_cost};
    if (consignment) {
        m_consignPrice = new NumberBox(6, 12, core::FormatRound6, this);
        m_consignAmount = amountBox(this);
        form->addRow(QStringLiteral("代销均价："), m_consignPrice);
        form->addRow(QStringLiteral("代销金额："), m_consignAmount);
        chain << m_consignPrice;
    }
    chain << m_ok;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    new EnterChain(chain, this);
    // m_consignPrice is null outside consignment ledgers, hence the skip.
    for (NumberBox *box : {m_quantity, m_cost, m_consignPrice}) {
        if (!box)
            continue;
        connect(box, &QLineEdit::textChanged, this, &LedgerOpeningDialog::updateAmounts);
        // When editing ends, the box's value is set back into it, so its text shows in the box's
        // display format.
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setValue(box->value()); });
    }
    connect(m_ok, &QPushButton::clicked, this, &LedgerOpeningDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LedgerOpeningDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Both are cleared before the read, so a failed read shows the error and the boxes open with
    // default values.
    m_saved.reset();
    m_start = {};
    try {
        m_start = m_store.entryStart(m_dwbm, m_spbm);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    m_quantity->setValue(m_start.values.qcsl);
    m_cost->setValue(m_start.values.qccbjj);
    if (m_consignPrice)
        m_consignPrice->setValue(m_start.values.qcdxjj);
    updateAmounts();
    m_quantity->setFocus();
    m_quantity->selectAll();
}

LedgerOpeningValues LedgerOpeningDialog::typed() const
{
    LedgerOpeningValues v;
    v.qcsl = m_quantity->value();
    v.qccbjj = m_cost->value();
    // Cost amount is derived from quantity and price through ledgerEntryAmount, never read from a
    // box.
    v.qccbje = ledgerEntryAmount(v.qcsl, v.qccbjj);
    if (m_consignPrice) {
        v.qcdxjj = m_consignPrice->value();
        // Without a consignment price the consignment fields keep their defaults.
        v.qcdxje = ledgerEntryAmount(v.qcsl, v.qcdxjj);
    }
    return v;
}

void LedgerOpeningDialog::updateAmounts()
{
    const LedgerOpeningValues v = typed();
    // Shown rounded to two decimals, while the prices keep six.
    m_costAmount->setText(core::formatNumber(v.qccbje, core::FormatRound2));
    if (m_consignAmount)
        m_consignAmount->setText(core::formatNumber(v.qcdxje, core::FormatRound2));
}

void LedgerOpeningDialog::reject()
{
    const auto differs = [](const NumberBox *box, double start) {
        // A box differs when its number is not the start value; a null box counts as unchanged.
        return box && box->number() != std::optional<double>(start);
    };
    const bool changed = differs(m_quantity, m_start.values.qcsl)
                         || differs(m_cost, m_start.values.qccbjj)
                         || differs(m_consignPrice, m_start.values.qcdxjj);
    // 是 saves through confirm, which closes the dialog itself once saved.
    if (core::MayLeave(changed, [this] {
            confirm();
            // Returning false keeps this reject from closing the dialog, so a refused or failed
            // save leaves it open.
            return false;
        })) {
        QDialog::reject();
    }
}

void LedgerOpeningDialog::confirm()
{
    // Pending typed entries are confirmed first; if they are not, nothing is saved.
    if (!ui::confirmTypedEntries(this))
        return;
    const LedgerOpeningValues v = typed();
    opening::SaveOutcome outcome;
    try {
        // The start values are passed so the store can compare them with the typed ones and report
        // Unchanged.
        outcome = m_store.save(m_dwbm, m_spbm, m_start, v, core::shared().PriceFormat);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    switch (outcome) {
    case opening::SaveOutcome::Saved:
        // Only an actual write records the saved values; Unchanged closes the dialog without them.
        m_saved = v;
        accept();
        break;
    case opening::SaveOutcome::Unchanged:
        accept();
        break;
    case opening::SaveOutcome::Refused:
        // Refused keeps the dialog open with focus on quantity; Declined keeps it open without
        // moving focus.
        m_quantity->setFocus();
        break;
    case opening::SaveOutcome::Declined:
        break;
    }
}

} // namespace masterdata::forms
