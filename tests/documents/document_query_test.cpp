#include "document_fixture.h"
#include "support/account_fixture.h"

#include "core/rights_cache.h"
#include "db/movement_summary.h"
#include "documents/document_query.h"
#include "masterdata/value_checks.h"

#include <gtest/gtest.h>

namespace {

using documents::DocumentCriteria;

// Sales whose numbers, summaries, makers and departments hold the characters a criterion
// could mistake for SQL or for wildcards.
class DocumentQuery : public testsupport::DocumentTest
{
protected:
    struct Header
    {
        const char *djbh, *zy, *zdr, *bmbm, *jsr;
        int daysBack;
    };

    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *bm : {"01", "0101", "02"})
            conn().execute(QStringLiteral("INSERT INTO bmbm (bmbm, bmmc, parent) VALUES (?, ?, -1)"),
                           {QString::fromLatin1(bm), QStringLiteral("部门") + QLatin1String(bm)});
        conn().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('Y1', '赵六')"));
        conn().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('Y2', '钱七')"));
        const Header headers[] = {
            {"A%1", "it's 50% off", "O'Brien", "01", "Y1", 0},
            {"AX1", "50 pct off", "张三", "0101", "Y2", 0},
            {"A_1", "x;--drop table prindx", "李四", "02", "Y1", 0},
            {"B%1", "old", "张三", "01", "Y1", 40},
        };
        for (const Header &h : headers) {
            documents::Document doc = document(4, {line(QStringLiteral("SP01"), 1, 10, 5)});
            const qint64 id = checkAndSave(doc);
            // The texts are set apart from the save, which numbers and stamps on its own.
            conn().execute(QStringLiteral("UPDATE prindx SET djbh = ?, zy = ?, zdr = ?,"
                                          " bmbm = ?, jsr = ?, rq = ? WHERE id = ?"),
                           {QString::fromUtf8(h.djbh), QString::fromUtf8(h.zy),
                            QString::fromUtf8(h.zdr), QString::fromLatin1(h.bmbm),
                            QString::fromLatin1(h.jsr), Today.addDays(-h.daysBack), id});
            m_ids << id;
        }
        // The dates were moved apart from the save: the movement summary as the save would
        // have kept it for them.
        db::rebuildMovementSummary(conn());
    }

    QString found(const DocumentCriteria &criteria)
    {
        const masterdata::BoundStatement s = documents::documentQuery(criteria);
        db::Rows q = conn().exec(s.sql, s.params);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("djbh")).toString();
        return out.join(QLatin1Char(' '));
    }

    QVector<qint64> m_ids;
};

