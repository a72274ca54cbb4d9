/*
 * Exercises the Txtpz settings window on the xtpz row with ID 1: what its two pages show, the
 * order Enter moves through the fields, saving along with its updates to shared state and the
 * status bar, and how the window behaves when the row cannot be read or written or when the user
 * leaves with unsaved entries. The init slot builds a fresh account set, logs the administrator in
 * and resets the shared state; cleanup drops the set. Stored values are read back directly through
 * column, so each check sees what is in the table rather than what the window shows.
 */
#include "admin_window_support.h"
#include "login_window_support.h"

#include "system/forms/system_config_window.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

using core::forms::Txtpz;

class SystemConfigWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::AccountSet> m_set;
    db::Connection &conn() { return m_set->conn(); }
    // The column name is spliced into the SQL text, so only plain column names may be passed, as
    // the literals in these tests are.
    QVariant column(const QString &name)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM xtpz WHERE ID = 1").arg(name));
    }

private Q_SLOTS:
    void init()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        m_set = std::make_unique<testsupport::AccountSet>();
        testsupport::logInAdministrator(conn());
        core::shared() = core::SharedState();
    }
    void cleanup() { m_set.reset(); }

    void showsTheRowOnItsTwoPages()
    {
        // SLL 17 should show in the tax rate box and KG2 = 1 as a ticked switchBox(1).
        conn().execute(QStringLiteral("UPDATE xtpz SET DWJC = ?, SLL = 17, KG2 = 1, KG10 = 0"),
                       {QStringLiteral("简称")});
        Txtpz window(conn());
        QCOMPARE(window.windowTitle(), QStringLiteral("系统配置"));
        window.show();
        QCOMPARE(window.pages()->tabText(0), QStringLiteral("本单位信息"));
        QCOMPARE(window.pages()->tabText(1), QStringLiteral("配置选项"));
        QCOMPARE(window.pages()->currentIndex(), 0);
        QCOMPARE(window.shortNameEdit()->text(), QStringLiteral("简称"));
        QCOMPARE(window.taxRateBox()->value(), 17);
        QCOMPARE(window.costMethodBox()->count(), 2);
        QCOMPARE(window.costMethodBox()->currentText(), QStringLiteral("加权平均法"));
        // The price decimals box is not visible, yet save still writes its DJXS value, as the
        // check for 2 in the save test shows.
        QVERIFY(!window.priceDecimalsBox()->isVisible());
        QCOMPARE(window.switchBox(0)->text(),
                 QStringLiteral("进货（退货）的单价从商品库中读最新进价"));
        QVERIFY(window.switchBox(1)->isChecked());
        QVERIFY(window.switchBox(9)->isHidden());
        QVERIFY(!window.switchBox(10)->isEnabled());
        QCOMPARE(window.switchBox(10)->text(),
                 QStringLiteral("启动时显示库存报警、应收应付和商品保质期状况"));
    }

    void enterMovesThroughTheFieldsInItsOrder()
    {
        Txtpz window(conn());
        window.show();
        // Waits for the window to become active so that key clicks reach it and the first field
        // has taken the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(window.shortNameEdit()->hasFocus());
        // The page's order: a phone number typed after 单位全称 lands under 电话.
        const QList<QWidget *> order{
            window.shortNameEdit(), window.fullNameEdit(), window.phoneEdit(),
            window.faxEdit(),       window.addressEdit(),  window.taxNoEdit(),
            window.bankEdit(),      window.costMethodBox(), window.postcodeEdit(),
            window.taxRateBox()};
        // Each Return must move the focus to the next field in the list; the index in the failure
        // message names the step that broke.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QTest::keyClick(order[i], Qt::Key_Return);
            QVERIFY2(order[i + 1]->hasFocus(), qPrintable(QString::number(i)));
        }
        // Return on the last field neither wraps around nor accepts the window.
        QTest::keyClick(window.taxRateBox(), Qt::Key_Return);
        QVERIFY(window.taxRateBox()->hasFocus());
        QVERIFY(window.isVisible());
        window.fullNameEdit()->setFocus();
        // Return from the full-name field moves to phoneEdit, so the typed number lands there and
        // the fax field after it stays empty.
        QTest::keyClick(window.fullNameEdit(), Qt::Key_Return);
        QTest::keyClicks(window.phoneEdit(), QStringLiteral("0571-8888"));
        QCOMPARE(window.phoneEdit()->text(), QStringLiteral("0571-8888"));
        QVERIFY(window.faxEdit()->text().isEmpty());
    }

    void saveStoresReloadsAndRefreshes()
    {
        // Counts status-bar refreshes and keeps the values of the last one.
        testsupport::RecordingStatusBar bar;
        core::shared().AccountSetName = QStringLiteral("演示数据库");
        // KG10 is cleared first so that reading 1 after the save shows the save set it.
        conn().execute(QStringLiteral("UPDATE xtpz SET KG10 = 0"));
        Txtpz window(conn());
        window.show();
        testsupport::typeText(window.fullNameEdit(), QStringLiteral("某'公司"));
        window.costMethodBox()->setCurrentIndex(1);
        window.taxRateBox()->setValue(13);
        // switchBox(6) is stored in column KG7.
        window.switchBox(6)->setChecked(true);
        window.okButton()->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(column(QStringLiteral("DWQC")).toString(), QStringLiteral("某'公司"));
        QCOMPARE(column(QStringLiteral("CBHSFF")).toString(), QStringLiteral("指定批次法"));
        QCOMPARE(column(QStringLiteral("SLL")).toInt(), 13);
        QCOMPARE(column(QStringLiteral("KG7")).toInt(), 1);
        QCOMPARE(column(QStringLiteral("KG10")).toInt(), 1);
        QCOMPARE(column(QStringLiteral("DJXS")).toInt(), 2);
        QCOMPARE(core::shared().CompanyName, QStringLiteral("某'公司"));
        QVERIFY(core::shared().HandlerRequired);
        // Exactly one status-bar refresh, carrying the new company name.
        QCOMPARE(bar.calls, 1);
        QCOMPARE(bar.last.company, QStringLiteral("某'公司"));
    }

    // Settings that could not be read are not the stored ones: 确定 refuses to store them
    // over the row, which stays as it was.
    void failedReadRefusesToStore()
    {
        conn().execute(QStringLiteral("UPDATE xtpz SET DWQC = ?, SLL = 13"),
                       {QStringLiteral("老名称")});
        testsupport::ScriptedPrompts prompts;
        // The table is renamed away only while the window is built, so its read fails while the
        // row stays intact for the checks below.
        conn().execute(QStringLiteral("ALTER TABLE xtpz RENAME TO xtpz_away"));
        Txtpz window(conn());
        window.show();
        conn().execute(QStringLiteral("ALTER TABLE xtpz_away RENAME TO xtpz"));
        // The failed read produced one message and left the fields empty.
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(window.fullNameEdit()->text().isEmpty());
        window.okButton()->click();
        QCOMPARE(prompts.lastText(), core::SettingsNotReadMessage);
        QVERIFY(window.isVisible());
        QCOMPARE(column(QStringLiteral("DWQC")).toString(), QStringLiteral("老名称"));
        QCOMPARE(column(QStringLiteral("SLL")).toInt(), 13);
        window.cancelButton()->click();
    }

    void failedSaveKeepsTheWindowAndItsEntries()
    {
        testsupport::ScriptedPrompts prompts;
        // From here on every UPDATE of xtpz fails, the window's save included.
        testsupport::failOn(conn(), QStringLiteral("xtpz"), QStringLiteral("UPDATE"));
        Txtpz window(conn());
        window.show();
        window.fullNameEdit()->setText(QStringLiteral("新名称"));
        window.okButton()->click();
        QVERIFY(window.isVisible());
        QCOMPARE(window.fullNameEdit()->text(), QStringLiteral("新名称"));
        QCOMPARE(prompts.entries().size(), 1);
        // DWQC is empty in a fresh set, so an empty value shows nothing was written.
        QVERIFY(column(QStringLiteral("DWQC")).toString().isEmpty());

        // 取消 asks about the entries not saved; 否 leaves without them.
        prompts.answerChoice(core::PromptPort::Choice::No);
        window.cancelButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("是否保存已做的修改？"));
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    // Esc or the close box after typing asks "是否保存已做的修改？": 取消 stays with the
    // text, 否 leaves without saving, 是 saves and leaves; untouched, it leaves unasked.
    void leavingWithTypedEntriesAsksFirst()
    {
        testsupport::ScriptedPrompts prompts;
        Txtpz window(conn());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Esc with nothing typed closes the window without asking.
        QTest::keyClick(window.shortNameEdit(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(prompts.entries().isEmpty());

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.phoneEdit()->setFocus();
        QTest::keyClicks(window.phoneEdit(), QStringLiteral("010-8888"));
        // Answering Cancel keeps the window open with the typed text.
        prompts.answerChoice(core::PromptPort::Choice::Cancel);
        QTest::keyClick(window.phoneEdit(), Qt::Key_Escape);
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("是否保存已做的修改？")});
        QVERIFY(window.isVisible());
        QCOMPARE(window.phoneEdit()->text(), QStringLiteral("010-8888"));

        prompts.answerChoice(core::PromptPort::Choice::No);
        // close() asks the same question as Esc, and answering No leaves without saving.
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(column(QStringLiteral("DH")).toString().isEmpty());

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.phoneEdit()->setFocus();
        QTest::keyClicks(window.phoneEdit(), QStringLiteral("010-8888"));
        // Answering Yes saves and then closes, so DH holds the typed phone number.
        prompts.answerChoice(core::PromptPort::Choice::Yes);
        QTest::keyClick(window.phoneEdit(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(column(QStringLiteral("DH")).toString(), QStringLiteral("010-8888"));
    }
};

JXC_QTEST(SystemConfigWindowTest)

#include "system_config_window_test.moc"
