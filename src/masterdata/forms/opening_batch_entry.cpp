/*
 * Takes one opening-stock batch for the ckbm and spbm given at construction: quantity, cost price,
 * batch number and production date. EnterChain moves focus through the fields with Enter, the
 * number boxes reformat their value when editing ends, and the batch number is trimmed. Each show
 * resets the fields and the saved result. confirm checks the typed entries, hands a NewBatch to
 * OpeningStockStore::addBatch and closes on Saved or Unchanged, keeping the returned row in
 * m_saved only for Saved.
 */
#include "masterdata/forms/opening_batch_entry.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "db/db_error.h"
#include "ui/date_box.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "ui/typed_entry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

Tqcsp3::Tqcsp3(db::Connection &conn, const QString &ckbm, const QString &spbm, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_ckbm(ckbm)
    , m_spbm(spbm)
    , m_quantity(new NumberBox(6, 12, core::FormatRound6, this))
    , m_price(new NumberBox(6, 12, core::FormatRound6, this))
    , m_ph(new QLineEdit(this))
    , m_date(new ui::DateBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("批次录入"));
    m_ph->setMaxLength(BatchNumberLength);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("期初数量："), m_quantity);
    form->addRow(QStringLiteral("成本价："), m_price);
    form->addRow(QStringLiteral("批号："), m_ph);
    form->addRow(QStringLiteral("生产日期："), m_date);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    new EnterChain({m_quantity, m_price, m_ph, m_date, m_ok}, this);
    for (NumberBox *box : {m_quantity, m_price})
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setValue(box->value()); });
    connect(m_ph, &QLineEdit::editingFinished, this, [this] {
        // Compared first so the text is set only when trimming changes it.
        if (m_ph->text() != m_ph->text().trimmed())
            m_ph->setText(m_ph->text().trimmed());
    });
    connect(m_ok, &QPushButton::clicked, this, &Tqcsp3::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tqcsp3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on each show so a batch saved in an earlier use does not remain.
    m_saved.reset();
    m_quantity->setValue(0);
    m_price->setValue(0);
    m_ph->clear();
    // A null QDate empties the date box.
    m_date->setValue(QDate());
    m_quantity->setFocus();
    m_quantity->selectAll();
}

void Tqcsp3::reject()
{
    // A text that is no number reads as nullopt and so counts as a change, as does any nonzero
    // value, batch number or date.
    const bool changed = m_quantity->number() != std::optional<double>(0)
                         || m_price->number() != std::optional<double>(0)
                         || !m_ph->text().trimmed().isEmpty() || !m_date->isEmpty();
    // 是 saves through confirm, which closes the dialog itself once saved.
    if (core::MayLeave(changed, [this] {
            confirm();
            return false;
        })) {
        QDialog::reject();
    }
}

void Tqcsp3::confirm()
{
    // Any refused entry has already been reported and given focus back, so nothing is written.
    if (!ui::confirmTypedEntries(this))
        return;
    const NewBatch batch{m_ckbm, m_spbm, m_quantity->value(), m_price->value(),
                         m_ph->text().trimmed(), m_date->value()};
    OpeningStockStore::Result r;
    try {
        r = OpeningStockStore(m_conn, core::dm1().rights()).addBatch(batch);
    } catch (const db::DbError &) {
        // Rolled back; the dialog stays as typed.
        return;
    }
    switch (r.outcome) {
    case opening::SaveOutcome::Saved:
        m_saved = r.shown;
        accept();
        break;
    case opening::SaveOutcome::Unchanged:
        accept();
        break;
    case opening::SaveOutcome::Refused:
        // Bad quantities and prices send the operator back to the quantity.
        if (m_quantity->value() <= 0 || m_price->value() < 0)
            m_quantity->setFocus();
        break;
    // Declined leaves the dialog open as typed.
    case opening::SaveOutcome::Declined:
        break;
    }
}

} // namespace masterdata::forms
