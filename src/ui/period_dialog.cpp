#include "ui/period_dialog.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"

#include <QDateEdit>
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

} // namespace

void Txzrq::forgetKeptDates()
{
    g_keptStart = QDate();
    g_keptEnd = QDate();
}

void Txzrq::done(int result)
{
    g_keptStart = m_start->date();
    g_keptEnd = m_end->date();
    QDialog::done(result);
}

Txzrq::Txzrq(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择日期范围"));
    m_start = new QDateEdit(this);
    m_end = new QDateEdit(this);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        e->setMinimumDate(QDate(1900, 1, 1));
    }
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
    connect(m_start, &QDateEdit::dateChanged, this, [this] { m_startSet = true; });
    connect(m_end, &QDateEdit::dateChanged, this, [this] { m_endSet = true; });
    m_startSet = m_endSet = false;
    if (g_keptStart.isValid())
        m_start->setDate(g_keptStart);
    if (g_keptEnd.isValid())
        m_end->setDate(g_keptEnd);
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
    QDate business = core::shared().BusinessDate;
    if (!business.isValid())
        business = QDate::currentDate();
    if (!m_startSet) {
        m_start->setDate(business.addDays(-30));
        m_startSet = true;
    }
    if (!m_endSet) {
        m_end->setDate(business);
        m_endSet = true;
    }
}

void Txzrq::okClicked()
{
    if (m_start->date() > m_end->date()) {
        core::prompts().message(QStringLiteral("提示信息"),
                                QStringLiteral("结束日期不能小于开始日期。  "),
                                core::PromptPort::Icon::Information);
        m_start->setFocus();
        return;
    }
    core::SharedState &s = core::shared();
    s.Result1 = core::formatShortDate(m_start->date());
    s.Result2 = core::formatShortDate(m_end->date());
    s.DialogResult = 2;
    accept();
}

} // namespace ui
