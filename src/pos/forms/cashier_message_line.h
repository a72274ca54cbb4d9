#pragma once

#include <QString>
#include <QStringList>

class QLabel;

namespace pos {

// The captions of the till's message boxes.
inline const QString CashierCaption = QStringLiteral("提示");
inline const QString CashierSystemCaption = QStringLiteral("系统提示");

// The till's message line: one message at a time, or after a checkout's posting the
// failures of the drawer and the printer, each on a line of its own so that one never hides
// the other, and each told once.
class CashierMessageLine
{
public:
    explicit CashierMessageLine(QLabel *label) : m_label(label) {}

    void show(const QString &text);
    // A checkout's posting is done: the failures after it start anew.
    void startCheckout() { m_checkoutFailures.clear(); }
    // Adds a failure after the posting below those told before it in the same checkout.
    void addCheckoutFailure(const QString &text);

private:
    QLabel *m_label;
    QStringList m_checkoutFailures;  // the failures told after the last checkout's posting
};

} // namespace pos
