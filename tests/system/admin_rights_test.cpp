/*
 * Checks that each administration write refuses an operator who lacks its own right, whatever
 * other administration rights he holds. The single test seeds the business set, then creates a
 * clerk, a rights group and an item under administrator rights. It then walks a table of writes,
 * each a lambda taking the rights to run with. Each write is run twice with refused rights, and
 * each refusal must raise one prompt with the right's own text and leave the snapshot unchanged.
 * It then runs once with just its right and must succeed silently. The entries run in list order
 * and the allowed runs really change the set, so the three deletes come last, after every entry
 * that still names the clerk, group or item.
 */
#include "admin_fixture.h"

#include "core/rights_cache.h"
#include "system/account_reset.h"
#include "system/admin_rights.h"
#include "system/data_cleanup.h"
#include "system/operators.h"
#include "system/rights_admin.h"
#include "system/system_config.h"
#include "support/scripted_prompts.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using core::RightsCache;

class AdminRights : public testsupport::AdminTest
{
};

// The administration's writes test the operator's right themselves, whichever window or
// way reached them: without it they refuse with the house's message and change nothing;
// the other administration rights do not stand in for it.
TEST_F(AdminRights, EveryAdministrationWriteNeedsItsOwnRight)
{
    // Setup goes through the same checked calls, so it runs with the administrator's rights, which
    // pass every check.
    const RightsCache &admin = testsupport::administratorRights();
    seedBusiness();
    const int clerk = core::addOperator(conn(), QStringLiteral("甲"), QStringLiteral("pw"), admin);
    const int group = core::addRightsGroup(conn(), QStringLiteral("试验组"), admin);
    const int item = core::addRightsItem(conn(), group, QStringLiteral("试验项"), admin);
    // The save gets both the row as read and an edited copy; the changed DWJC gives it something
    // to write.
    const core::SystemConfigRow configRead = core::readSystemConfig(conn());
    core::SystemConfigRow config = configRead;
    config.DWJC = QStringLiteral("改过的简称");

    // One administration write: a trace label, the right it must demand, and the call itself.
    struct Work
    {
        const char *name;
        QString right;
        // True when the write reports that it went through; each lambda turns its call's own
        // result (bool, optional or new id) into that.
        std::function<bool(const RightsCache &)> run;
    };
    const std::vector<Work> works{
        {"account reset", core::AccountResetRight,
         [&](const RightsCache &r) { return core::resetAccountSet(conn(), r); }},
        {"data cleanup", core::DataCleanupRight,
         [&](const RightsCache &r) {
             return core::cleanupData(conn(), core::CleanupMode::BusinessData, r).has_value();
         }},
        {"system configuration", core::SystemConfigRight,
         [&](const RightsCache &r) {
             return core::saveSystemConfig(conn(), configRead, config, r).has_value();
         }},
        {"add operator", core::OperatorsRight,
         [&](const RightsCache &r) {
             // A zero id stands for a refused add.
             return core::addOperator(conn(), QStringLiteral("乙"), QString(), r) != 0;
         }},
        {"rename operator", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::renameOperator(conn(), clerk, QStringLiteral("丙"), r);
         }},
        {"clear password", core::OperatorsRight,
         [&](const RightsCache &r) { return core::clearOperatorPassword(conn(), clerk, r); }},
        {"grant rights", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::saveOperatorRights(conn(), clerk, {{item, true}}, r);
         }},
        {"add rights group", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::addRightsGroup(conn(), QStringLiteral("新组"), r) != 0;
         }},
        {"add rights item", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::addRightsItem(conn(), group, QStringLiteral("新项"), r) != 0;
         }},
        // Renaming an item the operator holds would hand him any right.
        {"rename rights item", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::renameRightsItem(conn(), item, core::OperatorsRight, r);
         }},
        {"describe rights item", core::OperatorsRight,
         [&](const RightsCache &r) {
             return core::describeRightsItem(conn(), item, QStringLiteral("说明"), r);
         }},
        {"delete operator", core::OperatorsRight,
         [&](const RightsCache &r) { return core::deleteOperator(conn(), clerk, r); }},
        {"delete rights item", core::OperatorsRight,
         [&](const RightsCache &r) { return core::deleteRightsItem(conn(), item, r); }},
        {"delete rights group", core::OperatorsRight,
         [&](const RightsCache &r) { return core::deleteRightsGroup(conn(), group, r); }},
    };
    // All administration rights plus 报表中心; removing the entry's own right leaves the rights that
    // must not stand in for it.
    const QStringList adminRights{core::OperatorsRight,    core::AccountResetRight,
                                  core::DataCleanupRight,  core::BackupRight,
                                  core::RestoreRight,      core::SystemConfigRight,
                                  QStringLiteral("报表中心")};
    for (const Work &w : works) {
        SCOPED_TRACE(w.name);
        QStringList others = adminRights;
        others.removeAll(w.right);
        const auto before = snapshot();
        // The two refusals: no rights at all, then every other administration right.
        for (const RightsCache &refused : {RightsCache(2, {}), RightsCache(2, others)}) {
            // A fresh prompt script per call, so the entries counted belong to this call alone.
            testsupport::ScriptedPrompts prompts;
            EXPECT_FALSE(w.run(refused));
            // Exactly one prompt per refusal; a second prompt or none fails here.
            ASSERT_EQ(prompts.entries().size(), 1);
            EXPECT_EQ(prompts.entries().first().caption, QStringLiteral("权限检查"));
            EXPECT_EQ(prompts.lastText(), core::rightRefusalText(w.right));
        }
        // Taken after both refusals, so neither may have written anything.
        EXPECT_EQ(snapshot(), before);

        testsupport::ScriptedPrompts prompts;
        // This run changes the set, so the next entry takes its own snapshot and sees the effect,
        // e.g. the clerk already renamed to 丙.
        EXPECT_TRUE(w.run(RightsCache(2, {w.right})));
        // Success raises no prompt at all.
        EXPECT_TRUE(prompts.texts().isEmpty());
    }
}

} // namespace
