/*
 * Validates a trimmed, upper-cased account-set code and maps each problem to the text the dialog
 * shows.
 */
#include "system/account_set_code.h"

namespace core {

namespace {

bool asciiAlnum(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

AccountSetCodeProblem checkAccountSetCode(const QString &code)
{
    // An empty code passes here; createAccountSet refuses it before calling.
    if (code.isEmpty())
        return AccountSetCodeProblem::None;
    if (code.at(0) >= QLatin1Char('0') && code.at(0) <= QLatin1Char('9'))
        return AccountSetCodeProblem::LeadingDigit;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const bool last = i == code.size() - 1;
        if (asciiAlnum(c))
            continue;
        // A character that is not a letter or digit is refused unless it is the last one,
        // printable ASCII from 0x20 to 0x7e, and no slash or backslash. "AB-" passes; "A-B" and
        // "AB/" do not.
        if (!last || c.unicode() > 0x7e || c.unicode() < 0x20 || c == QLatin1Char('/')
            || c == QLatin1Char('\\'))
            return AccountSetCodeProblem::NotAllowed;
    }
    return AccountSetCodeProblem::None;
}

QString accountSetCodeMessage(AccountSetCodeProblem problem)
{
    switch (problem) {
    case AccountSetCodeProblem::None: return QString();
    case AccountSetCodeProblem::LeadingDigit: return QStringLiteral("帐套代号第一位不能用数字");
    case AccountSetCodeProblem::NotAllowed: return QStringLiteral("注意：帐套代码不能用汉字  ");
    }
    return QString();
}

} // namespace core
