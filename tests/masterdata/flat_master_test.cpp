/*
 * Tests FlatMasterStore on a live account through the warehouse, employee, account, expense and
 * income masters. It covers the order and wording of the save checks and the literal handling of
 * quotes and wildcards. It also covers renaming and deleting, which depend on whether a code is in
 * use, along with the employee list, picker and query. Last comes saving an edit against a row
 * another connection changed meanwhile. The fixture helpers build a warehouse record, add it
 * through save, mark a code as used with a document header row and count rows with a scalar query.
 */
#include "masterdata/flat_master_store.h"
#include "masterdata/master_texts.h"
#include "db/db_error.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using masterdata::EditorMode;
using masterdata::FlatMasterStore;
using masterdata::MasterRecord;
namespace texts = masterdata::texts;

class FlatMaster : public testsupport::AccountTest
{
protected:
    MasterRecord warehouse(const QString &code, const QString &name)
    {
        return {{QStringLiteral("ckbm"), code}, {QStringLiteral("ckmc"), name},
                {QStringLiteral("bz"), QString()}};
    }
    void addWarehouse(const QString &code, const QString &name)
    {
        FlatMasterStore store(conn(), masterdata::warehouseMaster());
        // Adding through save runs the same checks the tests use; a refusal stops the test with
        // its message.
        const auto r = store.save(EditorMode::Add, warehouse(code, name), {});
        ASSERT_FALSE(r.refusal) << r.refusal->message.toStdString();
    }
    void useWarehouse(const QString &code)
    {
        // A prindx row of djlx 4 carrying this ckbm is enough for the store to treat the warehouse
        // as in use.
        conn().execute(QStringLiteral("insert into prindx (id, djlx, ckbm) values (1, 4, ?)"),
                       {code});
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toLongLong();
    }
};

TEST_F(FlatMaster, ChecksRunInTheirOrder)
{
    addWarehouse(QStringLiteral("CK001"), QStringLiteral("总仓"));
    addWarehouse(QStringLiteral("CK002"), QStringLiteral("门店"));
    FlatMasterStore store(conn(), masterdata::warehouseMaster());
    // Checks come in a fixed order (missing code, taken code, missing name), and each refusal
    // names the field it concerns.
    const struct
    {
        EditorMode mode;
        const char *code;
        const char *name;
        const char *oldCode;
        QString message;  // empty: passes
        const char *field;
    } cases[] = {
        // blanks are no code, even with the name missing too
        {EditorMode::Add, "   ", "", "", texts::CodeMissing, "ckbm"},
        // a taken code is reported before a missing name
        {EditorMode::Add, "CK001", " ", "", texts::CodeTaken, "ckbm"},
        // codes compare without regard to case and trailing blanks
        {EditorMode::Add, "ck001", "新仓", "", texts::CodeTaken, "ckbm"},
        {EditorMode::Add, "CK001 ", "新仓", "", texts::CodeTaken, "ckbm"},
        {EditorMode::Add, "CK003", "  ", "", texts::NameMissing, "ckmc"},
        {EditorMode::Add, "CK003", "新仓", "", {}, ""},
        // editing: the row itself does not count, another row's code does
        {EditorMode::Edit, "CK001", "总仓二", "CK001", {}, ""},
        {EditorMode::Edit, "CK002", "总仓", "CK001", texts::CodeTaken, "ckbm"},
        {EditorMode::Edit, "CK009", "总仓", "CK001", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // oldCode is empty when adding; when editing it names the row being edited, which the
        // uniqueness test leaves out.
        const auto refusal = store.check(c.mode, warehouse(QString::fromUtf8(c.code),
                                                           QString::fromUtf8(c.name)),
                                         QString::fromLatin1(c.oldCode));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->field, QString::fromLatin1(c.field));
        }
    }
}

TEST_F(FlatMaster, EveryMemberHasItsOwnNameMessage)
{
    const struct
    {
        const masterdata::FlatMasterDef &def;
        QString message;
    } cases[] = {
        {masterdata::warehouseMaster(), texts::NameMissing},
        {masterdata::employeeMaster(), texts::PersonNameMissing},
        {masterdata::accountMaster(), texts::NameMissing},
        {masterdata::expenseItemMaster(), texts::NameMissing},
        {masterdata::incomeItemMaster(), texts::NameMissing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def.table.toStdString());
        FlatMasterStore store(conn(), c.def);
        // A new record has an empty name, so save refuses it and the table stays empty; only the
        // employee master uses PersonNameMissing.
        const auto r = store.save(EditorMode::Add, store.newRecord(), {});
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->message, c.message);
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + c.def.table), 0);
    }
}

