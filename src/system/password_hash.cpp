/*
 * Derives and checks the stored form of operator passwords. hash draws a fresh salt, runs
 * pbkdf2Sha256 over the password's UTF-8 bytes and joins scheme, iteration count, base64 salt and
 * base64 result with '$'. matches takes that text apart and refuses any malformed or out-of-range
 * part before deriving anything. It then derives again with the stored salt and count and compares
 * through equalBytes. HmacSha256 prepares its key pads once, so every iteration of a derivation
 * reuses them.
 */
#include "system/password_hash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace core::password {

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
constexpr int MaxHashBytes = 64;  // more output costs more runs of the whole count
constexpr int BlockSize = 64; // SHA-256 block size, the HMAC pad length

class HmacSha256
{
public:
    explicit HmacSha256(QByteArray key)
        : m_inner(QCryptographicHash::Sha256)
        , m_outer(QCryptographicHash::Sha256)
    {
        // A key longer than the 64-byte block is first hashed to 32 bytes. Every key is then
        // zero-padded to 64 bytes and XORed into the two pads once, here, rather than on each of
        // the many calls.
        if (key.size() > BlockSize)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(BlockSize, '\0');
        m_ipad.resize(BlockSize);
        m_opad.resize(BlockSize);
        for (int i = 0; i < BlockSize; ++i) {
            m_ipad[i] = char(key[i] ^ 0x36);
            m_opad[i] = char(key[i] ^ 0x5c);
        }
    }

    QByteArray operator()(const QByteArray &message)
    {
        // Both hash objects are reset on each call, so one object serves every iteration. The
        // inner digest is handed to the outer hash before the inner object changes again.
        m_inner.reset();
        m_inner.addData(m_ipad);
        m_inner.addData(message);
        m_outer.reset();
        m_outer.addData(m_opad);
        m_outer.addData(m_inner.resultView());
        return m_outer.result();
    }

private:
    QCryptographicHash m_inner;
    QCryptographicHash m_outer;
    QByteArray m_ipad;
    QByteArray m_opad;
};

// Compares without stopping at the first difference, so that the time taken does not
// tell how much of a guess was right.
bool equalBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int length)
{
    HmacSha256 hmac(password);
    QByteArray out;
    // Blocks count from 1 and are appended to the salt as four big-endian bytes. Each block gives
    // 32 bytes, so a length of 32 needs one block and 33 needs two, each costing the full count. A
    // length of 0 or less gives an empty result.
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray s = salt;
        s.append(char(block >> 24))
            .append(char(block >> 16))
            .append(char(block >> 8))
            .append(char(block));
        QByteArray u = hmac(s);
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            u = hmac(u);
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        out += t;
    }
    return out.left(length);
}

QString hash(const QString &password, int iterations)
{
    if (password.isEmpty())
        return QStringLiteral("");
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words. Base64 never contains '$', so the joined
    // text always splits back into four parts.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          SaltBytes / int(sizeof(quint32)));
    const QByteArray derived = pbkdf2Sha256(password.toUtf8(), salt, iterations, HashBytes);
    return QStringList{Scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derived.toBase64())}
        .join(QLatin1Char('$'));
}

bool matches(const QVariant &stored, const QString &typed)
{
    if (stored.isNull())
        return false;
    const QString text = stored.toString();
    if (text.isEmpty())
        return typed.isEmpty();
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    // An empty stored hash is refused because a zero-length derivation is also empty and would
    // equal it for any typed password.
    if (!salt || !expected || expected.decoded.isEmpty() || expected.decoded.size() > MaxHashBytes)
        return false;
    // The derivation is as long as the stored hash, so equalBytes always compares equal sizes;
    // e.g. a 20-byte stored hash makes it derive 20 bytes.
    const QByteArray derived
        = pbkdf2Sha256(typed.toUtf8(), salt.decoded, iterations, int(expected.decoded.size()));
    return equalBytes(derived, expected.decoded);
}

} // namespace core::password
