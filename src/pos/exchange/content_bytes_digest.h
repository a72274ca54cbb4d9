#pragma once

#include "documents/received_documents.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db {
struct ColumnDef;
}

namespace pos::detail {

// The digest of all a document stores (documents::contentDigestOf) worked out on a data
// file's bytes as the export writes its Invoices and Items, value by value as the document's
// reading takes each into its column (plainColumnValue, else columnValue of its text): the
// digest the document read whole gives, without its values made. Used again from document to
// document, its room kept.
class ContentBytesDigest
{
public:
    using Span = std::pair<const char *, const char *>;

    ContentBytesDigest();
    // A document begins: its Invoice's values, the header's columns in table order first.
    void begin(const Span *values);
    // An Item of it: the line table's columns in order.
    void line(const Span *values);
    // The digest of the document; nothing where one of its values was none of its column's.
    std::optional<std::array<char, 16>> end() const;

private:
    // A value of a column read before: whether it is one of the column's, and what the
    // digest takes in for it (its entry, ContentDigest::appendEntry).
    struct Seen
    {
        bool used = false;
        bool read = false;
        std::string bytes;
        std::string entry;
    };
    struct Column
    {
        const db::ColumnDef *column;
        QByteArray name;    // in small letters
        bool counts;        // not left out of the digest
        std::string empty;  // the entry of an empty value
        // A till repeats its values column by column (its prices, its memo, its clerk,
        // the line numbers): the last few each column read are kept, with their entries,
        // which are taken in again without being made again.
        std::array<Seen, 4> seen = {};
        size_t next = 0;
    };
    bool add(Column &c, const Span &value);
    // The form of `value` in the digest, into m_value; false when it is none of the column's.
    bool form(const db::ColumnDef &column, const Span &value);

    std::vector<Column> m_header;
    std::vector<Column> m_line;
    int m_djlx = -1;  // the header's djlx column
    documents::ContentDigest m_digest;
    QByteArray m_lineTable;  // in small letters, of the documents of type m_lineTableOf
    int m_lineTableOf = 0;
    std::string m_value;
    bool m_ok = false;
};

} // namespace pos::detail
