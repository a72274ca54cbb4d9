/*
 * Walks every master window as an operator would: opening it by its registered class name, adding,
 * editing, finding and deleting records, and checking captions, focus and prompt texts. Flat
 * masters and tree masters each loop over a table of window factories, captions and a SQL
 * statement that makes a record use a code. Modal editors and pickers are driven by callbacks
 * registered with mdtest::onNextModal before the click that opens them. Pickers are driven through
 * the shared state: Param1 carries the text typed in, and DialogResult, Result1 and Result2 carry
 * the choice back. init clears the views, filters and statements the windows keep between
 * instances, so each test slot starts fresh.
 */
#include "core/data_module.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/goods_list_window.h"
#include "masterdata/forms/goods_picker.h"
#include "masterdata/forms/partner_list_window.h"
#include "masterdata/forms/price_windows.h"
#include "masterdata/forms/tree_master_windows.h"
#include "masterdata/master_texts.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

// Every master walked through as an operator would: listed, added, edited, found by code
// and by name, deleted or refused, with the captions and messages of the program.
class MasterWalkTest : public QObject
{
    Q_OBJECT

private:
    // The static_cast assumes the widget passed in is a FlatEditor; the qobject_cast gives null if
    // the box for that column is not a QLineEdit.
    static QLineEdit *edit(QWidget *editor, const QString &column)
    {
        return qobject_cast<QLineEdit *>(static_cast<FlatEditor *>(editor)->box(column));
    }

    // Finds a node by its code in the window's store and selects it by its id; returns false when
    // no node has that code.
    static bool selectNode(TreeListWindow &list, const QString &code)
    {
        for (const auto &n : list.store().nodes()) {
            if (n.code == code)
                return list.selectNode(n.id);
        }
        return false;
    }

    // Opens `picker` with `typed` in Param1 and chooses the row it lands on.
    static void pick(PickerDialog &picker, const QString &typed)
    {
        core::SharedState &s = core::shared();
        s.Param1 = typed;
        // The results are cleared first, so a value left over from an earlier pick cannot satisfy
        // the checks that follow.
        s.Result1.clear();
        s.Result2.clear();
        picker.show();
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    // QtTest calls init before every test slot; clearing what these windows keep across instances
    // stops one slot's view, filter or statement from carrying into the next.
    void init()
    {
        Tspbm::forgetKeptView();
        Tspbmcx::forgetKeptFilter();
        Twldwbm::forgetKeptStatement();
        Twjgl::forgetKeptStatement();
    }

    void everyMasterWindowOpensByItsClassName()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        // Windows opened through the registry use the data module's connection, so it points at
        // the test database here and is reset to null at the end.
        core::dm1().setConnection(&conn);
        core::SharedState &s = core::shared();
        const struct
        {
            const char *name;
            const char *caption;
        } windows[] = {
            {"Tckbm", "仓库资料"},          {"Tygbm", "员工资料"},
            {"Txjyh", "现金银行"},          {"Tfybm", "费用项目类别"},
            {"Tsybm", "其他收入类别"},      {"Tckbmcx", "仓库查询"},
            {"Tygbmcx", "员工查询"},        {"Txjyhbmcx", "账户查询"},
            {"Tdqbm", "往来单位分类资料"},  {"Tbmbm", "部门资料"},
            {"Tflbm", "分类资料"},          {"Tdqbmcx", "地区查询"},
            {"Tbmbmcx", "部门查询"},        {"Tflbmcx", "分类查询"},
            {"Thyk", "会员卡管理"},         {"Tspbm", "商品资料"},
            {"Tspbm1", "商品资料编辑"},     {"Tspbmcx", "商品查询"},
            {"Tspbmgl", "过滤条件"},        {"Twldwbm", "往来单位资料"},
            {"Twldwbm1", "往来单位资料编辑"}, {"Twldwbmcx", "单位查询"},
            {"Twjgl", "物价管理"},          {"Tjbdw", "基本单位编辑"},
        };
        for (const auto &w : windows) {
            const QString name = QString::fromLatin1(w.name);
            QVERIFY2(core::windows().isRegistered(name), w.name);
            // The editors are opened in view mode, as the detail buttons open them.
            s.OpenMode = 3;
            // The parameters are cleared on each pass, so no window sees search text or a code
            // left by the window before it.
            s.Param1.clear();
            s.Param2.clear();
            QString seen;
            mdtest::onNextModal([&seen](QWidget *shown) {
                // Some of these windows may open without a modal dialog, in which case the handler
                // can be called with null and seen stays empty, so the caption check fails for
                // that window.
                if (!shown)
                    return;
                seen = shown->windowTitle();
                // Rejecting the dialog ends its modal loop, so open() returns and the loop can
                // move on.
                static_cast<QDialog *>(shown)->reject();
            });
            QVERIFY(core::windows().open(name));
            QCOMPARE(seen, QString::fromUtf8(w.caption));
        }
        core::dm1().setConnection(nullptr);
    }

