#pragma once

#include "pos/exchange/data_file_scan.h"
#include "pos/exchange/transfer_documents.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace pos {
class KnownOrigins;
}

namespace pos::detail {

// The values of rows of one table read from their bytes into their columns' types. A till's
// documents repeat most of their values (their codes, day, clerk, prices, the many left
// blank) document after document: the last few of each column are kept with what they read
// as, and a value of the same bytes takes that again, neither read nor stored anew.
class ColumnValues
{
public:
    using Span = std::pair<const char *, const char *>;

    explicit ColumnValues(const db::TableDef &table);
    // The values of a row in the table's column order into `row`; the first column whose
    // value does not stand in it, or -1.
    int read(const Span *values, QVariantList &row);

private:
    // Longer values are not kept: they are seldom the same twice.
    static constexpr int MaxKept = 30;
    static constexpr size_t Slots = 4;
    struct Kept
    {
        int size = -1;  // none kept
        char bytes[MaxKept];
        QVariant value;
    };
    struct Column
    {
        std::array<Kept, Slots> kept;
        size_t next = 0;
    };

    const db::TableDef &m_table;
    std::vector<Column> m_columns;
};

// A document of a data file in the export's layout read straight from its bytes, value by
// value into its columns' types, and handed to the reading's scan whole, as the XML reading
// would have read it: the same values, the same refusals, at the same point of the file.
class LayoutDocument
{
public:
    using Span = std::pair<const char *, const char *>;

    // `known`: the origins of the set the file goes to (nullptr: none), which tell a document
    // whose lines decide whether it is held.
    LayoutDocument(FileScan &scan, KnownOrigins *known);

    // An Invoice begins, its values given: the header's columns in table order, then from
    // `origin` on its origin attributes (OriginSiteID, OriginID and OriginBillNo first when
    // `received`). With `linesDecide` the set holds copies of its header: what is wrong with
    // it is told only once its lines tell that none of the copies is this document.
    void begin(const Span *values, int count, int origin, bool received, bool linesDecide);
    // An Item of it: the line table's columns in order.
    void line(const Span *values);
    // Its end, `content` the digest of all it stores and `lines` that of its lines where the
    // reading of its bytes worked them out (carried on the document): true when its lines
    // and that digest told it held (nothing taken).
    bool end(const std::optional<std::array<char, 16>> &content,
             const std::optional<std::array<char, 16>> &lines = std::nullopt);

private:
    // What is wrong with it, told at once or, while its lines decide, at its end.
    void fail(const QString &problem);
    // Its name as a refusal gives it, made only for a refusal.
    const QString &name();

    FileScan &m_scan;
    KnownOrigins *m_known;
    ColumnValues m_header, m_line;
    TransferDocument m_doc;
    QString m_name;  // name(), once made
    QString m_deferred;
    int m_lines = 0;
    bool m_reading = false;
    bool m_linesDecide = false;
    std::optional<documents::LinesDigest> m_digest;
};

} // namespace pos::detail