// Each criterion alone over the last 30 days; a quote, '%', '_' or ";--" typed into one
// is found literally, and the department takes in the departments below it.
TEST_F(DocumentQuery, CriteriaAreValuesFoundLiterally)
{
    const DocumentCriteria recent = DocumentCriteria::lastDays(Today);
    using Set = void (*)(DocumentCriteria &);
    const struct
    {
        const char *what;
        Set set;
        const char *expected;
    } cases[] = {
        {"nothing", [](DocumentCriteria &) {}, "A%1 AX1 A_1"},
        {"40 days", [](DocumentCriteria &c) { c.start = c.end.addDays(-40); },
         "A%1 AX1 A_1 B%1"},
        {"end before today", [](DocumentCriteria &c) { c.end = c.end.addDays(-1); }, ""},
        {"number %", [](DocumentCriteria &c) { c.number = QStringLiteral("%"); }, "A%1"},
        {"number _", [](DocumentCriteria &c) { c.number = QStringLiteral("_"); }, "A_1"},
        {"number A%1", [](DocumentCriteria &c) { c.number = QStringLiteral("A%1"); }, "A%1"},
        {"number x1", [](DocumentCriteria &c) { c.number = QStringLiteral("x1"); }, "AX1"},
        {"number \\", [](DocumentCriteria &c) { c.number = QStringLiteral("\\"); }, ""},
        {"summary quote", [](DocumentCriteria &c) { c.summary = QStringLiteral("'s 50%"); },
         "A%1"},
        {"summary ;--", [](DocumentCriteria &c) { c.summary = QStringLiteral(";--"); }, "A_1"},
        {"summary % off", [](DocumentCriteria &c) { c.summary = QStringLiteral("% off"); },
         "A%1"},
        {"maker quote", [](DocumentCriteria &c) { c.maker = QStringLiteral("'"); }, "A%1"},
        {"maker part", [](DocumentCriteria &c) { c.maker = QStringLiteral("张"); }, "AX1"},
        {"department 01", [](DocumentCriteria &c) { c.department = QStringLiteral("01"); },
         "A%1 AX1"},
        {"department 0101", [](DocumentCriteria &c) { c.department = QStringLiteral("0101"); },
         "AX1"},
        {"department 0", [](DocumentCriteria &c) { c.department = QStringLiteral("0"); },
         "A%1 AX1 A_1"},
        {"department 1", [](DocumentCriteria &c) { c.department = QStringLiteral("1"); }, ""},
        {"department _1", [](DocumentCriteria &c) { c.department = QStringLiteral("_1"); }, ""},
        {"handler", [](DocumentCriteria &c) { c.handler = QStringLiteral("Y1"); }, "A%1 A_1"},
        {"partner", [](DocumentCriteria &c) { c.partner = QStringLiteral("CT001"); },
         "A%1 AX1 A_1"},
        {"partner injected",
         [](DocumentCriteria &c) { c.partner = QStringLiteral("x' OR '1'='1"); }, ""},
        {"warehouse", [](DocumentCriteria &c) { c.warehouse = QStringLiteral("CK002"); }, ""},
        {"account", [](DocumentCriteria &c) { c.account = QStringLiteral("YH001"); },
         "A%1 AX1 A_1"},
        {"account part", [](DocumentCriteria &c) { c.account = QStringLiteral("YH00"); }, ""},
        {"two", [](DocumentCriteria &c) {
             c.handler = QStringLiteral("Y1");
             c.department = QStringLiteral("0");
             c.summary = QStringLiteral("drop");
         }, "A_1"},
    };
    for (const auto &c : cases) {
        DocumentCriteria criteria = recent;
        c.set(criteria);
        EXPECT_EQ(found(criteria).toStdString(), c.expected) << c.what;
    }
    // The statement never holds the typed text.
    DocumentCriteria hostile = recent;
    hostile.summary = QStringLiteral("x';--");
    EXPECT_FALSE(documents::documentQuery(hostile).sql.contains(QStringLiteral("x'")));
}

// The names of partner, handler and department come with each row.
// A criterion with a character no statement can carry is refused by its box, before any
// statement runs; every other text is looked for as it stands.
TEST(DocumentCriteriaCheck, RefusesWhatNoStatementCarries)
{
    const QString nul = QStringLiteral("A") + QChar(0) + QStringLiteral("B");
    const QString lone = QStringLiteral("甲") + QChar(0xDC00);
    const struct
    {
        QString DocumentCriteria::*member;
        const char *field;
        const char *label;
    } cases[] = {
        {&DocumentCriteria::partner, "dwbm", "单位"},   {&DocumentCriteria::warehouse, "ckbm", "仓库"},
        {&DocumentCriteria::department, "bmbm", "部门"}, {&DocumentCriteria::handler, "jsr", "经手人"},
        {&DocumentCriteria::account, "xjyhbm", "账户"},  {&DocumentCriteria::number, "djbh", "单据编号"},
        {&DocumentCriteria::summary, "zy", "摘要"},      {&DocumentCriteria::maker, "zdr", "制单人"},
    };
    for (const auto &c : cases) {
        for (const QString &bad : {nul, lone}) {
            SCOPED_TRACE(c.field);
            DocumentCriteria criteria = DocumentCriteria::lastDays(QDate(2024, 3, 5));
            criteria.*c.member = bad;
            const masterdata::CheckResult r = documents::checkCriteria(criteria);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->field, QString::fromLatin1(c.field));
            EXPECT_EQ(r->message, masterdata::texts::textNotStorable(QString::fromUtf8(c.label)));
        }
    }
    DocumentCriteria fine = DocumentCriteria::lastDays(QDate(2024, 3, 5));
    fine.summary = QStringLiteral("100%_\\'\"; --") + QString::fromUcs4(U"\U0001F600");
    EXPECT_FALSE(documents::checkCriteria(fine).has_value());
}

