/*
 * Exercises the tree master-data list windows, their editor dialog and their pickers against a
 * fresh account set, skipping when no backend is reachable. Rows are written straight through the
 * connection with addNode, and a window is then built over them. Editors open modally, so each
 * test arms mdtest::onNextModal before the click that opens one, and the callback drives the
 * dialog inside its own event loop. ScriptedPrompts records every message text and supplies
 * scripted answers. Pickers take their search text from core::SharedState::Param1 and report back
 * through Result1, Result2 and DialogResult.
 */
#include "core/shared_state.h"
#include "masterdata/forms/tree_master_windows.h"
#include "masterdata/master_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

class TreeWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Adds a node of tree `table` under the node `parent` ('' for the top); the database
    // gives its ID.
    static void addNode(db::Connection &conn, const char *table, const char *parent,
                        const char *code, const char *name)
    {
        // The table name doubles as its code column, because %1 appears twice; for example "dqbm"
        // gives "select ID from dqbm where dqbm = ?".
        const QString t = QString::fromLatin1(table);
        // A parent of -1 marks a top-level node, and the first test expects exactly that value for
        // a top node.
        int parentId = -1;
        // The parent is looked up by its code, so a parent must be added before its children.
        if (*parent) {
            parentId = conn.scalar(QStringLiteral("select ID from %1 where %1 = ?").arg(t),
                                   {QString::fromLatin1(parent)})
                           .toInt();
        }
        // Any table other than dqbm and bmbm falls back to the flmc column, which is what the flbm
        // rows use.
        const QString nameColumn = t == QLatin1String("dqbm") ? QStringLiteral("dqmc")
            : t == QLatin1String("bmbm")                       ? QStringLiteral("bmmc")
                                                               : QStringLiteral("flmc");
        // ID is not in the column list, so the database assigns it.
        conn.execute(QStringLiteral("insert into %1 (PARENT, %1, %2) values (?, ?, ?)")
                         .arg(t, nameColumn),
                     {parentId, QString::fromLatin1(code), QString::fromUtf8(name)});
    }
    static void addRegion(db::Connection &conn, const char *parent, const char *code,
                          const char *name)
    {
        addNode(conn, "dqbm", parent, code, name);
    }
    // Looks the node up by code in the list's store and selects it by ID. It returns false when no
    // code matches or when selectNode fails, which is why callers wrap it in QVERIFY.
    static bool select(TreeListWindow &list, const QString &code)
    {
        for (const auto &n : list.store().nodes()) {
            if (n.code == code)
                return list.selectNode(n.id);
        }
        return false;
    }

