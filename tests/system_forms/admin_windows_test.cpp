/*
 * Drives four administrative windows (the account reset, data cleanup, BOM table upgrade and
 * database upgrade windows) against a fresh account set and checks both the prompts they show and
 * what they leave in the database. Each test gets its own AccountSet from init, with the
 * administrator logged in and one row added to each of four tables, so a test can count what a
 * window emptied. ScriptedPrompts records the text and caption of each prompt and supplies
 * scripted yes/no answers. failOn makes a table refuse a statement, so the failure paths can be
 * checked for an open window and unchanged rows. Tests skip when no PostgreSQL test server is
 * configured.
 */
#include "admin_window_support.h"

#include "system/forms/account_reset_window.h"
#include "system/forms/bom_upgrade_window.h"
#include "system/forms/data_cleanup_window.h"
#include "system/forms/db_upgrade_window.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using testsupport::failOn;
using testsupport::rowCount;

class AdminWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Created in init and reset in cleanup, so each test starts from a freshly built database;
    // conn() may only be used between those two calls.
    std::unique_ptr<testsupport::AccountSet> m_set;
    db::Connection &conn() { return m_set->conn(); }

    // Adds one header row in prindx, one detail row in xsd, one sybm row and one xjyhbm row. The
    // xjyhbm row's closing balance (800) differs from its opening balance (500), so a test can
    // tell whether a reset rolled the closing balance back.
    void addDocument()
    {
        conn().execute(QStringLiteral("INSERT INTO prindx (id, djlx, je) VALUES (1, 4, 50)"));
        conn().execute(QStringLiteral("INSERT INTO xsd (id, hh, spbm, sl) VALUES (1, 1, 'SP1', 3)"));
        conn().execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('S01', '利息')"));
        conn().execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                      "VALUES ('YH1', '现金', 500, 800)"));
    }

