#include "pos/exchange/content_bytes_digest.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/transfer_documents.h"

#include "db/schema.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A row as a file writes it: the values named, by column, every other column empty.
using Row = std::map<std::string, QByteArray>;

std::vector<pos::detail::ContentBytesDigest::Span> spans(const db::TableDef &table,
                                                         const Row &row)
{
    static const QByteArray empty;
    std::vector<pos::detail::ContentBytesDigest::Span> out;
    for (const db::ColumnDef &c : table.columns) {
        const auto found = row.find(c.name.toLower().toStdString());
        const QByteArray &bytes = found == row.end() ? empty : found->second;
        out.emplace_back(bytes.constData(), bytes.constData() + bytes.size());
    }
    return out;
}

// The digest of the document as the reading of its bytes works it out; nothing when it
// refuses a value.
std::optional<std::array<char, 16>> byteDigest(pos::detail::ContentBytesDigest &digest,
                                               const Row &header, const std::vector<Row> &lines)
{
    digest.begin(spans(pos::headerTableDef(), header).data());
    for (const Row &line : lines)
        digest.line(spans(pos::lineTableDef(), line).data());
    return digest.end();
}

// A row read as the document's reading reads it, each value into its column; false when
// one is none of its column's.
bool readRow(const db::TableDef &table, const Row &row, QVariantList &out)
{
    for (const auto &[from, to] : spans(table, row)) {
        const db::ColumnDef &c = table.columns.at(out.size());
        bool read = false;
        std::optional<QVariant> v = pos::plainColumnValue(c, from, to, &read);
        if (!read)
            v = pos::columnValue(c, pos::detail::valueText(from, to));
        if (!v)
            return false;
        out << *v;
    }
    return true;
}

