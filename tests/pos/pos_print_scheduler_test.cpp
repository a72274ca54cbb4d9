// A raw receipt through a real print scheduler: a private cupsd in a temporary folder with a
// queue whose backend writes the job's bytes to a file. Skipped where no scheduler can run.
#include "pos/raw_output.h"
#include "support/print_scheduler.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

namespace {

using testsupport::PrintScheduler;
using testsupport::readFile;

TEST(PosPrintScheduler, rawReceiptReachesThePrinterUnchanged)
{
    if (!PrintScheduler::usable())
        GTEST_SKIP() << "no print scheduler can be started here";
    PrintScheduler scheduler;
    if (!scheduler.start())
        GTEST_SKIP() << "the print scheduler did not start";
    cupsSetServer(scheduler.socket().toUtf8().constData());

    const QByteArray receipt = readFile(QStringLiteral(JXC_POS_TEST_DATA "/receipt_expected.txt"));
    ASSERT_FALSE(receipt.isEmpty());
    EXPECT_TRUE(pos::printerQueues().contains(QStringLiteral("jxcraw")));
    EXPECT_EQ(pos::sendRaw({pos::RawTarget::Kind::Queue, QStringLiteral("jxcraw")}, receipt,
                           pos::ReceiptJobTitle),
              QString());
    // The job is printed in the background: wait for the bytes to arrive.
    const QDeadlineTimer printed(20000);
    while (readFile(scheduler.output()).size() < receipt.size() && !printed.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(readFile(scheduler.output()), receipt) << scheduler.log().toStdString();

    EXPECT_EQ(pos::sendRaw({pos::RawTarget::Kind::Queue, QStringLiteral("nosuchqueue")}, receipt,
                           pos::ReceiptJobTitle),
              pos::printerUnreachableMessage(QStringLiteral("nosuchqueue")));
    cupsSetServer(nullptr);
}

} // namespace
