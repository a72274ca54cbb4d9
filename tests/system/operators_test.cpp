/*
 * Tests the functions that manage operators in table czyxx against a real account-set connection:
 * making the administrator for an empty table, adding, renaming, clearing and deleting operators,
 * changing one's own password, and logging in. The fixture reads the stored mm value straight from
 * the table and checks it with core::password::matches, so the tests compare against the hash and
 * never the clear text. ScriptedPrompts records each message-box text the calls show, which lets a
 * test compare the exact wording of a refusal or a success. LoginTest adds a shared state, a
 * rights cache and a command-rights updater hook that SetUp installs and TearDown removes.
 */
#include "system/admin_rights.h"
#include "system/login.h"
#include "system/operators.h"
#include "system/password_hash.h"
#include "system/rights_admin.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

class OperatorsTest : public testsupport::AccountTest
{
protected:
    // Records the message texts the code under test shows; a test clears it before each step whose
    // texts it compares.
    testsupport::ScriptedPrompts prompts;

    // Reads the raw mm column, so a test sees exactly what was stored, including NULL.
    QVariant storedPassword(int id)
    {
        return conn().scalar("SELECT mm FROM czyxx WHERE id = ?", {id});
    }
    // Finds the operator through listOperators, the same path the login uses; an unknown id gives
    // a default-constructed row.
    core::OperatorRow row(int id)
    {
        for (const core::OperatorRow &r : core::listOperators(conn()))
            if (r.id == id)
                return r;
        return {};
    }
};

TEST_F(OperatorsTest, EmptyTableGetsItsAdministratorWithoutPassword)
{
    conn().execute("DELETE FROM czyxx");
    // ensureAdministrator returns true only when it inserted the row; the second call finds the
    // row and returns false.
    EXPECT_TRUE(core::ensureAdministrator(conn()));
    EXPECT_FALSE(core::ensureAdministrator(conn()));
    const QVector<core::OperatorRow> ops = core::listOperators(conn());
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0].id, 1);
    EXPECT_EQ(ops[0].name, QStringLiteral("管理员"));
    // The administrator's password is an empty string, not NULL, which is why the check with empty
    // text below succeeds.
    EXPECT_FALSE(ops[0].mm.isNull());
    EXPECT_TRUE(core::checkOperatorPassword(&ops[0], QString()));
}

TEST_F(OperatorsTest, AddedOperatorsKeepTheirPasswordOnlyAsHash)
{
    // The quote checks that the name reaches the table unchanged.
    const QString name = QStringLiteral("O'Brien");
    // "!" never occurs in a stored hash (base64 and the scheme's name), so the clear text
    // cannot show up in it by chance.
    const int a = core::addOperator(conn(), name, " pw! ", testsupport::administratorRights());
    const int b = core::addOperator(conn(), "二号", "   ", testsupport::administratorRights());
    // Ids are handed out in sequence, so the second add gets the next id.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(row(a).name, name) << "stored literally";
    EXPECT_FALSE(storedPassword(a).toString().contains("pw!"));
    EXPECT_TRUE(core::password::matches(storedPassword(a), " pw! ")) << "blanks around count";
    EXPECT_FALSE(core::password::matches(storedPassword(a), "pw!"));
    EXPECT_TRUE(core::password::matches(storedPassword(b), "   ")) << "blanks are a password";
    EXPECT_FALSE(core::password::matches(storedPassword(b), QString()));
    // A new operator starts with bz1 and bz30 both at 0.
    EXPECT_EQ(conn().scalar("SELECT bz1 + bz30 FROM czyxx WHERE id = ?", {a}).toInt(), 0);

    core::renameOperator(conn(), a, "三号", testsupport::administratorRights());
    EXPECT_EQ(row(a).name, QStringLiteral("三号"));
    EXPECT_TRUE(core::password::matches(storedPassword(a), " pw! "))
        << "renaming keeps the password";
    core::clearOperatorPassword(conn(), a, testsupport::administratorRights());
    EXPECT_TRUE(core::password::matches(storedPassword(a), QString()));
    core::deleteOperator(conn(), a, testsupport::administratorRights());
    EXPECT_EQ(core::listOperators(conn()).size(), 2);
}

