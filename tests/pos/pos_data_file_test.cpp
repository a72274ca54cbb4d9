/*
 * Tests the till data file end to end: export it, verify it, import it, and stamp it as imported.
 * Each import test calls VerifyDataFile before ImportInvoices. A failed verification makes a later
 * import throw, and a passed one may keep the checked documents when setReceivingSet named the
 * target beforehand. resigned and setAttribute let a case alter the parsed document and sign it
 * again, so that a value fault is what gets reported rather than a code mismatch. The cases check
 * refusal messages, row counts in the receiving set, and the file's bytes afterwards.
 */
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"

#include "pos_test_documents.h"
#include "pos_data_file_fixture.h"
#include "db/account_set_store.h"
#include "db/schema.h"
#include "documents/invariant_checker.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using pos::TPosDataInExport;
namespace {

using filetest::documents;
using filetest::ExportTime;
using filetest::keptAs;
using filetest::NumbersInAnEmptySet;
using filetest::PosDataFileTest;
using filetest::readAll;
using filetest::writeAll;

TEST_F(PosDataFileTest, ImportGivesTheSameDocumentsOnceAndMarksTheFile)
{
    // Exports sales 11 and 12 and return 13 from the fixture's own set. The copy taken here still
    // carries the unimported mark, for the second and third imports below.
    const QString path = exportThree();
    const QByteArray before = readAll(path);
    writeAll(file(QStringLiteral("copy.xml")), before);

    // Target set that already has masters and one local sale, so the import has to avoid both its
    // id and its day's first number.
    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    // A different document under an id the file also holds is never overwritten: the
    // file's documents are kept under ids of the target's own.
    postest::insertSale(target.conn(), 13, 4, 1, QStringLiteral("本地单据"));

    // One importer object is used for both calls, so ImportInvoices runs on the state its own
    // VerifyDataFile left.
    TPosDataInExport importer(path);
    const auto v = importer.VerifyDataFile();
    ASSERT_TRUE(v.passed) << v.message.toStdString();
    EXPECT_EQ(v.siteId, QStringLiteral("S01"));
    // ExportTime carries milliseconds, so this compares the stored time to the millisecond.
    EXPECT_EQ(v.exportTime, ExportTime);
    EXPECT_FALSE(v.completed);
    // The renumbering list pairs each file number with its new number in file order. Sales and
    // returns count separately: the return still takes XT's number 1.
    const auto r = importer.ImportInvoices(target.conn());
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.skipped, 0);
    // Numbered as this set numbers them next: the local sale holds the day's first number.
    EXPECT_EQ(r.renumbered, QStringList({QStringLiteral("XS-2026-12-01-11 → XS-2026-12-01-2"),
                                         QStringLiteral("XS-2026-12-01-12 → XS-2026-12-01-3"),
                                         QStringLiteral("XT-2026-12-01-13 → XT-2026-12-01-1")}));
    // The stamp is the rewrite of the source file as completed; an empty stampError means it
    // succeeded.
    EXPECT_TRUE(r.stampError.isEmpty());

