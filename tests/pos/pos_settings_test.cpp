/*
 * Checks the till's settings and the small text helpers they depend on: drawer-code parsing,
 * comma-separated line lists and action-key matching. The fixture gives each test an empty
 * temporary folder, so the settings file starts out absent. Each test builds PosSettings from that
 * path, reads the parsed fields and problems(), and calls save(). It then inspects the GBK bytes
 * on disk or loads a second PosSettings from them. A settings object is always saved inside an
 * inner block before the next one reads the same file.
 */
#include "pos/pos_settings.h"

#include "core/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pos::PosSettings;

// Returns an empty array when the file cannot be opened, so a save that wrote nothing shows up as
// missing text rather than an error here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper: a failed open leaves the calling
// test running with no file written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(PosDrawerCode, BytesOfTheCodeText)
{
    struct Case
    {
        const char *text;
        QByteArray bytes;
    };
    // The text is decimal numbers separated by commas. Blanks and empty fields are skipped, so "
    // 27 , 112 ,, 48 " gives 1b 70 30. A leading zero is still decimal ("07" gives 07). Any entry
    // that is not a whole number empties the whole result. An out-of-range value keeps its low
    // byte: 256 gives 00, 257 gives 01 and -1 gives ff.
    const Case cases[] = {
        {"27,112,0,60,255", QByteArray::fromHex("1b70003cff")},
        {"27,112,07", QByteArray::fromHex("1b7007")},
        {" 27 , 112 ,, 48 ", QByteArray::fromHex("1b7030")},
        {"27,112,x", QByteArray()},
        {"27,1.5", QByteArray()},
        {"", QByteArray()},
        {"   ", QByteArray()},
        {"256,257,-1", QByteArray::fromHex("0001ff")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pos::drawerCodeBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

TEST(PosCommaText, SplitsAndJoinsLines)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // A comma ends a line, quotes keep commas and blanks inside one line, a doubled quote stands
    // for one quote, and two commas in a row give an empty line. A null text gives no lines at
    // all.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("欢迎光临,谢谢惠顾"), {QStringLiteral("欢迎光临"), QStringLiteral("谢谢惠顾")}},
        {QStringLiteral("\"欢迎 光临\",\"a,b\""), {QStringLiteral("欢迎 光临"), QStringLiteral("a,b")}},
        {QStringLiteral("\"say \"\"hi\"\"\""), {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pos::splitCommaText(c.text), c.lines) << c.text.toStdString();
        // A round trip must return the same list, so joinCommaText has to quote every line that
        // splitCommaText would otherwise cut or unescape.
        EXPECT_EQ(pos::splitCommaText(pos::joinCommaText(c.lines)), c.lines)
            << c.text.toStdString();
    }
}

TEST(PosActionKeys, MatchesTypedCharacters)
{
    // Letters match in either case; symbols such as '+' must match exactly.
    EXPECT_TRUE(pos::PosActionKeys::matches('J', QLatin1Char('j')));
    EXPECT_TRUE(pos::PosActionKeys::matches('J', QLatin1Char('J')));
    EXPECT_TRUE(pos::PosActionKeys::matches('+', QLatin1Char('+')));
    EXPECT_FALSE(pos::PosActionKeys::matches('J', QLatin1Char('K')));
    // 300 is no single-byte character: it never matches, not even the character U+012C.
    EXPECT_FALSE(pos::PosActionKeys::matches(300, QChar(300)));
    // Zero never matches, not even the null character.
    EXPECT_FALSE(pos::PosActionKeys::matches(0, QChar(0)));
}

class PosSettingsFile : public ::testing::Test
{
protected:
    // Each test has its own folder, so no settings file carries over between tests.
    QString path() const { return QDir(m_dir.path()).filePath(PosSettings::FileName); }
    QTemporaryDir m_dir;
};

TEST_F(PosSettingsFile, FirstStartGivesDefaultsAndWritesEveryKey)
{
    // The file does not exist yet: construction falls back to defaults and reports no problems.
    PosSettings s(path());
    EXPECT_TRUE(s.problems().isEmpty());
    EXPECT_EQ(s.defaults.DepotID, QStringLiteral("CK001"));
    EXPECT_EQ(s.defaults.AccountID, QStringLiteral("ZH0001"));
    EXPECT_EQ(s.defaults.CustomerID, QStringLiteral("CT00001"));
    EXPECT_FALSE(s.role.SameGoodsAddNewLine);
    EXPECT_TRUE(s.role.LimitLowPrice);
    EXPECT_EQ(s.keys.CheckOut, 'J');
    EXPECT_EQ(s.keys.DeleteItem, 'X');
    EXPECT_EQ(s.print.MaxWidth, 50);
    EXPECT_EQ(s.print.Port, QStringLiteral("LPT1"));
    EXPECT_EQ(s.oem.Title, QStringLiteral("POS 销售前台"));
    EXPECT_EQ(s.drawerCode(), QByteArray::fromHex("1b70003cff"));
    // A field without a caption in the file is shown under its own code.
    EXPECT_EQ(s.fieldCaption(QStringLiteral("SPMC")), QStringLiteral("SPMC"));

    // Nothing was changed, yet save() still writes every section and key, including the built-in
    // known printers.
    ASSERT_TRUE(s.save());
    const QString text = core::fromGbk(readFile(path()));
    for (const char *line : {"[DefaultInvoiceValue]", "DepotID=CK001", "[BussinessRole]",
                             "EraseDibsType=0", "[ActionKey]", "CheckMumberCard=89", "[PrintSet]",
                             "MaxWidth=50", "[OEMInfo]", "[KnowPrinters]"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(text.contains(QStringLiteral("Title=POS 销售前台")));
    // The EPSON entry's code is the same one that drawerCode() returns by default.
    EXPECT_TRUE(text.contains(QStringLiteral("EPSON及POS58兼容=27,112,0,60,255")));
    EXPECT_TRUE(text.contains(QStringLiteral("STAR系列兼容=27,112,07")));
}

// A file of an earlier version gives the delete key the discount key's character: the
// delete key takes its own default (or a free letter), which the program end writes back;
// other keys stay as the file has them.
TEST_F(PosSettingsFile, DeleteKeySharedWithTheDiscountKeyTakesAKeyOfItsOwn)
{
    struct Case
    {
        const char *keys;
        int deleteItem;
    } cases[] = {
        {"ChangeDiscount=68\nDeleteItem=68\n", 'X'},
        {"ChangeDiscount=75\nDeleteItem=75\n", 'X'},
        {"ChangeDiscount=68\nDeleteItem=82\n", 'R'},
        // The default is taken by another key: the first letter nobody uses.
        {"ChangeDiscount=68\nDeleteItem=68\nCheckOut=88\n", 'A'},
    };
    for (const Case &c : cases) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every file sets Hold=71 ('G'), to check that the delete-key repair leaves the other keys
        // alone. The codes are characters: 68 is 'D', 82 is 'R' and 88 is 'X'.
        f.write(QByteArray("[ActionKey]\nHold=71\n") + c.keys);
        f.close();
        {
            PosSettings s(path());
            // In the last case, CheckOut=88 already holds 'X', so DeleteItem gets 'A', the first
            // unused letter.
            EXPECT_EQ(s.keys.DeleteItem, c.deleteItem) << c.keys;
            EXPECT_EQ(s.keys.Hold, 'G');
            // The reassignment is silent: no ActionKey problem is reported for it.
            EXPECT_TRUE(s.problems().filter(QStringLiteral("ActionKey")).isEmpty());
            ASSERT_TRUE(s.save());
        }
        // The inner block has ended, so the save is complete before this second object reads the
        // file.
        PosSettings again(path());
        EXPECT_EQ(again.keys.DeleteItem, c.deleteItem) << c.keys;
        EXPECT_NE(again.keys.DeleteItem, again.keys.ChangeDiscount);
    }
}

TEST(PosActionKeys, TwoActionsOnOneKeyAreNamed)
{
    using Keys = QVector<QPair<QString, int>>;
    // Distinct keys give an empty message.
    EXPECT_EQ(pos::PosActionKeys::sharedKeyMessage(
                  Keys{{QStringLiteral("改折扣"), 'D'}, {QStringLiteral("删一项"), 'X'}}),
              QString());
    // 'D' and 'd' clash because matching ignores case. The message names the first and third
    // actions and shows the key as 'D'.
    EXPECT_EQ(pos::PosActionKeys::sharedKeyMessage(Keys{{QStringLiteral("改折扣"), 'D'},
                                                        {QStringLiteral("改单价"), 'P'},
                                                        {QStringLiteral("删一项"), 'd'}}),
              QStringLiteral("“改折扣”和“删一项”不能使用同一个键“D”，请为其中一项另设一个键!"));
    EXPECT_EQ(pos::PosActionKeys::sharedKeyMessage(
                  Keys{{QStringLiteral("加数量"), '+'}, {QStringLiteral("减数量"), '+'}}),
              QStringLiteral("“加数量”和“减数量”不能使用同一个键“+”，请为其中一项另设一个键!"));
    // Keys that match no typed character share nothing.
    EXPECT_EQ(pos::PosActionKeys::sharedKeyMessage(
                  Keys{{QStringLiteral("结帐"), 300}, {QStringLiteral("挂单"), 300}}),
              QString());
}

TEST_F(PosSettingsFile, RoundTripInGbk)
{
    {
        PosSettings s(path());
        s.defaults.DepotID = QStringLiteral("CK002");
        s.role.SameGoodsAddNewLine = true;
        s.role.EraseDibsType = 1;
        s.keys.CheckOut = 'K';
        // The title is stored as one comma-separated text; titleLines() splits it back into lines.
        s.print.Title = pos::joinCommaText({QStringLiteral("欢迎 光临"), QStringLiteral("本店")});
        // The printer type decides the drawer code: after reloading, drawerCode() is the STAR
        // entry's 1b 70 07.
        s.print.PrinterType = QStringLiteral("STAR系列兼容");
        s.oem.Company = QStringLiteral("东方商贸");
        ASSERT_TRUE(s.save());
    }
    const QByteArray bytes = readFile(path());
    // The file is GBK: the company name is there as its two-byte characters.
    EXPECT_TRUE(bytes.contains(core::toGbk(QStringLiteral("Company=东方商贸"))));
    // The UTF-8 bytes being absent proves the text was written as GBK, not merely that it
    // survived.
    EXPECT_FALSE(bytes.contains(QStringLiteral("东方商贸").toUtf8()));

    PosSettings again(path());
    EXPECT_TRUE(again.problems().isEmpty()) << again.problemMessage().toStdString();
    EXPECT_EQ(again.defaults.DepotID, QStringLiteral("CK002"));
    EXPECT_TRUE(again.role.SameGoodsAddNewLine);
    EXPECT_EQ(again.role.EraseDibsType, 1);
    EXPECT_EQ(again.keys.CheckOut, 'K');
    EXPECT_EQ(again.print.titleLines(),
              (QStringList{QStringLiteral("欢迎 光临"), QStringLiteral("本店")}));
    EXPECT_EQ(again.oem.Company, QStringLiteral("东方商贸"));
    EXPECT_EQ(again.drawerCode(), QByteArray::fromHex("1b7007"));
}

TEST_F(PosSettingsFile, KeepsForeignKeysAndOverwritesTheKnownPrinters)
{
    // The file has a leading comment, CRLF line ends, a built-in printer with a changed code, a
    // printer of its own, a field caption and a section the settings do not use.
    writeFile(path(), core::toGbk(QStringLiteral(
                          "; till 3\r\n[KnowPrinters]\r\nEPSON及POS58兼容=1,2\r\n自家打印机=27,112,1\r\n"
                          "[FieldDisplay]\r\nSPMC=品名\r\n[Other]\r\nx=y\r\n")));
    PosSettings s(path());
    // A built-in printer name always gets the built-in code back; the file's "1,2" is overwritten.
    EXPECT_EQ(s.knownPrinterCode(QStringLiteral("EPSON及POS58兼容")),
              QStringLiteral("27,112,0,60,255"));
    EXPECT_EQ(s.knownPrinterCode(QStringLiteral("自家打印机")), QStringLiteral("27,112,1"));
    // Captions are looked up whatever the case of the field code.
    EXPECT_EQ(s.fieldCaption(QStringLiteral("spmc")), QStringLiteral("品名"));
    ASSERT_TRUE(s.save());
    const QString text = core::fromGbk(readFile(path()));
    // The comment line survives the save, and the CRLF line ends are written back as LF.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; till 3\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Other]\nx=y")));
    EXPECT_TRUE(text.contains(QStringLiteral("自家打印机=27,112,1")));
}

TEST_F(PosSettingsFile, UnreadableValuesFallBackAndAreNamed)
{
    // AccountID gets bytes that cannot be decoded, so it falls back to its default while DepotID
    // keeps the file's value.
    QByteArray bytes = core::toGbk(QStringLiteral(
        "[DefaultInvoiceValue]\nDepotID=CK009\nAccountID="));
    bytes += QByteArray::fromHex("ff ff 41");  // not GBK
    bytes += core::toGbk(QStringLiteral(
        "\n[BussinessRole]\nEraseDibsType=abc\nSameGoodsAddNewLine=7\nLimitLowPrice=no\n"
        "garbage line\n[ActionKey]\nCheckOut=99999\nHold=70\n"));
    writeFile(path(), bytes);

    PosSettings s(path());
    EXPECT_EQ(s.defaults.DepotID, QStringLiteral("CK009"));
    EXPECT_EQ(s.defaults.AccountID, QStringLiteral("ZH0001"));
    EXPECT_EQ(s.role.EraseDibsType, 0);
    EXPECT_TRUE(s.role.SameGoodsAddNewLine);  // any whole number but 0 is true
    // "no" is not a whole number, so the default true stays and the key is reported.
    EXPECT_TRUE(s.role.LimitLowPrice);
    // 99999 is out of range for a key, so CheckOut keeps 'J'; Hold=70 ('F') is valid and kept.
    EXPECT_EQ(s.keys.CheckOut, 'J');
    EXPECT_EQ(s.keys.Hold, 'F');
    // "第 8 行" names the garbage line, the eighth line of the file. The absent [PrintSet] and
    // [OEMInfo] sections are reported as well. SameGoodsAddNewLine=7 is not a problem.
    const QStringList expected{
        QStringLiteral("[DefaultInvoiceValue] AccountID"), QStringLiteral("第 8 行"),
        QStringLiteral("[PrintSet]"), QStringLiteral("[OEMInfo]"),
        QStringLiteral("[BussinessRole] EraseDibsType"),
        QStringLiteral("[BussinessRole] LimitLowPrice"),
        QStringLiteral("[ActionKey] CheckOut")};
    for (const QString &p : expected)
        EXPECT_TRUE(s.problems().contains(p)) << p.toStdString() << " in "
                                              << s.problems().join(QLatin1Char('|')).toStdString();
    // Exactly these seven problems are reported, with nothing else alongside them.
    EXPECT_EQ(s.problems().size(), expected.size());
    EXPECT_TRUE(s.problemMessage().contains(QStringLiteral("POSSetting.ini")));

    // Saving writes the values in use, so the next start reads cleanly.
    ASSERT_TRUE(s.save());
    PosSettings again(path());
    EXPECT_TRUE(again.problems().isEmpty()) << again.problemMessage().toStdString();
    EXPECT_EQ(again.defaults.DepotID, QStringLiteral("CK009"));
}

// The file keeps the data files' integrity key: only the till's own account may read it,
// whether the save makes the file or replaces one that others could read.
TEST_F(PosSettingsFile, IsReadableByItsOwnerOnly)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The first pass has no file; the second replaces a file that group and others can read.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "replaced" : "made");
        QFile::remove(path());
        if (existed) {
            // The [Sync] key must survive the rewrite, as the check below confirms.
            writeFile(path(), core::toGbk(QStringLiteral("[Sync]\nIntegrityKey=4711\n")));
            ASSERT_TRUE(QFile::setPermissions(path(), ownerOnly | QFileDevice::ReadGroup
                                                          | QFileDevice::ReadOther));
        }
        PosSettings s(path());
        ASSERT_TRUE(s.save());
        const QFileDevice::Permissions mode = QFileInfo(path()).permissions();
        // No group or other bit may remain, not even read or execute.
        EXPECT_EQ(mode & others, QFileDevice::Permissions());
        EXPECT_EQ(mode & ownerOnly, ownerOnly);
        if (existed) {
            EXPECT_TRUE(
                core::fromGbk(readFile(path())).contains(QStringLiteral("IntegrityKey=4711")));
        }
    }
}

TEST_F(PosSettingsFile, AFileThatCannotBeWrittenIsReported)
{
    // Construction succeeds even though the folder is missing; only save() fails.
    PosSettings s(QDir(m_dir.path()).filePath(QStringLiteral("no/such/folder/POSSetting.ini")));
    EXPECT_FALSE(s.save());
    // The failure message carries both the path and the words saying it cannot be written.
    EXPECT_TRUE(s.saveFailureMessage().contains(QStringLiteral("no/such/folder/POSSetting.ini")));
    EXPECT_TRUE(s.saveFailureMessage().contains(QStringLiteral("无法写入")));
    // A default-constructed object has no file to write to, so save() fails.
    PosSettings unbound;
    EXPECT_FALSE(unbound.save());
}

} // namespace
