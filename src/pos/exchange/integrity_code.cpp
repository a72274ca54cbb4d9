/*
 * Builds a file's integrity code in three stages: the document's MD5 as lowercase hex, a
 * key-driven byte scramble, then the 3-to-4 encoder. Md5 wraps an OpenSSL digest context that is
 * filled piece by piece and finalized once in result().
 */
#include "pos/exchange/integrity_code.h"

#include <openssl/evp.h>

#include <new>

namespace pos {

QByteArray Md5Hex(const QByteArray &bytes)
{
    Md5 md5;
    md5.addData(bytes);
    return md5.result().toHex();
}

Md5::Md5() : m_context(EVP_MD_CTX_new())
{
    // On a failed allocation or init the context is freed (freeing null does nothing) and
    // construction fails with bad_alloc, so a constructed Md5 holds a started digest.
    if (!m_context || EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(m_context), EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_context));
        throw std::bad_alloc();
    }
}

Md5::~Md5()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_context));
}

void Md5::addData(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_context), bytes.data(), size_t(bytes.size()));
}

QByteArray Md5::result()
{
    // The first call finalizes the context and caches the bytes; later calls return the cached
    // bytes rather than finalizing again.
    if (m_result.isEmpty()) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_context), digest, &size);
        m_result = QByteArray(reinterpret_cast<const char *>(digest), int(size));
    }
    return m_result;
}

QByteArray ScrambleText(const QByteArray &bytes, quint16 key)
{
    QByteArray out(bytes.size(), '\0');
    quint32 k = key;
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 c = static_cast<quint8>(bytes.at(i)) ^ static_cast<quint8>(k >> 8);
        out[i] = static_cast<char>(c);
        k = (22719u - (k + c) * 12691u) & 0xFFFFu;
    }
    return out;
}

QByteArray EncodeText64(const QByteArray &bytes)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    // For a 32-digit MD5 hex this is (32*4+2)/3 = 43: ten full groups of four characters and a
    // two-byte tail of three.
    out.reserve((bytes.size() * 4 + 2) / 3);
    for (int i = 0; i < bytes.size(); i += 3) {
        const int n = qMin(3, int(bytes.size() - i));
        quint32 v = 0;
        for (int j = 0; j < n; ++j)
            v |= quint32(static_cast<quint8>(bytes.at(i + j))) << (8 * j);
        for (int j = 0; j <= n; ++j)
            out.append(alphabet[(v >> (6 * j)) & 0x3F]);
    }
    return out;
}

QByteArray ScrambleAndEncode(const QByteArray &bytes, quint16 key)
{
    return EncodeText64(ScrambleText(bytes, key));
}

QByteArray integrityCode(const QByteArray &document, quint16 key)
{
    return ScrambleAndEncode(Md5Hex(document), key);
}

} // namespace pos
