#include "masterdata/forms/number_box.h"

#include "core/formats.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace masterdata::forms {

NumberBox::NumberBox(int decimals, int maxWholeDigits, const QString &pattern, QWidget *parent)
    : QLineEdit(parent)
    , m_pattern(pattern)
{
    QString re = QStringLiteral("-?\\d{0,%1}").arg(maxWholeDigits);
    if (decimals > 0)
        re += QStringLiteral("(\\.\\d{0,%1})?").arg(decimals);
    setValidator(new QRegularExpressionValidator(QRegularExpression(re), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double NumberBox::value() const
{
    return text().trimmed().toDouble();
}

void NumberBox::focusInEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::OtherFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
    QLineEdit::focusInEvent(&asTab);
}

void NumberBox::setValue(double value)
{
    setText(core::formatNumber(value, m_pattern));
}

} // namespace masterdata::forms
