#pragma once

#include <QByteArray>

namespace pos {

// The integrity code of a POS data file: the MD5 digest of the document's bytes as 32
// lowercase hexadecimal digits, scrambled with a 16-bit key and written with the 3-to-4
// encoder, 43 characters in all.

// The key the scrambler starts from unless the settings name another.
constexpr quint16 DefaultIntegrityKey = 816;

QByteArray Md5Hex(const QByteArray &bytes);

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
