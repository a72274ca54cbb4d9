/*
 * Runs gtest cases against an account database for the list of report templates stored under one
 * form key. A list is loaded for a key, then edited by remove, append and setReport. Save rewrites
 * that key's ids as 1 to n in list order inside one transaction, touching no other key and rolling
 * everything back if any write fails. A second group covers the static file helpers that derive a
 * template name from a path and read or write template files.
 */
#include "support/account_fixture.h"
#include "ui/report_store.h"
#include "ui/report_template.h"

#include "db/db_error.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ui::ReportTemplateList;

namespace {

class ReportStoreTest : public testsupport::AccountTest
{
protected:
    // The keys the tests lay their own templates out in start without the set's defaults.
    void SetUp() override
    {
        AccountTest::SetUp();
        // When the base fixture skipped the test (for example, no database), nothing is deleted.
        if (!IsSkipped())
            conn().execute(QStringLiteral("delete from report where form IN ('kcbj', 'spbm')"));
    }

    void add(const QString &key, int id, const QString &name)
    {
        // The stored body is "tpl-" plus the name, so rows() shows which template ended up under
        // which id.
        conn().execute(QStringLiteral("insert into report (id, form, reportname, report) "
                                      "values (?, ?, ?, ?)"),
                       {id, key, name, QByteArray("tpl-") + name.toUtf8()});
    }

    // "id:name" of a key's rows in id order.
    QStringList rows(const QString &key)
    {
        QStringList out;
        db::Rows q = conn().exec(
            QStringLiteral("select id, reportname, report from report where form=? order by id"),
            {key});
        while (q.next()) {
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(),
                                                  QString::fromUtf8(q.value(2).toByteArray()));
        }
        return out;
    }
};

} // namespace

// kcbj starts with ids 3, 7 and 10. Removing index 1 (乙), appending 新 and replacing 甲's body must
// give ids 1, 2 and 3 in list order. spbm keeps 5 and 9.
TEST_F(ReportStoreTest, SaveRenumbersTheKeyInListOrderAndLeavesOtherKeysAlone)
{
    add(QStringLiteral("kcbj"), 3, QStringLiteral("甲"));
    add(QStringLiteral("kcbj"), 7, QStringLiteral("乙"));
    add(QStringLiteral("kcbj"), 10, QStringLiteral("丙"));
    add(QStringLiteral("spbm"), 5, QStringLiteral("丁"));
    add(QStringLiteral("spbm"), 9, QStringLiteral("戊"));

    ReportTemplateList list;
    list.load(conn(), QStringLiteral("kcbj"));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0).name, QStringLiteral("甲"));
    ASSERT_TRUE(list.remove(1));
    list.append(QStringLiteral("新"), "tpl-新");
    list.setReport(0, "tpl-甲2");
    EXPECT_TRUE(list.hasChanges());
    list.save(conn());

    EXPECT_EQ(rows(QStringLiteral("kcbj")),
              (QStringList{QStringLiteral("1:甲:tpl-甲2"), QStringLiteral("2:丙:tpl-丙"),
                           QStringLiteral("3:新:tpl-新")}));
    EXPECT_EQ(rows(QStringLiteral("spbm")),
              (QStringList{QStringLiteral("5:丁:tpl-丁"), QStringLiteral("9:戊:tpl-戊")}));
    // After saving, the list matches the database again.
    EXPECT_FALSE(list.hasChanges());
}

TEST_F(ReportStoreTest, FirstTemplateCannotBeRemoved)
{
    add(QStringLiteral("kcbj"), 1, QStringLiteral("甲"));
    add(QStringLiteral("kcbj"), 2, QStringLiteral("乙"));
    ReportTemplateList list;
    list.load(conn(), QStringLiteral("kcbj"));
    // Index 0 is refused, and so is an index past the end. Neither refusal counts as a change.
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.remove(5));
    EXPECT_EQ(list.count(), 2);
    EXPECT_FALSE(list.hasChanges());
}

