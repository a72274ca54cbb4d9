/*
 * Tests receipt text and bytes, cash-drawer codes, raw output to devices and print queues,
 * small-change rounding, and the checks that keep printer and port settings away from arbitrary
 * files. The PosReceiptTest fixture renames goods A and B and sets the title, footer and spacing
 * lines before each test. Its sale() helper then rings up a discounted sale through engine() and
 * packs the header, lines and payment into a ReceiptContent. The last four tests need no fixture
 * and call the pos functions directly.
 */
#include "pos/checkout_amounts.h"
#include "pos/pos_receipt.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"

#include "pos_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing expected-data file shows up as
// a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins the JXC_POS_TEST_DATA folder, fixed at build time, with a bare file name.
QString dataFile(const char *name)
{
    return QStringLiteral(JXC_POS_TEST_DATA "/") + QString::fromLatin1(name);
}

class PosReceiptTest : public testsupport::PosTest
{
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        // The base SetUp may skip the test (no database); returning here avoids writing to a
        // connection that was never set up.
        if (IsSkipped())
            return;
        conn().execute(QStringLiteral("UPDATE spbm SET spmc = ? WHERE spbm = 'A'"),
                       {QStringLiteral("可口可乐")});
        // B gets a name of twelve wide characters.
        conn().execute(QStringLiteral("UPDATE spbm SET spmc = ? WHERE spbm = 'B'"),
                       {QStringLiteral("一个很长很长的商品名称啊")});
        m_settings.print.Title = QStringLiteral("欢迎光临");
        m_settings.print.Footer = QStringLiteral("谢谢惠顾,欢迎再来");
        m_settings.print.BeginSpaceLine = 1;
        m_settings.print.EndSpaceLine = 2;
    }

    // Two A at 12.50 and one B at 3.3333, 10 % off the bill: 25.50 due.
    pos::ReceiptContent sale(pos::Money paid)
    {
        EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
        EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
        EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690002")));
        EXPECT_TRUE(engine().commandBillDiscount(QStringLiteral("0.9")).accepted);
        // Called after the bill discount so the header carries the discounted total: 2 × 12.50 +
        // 3.3333 = 28.3333, and 28.3333 × 0.9 ≈ 25.50.
        engine().FillCheckoutHeader(engine().amountDue());
        pos::ReceiptContent content;
        content.header = engine().header();
        // A fixed bill number and, below, a fixed print time keep the rendered bytes identical to
        // the stored expected file.
        content.header.DJBH = QStringLiteral("XS-2026-12-12-1");
        content.lines = engine().lines();
        content.state = pos::PosSaleState::StateMember;
        content.billDiscount = engine().billDiscount();
        content.paid = paid;
        content.printedAt = QDateTime(Today, QTime(9, 5, 30));
        return content;
    }

    // Each call inserts another lpz row for djlx 300, so each test calls it at most once.
    pos::ReceiptLayout layoutWithBarcode()
    {
        // ZH 0 puts the barcode first, ahead of the shipped columns.
        conn().execute(QStringLiteral("INSERT INTO lpz (djlx, hh, zdlm, ZDM, Width, zh) "
                                      "VALUES (300, 99, 'SPBM', ?, 8, 0)"),
                       {QStringLiteral("条码")});
        pos::ReceiptLayout layout;
        // The layout is read after the insert, so the barcode column is part of it.
        layout.load(conn());
        return layout;
    }
};

