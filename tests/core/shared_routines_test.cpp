/*
 * Tests a group of shared routines. The message-box helpers and the save-changes question are
 * checked through a recording prompt port. OpenBillForm is checked for its mapping from djlx to
 * registered windows and for the shared open state it sets. The operation log is checked for its
 * ids, its cap, how it joins the caller's transaction, and concurrent writers. The calculator
 * setting and launch are checked last. Tests that install a port or register windows remove them
 * again on exit, so later tests see neither.
 */
#include "core/bill_forms.h"
#include "core/calculator.h"
#include "core/message_boxes.h"
#include "core/operation_log.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "db/dialect.h"
#include "support/account_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

using testsupport::AccountTest;

namespace {

// Records every box with its default button.
class RecordingPrompts : public core::PromptPort
{
public:
    // One shown box: question tells ask and choose apart from message, and defaultButton and icon
    // record what the caller asked for.
    struct Box
    {
        QString caption;
        QString text;
        bool question;
        Default defaultButton;
        Icon icon;
    };
    // Installs itself as the port for its lifetime; the destructor clears it, so code run after
    // this object is gone sees no port.
    RecordingPrompts() { core::setPrompts(this); }
    ~RecordingPrompts() override { core::setPrompts(nullptr); }

    void message(const QString &caption, const QString &text, Icon icon) override
    {
        // message has no default button; Yes only fills the field.
        boxes << Box{caption, text, false, Default::Yes, icon};
    }
    bool ask(const QString &caption, const QString &text, Default d) override
    {
        boxes << Box{caption, text, true, d, Icon::Question};
        // Every question gets the same answer until the test changes answer.
        return answer;
    }
    Choice choose(const QString &caption, const QString &text, Default d) override
    {
        boxes << Box{caption, text, true, d, Icon::Question};
        return choice;
    }

