#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pos {

// The integrity code of a POS data file: the MD5 digest of the document's bytes as 32
// lowercase hexadecimal digits, scrambled with a 16-bit key and written with the 3-to-4
// encoder, 43 characters in all.

// The key the scrambler starts from unless the settings name another.
constexpr quint16 DefaultIntegrityKey = 816;

QByteArray Md5Hex(const QByteArray &bytes);

// An MD5 digest taken a piece at a time, by the crypto library's own code: a file of years
// is hashed at the speed its bytes come from memory.
class Md5
{
public:
    Md5();
    ~Md5();
    Md5(const Md5 &) = delete;
    Md5 &operator=(const Md5 &) = delete;
    void addData(QByteArrayView bytes);
    // The 16 bytes of the digest of everything added; nothing is added after it.
    QByteArray result();

private:
    void *m_context;
    QByteArray m_result;
};

// Each byte is XOR-ed with the high byte of the running key; the key then moves on from
// the byte written, so that a change early in the text changes everything after it.
QByteArray ScrambleText(const QByteArray &bytes, quint16 key);

// Groups of three bytes, read little-endian, give four characters of the Base64 alphabet
// (bits 0-5 first); a last group of two bytes gives three, of one byte two; no filler.
QByteArray EncodeText64(const QByteArray &bytes);

QByteArray ScrambleAndEncode(const QByteArray &bytes, quint16 key);

// The code stored in a file whose document (without the code) is `document`.
QByteArray integrityCode(const QByteArray &document, quint16 key);

} // namespace pos
