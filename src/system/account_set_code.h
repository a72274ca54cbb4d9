#pragma once

#include <QString>

namespace core {

// Rules of a new account-set code, checked when the code field is left and again on
// "确定". The code is typed in upper case and holds at most 20 characters.
enum class AccountSetCodeProblem {
    None,
    LeadingDigit, // "帐套代号第一位不能用数字"
    NotAllowed, // "注意：帐套代码不能用汉字  "
};

constexpr int AccountSetCodeMaxLength = 20;

// Checks a trimmed code: its first character must not be a digit; every character but the
// last must be an ASCII letter or digit, and no character at all may lie outside ASCII
// (a Chinese character is refused wherever it stands, the last place included). A last
// character that is not a letter or digit ("AB-") is accepted, and so is a single one,
// but never a path separator or a control character, which could not name the set's file.
AccountSetCodeProblem checkAccountSetCode(const QString &trimmedCode);

// The message of a problem; empty for None.
QString accountSetCodeMessage(AccountSetCodeProblem problem);

} // namespace core
