#include "masterdata/forms/number_box.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/numeric.h"

#include <QFocusEvent>
#include <QValidator>

#include <cmath>

namespace masterdata::forms {

namespace {

// A letter is no part of a number and is not taken; digits, signs, points, commas and
// blanks are, in any order and number, so that nothing that could be meant as a number is
// dropped. The text is acceptable (Enter and editingFinished go on) only while it reads as
// a number the box holds.
class TypedNumberValidator : public QValidator
{
public:
    explicit TypedNumberValidator(NumberBox *box)
        : QValidator(box)
        , m_box(box)
    {}

    State validate(QString &text, int &) const override
    {
        static const QString numberCharacters = QStringLiteral("0123456789-., ");
        for (const QChar c : std::as_const(text)) {
            if (!numberCharacters.contains(c))
                return Invalid;
        }
        return m_box->refusalOf(text).isEmpty() ? Acceptable : Intermediate;
    }

private:
    NumberBox *m_box;
};

} // namespace

NumberBox::NumberBox(int decimals, int maxWholeDigits, const QString &pattern, QWidget *parent)
    : QLineEdit(parent)
    , m_pattern(pattern)
    , m_decimals(decimals)
    , m_maxWholeDigits(maxWholeDigits)
{
    setValidator(new TypedNumberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<double> NumberBox::number() const
{
    return numberOf(text());
}

std::optional<double> NumberBox::numberOf(const QString &text) const
{
    const std::optional<double> v = core::parseTypedNumber(text);
    if (!v || std::fabs(*v) >= std::pow(10.0, m_maxWholeDigits))
        return std::nullopt;
    if (m_decimals == 0 && *v != std::trunc(*v))
        return std::nullopt;
    return core::roundTo(*v, m_decimals);
}

double NumberBox::value() const
{
    return number().value_or(0);
}

QString NumberBox::refusal() const
{
    return refusalOf(text());
}

QString NumberBox::refusalOf(const QString &text) const
{
    const std::optional<double> v = core::parseTypedNumber(text);
    if (!v)
        return core::NotANumberMessage;
    if (m_decimals == 0 && *v != std::trunc(*v))
        return QStringLiteral("请输入整数。");
    if (!numberOf(text))
        return QStringLiteral("数值超出可以保存的范围。");
    return {};
}

bool NumberBox::confirmTyped()
{
    const QString why = refusal();
    if (why.isEmpty())
        return true;
    core::RefuseTypedValue(why);
    setFocus();
    selectAll();
    return false;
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