    QList<Box> boxes;
    bool answer = true;
    Choice choice = Choice::Yes;
};

TEST(MessageBoxTest, CaptionsAndDefaultButtons)
{
    RecordingPrompts prompts;
    core::ShowInfo("请输入姓名。   ");
    // Confirm, ConfirmDefaultNo and ConfirmYesNo differ only in caption and default button, as the
    // checks below show.
    EXPECT_TRUE(core::Confirm("确定吗?"));
    prompts.answer = false;
    EXPECT_FALSE(core::ConfirmDefaultNo("确实要删除吗?"));
    EXPECT_FALSE(core::ConfirmYesNo("     确认保存  ?   "));

    // Four boxes: one message and three questions, in call order. The texts pass through
    // untouched, leading and trailing spaces included.
    ASSERT_EQ(prompts.boxes.size(), 4);
    EXPECT_EQ(prompts.boxes[0].caption, "提示信息");
    EXPECT_EQ(prompts.boxes[0].text, "请输入姓名。   ");
    EXPECT_FALSE(prompts.boxes[0].question);
    EXPECT_EQ(prompts.boxes[0].icon, core::PromptPort::Icon::Information);
    EXPECT_EQ(prompts.boxes[1].caption, "操作确认");
    EXPECT_EQ(prompts.boxes[1].defaultButton, core::PromptPort::Default::Yes);
    EXPECT_EQ(prompts.boxes[2].caption, "操作确认");
    EXPECT_EQ(prompts.boxes[2].defaultButton, core::PromptPort::Default::No);
    EXPECT_EQ(prompts.boxes[3].caption, "确认");
    EXPECT_EQ(prompts.boxes[3].text, "     确认保存  ?   ");
    EXPECT_EQ(prompts.boxes[3].defaultButton, core::PromptPort::Default::Yes);
}

// Leaving unsaved work asks 是/否/取消 under "操作确认", 是 the default; the port's answer
// comes back as it was given. Without a port nothing is left unsaved unasked: 取消.
TEST(MessageBoxTest, SaveChangesOffersThreeAnswers)
{
    using Choice = core::PromptPort::Choice;
    // This call must come before RecordingPrompts is constructed, so that it goes through the
    // no-port path.
    EXPECT_EQ(core::ConfirmSaveChanges("是否保存已做的修改？"), Choice::Cancel);
    RecordingPrompts prompts;
    for (const Choice c : {Choice::Yes, Choice::No, Choice::Cancel}) {
        prompts.choice = c;
        EXPECT_EQ(core::ConfirmSaveChanges("是否保存已做的修改？"), c);
    }
    ASSERT_EQ(prompts.boxes.size(), 3);
    for (const auto &box : prompts.boxes) {
        EXPECT_EQ(box.caption, "操作确认");
        EXPECT_EQ(box.text, "是否保存已做的修改？");
        EXPECT_EQ(box.defaultButton, core::PromptPort::Default::Yes);
    }
}

// Registers recorder windows that copy the shared open state when shown, so a test sees exactly
// what OpenBillForm set before showing. TearDown removes every registered name, because each
// recorder lambda captures this fixture and must not outlive it.
class OpenBillFormTest : public ::testing::Test
{
protected:
    struct Seen
    {
        QString window;
        int mode = 0;
        qint64 id = 0;
        QString param1;
        int calls = 0;
    };
    void TearDown() override
    {
        for (const QString &w : std::as_const(m_registered))
            core::windows().remove(w);
    }
    void registerRecorder(const QString &window)
    {
        m_registered << window;
        // The lambda reads core::shared() at show time, after OpenBillForm has filled it.
        core::windows().add(window, [this, window] {
            seen.window = window;
            seen.mode = core::shared().OpenMode;
            seen.id = core::shared().OpenId;
            seen.param1 = core::shared().Param1;
            ++seen.calls;
        });
    }
    Seen seen;

private:
    QStringList m_registered;
};

TEST_F(OpenBillFormTest, SetsModeIdAndTypeTextForMultiTypeWindows)
{
    struct Case
    {
        int djlx;
        QString window;
        QString param1;  // "keep": left as it was
    };
    // Windows marked "keep" take a single djlx and do not get Param1 set. Every other window
    // serves several djlx values and receives the djlx as Param1 text; Txsd, for example, gets "4"
    // or "7".
    QList<Case> cases = {
        {1, "Tjhd", "keep"}, {2, "Tjhthd", "keep"}, {3, "Tfkd", "keep"}, {4, "Txsd", "4"},
        {5, "Txsthd", "5"}, {6, "Tskd", "keep"}, {7, "Txsd", "7"}, {8, "Txsthd", "8"},
        {14, "Tchyk", "14"}, {15, "Tchyk", "15"}, {16, "Tzzcx", "keep"}, {23, "Tyhcq", "keep"},
    };
    for (int t = 9; t <= 13; ++t)
        cases.append({t, "Tlld", QString::number(t)});
    for (int t = 17; t <= 20; ++t)
        cases.append({t, "Tjjjc", QString::number(t)});
    for (int t = 21; t <= 22; ++t)
        cases.append({t, "Tfyzc", QString::number(t)});
    for (int t = 24; t <= 27; ++t)
        cases.append({t, "Tyfys", QString::number(t)});
    for (int t = 28; t <= 31; ++t)
        cases.append({t, "Twtfh", QString::number(t)});
    // Each djlx from 1 to 31 appears once: 12 listed by hand plus 5 + 4 + 2 + 4 + 4 from the
    // loops.
    ASSERT_EQ(cases.size(), 31);

    for (const Case &c : std::as_const(cases))
        registerRecorder(c.window);
    for (const Case &c : std::as_const(cases)) {
        // Param1 is reset before each call, so a value left by the previous type cannot pass as
        // the expected "keep".
        core::shared().Param1 = "keep";
        seen = {};
        // The id 1000 + djlx differs per call (djlx 12 gives 1012), so a stale id from an earlier
        // call would show.
        ASSERT_TRUE(core::OpenBillForm(c.djlx, 2, 1000 + c.djlx)) << c.djlx;
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.window, c.window) << c.djlx;
        EXPECT_EQ(seen.mode, 2);
        EXPECT_EQ(seen.id, 1000 + c.djlx);
        EXPECT_EQ(seen.param1, c.param1) << c.djlx;
    }
}

TEST_F(OpenBillFormTest, UnknownOrUnbuiltFormShowsNothing)
{
    registerRecorder("Tlld");
    core::shared().OpenMode = 1;
    core::shared().OpenId = 5;
    core::shared().Param1 = "keep";
    // 0 and 32 lie outside the known types, and 4 maps to a window not registered here.
    EXPECT_FALSE(core::OpenBillForm(0, 3, 77));
    EXPECT_FALSE(core::OpenBillForm(32, 3, 77));
    EXPECT_FALSE(core::OpenBillForm(4, 3, 77));  // the sales window is not built
    // A refused call shows nothing and leaves all three shared values as they were set above.
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(core::shared().OpenMode, 1);
    EXPECT_EQ(core::shared().OpenId, 5);
    EXPECT_EQ(core::shared().Param1, "keep");

    EXPECT_TRUE(core::OpenBillForm(12, 3, 77));
    EXPECT_EQ(seen.param1, "12");
    EXPECT_EQ(seen.mode, 3);
    // Once Tlld is unregistered, both djlx 12 and 9 are refused, so availability follows the
    // registry at call time.
    core::windows().remove("Tlld");
    EXPECT_FALSE(core::hasBillForm(12));
    EXPECT_FALSE(core::OpenBillForm(9, 3, 77));
    EXPECT_EQ(seen.calls, 1);
}

class OperationLogTest : public AccountTest
{
protected:
    int rows() { return conn().scalar("SELECT count(*) FROM sjlog").toInt(); }
};