TEST_F(ReportStoreTest, UnchangedListWithIdsOneToNWritesNothing)
{
    add(QStringLiteral("kcbj"), 1, QStringLiteral("甲"));
    add(QStringLiteral("kcbj"), 2, QStringLiteral("乙"));
    ReportTemplateList list;
    list.load(conn(), QStringLiteral("kcbj"));
    // Ids already running 1 to n with no edits give nothing to write.
    EXPECT_FALSE(list.hasChanges());
    // A gap is a change: closing closes it.
    ReportTemplateList gapped;
    conn().execute(QStringLiteral("update report set id=5 where form='kcbj' and id=2"));
    // The second list is loaded after id 2 became 5, so its ids have a gap. Saving renumbers them
    // 1 and 2.
    gapped.load(conn(), QStringLiteral("kcbj"));
    EXPECT_TRUE(gapped.hasChanges());
    gapped.save(conn());
    EXPECT_EQ(rows(QStringLiteral("kcbj")),
              (QStringList{QStringLiteral("1:甲:tpl-甲"), QStringLiteral("2:乙:tpl-乙")}));
}

TEST_F(ReportStoreTest, FailedSaveLeavesEveryTemplateAsItWas)
{
    add(QStringLiteral("kcbj"), 1, QStringLiteral("甲"));
    add(QStringLiteral("kcbj"), 2, QStringLiteral("乙"));
    add(QStringLiteral("kcbj"), 4, QStringLiteral("丙"));
    ReportTemplateList list;
    list.load(conn(), QStringLiteral("kcbj"));
    list.remove(1);
    list.setReport(0, "changed");
    list.append(QStringLiteral("新"), "tpl-新");
    // Another workstation holds the id the new row passes through on its way to 3.
    add(QStringLiteral("kcbj"), -3, QStringLiteral("他"));
    const QStringList before = rows(QStringLiteral("kcbj"));

    // The save hits the row already holding -3 and throws. The rows, including the foreign one,
    // must match the snapshot, and no transaction may be left open.
    EXPECT_THROW(list.save(conn()), db::DbError);
    EXPECT_EQ(rows(QStringLiteral("kcbj")), before);
    EXPECT_FALSE(conn().inTransaction());
}

TEST(ReportTemplateFiles, NameIsTheFileNameCutBeforeItsFirstDot)
{
    // Only the file name is cut at its first dot; a dot in a directory name, as in
    // "/x.y/dir/plain", is ignored. A 53-digit name is cut to 50 characters.
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/temp/销售单.rep", "销售单"},
        {"/tmp/temp/月报.2024.rep", "月报"},
        {"a.b.c", "a"},
        {"noext", "noext"},
        {"/x.y/dir/plain", "plain"},
        // The name column holds 50 characters.
        {"/t/12345678901234567890123456789012345678901234567890123.rep",
         "12345678901234567890123456789012345678901234567890"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportTemplateList::nameFromFile(QString::fromUtf8(c.first)),
                  QString::fromUtf8(c.second))
            << c.first;
}

TEST(ReportTemplateFiles, ReadRefusesFilesThatHoldNoTemplate)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.rep"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Valid JSON with a format other than the template's is refused, and the reason is filled
        // in.
        f.write("{\"format\": \"other\"}");
    }
    QString why;
    EXPECT_FALSE(ReportTemplateList::readFile(bad, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
    why.clear();
    // A missing file is refused the same way, with a reason.
    EXPECT_FALSE(ReportTemplateList::readFile(dir.filePath(QStringLiteral("missing.rep")), &why)
                     .has_value());
    EXPECT_FALSE(why.isEmpty());

    // Written without an extension, the file gets ".rep"; read back by either name.
    ui::ReportTemplate t;
    t.name = QStringLiteral("x");
    // writeFile returns the path it actually wrote, which may differ from the one given.
    QString written = ReportTemplateList::writeFile(dir.filePath(QStringLiteral("slip")),
                                                    t.toJson(), &why);
    EXPECT_EQ(written, dir.filePath(QStringLiteral("slip.rep")));
    // The optional result is tested as a bool. "slip" is found although the file on disk is
    // "slip.rep".
    EXPECT_TRUE(ReportTemplateList::readFile(dir.filePath(QStringLiteral("slip")), &why));
    EXPECT_TRUE(ReportTemplateList::readFile(written, &why));
    // A name with an extension is kept.
    written = ReportTemplateList::writeFile(dir.filePath(QStringLiteral("slip.txt")),
                                            t.toJson(), &why);
    EXPECT_EQ(written, dir.filePath(QStringLiteral("slip.txt")));
}