TEST_F(PosReceiptTest, receiptAndDrawerBytesAreWhatThePrinterAndDrawerExpect)
{
    // 30 is paid against 25.50 due.
    const pos::ReceiptContent content = sale(pos::moneyOf(30));
    EXPECT_EQ(content.header.je, pos::moneyOf(25.5));
    const QByteArray bytes =
        pos::receiptBytes(pos::receiptLines(content, layoutWithBarcode(), m_settings));

    EXPECT_EQ(bytes, readFile(dataFile("receipt_expected.txt")));
    m_settings.setKnownPrinterCode(QStringLiteral("测试打印机"), QStringLiteral("27,112,0,60,255"));
    m_settings.print.PrinterType = QStringLiteral("测试打印机");
    const QByteArray code = m_settings.drawerCode();
    EXPECT_EQ(code, readFile(dataFile("drawer_expected.bin")));
    EXPECT_EQ(code, QByteArray::fromHex("1b70003cff"));

    // Through a port's device (a pseudo terminal stands in for the serial port, passing
    // bytes unchanged) both arrive as they are.
    int master = -1;
    int port = -1;
    // openpty gives the master end, read here, and the slave end, whose device path from ttyname
    // is the "port" sendRaw writes to.
    ASSERT_EQ(::openpty(&master, &port, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(port, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(port, TCSANOW, &raw), 0);
    const QString device = QString::fromLocal8Bit(::ttyname(port));
    // The receipt and the drawer code go through the same device, one after the other.
    for (const QByteArray &sent : {bytes, code}) {
        EXPECT_EQ(pos::sendRaw({pos::RawTarget::Kind::Device, device}, sent, pos::ReceiptJobTitle),
                  QString());
        QByteArray arrived;
        char buffer[4096];
        while (arrived.size() < sent.size()) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // A failed read or end of file ends the loop; the comparison below then fails on the
            // short data.
            if (n <= 0)
                break;
            arrived.append(buffer, n);
        }
        EXPECT_EQ(arrived, sent);
    }
    ::close(port);
    ::close(master);
}

// One A at 12.50, paid exactly, with the sale state left at its default.
TEST_F(PosReceiptTest, exactPaymentOfANormalSalePrintsNoStateDiscountOrChange)
{
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
    engine().FillCheckoutHeader(engine().amountDue());
    pos::ReceiptContent content;
    content.header = engine().header();
    content.lines = engine().lines();
    content.billDiscount = engine().billDiscount();
    content.paid = content.header.SFJE;
    content.printedAt = QDateTime(Today, QTime(18, 0));
    pos::ReceiptLayout layout;
    layout.load(conn());
    const QString text = pos::receiptLines(content, layout, m_settings).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("      |总计: 12.50 元"))) << qPrintable(text);
    // None of the state, bill-discount, received, payment or change labels may appear.
    for (const char *absent : {"销售状态", "整单折扣", "实收", "付款", "找零"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // The shipped layout: name in 16 columns, quantity in 6, price in 8, amount in 10.
    EXPECT_TRUE(text.contains(QStringLiteral("        可口可乐     1   12.50     12.50")))
        << qPrintable(text);
}

// The receipt tells what the customer handed over and what was given back; the amount
// received that is posted stays the amount due.
TEST_F(PosReceiptTest, tenderAndChangeArePrintedWhileTheAmountDueIsPosted)
{
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
    // The single line is repriced to 87.30 before the header is filled and the sale posted.
    engine().SetLinePrice(pos::moneyOf(87.3));
    engine().FillCheckoutHeader(engine().amountDue());
    const pos::PosPostResult posted = engine().PostUnlessPractice();
    ASSERT_TRUE(posted.posted) << posted.message.toStdString();
    pos::ReceiptContent content;
    content.header = engine().header();
    content.lines = engine().lines();
    content.billDiscount = engine().billDiscount();
    // 100 is tendered, so change is 100.00 − 87.30 = 12.70.
    content.paid = pos::moneyOf(100);
    content.printedAt = QDateTime(Today, QTime(18, 0));
    const QStringList lines = pos::receiptLines(content, pos::ReceiptLayout(), m_settings);
    // Only the summary lines contain "|", so filtering on it leaves exactly the total, payment and
    // change lines.
    const QStringList summary = lines.filter(QStringLiteral("|"));
    EXPECT_EQ(summary, QStringList({QStringLiteral("      |总计: 87.30 元"),
                                    QStringLiteral("      |付款: 100.00 元"),
                                    QStringLiteral("      |找零: 12.70 元")}))
        << qPrintable(lines.join(QLatin1Char('\n')));
    // The posted received amount is the 87.30 due, not the 100 tendered.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT sfje FROM prindx WHERE id = ?"), {posted.id})
                  .toDouble(),
              87.3);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm WHERE bm = 'ZH0001'"))
                  .toDouble(),
              187.3);
}

