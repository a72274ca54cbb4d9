/*
 * Uses one fixed date, which is also the minimum, as the empty state: the special value text shows
 * a blank for it, value() turns it into a null date, and setValue turns a null date back into it.
 */
#include "masterdata/forms/date_box.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace masterdata::forms {

DateBox::DateBox(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDate(emptyMark());
    setSpecialValueText(QStringLiteral(" "));
    setDate(emptyMark());
    connect(this, &QDateEdit::dateChanged, this, [this] { Q_EMIT valueEdited(); });
}

QDate DateBox::emptyMark()
{
    return QDate(1752, 9, 14);
}

QDate DateBox::value() const
{
    return date() == emptyMark() ? QDate() : date();
}

void DateBox::setValue(const QDate &date)
{
    setDate(date.isValid() ? date : emptyMark());
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Only when the whole text is selected; otherwise the key edits the date as usual.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && lineEdit()->selectedText() == lineEdit()->text()) {
        setValue(QDate());
        return;
    }
    QDateEdit::keyPressEvent(event);
}

} // namespace masterdata::forms
