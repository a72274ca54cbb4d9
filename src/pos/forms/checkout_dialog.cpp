/*
 * Builds and runs the checkout dialog. setUp fills the amount due, the amount paid, the quantity
 * and the discount caption. Typing in the paid box, or calling setAmountPaid, keeps m_paid and the
 * change label in step, and F10 (eraseDibs) replaces m_due with eraseSmallChange's result for the
 * role's erase type. accept refuses to close while m_paid is below m_due. ShowCheckOut sets the
 * refund caption, then calls setUp, then exec, and copies the final amounts back only on
 * acceptance.
 */
#include "pos/forms/checkout_dialog.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "pos/checkout_amounts.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos {

namespace {

// Each amount label gets a bold font six points larger, right-aligned so the figures line up; the
// paid box is given the same font by hand because it is a QLineEdit.
QLabel *bigLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont f = label->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TFrm_CheckOut::TFrm_CheckOut(const PosRole &role, QWidget *parent)
    : QDialog(parent), m_role(role)
{
    setWindowTitle(QStringLiteral("结账"));
    lblTop = new QLabel(QStringLiteral("抹零[F10]    收款"), this);
    QLabel *top = lblTop;
    top->setStyleSheet(QStringLiteral("background: black; color: white; padding: 6px;"));

    lbl_zk = bigLabel(this);
    lbl_slhj = bigLabel(this);
    lbl_bdhj = bigLabel(this);
    lbl_zl = bigLabel(this);
    edt_sk = new QLineEdit(this);
    QFont f = edt_sk->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    edt_sk->setFont(f);
    edt_sk->setAlignment(Qt::AlignRight);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("整单折扣"), lbl_zk);
    form->addRow(QStringLiteral("数量合计"), lbl_slhj);
    form->addRow(QStringLiteral("本单合计"), lbl_bdhj);
    lblPaid = new QLabel(QStringLiteral("收   款"), this);
    form->addRow(lblPaid, edt_sk);
    form->addRow(QStringLiteral("找   零"), lbl_zl);

    Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    Button1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(form);
    layout->addLayout(buttons);

    acEraseDibs = new QAction(QStringLiteral("抹零 [F10]"), this);
    acEraseDibs->setShortcut(Qt::Key_F10);
    acEraseDibs->setShortcutContext(Qt::WindowShortcut);
    // The action is disabled when the role forbids erasing; eraseDibs checks the same flag itself
    // because it is also reached from setUp and is public.
    acEraseDibs->setEnabled(m_role.EraseDibsAble);
    addAction(acEraseDibs);
    connect(acEraseDibs, &QAction::triggered, this, &TFrm_CheckOut::eraseDibs);
    connect(Button1, &QPushButton::clicked, this, &TFrm_CheckOut::accept);
    connect(Button2, &QPushButton::clicked, this, &TFrm_CheckOut::reject);
    connect(edt_sk, &QLineEdit::textEdited, this, &TFrm_CheckOut::paidTyped);
    // Enter in the amount box reaches the default button: accepting on the box's own
    // returnPressed as well would refuse a short payment twice.
    edt_sk->setFocus();
}

void TFrm_CheckOut::setUp(Money due, Money paid, qint64 quantity, double factor)
{
    m_due = due;
    lbl_bdhj->setText(moneyText(m_due));
    // m_paid is set to -1 first so the early return in setAmountPaid cannot skip writing the box
    // and the change: with due 0 and paid 0, setAmountPaid(0) would otherwise find m_paid already
    // 0 and leave the box empty.
    m_paid = -1;
    // A paid of zero means nothing was given yet, so the box starts at the amount due.
    setAmountPaid(paid != 0 ? paid : m_due);
    lbl_slhj->setText(QString::number(quantity));
    lbl_zk->setText(billDiscountCaption(factor));
    // Auto erase runs after the paid amount is set, so eraseDibs finds paid equal to due and moves
    // the paid amount down with the new due.
    if (m_role.EraseDibsAble && m_role.AutoErase)
        eraseDibs();
    edt_sk->selectAll();
}

void TFrm_CheckOut::setAmountPaid(Money paid)
{
    if (paid == m_paid)
        return;
    m_paid = paid;
    // The box shows yuan with two decimals, converted from Money by toYuan.
    edt_sk->setText(QString::number(toYuan(m_paid), 'f', 2));
    showChange();
}

void TFrm_CheckOut::paidTyped(const QString &text)
{
    // Text that does not parse counts as zero, so a cleared box leaves m_paid at 0, which accept
    // refuses unless the amount due is zero or less.
    m_paid = moneyOf(core::parseTypedNumber(text).value_or(0));
    showChange();
}

void TFrm_CheckOut::showChange()
{
    lbl_zl->setText(moneyText(changeOf(m_paid, m_due)));
}

void TFrm_CheckOut::eraseDibs()
{
    if (!m_role.EraseDibsAble)
        return;
    // Whether paid still equalled due is read before erasing: only then does paid follow the new
    // due, while an amount the cashier typed is kept and only the change is redone.
    const bool equal = m_paid == m_due;
    m_due = eraseSmallChange(m_due, m_role.EraseDibsType);
    lbl_bdhj->setText(moneyText(m_due));
    if (equal) {
        setAmountPaid(m_due);
        edt_sk->selectAll();
    }
    showChange();
}

void TFrm_CheckOut::setRefund(bool refund)
{
    const QString word = refund ? QStringLiteral("退款") : QStringLiteral("收款");
    setWindowTitle(refund ? QStringLiteral("退款") : QStringLiteral("结账"));
    lblTop->setText(QStringLiteral("抹零[F10]    ") + word);
    // The two-character word is split by three spaces, e.g. 退款 becomes 退   款, to match the spaced
    // captions of the form.
    lblPaid->setText(word.left(1) + QStringLiteral("   ") + word.mid(1));
}

void TFrm_CheckOut::accept()
{
    // A payment below the amount due keeps the dialog open with the amount box focused and
    // selected for retyping; an equal or larger payment closes it.
    if (m_paid < m_due) {
        core::prompts().message(QStringLiteral("提示"), PaidBelowDueMessage,
                                core::PromptPort::Icon::Warning);
        edt_sk->setFocus();
        edt_sk->selectAll();
        return;
    }
    QDialog::accept();
}

bool ShowCheckOut(QWidget *parent, const PosRole &role, Money &due, Money &paid,
                  qint64 quantity, double factor, bool refund)
{
    TFrm_CheckOut dialog(role, parent);
    dialog.setRefund(refund);
    dialog.setUp(due, paid, quantity, factor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The amount due read back can be lower than the one passed in when small change was erased.
    due = dialog.amountDue();
    paid = dialog.amountPaid();
    return true;
}

} // namespace pos
