/*
 * Drives the partner windows through their own widgets against a test database: the editor
 * Twldwbm1, the picker Twldwbmcx, the list Twldwbm with its query dialog Twldwbm2, and the
 * customer expense list. Each test prepares rows with addRegions and addPartner and sets the
 * fields of core::shared() that the windows read when they open. It then clicks buttons and checks
 * prompts, grids and table counts. A modal dialog is answered by a handler registered with
 * mdtest::onNextModal before the click that opens it, and ScriptedPrompts records the message
 * boxes and answers them in the order queued.
 */
#include "core/shared_state.h"
#include "masterdata/forms/maintenance_expense_windows.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/partner_editor.h"
#include "masterdata/forms/partner_list_window.h"
#include "masterdata/forms/partner_picker.h"
#include "masterdata/goods_partner_texts.h"
#include "masterdata/master_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"
#include "window_support.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

namespace {

// Two top-level regions (parent -1). Their codes 01 and 02 are what DefaultGroupCode,
// filterByCategory and the tree nodes refer to; the editor shows code 02 by its name 华北.
void addRegions(db::Connection &conn)
{
    conn.execute(QStringLiteral("insert into dqbm (dqbm, dqmc, parent) values ('01', '华东', -1)"));
    conn.execute(QStringLiteral("insert into dqbm (dqbm, dqmc, parent) values ('02', '华北', -1)"));
}

// Values are bound, so names with quotes or % (such as O'Neil 50%) are stored as typed. A nonzero
// zz marks the partner inactive, and the picker then leaves it out.
void addPartner(db::Connection &conn, const char *code, const char *name, const char *dq,
                int zz = 0)
{
    conn.execute(QStringLiteral("insert into wldwbm (dwbm, dwmc, dq, zz) values (?, ?, ?, ?)"),
                 {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(dq), zz});
}

// The expense list with the entry dialog filled by the test.
class ExpenseList : public TfrmAccountCuXiaoBrowser
{
public:
    using TfrmAccountCuXiaoBrowser::TfrmAccountCuXiaoBrowser;
    // Text typed into the entry's amount box. It can be non-numeric, as "12元" is, to reach the
    // list's validation prompt.
    QString amount;
    // Date typed key by key into the emptied date box, formatted yyyyMMdd; 10 Jan 2024 becomes
    // "20240110".
    QDate date;
    // The entry dialog's title panel as the list opened it. The test expects the partner's name
    // there.
    QString titleSeen;
    // Value of the date box right after Delete. The test expects an invalid QDate, which shows
    // that the box stays empty rather than falling back to a date.
    QDate emptiedShows;

protected:
    // Fills the entry dialog in place of the operator and returns true. The list takes that as a
    // confirmed entry, so its validation prompt or its saved row follows.
    bool runEntry(TfrmAccountCuXiao &entry) override
    {
        titleSeen = entry.titlePanel()->text();
        // The clerk empties the date (it stays empty while he types) and types the
        // expense's date.
        entry.dateBox()->setValue(QDate(2000, 1, 1));
        // Everything is selected first, so Delete clears the whole date and not a single
        // character.
        entry.dateBox()->selectAll();
        QTest::keyClick(entry.dateBox(), Qt::Key_Delete);
        emptiedShows = entry.dateBox()->value();
        // Selecting again makes the typed digits replace the empty text instead of being inserted
        // at some cursor position.
        entry.dateBox()->selectAll();
        QTest::keyClicks(entry.dateBox(), date.toString(QStringLiteral("yyyyMMdd")));
        entry.amountBox()->setText(amount);
        entry.notesBox()->setPlainText(QStringLiteral("宴请"));
        return true;
    }
};

} // namespace

class PartnerWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // core::shared() outlives each test. Every field a test may set is reset here, and Twldwbm's
    // kept statement is dropped, so nothing from an earlier test steers the next one.
    void init()
    {
        core::SharedState &s = core::shared();
        s.DefaultGroupCode.clear();
        s.RefreshKey.clear();
        s.Param1.clear();
        s.ShowBalanceInPicker = false;
        Twldwbm::forgetKeptStatement();
    }

    // OpenMode 1 opens the editor on a new partner. The proposed code follows the existing
    // CT00001, and the region comes from DefaultGroupCode.
    void editorChecksInOrderAndAddsSeveralPartners()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addRegions(conn);
        addPartner(conn, "CT00001", "甲公司", "01");
        core::SharedState &s = core::shared();
        s.OpenMode = 1;
        s.DefaultGroupCode = QStringLiteral("02");

        Twldwbm1 editor(conn);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(editor.windowTitle(), QStringLiteral("往来单位资料编辑"));
        QCOMPARE(editor.edit(QStringLiteral("dwbm"))->text(), QStringLiteral("CT00002"));
        QCOMPARE(editor.edit(QStringLiteral("dq"))->text(), QStringLiteral("华北"));
        QCOMPARE(editor.focusWidget(), editor.edit(QStringLiteral("dwmc")));

        // An emptied term becomes 0 when left.
        QLineEdit *term = editor.edit(QStringLiteral("skqx"));
        // Clearing the term and then moving focus away triggers its leave handling, which writes 0
        // back into the empty box.
        term->setFocus();
        term->clear();
        editor.edit(QStringLiteral("ysksx"))->setFocus();
        QCOMPARE(term->text(), QStringLiteral("0"));

        // Three faults are set at once: negative term, negative credit and a taken code. With the
        // missing name, each click below fixes one fault and shows the next, which proves the
        // order of the checks: term, credit, code, name.
        term->setText(QStringLiteral("-5"));
        editor.edit(QStringLiteral("ysksx"))->setText(QStringLiteral("-1"));
        editor.edit(QStringLiteral("dwbm"))->setText(QStringLiteral("CT00001"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::TermNegative);
        // After the term prompt, focus goes back to the offending box.
        QCOMPARE(editor.focusWidget(), term);
        term->setText(QStringLiteral("30"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::CreditNegative);
        editor.edit(QStringLiteral("ysksx"))->setText(QStringLiteral("5000"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::PartnerCodeTaken);
        editor.edit(QStringLiteral("dwbm"))->setText(QStringLiteral("CT00002"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::PartnerNameMissing);

        // 增加 saves this one and proposes the next code, in the category it opened with.
        editor.edit(QStringLiteral("dwmc"))->setText(QStringLiteral("乙公司"));
        // 增加 saves the partner and sets RefreshKey to the saved code. The editor then stays open
        // with the next free code, CT00003, in region 02.
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
        QCOMPARE(s.RefreshKey, QStringLiteral("CT00002"));
        QCOMPARE(editor.edit(QStringLiteral("dwbm"))->text(), QStringLiteral("CT00003"));
        QCOMPARE(editor.edit(QStringLiteral("dq"))->text(), QStringLiteral("华北"));
        QCOMPARE(editor.categoryCode(), QStringLiteral("02"));
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from wldwbm where dwbm = "
                                                    "'CT00002' and dq = '02' and skqx = 30 "
                                                    "and ysksx = 5000")),
                 1);
        // Cancel after 增加 keeps the partner already saved and writes nothing for the proposed
        // CT00003, so there are 2 rows: CT00001 and CT00002.
        QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from wldwbm")), 2);
    }

    void pickerShowsBalanceFiltersByRegionAndAddsThroughTheEditor()
    {
        MD_OPEN_SET(conn)
        addRegions(conn);
        addPartner(conn, "CT00001", "甲公司", "01");
        addPartner(conn, "CT00002", "乙公司", "02");
        addPartner(conn, "CT00003", "停用公司", "01", 1);
        // The picker's ysye column shows qmys − qmyf: 100 − 30 = 70 for CT00002.
        conn.execute(QStringLiteral("update wldwbm set qmys = 100, qmyf = 30 "
                                    "where dwbm = 'CT00002'"));
        core::SharedState &s = core::shared();

        // An inactive partner is never offered, even by its code.
        s.Param1 = QStringLiteral("CT00003");
        {
            // This picker lives in its own scope, so it is destroyed before the second picker
            // opens. Param1 only fills the search box: the inactive CT00003 is left out, leaving 2
            // of the 3 rows, and ysye stays hidden while ShowBalanceInPicker is false.
            Twldwbmcx picker(conn);
            picker.show();
            QCOMPARE(picker.windowTitle(), QStringLiteral("单位查询"));
            QCOMPARE(picker.grid()->shownRowCount(), 2);
            QCOMPARE(picker.searchBox()->text(), QStringLiteral("CT00003"));
            QVERIFY(!picker.grid()->isColumnVisible(QStringLiteral("ysye")));
        }

        s.Param1 = QStringLiteral("乙公司");
        s.ShowBalanceInPicker = true;
        // The search text 乙公司 puts the cursor on row 1 (CT00002). ShowBalanceInPicker makes ysye
        // visible.
        Twldwbmcx picker(conn);
        picker.show();
        QCOMPARE(picker.currentRow(), 1);
        QVERIFY(picker.grid()->isColumnVisible(QStringLiteral("ysye")));
        QCOMPARE(picker.grid()->gridModel()->value(1, QStringLiteral("ysye")).toDouble(), 70.0);

        // Region 01 holds CT00001 and the inactive CT00003, so only one row is shown and the
        // cursor moves to row 0.
        picker.filterByCategory(QStringLiteral("01"));
        QCOMPARE(picker.grid()->shownRowCount(), 1);
        QCOMPARE(picker.currentRow(), 0);

        // 新增: the editor, then the cursor on the new partner within the region filter.
        s.DefaultGroupCode = QStringLiteral("01");
        // The handler is registered before the click because the click blocks in the modal editor
        // until the editor closes. The new partner gets code CT00004, since the inactive CT00003
        // also takes a code. DefaultGroupCode 01 puts it in the region still being filtered, so 2
        // rows show afterwards.
        mdtest::onNextModal([](QWidget *w) {
            auto *editor = qobject_cast<Twldwbm1 *>(w);
            QVERIFY(editor);
            editor->edit(QStringLiteral("dwmc"))->setText(QStringLiteral("丙公司"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.grid()->shownRowCount(), 2);
        QCOMPARE(picker.rows().value(picker.currentRow()).value(0), QStringLiteral("CT00004"));

        // 单位详情 shows it read-only; the choice returns code and name.
        mdtest::onNextModal([](QWidget *w) {
            auto *editor = qobject_cast<Twldwbm1 *>(w);
            QVERIFY(editor);
            QVERIFY(!editor->okButton()->isEnabled());
            QCOMPARE(editor->edit(QStringLiteral("dwmc"))->text(), QStringLiteral("丙公司"));
            editor->reject();
        });
        // The detail editor is read-only (OK disabled) and is rejected. Choosing then reports
        // DialogResult 2 with code and name in Result1 and Result2.
        QTest::mouseClick(picker.detailButton(), Qt::LeftButton);
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(s.DialogResult, 2);
        QCOMPARE(s.Result1, QStringLiteral("CT00004"));
        QCOMPARE(s.Result2, QStringLiteral("丙公司"));
    }

    // 增加 inside the editor, opened from the list by its 增加 or by 修改, adds the further
    // partners into the category the list shows, so that the list shows them when the
    // editor closes.
    void partnersAddedInTheEditorShowInTheListOpeningIt()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addRegions(conn);
        addPartner(conn, "CT00001", "甲公司", "02");
        Twldwbm list(conn);
        list.show();
        // Finds the tree item whose UserRole data holds the code, wherever it is in the tree, and
        // clicks the centre of its rectangle so selection goes through the view's normal mouse
        // handling.
        const auto chooseNode = [&list](const QString &code) {
            const QList<QTreeWidgetItem *> items = list.tree()->findItems(
                QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
            for (QTreeWidgetItem *item : items) {
                if (item->data(0, Qt::UserRole).toString() == code) {
                    const QRect r = list.tree()->visualItemRect(item);
                    QTest::mouseClick(list.tree()->viewport(), Qt::LeftButton, {}, r.center());
                    return;
                }
            }
            QFAIL(qPrintable(code));
        };
        // The first name is saved with the editor's 增加, which keeps the editor open on a new
        // partner. The second is saved with 确定, which closes it.
        const auto addTwo = [](const QString &first, const QString &second) {
            mdtest::onNextModal([first, second](QWidget *w) {
                auto *editor = qobject_cast<Twldwbm1 *>(w);
                QVERIFY(editor);
                editor->edit(QStringLiteral("dwmc"))->setText(first);
                QTest::mouseClick(editor->addButton(), Qt::LeftButton);
                editor->edit(QStringLiteral("dwmc"))->setText(second);
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            });
        };
        // Each case picks a tree node, opens the editor with a list button, and expects both
        // partners to land in that node's region. The 修改 case opens the editor from an existing
        // partner rather than from a new one.
        const struct
        {
            const char *node;
            const char *button;
            const char *first;
            const char *second;
        } cases[] = {
            {"02", "增加", "乙公司", "丙公司"},
            {"02", "修改", "庚公司", "丁公司"},
            {"01", "增加", "戊公司", "己公司"},
        };
        for (const auto &c : cases) {
            const QString node = QString::fromLatin1(c.node);
            chooseNode(node);
            QCOMPARE(list.tree()->currentCode(), node);
            // Taken before the editor runs, so the check below shows the list was refilled with
            // the added partners while the node's filter stayed in place.
            const qint64 shownBefore = list.grid()->shownRowCount();
            addTwo(QString::fromUtf8(c.first), QString::fromUtf8(c.second));
            QTest::mouseClick(list.button(QString::fromUtf8(c.button)), Qt::LeftButton);
            const QString second = QString::fromUtf8(c.second);
            // The second partner, saved after an in-editor 增加, must have the chosen node as its
            // dq.
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from wldwbm "
                                                        "where dwmc = ? and dq = ?"),
                                   {second, node}),
                     1);
            // The partner saved last is the list's current row, within the node's filter.
            QCOMPARE(list.currentName(), second);
            QVERIFY(list.grid()->shownRowCount() > shownBefore);
        }
        // No message box may appear in any case. On failure the recorded texts are joined with '|'
        // for the log.
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
    }

    void listQueriesRefusesUsedPartnersAndKeepsExpenses()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addRegions(conn);
        addPartner(conn, "CT00001", "O'Neil 50%", "01");
        addPartner(conn, "CT00002", "乙公司", "02");
        // A partner with an empty region, which belongs to neither node.
        addPartner(conn, "CT00003", "无分类", "");

        Twldwbm list(conn);
        list.show();
        // Only two of the three partners are shown when the list opens.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        list.filterByCategory(QStringLiteral("02"));
        QCOMPARE(list.currentCode(), QStringLiteral("CT00002"));

        // The query shows partners of any category; quotes and % are plain text.
        mdtest::onNextModal([](QWidget *w) {
            auto *q = qobject_cast<Twldwbm2 *>(w);
            QVERIFY(q);
            QVERIFY(q->codeBox()->text().isEmpty());
            q->nameBox()->setText(QStringLiteral("'Neil 50%"));
            QTest::mouseClick(q->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.button(QStringLiteral("过滤")), Qt::LeftButton);
        QCOMPARE(list.grid()->shownRowCount(), 1);
        QCOMPARE(list.currentCode(), QStringLiteral("CT00001"));

        // Expenses of the current partner.
        {
            // The expense list is opened for the list's current partner, CT00001, with its code
            // and name.
            ExpenseList expenses(conn, list.currentCode(), list.currentName());
            expenses.show();
            QCOMPARE(expenses.windowTitle(), QStringLiteral("客户维护费用列表"));
            QCOMPARE(expenses.customerLabel()->text(), QStringLiteral("O'Neil 50%"));
            // The default period is the 30 days up to the end date.
            QCOMPARE(expenses.fromBox()->value(), expenses.toBox()->value().addDays(-30));
            expenses.fromBox()->setValue(QDate(2024, 1, 1));
            expenses.toBox()->setValue(QDate(2024, 1, 31));
            expenses.date = QDate(2024, 1, 10);
            // "12元" is not a number, so the list shows a message captioned with the program title
            // and saves no expense.
            expenses.amount = QStringLiteral("12元");
            QTest::mouseClick(expenses.button(QStringLiteral("新增")), Qt::LeftButton);
            QCOMPARE(prompts.entries().last().caption, core::programTitle());
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from CuXiaoFeiYong")), 0);
            // 12.5 is saved on 10 Jan, inside the period. The second entry on 1 Feb is saved but
            // falls outside the period, so the grid shows 1 row with footer 12.5 until 全部 shows
            // both.
            expenses.amount = QStringLiteral("12.5");
            QTest::mouseClick(expenses.button(QStringLiteral("新增")), Qt::LeftButton);
            expenses.date = QDate(2024, 2, 1);  // outside the period
            QTest::mouseClick(expenses.button(QStringLiteral("新增")), Qt::LeftButton);
            QCOMPARE(expenses.titleSeen, QStringLiteral("O'Neil 50%"));
            QCOMPARE(expenses.emptiedShows, QDate());
            QCOMPARE(expenses.grid()->shownRowCount(), 1);
            QCOMPARE(expenses.grid()->footerText(QStringLiteral("Amount")), QStringLiteral("12.5"));
            QTest::mouseClick(expenses.button(QStringLiteral("全部")), Qt::LeftButton);
            QCOMPARE(expenses.grid()->shownRowCount(), 2);

            // Asked, but nothing is deleted before a row is picked.
            prompts.clear();
            prompts.answer(true);
            QTest::mouseClick(expenses.button(QStringLiteral("删除")), Qt::LeftButton);
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(prompts.lastText(), texts::ConfirmDelete);
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from CuXiaoFeiYong")), 2);
            // The query of the period runs again.
            QCOMPARE(expenses.grid()->shownRowCount(), 1);
            prompts.clear();
            // Clicking the first cell notes that row's record, so the next delete has a target and
            // removes exactly one expense.
            const QRect cell = expenses.grid()->view()->visualRect(
                expenses.grid()->view()->model()->index(0, 0));
            QTest::mouseClick(expenses.grid()->view()->viewport(), Qt::LeftButton, {},
                              cell.center());
            QVERIFY(!expenses.notedRecord().isEmpty());
            prompts.answer(true);
            QTest::mouseClick(expenses.button(QStringLiteral("删除")), Qt::LeftButton);
            QCOMPARE(prompts.entries().first().text, texts::ConfirmDelete);
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from CuXiaoFeiYong")), 1);
        }

        // A partner its expenses name is not deleted.
        prompts.clear();
        prompts.answer(true);
        QTest::mouseClick(list.button(QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::InUse);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from wldwbm")), 3);
    }
};

JXC_QTEST(PartnerWindowsTest)
#include "partner_windows_test.moc"
