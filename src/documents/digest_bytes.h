#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <string>
#include <vector>

// What the digests an origin keeps of a document (its lines, all it stores) share.
namespace documents::detail {

// `lines` in the order of their bytes, a line that begins another first: where lines stand in
// a document tells nothing.
void sortByBytes(std::vector<QByteArrayView> &lines);
// The first 16 bytes of the SHA-256 of `data`. The algorithm is looked up once and a context
// kept per thread: looking them up again for each of a year's documents would cost more
// than their digests.
std::array<char, 16> digestHead(const std::string &data);
// `bytes` as lower-case hex, as the origins keep them.
QString hexOf(const std::array<char, 16> &bytes);
// The 16 bytes a digest of 32 lower-case hex digits (hexOf) writes; false for any other text
// (an origin recorded before a digest was kept keeps none).
bool bytesOfHex(QByteArrayView hex, std::array<char, 16> &bytes);
bool bytesOfHex(QStringView hex, std::array<char, 16> &bytes);

} // namespace documents::detail
