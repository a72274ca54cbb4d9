// Writes outside a transaction whose answer the server sent but the workstation never got:
// the server did the write, the connection went, and the write must not be done again.
#include "core/row_changes.h"
#include "masterdata/maintenance_expenses.h"
#include "support/answer_cutter_fixture.h"

#include <gtest/gtest.h>

namespace {

// The round trips an answer is lost after: the one that carries the write itself, and the
// one that commits it.
const struct
{
    const char *name;
    bool atCommit;
} CutPoints[] = {
    {"the write's own round trip", false},
    {"the COMMIT's round trip", true},
};

class LostAnswers : public testsupport::ThroughCutter<testsupport::AccountTest>
{
protected:
    // Arms the cutter for the round trip that holds `written`, or for the one that commits
    // the write (the one that carries its mark).
    void cutAt(bool atCommit, const QString &written)
    {
        conn().setCommitHook({});
        if (!atCommit) {
            cutter().cutAnswerTo(written.toUtf8());
            return;
        }
        conn().setCommitHook([this](db::Connection::CommitStage stage) {
            if (stage == db::Connection::CommitStage::BeforeSend)
                cutter().cutAnswerTo(conn().saveMark().token.toUtf8());
        });
    }
};

// An expense entered once is stored once, whichever answer was lost.
TEST_F(LostAnswers, AnExpenseEnteredOnceIsStoredOnce)
{
    conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '甲')"));
    masterdata::MaintenanceExpenseStore store(conn());
    int stored = 0;
    for (const auto &c : CutPoints) {
        SCOPED_TRACE(c.name);
        const QString notes = QStringLiteral("cut-%1").arg(stored);
        cutAt(c.atCommit, notes);
        QString type;
        EXPECT_NO_THROW(type = store.add({QStringLiteral("CT00001"), QDate(2024, 3, 1), 88.5,
                                          notes}));
        EXPECT_TRUE(cutter().hasCut());
        ++stored;
        auto other = accountSet().openAnother();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM CuXiaoFeiYong WHERE Notes = ?"),
                                {notes})
                      .toInt(),
                  1);
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM CuXiaoFeiYong")).toInt(),
                  stored);
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT Type FROM CuXiaoFeiYong WHERE Notes = ?"),
                                {notes})
                      .toString(),
                  type);
    }
}

// A change written on the condition that the row still holds what was read is not taken
// for another workstation's change when its own answer was lost.
TEST_F(LostAnswers, AChangedColumnsSaveIsNotRefusedAsChangedByItself)
{
    conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK901', '旧仓')"));
    QString read = QStringLiteral("旧仓");
    int n = 0;
    for (const auto &c : CutPoints) {
        SCOPED_TRACE(c.name);
        const QString typed = QStringLiteral("cut-name-%1").arg(++n);
        core::EditedRow row{QStringLiteral("ckbm"), QStringLiteral("ckbm"),
                            QStringLiteral("CK901"), {QStringLiteral("ckmc")}, {read}, {typed}};
        cutAt(c.atCommit, typed);
        EXPECT_EQ(core::writeChangedColumns(conn(), row), core::RowWrite::Written);
        EXPECT_TRUE(cutter().hasCut());
        EXPECT_EQ(accountSet().openAnother()->scalar(
                      QStringLiteral("SELECT ckmc FROM ckbm WHERE ckbm = 'CK901'")).toString(),
                  typed);
        read = typed;
    }
}

} // namespace