    void everyFlatMasterIsListedAddedEditedFoundAndDeleted()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::SharedState &s = core::shared();
        using ListMaker = std::function<std::unique_ptr<FlatListWindow>()>;
        using PickerMaker = std::function<std::unique_ptr<PickerDialog>()>;
        // Each entry gives one flat master's windows, its captions, the two codes the editor
        // proposes in turn, its name-missing text, where focus goes, and SQL that makes a record
        // use a code.
        const struct
        {
            const masterdata::FlatMasterDef &def;
            ListMaker list;
            PickerMaker picker;  // none for the expense and income items
            const char *listCaption;
            const char *editorCaption;
            const char *first;
            const char *second;
            QString nameMissing;
            // These focus flags differ by master: the account editor opens on its code box, and
            // the income editor returns to the code box after 增加.
            bool codeFocusAtOpening;
            bool codeFocusAfterAdd;
            const char *use;  // a record that names the code
        } members[] = {
            {masterdata::warehouseMaster(), [&conn] { return std::make_unique<Tckbm>(conn); },
             [&conn] { return std::make_unique<Tckbmcx>(conn); }, "仓库资料", "仓库资料编辑",
             "CK001", "CK002", texts::NameMissing, false, false,
             "insert into prindx (id, djlx, ckbm) values (1, 4, ?)"},
            {masterdata::employeeMaster(), [&conn] { return std::make_unique<Tygbm>(conn); },
             [&conn] { return std::make_unique<Tygbmcx>(conn); }, "员工资料", "员工资料编辑",
             "YG0001", "YG0002", texts::PersonNameMissing, false, false,
             "insert into prindx (id, djlx, jsr) values (2, 4, ?)"},
            {masterdata::accountMaster(), [&conn] { return std::make_unique<Txjyh>(conn); },
             [&conn] { return std::make_unique<Txjyhbmcx>(conn); }, "现金银行", "现金银行编码",
             "YH001", "YH002", texts::NameMissing, true, false,
             "insert into prindx (id, djlx, xjyhbm) values (3, 4, ?)"},
            {masterdata::expenseItemMaster(), [&conn] { return std::make_unique<Tfybm>(conn); },
             {}, "费用项目类别", "费用项目编辑", "FY001", "FY002", texts::NameMissing, false,
             false, "insert into fyzc (id, hh, bm, je) values (1, 1, ?, 5)"},
            {masterdata::incomeItemMaster(), [&conn] { return std::make_unique<Tsybm>(conn); },
             {}, "其他收入类别", "收入项目", "SR001", "SR002", texts::NameMissing, false, true,
             "insert into qtsy (id, hh, bm, je) values (1, 1, ?, 5)"},
        };
        for (const auto &m : members) {
            const QString first = QString::fromLatin1(m.first);
            const QString second = QString::fromLatin1(m.second);
            const QString codeColumn = m.def.codeColumn;
            const QString nameColumn = m.def.nameColumn;
            // Prompts are cleared for each master, so the empty-list check below sees only this
            // master's prompts.
            prompts.clear();

            std::unique_ptr<FlatListWindow> list = m.list();
            list->show();
            QCOMPARE(list->windowTitle(), QString::fromUtf8(m.listCaption));
            QCOMPARE(list->grid()->shownRowCount(), 0);
            // 修改 and 删除 do nothing on an empty list.
            QTest::mouseClick(list->editButton(), Qt::LeftButton);
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            // No prompt at all is recorded, which shows that neither button asks anything when the
            // list has no row.
            QVERIFY(prompts.entries().isEmpty());

            // 增加: the first code; the name is required; 增加 in the editor saves and
            // starts the second.
            mdtest::onNextModal([&](QWidget *w) {
                auto *editor = qobject_cast<FlatEditor *>(w);
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QString::fromUtf8(m.editorCaption));
                QCOMPARE(edit(w, codeColumn)->text(), first);
                QCOMPARE(editor->focusWidget(),
                         editor->box(m.codeFocusAtOpening ? codeColumn : nameColumn));
                // OK with no name is refused: the name-missing text is recorded, focus moves to
                // the name box and the editor stays open.
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
                QCOMPARE(prompts.lastText(), m.nameMissing);
                QCOMPARE(editor->focusWidget(), editor->box(nameColumn));
                QVERIFY(editor->isVisible());
                edit(w, nameColumn)->setText(QStringLiteral("甲"));
                // 增加 saves the first record and refills the code box with the next proposed code,
                // so one editor session can enter both records.
                QTest::mouseClick(editor->addButton(), Qt::LeftButton);
                QCOMPARE(edit(w, codeColumn)->text(), second);
                QCOMPARE(editor->focusWidget(),
                         editor->box(m.codeFocusAfterAdd ? codeColumn : nameColumn));
                // The second name holds a quote and a percent sign, so saving it and later finding
                // it by its whole name checks that both are stored and matched as literal
                // characters.
                edit(w, nameColumn)->setText(QStringLiteral("乙'5%"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
                QVERIFY(!editor->isVisible());
            });
            QTest::mouseClick(list->addButton(), Qt::LeftButton);
            QCOMPARE(list->grid()->shownRowCount(), 2);
            // After the editor closes the list holds both rows, with the last saved one current.
            QCOMPARE(list->currentCode(), second);

            // 修改 of the first row.
            list->reload(first);
            // The reload above made the first row current, so 修改 opens the first record.
            mdtest::onNextModal([&](QWidget *w) {
                auto *editor = qobject_cast<FlatEditor *>(w);
                QVERIFY(editor);
                QCOMPARE(edit(w, nameColumn)->text(), QStringLiteral("甲"));
                edit(w, nameColumn)->setText(QStringLiteral("甲二"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(list->editButton(), Qt::LeftButton);
            QCOMPARE(list->currentCode(), first);
            // Exactly one row in the table has the first code together with the new name, which
            // shows the edit was written to that record.
            QCOMPARE(mdtest::count(conn,
                                   QStringLiteral("select count(*) from %1 where %2 = ? and %3 = ?")
                                       .arg(m.def.table, codeColumn, nameColumn),
                                   {first, QStringLiteral("甲二")}),
                     1);

            // Found by its code (in another case) and by its whole name.
            if (m.picker) {
                std::unique_ptr<PickerDialog> picker = m.picker();
                // The code is typed in lower case and still found, so the code match ignores case;
                // DialogResult 2 is what a choice leaves in the shared state.
                pick(*picker, first.toLower());
                QCOMPARE(s.DialogResult, 2);
                QCOMPARE(s.Result1, first);
                QCOMPARE(s.Result2, QStringLiteral("甲二"));
                pick(*picker, QStringLiteral("乙'5%"));
                QCOMPARE(s.DialogResult, 2);
                QCOMPARE(s.Result1, second);
            }

            // A code that a record names is refused; an unused one goes.
            conn.execute(QString::fromLatin1(m.use), {first});
            // The used code is still the current row, so this delete is asked about the first
            // record after the insert above makes a record use its code.
            prompts.clear();
            // The yes is queued before the click because the delete confirmation is asked while
            // the click is handled.
            prompts.answer(true);
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            QCOMPARE(prompts.entries().first().text, texts::ConfirmDelete);
            // The confirmation comes first and the InUse refusal comes last, and both rows remain.
            QCOMPARE(prompts.lastText(), texts::InUse);
            QCOMPARE(list->grid()->shownRowCount(), 2);
            // After the reload the second, unused record is current, so the next delete removes
            // it.
            list->reload(second);
            prompts.clear();
            prompts.answer(true);
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            // Only the confirmation is recorded, the list drops to one row and the table holds
            // only the first record.
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(list->grid()->shownRowCount(), 1);
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from %1")
                                             .arg(m.def.table)),
                     1);
        }
    }

    void everyTreeMasterIsListedAddedEditedFoundAndDeleted()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        core::SharedState &s = core::shared();
        // Each entry gives one tree master's table, name column, windows, captions and SQL that
        // makes a record use a node code.
        const struct
        {
            const char *table;
            const char *nameColumn;
            std::function<std::unique_ptr<TreeListWindow>()> list;
            std::function<std::unique_ptr<PickerDialog>()> picker;
            const char *listCaption;
            const char *editorCaption;
            const char *use;
        } families[] = {
            {"dqbm", "dqmc", [&conn] { return std::make_unique<Tdqbm>(conn); },
             [&conn] { return std::make_unique<Tdqbmcx>(conn); }, "往来单位分类资料", "地区编辑",
             "insert into wldwbm (dwbm, dwmc, dq) values ('CT00001', '甲', ?)"},
            {"bmbm", "bmmc", [&conn] { return std::make_unique<Tbmbm>(conn); },
             [&conn] { return std::make_unique<Tbmbmcx>(conn); }, "部门资料", "部门编辑",
             "insert into prindx (id, djlx, bmbm) values (1, 4, ?)"},
            {"flbm", "flmc", [&conn] { return std::make_unique<Tflbm>(conn); },
             [&conn] { return std::make_unique<Tflbmcx>(conn); }, "分类资料", "分类编辑",
             "insert into spbm (spbm, spmc, fl) values ('SP00001', '甲', ?)"},
        };
        for (const auto &f : families) {
            prompts.clear();
            std::unique_ptr<TreeListWindow> list = f.list();
            list->show();
            QCOMPARE(list->windowTitle(), QString::fromUtf8(f.listCaption));

            // Two top-level nodes in one opening of the editor: 新增 saves the first.
            mdtest::onNextModal([&](QWidget *w) {
                auto *editor = qobject_cast<TreeEditor *>(w);
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QString::fromUtf8(f.editorCaption));
                editor->segmentBox()->setText(QStringLiteral("01"));
                editor->nameBox()->setText(QStringLiteral("甲"));
                QTest::mouseClick(editor->addButton(), Qt::LeftButton);
                // 新增 saves the node and empties the segment box, so the second top-level node can
                // be typed in the same editor session.
                QVERIFY(editor->segmentBox()->text().isEmpty());
                editor->segmentBox()->setText(QStringLiteral("02"));
                editor->nameBox()->setText(QStringLiteral("乙"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
                QVERIFY(!editor->isVisible());
            });
            QTest::mouseClick(list->addSiblingButton(), Qt::LeftButton);
            // Both segments become top-level nodes, because 01 and 02 were entered with no parent.
            QCOMPARE(list->tree()->topLevelItemCount(), 2);

            // A child under 01, then renamed.
            QVERIFY(selectNode(*list, QStringLiteral("01")));
            // The child editor shows the selected node's code as its prefix, and prefix 01 plus
            // segment 01 gives the code 0101 checked after it closes.
            mdtest::onNextModal([](QWidget *w) {
                auto *editor = static_cast<TreeEditor *>(w);
                QCOMPARE(editor->prefixBox()->text(), QStringLiteral("01"));
                editor->segmentBox()->setText(QStringLiteral("01"));
                editor->nameBox()->setText(QStringLiteral("丙"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(list->addChildButton(), Qt::LeftButton);
            QCOMPARE(list->currentNode()->code, QStringLiteral("0101"));
            mdtest::onNextModal([](QWidget *w) {
                auto *editor = static_cast<TreeEditor *>(w);
                QCOMPARE(editor->nameBox()->text(), QStringLiteral("丙"));
                editor->nameBox()->setText(QStringLiteral("丙二"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(list->editButton(), Qt::LeftButton);
            // The table name also serves as the code column name in the WHERE clause, so %1 is
            // used twice; the count proves the rename was stored on 0101.
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from %1 where %1 = "
                                                        "'0101' and %2 = ?")
                                             .arg(QLatin1String(f.table),
                                                  QLatin1String(f.nameColumn)),
                                   {QStringLiteral("丙二")}),
                     1);

            // Found by code and by name.
            std::unique_ptr<PickerDialog> picker = f.picker();
            // The picker finds the child by its full code and by its parent's sibling name 乙,
            // returning 0101 with its new name and 02.
            pick(*picker, QStringLiteral("0101"));
            QCOMPARE(s.DialogResult, 2);
            QCOMPARE(s.Result1, QStringLiteral("0101"));
            QCOMPARE(s.Result2, QStringLiteral("丙二"));
            pick(*picker, QStringLiteral("乙"));
            QCOMPARE(s.Result1, QStringLiteral("02"));

            // A summary node, a used node and a free one.
            QVERIFY(selectNode(*list, QStringLiteral("01")));
            // 01 now has a child, so deleting it records SummaryCode.
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), texts::SummaryCode);
            // The insert makes a record use 0101, so the delete below is refused with InUse.
            conn.execute(QString::fromLatin1(f.use), {QStringLiteral("0101")});
            QVERIFY(selectNode(*list, QStringLiteral("0101")));
            prompts.clear();
            prompts.answer(true);
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), texts::InUse);
            QVERIFY(selectNode(*list, QStringLiteral("02")));
            prompts.clear();
            prompts.answer(true);
            QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
            // Deleting the free node 02 records only its confirmation, and 01 and 0101 remain,
            // leaving two rows.
            QCOMPARE(prompts.entries().size(), 1);
            QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from %1")
                                             .arg(QLatin1String(f.table))),
                     2);
        }
    }
};

JXC_QTEST(MasterWalkTest)
#include "master_walk_test.moc"