// Type 0 drops to whole tenths, type 1 to whole units, type 2 keeps cents; 12.37 gives 12.30,
// 12.00 and 12.37. 99.999 gives 100.00 under type 0, so it is already 100.00 when the drop
// applies.
TEST(PosCheckoutAmounts, smallChangeIsDroppedTowardZero)
{
    struct Case
    {
        double due;
        int type;
        double expected;
    };
    const Case cases[] = {
        {12.37, 0, 12.30}, {12.37, 1, 12.00}, {12.37, 2, 12.37}, {12.30, 0, 12.30},
        {0.99, 1, 0.00},   {12.3750, 0, 12.30}, {12.3949, 0, 12.30}, {99.999, 0, 100.00},
        {7, 1, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pos::eraseSmallChange(pos::moneyOf(c.due), c.type), pos::moneyOf(c.expected))
            << c.due << " type " << c.type;
    }
    // changeOf(paid, due) is never negative: 90 paid against 93.5 due gives 0.
    EXPECT_EQ(pos::changeOf(pos::moneyOf(100), pos::moneyOf(93.5)), pos::moneyOf(6.5));
    EXPECT_EQ(pos::changeOf(pos::moneyOf(90), pos::moneyOf(93.5)), 0);
    EXPECT_EQ(pos::billDiscountCaption(0.9), QStringLiteral("0.90"));
    // 1.0, 0.0 and 1.5 all show the no-discount caption rather than a rate.
    for (double normal : {1.0, 0.0, 1.5})
        EXPECT_EQ(pos::billDiscountCaption(normal), QStringLiteral("正常")) << normal;
}

// LPTn maps to /dev/lp(n−1) and COMn to /dev/ttyS(n−1), in either case. Paths, other names and
// LPT10 give Kind::Device with an empty name.
TEST(PosRawOutput, portsAndPrintersNameTheirTargets)
{
    using K = pos::RawTarget::Kind;
    struct Case
    {
        const char *setting;
        const char *device;  // empty: refused
    };
    const Case ports[] = {
        {"LPT1", "/dev/lp0"}, {"lpt2", "/dev/lp1"}, {"COM1", "/dev/ttyS0"}, {"COM4", "/dev/ttyS3"},
        {"/dev/usb/lp0", ""}, {" Receipt58 ", ""}, {"LPT10", ""}, {"../set.db", ""},
    };
    for (const Case &c : ports) {
        const pos::RawTarget t = pos::portTarget(QString::fromUtf8(c.setting));
        EXPECT_EQ(t.kind, K::Device) << c.setting;
        EXPECT_EQ(t.name, QString::fromUtf8(c.device)) << c.setting;
    }
    // printerTarget trims spaces, treats "LPT1" as a queue name and gives an empty name for a
    // path.
    EXPECT_EQ(pos::printerTarget(QStringLiteral(" Receipt58 ")).name, QStringLiteral("Receipt58"));
    EXPECT_EQ(pos::printerTarget(QStringLiteral("LPT1")).kind, K::Queue);
    EXPECT_EQ(pos::printerTarget(QStringLiteral("/tmp/x")).name, QString());
}

// A path typed as printer or port (the account set's file, the password file) is refused
// when the till starts and never opened: the file keeps every byte.
TEST(PosRawOutput, aPathAsPrinterOrPortIsRefusedAndNeverWritten)
{
    QTemporaryDir dir;
    const QString victim = QDir(dir.path()).filePath(QStringLiteral("ZT001.db"));
    const QByteArray kept("SQLite format 3\0 the account set");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept);
    }
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("POSSetting.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both Printer and Port name the file, with the printer and the drawer switched on.
        f.write("[PrintSet]\r\nPrinter=" + victim.toLocal8Bit() + "\r\nPort=" + victim.toLocal8Bit()
                + "\r\nPrinterAbaiable=1\r\nCashBoxAvaiable=1\r\n");
    }
    pos::PosSettings settings(ini);
    ASSERT_EQ(settings.print.Printer, victim);
    ASSERT_FALSE(settings.drawerCode().isEmpty());
    // One message for the printer and one for the port.
    const QStringList refused = {
        QStringLiteral("打印机“%1”不是本机的打印机").arg(victim),
        QStringLiteral("打印端口“%1”不是可选的端口（LPT1、COM1、COM2、COM3、COM4）").arg(victim)};
    // Whether or not the print system answers.
    EXPECT_EQ(pos::printSettingProblems(settings.print, {QStringLiteral("Receipt58")}), refused);
    // An empty list, as from a missing print system, still refuses the path.
    EXPECT_EQ(pos::printSettingProblems(settings.print, {}), refused);
    // Printing reports the path printer as unreachable instead of writing to it.
    EXPECT_TRUE(pos::printReceiptBytes(settings, "receipt\r\n")
                    .startsWith(pos::printerUnreachableMessage(victim)));
    EXPECT_FALSE(pos::openCashDrawer(settings).isEmpty());
    // A regular file is not a port's device even when named directly; /dev/null is one.
    EXPECT_FALSE(pos::sendRaw({pos::RawTarget::Kind::Device, victim}, "receipt\r\n",
                              pos::ReceiptJobTitle)
                     .isEmpty());
    // After every attempt the file holds exactly what it held before.
    EXPECT_EQ(readFile(victim), kept);
    // /dev/null is a character device, so sending to it succeeds with no message.
    EXPECT_EQ(pos::sendRaw({pos::RawTarget::Kind::Device, QStringLiteral("/dev/null")},
                           "receipt\r\n", pos::ReceiptJobTitle),
              QString());

    struct Case
    {
        const char *printer;
        const char *port;
        QStringList printers;  // the print system's
        int problems;
    };
    // Each case counts problems. An empty printer list accepts any plain name but still rejects
    // spaces and paths. A printer absent from a non-empty list is rejected, and a port must be one
    // of the listed LPT or COM names.
    const Case cases[] = {
        {"Receipt58", "LPT1", {QStringLiteral("Receipt58")}, 0},
        {"Receipt58", "com2", {}, 0},             // no print system: a name it could hold
        {"", "", {QStringLiteral("Receipt58")}, 0}, // nothing chosen yet
        {"Other", "COM4", {QStringLiteral("Receipt58")}, 1},
        {"../ZT001.db", "LPT1", {}, 1},
        {"Receipt 58", "LPT1", {}, 1},
        {"Receipt58", "/dev/null", {QStringLiteral("Receipt58")}, 1},
        {"Receipt58", "Receipt58", {QStringLiteral("Receipt58")}, 1},
    };
    for (const Case &c : cases) {
        pos::PosPrintSetting print;
        print.Printer = QString::fromUtf8(c.printer);
        print.Port = QString::fromUtf8(c.port);
        EXPECT_EQ(pos::printSettingProblems(print, c.printers).size(), c.problems)
            << c.printer << " / " << c.port;
    }
}