TEST_F(OperationLogTest, WritesOperatorTitleAndMinute)
{
    // Seconds and milliseconds are dropped: the stored rq is 14:37, and the entry 60 s later
    // stores 14:38.
    const QDateTime at(QDate(2008, 3, 5), QTime(14, 37, 52, 123));
    EXPECT_TRUE(core::LogOperation(conn(), "张三", "进入销售单", at));
    // Quotes, a semicolon and "--" come back verbatim, so both values reach the database as data,
    // not as SQL text.
    EXPECT_TRUE(core::LogOperation(conn(), "O'Neil", "进入'销售单'; --", at.addSecs(60)));
    db::Rows q = conn().exec("SELECT id, czy, title, rq FROM sjlog ORDER BY id");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "张三");
    EXPECT_EQ(q.value(2).toString(), "进入销售单");
    EXPECT_EQ(db::toDateTime(q.value(3)), QDateTime(QDate(2008, 3, 5), QTime(14, 37)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), "O'Neil");
    EXPECT_EQ(q.value(2).toString(), "进入'销售单'; --");
    EXPECT_EQ(db::toDateTime(q.value(3)), QDateTime(QDate(2008, 3, 5), QTime(14, 38)));
}

TEST_F(OperationLogTest, StopsAtTwentyThousand)
{
    // With a top id of 19999 the next entry takes 20000. At 20000, further calls still return true
    // but write nothing.
    conn().execute("INSERT INTO sjlog (id, czy, title) VALUES (19999, 'a', 'b')");
    EXPECT_TRUE(core::LogOperation(conn(), "张三", "进入销售单"));
    EXPECT_EQ(conn().scalar("SELECT max(id) FROM sjlog").toInt(), 20000);
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(core::LogOperation(conn(), "张三", "进入销售单"));
    EXPECT_EQ(rows(), 2);
    // Deleting the top rows lets the log write again.
    conn().execute("DELETE FROM sjlog WHERE id = 20000");
    // Deleting id 20000 brings the top back to 19999, so this write takes 20000 again and the
    // count stays at 2.
    EXPECT_TRUE(core::LogOperation(conn(), "张三", "进入销售单"));
    EXPECT_EQ(rows(), 2);
}

TEST_F(OperationLogTest, JoinsTheCallersTransaction)
{
    {
        db::Transaction tx(conn());
        // The entry written inside the caller's transaction is visible there, and it is gone once
        // tx ends without a commit.
        core::LogOperation(conn(), "张三", "开始备份");
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

// Two workstations logging at the same moment never take the same id.
TEST_F(OperationLogTest, TwoConnectionsLoggingAtOnce)
{
    constexpr int PerThread = 15;
    std::atomic<int> failures{0};
    auto logMany = [&](const QString &who) {
        auto c = accountSet().openAnother();
        for (int i = 0; i < PerThread; ++i) {
            try {
                // A DbError is counted rather than rethrown, so an id collision shows up as
                // failures and a short row count instead of ending the thread.
                core::LogOperation(*c, who, "进入销售单");
            } catch (const db::DbError &) {
                ++failures;
            }
        }
    };
    std::thread a([&] { logMany("甲"); });
    std::thread b([&] { logMany("乙"); });
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rows(), 2 * PerThread);
    // 30 rows with a top id of 30 means the ids ran 1 to 30 with no gap.
    EXPECT_EQ(conn().scalar("SELECT max(id) FROM sjlog").toInt(), 2 * PerThread);
}

TEST(CalculatorTest, ProgramNamedByTheSetting)
{
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath("jxc.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The setting is read from the calculator key of [tools]; [servers] sits beside it, so the
    // reader must pick the right group. The non-ASCII path comes back as written.
    f.write("[servers]\nname=(LOCAL)\n[tools]\ncalculator=/opt/计算器/calc\n");
    f.close();
    EXPECT_EQ(core::calculatorProgram(ini), "/opt/计算器/calc");
}

TEST(CalculatorTest, StartsTheProgramWithoutAShell)
{
    QTemporaryDir dir;
    const QString marker = QDir(dir.path()).filePath("ran");
    const QString script = QDir(dir.path()).filePath("calc");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its marker next to itself, found through $0, so the working directory does
    // not matter.
    f.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // RunCalculator reports a start without waiting for the program, so the test polls for the
    // marker for up to 5 seconds.
    EXPECT_TRUE(core::RunCalculator(script));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(marker) && t.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));

    // An empty name or a program that cannot be found both give false.
    EXPECT_FALSE(core::RunCalculator(""));
    EXPECT_FALSE(core::RunCalculator("no-such-calculator-jxc"));
    // A command line is no program name: nothing runs it through a shell.
    const QString pwned = QDir(dir.path()).filePath("pwned");
    // Each string puts extra text after a program name; it must fail as a name rather than be
    // split into a program and arguments.
    EXPECT_FALSE(core::RunCalculator("true; touch " + pwned));
    EXPECT_FALSE(core::RunCalculator(script + " --x"));
    // The pause gives any process that did start time to create the file before the check.
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(pwned));
}

} // namespace
