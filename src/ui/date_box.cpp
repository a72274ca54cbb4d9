#include "ui/date_box.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

DateBox::DateBox(QWidget *parent)
    : QLineEdit(parent)
    , m_format(QStringLiteral("yyyy-MM-dd"))
{
    // Only what a date is written with can be typed, in any order and length: a text on
    // its way to a date is never cut; one that is no date is told when it is taken.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9年月日/.\\- ]*")), this));
    setPlaceholderText({});
    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                              QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("日历"));
    connect(open, &QAction::triggered, this, &DateBox::openCalendar);
    // An emptied box stays empty while the operator types: it takes its fallback only
    // when the edit commits (Enter or leaving the box).
    connect(this, &QLineEdit::textEdited, this, &DateBox::valueEdited);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
}

QDate DateBox::parse(const QString &text)
{
    return core::parseTypedDate(text);
}

QDate DateBox::value() const
{
    return parse(text());
}

void DateBox::setValue(const QDate &date)
{
    m_last = date.isValid() ? date : QDate();
    setText(m_last.isValid() ? m_last.toString(m_format) : QString());
}

void DateBox::setNeverEmpty(std::function<QDate()> fallback)
{
    m_fallback = std::move(fallback);
}

void DateBox::setDisplayFormat(const QString &format)
{
    m_format = format;
    if (m_last.isValid() && value() == m_last)
        setText(m_last.toString(m_format));
    setMinimumWidth(fontMetrics().horizontalAdvance(QDate(2000, 12, 31).toString(m_format))
                    + 48);
}

QCalendarWidget *DateBox::calendar() const
{
    return m_popup && m_popup->isVisible() ? m_calendar : nullptr;
}

void DateBox::openCalendar()
{
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    QDate start = value();
    if (!start.isValid())
        start = core::shared().BusinessDate;
    if (!start.isValid())
        start = QDate::currentDate();
    m_calendar->setSelectedDate(start);
    m_calendar->setCurrentPage(start.year(), start.month());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

void DateBox::pick(const QDate &date)
{
    if (m_popup)
        m_popup->hide();
    setValue(date);
    setFocus();
    Q_EMIT valueEdited();
}

QString DateBox::impossibleDateMessage(const QString &text)
{
    return QStringLiteral("不是有效的日期：") + text.trimmed();
}

bool DateBox::confirmTyped()
{
    if (isEmpty() || value().isValid())
        return true;
    core::ShowInfo(impossibleDateMessage(text()));
    setFocus();
    selectAll();
    return false;
}

void DateBox::settle()
{
    if (isEmpty()) {
        m_last = QDate();
        if (m_fallback) {
            setValue(m_fallback());
            Q_EMIT valueEdited();
        }
        return;
    }
    const QDate d = value();
    if (d.isValid())
        m_last = d;
    const QString shown = m_last.isValid() ? m_last.toString(m_format) : QString();
    if (shown != text()) {
        setText(shown);
        Q_EMIT valueEdited();
    }
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const bool open = event->key() == Qt::Key_F4
                      || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (open) {
        openCalendar();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A date that does not exist is told, and the box keeps it to be mended; Enter
        // goes no further.
        if (!confirmTyped())
            return;
        settle();
    }
    QLineEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    // The calendar takes the focus while it is open: the text stays as it is until then.
    // Moving on from a date that does not exist tells so before the box takes its last
    // date again; a window closing or losing the screen does not ask.
    if (!calendar()) {
        const Qt::FocusReason why = event->reason();
        const bool movedOn = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                             || why == Qt::MouseFocusReason;
        if (movedOn && !isEmpty() && !value().isValid())
            core::ShowInfo(impossibleDateMessage(text()));
        settle();
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace ui
