/*
 * Card number prompt that reports through the shared state: DialogResult 1 with the typed text in
 * Result1, or 0 for blank text and for 取消.
 */
#include "documents/forms/member_card_entry_dialog.h"

#include "core/shared_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

Tsrhykh::Tsrhykh(QWidget *parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("请输入会员卡卡号"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("卡号："), this));
    row->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tsrhykh::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsrhykh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts from DialogResult 0 and an empty field, so 取消 or a reused dialog never
    // reports an earlier card.
    core::shared().DialogResult = 0;
    m_edit->clear();
    m_edit->setFocus();
}

void Tsrhykh::accept()
{
    core::SharedState &s = core::shared();
    // Only blanks count as nothing typed; the stored text is untrimmed, so "  123 " is kept with
    // its spaces.
    if (m_edit->text().trimmed().isEmpty()) {
        s.DialogResult = 0;
    } else {
        s.Result1 = m_edit->text();
        s.DialogResult = 1;
    }
    QDialog::accept();
}

} // namespace documents::forms