    // The imported documents take ids 14 to 16 in file order, after the local 13. keptAs rewrites
    // the source's header id, its number and each line's id column to match. documents blanks the
    // export mark on both sides.
    EXPECT_EQ(documents(target.conn(), QStringLiteral("id > 13")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {14, 15, 16},
                     {QStringLiteral("XS-2026-12-01-2"), QStringLiteral("XS-2026-12-01-3"),
                      QStringLiteral("XT-2026-12-01-1")}));
    // The local sale that shares id 13 with the file's return keeps its own memo.
    EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT zy FROM prindx WHERE id = 13")).toString(),
              QStringLiteral("本地单据"));
    // The line tables hold the local sale's lines beside the imported ones; djly counts 3,
    // matching the three inserted documents.
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 4);
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsthd")), 2);
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("djly")), 3);

    // The file now says it was imported, under a new code that still checks out.
    TPosDataInExport reread(path);
    // Read through a fresh importer, so the completed flag and new code come from the rewritten
    // bytes.
    const auto after = reread.VerifyDataFile();
    ASSERT_TRUE(after.passed) << after.message.toStdString();
    EXPECT_TRUE(after.completed);

    // A copy taken before the import inserts nothing: every origin is there.
    TPosDataInExport copy(file(QStringLiteral("copy.xml")));
    // The copy still verifies: its mark says not completed and its code is the original one.
    ASSERT_TRUE(copy.VerifyDataFile().passed);
    const auto second = copy.ImportInvoices(target.conn());
    // None inserted, all three skipped: the target already holds these origins, even though their
    // ids and numbers there differ.
    EXPECT_EQ(second.inserted, 0);
    EXPECT_EQ(second.skipped, 3);
    // The target keeps exactly the local sale and the three from the first import.
    EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 4);

    // The return arrives with its lines in the return line table.
    testsupport::AccountSet empty;
    // A set with masters but no documents, so ids start at 1 and numbers at each kind's first.
    postest::insertMasters(empty.conn());
    TPosDataInExport third(file(QStringLiteral("copy.xml")));
    ASSERT_TRUE(third.VerifyDataFile().passed);
    EXPECT_EQ(third.ImportInvoices(empty.conn()).inserted, 3);
    EXPECT_EQ(documents(empty.conn(), QStringLiteral("1 = 1")),
              keptAs(documents(conn(), QStringLiteral("1 = 1")), {1, 2, 3}, NumbersInAnEmptySet));
    // xsthd holds the return's lines, the same count the target got in its first import.
    EXPECT_EQ(postest::rowCount(empty.conn(), QStringLiteral("xsthd")), 2);
}

// Rewrites the file's document through `change` and signs it again with the right code,
// as a faulty writer that knows the key would.
QByteArray resigned(const QByteArray &bytes, const std::function<void(pos::XmlElement &)> &change)
{
    // Parses the whole file into a tree. An unreadable input records a test failure but does not
    // stop the helper.
    pos::XmlElement root;
    EXPECT_EQ(pos::readXmlDocument(bytes, &root), pos::XmlReadStatus::Ok);
    change(root);
    // The code is computed over the document written without its Hase element. Hase is then
    // appended to Info with that code, so the result checks out under the default key.
    pos::XmlElement *info = root.child(QStringLiteral("Info"));
    info->remove(QStringLiteral("Hase"));
    const QByteArray code = pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
    info->add(QStringLiteral("Hase"), QString::fromLatin1(code));
    return pos::writeXmlDocument(root);
}

std::function<void(pos::XmlElement &)> setAttribute(int line, const QString &name,
                                                    const QString &value)
{
    return [=](pos::XmlElement &root) {
        // Contents' first child is always the first exported document, sale XS-2026-12-01-11,
        // which every badValue message names.
        pos::XmlElement &invoice = root.child(QStringLiteral("Contents"))->children.front();
        pos::XmlElement &target = line < 0 ? invoice : invoice.children.at(line);
        target.setAttribute(name, value);
    };
}

