#pragma once

#include "documents/received_documents.h"

#include <QByteArrayView>
#include <QString>

#include <array>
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
    documents::LinesDigest m_digest;
    std::string m_code;   // the code at hand, folded
    QString m_texts[4];   // the values of a line not written plainly
};

} // namespace pos::detail
