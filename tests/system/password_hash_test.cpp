/*
 * Tests core::password. It checks pbkdf2Sha256 against published vectors, the stored text that
 * hash produces, and the rules matches applies to a stored value and a typed text. The stored
 * format is the scheme name, the iteration count, the base64 salt and the base64 derived key,
 * separated by '$'. storedWith builds such values by hand, so tests can give counts and key
 * lengths that hash would not produce and check that matches rejects them.
 */
#include "system/password_hash.h"

#include <gtest/gtest.h>

namespace {

using namespace core::password;

// Published PBKDF2-HMAC-SHA256 test vectors.
TEST(PasswordHash, Pbkdf2MatchesKnownVectors)
{
    // One iteration with a 32-byte key.
    EXPECT_EQ(pbkdf2Sha256("password", "salt", 1, 32).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(pbkdf2Sha256("password", "salt", 2, 32).toHex(),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    EXPECT_EQ(pbkdf2Sha256("password", "salt", 4096, 32).toHex(),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // More output than one block of the hash gives.
    EXPECT_EQ(
        pbkdf2Sha256("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40)
            .toHex(),
        "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
}

TEST(PasswordHash, StoredValueIsSaltedAndNeverTheClearText)
{
    const QString a = hash(QStringLiteral("secret"), 1000);
    // Same password and same count, so only the salt can make the two values differ.
    const QString b = hash(QStringLiteral("secret"), 1000);
    EXPECT_FALSE(a.contains(QStringLiteral("secret")));
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_NE(a, b) << "each hash gets its own salt";
    // Uses hash with its default iteration count; the result must stay within 200 characters.
    EXPECT_LE(hash(QStringLiteral("x")).size(), 200) << "fits czyxx.mm";
}

TEST(PasswordHash, MatchingRules)
{
    const QString stored = hash(QStringLiteral("Pass word "), 1000);
    struct Case
    {
        QVariant stored;
        QString typed;
        bool expected;
        const char *why;
    };
    // Empty stored text means no password and matches only empty typed text. A NULL stored value
    // matches nothing. A value not in the hash format is never compared as clear text, even when
    // it equals what was typed.
    const Case cases[] = {
        {stored, QStringLiteral("Pass word "), true, "exact password"},
        {stored, QStringLiteral("Pass word"), false, "a trailing blank counts"},
        {stored, QStringLiteral("pass word "), false, "case counts"},
        {stored, QString(), false, "empty against a password"},
        {QVariant(QStringLiteral("")), QString(), true, "empty stored: no password"},
        {QVariant(QStringLiteral("")), QStringLiteral("x"), false, "no password, something typed"},
        {QVariant(), QString(), false, "NULL matches nothing"},
        {QVariant(), QStringLiteral("x"), false, "NULL matches nothing"},
        {QVariant(QStringLiteral("secret")), QStringLiteral("secret"), false,
         "a clear-text value is never compared"},
        {QVariant(QStringLiteral("pbkdf2-sha256$x$AA==$AA==")), QStringLiteral("a"), false,
         "malformed hash"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matches(c.stored, c.typed), c.expected) << c.why;
    // The empty password is stored as the empty string, which matches then reads as "no password",
    // so the two functions agree on this case.
    EXPECT_EQ(hash(QString()), QStringLiteral("")) << "an empty password is stored empty";
    EXPECT_FALSE(hash(QString()).isNull()) << "empty, not NULL";
}

// A stored value made with `iterations` rounds and `hashBytes` of output for "pw".
QString storedWith(int iterations, int hashBytes = 32)
{
    // A fixed salt is enough, because these tests vary only the count and the key length.
    const QByteArray salt = "0123456789abcdef";
    const QByteArray derived = pbkdf2Sha256("pw", salt, iterations, hashBytes);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derived.toBase64()));
}

// A planted or damaged hash must not keep the login busy: counts outside the program's own
// range are refused before anything is computed.
TEST(PasswordHash, IterationCountOutsideTheProgramsRangeMatchesNothing)
{
    // MinIterations itself is accepted and one fewer is refused.
    EXPECT_TRUE(matches(storedWith(MinIterations), "pw"));
    EXPECT_FALSE(matches(storedWith(MinIterations - 1), "pw"));
    // A 4096-byte key is refused as overlong, even though it is exactly what pbkdf2 gives for
    // "pw".
    EXPECT_FALSE(matches(storedWith(MinIterations, 4096), "pw")) << "overlong hash";
    // Puts a huge count into an otherwise well-formed value. The refusal must come from the range
    // check, since the salt and the key stay valid.
    const QString planted = storedWith(MinIterations).replace(
        QStringLiteral("$1000$"), QStringLiteral("$2000000000$"));
    EXPECT_FALSE(matches(planted, "pw"));
    EXPECT_FALSE(matches(storedWith(MinIterations).replace(QStringLiteral("$1000$"),
                                                           QStringLiteral("$-5$")),
                         "pw"));
}

} // namespace