TEST_F(PosDataFileTest, BadFilesAreRefusedWithNothingWritten)
{
    const QByteArray good = readAll(exportThree());
    // The GBK export decoded to text, so that the UTF-16 and UTF-8 cases hold the same characters
    // in another encoding.
    const QString utf8 = QStringDecoder("GBK").decode(good);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        // Each case is written to bad.xml, verified, and then checked for a refusal, a thrown
        // import, no rows and unchanged bytes.
        QString message;  // empty: any refusal
    };
    QByteArray changedChar = good;
    changedChar.replace("C01", "C02");
    QByteArray noHase = good;
    // Removes the whole Hase line: from its eight-space indent to past "</Hase>\r\n", whose length
    // is 7 plus 2, hence 9.
    noHase.replace(good.indexOf("        <Hase>"),
                   good.indexOf("</Hase>\r\n") + 9 - good.indexOf("        <Hase>"), "");
    const QString badValue = QStringLiteral("无法导入, 销售单 XS-2026-12-01-11 的数据不符合要求: ");
    const auto badColumn = [&](const QString &column, const QString &text, int line = 0) {
        return badValue + (line > 0 ? QStringLiteral("第 %1 行的 ").arg(line) : QString())
               + QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(column, text);
    };
    // Twenty-one characters are too many for djbh and OriginBillNo. When djbh itself is this
    // value, the message names the document by the new number, hence %1 twice.
    const QString longNumber(21, QLatin1Char('X'));
    // Where a relayed document was first made, beside its columns.
    const auto origin = [](const QString &site, const QString &id, const QString &number) {
        return [=](pos::XmlElement &root) {
            setAttribute(-1, QStringLiteral("OriginSiteID"), site)(root);
            if (!id.isNull())
                setAttribute(-1, QStringLiteral("OriginID"), id)(root);
            setAttribute(-1, QStringLiteral("OriginBillNo"), number)(root);
        };
    };
    // The malformed cases are refused by structure, encoding or code before any value is read. The
    // resigned ones carry a valid code, so each reaches the value or consistency check its message
    // names.
    const Case cases[] = {
        {"one character changed", changedChar, TPosDataInExport::Tampered},
        {"truncated", good.left(good.size() / 2), TPosDataInExport::BadStructure},
        {"cut before the last tag", good.left(good.size() - 4), TPosDataInExport::BadStructure},
        {"no integrity code", noHase, TPosDataInExport::BadStructure},
        {"empty", QByteArray(), TPosDataInExport::BadStructure},
        {"UTF-16", QStringEncoder(QStringEncoder::Utf16LE).encode(utf8), TPosDataInExport::NotGbk},
        {"UTF-8", utf8.toUtf8(), TPosDataInExport::NotGbk},
        {"bytes that are not GBK", QByteArray(good).replace("C01", "C\x81 "),
         TPosDataInExport::NotGbk},
        {"text longer than its column",
         resigned(good, setAttribute(-1, QStringLiteral("djbh"), longNumber)),
         QStringLiteral("无法导入, 销售单 %1 的数据不符合要求: djbh 的值 \"%1\" 无效或超出范围")
             .arg(longNumber)},
        {"amount that is not a number", resigned(good, setAttribute(-1, QStringLiteral("je"), "1,5")),
         badColumn(QStringLiteral("je"), QStringLiteral("1,5"))},
        {"quantity that is not finite", resigned(good, setAttribute(0, QStringLiteral("sl"), "1e999")),
         badColumn(QStringLiteral("sl"), QStringLiteral("1e999"), 1)},
        // Quantities hold 12 whole digits: beyond them the value is refused, never thrown.
        {"quantity of 1e12", resigned(good, setAttribute(1, QStringLiteral("sl"), "1e12")),
         badColumn(QStringLiteral("sl"), QStringLiteral("1e12"), 2)},
        {"quantity that rounds to 1e12",
         resigned(good, setAttribute(0, QStringLiteral("sl"), "999999999999.9999999")),
         badColumn(QStringLiteral("sl"), QStringLiteral("999999999999.9999999"), 1)},
        {"price of -1e15", resigned(good, setAttribute(0, QStringLiteral("dj"), "-1e15")),
         badColumn(QStringLiteral("dj"), QStringLiteral("-1e15"), 1)},
        {"amount beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("je"), "1e16")),
         badColumn(QStringLiteral("je"), QStringLiteral("1e16"), 1)},
        {"line number beyond its column",
         resigned(good, setAttribute(0, QStringLiteral("hh"), "40000")),
         badColumn(QStringLiteral("hh"), QStringLiteral("40000"), 1)},
        {"date that is no date", resigned(good, setAttribute(-1, QStringLiteral("rq"), "2026-13-01")),
         badColumn(QStringLiteral("rq"), QStringLiteral("2026-13-01"))},
        // A document without a date would show in no period; one at the far end stands for
        // "no end" in every period.
        {"no date", resigned(good, setAttribute(-1, QStringLiteral("rq"), QString())),
         badValue + QStringLiteral("单据日期为空")},
        {"date at the far end", resigned(good, setAttribute(-1, QStringLiteral("rq"), "9999-12-31")),
         badValue + QStringLiteral("单据日期 9999-12-31 超出范围")},
        {"flag that is no flag", resigned(good, setAttribute(-1, QStringLiteral("hcbz"), "vielleicht")),
         badColumn(QStringLiteral("hcbz"), QStringLiteral("vielleicht"))},
        // Sales, retail bills and their returns travel; a purchase or a receipt (which lies
        // between their numbers) does not.
        {"purchase", resigned(good, setAttribute(-1, QStringLiteral("djlx"), "1")),
         QStringLiteral("无法导入, 单据 XS-2026-12-01-11 的数据不符合要求: "
                        "单据类型 1 不是销售单、销售退货单、零售单或零售退货单")},
        {"receipt", resigned(good, setAttribute(-1, QStringLiteral("djlx"), "6")),
         QStringLiteral("无法导入, 单据 XS-2026-12-01-11 的数据不符合要求: "
                        "单据类型 6 不是销售单、销售退货单、零售单或零售退货单")},
        {"line of another document", resigned(good, setAttribute(1, QStringLiteral("id"), "12")),
         badValue + QStringLiteral("第 2 行属于另一张单据 (id 12)")},
        {"line number twice", resigned(good, setAttribute(1, QStringLiteral("hh"), "1")),
         badValue + QStringLiteral("行号 1 出现了两次")},
        {"origin without its id",
         resigned(good, origin(QStringLiteral("MD01"), QString(), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QString())},
        {"origin id that no set gives",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("0"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QStringLiteral("0"))},
        {"origin id that is no number",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("7x"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginID"), QStringLiteral("7x"))},
        {"origin site longer than its column",
         resigned(good, origin(QString(31, QLatin1Char('S')), QStringLiteral("7"), QStringLiteral("XS-1"))),
         badColumn(QStringLiteral("OriginSiteID"), QString(31, QLatin1Char('S')))},
        {"origin number longer than its column",
         resigned(good, origin(QStringLiteral("MD01"), QStringLiteral("7"), longNumber)),
         badColumn(QStringLiteral("OriginBillNo"), longNumber)},
        {"completed flag unreadable",
         resigned(good,
                  [](pos::XmlElement &root) {
                      // Completed must read as a flag. Any other text is a structural fault, not a
                      // value fault.
                      root.child(QStringLiteral("Info"))->child(QStringLiteral("Completed"))->text =
                          QStringLiteral("Maybe");
                  }),
         TPosDataInExport::BadStructure},
        {"other root", QByteArray(good).replace("POSDATA>", "POSDATX>"),
         TPosDataInExport::BadStructure},
        // Whole whatever its code says: a code anyone can recompute proves nothing.
        {"one id twice",
         resigned(good,
                  [](pos::XmlElement &root) {
                      // Appends a copy of the first Invoice, so id 11 appears twice within one
                      // file.
                      pos::XmlElement &contents = *root.child(QStringLiteral("Contents"));
                      contents.children.push_back(contents.children.front());
                  }),
         badValue + QStringLiteral("id 11 在文件中出现了两次")},
        {"amount other than its lines'", resigned(good, setAttribute(-1, QStringLiteral("je"), "99")),
         badValue + QStringLiteral("金额 99.00 不等于各行含税金额之和 21.00")},
        {"line amount other than quantity times price",
         resigned(good, setAttribute(0, QStringLiteral("je"), "11")),
         badValue + QStringLiteral("第 1 行的金额 11.00 不等于数量乘单价")},
        {"line total other than its amount and tax",
         resigned(good, setAttribute(1, QStringLiteral("hsje"), "12")),
         badValue + QStringLiteral("第 2 行的含税金额 12.00 不等于折后金额加税额")},
        {"open amount beyond amount less paid",
         resigned(good, setAttribute(-1, QStringLiteral("ye"), "3")),
         badValue + QStringLiteral("未结金额 3.00 不在 0 与金额减已付金额 0.00 之间")},
        {"open amount below nothing",
         resigned(good,
                  [](pos::XmlElement &root) {
                      // With sfje 1, amount less paid is 21.00 - 1 = 20.00. So ye -1 falls below
                      // the range of 0 to 20.00. The case above uses the export's paid amount,
                      // where that bound is 0.00.
                      setAttribute(-1, QStringLiteral("sfje"), QStringLiteral("1"))(root);
                      setAttribute(-1, QStringLiteral("ye"), QStringLiteral("-1"))(root);
                  }),
         badValue + QStringLiteral("未结金额 -1.00 不在 0 与金额减已付金额 20.00 之间")},
        {"nested 20,000 levels deep",
         QByteArray(good).replace("<Contents>", "<Contents>" + QByteArray("<a>").repeated(20000)),
         TPosDataInExport::BadStructure},
        {"200,000 nested elements",
         "<?xml version=\"1.0\"?>\r\n<POSDATA>" + QByteArray("<b x=\"1\">").repeated(200000),
         TPosDataInExport::BadStructure},
    };

    // One target without masters serves every case: each refusal must come before any lookup or
    // write, so the counts stay 0 throughout.
    testsupport::AccountSet target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("bad.xml"));
        writeAll(path, c.bytes);
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        EXPECT_FALSE(v.passed);
        if (!c.message.isEmpty())
            EXPECT_EQ(v.message, c.message);
        else
            EXPECT_FALSE(v.message.isEmpty());
        // An import after a failed verification throws std::logic_error instead of reading the
        // file.
        EXPECT_THROW(importer.ImportInvoices(target.conn()), std::logic_error);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 0);
        EXPECT_EQ(readAll(path), c.bytes) << "a refused file is left as it was";
    }

    // No size is refused as such: a file of 65 MB is refused by what it holds, here the
    // zero bytes after the document's end.
    {
        // resize pads the good export with zero bytes up to 65 MB, so everything past the
        // document's end is NUL.
        const QString path = file(QStringLiteral("huge.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
        ASSERT_TRUE(f.resize(65LL * 1024 * 1024));
        f.close();
        TPosDataInExport importer(path);
        // The refusal is for encoding, not size: a NUL is no GBK text.
        EXPECT_EQ(importer.VerifyDataFile().message, TPosDataInExport::NotGbk);
        EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
    }

    // A file written under another integrity key does not check out under the default.
    TPosDataInExport missing(file(QStringLiteral("missing.xml")));
    // missing.xml is never written, so this verifies a file that does not exist and expects
    // BadStructure.
    EXPECT_EQ(missing.VerifyDataFile().message, TPosDataInExport::BadStructure);
}

// What the import looks up in the receiving set: a file whose code checks out is still
// refused, naming the document and the code, with nothing written.
TEST_F(PosDataFileTest, CodesTheReceivingSetLacksRefuseTheFile)
{
    // Each case alters the export and signs it again, so verification without a set passes and
    // only the import's lookups in the target refuse the file.
    const QByteArray good = readAll(exportThree());
    const QString prefix = QStringLiteral("无法导入, 销售单 XS-2026-12-01-11 的数据不符合要求: ");
    struct Case
    {
        const char *what;
        std::function<void(pos::XmlElement &)> change;
        // The message is compared with refused, whose exact wording, including its punctuation, is
        // part of the check.
        QString message;  // empty: imported
    };
    const Case cases[] = {
        {"unknown partner", setAttribute(-1, QStringLiteral("dwbm"), QStringLiteral("NOPE")),
         prefix + QStringLiteral("单位编码“NOPE”不存在。")},
        {"unknown warehouse", setAttribute(-1, QStringLiteral("ckbm"), QStringLiteral("NOPE03")),
         prefix + QStringLiteral("仓库编码“NOPE03”不存在。")},
        {"unknown handler", setAttribute(-1, QStringLiteral("jsr"), QStringLiteral("E9")),
         prefix + QStringLiteral("经手人编码“E9”不存在。")},
        {"unknown account", setAttribute(-1, QStringLiteral("xjyhbm"), QStringLiteral("A9")),
         prefix + QStringLiteral("账户编码“A9”不存在。")},
        {"unknown department", setAttribute(-1, QStringLiteral("bmbm"), QStringLiteral("D9")),
         prefix + QStringLiteral("部门编码“D9”不存在。")},
        {"unknown member card", setAttribute(-1, QStringLiteral("kh"), QStringLiteral("K9")),
         prefix + QStringLiteral("会员卡号“K9”不存在。")},
        {"unknown goods", setAttribute(1, QStringLiteral("spbm"), QStringLiteral("G9")),
         prefix + QStringLiteral("G9商品编码不存在。")},
        {"codes spelled in another case", setAttribute(-1, QStringLiteral("dwbm"), QStringLiteral("c01")),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh target per case, so a refusal is seen against empty tables and an acceptance
        // against ids starting at 1.
        const QByteArray bytes = resigned(good, c.change);
        const QString path = file(QStringLiteral("codes.xml"));
        writeAll(path, bytes);
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        // Verification here has no receiving set, so codes are not looked up yet.
        ASSERT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(target.conn());
        EXPECT_EQ(r.refused, c.message);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.inserted, 3);
            // The lowercase c01 matched, and the set's own spelling C01 is what was stored.
            EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT dwbm FROM prindx WHERE id = 1"))
                          .toString(),
                      QStringLiteral("C01"));
        } else {
            EXPECT_EQ(r.inserted, 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("xsd")), 0);
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("djly")), 0);
            EXPECT_EQ(readAll(path), bytes) << "a refused file is left as it was";
            // After a refusal the target passes every check of checkInvariants, so no partial
            // document is left behind.
            EXPECT_EQ(
                documents::checkInvariants(target.conn()).join(QLatin1Char('\n')).toStdString(),
                "");
        }
    }
}

