#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/line_bytes_digest.h"
#include "pos/exchange/transfer_documents.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

using Line = std::array<QByteArray, 4>;  // goods, quantity, price, amount as a file writes them

// The digest of `lines` as the byte reading works it out; nothing when it refuses a line.
std::optional<std::array<char, 16>> byteDigest(pos::detail::LineBytesDigest &digest,
                                               const std::vector<Line> &lines)
{
    digest.clear();
    for (const Line &l : lines) {
        if (!digest.add(l[0], l[1], l[2], l[3]))
            return std::nullopt;
    }
    return digest.bytes();
}

// The same as the full reading works it out: each value as the XML reader gives it.
std::optional<std::array<char, 16>> fullDigest(const std::vector<Line> &lines)
{
    documents::LinesDigest digest;
    for (const Line &l : lines) {
        QString texts[4];
        for (int i = 0; i < 4; ++i)
            texts[i] = pos::detail::valueText(l[size_t(i)].constData(),
                                              l[size_t(i)].constData() + l[size_t(i)].size());
        if (!pos::addLineTexts(digest, texts[0], texts[1], texts[2], texts[3]))
            return std::nullopt;
    }
    return digest.bytes();
}

// The lines of a held document read on the file's bytes give the digest the full reading
// gives, and refuse what it refuses, whatever the form of their values: written plainly, in
// GBK, with references, in forms no export writes, beyond what a column holds. One digest
// is used again from document to document, as the reader does.
TEST(LineBytesDigest, GivesWhatTheFullReadingGives)
{
    const QByteArray gbkGoods = "\xC9\xCC\xC6\xB7";  // 商品
    const QByteArray longCode(51, 'A');
    const struct
    {
        const char *what;
        std::vector<Line> lines;
        bool read;  // the full reading takes them
    } cases[] = {
        {"a sale of three lines", {{"G1", "3", "3.5", "10.5"}, {"G2", "1", "2", "2"}, {"G3", "2", "0.5", "1"}}, true},
        {"codes in small letters, with blanks", {{" g1 ", "3", "3.5", "10.5"}, {"g2", "1", "2", "2"}}, true},
        {"numbers that round", {{"AbC-01", "0.0000005", "2.675", "-2.675"}}, true},
        {"noughts with a sign", {{"G1", "-0", "-0.0", "-0.001"}}, true},
        {"a code in GBK", {{gbkGoods, "3", "3.5", "10.5"}}, true},
        {"a code with a reference", {{"A&amp;B", "3", "3.5", "10.5"}}, true},
        {"a blank written as a reference", {{"&#32;G1&#9;", "3", "3.5", "10.5"}}, true},
        {"a number written as a reference", {{"G1", "&#51;", "3.5", "10.5"}}, true},
        {"numbers no export writes", {{"G1", "1e3", "+5", "3."}}, true},
        {"empty values", {{"", "", "", ""}}, true},
        {"sixteen digits", {{"G1", "123456.7890123456", "0.1234567890123456", "1234567890123.456"}}, true},
        {"full-width digits", {{"G1", "\xA3\xB3", "3.5", "10.5"}}, false},
        {"a code longer than its column", {{longCode, "3", "3.5", "10.5"}}, false},
        {"a quantity beyond its column", {{"G1", "1000000000000", "3.5", "10.5"}}, false},
        {"an amount beyond its column", {{"G1", "3", "3.5", "10000000000000000"}}, false},
        {"no number", {{"G1", "abc", "3.5", "10.5"}}, false},
        {"a line refused after one read", {{"G1", "3", "3.5", "10.5"}, {"G2", "x", "2", "2"}}, false},
        {"no lines", {}, true},
    };
    pos::detail::LineBytesDigest digest;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::array<char, 16>> full = fullDigest(c.lines);
        ASSERT_EQ(full.has_value(), c.read);
        EXPECT_EQ(byteDigest(digest, c.lines), full);
    }
    // The one digest of a document wherever it is kept: the copy the set stored from its
    // values gives it too.
    documents::LinesDigest stored;
    stored.add(QStringLiteral("G1"), 3, 3.5, 10.5);
    stored.add(QStringLiteral("G2"), 1, 2, 2);
    EXPECT_EQ(byteDigest(digest, {{"g2", "1", "2.000", "2"}, {"G1 ", "3.0", "3.5", "10.50"}}),
              stored.bytes());
}

} // namespace
