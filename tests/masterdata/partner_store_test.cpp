/*
 * Tests the partner store and the maintenance expense store against the account fixture's
 * database. Partners are added through PartnerStore::save in Add mode, then checked, read back,
 * listed through the statement builders and removed; expenses are added and removed by record
 * number. The last test opens a second connection to show how an edit that carries the values it
 * read meets a change another workstation made in between.
 */
#include "masterdata/goods_partner_texts.h"
#include "masterdata/maintenance_expenses.h"
#include "masterdata/partner_store.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

namespace {

using masterdata::EditorMode;
using masterdata::Partner;
using masterdata::PartnerStore;
namespace texts = masterdata::texts;

class Partners : public testsupport::AccountTest
{
protected:
    static Partner partner(const QString &code, const QString &name)
    {
        Partner p;
        p.dwbm = code;
        p.dwmc = name;
        return p;
    }
    // A refusal fails the calling test, but ASSERT_FALSE only returns from this helper, so the
    // caller carries on. The message is evaluated only when a refusal exists.
    void add(const Partner &p)
    {
        PartnerStore store(conn());
        const auto r = store.save(EditorMode::Add, p, {});
        ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toLongLong();
    }
    // Runs a bound statement and collects one column as text. Pass sorted where the statement's
    // row order is not what is being tested.
    QStringList column(const masterdata::BoundStatement &s, const QString &field,
                       bool sorted = false)
    {
        QStringList out;
        db::Rows q = conn().exec(s.sql, s.params);
        while (q.next())
            out << q.value(field).toString();
        if (sorted)
            out.sort();
        return out;
    }
};

TEST_F(Partners, ChecksRunInTheirOrder)
{
    add(partner(QStringLiteral("CT00001"), QStringLiteral("甲公司")));
    add(partner(QStringLiteral("CT00002"), QStringLiteral("乙公司")));
    PartnerStore store(conn());
    struct Case
    {
        const char *what;
        EditorMode mode;
        const char *oldCode;
        std::function<void(Partner &)> change;
        QString message;
        const char *field;
    };
    // Each case holds two faults and expects the message and field of the earlier check. Together
    // they fix the order: blank code, negative term, negative credit limit, taken code, missing
    // name. A lowercase copy of an existing code still counts as taken.
    const Case cases[] = {
        {"code of blanks before a negative term", EditorMode::Add, "",
         [](Partner &p) { p.dwbm = QStringLiteral(" "); p.skqx = QStringLiteral("-5"); },
         texts::PartnerCodeMissing, "dwbm"},
        {"negative term before a negative credit limit", EditorMode::Add, "",
         [](Partner &p) { p.skqx = QStringLiteral("-5"); p.ysksx = QStringLiteral("-1"); },
         texts::TermNegative, "skqx"},
        {"negative credit limit before the duplicate code", EditorMode::Add, "",
         [](Partner &p) { p.ysksx = QStringLiteral("-100"); p.dwbm = QStringLiteral("CT00001"); },
         texts::CreditNegative, "ysksx"},
        {"duplicate code before the missing name", EditorMode::Add, "",
         [](Partner &p) { p.dwbm = QStringLiteral("ct00001"); p.dwmc.clear(); },
         texts::PartnerCodeTaken, "dwbm"},
        {"name of blanks", EditorMode::Add, "",
         [](Partner &p) { p.dwmc = QStringLiteral("  "); }, texts::PartnerNameMissing, "dwmc"},
        {"empty term and limit pass", EditorMode::Add, "",
         [](Partner &p) { p.skqx.clear(); p.ysksx.clear(); }, {}, ""},
        {"editing keeps its own code", EditorMode::Edit, "CT00001",
         [](Partner &p) { p.dwbm = QStringLiteral("CT00001"); }, {}, ""},
        {"editing to another's code", EditorMode::Edit, "CT00001",
         [](Partner &p) { p.dwbm = QStringLiteral("CT00002"); }, texts::PartnerCodeTaken,
         "dwbm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The base partner passes every check, so only the case's own change can cause a refusal.
        Partner p = partner(QStringLiteral("CT00009"), QStringLiteral("丙公司"));
        p.skqx = QStringLiteral("30");
        p.ysksx = QStringLiteral("5000");
        c.change(p);
        // oldCode is empty for Add. In Edit mode it lets the partner keep its own code while
        // another partner's code is still refused.
        const auto refusal = store.check(c.mode, p, QString::fromLatin1(c.oldCode));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->field, QString::fromLatin1(c.field));
        }
    }
}