// A file in the export's layout is checked a few pieces ahead of the reading: a reading that
// ends at the head still ends at once, with the file's real fault, however much of the
// file was checked ahead.
TEST_F(PosDataFileTest, ReadingEndedAtTheHeadOfALargeFileEndsAtOnce)
{
    const QString path = file(QStringLiteral("large.xml"));
    // A file of over 40 MB whose site code lies in the first 4 KB, so its one fault sits in the
    // head.
    ASSERT_TRUE(testsupport::writeTillFile(path, QStringLiteral("MD01"), 1, 50000, 3));
    QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 40 << 20);
    const qsizetype site = bytes.indexOf("MD01");
    ASSERT_GT(site, 0);
    ASSERT_LT(site, 4096);
    // Turns "MD01" into "MD", NUL, "1".
    bytes[site + 2] = 0;  // no GBK text holds a NUL
    writeAll(path, bytes);
    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    TPosDataInExport importer(path);
    // Verifying on a set makes the reader also check ahead and keep documents. The fault must
    // still be reported as NotGbk.
    importer.setReceivingSet(&target.conn());
    EXPECT_EQ(importer.VerifyDataFile().message, TPosDataInExport::NotGbk);
}

// The import reads the file again: one changed after it was verified is refused whole.
TEST_F(PosDataFileTest, FileChangedAfterItsVerificationIsRefused)
{
    const QString path = exportThree();
    const QByteArray good = readAll(path);
    testsupport::AccountSet target;
    postest::insertMasters(target.conn());
    const std::pair<const char *, QByteArray> changes[] = {
        {"a character", QByteArray(good).replace("C01", "C02")},
        {"a document whole but not its code",
         resigned(good, setAttribute(-1, QStringLiteral("zy"), QStringLiteral("改过")))},
        {"the site", resigned(good, [](pos::XmlElement &root) {
             root.child(QStringLiteral("Info"))->child(QStringLiteral("SiteID"))->text =
                 QStringLiteral("S02");
         })},
    };
    // Verified on its own, or on the set it is for (which keeps the new documents for the
    // import): either way the import reads what the file is now.
    for (const bool onTheSet : {false, true}) {
        for (const auto &[what, changed] : changes) {
            SCOPED_TRACE(std::string(what) + (onTheSet ? ", verified on the set" : ""));
            // Each pass starts from the good bytes, since the previous pass left the changed ones
            // in place.
            writeAll(path, good);
            TPosDataInExport importer(path);
            if (onTheSet)
                importer.setReceivingSet(&target.conn());
            ASSERT_TRUE(importer.VerifyDataFile().passed);
            // The file is changed after verification passed. The import must read it again, not
            // trust what verification saw or kept.
            writeAll(path, changed);
            const auto r = importer.ImportInvoices(target.conn());
            EXPECT_FALSE(r.refused.isEmpty());
            EXPECT_EQ(r.inserted, 0);
            // The same target serves every pass, so each refusal must leave it with no documents
            // at all.
            EXPECT_EQ(postest::rowCount(target.conn(), QStringLiteral("prindx")), 0);
            // The changed file is not stamped.
            EXPECT_EQ(readAll(path), changed);
        }
    }
    // Unchanged, the import on the set stores what the verification kept, and marks the file.
    writeAll(path, good);
    TPosDataInExport importer(path);
    importer.setReceivingSet(&target.conn());
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto r = importer.ImportInvoices(target.conn());
    EXPECT_EQ(r.refused.toStdString(), "");
    EXPECT_EQ(r.inserted, 3);
    TPosDataInExport marked(path);
    // The file now reads as completed.
    EXPECT_TRUE(marked.VerifyDataFile().completed);
}

