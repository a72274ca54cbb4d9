/*
 * Keeps each kind of period dialog's last start and end dates in one hash for the whole run, and
 * restores them into the two date boxes when a dialog is built. Dates never chosen stay empty
 * there until the first showing fills them from the business date. Each showing also resets
 * DialogResult and the member's choices. 确定 checks the typed dates and their order, then checks
 * the member's criteria on a scratch state. Only then does it write the real results.
 */
#include "ui/period_dialog.h"

#include "db/dialect.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "ui/date_box.h"

#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ui {

namespace {

// The dates of the last use of each kind of period dialog in this run.
struct KeptDates
{
    QDate start;
    QDate end;
};

QHash<QString, KeptDates> &keptDates()
{
    // A function-local static: one hash for the process, created on first use and shared by every
    // dialog, keyed by kind.
    static QHash<QString, KeptDates> kept;
    return kept;
}

// The default end of a period: the business date.
QDate periodEnd()
{
    const QDate business = core::shared().BusinessDate;
    // Without a valid business date, today's date stands in, so a default period always has an
    // end.
    return business.isValid() ? business : QDate::currentDate();
}

} // namespace

void Txzrq::forgetKeptDates()
{
    keptDates().clear();
}

void Txzrq::done(int result)
{
    // Runs on every close, accept or reject alike, so a cancelled dialog still remembers what its
    // boxes held.
    keptDates().insert(m_kind, KeptDates{m_start->value(), m_end->value()});
    QDialog::done(result);
}

Txzrq::Txzrq(QWidget *parent)
    : Txzrq(QStringLiteral("Txzrq"), 30, 2, parent)
{
}

Txzrq::Txzrq(const QString &kind, int daysBack, int accepted, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_daysBack(daysBack)
    , m_accepted(accepted)
{
    // build() reads m_kind and m_daysBack, so they must already be set by the initializer list
    // above.
    build();
}

QDate Txzrq::defaultStart() const
{
    // With m_daysBack 30 the start is the period end moved 30 days back.
    return periodEnd().addDays(-m_daysBack);
}

void Txzrq::build()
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
    m_extras = new QVBoxLayout;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(m_extras);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Txzrq::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An emptied box takes its default again.
    const int daysBack = m_daysBack;
    // The lambda captures the day count by value rather than the dialog itself.
    m_start->setNeverEmpty([daysBack] { return periodEnd().addDays(-daysBack); });
    m_end->setNeverEmpty(&periodEnd);
    // A kind never used yet yields a default KeptDates of null dates, so both boxes start empty
    // until showEvent calls fillEmpty.
    const KeptDates kept = keptDates().value(m_kind);
    m_start->setValue(kept.start);
    m_end->setValue(kept.end);
}

void Txzrq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events sent by the window system, such as a restore from minimized, keep the operator's
    // current state untouched.
    if (event->spontaneous())
        return;
    // Reset at each showing, so 取消 or closing the window leaves 0.
    core::shared().DialogResult = 0;
    fillEmpty();
    resetChoices();
    m_start->setFocus();
}

void Txzrq::fillEmpty()
{
    if (!m_start->value().isValid())
        m_start->setValue(defaultStart());
    if (!m_end->value().isValid())
        m_end->setValue(periodEnd());
}

void Txzrq::okClicked()
{
    // A date that does not exist is told, not replaced by a default.
    for (DateBox *box : {m_start, m_end}) {
        if (!box->confirmTyped())
            return;
    }
    // Filled before the comparison, so an emptied box is compared as its default.
    fillEmpty();
    // Equal dates pass; only a start after the end is refused, and the focus returns to the start.
    if (m_start->value() > m_end->value()) {
        core::prompts().message(QStringLiteral("提示信息"),
                                QStringLiteral("结束日期不能小于开始日期。  "),
                                core::PromptPort::Icon::Information);
        m_start->setFocus();
        return;
    }
    core::SharedState &s = core::shared();
    // The criteria become bound values of the window's query: a character no backend takes
    // (a NUL, half of a surrogate pair) is refused here, before anything is read.
    core::SharedState chosen;
    // A scratch state receives the member's results first, so refused criteria leave the shared
    // state unchanged.
    writeResults(chosen);
    for (const QString *text : {&chosen.Result3, &chosen.Result4, &chosen.Result5,
                                &chosen.Result6, &chosen.Result7}) {
        if (!db::isStorableText(*text)) {
            core::prompts().message(QStringLiteral("提示信息"), UnusableCriteriaMessage,
                                    core::PromptPort::Icon::Information);
            return;
        }
    }
    // Written before writeResults, so a member's own results come after the dates and could
    // replace them.
    s.Result1 = core::formatShortDate(m_start->value());
    s.Result2 = core::formatShortDate(m_end->value());
    writeResults(s);
    // The member's acceptance value; the plain dialog leaves 2.
    s.DialogResult = m_accepted;
    accept();
}

} // namespace ui
