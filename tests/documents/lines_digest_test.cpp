#include "documents/received_documents.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Line
{
    const char *spbm;
    double sl, dj, je;
};

QString digestOf(const std::vector<Line> &lines)
{
    documents::LinesDigest digest;
    for (const Line &l : lines)
        digest.add(QString::fromUtf8(l.spbm), l.sl, l.dj, l.je);
    return digest.result();
}

// Two copies of one document give one digest wherever they are kept (lines in another
// order, a code spelt in another case, a number with a binary residue); a document of
// other goods, quantities, prices or amounts gives another.
TEST(LinesDigest, CopiesAgreeAndOtherLinesDiffer)
{
    const std::vector<Line> sale{{"G1", 3, 3.5, 10.5}, {"G2", 1, 2, 2}};
    const QString digest = digestOf(sale);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(digest).hasMatch())
        << digest.toStdString();
    const struct
    {
        const char *what;
        std::vector<Line> lines;
        bool same;
    } cases[] = {
        {"the same", {{"G1", 3, 3.5, 10.5}, {"G2", 1, 2, 2}}, true},
        {"lines in another order", {{"G2", 1, 2, 2}, {"G1", 3, 3.5, 10.5}}, true},
        {"codes in another case, with blanks", {{"g1 ", 3, 3.5, 10.5}, {" G2", 1, 2, 2}}, true},
        {"binary residues", {{"G1", 3.0000000000001, 3.5, 10.500000000001}, {"G2", 1, 2, 2}}, true},
        {"other goods", {{"G3", 3, 3.5, 10.5}, {"G2", 1, 2, 2}}, false},
        {"another quantity", {{"G1", 2, 3.5, 10.5}, {"G2", 1, 2, 2}}, false},
        {"another price", {{"G1", 3, 3.6, 10.5}, {"G2", 1, 2, 2}}, false},
        {"another amount", {{"G1", 3, 3.5, 10.51}, {"G2", 1, 2, 2}}, false},
        {"a line less", {{"G1", 3, 3.5, 10.5}}, false},
        {"a line twice", {{"G1", 3, 3.5, 10.5}, {"G2", 1, 2, 2}, {"G2", 1, 2, 2}}, false},
        {"quantity and price swapped", {{"G1", 3.5, 3, 10.5}, {"G2", 1, 2, 2}}, false},
        {"no lines", {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(digestOf(c.lines) == digest, c.same) << c.what;
    EXPECT_EQ(digestOf({{"G1", -0.0, 0, -0.0}}), digestOf({{"G1", 0, 0, 0}}));
    // Codes folded whatever they are made of: blanks of other than ASCII around one, letters
    // of other than ASCII, a code longer than most.
    const std::string longCode(80, 'K');
    const std::string longFolded(80, 'k');
    const struct
    {
        const char *a, *b;
    } spellings[] = {
        {"\u3000G1\t", "g1"},
        {"\u00a0G1", "g1"},
        {"\u00c4PFEL", "\u00e4pfel"},
        {"g\u00c41 ", " G\u00e41"},
        {longCode.c_str(), longFolded.c_str()},
    };
    for (const auto &c : spellings)
        EXPECT_EQ(digestOf({{c.a, 1, 2, 2}}), digestOf({{c.b, 1, 2, 2}})) << c.a;
}

// The digests the sets keep stay what they were whoever works them out: the digest of a
// sale's lines is fixed, and a code already folded (addFolded) and a digest used again after
// clear() give the same.
TEST(LinesDigest, KeptDigestsNeverChange)
{
    const QString kept = QStringLiteral("7dd946fe1f44f7b4f68c7be70bb2367d");
    EXPECT_EQ(digestOf({{"G1", 3, 3.5, 10.5}, {"G2", 1, 2, 2}}), kept);
    documents::LinesDigest digest;
    digest.add(QStringLiteral("other"), 1, 1, 1);
    digest.clear();
    digest.addFolded("g2", 1, 2, 2);
    digest.addFolded("g1", 3, 3.5, 10.5);
    EXPECT_EQ(digest.result(), kept);
    const std::array<char, 16> bytes = digest.bytes();
    EXPECT_EQ(QByteArray(bytes.data(), 16).toHex(), kept.toLatin1());
}

} // namespace