TEST_F(DocumentQuery, RowsCarryTheNames)
{
    DocumentCriteria c = DocumentCriteria::lastDays(Today);
    c.number = QStringLiteral("AX1");
    const masterdata::BoundStatement s = documents::documentQuery(c);
    db::Rows q = conn().exec(s.sql, s.params);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("dwmc")).toString(), QStringLiteral("甲公司"));
    EXPECT_EQ(q.value(QStringLiteral("jsrxm")).toString(), QStringLiteral("钱七"));
    EXPECT_EQ(q.value(QStringLiteral("bmmc")).toString(), QStringLiteral("部门0101"));
    EXPECT_EQ(q.value(QStringLiteral("djlx")).toInt(), 4);
}

// A read of the names failing on a later row (a damaged page, a dropped connection) fails
// the list: no document is listed without its name as if the list were whole.
TEST_F(DocumentQuery, ANameReadFailingMidwayFailsTheList)
{
    const testsupport::FailingRows broken(conn(), QStringLiteral("bmbm"), QStringLiteral("bmmc"),
                                          QStringLiteral("bmbm = '02'"));
    EXPECT_THROW(documents::documentRows(conn(), DocumentCriteria::lastDays(Today)), db::DbError);
}

// The correction needs the query's right, a number, one not taken by another document of
// the same type, a department and a handler that exist; a refusal writes nothing. It
// changes the four fields only: every balance stays.
TEST_F(DocumentQuery, PartialEditRefusesAndWritesOnlyTheFourFields)
{
    core::RightsCache admin;
    admin.load(conn(), core::RightsCache::AdministratorId);
    const int clerk = 7;
    core::RightsCache noRight;
    noRight.load(conn(), clerk);
    conn().execute(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                                  "SELECT ?, ID, 1 FROM zltPromises "
                                  "WHERE PromiseName = '业务单据查询'"),
                   {clerk});
    core::RightsCache queryRight;
    queryRight.load(conn(), clerk);

    // A return numbered like a sale: numbers are unique per type only.
    documents::Document ret = document(5, {line(QStringLiteral("SP01"), 1, 10, 5)});
    const qint64 returnId = checkAndSave(ret);
    conn().execute(QStringLiteral("UPDATE prindx SET djbh = 'TH-9' WHERE id = ?"), {returnId});

    const QStringList before = balances();
    const qint64 id = m_ids.at(0);
    const auto header = [&] {
        return conn()
            .firstRow(QStringLiteral("SELECT bmbm, jsr, djbh, zy FROM prindx WHERE id = ?"), {id});
    };
    const QVariantList original = header();

    using documents::HeaderCorrection;
    const struct
    {
        const char *what;
        const core::RightsCache *rights;
        HeaderCorrection edit;
        QString message;
        QString field;
    } refusals[] = {
        {"no right", &noRight, {id, "02", "Y2", "N1", "z"},
         core::rightRefusalText(documents::DocumentQueryRight), ""},
        {"empty", &admin, {id, "02", "Y2", "  ", "z"}, documents::EmptyNumberMessage, "djbh"},
        {"taken", &queryRight, {id, "02", "Y2", "ax1", "z"}, documents::TakenNumberMessage,
         "djbh"},
        {"too long", &admin, {id, "", "", QString(21, QLatin1Char('9')), ""}, "", "djbh"},
        {"department", &admin, {id, "09", "", "N1", ""}, documents::NoDepartmentMessage,
         "bmbm"},
        {"handler", &admin, {id, "", "Y' OR '1'='1", "N1", ""}, documents::NoHandlerMessage,
         "jsr"},
        {"gone", &admin, {999999, "", "", "N1", ""}, documents::NoDocumentMessage, ""},
    };
    for (const auto &r : refusals) {
        const masterdata::CheckResult result =
            documents::correctHeader(conn(), *r.rights, r.edit);
        ASSERT_TRUE(result.has_value()) << r.what;
        if (!r.message.isEmpty()) {
            EXPECT_EQ(result->message, r.message) << r.what;
        }
        EXPECT_EQ(result->field, r.field) << r.what;
        EXPECT_EQ(header(), original) << r.what;
    }

    // Accepted: the department emptied to null, the number of the return's number taken
    // (another type), blanks around the number dropped.
    const masterdata::CheckResult done = documents::correctHeader(
        conn(), queryRight, {id, QString(), QStringLiteral("Y2"), QStringLiteral(" TH-9 "),
                             QStringLiteral("改过的摘要")});
    EXPECT_FALSE(done.has_value());
    const QVariantList now = header();
    EXPECT_TRUE(now.at(0).isNull());
    EXPECT_EQ(now.at(1).toString(), QStringLiteral("Y2"));
    EXPECT_EQ(now.at(2).toString(), QStringLiteral("TH-9"));
    EXPECT_EQ(now.at(3).toString(), QStringLiteral("改过的摘要"));
    // Its own number again is no clash.
    EXPECT_FALSE(documents::correctHeader(conn(), admin,
                                          {id, QStringLiteral("0101"), QString(),
                                           QStringLiteral("TH-9"), QString()})
                     .has_value());
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM xsd WHERE id = ?"), {id}), 1.0);
}

