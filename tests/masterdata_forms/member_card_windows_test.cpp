/*
 * Exercises the member card editor and list: defaults and checks for a new card, the list buttons
 * that change one field each, their handling of rows changed or deleted meanwhile, and the number
 * query. Rows are written straight to hyk to set up each case and to stand in for a change made at
 * another workstation, and the outcome is read from the table and from the list's grid. Answers to
 * questions are queued on the scripted prompts before the click that asks them.
 */
#include "core/row_changes.h"
#include "core/shared_state.h"
#include "ui/date_box.h"
#include "masterdata/forms/member_card_editor.h"
#include "masterdata/forms/member_card_list.h"
#include "masterdata/master_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

class MemberCardWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newCardDefaultsAndChecks()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // The business date and open mode are set before the editor is built, because its defaults
        // are taken when it is built.
        core::shared().BusinessDate = QDate(2024, 1, 15);
        core::shared().OpenMode = 1;
        Thyk1 editor(conn, QString());
        editor.show();
        QCOMPARE(editor.issueBox()->value(), QDate(2024, 1, 15));
        // The valid date defaults to one day short of a year after issue: 2024-01-15 gives
        // 2025-01-14.
        QCOMPARE(editor.validBox()->value(), QDate(2025, 1, 14));
        QCOMPARE(editor.focusWidget(), editor.numberBox());

        editor.numberBox()->setText(QStringLiteral("8001"));
        editor.nameBox()->setText(QStringLiteral("张三"));
        editor.idBox()->setText(QStringLiteral("110101"));
        // An empty valid date is refused with ValidDateMissing and focus moves to that box.
        editor.validBox()->setValue(QDate());
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::ValidDateMissing);
        QCOMPARE(editor.focusWidget(), editor.validBox());

        editor.validBox()->setValue(QDate(2023, 1, 1));  // earlier than the issue: accepted
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        // The card is stored with the valid date that was entered, even though it is earlier than
        // the issue date.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where kh = "
                                                    "'8001' and yxrq = ?"),
                               {QDate(2023, 1, 1)}),
                 1);
    }

    void listButtonsChangeOneFieldEach()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // One card with a running total of 300, a purchase amount of 100 and a purchase date, so
        // 清除消费 has something to clear.
        conn.execute(QStringLiteral("insert into hyk (kh, xm, zjhm, fkrq, yxrq, ljje, scje, scrq) "
                                    "values ('8001', '张三', '1101', ?, ?, 300, 100, ?)"),
                     {QDate(2024, 1, 15), QDate(2025, 1, 14), QDate(2024, 2, 1)});
        Thyk list(conn);
        list.show();
        QCOMPARE(list.currentNumber(), QStringLiteral("8001"));

        // A sale posts meanwhile; 停用 keeps its totals.
        conn.execute(QStringLiteral("update hyk set ljje = 450 where kh = '8001'"));
        // The table is changed behind the list; after 停用 the row is disabled and still holds 450,
        // and a second click sets it back to 0.
        QTest::mouseClick(list.button(QStringLiteral("停用")), Qt::LeftButton);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where sybz = "
                                                    "1 and ljje = 450")), 1);
        QTest::mouseClick(list.button(QStringLiteral("停用")), Qt::LeftButton);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where sybz = 0")), 1);

        // 清除消费: no question, purchases emptied at once.
        QTest::mouseClick(list.button(QStringLiteral("清除消费")), Qt::LeftButton);
        // No prompt has been recorded in this test by this point, so none of the clicks so far
        // asked anything.
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where scrq is null "
                                                    "and scje = 0 and ljje = 0 and xm = '张三'")),
                 1);
        // The grid shows the cleared date as a null value, so the list is reloaded after the
        // write.
        QCOMPARE(list.grid()->gridModel()->value(0, QStringLiteral("scrq")), QVariant());

        // A card that a document names stays.
        conn.execute(QStringLiteral("insert into prindx (id, djlx, kh) values (1, 4, '8001')"));
        // The yes is queued for the delete confirmation; the card is then refused with InUse and
        // its row stays.
        prompts.answer(true);
        QTest::mouseClick(list.button(QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::InUse);
        QCOMPARE(list.grid()->shownRowCount(), 1);
    }

    // 清除消费 and 停用 write only while the card still is as the list shows it: a change
    // made meanwhile at another workstation is told in the editors' words, nothing is
    // changed, and the list is read again when the operator wants it.
    void listButtonsTellAChangeMadeMeanwhile()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        conn.execute(QStringLiteral("insert into hyk (kh, xm, zjhm, fkrq, yxrq, ljje, scje, scrq) "
                                    "values ('8001', '张三', '1101', ?, ?, 300, 100, ?)"),
                     {QDate(2024, 1, 15), QDate(2025, 1, 14), QDate(2024, 2, 1)});
        Thyk list(conn);
        list.show();
        // Reads the running total in the grid's first row, which is what the list believes the
        // card holds.
        const auto shownTotal = [&list] {
            return list.grid()->gridModel()->value(0, QStringLiteral("ljje")).toDouble();
        };

        // A purchase posted meanwhile is not cleared unseen.
        conn.execute(QStringLiteral("update hyk set ljje = 450 where kh = '8001'"));
        // Declining the changed-meanwhile question leaves the table at 450 and 100 and the grid
        // still at 300.
        prompts.answer(false);
        QTest::mouseClick(list.button(QStringLiteral("清除消费")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), core::RowChangedMeanwhileQuestion);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where ljje = 450 "
                                                    "and scje = 100")), 1);
        QCOMPARE(shownTotal(), 300.0);
        prompts.answer(true);
        // Accepting reads the list again without clearing, so the grid shows 450 and the two
        // questions are the only prompts so far.
        QTest::mouseClick(list.button(QStringLiteral("清除消费")), Qt::LeftButton);
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(shownTotal(), 450.0);
        // Read again, the list shows what it clears.
        QTest::mouseClick(list.button(QStringLiteral("清除消费")), Qt::LeftButton);
        // With the list now matching the table no question is asked, and this click clears the
        // total.
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where ljje = 0")), 1);

        // Disabled meanwhile: told, and read again the list shows it.
        conn.execute(QStringLiteral("update hyk set sybz = 1 where kh = '8001'"));
        prompts.answer(true);
        // The card was disabled behind the list; after the question the grid shows it ticked and
        // the table still has sybz 1, so 停用 did not switch it back.
        QTest::mouseClick(list.button(QStringLiteral("停用")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), core::RowChangedMeanwhileQuestion);
        QCOMPARE(list.grid()->gridModel()->value(0, QStringLiteral("sybz")).toString(),
                 QStringLiteral("√"));
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from hyk where sybz = 1")), 1);

        // Deleted meanwhile: told.
        conn.execute(QStringLiteral("delete from hyk where kh = '8001'"));
        // Once the row is gone, 停用 records RowGoneMessage, and no answer is queued for it.
        QTest::mouseClick(list.button(QStringLiteral("停用")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), core::RowGoneMessage);
    }

    void queryKeepsWildcardsLiteral()
    {
        MD_OPEN_SET(conn)
        for (const char *kh : {"80%1", "8001", "80_2"})
            conn.execute(QStringLiteral("insert into hyk (kh, xm) values (?, '张')"),
                         {QString::fromLatin1(kh)});
        // Three numbers, two with characters SQL LIKE treats as wildcards, so a query can show
        // whether they are matched literally.
        Thyk list(conn);
        list.show();
        QCOMPARE(list.grid()->shownRowCount(), 3);
        mdtest::onNextModal([](QWidget *w) {
            auto *dialog = qobject_cast<Thyk2 *>(w);
            QVERIFY(dialog);
            dialog->numberBox()->setText(QStringLiteral("%"));
            dialog->accept();
        });
        QTest::mouseClick(list.button(QStringLiteral("查询")), Qt::LeftButton);
        // Querying for % matches only the number that holds a literal %, so it is not taken as a
        // match-anything wildcard.
        QCOMPARE(list.grid()->shownRowCount(), 1);
        QCOMPARE(list.currentNumber(), QStringLiteral("80%1"));

        // The query box keeps its text for the next use.
        mdtest::onNextModal([](QWidget *w) {
            auto *dialog = qobject_cast<Thyk2 *>(w);
            // The query dialog keeps the text from its previous use, and an empty query shows all
            // three cards again.
            QCOMPARE(dialog->numberBox()->text(), QStringLiteral("%"));
            dialog->numberBox()->clear();
            dialog->accept();
        });
        QTest::mouseClick(list.button(QStringLiteral("查询")), Qt::LeftButton);
        QCOMPARE(list.grid()->shownRowCount(), 3);
    }
};

JXC_QTEST(MemberCardWindowsTest)
#include "member_card_windows_test.moc"