// However a password is set, blanks count as the login counts them: a password of
// blanks is one, never "no password"; only the empty text is none.
TEST_F(OperatorsTest, BlanksInAPasswordCountOnEveryPath)
{
    using SetPassword = std::function<int(const QString &)>;
    // Each path sets a password by a different route and returns the id of the operator it set it
    // on, so the same checks run over both routes.
    const struct
    {
        const char *path;
        SetPassword set;
    } paths[] = {
        {"added", [this](const QString &pw) {
             return core::addOperator(conn(), "甲", pw, testsupport::administratorRights());
         }},
        {"changed by himself", [this](const QString &pw) {
             // The new operator has no password yet, so the empty text is his old password when he
             // changes it himself.
             const int id =
                 core::addOperator(conn(), "乙", QString(), testsupport::administratorRights());
             core::changeOwnPassword(conn(), id, QString(), pw, pw);
             return id;
         }},
    };
    // Each typed password is paired with a near miss. The pair {"", " "} checks that "no password"
    // does not accept a single blank.
    const struct
    {
        QString typed;
        QString other;  // a text that must not log in
    } passwords[] = {{"   ", ""}, {" ", "  "}, {" a ", "a"}, {"", " "}};
    for (const auto &path : paths) {
        for (const auto &pw : passwords) {
            // Names the path and the password in failure output, because the nested loops give no
            // other sign of which case failed.
            SCOPED_TRACE(std::string(path.path) + " '" + pw.typed.toStdString() + "'");
            // Every case makes a fresh operator, so no case depends on the one before it.
            const int id = path.set(pw.typed);
            EXPECT_TRUE(core::password::matches(storedPassword(id), pw.typed));
            EXPECT_FALSE(core::password::matches(storedPassword(id), pw.other));
        }
    }
}

// The set never loses its administrator, his name nor his password, whoever asks: an
// operator holding the right to manage operators is refused as the list's window refuses.
TEST_F(OperatorsTest, AdministratorIsNeitherDeletedRenamedNorLeftWithoutPassword)
{
    // The administrator gets a password first, so the test can see that the refused clear leaves
    // it in place.
    ASSERT_EQ(core::changeOwnPassword(conn(), core::RightsCache::AdministratorId, "", "secret",
                                      "secret"),
              core::PasswordChange::Changed);
    // Operator 2 holds only the operators right. Each refusal must be the same for him as for the
    // administrator.
    const core::RightsCache manager(2, {core::OperatorsRight});
    for (const core::RightsCache *rights : {&testsupport::administratorRights(), &manager}) {
        prompts.clear();
        EXPECT_FALSE(core::clearOperatorPassword(conn(), 1, *rights));
        EXPECT_FALSE(core::deleteOperator(conn(), 1, *rights));
        EXPECT_FALSE(core::renameOperator(conn(), 1, "店长", *rights));
        // Each refusal shows its own text, in the order of the three calls. The trailing blanks
        // are part of the texts.
        EXPECT_EQ(prompts.texts(), QStringList({"管理员密码不能取消。   ", "管理员不能删除。   ",
                                                "管理员不能修改。   "}));
        EXPECT_TRUE(core::password::matches(storedPassword(1), "secret"));
        EXPECT_EQ(row(1).name, core::AdministratorName);
    }
}

TEST_F(OperatorsTest, PasswordChangeChecksInOrder)
{
    const int id = core::addOperator(conn(), "甲", "old", testsupport::administratorRights());
    struct Case
    {
        QString oldPw, newPw, confirm;
        core::PasswordChange outcome;
        QStringList texts;
        QString after;
    };
    // The cases run in order against one operator, and each starts from the password the previous
    // case left in after. The old password is compared exactly, so "OLD" fails. A wrong old
    // password is reported before the confirmation is compared. Setting the same password again
    // still reports Changed. Among these cases, only empty-to-empty is ChangedSilently and shows
    // no text.
    const Case cases[] = {
        {"OLD", "n", "n", core::PasswordChange::WrongOldPassword, {"原密码不对！   "}, "old"},
        {"old",
         "n1",
         "n2",
         core::PasswordChange::ConfirmationDiffers,
         {"请重新输入新密码！   "},
         "old"},
        {"old", "old", "old", core::PasswordChange::Changed, {"修该成功！     "}, "old"},
        {"old", "new ", "new ", core::PasswordChange::Changed, {"修该成功！     "}, "new "},
        {"new ", "", "", core::PasswordChange::Changed, {"修该成功！     "}, ""},
        {"", "", "", core::PasswordChange::ChangedSilently, {}, ""},
    };
    for (const Case &c : cases) {
        prompts.clear();
        EXPECT_EQ(core::changeOwnPassword(conn(), id, c.oldPw, c.newPw, c.confirm), c.outcome)
            << c.oldPw.toStdString() << "/" << c.newPw.toStdString();
        EXPECT_EQ(prompts.texts(), c.texts);
        EXPECT_TRUE(core::password::matches(storedPassword(id), c.after)) << c.after.toStdString();
    }
    // The change reads NULL as no password, unlike the login.
    conn().execute("UPDATE czyxx SET mm = NULL WHERE id = ?", {id});
    // With mm NULL, the empty old password is accepted. Compare PasswordRulesOfTheLogin, where
    // NULL lets no one log in.
    EXPECT_EQ(core::changeOwnPassword(conn(), id, "", "x", "x"), core::PasswordChange::Changed);
    EXPECT_TRUE(core::password::matches(storedPassword(id), "x"));
}

// Login harness. The callback passed to loginOperator loads rights for the chosen id. The updater
// hook counts refreshes of the command rights and notes which operator the state named at the
// moment of each refresh.
class LoginTest : public OperatorsTest
{
protected:
    core::SharedState state;
    core::RightsCache rights;
    int updates = 0;
    QString operatorSeenByUpdate;