// The file marked imported is the file verified with its mark and new code, byte for byte
// past its head, whether it is imported into the set it was verified for (from what the
// verification kept) or into another (read again).
TEST_F(PosDataFileTest, FileVerifiedForASetIsMarkedWholeWhereverItIsImported)
{
    const QString path = exportThree();
    const QByteArray good = readAll(path);
    // Everything from Contents on; only the head with Completed and Hase may change when the file
    // is marked.
    const auto body = [](const QByteArray &bytes) { return bytes.mid(bytes.indexOf("    <Contents>")); };
    for (const bool intoAnother : {false, true}) {
        SCOPED_TRACE(intoAnother ? "into another set" : "into the set it was verified for");
        writeAll(path, good);
        // Fresh sets each pass, so the second pass does not find the first pass's documents.
        testsupport::AccountSet verifiedFor, another;
        postest::insertMasters(verifiedFor.conn());
        postest::insertMasters(another.conn());
        TPosDataInExport importer(path);
        importer.setReceivingSet(&verifiedFor.conn());
        ASSERT_TRUE(importer.VerifyDataFile().passed);
        // Imports into the set the file was verified for, or into another whose masters match but
        // which verification never saw.
        const auto r = importer.ImportInvoices(intoAnother ? another.conn() : verifiedFor.conn());
        EXPECT_EQ(r.refused.toStdString(), "");
        EXPECT_EQ(r.stampError.toStdString(), "");
        EXPECT_EQ(r.inserted, 3);
        const QByteArray marked = readAll(path);
        // "False" becomes "True", one byte shorter. The new Hase must be the same length as the
        // old one.
        EXPECT_EQ(marked.size(), good.size() - 1);  // "False" is "True"
        EXPECT_EQ(body(marked), body(good));
        TPosDataInExport reread(path);
        const auto v = reread.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        EXPECT_TRUE(v.completed);
    }
}

