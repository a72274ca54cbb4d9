/*
 * Checks the account schema through the fixture's connection: which columns each line, header and
 * master table has, that ledger and statistics result shells run, that codes and names compare
 * without case, that text widths count characters, that defaults are zero, that batch keys are
 * unique, that used master rows are protected, that identity values are never reused, and which
 * rows are seeded. SchemaTest adds only columnsOf, which the column tests use to read a table's
 * layout without reading any of its rows.
 */
#include "db/db_error.h"
#include "db/schema.h"
#include "db/seed_data.h"
#include "support/account_fixture.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using testsupport::AccountTest;

namespace {

class SchemaTest : public AccountTest
{
protected:
    // Reads column names from the record of a query that returns no rows, since WHERE 1=2 is never
    // true. Names are lowercased so the checks do not depend on the case the backend reports. The
    // table name is pasted into the SQL, so only the fixed names these tests pass go through it.
    QSet<QString> columnsOf(const QString &table)
    {
        QSet<QString> cols;
        db::Rows q = conn().exec(QStringLiteral("SELECT * FROM %1 WHERE 1=2").arg(table));
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            cols.insert(rec.fieldName(i).toLower());
        return cols;
    }
};

// Line table of every document type, with a column that only its layout has.
TEST_F(SchemaTest, EveryDocumentTypeHasItsLineTable)
{
    // Each pair is a line table and a column that marks its own layout; the loop also requires the
    // id and hh columns that every line table shares.
    const struct { const char *table; const char *column; } lines[] = {
        {"jhd", "yyhh"},  {"jhthd", "cbjj"}, {"fkd", "jsje"},  {"xsd", "hsje"},  {"xsthd", "kpje"},
        {"skd", "djid"},  {"lsd", "zkdj"},   {"lsthd", "sll"}, {"lld", "dj"},    {"tld", "ph"},
        {"ccprk", "scrq"}, {"bsd", "bz"},    {"byd", "je"},    {"chyk", "cbjj"}, {"chtj", "cbjj"},
        {"zzcx", "rkckbz"}, {"jjd", "sl"},   {"jjhcd", "sl"},  {"jcd", "sl"},    {"jchrd", "sl"},
        {"fyzc", "bm"},   {"qtsy", "bm"},    {"yfkzj", "bm"},  {"yfkjs", "bm"},  {"yskzj", "bm"},
        {"yskjs", "bm"},  {"wtfh", "cbjj"},  {"wtjs", "cbjj"}, {"wtth", "cbjj"}, {"wttj", "cbjj"},
        {"jhdd", "jhsl"}, {"xsdd", "jhsl"},  {"lsdcg", "yyid"},
    };
    for (const auto &l : lines) {
        const QSet<QString> cols = columnsOf(QString::fromLatin1(l.table));
        EXPECT_TRUE(cols.contains("id") && cols.contains("hh")) << l.table;
        EXPECT_TRUE(cols.contains(QString::fromLatin1(l.column))) << l.table << "." << l.column;
    }
    // fkd carries ckbm while lld lacks cbjj, so a table is checked both for a column it must have
    // and for one it must not borrow.
    EXPECT_TRUE(columnsOf("fkd").contains("ckbm"));
    EXPECT_FALSE(columnsOf("lld").contains("cbjj"));
}

TEST_F(SchemaTest, HeaderAndMasterColumns)
{
    const struct { const char *table; QStringList columns; } expected[] = {
        {"prindx", {"id", "djlx", "djbh", "rq", "dwbm", "ckbm", "ckbm2", "bmbm", "jsr", "zy", "je",
                    "sfje", "ye", "kpje", "xjyhbm", "zdr", "hcbz", "hcd", "dzbz", "djgs", "skrq", "kh",
                    "uploadflag"}},
        {"prindxdd", {"id", "djlx", "djbh", "rq", "jhrq", "dwbm", "jsr", "zy", "je", "zdr", "wcbz",
                      "yzxbz"}},
        {"spbm", {"spbm", "spmc", "spjc", "spgg", "spxh", "spcd", "jbdw", "sptm", "fl", "cbsf", "bzq",
                  "kcsx", "kcxx", "lsj", "ysj1", "ysj2", "ysj3", "zdsj", "zxjj", "qckcsl", "qckcje",
                  "qccbjj", "kcsl", "kcje", "cbjj", "gzbz", "tjbz", "zz", "bz"}},
        {"wldwbm", {"dwbm", "dwmc", "dwjc", "dq", "lxr", "dh", "cz", "dz", "yb", "khh", "sh", "skqx",
                    "ysksx", "qcys", "qcyf", "qmys", "qmyf", "bz", "zz", "sl"}},
        {"wtdxtz", {"dwbm", "spbm", "sl", "cbje", "cbjj", "gzbz", "qcsl", "qccbje", "qccbjj", "dxje",
                    "dxjj", "qcdxje", "qcdxjj"}},
        {"sppctz", {"id", "ckbm", "spbm", "jj", "ph", "scrq", "sl", "qcsl", "gzbz"}},
        {"cuxiaofeiyong", {"custid", "transdate", "amount", "type", "notes"}},
        {"hyk", {"kh", "xm", "dh", "zjhm", "zz", "fkrq", "yxrq", "sybz", "ljje", "scje", "scrq", "bz"}},
        {"bmbm", {"id", "parent", "bmbm", "bmmc", "bz", "sl", "je"}},
        {"xtpz", {"id", "dwjc", "dwqc", "cbhsff", "sll", "djxs", "kg1", "kg11", "xgrq", "jrbbj",
                  "dwbm", "ckbm", "zhbm", "sbm", "sbmws", "tmws", "sjws", "zlws"}},
        {"czyxx", {"id", "name", "mm", "bz1", "bz30"}},
        {"bomdetail", {"id", "hh", "spbm", "sl", "rkbz"}},
    };
    for (const auto &e : expected) {
        const QSet<QString> cols = columnsOf(QString::fromLatin1(e.table));
        for (const QString &c : e.columns)
            EXPECT_TRUE(cols.contains(c)) << e.table << "." << c.toStdString();
    }
    // Only this table is checked for an exact column count; the other entries only check that the
    // listed columns are present.
    EXPECT_EQ(columnsOf("cuxiaofeiyong").size(), 5);
}

// Ledgers, statistics and the POS build typed result tables from these statements; each must
// run on a fresh set.
TEST_F(SchemaTest, ResultShellsOfLedgersAndStatisticsRun)
{
    // Each statement but the last two reads no rows because of WHERE 1=2; its aliases still fix
    // the names and types of the result columns. The czyxx statement reads real rows, and the last
    // mixes the case of a column name.
    const char *const statements[] = {
        "select id,hh,djlx,hcbz,hcd,rq,djbh,zy,dj as rksl,dj as cksl,dj as cbjj,dj as kcsl, je "
        "from prindx where 1=2",
        "select id,hh,djlx,hcbz,rq,djbh,zy,dj as rksl,dj as cksl,dj as kcsl from prindx where 1=2",
        "select id,djlx,hcbz,rq,djbh,zy,dj as rksl,dj as cksl,dj as jg,zy as dwmc from prindx "
        "where 1=2",
        "select id,djlx,rq,djbh,zy,dj as dhsl,dj as ydsl,dj as wdsl,dj as jg from prindxdd "
        "where 1=2",
        "select name,je as bYH001,je as bYH002,je as hj from czyxx order by id",
        "SELECT Count(*) FROM xiaoshouzb WHERE UpLoadFlag = 0 ",
    };
    for (const char *sql : statements)
        EXPECT_NO_THROW(conn().exec(QString::fromLatin1(sql))) << sql;

    // The scratch columns read as numbers on every row.
    db::Rows q = conn().exec("select name,je as hj from czyxx order by id");
    // czyxx holds its seeded row with id 1, so at least one row comes back and hj must be a
    // non-null zero.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toDouble(), 0.0);
    EXPECT_FALSE(q.value(1).isNull());
}

TEST_F(SchemaTest, NamesAndCodesCompareWithoutCase)
{
    conn().execute("INSERT INTO spbm (spbm, spmc) VALUES (?, ?)", {"SP00001", "Apple"});
    // The table names are written in three spellings and the values in other case than stored;
    // each still matches exactly one row.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM SPBM WHERE spbm = ?", {"sp00001"}).toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM Spbm WHERE spmc = ?", {"APPLE"}).toInt(), 1);
    // fxqj must hold its 8 seeded rows, matched here as FxQJ.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM FxQJ").toInt(), 8);
    // Uniqueness of spbm also ignores case, so the lowercase copy of SP00001 is refused.
    EXPECT_THROW(conn().execute("INSERT INTO spbm (spbm) VALUES (?)", {"sp00001"}), db::DbError);
}

// The database itself holds every text column to its width, in characters, whatever the
// layers above let through; codes still compare without case.
TEST_F(SchemaTest, TextsAreHeldToTheirColumnWidths)
{
    const QString wide = QStringLiteral("长");
    const struct
    {
        const char *table;
        const char *column;
        int width;
        const char *others;  // the row's other columns
        QVariantList otherValues;
    } cases[] = {
        {"prindx", "zy", 60, "id, djlx, djbh", {1, 4, QStringLiteral("XS-1")}},
        {"prindx", "jsr", 10, "id, djlx, djbh", {2, 4, QStringLiteral("XS-2")}},
        {"prindx", "djgs", 6, "id, djlx, djbh", {3, 4, QStringLiteral("XS-3")}},
        {"xsd", "bz", 50, "id, hh, spbm", {1, 1, QStringLiteral("SP01")}},
        {"xsd", "ph", 50, "id, hh, spbm", {2, 1, QStringLiteral("SP01")}},
        {"spbm", "spmc", 60, "spbm", {QStringLiteral("SP01")}},
        {"ckbm", "ckbm", 10, "ckmc", {QStringLiteral("仓")}},
        {"sjlog", "title", 100, "id", {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // The schema definition and the case table must give the same width, so the checks below
        // test the width the schema declares.
        const db::ColumnDef *def =
            db::findAccountTable(QString::fromLatin1(c.table))->column(QString::fromLatin1(c.column));
        ASSERT_TRUE(def);
        ASSERT_EQ(def->width, c.width);
        // For prindx.zy this builds "INSERT INTO prindx (id, djlx, djbh, zy) VALUES (?, ?, ?, ?)":
        // one "?" plus ", ?" for each of the three other values, with the tested column last.
        const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?%4)")
                                   .arg(QLatin1String(c.table), QLatin1String(c.others),
                                        QLatin1String(c.column),
                                        QString(QStringLiteral(", ?")).repeated(
                                            c.otherValues.size()));
        QVariantList params = c.otherValues;
        {
            // One character beyond the width, however few bytes: refused.
            db::Transaction tx(conn());
            // For zy this is 61 single-byte characters, which is fewer bytes than the 60
            // three-byte characters accepted next, so the limit counts characters and not bytes.
            params << QString(c.width + 1, QLatin1Char('a'));
            EXPECT_THROW(conn().execute(insert, params), db::DbError);
        }
        // At the width, in characters of three bytes each: stored whole.
        params = c.otherValues;
        // At the width of 60, "长" repeated fills 180 bytes in UTF-8; the value is then read back
        // by equality, which shows it was stored whole.
        params << wide.repeated(c.width);
        conn().execute(insert, params);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?")
                                    .arg(QLatin1String(c.column), QLatin1String(c.table)),
                                {wide.repeated(c.width)})
                      .toString(),
                  wide.repeated(c.width));
    }
    // Codes keep comparing without case under their checks.
    conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    // The code is stored as CK001 and looked up as ck001.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ckmc FROM ckbm WHERE ckbm = ?"),
                            {QStringLiteral("ck001")})
                  .toString(),
              QStringLiteral("总仓"));
}

