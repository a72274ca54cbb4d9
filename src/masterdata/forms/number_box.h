#pragma once

#include "ui/typed_entry.h"

#include <QLineEdit>

#include <optional>

namespace masterdata::forms {

// A box for a number with up to `decimals` places (0 for whole numbers) and up to
// `maxWholeDigits` whole digits. A minus sign may be typed, so that the checks can refuse a
// negative value with their own message.
// Letters are not taken; digits, signs, points, commas and blanks stay as typed: a text
// that is no number ("1,50") or that the box cannot hold is told when it is taken (Enter,
// the window's 确定) and kept to be mended.
// The value shows in `pattern` (core::formatNumber); an empty box reads as 0.
// Focus given by the program (a refused entry sent back here) selects the text as Tab
// does, so that typing replaces the shown value instead of appending to it.
class NumberBox : public QLineEdit, public ui::TypedEntry
{
    Q_OBJECT

public:
    NumberBox(int decimals, int maxWholeDigits, const QString &pattern,
              QWidget *parent = nullptr);

    // The typed value, rounded to the box's decimals; nullopt while the text is no number
    // the box holds (refusal() says why).
    std::optional<double> number() const;
    // number(), 0 while there is none: read after confirmTyped() accepted the text.
    double value() const;
    void setValue(double value);
    // What the operator is told of the text now typed; empty while it reads.
    QString refusal() const;
    // The same for a text that may be typed.
    std::optional<double> numberOf(const QString &text) const;
    QString refusalOf(const QString &text) const;
    bool confirmTyped() override;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_pattern;
    int m_decimals;
    int m_maxWholeDigits;
};

} // namespace masterdata::forms