TEST_F(Partners, NewPartnersGetCtCodesAndTheirCategoryAndKeepBalancesAtZero)
{
    conn().execute(QStringLiteral("insert into dqbm (dqbm, dqmc, parent) "
                                  "values ('01', '华东', -1)"));
    PartnerStore store(conn());
    QString category;
    // With no partners yet, the next code is CT00001, and the category's name is written through
    // the pointer.
    Partner p = store.newPartner(QStringLiteral("01"), &category);
    EXPECT_EQ(p.dwbm, QStringLiteral("CT00001"));
    EXPECT_EQ(p.dq, QStringLiteral("01"));
    EXPECT_EQ(category, QStringLiteral("华东"));
    p.dwmc = QStringLiteral("O'Neil 商行");
    p.skqx.clear();
    // An empty term and a credit limit with three decimals are saved to check how they read back.
    p.ysksx = QStringLiteral("12345.678");
    p.zz = true;
    ASSERT_FALSE(store.save(EditorMode::Add, p, {}).refusal);

    const auto read = store.read(QStringLiteral("CT00001"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dwmc, p.dwmc);
    // The empty term reads back as 0 and the limit is rounded to two decimals, 12345.678 to
    // 12345.68. The quote in the name survives the round trip.
    EXPECT_EQ(read->skqx, QStringLiteral("0"));
    EXPECT_EQ(read->ysksx, QStringLiteral("12345.68"));
    EXPECT_TRUE(read->zz);
    // The saved partner's qcys, qmys and qmyf are all 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wldwbm where qcys = 0 and qmys = 0 "
                                   "and qmyf = 0")),
              1);
    // After one saved partner, the next code is CT00002. The category code zz has no dqbm row, so
    // dq stays empty.
    EXPECT_EQ(store.newPartner(QStringLiteral("zz")).dwbm, QStringLiteral("CT00002"));
    EXPECT_TRUE(store.newPartner(QStringLiteral("zz")).dq.isEmpty());
}

TEST_F(Partners, ListQueryAndPickerRows)
{
    conn().execute(QStringLiteral("insert into dqbm (dqbm, dqmc, parent) "
                                  "values ('01', '华东', -1)"));
    Partner a = partner(QStringLiteral("CT00001"), QStringLiteral("O'Neil 50%"));
    a.dq = QStringLiteral("01");
    add(a);
    Partner b = partner(QStringLiteral("CT00002"), QStringLiteral("O'Neil 500"));
    b.zz = true;
    add(b);
    add(partner(QStringLiteral("CT00003"), QStringLiteral("丙")));
    // CT00003 gets 100 and 30.5, so the picker below shows 100 − 30.5 = 69.5 for it.
    conn().execute(QStringLiteral("update wldwbm set qmys = 100, qmyf = 30.5 "
                                  "where dwbm = 'CT00003'"));

    // Only partners with an existing category are listed at first.
    EXPECT_EQ(column(masterdata::partnerListStatement(), QStringLiteral("dwbm")),
              QStringList{QStringLiteral("CT00001")});
    // The query: inactive first; typed quotes and wildcards are plain characters.
    EXPECT_EQ(column(masterdata::partnerQueryStatement({}, QStringLiteral("'Neil 50")),
                     QStringLiteral("dwbm")),
              (QStringList{QStringLiteral("CT00002"), QStringLiteral("CT00001")}));
    // Filtering by code ct and name 50% keeps the percent sign literal, so O'Neil 500 does not
    // match.
    EXPECT_EQ(column(masterdata::partnerQueryStatement(QStringLiteral("ct"), QStringLiteral("50%")),
                     QStringLiteral("dwbm")),
              QStringList{QStringLiteral("CT00001")});

    // The picker offers active partners only, with receivable less payable.
    db::Rows q = conn().exec(masterdata::partnerPickerSql());
    QStringList codes;
    // CT00002 is absent from the picker because it was saved with zz set.
    while (q.next()) {
        codes << q.value(0).toString();
        if (q.value(0).toString() == QStringLiteral("CT00003")) {
            EXPECT_DOUBLE_EQ(q.value(QStringLiteral("ysye")).toDouble(), 69.5);
        }
    }
    EXPECT_EQ(codes, (QStringList{QStringLiteral("CT00001"), QStringLiteral("CT00003")}));
}

TEST_F(Partners, UsedPartnersKeepTheirCodeAndRow)
{
    add(partner(QStringLiteral("CT00001"), QStringLiteral("甲")));
    add(partner(QStringLiteral("CT00002"), QStringLiteral("乙")));
    add(partner(QStringLiteral("CT00003"), QStringLiteral("丙")));
    conn().execute(QStringLiteral("insert into prindx (id, djlx, dwbm) values (1, 4, 'CT00001')"));
    masterdata::MaintenanceExpenseStore expenses(conn());
    expenses.add({QStringLiteral("CT00002"), QDate(2024, 3, 1), 10, {}});

    PartnerStore store(conn());
    // CT00001 is named by a prindx row and CT00002 by an expense, so only the unused CT00003 can
    // be removed.
    EXPECT_FALSE(store.remove(QStringLiteral("CT00001")));
    EXPECT_FALSE(store.remove(QStringLiteral("CT00002")));  // its expenses name it
    EXPECT_TRUE(store.remove(QStringLiteral("CT00003")));
    Partner renamed = *store.read(QStringLiteral("CT00001"));
    renamed.dwbm = QStringLiteral("CT00009");
    // Saving a used partner under a new code throws db::DbError instead of returning a refusal.
    EXPECT_THROW(store.save(EditorMode::Edit, renamed, *store.read(QStringLiteral("CT00001"))),
                 db::DbError);
    // After the throw, both used rows remain.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wldwbm")), 2);
}

