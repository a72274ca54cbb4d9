#pragma once

#include <QLineEdit>

namespace masterdata::forms {

// A box for a number with up to `decimals` places (0 for whole numbers). A minus sign
// may be typed, so that the checks can refuse a negative value with their own message.
// The value shows in `pattern` (core::formatNumber); an empty box reads as 0.
// Focus given by the program (a refused entry sent back here) selects the text as Tab
// does, so that typing replaces the shown value instead of appending to it.
class NumberBox : public QLineEdit
{
    Q_OBJECT

public:
    NumberBox(int decimals, int maxWholeDigits, const QString &pattern,
              QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_pattern;
};

} // namespace masterdata::forms
