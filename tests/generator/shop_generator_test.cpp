/*
 * Runs the shop generator against fresh account sets from the AccountTest fixture and checks what
 * it saved through SQL counts on the resulting tables. One test builds a small shop and compares
 * its ShopReport with row counts, per-type flag counts, document dates and master counts from
 * shopShapeFor. The other builds three shops and compares SHA-1 fingerprints of selected tables,
 * so the seed and size alone must decide the data.
 */
#include "core/document_types.h"
#include "documents/invariant_checker.h"
#include "generator/shop_generator.h"
#include "support/account_fixture.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class ShopGenerator : public testsupport::AccountTest
{
protected:
    // Only used with count(*) queries, which always return exactly one row.
    qint64 count(const QString &sql) { return conn().scalar(sql).toLongLong(); }

    // The documents, orders and running balances of a set as one fingerprint.
    static QByteArray fingerprint(db::Connection &c)
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // Every query has a full ORDER BY, so the hash depends only on the data and not on the
        // order the database happens to return rows in.
        const char *const queries[] = {
            "SELECT id, djlx, djbh, rq, dwbm, ckbm, ckbm2, jsr, xjyhbm, je, sfje, ye, hcbz "
            "FROM prindx ORDER BY id",
            "SELECT id, hh, spbm, ph, sl, dj, cbjj FROM xsd ORDER BY id, hh",
            "SELECT id, djlx, dwbm, je, wcbz, yzxbz FROM prindxdd ORDER BY id",
            "SELECT spbm, kcsl, kcje FROM spbm ORDER BY spbm",
            "SELECT dwbm, qmys, qmyf FROM wldwbm ORDER BY dwbm",
        };
        for (const char *sql : queries) {
            db::Rows q = c.exec(QString::fromLatin1(sql));
            while (q.next()) {
                // Each value is hashed as its text followed by '|', so neighbouring values cannot
                // run together into the same bytes; amounts therefore compare by their text form.
                for (int i = 0; i < q.record().count(); ++i)
                    hash.addData(q.value(i).toString().toUtf8() + '|');
            }
        }
        return hash.result().toHex();
    }
};

// A small shop has every document type kept, reversed and as a reversal, orders delivered
// and stopped, documents whose ids do not follow their dates, and balances that are the
// openings plus the documents.
TEST_F(ShopGenerator, SmallShopCoversEveryTypeAndKeepsTheInvariants)
{
    const testsupport::ShopReport r = testsupport::generateShop(conn(), 3000);
    // checkInvariants returns one message per broken rule; joining them makes the empty string the
    // pass condition and prints every message on failure.
    EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");

    // 3,000 lines are asked for; the generator may go over, but by less than half.
    EXPECT_GE(r.lines, 3000);
    EXPECT_LT(r.lines, 4500);
    QSet<QString> tables;
    qint64 lines = 0;
    // Several types can share one line table, so each table is counted once, and types without a
    // line table add nothing; the sum must equal the report's line total.
    for (const core::DocumentTypeInfo &info : core::documentTypes()) {
        if (!info.lineTable.isEmpty() && !tables.contains(info.lineTable)) {
            tables.insert(info.lineTable);
            lines += count(QStringLiteral("SELECT count(*) FROM %1").arg(info.lineTable));
        }
    }
    EXPECT_EQ(r.lines, lines);
    // For every type 1 to 31, each of the three flag combinations must occur, and the last two
    // must be equally many, as they are when they come in pairs.
    for (int t = 1; t <= 31; ++t) {
        SCOPED_TRACE(t);
        const auto n = [&](const char *flags) {
            return count(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = %1 AND %2")
                             .arg(t)
                             .arg(QLatin1String(flags)));
        };
        EXPECT_GE(n("hcbz = 0"), 1);
        EXPECT_GE(n("hcbz = 1 AND hcd = 0"), 1);
        EXPECT_GE(n("hcd = 1"), 1);
        EXPECT_EQ(n("hcbz = 1 AND hcd = 0"), n("hcd = 1"));
    }
    // At least one per type gives 31, so this also asks for at least one more.
    EXPECT_GT(r.reversals, 31);
    for (int type = 1; type <= 2; ++type) {
        SCOPED_TRACE(type);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM prindxdd WHERE djlx = %1 "
                                       "AND yzxbz = 1").arg(type)), 1);
    }
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM prindxdd WHERE wcbz = 1 AND yzxbz = 0")),
              1);
    // Lines of sales taken from orders, settlements, batches sold.
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM xsd WHERE yyid > 0")), 1);
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM skd")), 1);
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM xsd WHERE ph <> ''")), 1);

    EXPECT_GT(r.backDated, 0);
    EXPECT_GT(r.postDated, 0);
    // Looks for a header dated before some header with a smaller id; one such row shows that ids
    // do not follow dates.
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM prindx p WHERE p.rq < "
                                   "(SELECT max(q.rq) FROM prindx q WHERE q.id < p.id)")),
              0);
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE rq < ? OR rq > ?"),
                          {testsupport::ShopFirstDay, testsupport::ShopLastDay})
                  .toLongLong(),
              0);

    // Masters: a category and a region tree, batch goods, leavers and stopped partners.
    const testsupport::ShopShape shape = testsupport::shopShapeFor(3000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM spbm")), shape.goods);
    // One more than shape.partners, because makeMasters also inserts the retail partner LS0001.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM wldwbm")), shape.partners + 1);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM flbm WHERE PARENT <> -1")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM dqbm WHERE PARENT <> -1")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM spbm WHERE cbsf = '指定批次法'")), 0);
    // makeMasters inserts every employee with ZZ = 0 and markLeavers sets ZZ = 1, so both values
    // must be present.
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM ygbm WHERE ZZ = 1")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM ygbm WHERE ZZ = 0")), 0);
}

// The same size and seed give the same set; another seed another one.
TEST_F(ShopGenerator, SameSeedGivesTheSameShop)
{
    // The fixture's set and a second AccountSet get the same size and seed 7; a third set gets
    // seed 8, and its fingerprint must differ.
    testsupport::generateShop(conn(), 1500, 7);
    testsupport::AccountSet same;
    testsupport::generateShop(same.conn(), 1500, 7);
    EXPECT_EQ(fingerprint(conn()), fingerprint(same.conn()));
    testsupport::AccountSet other;
    testsupport::generateShop(other.conn(), 1500, 8);
    EXPECT_NE(fingerprint(conn()), fingerprint(other.conn()));
}

} // namespace
