#include "pos/forms/cashier_message_line.h"

#include <QLabel>

namespace pos {

void CashierMessageLine::show(const QString &text)
{
    m_label->setText(text);
}

void CashierMessageLine::addCheckoutFailure(const QString &text)
{
    // A receipt tried again and failing alike is the same cause, told once.
    if (m_checkoutFailures.contains(text))
        return;
    m_checkoutFailures << text;
    show(m_checkoutFailures.join(QLatin1Char('\n')));
}

} // namespace pos
