/*
 * Drives the operator list, its edit dialog, the login window, the password change window and the
 * rights window against a fresh account set for each test, checking both what the windows show and
 * what they write to the czyxx, UserPromis and zltPromises tables. The init slot builds the set,
 * points core::dm1 at its connection, logs the administrator in and resets the shared state;
 * cleanup detaches the data module and then drops the set. Message boxes are answered through
 * ScriptedPrompts, modal dialogs through whenModal callbacks that act on the dialog the next click
 * opens, and the rights window's input boxes through ScriptedRightsWindow's queued answers.
 */
#include "admin_window_support.h"
#include "login_window_support.h"

#include "core/data_module.h"
#include "system/forms/operator_edit_dialog.h"
#include "system/forms/operator_list_window.h"
#include "system/forms/operator_login_window.h"
#include "system/forms/password_change_window.h"
#include "system/forms/rights_window.h"
#include "system/operators.h"
#include "system/password_hash.h"
#include "system/rights_admin.h"
#include "core/shared_state.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The operators and rights items the tests start from are made by the administrator.
const core::RightsCache &admin()
{
    return testsupport::administratorRights();
}

} // namespace

using core::forms::Tczyxx;
using core::forms::Tczyxx1;
using core::forms::TfrmPromise;
using testsupport::rowCount;
using testsupport::whenModal;

namespace {

// The rights window with scripted answers to its input boxes.
class ScriptedRightsWindow : public TfrmPromise
{
public:
    using TfrmPromise::TfrmPromise;
    // Consumed front to back, one entry per askText call; when the queue is empty the box is
    // cancelled too, so an extra box never picks up stale text.
    QStringList answers; // one per box; a null string cancels the box
    // Each box's caption and prompt joined by '|', kept in call order with cancelled boxes
    // included, so a test can check which boxes came up and how often.
    QStringList captions;
    // The text each box was opened with, recorded before any answer replaces it, so a test can see
    // what value an edit offered first.
    QStringList prefilled;

protected:
    // Records the box, then takes the next answer: a null answer is consumed and cancels, and an
    // empty queue cancels without consuming anything. With answers {"改名", null, "描述"}, three calls
    // return true, false, true, and text becomes "改名", stays as given, then becomes "描述".
    bool askText(const QString &caption, const QString &prompt, QString &text) override
    {
        captions << caption + QLatin1Char('|') + prompt;
        prefilled << text;
        if (answers.isEmpty() || answers.first().isNull()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return false;
        }
        // A non-null answer is accepted even if it is blank or all spaces, so blank input reaches
        // the window's own checks.
        text = answers.takeFirst();
        return true;
    }
};

// Searches the whole tree, not just the top-level nodes, for an exact caption match. If names
// repeat, the first match in findItems order wins; nullptr means no node has that name.
QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found
        = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Each test gets its own account set from init, so no test depends on rows that another test left
// behind.
class OperatorWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Owns the account set and its connection; cleanup resets it only after dm1 has stopped
    // pointing at that connection.
    std::unique_ptr<testsupport::AccountSet> m_set;
    db::Connection &conn() { return m_set->conn(); }

    // Reads column 0 of every row of the list window's table from top to bottom, giving the
    // operator names in the order shown.
    QStringList names(Tczyxx &list)
    {
        QStringList out;
        for (int r = 0; r < list.list()->rowCount(); ++r)
            out << list.list()->item(r, 0)->text();
        return out;
    }
    // Returns the Enabled value of one grant row; the tests expect -1 for a ticked grant and 0 for
    // a cleared one.
    int enabled(int user, int item)
    {
        return conn()
            .scalar(
                QStringLiteral("SELECT Enabled FROM UserPromis WHERE UserID = ? AND PromiseID = ?"),
                {user, item})
            .toInt();
    }

private Q_SLOTS:
    void init()
    {
        // When the backend is missing, m_set stays empty, so cleanup's reset has nothing to drop.
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        m_set = std::make_unique<testsupport::AccountSet>();
        // The data module is pointed at this set's connection so that code reaching the database
        // through it, such as CheckRight, sees the same rows as the test.
        core::dm1().setConnection(&conn());
        testsupport::logInAdministrator(conn());
        // Resets OpenMode, the operator name, the login result and the rest of the shared fields,
        // so values set by one test never reach the next.
        core::shared() = core::SharedState();
    }
    void cleanup()
    {
        // Detached before the set is destroyed, so the data module is never left referring to a
        // connection that no longer exists.
        core::dm1().setConnection(nullptr);
        m_set.reset();
    }