// A till's file that repeats a sale the set holds, beside two new documents: laid out as the
// export writes it, with an Invoice's attributes in another order, or with an element over
// two lines, it imports the same documents.
TEST_F(PosDataFileTest, FilesInAnotherLayoutImportTheSameDocuments)
{
    // The till's earlier file: the first of the sales alone, from the same till's set.
    testsupport::AccountSet earlier;
    // The earlier set shares the fixture set's identity, so its sale 11 counts as the same origin
    // as the file's sale 11.
    postest::setIdentity(earlier.conn(), db::accountSetIdentity(conn()));
    postest::insertSale(earlier.conn(), 11);
    const QString first = file(QStringLiteral("first.xml"));
    ASSERT_EQ(TPosDataInExport(first).ExportInvoices(earlier.conn(), QStringLiteral("S01"), ExportTime).documents,
              1);
    const QByteArray good = readAll(exportThree());
    // These substrings must exist so that each replacement below really changes the bytes, which
    // 922 also checks.
    ASSERT_TRUE(good.contains(" id=\"11\" djlx=\"4\""));
    ASSERT_TRUE(good.contains("\" djbh=\"XS-2026-12-01-12\""));
    const std::pair<const char *, QByteArray> layouts[] = {
        {"the export's", good},
        {"attributes of the held sale in another order",
         postest::resignedBytes(QByteArray(good).replace(" id=\"11\" djlx=\"4\"", " djlx=\"4\" id=\"11\""))},
        {"a new sale's Invoice over two lines",
         postest::resignedBytes(QByteArray(good).replace("\" djbh=\"XS-2026-12-01-12\"",
                                                "\"\r\n            djbh=\"XS-2026-12-01-12\""))},
        {"a line over two lines",
         postest::resignedBytes(QByteArray(good).replace("\" spbm=\"G2\"", "\"\r\n spbm=\"G2\""))},
    };
    std::optional<QVector<pos::TransferDocument>> expected;
    for (const auto &[what, bytes] : layouts) {
        SCOPED_TRACE(what);
        if (std::string(what) != "the export's") {
            ASSERT_NE(bytes, good);
        }
        testsupport::AccountSet target;
        postest::insertMasters(target.conn());
        // Each target first receives sale 11 from the earlier file, so the layout file repeats one
        // document and brings two new ones.
        TPosDataInExport before(first);
        ASSERT_TRUE(before.VerifyDataFile().passed);
        ASSERT_EQ(before.ImportInvoices(target.conn()).inserted, 1);

        const QString path = file(QStringLiteral("layout.xml"));
        writeAll(path, bytes);
        // The first pass, verified on the set, inserts the two new documents. The second, without
        // the set, reads the file again, which that import has since marked, and finds all three
        // held.
        for (const bool onTheSet : {true, false}) {
            TPosDataInExport importer(path);
            if (onTheSet)
                importer.setReceivingSet(&target.conn());
            const auto v = importer.VerifyDataFile();
            ASSERT_TRUE(v.passed) << v.message.toStdString();
            const auto r = importer.ImportInvoices(target.conn());
            EXPECT_EQ(r.refused.toStdString(), "");
            EXPECT_TRUE(r.stampError.isEmpty()) << r.stampError.toStdString();
            // The second import finds everything held.
            EXPECT_EQ(r.inserted, onTheSet ? 2 : 0);
            EXPECT_EQ(r.skipped, onTheSet ? 1 : 3);
            // A fresh importer reads the stamp the import just wrote.
            EXPECT_TRUE(TPosDataInExport(path).VerifyDataFile().completed);
        }
        const QVector<pos::TransferDocument> docs = documents(target.conn(), QStringLiteral("1 = 1"));
        EXPECT_EQ(docs.size(), 3);
        // The first layout sets the expected documents, and every later layout must give equal
        // ones.
        if (!expected)
            expected = docs;
        EXPECT_EQ(docs, *expected);
    }
}

