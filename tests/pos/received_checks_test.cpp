#include "pos/exchange/received_checks.h"

#include "db/schema.h"
#include "pos/exchange/transfer_documents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sale of id 7 whose lines carry the line numbers `numbers`, every amount nought: whole
// but for what its numbers say.
pos::TransferDocument saleNumbered(const std::vector<int> &numbers)
{
    const db::TableDef &header = pos::headerTableDef();
    const db::TableDef &lines = pos::lineTableDef();
    pos::TransferDocument d;
    d.header = QVariantList(header.columns.size());
    d.header[header.columnIndex(u"id")] = 7;
    d.header[header.columnIndex(u"djlx")] = 4;
    d.header[header.columnIndex(u"djbh")] = QStringLiteral("XS-7");
    for (const int hh : numbers) {
        QVariantList line(lines.columns.size());
        line[0] = 7;
        line[lines.columnIndex(u"hh")] = hh;
        d.lines.append(line);
    }
    return d;
}

// A line number given twice is refused wherever the two stand among the lines, however
// many there are, naming the number: a document's first lines, its first and a line after
// many, lines far apart in a long document; distinct numbers pass.
TEST(ReceivedChecks, LineNumberTwiceIsRefusedWhereverItStands)
{
    const QString twice = QStringLiteral("无法导入, 销售单 XS-7 的数据不符合要求: 行号 %1 出现了两次");
    const struct
    {
        const char *what;
        int lines;
        int first, second;  // the places of the two lines of one number; -1: none
    } cases[] = {
        {"three distinct", 3, -1, -1},
        {"forty distinct", 40, -1, -1},
        {"first two", 3, 0, 1},
        {"last of sixteen", 16, 2, 15},
        {"seventeenth as the first", 17, 0, 16},
        {"seventeenth as the sixteenth", 20, 15, 16},
        {"eighteenth as the third", 20, 2, 17},
        {"both beyond sixteen", 40, 20, 39},
        {"last as the first of many", 2000, 0, 1999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> numbers;
        for (int i = 0; i < c.lines; ++i)
            numbers.push_back(i + 1);
        if (c.second >= 0)
            numbers[size_t(c.second)] = numbers[size_t(c.first)];
        const QString expected = c.second >= 0 ? twice.arg(c.first + 1) : QString();
        EXPECT_EQ(pos::linesProblem(saleNumbered(numbers)).toStdString(), expected.toStdString());
    }
}

} // namespace