TEST_F(SchemaTest, FlagsAndBalancesDefaultToZero)
{
    // The insert names only id, djlx and djbh, so every column read below takes its default.
    conn().execute("INSERT INTO prindx (id, djlx, djbh) VALUES (1, 6, 'SK-2008-03-05-1')");
    db::Rows q = conn().exec("SELECT hcbz, hcd, ye, je, sfje, dzbz, UpLoadFlag FROM prindx");
    ASSERT_TRUE(q.next());
    // All seven columns selected above must be non-null zeros.
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(q.value(i).isNull()) << i;
        EXPECT_EQ(q.value(i).toDouble(), 0.0) << i;
    }
    // Numbering counts rows with hcd <> 1: a header written without hcd must count.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM prindx WHERE hcd <> 1").toInt(), 1);

    // bomdetail.sl is the one default here that is 1 rather than 0.
    conn().execute("INSERT INTO bomdetail (id, hh, spbm, rkbz) VALUES (1, 1, 'SP00001', ?)", {"入库"});
    EXPECT_EQ(conn().scalar("SELECT sl FROM bomdetail").toDouble(), 1.0);
    conn().execute("INSERT INTO sptz (ckbm, spbm, sl) VALUES ('CK001', 'SP00001', 5)");
    EXPECT_EQ(conn().scalar("SELECT qcsl FROM sptz").toDouble(), 0.0);
    conn().execute("INSERT INTO xsd (id, hh, spbm) VALUES (1, 1, 'SP00001')");
    // toString of an empty text and of NULL both give an empty QString, so this line does not tell
    // them apart; scrq is then checked to be NULL.
    EXPECT_EQ(conn().scalar("SELECT ph FROM xsd").toString(), QString());
    EXPECT_TRUE(conn().scalar("SELECT scrq FROM xsd").isNull());
}