TEST(PosRawOutput, unreachablePrintersAndPortsAreReportedNotCreated)
{
    QTemporaryDir dir;
    // For the missing queue only the first 31 characters, the expected message's full length, are
    // compared, so any detail after it is ignored.
    const QByteArray bytes("receipt\r\n");
    // No queue of that name (or no print system at all): the cashier is told which.
    EXPECT_EQ(pos::sendRaw({pos::RawTarget::Kind::Queue, QStringLiteral("没有这台打印机")}, bytes,
                           pos::ReceiptJobTitle)
                  .left(31),
              QStringLiteral("无法连接打印机\"没有这台打印机\", 请检查打印机是否正常工作!"));

    const QString missingDevice = QStringLiteral("/dev/jxc-no-such-printer");
    EXPECT_TRUE(pos::sendRaw({pos::RawTarget::Kind::Device, missingDevice}, bytes,
                             pos::ReceiptJobTitle)
                    .startsWith(pos::printerUnreachableMessage(missingDevice)));
    // Writing to a missing device path must not create it as a file.
    EXPECT_FALSE(QFileInfo::exists(missingDevice));
    const QString inMissingFolder = QDir(dir.path()).filePath(QStringLiteral("no/such/file"));
    // A path whose folders do not exist is refused.
    EXPECT_FALSE(pos::sendRaw({pos::RawTarget::Kind::Device, inMissingFolder}, bytes,
                              pos::ReceiptJobTitle)
                     .isEmpty());

    // LPT9 maps to /dev/lp8 by the same rule as LPT1 to /dev/lp0.
    pos::PosSettings settings;
    settings.print.Port = QStringLiteral("LPT9");
    settings.setKnownPrinterCode(QStringLiteral("T"), QStringLiteral("27,112,0"));
    settings.print.PrinterType = QStringLiteral("T");
    // The port is named as the cashier chose it, with the device it stands for; the
    // reason is the cashier's words, not the system's English.
    if (!QFileInfo::exists(QStringLiteral("/dev/lp8"))) {
        // Only checked where /dev/lp8 does not exist, since the message depends on the open
        // failing.
        EXPECT_EQ(pos::openCashDrawer(settings),
                  QStringLiteral("无法打开钱箱端口“LPT9”（/dev/lp8）：设备不存在或没有连接。"
                                 "请在参数设置（F3）的“打印端口”中选择钱箱所接的端口，"
                                 "或者不启用钱箱。"));
    }
    // A printer type without a code opens nothing and reports nothing.
    settings.print.PrinterType = QStringLiteral("没有钱箱代码");
    settings.print.Port = QDir(dir.path()).filePath(QStringLiteral("drawer"));
    // The type has no known code, so nothing is sent and the port path, a file in the temporary
    // folder, is never created.
    EXPECT_EQ(pos::openCashDrawer(settings), QString());
    EXPECT_FALSE(QFileInfo::exists(settings.print.Port));
}

} // namespace