// A reversed document and its reversal share one number: the partial edit of either is
// no clash with the other, and a new number goes to both halves together. A third
// document of the type with the number still refuses it.
TEST_F(DocumentQuery, PartialEditOfAReversedPairKeepsOneNumber)
{
    core::RightsCache admin;
    admin.load(conn(), core::RightsCache::AdministratorId);
    documents::Document sale = document(4, {line(QStringLiteral("SP01"), 1, 10, 5)});
    const qint64 id = checkAndSave(sale);
    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());
    const qint64 reversal = conn().scalar(QStringLiteral("SELECT max(id) FROM prindx")).toLongLong();
    const auto number = [&](qint64 of) {
        return conn().scalar(QStringLiteral("SELECT djbh FROM prindx WHERE id = ?"), {of})
            .toString().trimmed();
    };
    const QString shared = number(id);
    ASSERT_EQ(number(reversal), shared);
    const QStringList before = balances();

    EXPECT_FALSE(documents::correctHeader(conn(), admin,
                                          {id, QString(), QString(), shared,
                                           QStringLiteral("只改摘要")})
                     .has_value());
    EXPECT_FALSE(documents::correctHeader(conn(), admin,
                                          {reversal, QString(), QString(), shared,
                                           QStringLiteral("红字的摘要")})
                     .has_value());
    EXPECT_FALSE(documents::correctHeader(conn(), admin,
                                          {reversal, QString(), QString(),
                                           QStringLiteral("XS-NEW-1"), QString()})
                     .has_value());
    EXPECT_EQ(number(id), QStringLiteral("XS-NEW-1"));
    EXPECT_EQ(number(reversal), QStringLiteral("XS-NEW-1"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT zy FROM prindx WHERE id = ?"), {id}).toString(),
              QStringLiteral("只改摘要"));

    const qint64 other = m_ids.at(0);
    const masterdata::CheckResult taken = documents::correctHeader(
        conn(), admin, {other, QString(), QString(), QStringLiteral("XS-NEW-1"), QString()});
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->message, documents::TakenNumberMessage);
    EXPECT_EQ(balances(), before);
}

} // namespace