TEST_F(Partners, MaintenanceExpensesOfAPeriodAddAndDeleteByRecordNumber)
{
    add(partner(QStringLiteral("CT00001"), QStringLiteral("甲")));
    add(partner(QStringLiteral("CT00002"), QStringLiteral("乙")));
    masterdata::MaintenanceExpenseStore store(conn());
    // Record numbers run across partners in the order of adding, gg00001 to gg00004.
    EXPECT_EQ(store.add({QStringLiteral("CT00001"), QDate(2024, 3, 1), 10.005,
                         QStringLiteral("宴请")}),
              QStringLiteral("gg00001"));
    EXPECT_EQ(store.add({QStringLiteral("CT00001"), QDate(2024, 3, 31), 20, {}}),
              QStringLiteral("gg00002"));
    EXPECT_EQ(store.add({QStringLiteral("CT00001"), QDate(2024, 4, 1), 30, {}}),
              QStringLiteral("gg00003"));
    EXPECT_EQ(store.add({QStringLiteral("CT00002"), QDate(2024, 3, 15), 40, {}}),
              QStringLiteral("gg00004"));

    // The period includes both ends, so 1 and 31 March count and 1 April does not; the lowercase
    // partner code still matches.
    const auto period = masterdata::maintenanceExpenseStatement(
        QStringLiteral("ct00001"), QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(column(period, QStringLiteral("Type"), true),
              (QStringList{QStringLiteral("gg00001"), QStringLiteral("gg00002")}));
    EXPECT_EQ(column(period, QStringLiteral("dwmc")).value(0), QStringLiteral("甲"));
    // Amounts read back as text rounded to two places without trailing zeros: 10.005 shows as
    // 10.01 and 20 as 20.
    EXPECT_EQ(column(period, QStringLiteral("Amount"), true),
              (QStringList{QStringLiteral("10.01"), QStringLiteral("20")}));
    EXPECT_EQ(column(masterdata::allMaintenanceExpensesStatement(), QStringLiteral("Type")).size(),
              4);

    EXPECT_EQ(store.remove(QStringLiteral("gg00002")), 1);
    // The record number is matched exactly, so a % acts as no wildcard and removes nothing.
    EXPECT_EQ(store.remove(QStringLiteral("gg0000%")), 0);
    EXPECT_EQ(column(period, QStringLiteral("Type"), true), QStringList{QStringLiteral("gg00001")});

    double amount = 0;
    // Surrounding blanks are trimmed before parsing.
    EXPECT_TRUE(masterdata::parseExpenseAmount(QStringLiteral(" 12.5 "), &amount));
    EXPECT_DOUBLE_EQ(amount, 12.5);
    EXPECT_FALSE(masterdata::parseExpenseAmount(QStringLiteral("12元"), &amount));
    EXPECT_FALSE(masterdata::parseExpenseAmount(QString(), &amount));
    // Infinity, NaN, exponent notation and a seventeen-digit number are all refused.
    for (const char *bad : {"inf", "nan", "1e3", "99999999999999999"})
        EXPECT_FALSE(masterdata::parseExpenseAmount(QString::fromLatin1(bad), &amount)) << bad;
    // The failed parses left the last good value, 12.5, untouched.
    EXPECT_DOUBLE_EQ(amount, 12.5);
}

// An edit writes what its operator changed while the row still holds what was read: a
// change another workstation made meanwhile to another column stays, one made to a
// changed column refuses the save.
TEST_F(Partners, AnEditKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    add(partner(QStringLiteral("CT00001"), QStringLiteral("甲")));
    // A second connection to the same account set plays the other workstation and changes dh and
    // ysksx after the read.
    const auto other = accountSet().openAnother();
    PartnerStore store(conn());
    const Partner read = *store.read(QStringLiteral("CT00001"));
    other->execute(QStringLiteral("update wldwbm set dh = '021', ysksx = 500 "
                                  "where dwbm = 'CT00001'"));

    Partner contact = read;
    contact.lxr = QStringLiteral("张三");
    // Only lxr differs from the values read, so the write goes through and the other connection's
    // dh and ysksx stay.
    EXPECT_EQ(store.save(EditorMode::Edit, contact, read).written, core::RowWrite::Written);
    Partner credit = contact;
    credit.ysksx = QStringLiteral("800");
    // contact still holds the ysksx it read, not the 500 now stored, so changing it to 800 reports
    // ChangedMeanwhile and the row keeps 500.
    EXPECT_EQ(store.save(EditorMode::Edit, credit, contact).written,
              core::RowWrite::ChangedMeanwhile);

    const Partner now = *store.read(QStringLiteral("CT00001"));
    EXPECT_EQ(now.lxr, QStringLiteral("张三"));
    EXPECT_EQ(now.dh, QStringLiteral("021"));
    EXPECT_EQ(now.ysksx, QStringLiteral("500"));
    // Applied to the current row, keepTypedChanges carries over the typed 800 for ysksx.
    EXPECT_EQ(PartnerStore::keepTypedChanges(contact, credit, now).ysksx, QStringLiteral("800"));
}

} // namespace