private Q_SLOTS:
    void init()
    {
        // QSKIP here skips the test function; m_set stays null, and resetting it in cleanup does
        // nothing.
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        m_set = std::make_unique<testsupport::AccountSet>();
        testsupport::logInAdministrator(conn());
        addDocument();
    }
    void cleanup() { m_set.reset(); }

    void resetAsksAgainAndReportsSuccess()
    {
        testsupport::ScriptedPrompts prompts;
        core::forms::Txtcj window(conn());
        QCOMPARE(window.windowTitle(), QStringLiteral("帐套清空"));
        window.show();

        // With no answer scripted, the confirmation is declined, so the dialog is rejected and the
        // header row survives.
        window.okButton()->click();  // the script answers No
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请再次确认，是否继续？ ")});
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(rowCount(conn(), QStringLiteral("prindx")), 1);

        // Clearing the record makes the next comparison see only this run's prompts; answer(true)
        // makes the confirmation accept.
        prompts.clear();
        prompts.answer(true);
        // The declined run closed the dialog, so it is shown again before the second click.
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("请再次确认，是否继续？ "),
                                               QStringLiteral("重建成功！ ")}));
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示信息"));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(rowCount(conn(), QStringLiteral("prindx")), 0);
        // After the reset, qmye holds 500, the former qcye, instead of 800: the closing balance is
        // put back to the opening one.
        QCOMPARE(conn().scalar(QStringLiteral("SELECT qmye FROM xjyhbm")).toDouble(), 500.0);
    }

    void resetFailureIsSilentAndKeepsTheWindowOpen()
    {
        // The balance update fails. The trigger fires on SQLite too, because xjyhbm holds a row.
        // The test expects only the confirmation prompt, no success or error message, a window
        // still open, and the header row still present, so no part of the reset remains.
        failOn(conn(), QStringLiteral("xjyhbm"), QStringLiteral("UPDATE"));
        testsupport::ScriptedPrompts prompts;
        prompts.answer(true);
        core::forms::Txtcj window(conn());
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请再次确认，是否继续？ ")});
        QVERIFY(window.isVisible());
        QCOMPARE(rowCount(conn(), QStringLiteral("prindx")), 1);
    }

    void cleanupEmptiesByTheChosenMode()
    {
        testsupport::ScriptedPrompts prompts;
        prompts.answer(true);
        core::forms::Tsjql window(conn());
        // Business data is the preselected mode. It empties prindx and sybm but keeps the xjyhbm
        // row, as the checks below show.
        QVERIFY(window.businessDataButton()->isChecked());
        QCOMPARE(window.mode(), core::CleanupMode::BusinessData);
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("请再次确认,是否继续"),
                                               QStringLiteral("恭喜！数据清理成功。 ")}));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(rowCount(conn(), QStringLiteral("prindx")), 0);
        QCOMPARE(rowCount(conn(), QStringLiteral("sybm")), 0);
        QCOMPARE(rowCount(conn(), QStringLiteral("xjyhbm")), 1);

        prompts.clear();
        prompts.answer(true);
        // The all-data mode also empties xjyhbm, yet czyxx still holds operator rows afterwards.
        window.allDataButton()->click();
        window.show();
        window.okButton()->click();
        // lastText is enough here because the confirmation prompt comes first and the success
        // message last.
        QCOMPARE(prompts.lastText(), QStringLiteral("恭喜！数据清理成功。 "));
        QCOMPARE(rowCount(conn(), QStringLiteral("xjyhbm")), 0);
        QVERIFY(rowCount(conn(), QStringLiteral("czyxx")) > 0);
    }

    void cleanupFailureIsReportedAndChangesNothing()
    {
        // xsd holds the row from addDocument, so the per-row SQLite trigger does fire on DELETE.
        failOn(conn(), QStringLiteral("xsd"), QStringLiteral("DELETE"));
        testsupport::ScriptedPrompts prompts;
        prompts.answer(true);
        core::forms::Tsjql window(conn());
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.lastText(), QStringLiteral("数据清理失败,请重试. "));
        QVERIFY(window.isVisible());
        // The header table, emptied first, is back.
        QCOMPARE(rowCount(conn(), QStringLiteral("prindx")), 1);
        QCOMPARE(rowCount(conn(), QStringLiteral("xsd")), 1);
    }

    void bomUpgradeCreatesTheMissingTables()
    {
        // Both BOM tables are dropped so the upgrade has both to create.
        conn().execute(QStringLiteral("DROP TABLE bomdetail"));
        conn().execute(QStringLiteral("DROP TABLE bomindex"));
        testsupport::ScriptedPrompts prompts;
        core::forms::Tsjksj window(conn());
        QVERIFY(window.note()->toPlainText().contains(
            QStringLiteral("使用本功能进行数据库升级，仅需做一次。")));
        // As the default button, the OK button is the one Enter activates.
        QVERIFY(window.okButton()->isDefault());
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("升级成功！ ")});
        QVERIFY(conn().tableExists(QStringLiteral("bomindex")));
        QVERIFY(conn().tableExists(QStringLiteral("bomdetail")));
        QCOMPARE(window.result(), int(QDialog::Accepted));

        // A second run creates nothing and reports the same.
        prompts.clear();
        // Both tables now exist, and the run reports the same success message, so running the
        // upgrade again is harmless.
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("升级成功！ ")});
    }

    void bomUpgradeFailureIsReportedAndTakesBackWhatItCreated()
    {
        // A view holds the name of the second table: the first is created, the second
        // cannot be.
        conn().execute(QStringLiteral("DROP TABLE bomdetail"));
        conn().execute(QStringLiteral("DROP TABLE bomindex"));
        conn().execute(QStringLiteral("CREATE VIEW bomdetail AS SELECT spbm FROM spbm"));
        testsupport::ScriptedPrompts prompts;
        core::forms::Tsjksj window(conn());
        window.show();
        window.okButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("升级失败！ ")});
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示信息"));
        QVERIFY(window.isVisible());
        // bomindex was created before the failure, yet it is gone and no transaction is left open:
        // the creation is rolled back as a whole.
        QVERIFY(!conn().tableExists(QStringLiteral("bomindex")));
        QVERIFY(!conn().inTransaction());
    }

    void upgradeWindowLogsItsSteps()
    {
        // Dropping this one table gives the upgrade exactly one step. The log then reads a start
        // line, a line naming the table, a completion line and an end line.
        conn().execute(QStringLiteral("DROP TABLE CuXiaoFeiYong"));
        testsupport::ScriptedPrompts prompts;
        core::forms::TfrmDBUpgrade window(conn());
        window.show();
        window.upgradeButton()->click();
        QCOMPARE(window.log()->toPlainText(),
                 QStringLiteral("开始升级>>>\n升级CuXiaoFeiYong\nCuXiaoFeiYong项目完成！\n"
                                "<<<升级完成."));
        window.log()->clear();
        // On the second run nothing is missing, so only the start and end lines are logged.
        // Neither run shows a prompt.
        window.upgradeButton()->click();
        QCOMPARE(window.log()->toPlainText(), QStringLiteral("开始升级>>>\n<<<升级完成."));
        QVERIFY(prompts.entries().isEmpty());
    }
};

JXC_QTEST(AdminWindowsTest)
#include "admin_windows_test.moc"