    // Empties czyxx first so the window itself has to add the administrator's row; the final count
    // of 1 shows that the three refusals wrote nothing.
    void operatorListRefusesToTouchTheAdministrator()
    {
        testsupport::ScriptedPrompts prompts;
        conn().execute(QStringLiteral("DELETE FROM czyxx"));
        Tczyxx list(conn());
        QCOMPARE(list.windowTitle(), QStringLiteral("选择操作员"));
        QVERIFY(list.windowFlags() & Qt::WindowStaysOnTopHint);
        list.show();
        QCOMPARE(list.list()->horizontalHeaderItem(0)->text(), QStringLiteral("操作员姓名"));
        // An empty list gets its administrator.
        QCOMPARE(names(list), QStringList{QStringLiteral("管理员")});
        QVERIFY(!list.designButton()->isVisible());

        // With only the administrator's row in the list, each button ends in a message rather than
        // a dialog or a question, giving three texts in click order.
        list.editButton()->click();
        list.deleteButton()->click();
        list.clearPasswordButton()->click();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("管理员不能修改。   "),
                                               QStringLiteral("管理员不能删除。   "),
                                               QStringLiteral("管理员密码不能取消。   ")}));
        QCOMPARE(rowCount(conn(), QStringLiteral("czyxx")), 1);
    }

    void operatorListAddsEditsAndDeletes()
    {
        testsupport::ScriptedPrompts prompts;
        Tczyxx list(conn());
        list.show();

        // The edit dialog refuses an empty name; cancelling adds nothing.
        whenModal<Tczyxx1>([](Tczyxx1 *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("修改及授权"));
            QVERIFY(dialog->passwordEdit()->isEnabled());
            dialog->nameEdit()->setText(QStringLiteral("   "));
            dialog->okButton()->click();
            QVERIFY(dialog->isVisible());
            dialog->cancelButton()->click();
        });
        list.addButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("请输入姓名。   ")});
        // The add button leaves OpenMode at 1, and the edit button below sets it to 2.
        QCOMPARE(core::shared().OpenMode, 1);
        QCOMPARE(rowCount(conn(), QStringLiteral("czyxx")), 1);

        whenModal<Tczyxx1>([](Tczyxx1 *dialog) {
            // The apostrophe checks that the name reaches the table intact through the insert.
            testsupport::typeText(dialog->nameEdit(), QStringLiteral("张'三"));
            dialog->passwordEdit()->setText(QStringLiteral("pw"));
            dialog->okButton()->click();
        });
        list.addButton()->click();
        QCOMPARE(names(list), (QStringList{QStringLiteral("管理员"), QStringLiteral("张'三")}));
        // After the add, the new operator's row is current.
        QCOMPARE(list.list()->currentRow(), 1);
        // The administrator holds id 1, so the new operator is id 2. Its mm value differs from the
        // typed text yet passes password::matches, which shows the password is stored hashed
        // rather than as plain text.
        const QVariant mm = conn().scalar(QStringLiteral("SELECT mm FROM czyxx WHERE id = 2"));
        QVERIFY(core::password::matches(mm, QStringLiteral("pw")));
        QVERIFY(mm.toString() != QStringLiteral("pw"));

        // Editing changes the name alone.
        whenModal<Tczyxx1>([](Tczyxx1 *dialog) {
            QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("张'三"));
            // When editing, the password field is disabled, so only the name can change; the hash
            // check that follows shows the stored password stayed "pw".
            QVERIFY(!dialog->passwordEdit()->isEnabled());
            dialog->nameEdit()->setText(QStringLiteral("李四"));
            dialog->okButton()->click();
        });
        list.editButton()->click();
        QCOMPARE(core::shared().OpenMode, 2);
        QCOMPARE(names(list).last(), QStringLiteral("李四"));
        QVERIFY(core::password::matches(
            conn().scalar(QStringLiteral("SELECT mm FROM czyxx WHERE id = 2")),
            QStringLiteral("pw")));

        // Taking the password away and deleting ask first.
        prompts.clear();
        // Row 1 is made current so the buttons act on the new operator, not on the administrator.
        list.list()->setCurrentCell(1, 0);
        // The first click has no queued answer and so declines, changing nothing; the second,
        // answered yes, clears the password. Both clicks ask the same question, which gives the
        // two identical texts checked below.
        list.clearPasswordButton()->click();
        prompts.answer(true);
        list.clearPasswordButton()->click();
        QCOMPARE(prompts.texts(), QStringList(2, QStringLiteral("确实要取消吗?")));
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("确认信息"));
        QVERIFY(core::password::matches(
            conn().scalar(QStringLiteral("SELECT mm FROM czyxx WHERE id = 2")), QString()));
        prompts.clear();
        list.list()->setCurrentCell(1, 0);
        // As with the password, the first delete has no answer and keeps both rows; only the
        // answered second click removes the operator.
        list.deleteButton()->click();
        QCOMPARE(names(list).size(), 2);
        prompts.answer(true);
        list.deleteButton()->click();
        QCOMPARE(prompts.texts(), QStringList(2, QStringLiteral("确实要删除吗?")));
        QCOMPARE(names(list), QStringList{QStringLiteral("管理员")});

        // From the keyboard: Enter in the name moves on to the password, Enter there to
        // 确定, and Enter on 确定 saves the operator with his password.
        whenModal<Tczyxx1>([](Tczyxx1 *dialog) {
            // A failed check below leaves the lambda: the dialog must close all the same.
            const std::unique_ptr<QObject, std::function<void(QObject *)>> closer(
                dialog, [dialog](QObject *) {
                    if (dialog->isVisible())
                        dialog->reject();
                });
            dialog->nameEdit()->setFocus();
            testsupport::typeText(dialog->nameEdit(), QStringLiteral("王五"));
            // Return in the name field must not accept the dialog; it only moves the focus to the
            // password field.
            QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->focusWidget(), dialog->passwordEdit());
            QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("k9"));
            QTest::keyClick(dialog->passwordEdit(), Qt::Key_Return);
            QCOMPARE(dialog->focusWidget(), dialog->okButton());
            // Only Return pressed on the 确定 button itself saves the new operator.
            QTest::keyClick(dialog->okButton(), Qt::Key_Return);
        });
        list.addButton()->click();
        QCOMPARE(names(list), (QStringList{QStringLiteral("管理员"), QStringLiteral("王五")}));
        QVERIFY(core::password::matches(
            conn().scalar(QStringLiteral("SELECT mm FROM czyxx WHERE name = ?"),
                          {QStringLiteral("王五")}),
            QStringLiteral("k9")));
    }

    // In AdministratorCheck mode only the administrator is listed, even though a second operator
    // exists; the default mode lists both, and choosing row 1 logs that operator in.
    void loginWindowOfTheAdministratorCheck()
    {
        testsupport::ScriptedPrompts prompts;
        core::addOperator(conn(), QStringLiteral("甲"), QString(), admin());
        core::forms::Tlogin2 login(conn(), core::forms::Tlogin2::Mode::AdministratorCheck);
        login.show();
        QCOMPARE(login.operatorList()->count(), 1);
        QCOMPARE(login.operatorList()->item(0)->text(), QStringLiteral("管理员"));

        core::forms::Tlogin2 full(conn());
        full.show();
        QCOMPARE(full.operatorList()->count(), 2);
        full.operatorList()->setCurrentRow(1);
        full.okButton()->click();
        QCOMPARE(full.result(), int(QDialog::Accepted));
        QCOMPARE(core::shared().OperatorName, QStringLiteral("甲"));
        QCOMPARE(core::shared().LoginResult, QStringLiteral("1"));
        QVERIFY(!core::dm1().CheckRight(QStringLiteral("销售单"))); // no grants yet
    }

    void passwordChangeWindow()
    {
        testsupport::ScriptedPrompts prompts;
        const int id =
            core::addOperator(conn(), QStringLiteral("甲"), QStringLiteral("old"), admin());
        // Three attempts in order: a wrong old password, then a confirmation that differs from the
        // new password, then matching entries; each earlier failure must leave the window open.
        core::forms::Tmmxg window(conn(), id);
        QCOMPARE(window.windowTitle(), QStringLiteral("密码修改"));
        window.show();
        QCOMPARE(window.oldEdit()->echoMode(), QLineEdit::Password);

        window.oldEdit()->setText(QStringLiteral("bad"));
        window.okButton()->click();
        QVERIFY(window.isVisible());
        QCOMPARE(window.oldEdit()->text(), QStringLiteral("bad")); // the entries stay
        window.oldEdit()->setText(QStringLiteral("old"));
        window.newEdit()->setText(QStringLiteral("a"));
        window.confirmEdit()->setText(QStringLiteral("b"));
        // The new entry "a" and the confirmation "b" differ, so this attempt fails even though the
        // old password is right.
        window.okButton()->click();
        QVERIFY(window.isVisible());
        window.confirmEdit()->setText(QStringLiteral("a"));
        window.okButton()->click();
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("原密码不对！   "),
                                               QStringLiteral("请重新输入新密码！   "),
                                               QStringLiteral("修该成功！     ")}));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(core::password::matches(
            conn().scalar(QStringLiteral("SELECT mm FROM czyxx WHERE id = ?"), {id}),
            QStringLiteral("a")));
    }

    void rightsWindowSavesTheTicksOfTheTree()
    {
        // The ids of the group and of items a and b serve both as zltPromises IDs and as PromiseID
        // values in the user's grants.
        const int user = core::addOperator(conn(), QStringLiteral("甲"), QString(), admin());
        const int group = core::addRightsGroup(conn(), QStringLiteral("试验组"), admin());
        const int a = core::addRightsItem(conn(), group, QStringLiteral("试验甲"), admin());
        const int b = core::addRightsItem(conn(), group, QStringLiteral("试验乙"), admin());

        TfrmPromise window(conn());
        window.SetOperatorId(user);
        window.SetOperatorName(QStringLiteral("甲"));
        // Opening in operator mode also adds a grant row for every rights entry the operator
        // lacked, which is why the two row counts below match.
        window.OpenOperatorMode();
        QCOMPARE(window.windowTitle(), QStringLiteral("更改用户权限, 当前用户:甲"));
        QCOMPARE(window.saveButton()->text(), QStringLiteral("确定(&Y)"));
        QCOMPARE(window.closeButton()->text(), QStringLiteral("关闭(&C)"));
        // The missing grants were added.
        QCOMPARE(rowCount(conn(), QStringLiteral("UserPromis")),
                 rowCount(conn(), QStringLiteral("zltPromises")));
        window.show();

        QTreeWidgetItem *groupNode = nodeNamed(window.tree(), QStringLiteral("试验组"));
        QTreeWidgetItem *itemA = nodeNamed(window.tree(), QStringLiteral("试验甲"));
        QVERIFY(groupNode && itemA);
        QVERIFY(groupNode->font(0).bold());
        // A group ticks all its items; one item cleared leaves the group mixed.
        groupNode->setCheckState(0, Qt::Checked);
        QCOMPARE(itemA->checkState(0), Qt::Checked);
        itemA->setCheckState(0, Qt::Unchecked);
        QCOMPARE(groupNode->checkState(0), Qt::PartiallyChecked);

        window.saveButton()->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // Saving a partly ticked group stores 0 for the group, 0 for the cleared item a and -1 for
        // the ticked item b.
        QCOMPARE(enabled(user, group), 0);
        QCOMPARE(enabled(user, a), 0);
        QCOMPARE(enabled(user, b), -1);

        // Reopened, the stored grants show as they are.
        TfrmPromise again(conn());
        again.SetOperatorId(user);
        again.OpenOperatorMode();
        // A new window reads back the stored grants, showing b ticked and a cleared.
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("试验乙"))->checkState(0), Qt::Checked);
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("试验甲"))->checkState(0), Qt::Unchecked);

        // A failing save keeps the window open and the grants as they were.
        testsupport::ScriptedPrompts prompts;
        // With inserts into UserPromis made to fail, the save must fail and leave the stored -1
        // for b and 0 for a untouched, even though a has just been ticked.
        testsupport::failOn(conn(), QStringLiteral("UserPromis"), QStringLiteral("INSERT"));
        nodeNamed(again.tree(), QStringLiteral("试验甲"))->setCheckState(0, Qt::Checked);
        again.show();
        again.saveButton()->click();
        QVERIFY(again.isVisible());
        QCOMPARE(enabled(user, b), -1);
        QCOMPARE(enabled(user, a), 0);
    }

    // Stored grants can disagree with the tree's group logic, and opening the window must show
    // each node's own stored value rather than one derived from its parent or children.
    void rightsWindowOpensEachNodeWithItsOwnGrant()
    {
        const int user = core::addOperator(conn(), QStringLiteral("甲"), QString(), admin());
        const int g1 = core::addRightsGroup(conn(), QStringLiteral("一组"), admin());
        const int a = core::addRightsItem(conn(), g1, QStringLiteral("一组甲"), admin());
        const int b = core::addRightsItem(conn(), g1, QStringLiteral("一组乙"), admin());
        const int g2 = core::addRightsGroup(conn(), QStringLiteral("二组"), admin());
        const int c = core::addRightsItem(conn(), g2, QStringLiteral("二组甲"), admin());
        // Grants whose groups do not agree with their items.
        core::addMissingRights(conn(), user);
        for (int id : {g1, b, c})
            conn().execute(QStringLiteral("UPDATE UserPromis SET Enabled = -1 "
                                          "WHERE UserID = ? AND PromiseID = ?"),
                           {user, id});

        TfrmPromise window(conn());
        window.SetOperatorId(user);
        window.OpenOperatorMode();
        window.show();
        QTreeWidgetItem *group1 = nodeNamed(window.tree(), QStringLiteral("一组"));
        QTreeWidgetItem *group2 = nodeNamed(window.tree(), QStringLiteral("二组"));
        QVERIFY(group1 && group2);
        // 一组 shows as checked although only one of its items is, and 二组 shows as unchecked
        // although its only item is checked.
        QCOMPARE(group1->checkState(0), Qt::Checked);
        QCOMPARE(nodeNamed(window.tree(), QStringLiteral("一组甲"))->checkState(0), Qt::Unchecked);
        QCOMPARE(nodeNamed(window.tree(), QStringLiteral("一组乙"))->checkState(0), Qt::Checked);
        QCOMPARE(group2->checkState(0), Qt::Unchecked);
        QCOMPARE(nodeNamed(window.tree(), QStringLiteral("二组甲"))->checkState(0), Qt::Checked);

        // Saved untouched, every grant stays as it was.
        window.saveButton()->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(enabled(user, g1), -1);
        QCOMPARE(enabled(user, a), 0);
        QCOMPARE(enabled(user, b), -1);
        QCOMPARE(enabled(user, g2), 0);
        QCOMPARE(enabled(user, c), -1);

        // A tick given now spreads: the group follows its items, and its items the group.
        TfrmPromise again(conn());
        again.SetOperatorId(user);
        again.OpenOperatorMode();
        QTreeWidgetItem *item = nodeNamed(again.tree(), QStringLiteral("一组乙"));
        // Once the user changes a tick, propagation applies: clearing 一组乙 leaves no item ticked,
        // so 一组 clears too; ticking it again while 一组甲 stays cleared makes the group partly
        // checked.
        item->setCheckState(0, Qt::Unchecked);
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("一组"))->checkState(0), Qt::Unchecked);
        item->setCheckState(0, Qt::Checked);
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("一组"))->checkState(0),
                 Qt::PartiallyChecked);
        // Ticking and then clearing group 二组 carries each state down to its single item.
        nodeNamed(again.tree(), QStringLiteral("二组"))->setCheckState(0, Qt::Checked);
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("二组甲"))->checkState(0), Qt::Checked);
        nodeNamed(again.tree(), QStringLiteral("二组"))->setCheckState(0, Qt::Unchecked);
        QCOMPARE(nodeNamed(again.tree(), QStringLiteral("二组甲"))->checkState(0), Qt::Unchecked);
    }

    void rightsDesignerEditsItems()
    {
        // In design mode the save button is disabled and the popup menu holds the editing actions;
        // each action opens one input box, which is answered from window.answers in order.
        ScriptedRightsWindow window(conn());
        window.OpenDesignMode();
        window.show();
        QVERIFY(!window.saveButton()->isEnabled());
        const QList<QAction *> menu = window.popupMenu()->actions();
        // Seven entries counting separators, one of them at index 2.
        QCOMPARE(menu.size(), 7);
        QCOMPARE(menu[0]->text(), QStringLiteral("新建权限组"));
        QVERIFY(menu[2]->isSeparator());
        const int before = rowCount(conn(), QStringLiteral("zltPromises"));

        // The first answer is trimmed to 新组 before it is stored; the second, all spaces, adds no
        // row, as the count of before + 1 shows.
        window.answers = QStringList{QStringLiteral("  新组  "), QStringLiteral("   ")};
        window.addGroupAction()->trigger();
        window.addGroupAction()->trigger(); // blank: nothing
        QCOMPARE(rowCount(conn(), QStringLiteral("zltPromises")), before + 1);
        QTreeWidgetItem *group = nodeNamed(window.tree(), QStringLiteral("新组"));
        QVERIFY(group);

        window.tree()->setCurrentItem(group);
        QVERIFY(window.addItemAction()->isEnabled());
        window.answers = QStringList{QStringLiteral("新项")};
        window.addItemAction()->trigger();
        QTreeWidgetItem *item = nodeNamed(window.tree(), QStringLiteral("新项"));
        QVERIFY(item);
        window.tree()->setCurrentItem(item);
        QVERIFY(!window.addItemAction()->isEnabled()); // items go under groups only

        // Three answers for three boxes: the rename, a description box cancelled by the null
        // QString(), and then a description.
        window.answers = QStringList{QStringLiteral("改名"), QString(), QStringLiteral("描述")};
        window.editNameAction()->trigger();
        QCOMPARE(item->text(0), QStringLiteral("改名"));
        window.editDescriptionAction()->trigger(); // cancelled
        window.editDescriptionAction()->trigger();
        // The last description box opened empty, which shows that the cancelled box before it
        // stored nothing.
        QCOMPARE(window.prefilled.last(), QString());
        QCOMPARE(window.captions, (QStringList{QStringLiteral("新权限组|在这里输入组名称:"),
                                               QStringLiteral("新权限组|在这里输入组名称:"),
                                               QStringLiteral("新权限项目|在这里输入项目名称:"),
                                               QStringLiteral("重命名|在这里输入新名称:"),
                                               QStringLiteral("权限描述|在这里输入描述:"),
                                               QStringLiteral("权限描述|在这里输入描述:")}));
        // itemOf reads the record kept on the tree node; its id is the key of the item's
        // zltPromises row.
        const int itemId = TfrmPromise::itemOf(item).id;
        QCOMPARE(conn()
                     .scalar(QStringLiteral("SELECT Description FROM zltPromises WHERE ID = ?"),
                             {itemId})
                     .toString(),
                 QStringLiteral("描述"));

        window.tree()->setCurrentItem(nodeNamed(window.tree(), QStringLiteral("新组")));
        // Deleting the group also removes the item under it: the count returns to before, which
        // was taken before either was added.
        window.deleteAction()->trigger();
        QVERIFY(!nodeNamed(window.tree(), QStringLiteral("新组")));
        QCOMPARE(rowCount(conn(), QStringLiteral("zltPromises")), before);
    }
};

JXC_QTEST(OperatorWindowsTest)

#include "operator_windows_test.moc"