TEST_F(PosDataFileTest, IntegrityKeyIsASetting)
{
    postest::insertSale(conn(), 21);
    // The exporter signs with key 4711 instead of DefaultIntegrityKey.
    TPosDataInExport exporter(file(QStringLiteral("k.xml")), 4711);
    ASSERT_EQ(exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime).documents, 1);
    // Under the default key the same bytes read as altered, not as malformed.
    EXPECT_EQ(TPosDataInExport(file(QStringLiteral("k.xml"))).VerifyDataFile().message,
              TPosDataInExport::Tampered);
    EXPECT_TRUE(TPosDataInExport(file(QStringLiteral("k.xml")), 4711).VerifyDataFile().passed);
}

TEST(PosDataFileName, XmlIsAppendedOnce)
{
    // A name already ending in .xml, in either case, is kept. Any other ending, even .xml.bak,
    // gets .xml appended.
    const std::pair<QString, QString> cases[] = {
        {"/tmp/a", "/tmp/a.xml"},
        {"/tmp/a.xml", "/tmp/a.xml"},
        {"/tmp/a.XML", "/tmp/a.XML"},
        {"/tmp/a.xml.bak", "/tmp/a.xml.bak.xml"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPosDataInExport::exportFileName(c.first), c.second);
}

} // namespace