TEST_F(SchemaTest, BatchWithoutProductionDateIsOneBatch)
{
    const QString insert = "INSERT INTO sppctz (CKBM, SPBM, JJ, PH, SCRQ, SL) VALUES (?, ?, ?, ?, ?, ?)";
    // The batch key spans ckbm, spbm, jj, ph and scrq. A NULL scrq counts as one value, so a
    // second undated P1 row is refused just as a repeated dated row is.
    conn().execute(insert, {"CK001", "SP00001", 2.5, "P1", QVariant(), 1});
    conn().execute(insert, {"CK001", "SP00001", 2.5, "P1", QDate(2008, 1, 2), 1});
    EXPECT_THROW(conn().execute(insert, {"CK001", "SP00001", 2.5, "P1", QVariant(), 1}), db::DbError);
    EXPECT_THROW(conn().execute(insert, {"CK001", "SP00001", 2.5, "P1", QDate(2008, 1, 2), 1}),
                 db::DbError);
    // A different ph makes a new key, which brings the table to three rows.
    conn().execute(insert, {"CK001", "SP00001", 2.5, "P2", QVariant(), 1});
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM sppctz").toInt(), 3);
}

TEST_F(SchemaTest, UsedMasterRowsCannotBeDeletedNorRecoded)
{
    conn().execute("INSERT INTO spbm (spbm, spmc) VALUES ('SP00001', 'a'), ('SP00002', 'b')");
    conn().execute("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', 'c')");
    conn().execute("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', 'w')");
    // The line refers to sp00001 in lowercase and still counts as a use of SP00001, because
    // references compare codes without case.
    conn().execute("INSERT INTO xsd (id, hh, spbm) VALUES (1, 1, 'sp00001')");
    conn().execute("INSERT INTO prindx (id, djlx, dwbm, ckbm) VALUES (1, 4, 'CT00001', 'CK001')");
    // A document without a partner or warehouse uses an empty code: allowed.
    conn().execute("INSERT INTO prindx (id, djlx, dwbm, ckbm) VALUES (2, 21, '', NULL)");

    EXPECT_THROW(conn().execute("DELETE FROM spbm WHERE spbm = 'SP00001'"), db::DbError);
    EXPECT_THROW(conn().execute("UPDATE spbm SET spbm = 'SP00009' WHERE spbm = 'SP00001'"),
                 db::DbError);
    // Deleting a whole table fails because of its one used row; none of its rows go.
    EXPECT_THROW(conn().execute("DELETE FROM wldwbm"), db::DbError);
    EXPECT_THROW(conn().execute("DELETE FROM ckbm"), db::DbError);
    // Other columns of a used row stay editable; unused rows go.
    EXPECT_EQ(conn().execute("UPDATE spbm SET spmc = 'A2' WHERE spbm = 'SP00001'"), 1);
    EXPECT_EQ(conn().execute("DELETE FROM spbm WHERE spbm = 'SP00002'"), 1);
    conn().execute("DELETE FROM xsd");
    // Once the xsd line is gone SP00001 is unused, since prindx refers only to partner and
    // warehouse codes.
    EXPECT_EQ(conn().execute("DELETE FROM spbm WHERE spbm = 'SP00001'"), 1);
}

TEST_F(SchemaTest, IdentityValuesAreNeverReused)
{
    conn().execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, '01', 'a')");
    const qint64 first = conn().scalar("SELECT max(ID) FROM dqbm").toLongLong();
    conn().execute("DELETE FROM dqbm");
    conn().execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, '01', 'a')");
    // After the delete the next ID must be greater than the first, not reused.
    EXPECT_GT(conn().scalar("SELECT max(ID) FROM dqbm").toLongLong(), first);
}

TEST_F(SchemaTest, SeedRows)
{
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM xtpz WHERE ID = 1").toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT name FROM czyxx WHERE id = 1").toString(), QStringLiteral("管理员"));
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM fxqj WHERE id < 9").toInt(), 8);
    // The report centre entry hangs under ReportCentreGroupId, and the next check shows that group
    // is itself a top-level row with ParentID 0.
    EXPECT_EQ(conn().scalar("SELECT ParentID FROM zltPromises WHERE PromiseName = ?",
                            {QStringLiteral("报表中心")}).toInt(),
              db::seed::ReportCentreGroupId);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM zltPromises WHERE ID = ? AND ParentID = 0",
                            {db::seed::ReportCentreGroupId}).toInt(), 1);
}

} // namespace
