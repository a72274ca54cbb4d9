#pragma once

#include <QDate>
#include "ui/typed_entry.h"

#include <QLineEdit>

#include <functional>

class QCalendarWidget;

namespace ui {

// The date box of every window: a line edit that may be empty, with a calendar.
// - Empty stays empty (a null date) until a date is typed or picked; Delete or Backspace
//   over the whole text empties it again.
// - Typed dates are read as they stand, without leaving the box first: "2020-01-05",
//   "2020-1-5", "2020/1/5", "2020.1.5", "2020年1月5日", "20200105" and "5.1.2020"
//   (core::parseTypedDate). Leaving the box writes the date in its display format
//   ("yyyy-MM-dd" unless set). What is typed is never cut.
// - A date that does not exist ("2024-02-30") is told through the prompt port: Enter keeps
//   it in the box to be mended, moving on (Tab, a click) then gives way to the last date
//   the box held.
// - A box that is never empty takes its fallback when the edit commits (Enter or leaving
//   the box), never while the operator is still typing.
// - The calendar (the button at the right, F4 or Alt+Down) opens on the box's date, or on
//   the business date while the box is empty, and speaks Chinese; Enter or a click picks
//   the date, Escape closes it unchanged.
class DateBox : public QLineEdit, public TypedEntry
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // The date the box holds now (typed text included); null while empty or while the
    // text is no date.
    QDate value() const;
    void setValue(const QDate &date);
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // A box that is never empty: emptied by the operator, it takes `fallback()` when the
    // edit commits.
    void setNeverEmpty(std::function<QDate()> fallback);
    // How the box writes its date ("yyyy-MM-dd", "yyyy年MM月dd日").
    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return m_format; }
    void clearValue() { setValue(QDate()); }

    // The date a text stands for; null for empty text or text that is no date.
    static QDate parse(const QString &text);
    // What the operator is told of a text that is no date.
    static QString impossibleDateMessage(const QString &text);
    // True when the box is empty or holds a date; otherwise tells the operator, puts the
    // focus back on the box and gives false (an acceptance stops there).
    bool confirmTyped() override;

    // Opens the calendar; the open calendar, or nullptr while closed.
    void openCalendar();
    QCalendarWidget *calendar() const;

Q_SIGNALS:
    // The operator typed, picked or emptied a date.
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void settle();
    void pick(const QDate &date);

    QString m_format;
    std::function<QDate()> m_fallback;
    QDate m_last;
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace ui