    void SetUp() override
    {
        OperatorsTest::SetUp();
        // When the fixture skips the test, no hook is installed.
        if (IsSkipped())
            return;
        // Copying OperatorName inside the hook shows whether the state already named the new
        // operator when the commands were refreshed.
        core::setCommandRightsUpdater([this] {
            ++updates;
            operatorSeenByUpdate = state.OperatorName;
        });
    }
    void TearDown() override
    {
        // Removes the hook before the fixture goes away, because the hook captures this object.
        core::setCommandRightsUpdater(nullptr);
        OperatorsTest::TearDown();
    }
    // Passes the operator's row as listOperators gives it. Because the rights load runs inside
    // loginOperator, a load that throws comes out of this call.
    core::LoginOutcome login(int id, const QString &typed, const QDate &date = QDate(2008, 1, 31))
    {
        const core::OperatorRow op = row(id);
        return core::loginOperator(
            &op, typed, date, [this](int uid) { rights.load(conn(), uid); }, state);
    }
    // Makes sure the user has a grant row for every item, then sets the named right to -1 when
    // granted and 0 when not.
    void grant(int user, const QString &right, bool granted)
    {
        core::addMissingRights(conn(), user);
        conn().execute("UPDATE UserPromis SET Enabled = ? WHERE UserID = ? AND PromiseID = "
                       "(SELECT ID FROM zltPromises WHERE PromiseName = ?)",
                       {granted ? -1 : 0, user, right});
    }
};

TEST_F(LoginTest, PasswordRulesOfTheLogin)
{
    const int a = core::addOperator(conn(), "甲", "same", testsupport::administratorRights());
    const int b = core::addOperator(conn(), "乙", "same", testsupport::administratorRights());
    const int c = core::addOperator(conn(), "丙", "tail ", testsupport::administratorRights());
    // b's hash is replaced by NULL to see how the login reads a NULL password.
    conn().execute("UPDATE czyxx SET mm = NULL WHERE id = ?", {b});

    EXPECT_EQ(login(b, "same"), core::LoginOutcome::WrongPassword) << "NULL matches nothing";
    EXPECT_EQ(login(b, ""), core::LoginOutcome::WrongPassword);
    // The trailing blank counts, so "tail" does not match "tail ".
    EXPECT_EQ(login(c, "tail"), core::LoginOutcome::WrongPassword);
    // Three failures give three identical prompts.
    EXPECT_EQ(prompts.texts(), QStringList(3, "密码错误！        "));
    // A failed login leaves the state without an operator and never calls the updater.
    EXPECT_TRUE(state.OperatorName.isEmpty());
    EXPECT_EQ(updates, 0);
    // A null row, as when the list has no current operator, is refused as a wrong password.
    EXPECT_EQ(core::loginOperator(
                  nullptr, "", QDate(2008, 1, 31), [](int) {}, state),
              core::LoginOutcome::WrongPassword)
        << "an empty list has no current operator";

    ASSERT_EQ(login(a, "same", QDate(2008, 1, 31)), core::LoginOutcome::LoggedIn);
    EXPECT_EQ(state.OperatorName, QStringLiteral("甲"));
    EXPECT_EQ(state.OperatorId, a);
    EXPECT_EQ(state.BusinessDate, QDate(2008, 1, 31));
    // LoginResult becomes "1" only on success.
    EXPECT_EQ(state.LoginResult, QStringLiteral("1"));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(operatorSeenByUpdate, QStringLiteral("甲")) << "commands follow the new operator";
    // The exact text, with its trailing blank, logs in.
    EXPECT_EQ(login(c, "tail "), core::LoginOutcome::LoggedIn);
}

TEST_F(LoginTest, FailedRightsLoadKeepsThePreviousOperatorAndHisRights)
{
    const int a = core::addOperator(conn(), "甲", "a", testsupport::administratorRights());
    const int b = core::addOperator(conn(), "乙", "b", testsupport::administratorRights());
    grant(a, "销售单", true);
    grant(b, "销售单", false);
    ASSERT_EQ(login(a, "a"), core::LoginOutcome::LoggedIn);
    ASSERT_TRUE(rights.CheckRight("销售单"));

    // Without UserPromis, loading b's rights throws a DbError.
    conn().execute("DROP TABLE UserPromis");
    // "0" is set beforehand so the test can see that the failed login does not set "1".
    state.LoginResult = "0";
    EXPECT_THROW(login(b, "b", QDate(2009, 9, 9)), db::DbError);
    // The state, the rights cache and the updater count all stay as they were after a's login, so
    // nothing of the previous operator is replaced when the rights load fails.
    EXPECT_EQ(state.OperatorName, QStringLiteral("甲"));
    EXPECT_EQ(state.OperatorId, a);
    EXPECT_EQ(state.BusinessDate, QDate(2008, 1, 31));
    EXPECT_EQ(state.LoginResult, QStringLiteral("0"));
    EXPECT_EQ(rights.operatorId(), a);
    EXPECT_TRUE(rights.CheckRight("销售单")) << "the rights still are the logged-in operator's";
    EXPECT_EQ(updates, 1);
}

} // namespace