TEST_F(FlatMaster, QuotesAndWildcardsAreStoredAndFoundLiterally)
{
    // The code holds a quote, a percent sign and an underscore, and the name also holds a
    // backslash.
    const QString code = QStringLiteral("A'%_1");
    const QString name = QStringLiteral("O'Brien 50%_仓\\");
    addWarehouse(code, name);
    addWarehouse(QStringLiteral("AB1"), QStringLiteral("别的"));
    FlatMasterStore store(conn(), masterdata::warehouseMaster());

    const auto read = store.read(code);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(QStringLiteral("ckmc")).toString(), name);
    // "_" and "%" do not stand for other characters in the uniqueness test.
    EXPECT_FALSE(store.check(EditorMode::Add, warehouse(QStringLiteral("A'x11"), name), {}));
    // The same code again is taken, so check refuses it.
    EXPECT_TRUE(store.check(EditorMode::Add, warehouse(code, name), {}));

    EXPECT_TRUE(store.remove(code));
    // Only the row with that exact code goes; AB1 stays.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ckbm")), 1);
}

TEST_F(FlatMaster, EditSavesTheRowUnderItsNewCodeWhileUnused)
{
    addWarehouse(QStringLiteral("CK001"), QStringLiteral("总仓"));
    FlatMasterStore store(conn(), masterdata::warehouseMaster());
    // The trailing blank of the new code is trimmed, so the row is stored as CK100.
    auto rec = warehouse(QStringLiteral("CK100 "), QStringLiteral("分仓"));
    rec[QStringLiteral("bz")] = QStringLiteral("备注");
    // The read record is the row as it was; the row moves from CK001 to CK100 and carries its
    // other columns.
    const auto r = store.save(EditorMode::Edit, rec, *store.read(QStringLiteral("CK001")));
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.code, QStringLiteral("CK100"));
    EXPECT_FALSE(store.read(QStringLiteral("CK001")));
    const auto read = store.read(QStringLiteral("CK100"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(QStringLiteral("ckbm")).toString(), QStringLiteral("CK100"));
    EXPECT_EQ(read->value(QStringLiteral("bz")).toString(), QStringLiteral("备注"));
}

