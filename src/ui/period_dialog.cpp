#include "ui/period_dialog.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "ui/date_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

namespace {

// The dates of the last use of any period dialog of the run.
QDate g_keptStart;
QDate g_keptEnd;

// The default end of a period: the business date.
QDate periodEnd()
{
    const QDate business = core::shared().BusinessDate;
    return business.isValid() ? business : QDate::currentDate();
}

} // namespace

void Txzrq::forgetKeptDates()
{
    g_keptStart = QDate();
    g_keptEnd = QDate();
}

void Txzrq::done(int result)
{
    g_keptStart = m_start->value();
    g_keptEnd = m_end->value();
    QDialog::done(result);
}

Txzrq::Txzrq(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择日期范围"));
    m_start = new DateBox(this);
    m_end = new DateBox(this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("开始日期："), m_start);
    form->addRow(QStringLiteral("结束日期："), m_end);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Txzrq::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An emptied box takes its default again.
    m_start->setNeverEmpty([] { return periodEnd().addDays(-30); });
    m_end->setNeverEmpty(&periodEnd);
    m_start->setValue(g_keptStart);
    m_end->setValue(g_keptEnd);
}

void Txzrq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    core::shared().DialogResult = 0;
    fillEmpty();
    m_start->setFocus();
}

void Txzrq::fillEmpty()
{
    if (!m_start->value().isValid())
        m_start->setValue(periodEnd().addDays(-30));
    if (!m_end->value().isValid())
        m_end->setValue(periodEnd());
}

void Txzrq::okClicked()
{
    fillEmpty();
    if (m_start->value() > m_end->value()) {
        core::prompts().message(QStringLiteral("提示信息"),
                                QStringLiteral("结束日期不能小于开始日期。  "),
                                core::PromptPort::Icon::Information);
        m_start->setFocus();
        return;
    }
    core::SharedState &s = core::shared();
    s.Result1 = core::formatShortDate(m_start->value());
    s.Result2 = core::formatShortDate(m_end->value());
    s.DialogResult = 2;
    accept();
}

} // namespace ui
