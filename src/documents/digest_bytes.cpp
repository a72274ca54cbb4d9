/*
 * Helpers for document digests: sorts lines by their raw bytes, and hashes a text with SHA-256
 * keeping its first 16 bytes. It also converts those bytes to lower-case hex and reads them back.
 */
#include "documents/digest_bytes.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace documents::detail {

void sortByBytes(std::vector<QByteArrayView> &lines)
{
    std::sort(lines.begin(), lines.end(), [](QByteArrayView a, QByteArrayView b) {
        // Compares bytes over the shorter length; on a tie the shorter line sorts first, so "ab"
        // goes before "abc".
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        return c != 0 ? c < 0 : a.size() < b.size();
    });
}

std::array<char, 16> digestHead(const std::string &data)
{
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> context(
        EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_MD_CTX *const hash = context.get();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Each call initialises the thread's context again, so no state carries over from the previous
    // digest.
    const bool done = sha256 && hash && EVP_DigestInit_ex2(hash, sha256, nullptr) == 1
                      && EVP_DigestUpdate(hash, data.data(), data.size()) == 1
                      && EVP_DigestFinal_ex(hash, digest, &size) == 1;
    // A failure in fetching the algorithm, making the context or hashing is thrown as bad_alloc.
    if (!done)
        throw std::bad_alloc();
    std::array<char, 16> out;
    // Only the first 16 of the digest's 32 bytes are kept.
    std::memcpy(out.data(), digest, out.size());
    return out;
}

QString hexOf(const std::array<char, 16> &bytes)
{
    // Written straight into the text: a digest per document of a file of years.
    static constexpr char digits[] = "0123456789abcdef";
    QString hex(2 * qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *out = hex.data();
    // Each byte is written high nibble first, so byte 0xa5 becomes "a5".
    for (const char c : bytes) {
        *out++ = QLatin1Char(digits[static_cast<unsigned char>(c) >> 4]);
        *out++ = QLatin1Char(digits[static_cast<unsigned char>(c) & 15]);
    }
    return hex;
}

namespace {

char16_t unitOf(char c)
{
    // Goes through unsigned char, so a byte of 0x80 or more becomes a unit of 128 or more and
    // fails the digit test instead of turning negative.
    return char16_t(static_cast<unsigned char>(c));
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

template<typename Hex>
bool readHex(const Hex &hex, std::array<char, 16> &bytes)
{
    // Exactly 32 digits are needed, and upper-case digits are refused, so only hexOf's spelling
    // reads back.
    if (hex.size() != 32)
        return false;
    const auto nibble = [](char16_t c) {
        return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    };
    for (qsizetype i = 0; i < 16; ++i) {
        const int high = nibble(unitOf(hex[2 * i])), low = nibble(unitOf(hex[2 * i + 1]));
        if (high < 0 || low < 0)
            return false;
        bytes[size_t(i)] = char(high * 16 + low);
    }
    return true;
}

} // namespace

bool bytesOfHex(QByteArrayView hex, std::array<char, 16> &bytes)
{
    return readHex(hex, bytes);
}

bool bytesOfHex(QStringView hex, std::array<char, 16> &bytes)
{
    return readHex(hex, bytes);
}

} // namespace documents::detail