TEST_F(FlatMaster, ACodeInUseIsNeitherDeletedNorChanged)
{
    addWarehouse(QStringLiteral("CK001"), QStringLiteral("总仓"));
    useWarehouse(QStringLiteral("CK001"));
    FlatMasterStore store(conn(), masterdata::warehouseMaster());

    EXPECT_TRUE(store.isInUse(QStringLiteral("CK001")));
    // Use is found without regard to case.
    EXPECT_TRUE(store.isInUse(QStringLiteral("ck001")));
    EXPECT_FALSE(store.remove(QStringLiteral("CK001")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ckbm where ckbm = 'CK001'")), 1);

    // Changing a code in use throws db::DbError instead of returning a refusal, and the row keeps
    // its code.
    EXPECT_THROW(store.save(EditorMode::Edit,
                            warehouse(QStringLiteral("CK002"), QStringLiteral("总仓")),
                            *store.read(QStringLiteral("CK001"))),
                 db::DbError);
    EXPECT_TRUE(store.read(QStringLiteral("CK001")));

    // Its other columns stay editable.
    const auto r = store.save(EditorMode::Edit,
                              warehouse(QStringLiteral("CK001"), QStringLiteral("主仓")),
                              *store.read(QStringLiteral("CK001")));
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(store.read(QStringLiteral("CK001"))->value(QStringLiteral("ckmc")).toString(),
              QStringLiteral("主仓"));
}

TEST_F(FlatMaster, UnusedCodesOfEveryMemberDelete)
{
    addWarehouse(QStringLiteral("CK001"), QStringLiteral("总仓"));
    addWarehouse(QStringLiteral("CK002"), QStringLiteral("门店"));
    useWarehouse(QStringLiteral("CK002"));
    FlatMasterStore store(conn(), masterdata::warehouseMaster());
    EXPECT_FALSE(store.isInUse(QStringLiteral("CK001")));
    // Another warehouse being in use does not block removing this one.
    EXPECT_TRUE(store.remove(QStringLiteral("CK001")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ckbm")), 1);
}

TEST_F(FlatMaster, ExpenseItemsInUseByDocumentLinesAreKept)
{
    FlatMasterStore store(conn(), masterdata::expenseItemMaster());
    MasterRecord r = store.newRecord();
    r[QStringLiteral("fymc")] = QStringLiteral("运费");
    ASSERT_FALSE(store.save(EditorMode::Add, r, {}).refusal);
    // newRecord gave FY001; a fyzc line that refers to it puts it in use.
    conn().execute(QStringLiteral("insert into fyzc (id, hh, bm, je) values (1, 1, 'FY001', 5)"));
    EXPECT_FALSE(store.remove(QStringLiteral("FY001")));
    EXPECT_TRUE(store.read(QStringLiteral("FY001")));
}

TEST_F(FlatMaster, EmployeesWhoLeftComeFirstAndAreNeverOffered)
{
    FlatMasterStore store(conn(), masterdata::employeeMaster());
    // 李四 is saved with zz 1, the other two with 0; codes follow save order, so 李四 is YG0002.
    for (const auto &e : {std::pair{"张三", 0}, std::pair{"李四", 1}, std::pair{"王五", 0}}) {
        MasterRecord r = store.newRecord();
        r[QStringLiteral("ygmc")] = QString::fromUtf8(e.first);
        r[QStringLiteral("zz")] = e.second;
        r[QStringLiteral("csrq")] = QDate(1990, 5, 6);
        ASSERT_FALSE(store.save(EditorMode::Add, r, {}).refusal);
    }
    EXPECT_EQ(store.read(QStringLiteral("YG0002"))->value(QStringLiteral("csrq")).toDate(),
              QDate(1990, 5, 6));
    EXPECT_EQ(store.read(QStringLiteral("YG0002"))->value(QStringLiteral("zz")).toInt(), 1);

    db::Rows list = conn().exec(masterdata::employeeMaster().listSql);
    QStringList order;
    while (list.next())
        order << list.value(QStringLiteral("ygbm")).toString();
    // The list puts YG0002, with zz 1, first; the picker leaves it out.
    EXPECT_EQ(order, (QStringList{"YG0002", "YG0001", "YG0003"}));

    db::Rows picker = conn().exec(masterdata::employeeMaster().pickerSql);
    QStringList offered;
    while (picker.next())
        offered << picker.value(0).toString();
    EXPECT_EQ(offered, (QStringList{"YG0001", "YG0003"}));
}

TEST_F(FlatMaster, EmployeeQueryTakesTypedTextLiterally)
{
    FlatMasterStore store(conn(), masterdata::employeeMaster());
    for (const char *name : {"50%_李", "500李", "O'Neil"}) {
        MasterRecord r = store.newRecord();
        r[QStringLiteral("ygmc")] = QString::fromUtf8(name);
        ASSERT_FALSE(store.save(EditorMode::Add, r, {}).refusal);
    }
    const auto names = [&](const QString &code, const QString &name) {
        // employeeQuery returns SQL with bound parameters; the lambda lists the names it finds.
        const auto s = masterdata::employeeQuery(code, name);
        db::Rows q = conn().exec(s.sql, s.params);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("ygmc")).toString();
        return out;
    };
    // % and _ match only themselves: 0%_ finds 50%_李 but not 500李.
    EXPECT_EQ(names({}, QStringLiteral("0%_")), (QStringList{"50%_李"}));
    EXPECT_EQ(names({}, QStringLiteral("'")), (QStringList{"O'Neil"}));
    // The typed code is trimmed, and part of a code finds it: 0003 finds YG0003, the third saved.
    EXPECT_EQ(names(QStringLiteral(" 0003 "), {}), (QStringList{"O'Neil"}));
    // Empty filters list all three.
    EXPECT_EQ(names({}, {}).size(), 3);
}

// An edit writes what its operator changed while the row still holds what was read: a
// change another workstation made meanwhile to another column stays, one made to a
// changed column refuses the save; reading again keeps what was typed.
TEST_F(FlatMaster, AnEditKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    addWarehouse(QStringLiteral("CK001"), QStringLiteral("总仓"));
    // A second connection to the same account changes the row between the read and the save.
    const auto other = accountSet().openAnother();
    FlatMasterStore store(conn(), masterdata::warehouseMaster());
    const MasterRecord read = *store.read(QStringLiteral("CK001"));
    other->execute(QStringLiteral("update ckbm set ckmc = '主仓' where ckbm = 'CK001'"));

    MasterRecord noted = read;
    noted[QStringLiteral("bz")] = QStringLiteral("一楼");
    // noted changes only bz, and ckmc matches what was read, so the save writes bz and leaves the
    // other connection's 主仓.
    EXPECT_EQ(store.save(EditorMode::Edit, noted, read).written, core::RowWrite::Written);
    MasterRecord renamed = noted;
    renamed[QStringLiteral("ckmc")] = QStringLiteral("大仓");
    // renamed changes ckmc from noted's 总仓, but the row now holds 主仓, so nothing is written and no
    // code comes back.
    const auto r = store.save(EditorMode::Edit, renamed, noted);
    EXPECT_EQ(r.written, core::RowWrite::ChangedMeanwhile);
    EXPECT_TRUE(r.code.isEmpty());

    const MasterRecord now = *store.read(QStringLiteral("CK001"));
    EXPECT_EQ(now.value(QStringLiteral("ckmc")).toString(), QStringLiteral("主仓"));
    EXPECT_EQ(now.value(QStringLiteral("bz")).toString(), QStringLiteral("一楼"));
    // keepTypedChanges takes the fresh row and puts back the columns changed from noted to
    // renamed: ckmc becomes 大仓, and bz keeps the row's 一楼.
    const MasterRecord shown = store.keepTypedChanges(noted, renamed, now);
    EXPECT_EQ(shown.value(QStringLiteral("ckmc")).toString(), QStringLiteral("大仓"));
    EXPECT_EQ(shown.value(QStringLiteral("bz")).toString(), QStringLiteral("一楼"));
}

} // namespace
