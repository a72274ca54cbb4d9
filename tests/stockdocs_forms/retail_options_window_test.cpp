#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "sales_window_support.h"

#include "documents/forms/header_code_edit.h"
#include "stockdocs/forms/retail_desk.h"
#include "stockdocs/forms/retail_options_window.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>

using salestest::enter;
using salestest::focused;
using salestest::showActive;
using salestest::type;
using stockdocs::RetailOptions;
using stockdocs::forms::Tpospz;

namespace {

// The settings row as stored, every column.
QStringList settingsRow(db::Connection &conn)
{
    db::Rows q = conn.exec(QStringLiteral("SELECT * FROM xtpz WHERE ID = 1"));
    QStringList out;
    if (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            out << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
    }
    return out;
}

void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = focused();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(k), modifiers);
}

// Replaces the whole text of the focused box.
void retype(const QString &text)
{
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    type(text);
}

// A picker that records what it was asked and chooses only the warehouse CK001.
documents::forms::CodePicker recordingPicker(QStringList *asked)
{
    return [asked](const QString &kind, const QString &typed) {
        *asked << kind + QLatin1Char(' ') + typed;
        if (kind != QLatin1String("ckbm"))
            return false;
        core::shared().Result1 = QStringLiteral("CK001");
        core::shared().Result2 = QStringLiteral("总仓");
        return true;
    };
}

} // namespace

class RetailOptionsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every option entered from the keyboard alone: names and codes found on Enter, Space
    // on the switches, Enter through the weighing-code page to 确定.
    void everyOptionFromTheKeyboard()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        QStringList asked;
        Tpospz w(conn);
        w.setPicker(recordingPicker(&asked));
        QVERIFY(showActive(w));
        QCOMPARE(w.windowTitle(), QStringLiteral("POS配置"));
        QCOMPARE(focused(), w.partnerBox()->edit());

        type(QStringLiteral("甲公司"));  // a whole name
        enter();
        QCOMPARE(w.partnerBox()->code(), QStringLiteral("CT001"));
        QCOMPARE(focused(), w.warehouseBox()->edit());
        type(QStringLiteral("门店"));
        enter();
        QCOMPARE(w.warehouseBox()->code(), QStringLiteral("CK002"));
        QCOMPARE(focused(), w.accountBox()->edit());
        type(QStringLiteral("yh001"));  // a code, in any case
        enter();
        QCOMPARE(w.accountBox()->code(), QStringLiteral("YH001"));
        QCOMPARE(w.accountBox()->text(), QStringLiteral("现金"));

        // 日期, 仓库, 折扣 and 表编辑 on; 购货单位 and 账户 off.
        const bool on[6] = {true, false, true, false, true, true};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(focused(), w.rightBox(i));
            if (on[i])
                key(Qt::Key_Space);
            enter();
        }
        QCOMPARE(w.pages()->currentIndex(), 1);
        const int digits[4] = {3, 8, 4, 5};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(focused(), w.digitsBox(i));
            retype(QString::number(digits[i]));
            enter();
        }
        QCOMPARE(focused(), w.prefixEdit());
        retype(QStringLiteral("22"));
        enter();
        QCOMPARE(focused(), w.okButton());
        uitest::saveShot(&w, QStringLiteral("tpospz-scale"));
        enter();

        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(asked.isEmpty());
        QVERIFY(prompts.entries().isEmpty());
        RetailOptions expected;
        expected.dwbm = QStringLiteral("CT001");
        expected.ckbm = QStringLiteral("CK002");
        expected.zhbm = QStringLiteral("YH001");
        expected.XGRQ = expected.XGCK = expected.XGZK = expected.JRBBJ = true;
        expected.SBMWS = 3;
        expected.TMWS = 8;
        expected.SJWS = 4;
        expected.ZLWS = 5;
        expected.SBM = QStringLiteral("22");
        QCOMPARE(stockdocs::readRetailOptions(conn), expected);
    }

    // 取消 and Esc after changing a code box and two switches leave the row as it was.
    void cancelWritesNothing()
    {
        OPEN_SALES_SET(conn)
        const QStringList before = settingsRow(conn);
        for (const bool byButton : {true, false}) {
            QStringList asked;
            Tpospz w(conn);
            w.setPicker(recordingPicker(&asked));
            QVERIFY(showActive(w));
            key(Qt::Key_Tab);
            QCOMPARE(focused(), w.warehouseBox()->edit());
            type(QStringLiteral("总仓"));
            enter();
            QCOMPARE(w.warehouseBox()->code(), QStringLiteral("CK001"));
            w.rightBox(1)->setFocus();
            key(Qt::Key_Space);
            enter();
            key(Qt::Key_Space);
            QVERIFY(w.rightBox(1)->isChecked() && w.rightBox(2)->isChecked());
            if (byButton) {
                w.cancelButton()->setFocus();
                enter();
            } else {
                key(Qt::Key_Escape);
            }
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QVERIFY(!w.isVisible());
            QCOMPARE(settingsRow(conn), before);
        }
    }

    // The stored options are shown with their names; text that names nothing is never
    // stored: Enter opens the picker, and Tab tells it and keeps it to be mended. An emptied
    // box stores no code, and a code that no longer resolves is kept until its box is left.
    void storedOptionsAndTextsThatNameNothing()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        RetailOptions stored;
        stored.dwbm = QStringLiteral("CT001");
        stored.ckbm = QStringLiteral("CK9");  // since deleted
        stored.zhbm = QStringLiteral("YH001");
        stored.XGDW = stored.XGZH = true;
        stored.TMWS = 7;
        stored.SBM = QStringLiteral("29");
        QVERIFY(!stockdocs::saveRetailOptions(conn, stored));

        QStringList asked;
        Tpospz w(conn);
        w.setPicker(recordingPicker(&asked));
        QVERIFY(showActive(w));
        QCOMPARE(w.partnerBox()->text(), QStringLiteral("甲公司"));
        QVERIFY(w.warehouseBox()->text().isEmpty());
        QCOMPARE(w.accountBox()->text(), QStringLiteral("现金"));
        QCOMPARE(w.options(), stored);
        uitest::saveShot(&w, QStringLiteral("tpospz-options"));

        retype(QStringLiteral("乙公司"));
        enter();
        QCOMPARE(asked, QStringList{QStringLiteral("wldw 乙公司")});
        QCOMPARE(focused(), w.partnerBox()->edit());  // the picker was cancelled
        // Left by Tab, the text is told and stays to be mended; the stored partner stays
        // until then.
        prompts.clear();
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(prompts.texts(), QStringList{documents::forms::unknownTypedCodeMessage(
                                      QStringLiteral("wldw"), QStringLiteral("乙公司"))});
        QCOMPARE(focused(), w.partnerBox()->edit());
        QCOMPARE(w.partnerBox()->text(), QStringLiteral("乙公司"));
        QCOMPARE(w.partnerBox()->code(), QStringLiteral("CT001"));
        retype(QStringLiteral("甲公司"));
        prompts.clear();
        w.accountBox()->edit()->setFocus();  // leaving the partner box
        QCOMPARE(w.partnerBox()->code(), QStringLiteral("CT001"));

        retype(QString());  // the account box emptied and left
        w.partnerBox()->edit()->setFocus();
        QVERIFY(w.accountBox()->code().isEmpty());

        // The picker's choice is stored and moves on.
        w.warehouseBox()->edit()->setFocus();
        type(QStringLiteral("仓"));
        enter();
        QCOMPARE(asked.last(), QStringLiteral("ckbm 仓"));
        QCOMPARE(w.warehouseBox()->code(), QStringLiteral("CK001"));
        QCOMPARE(focused(), w.accountBox()->edit());

        w.okButton()->setFocus();
        enter();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        RetailOptions expected = stored;
        expected.ckbm = QStringLiteral("CK001");
        expected.zhbm.clear();
        QCOMPARE(stockdocs::readRetailOptions(conn), expected);
        QVERIFY(prompts.entries().isEmpty());
    }

    // A database that fails the write shows its error; the window stays open with the
    // entries, and 确定 once the database is back writes them.
    void failedWriteKeepsTheWindowOpen()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        Tpospz w(conn);
        QVERIFY(showActive(w));
        type(QStringLiteral("甲公司"));
        enter();
        conn.execute(QStringLiteral("ALTER TABLE xtpz RENAME TO xtpz_away"));
        w.okButton()->setFocus();
        enter();
        QCOMPARE(prompts.entries().size(), 1);
        QCOMPARE(prompts.entries().first().caption, core::programTitle());
        QVERIFY(w.isVisible());
        QCOMPARE(w.partnerBox()->code(), QStringLiteral("CT001"));

        conn.execute(QStringLiteral("ALTER TABLE xtpz_away RENAME TO xtpz"));
        enter();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stockdocs::readRetailOptions(conn).dwbm, QStringLiteral("CT001"));
    }

    // Options that could not be read are not the stored ones: 确定 refuses to store the
    // empty ones shown over them.
    void failedReadRefusesToStore()
    {
        OPEN_SALES_SET(conn)
        conn.execute(QStringLiteral("UPDATE xtpz SET DWBM = 'CT001', XGZK = 1 WHERE ID = 1"));
        const QStringList before = settingsRow(conn);
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("ALTER TABLE xtpz RENAME TO xtpz_away"));
        Tpospz w(conn);
        QVERIFY(showActive(w));
        conn.execute(QStringLiteral("ALTER TABLE xtpz_away RENAME TO xtpz"));
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(w.partnerBox()->text().isEmpty());
        w.okButton()->setFocus();
        enter();
        QCOMPARE(prompts.lastText(), core::SettingsNotReadMessage);
        QVERIFY(w.isVisible());
        QCOMPARE(settingsRow(conn), before);
    }

    // The desks take the options as they are when they are shown: a desk already on
    // screen keeps the discount box it had; the next one opened has the new defaults and
    // rights.
    void desksShownAfterwardsFollowTheOptions()
    {
        OPEN_SALES_SET(conn)
        testsupport::ScriptedPrompts prompts;
        stockdocs::forms::Tlsd before(conn);
        QVERIFY(showActive(before));
        QVERIFY(!before.discountBox()->isEnabled());

        {
            Tpospz w(conn);
            QVERIFY(showActive(w));
            type(QStringLiteral("CK002"));  // typed in the partner box and left: dropped
            w.warehouseBox()->edit()->setFocus();
            type(QStringLiteral("CK002"));
            enter();
            w.rightBox(4)->setFocus();  // 允许修改折扣
            key(Qt::Key_Space);
            w.okButton()->setFocus();
            enter();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QVERIFY(!before.discountBox()->isEnabled());
        before.close();

        stockdocs::forms::Tlsd after(conn);
        QVERIFY(showActive(after));
        QVERIFY(after.discountBox()->isEnabled());
        QCOMPARE(after.document().header.ckbm, QStringLiteral("CK002"));
        QCOMPARE(stockdocs::readRetailOptions(conn).dwbm, QString());
    }
};

JXC_QTEST(RetailOptionsWindowTest)
#include "retail_options_window_test.moc"
