#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace core {

// Operator passwords are stored as salted slow hashes (PBKDF2-HMAC-SHA256), never as the
// password itself. The stored text reads "pbkdf2-sha256$<iterations>$<salt>$<hash>" with
// salt and hash in base64, so that the iteration count can grow without breaking the
// passwords stored before.
//
// Two stored values are not hashes: the empty text means "no password" (the administrator
// of a new account set has none), and NULL matches nothing, not even an empty password.
namespace password {

constexpr int DefaultIterations = 100000;
// The iteration counts this program writes and accepts. A stored hash outside them is
// refused without being computed: an absurd count would keep the login busy for hours.
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 1000000;

// PBKDF2 with HMAC-SHA256 (RFC 8018), `length` bytes of derived key.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int length);

// The value to store for `password`: the empty text for an empty password, else a fresh
// salted hash.
QString hash(const QString &password, int iterations = DefaultIterations);

// Whether `typed` is the password of an operator whose `mm` column holds `stored`.
// NULL matches nothing; the empty text matches only the empty password; a hash matches
// the password it was made from (exact: case and blanks count); anything else matches
// nothing, so a password is never compared in clear. A hash whose iteration count lies
// outside MinIterations..MaxIterations, or whose hash is longer than 64 bytes, matches
// nothing.
bool matches(const QVariant &stored, const QString &typed);

} // namespace password
} // namespace core