private Q_SLOTS:
    void emptyListAddsATopLevelNodeOnly()
    {
        // Declares conn, or skips the whole test function when there is no test server.
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        Tdqbm list(conn);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("往来单位分类资料"));
        QVERIFY(!list.currentNode());

        // 增加下级, 修 改 and 删 除 do nothing on an empty list.
        QTest::mouseClick(list.addChildButton(), Qt::LeftButton);
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        // None of the three buttons may show any message on an empty list.
        QVERIFY(prompts.entries().isEmpty());

        // Armed before the click that opens the editor, because the modal dialog blocks that click
        // until it closes.
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *editor = qobject_cast<Tdqbm1 *>(w);
            QVERIFY(editor);
            // Without a prefix the prefix box and its separator are hidden.
            QVERIFY(!editor->prefixBox()->isVisible());
            QVERIFY(!editor->separator()->isVisible());
            QVERIFY(editor->segmentBox()->isEnabled());
            // A segment with a trailing blank is refused with SegmentLength and the dialog stays
            // open; "A1" is then accepted and the dialog closes.
            editor->segmentBox()->setText(QStringLiteral("1 "));
            editor->nameBox()->setText(QStringLiteral("华东"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), texts::SegmentLength);
            QVERIFY(editor->isVisible());
            editor->segmentBox()->setText(QStringLiteral("A1"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            QVERIFY(!editor->isVisible());
        });
        // On an empty list, adding a sibling creates the first top-level node and makes it
        // current.
        QTest::mouseClick(list.addSiblingButton(), Qt::LeftButton);
        QCOMPARE(list.tree()->topLevelItemCount(), 1);
        QCOMPARE(list.currentNode()->code, QStringLiteral("A1"));
        QCOMPARE(list.currentNode()->parent, -1);
    }

    void summaryNodesAreGuarded()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Builds a chain five levels deep, each code extending its parent's code by two
        // characters.
        addRegion(conn, "", "01", "华东");
        addRegion(conn, "01", "0102", "上海");
        addRegion(conn, "0102", "010201", "浦东");
        addRegion(conn, "010201", "01020101", "张江");
        addRegion(conn, "01020101", "0102010101", "园区");
        Tdqbm list(conn);
        list.show();

        // 0102 has a child: its segment box is locked, and it cannot be deleted.
        QVERIFY(select(list, QStringLiteral("0102")));
        mdtest::onNextModal([](QWidget *w) {
            // This uses static_cast, not qobject_cast, so it assumes the next modal window is a
            // TreeEditor.
            auto *editor = static_cast<TreeEditor *>(w);
            // The editor splits a code into its parent's code and its own part: "0102" shows as
            // "01" and "02".
            QCOMPARE(editor->prefixBox()->text(), QStringLiteral("01"));
            QCOMPARE(editor->segmentBox()->text(), QStringLiteral("02"));
            QVERIFY(!editor->segmentBox()->isEnabled());
            editor->nameBox()->setText(QStringLiteral("上海市"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        });
        // The edit changes only the name; the code stays "0102".
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(list.currentNode()->name, QStringLiteral("上海市"));
        QCOMPARE(list.currentNode()->code, QStringLiteral("0102"));

        // Deleting a node that has a child is refused with SummaryCode, and exactly one prompt is
        // shown.
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::SummaryCode);
        QCOMPARE(prompts.entries().size(), 1);

        // The fifth level takes no child, but a sibling.
        QVERIFY(select(list, QStringLiteral("0102010101")));
        QTest::mouseClick(list.addChildButton(), Qt::LeftButton);
        // The node at depth five refuses a child with TooManyLevels.
        QCOMPARE(prompts.lastText(), texts::TooManyLevels);
        mdtest::onNextModal([](QWidget *w) {
            auto *editor = static_cast<TreeEditor *>(w);
            QCOMPARE(editor->prefixBox()->text(), QStringLiteral("01020101"));
            editor->segmentBox()->setText(QStringLiteral("02"));
            editor->nameBox()->setText(QStringLiteral("二区"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.addSiblingButton(), Qt::LeftButton);
        // The new sibling's code is its prefix "01020101" plus "02", and it shares the parent of
        // the node it was added beside.
        QCOMPARE(list.currentNode()->code, QStringLiteral("0102010102"));
        QCOMPARE(list.currentNode()->parent,
                 conn.scalar(QStringLiteral("select ID from dqbm where dqbm = "
                                            "'01020101'")).toInt());

        // A leaf that a partner names: refused by the database, still listed.
        conn.execute(QStringLiteral("insert into wldwbm (dwbm, dwmc, dq) values ('CT00001', "
                                    "'甲', '0102010102')"));
        // The recorded prompts are cleared and the next question is answered yes. The two expected
        // entries are that question and then InUse.
        prompts.clear();
        prompts.answer(true);
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        QCOMPARE(prompts.entries().size(), 2);
        QCOMPARE(prompts.lastText(), texts::InUse);
        // The refused node can still be selected, so it is still in the list.
        QVERIFY(select(list, QStringLiteral("0102010102")));
    }

    void editorMovesWithoutAQuestionWhenUnchanged()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addNode(conn, "flbm", "", "01", "五金");
        addNode(conn, "flbm", "", "02", "电器");
        // Because the list sorts by code, "01" is current when the window opens.
        Tflbm list(conn);  // goods categories sort by code
        list.show();
        QCOMPARE(list.currentNode()->code, QStringLiteral("01"));
        mdtest::onNextModal([&prompts](QWidget *w) {
            auto *editor = static_cast<TreeEditor *>(w);
            // With nothing changed, Next moves to the following node and asks no question.
            QTest::mouseClick(editor->nextButton(), Qt::LeftButton);
            QVERIFY(prompts.entries().isEmpty());
            QCOMPARE(editor->nameBox()->text(), QStringLiteral("电器"));
            // A change and "no": dropped, then moved on.
            editor->nameBox()->setText(QStringLiteral("家电"));
            // The SaveChanges question is answered no, so the changed name is dropped and the
            // editor moves back to "五金".
            prompts.answer(false);
            QTest::mouseClick(editor->previousButton(), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), texts::SaveChanges);
            QCOMPARE(editor->nameBox()->text(), QStringLiteral("五金"));
            // The count below shows "电器" still stored once, so the dropped change never reached
            // the table.
            editor->reject();
        });
        QTest::mouseClick(list.editButton(), Qt::LeftButton);
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from flbm where flmc = "
                                                    "'电器'")), 1);
    }

    void pickersReturnCodeAndName()
    {
        MD_OPEN_SET(conn)
        addRegion(conn, "", "01", "华东");
        addRegion(conn, "01", "0101", "上海");
        addRegion(conn, "", "02", "华北");
        // Param1 is set before the picker is built and shown, because the picker reads it.
        core::SharedState &s = core::shared();

        // The tree picker lands on a whole name.
        s.Param1 = QStringLiteral("上海");
        Tdqbmcx regions(conn);
        regions.show();
        // A search value for the tree picker does not filter: both top-level nodes stay listed.
        QCOMPARE(regions.tree()->topLevelItemCount(), 2);
        // The tree picker leaves the focus where it is, at opening and after a search.
        QVERIFY(regions.focusWidget() != regions.tree());
        // "华" matches both top names. After the search, the first top item shows no children and
        // focus stays in the search box.
        regions.searchBox()->setText(QStringLiteral("华"));
        regions.searchBox()->setFocus();
        QTest::keyClick(regions.searchBox(), Qt::Key_Return);
        QCOMPARE(regions.focusWidget(), regions.searchBox());
        QCOMPARE(regions.tree()->topLevelItemCount(), 2);
        QCOMPARE(regions.tree()->topLevelItem(0)->childCount(), 0);
        // After the picker is shown again, choosing reports the node whose whole name equals
        // Param1, here code 0101, together with DialogResult 2.
        regions.hide();
        regions.show();
        QTest::mouseClick(regions.chooseButton(), Qt::LeftButton);
        QCOMPARE(s.DialogResult, 2);
        QCOMPARE(s.Result1, QStringLiteral("0101"));
        QCOMPARE(s.Result2, QStringLiteral("上海"));

        // A part of a department name filters; a whole-value match only lands.
        conn.execute(QStringLiteral("insert into bmbm (PARENT, bmbm, bmmc) values (-1, "
                                    "'01', '销售部')"));
        conn.execute(QStringLiteral("insert into bmbm (PARENT, bmbm, bmmc) values (-1, "
                                    "'02', '采购部')"));
        // "销售" is only part of "销售部". It is copied into the search box and filters the grid down
        // to one row.
        s.Param1 = QStringLiteral("销售");
        Tbmbmcx departments(conn);
        departments.show();
        QCOMPARE(departments.searchBox()->text(), QStringLiteral("销售"));
        QCOMPARE(departments.grid()->shownRowCount(), 1);
        // The department picker puts the focus on its grid, after a search too.
        QCOMPARE(departments.focusWidget(), departments.grid()->view());
        // "部" matches both departments, so two rows show and focus returns to the grid view.
        departments.searchBox()->setText(QStringLiteral("部"));
        departments.searchBox()->setFocus();
        QTest::keyClick(departments.searchBox(), Qt::Key_Return);
        QCOMPARE(departments.grid()->shownRowCount(), 2);
        QCOMPARE(departments.focusWidget(), departments.grid()->view());
        QTest::mouseClick(departments.cancelButton(), Qt::LeftButton);
        // Cancel reports DialogResult 0.
        QCOMPARE(s.DialogResult, 0);
    }
};

// The .moc include that follows supplies the meta-object code Qt needs for a Q_OBJECT class
// declared in this .cpp.
JXC_QTEST(TreeWindowsTest)
#include "tree_windows_test.moc"