// The same as the document read whole gives it (what the import records for it), the
// document itself beside it; nothing when its reading refuses a value.
std::optional<std::array<char, 16>> fullDigest(const Row &header, const std::vector<Row> &lines,
                                               pos::TransferDocument *read = nullptr)
{
    pos::TransferDocument d;
    if (!readRow(pos::headerTableDef(), header, d.header))
        return std::nullopt;
    for (const Row &line : lines) {
        d.lines.append(QVariantList());
        if (!readRow(pos::lineTableDef(), line, d.lines.back()))
            return std::nullopt;
    }
    if (read)
        *read = d;
    const QByteArray hex = pos::contentDigestOf(d).toLatin1();
    std::array<char, 16> out;
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

Row sale(const char *djlx)
{
    return {{"id", "7"},          {"djlx", djlx},     {"djbh", "XS-2026-12-01-7"},
            {"rq", "2026-12-01"}, {"dwbm", "C01"},    {"ckbm", "01"},
            {"jsr", "E1"},        {"zy", "\xC3\xC5\xB5\xEA\xC1\xE3\xCA\xDB"},  // 门店零售
            {"je", "31.5"},       {"sfje", "31.5"},   {"ye", "0"},
            {"xjyhbm", "A1"},     {"zdr", "\xCA\xD5\xD2\xF8\xD4\xB1"},  // 收银员
            {"hcbz", "False"},    {"hcd", "False"},   {"djgs", "\xD7\xD4\xB6\xA8\xD2\xE5"}};
}

Row line(const char *hh, const char *spbm)
{
    return {{"id", "7"},    {"hh", hh},       {"spbm", spbm},  {"sl", "3"},
            {"dj", "3.5"},  {"je", "10.5"},   {"zk", "1"},     {"zkdj", "3.5"},
            {"zkje", "10.5"}, {"hsdj", "3.5"}, {"hsje", "10.5"}, {"cbjj", "2.25"}};
}

Row with(Row row, const Row &values)
{
    for (const auto &[name, value] : values)
        row[name] = value;
    return row;
}

// A document of a file read on its bytes gives the digest of all it stores that its reading
// whole gives, and refuses what that reading refuses, whatever the form of its values:
// written plainly, in GBK, with references, in forms no export writes, empty, beyond what a
// column holds; for every type a till sends. One digest is used again from document to
// document, as the scanning thread does.
TEST(ContentBytesDigest, GivesWhatTheDocumentReadWholeGives)
{
    const std::vector<Row> lines{line("1", "G1"), line("2", "G2"), line("3", "G3")};
    const struct
    {
        const char *what;
        Row header;
        std::vector<Row> lines;
        bool read;  // the reading whole takes it
    } cases[] = {
        {"a sale", sale("4"), lines, true},
        {"a sales return", sale("5"), lines, true},
        {"a retail bill", sale("7"), lines, true},
        {"a retail return", sale("8"), lines, true},
        {"no lines", sale("4"), {}, true},
        {"codes in other letters, with blanks",
         with(sale("4"), {{"dwbm", " c01 "}, {"jsr", "e1"}}),
         {with(line("1", " g1 "), {{"bz", "Note "}}), line("2", "g2")}, true},
        {"texts with references and GBK blanks",
         with(sale("4"), {{"zy", "A&amp;B&#32;"}, {"kh", "\xA1\xA1x"}}),
         {with(line("1", "G1"), {{"bz", "&#9;\xC9\xCC\xC6\xB7"}})}, true},
        {"numbers that round",
         with(sale("4"), {{"je", "31.499999"}, {"sfje", "-0.001"}}),
         {with(line("1", "G1"), {{"sl", "0.0000005"}, {"cbjj", "2.2500004"}, {"zk", "-0"},
                                 {"sll", "0.12345"}, {"zkje", "2.675"}})}, true},
        {"numbers and flags in forms no export writes",
         with(sale("4"), {{"je", "1e1"}, {"hcd", "1"}, {"djlx", "04"}}),
         {with(line("1", "G1"), {{"sl", "+5"}, {"dj", "3."}, {"hh", "&#49;"}})}, true},
        {"dates", with(sale("4"), {{"skrq", "2026-12-31"}}),
         {with(line("1", "G1"), {{"scrq", "2026-02-28"}})}, true},
        {"every value empty but its type", Row{{"djlx", "4"}}, {Row{}}, true},
        {"a code longer than its column", with(sale("4"), {{"dwbm", QByteArray(21, 'C')}}), lines,
         false},
        {"a goods code longer than its column", sale("4"),
         {line("1", "G1"), with(line("2", "G2"), {{"spbm", QByteArray(51, 'G')}})}, false},
        {"a date that is none", sale("4"), {with(line("1", "G1"), {{"scrq", "2026-02-30"}})},
         false},
        {"an amount beyond its column", with(sale("4"), {{"je", "10000000000000000"}}), lines,
         false},
        {"no number", sale("4"), {with(line("1", "G1"), {{"cbjj", "abc"}})}, false},
        {"no number where the digest leaves the column out", with(sale("4"), {{"sfje", "abc"}}),
         lines, false},
        {"a line's id that is none", sale("4"), {with(line("1", "G1"), {{"id", "x"}})}, false},
    };
    pos::detail::ContentBytesDigest digest;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::array<char, 16>> full = fullDigest(c.header, c.lines);
        ASSERT_EQ(full.has_value(), c.read);
        EXPECT_EQ(byteDigest(digest, c.header, c.lines), full);
    }

    // A copy that differs in any value the import stores is another document; one that
    // differs in what its later life changes where it was made, or in its id and number
    // here, or in the order of its lines, is not.
    const std::optional<std::array<char, 16>> genuine = byteDigest(digest, sale("4"), lines);
    ASSERT_TRUE(genuine);
    const std::vector<Row> reordered{lines.at(2), lines.at(0), lines.at(1)};
    EXPECT_EQ(byteDigest(digest, with(sale("4"), {{"id", "8"}, {"djbh", "X"}, {"sfje", "0"},
                                                   {"ye", "31.5"}, {"hcbz", "True"}}),
                         reordered),
              genuine);
    for (const auto &[name, value] : Row{{"zy", "x"}, {"ckbm", "02"}, {"rq", "2026-12-02"},
                                         {"kh", "K"}, {"skrq", "2026-12-01"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(byteDigest(digest, with(sale("4"), {{name, value}}), lines), genuine);
    }
    for (const auto &[name, value] : Row{{"bz", "x"}, {"cbjj", "2.26"}, {"ph", "P1"},
                                         {"scrq", "2026-12-01"}, {"hh", "4"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(byteDigest(digest, sale("4"), {with(line("1", "G1"), {{name, value}}),
                                                 lines.at(1), lines.at(2)}),
                  genuine);
    }
}

} // namespace
