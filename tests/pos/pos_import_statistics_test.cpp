#include "pos/exchange/pos_data_file.h"

#include "db/connection.h"
#include "pos_data_file_fixture.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <gtest/gtest.h>

namespace {

using filetest::PosDataFileTest;
using pos::TPosDataInExport;

// Whether the server keeps planner statistics of `column` of `table`: it does once the
// table was analysed with rows in it.
bool analysed(db::Connection &conn, const QString &table, const QString &column)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM pg_stats WHERE schemaname = "
                                      "current_schema() AND tablename = ? AND attname = ?"),
                       {table, column})
               .toInt()
           > 0;
}

// A large import leaves the server's statistics of the tables it grew as they are now, every
// column of them (the line table's too, which the storing's own analyses leave alone) but
// the origins' digests, which nothing looks rows up by, and spends none on the tables it did
// not grow: the masters it only read keep what the server saw of them last (here nothing).
TEST_F(PosDataFileTest, ALargeImportAnalysesTheTablesItGrewAlone)
{
    if (conn().backend() != db::Backend::Postgres)
        GTEST_SKIP() << "SQLite keeps no statistics until asked";
    const QString path = file(QStringLiteral("large.xml"));
    ASSERT_TRUE(testsupport::writeTillFile(path, QStringLiteral("MD01"), 1,
                                           TPosDataInExport::LargeImportDocuments, 3));
    db::Connection &c = conn();
    postest::insertMasters(c);
    ASSERT_GT(c.scalar(QStringLiteral("SELECT count(*) FROM spbm")).toInt(), 0);
    ASSERT_FALSE(analysed(c, QStringLiteral("spbm"), QStringLiteral("spbm")));

    TPosDataInExport importer(path);
    importer.setReceivingSet(&c);
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto imported = importer.ImportInvoices(c);
    ASSERT_EQ(imported.refused.toStdString(), "");
    ASSERT_EQ(imported.inserted, TPosDataInExport::LargeImportDocuments);

    for (const auto &[table, column] : {std::pair{"prindx", "zy"}, {"xsd", "spbm"},
                                        {"xsd", "cbjj"}, {"djly", "ydjbh"}})
        EXPECT_TRUE(analysed(c, QLatin1String(table), QLatin1String(column))) << table << column;
    EXPECT_FALSE(analysed(c, QStringLiteral("djly"), QStringLiteral("mxzy")));
    EXPECT_FALSE(analysed(c, QStringLiteral("djly"), QStringLiteral("nrzy")));
    EXPECT_FALSE(analysed(c, QStringLiteral("spbm"), QStringLiteral("spbm")));
    EXPECT_FALSE(analysed(c, QStringLiteral("wldwbm"), QStringLiteral("dwbm")));
}

} // namespace
