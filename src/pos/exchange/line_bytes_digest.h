#pragma once

#include "documents/received_documents.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <string>

namespace pos::detail {

// The digest of a document's lines (documents::LinesDigest) worked out on a data file's
// bytes as the export writes its Items: a code and numbers written plainly (ASCII, no
// reference) are read in place, without a string or a variant per value, the rest as the
// XML reader reads them; the digest is the one every reading of the same lines gives.
// Used again from document to document, its room kept.
class LineBytesDigest
{
public:
    // Adds a line from the bytes of its goods, quantity, price and amount values (each a
    // value as the export writes one, between its quotes); false when one is no value of
    // its column.
    bool add(QByteArrayView spbm, QByteArrayView sl, QByteArrayView dj, QByteArrayView je);
    std::array<char, 16> bytes() const { return m_digest.bytes(); }
    void clear() { m_digest.clear(); }

private:
    // A number of a column as written and as the column keeps it (none: not one of its
    // numbers). A till's lines repeat their quantities, prices and amounts: the last few of
    // each column are kept, and read again without being parsed again.
    struct Seen
    {
        bool used = false;
        std::string bytes;
        std::optional<double> kept;
    };
    // `text` of number column `i` as the column keeps it; nothing where it is none of its
    // numbers, or not written plainly (`plain` then false).
    std::optional<double> number(int i, QByteArrayView text, bool *plain);

    documents::LinesDigest m_digest;
    std::array<std::array<Seen, 4>, 3> m_seen;
    std::array<size_t, 3> m_next = {};
    std::string m_code;   // the code at hand, folded
    QString m_texts[4];   // the values of a line not written plainly
};

} // namespace pos::detail
