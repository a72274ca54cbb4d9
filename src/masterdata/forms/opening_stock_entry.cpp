/*
 * Tqcsp1 edits the opening quantity and cost price of goods costed by moving average in one
 * warehouse. showEvent reads the starting figures (AverageStart) from OpeningStockStore into
 * m_start and fills the boxes with them. The read-only amount is recomputed as quantity times
 * price on each text change. confirm passes m_start together with the typed values to saveAverage,
 * and the outcome decides whether the dialog closes. reject compares the typed numbers with
 * m_start to decide whether to ask before leaving.
 */
#include "masterdata/forms/opening_stock_entry.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "ui/typed_entry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

Tqcsp1::Tqcsp1(db::Connection &conn, const QString &ckbm, const QString &warehouseCaption,
               const QString &spbm, const QString &goodsName, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_ckbm(ckbm)
    , m_spbm(spbm)
    , m_quantity(new NumberBox(6, 12, core::FormatRound6, this))
    , m_price(new NumberBox(6, 12, core::FormatRound6, this))
    , m_amount(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("期初数据修改"));
    // The amount is derived only and takes no focus, so tabbing never stops on it.
    m_amount->setReadOnly(true);
    m_amount->setFocusPolicy(Qt::NoFocus);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("仓库："), new QLabel(warehouseCaption, this));
    form->addRow(QStringLiteral("商品："), new QLabel(goodsName, this));
    form->addRow(QStringLiteral("期初数量："), m_quantity);
    form->addRow(QStringLiteral("成本均价："), m_price);
    form->addRow(QStringLiteral("金额："), m_amount);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    new EnterChain({m_quantity, m_price, m_ok}, this);
    for (NumberBox *box : {m_quantity, m_price}) {
        connect(box, &QLineEdit::textChanged, this, &Tqcsp1::updateAmount);
        // When editing ends, each box rewrites its text from its own value, so what is shown
        // matches what will be saved.
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setValue(box->value()); });
    }
    connect(m_ok, &QPushButton::clicked, this, &Tqcsp1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tqcsp1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_saved.reset();
    try {
        // If the read fails, m_start keeps its earlier contents, and the boxes show those.
        m_start = OpeningStockStore(m_conn, core::dm1().rights()).averageStart(m_ckbm, m_spbm);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    m_quantity->setValue(m_start.qcsl);
    m_price->setValue(m_start.qccbjj);
    updateAmount();
    m_quantity->setFocus();
    m_quantity->selectAll();
}

void Tqcsp1::updateAmount()
{
    // The product is rounded with roundQuantity before formatting; for example, 3 × 2.5 shows as
    // 7.5 with six places at most.
    m_amount->setText(core::formatNumber(
        core::roundQuantity(m_quantity->value() * m_price->value()), core::FormatRound6));
}

void Tqcsp1::reject()
{
    // number() is empty for a blank box, which never equals the start value, so clearing a box
    // counts as a change.
    const bool changed = m_quantity->number() != std::optional<double>(m_start.qcsl)
                         || m_price->number() != std::optional<double>(m_start.qccbjj);
    // 是 saves through confirm, which closes the dialog itself once saved.
    if (core::MayLeave(changed, [this] {
            confirm();
            return false;
        })) {
        QDialog::reject();
    }
}

void Tqcsp1::confirm()
{
    // Entries that are still being typed must be accepted first; a refusal leaves the dialog open.
    if (!ui::confirmTypedEntries(this))
        return;
    OpeningStockStore::Result r;
    try {
        r = OpeningStockStore(m_conn, core::dm1().rights())
                .saveAverage(m_ckbm, m_spbm, m_start, m_quantity->value(), m_price->value());
    } catch (const db::DbError &) {
        // Rolled back; the dialog stays as typed.
        return;
    }
    switch (r.outcome) {
    case opening::SaveOutcome::Saved:
        m_saved = r.shown;
        accept();
        break;
    // Unchanged closes without setting m_saved, so the caller sees that nothing was written.
    case opening::SaveOutcome::Unchanged:
        accept();
        break;
    // After a refused check, the cursor returns to the quantity so it can be corrected.
    case opening::SaveOutcome::Refused:
        m_quantity->setFocus();
        break;
    case opening::SaveOutcome::Declined:
        break;
    }
}

} // namespace masterdata::forms
