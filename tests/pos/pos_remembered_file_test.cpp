// A till that exports everything every day: the set remembers the documents of the file it
// last imported in full, and the next file that begins with them is read past them. Whatever
// the set or the file changed, the import ends as one that reads the file whole.
#include "pos/exchange/imported_contents.h"
#include "pos/exchange/pos_data_file.h"

#include "pos_test_documents.h"
#include "support/account_fixture.h"
#include "support/till_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using pos::TPosDataInExport;
using testsupport::TillIds;

const QString Site = QStringLiteral("MD01");

// Changes the bytes of data file `path` by `edit` and gives them the integrity code of the
// bytes changed: a file changed by someone who knows how the code is made. False when it
// cannot be read or written back.
bool recoded(const QString &path, const std::function<void(QByteArray &)> &edit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    edit(bytes);
    bytes = postest::resignedBytes(bytes);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A set imports the till's files day after day; a twin set does the same, but forgets what
// it remembered before the last file, which it therefore reads whole.
class RememberedFile : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            freshSets();
    }

    // Both sets anew, with the till's masters.
    void freshSets()
    {
        for (auto *set : {&m_mine, &m_twin}) {
            set->reset();
            *set = std::make_unique<testsupport::AccountSet>();
            postest::insertMasters((*set)->conn());
        }
    }
    db::Connection &mineSet() { return m_mine->conn(); }
    db::Connection &twinSet() { return m_twin->conn(); }

    // The till's file of sales with the ids of `runs`, of `lines` lines each.
    QString tillFile(const QList<TillIds> &runs, int lines = 1)
    {
        const QString path =
            QDir(m_dir.path()).filePath(QStringLiteral("till-%1.xml").arg(++m_files));
        EXPECT_TRUE(testsupport::writeTillFileOfIds(path, Site, runs, lines));
        return path;
    }

    struct Imported
    {
        TPosDataInExport::Verification verified;
        TPosDataInExport::ImportResult result;
        int remembered = 0;  // documents passed over as remembered
    };
    // `file` verified on `set` and imported there, as the sync dialog does, from a copy of
    // its own (the import marks the file it imports).
    Imported importInto(db::Connection &set, const QString &file,
                        const std::function<void(TPosDataInExport &)> &prepare = {})
    {
        const QString copy = file + QStringLiteral(".%1").arg(++m_files);
        EXPECT_TRUE(QFile::copy(file, copy));
        Imported i;
        TPosDataInExport importer(copy);
        importer.setReceivingSet(&set);
        if (prepare)
            prepare(importer);
        i.verified = importer.VerifyDataFile();
        i.remembered = importer.rememberedDocuments();
        if (i.verified.passed)
            i.result = importer.ImportInvoices(set);
        return i;
    }

    // What a set holds of the till's sales, row by row.
    static QStringList held(db::Connection &set)
    {
        QStringList rows;
        for (const QString &sql :
             {QStringLiteral("SELECT p.id, p.djlx, p.djbh, p.rq, p.dwbm, p.je, p.zy FROM prindx p "
                             "ORDER BY p.id"),
              QStringLiteral("SELECT id, hh, spbm, sl, je FROM xsd ORDER BY id, hh"),
              QStringLiteral("SELECT zdbh, yid, id, ydjbh, mxzy, nrzy FROM djly ORDER BY id, yid")}) {
            db::Rows q = set.exec(sql);
            while (q.next()) {
                QStringList values;
                for (int c = 0; c < q.record().count(); ++c)
                    values << q.value(c).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // Both sets import `yesterday`, then `change` (if any) runs on each, then both import
    // `today`, the twin having forgotten what it remembered: the two imports of today, the
    // fixture's first.
    std::pair<Imported, Imported> dayAfterDay(const QString &yesterday, const QString &today,
                                             const std::function<void(db::Connection &)> &change = {})
    {
        std::pair<Imported, Imported> days;
        for (db::Connection *set : {&mineSet(), &twinSet()}) {
            const Imported first = importInto(*set, yesterday);
            EXPECT_TRUE(first.verified.passed) << first.verified.message.toStdString();
            EXPECT_EQ(first.result.refused.toStdString(), "");
            if (change)
                change(*set);
            if (set == &twinSet())
                set->execute(QStringLiteral("DELETE FROM zdwj"));
            (set == &mineSet() ? days.first : days.second) = importInto(*set, today);
        }
        return days;
    }

    // Both sets anew import sales 1 to 6, then a file of the sales `today`: the set that
    // remembers them reads it whole too, and both imports tell and store the same.
    void expectReadWholeAfterSixSales(const QList<TillIds> &today)
    {
        freshSets();
        const auto [mine, twin] = dayAfterDay(tillFile({{1, 6}}), tillFile(today));
        EXPECT_EQ(mine.remembered, 0);
        expectAlike(mine, twin);
    }

    // The two imports told and stored the same, the twin's reading the file whole.
    void expectAlike(const Imported &mine, const Imported &twin)
    {
        EXPECT_EQ(twin.remembered, 0);
        EXPECT_EQ(mine.verified.passed, twin.verified.passed);
        EXPECT_EQ(mine.verified.message.toStdString(), twin.verified.message.toStdString());
        EXPECT_EQ(mine.verified.completed, twin.verified.completed);
        const auto &a = mine.result, &b = twin.result;
        EXPECT_EQ(a.refused.toStdString(), b.refused.toStdString());
        EXPECT_EQ(a.inserted, b.inserted);
        EXPECT_EQ(a.skipped, b.skipped);
        EXPECT_EQ(a.renumbered, b.renumbered);
        EXPECT_EQ(a.conflicts, b.conflicts);
        EXPECT_EQ(a.unmatchedReversals, b.unmatchedReversals);
        EXPECT_EQ(a.passedOver, b.passedOver);
        EXPECT_EQ(a.otherSets, b.otherSets);
        EXPECT_EQ(a.stampError.toStdString(), b.stampError.toStdString());
        EXPECT_EQ(held(mineSet()).join(QLatin1Char('\n')).toStdString(),
                  held(twinSet()).join(QLatin1Char('\n')).toStdString());
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<testsupport::AccountSet> m_mine, m_twin;
};

// Yesterday's file, then today's with the same sales first and new ones after: today's is
// read past yesterday's sales, and ends as the whole reading does, what it remembers too.
// Over a megabyte of sales passed over, none, a few, and more new sales than an import keeps
// from its verification (read again to store them).
TEST_F(RememberedFile, NextDaysFileIsReadPastWhatTheSetRemembersAndEndsAlike)
{
    struct Case
    {
        const char *name;
        QList<TillIds> yesterday, today;
        int lines;
    };
    const qint64 beyondHeld = TPosDataInExport::MaxHeldDocuments + 20;
    const Case cases[] = {
        {"a few new", {{1, 6}}, {{1, 9}}, 2},
        {"nothing new", {{1, 5}}, {{1, 5}}, 1},
        {"megabytes passed over", {{1, 2500}}, {{1, 2507}}, 3},
        {"ids not in order", {{9, 4}, {20, 22}}, {{9, 4}, {20, 22}, {2, 1}, {30, 31}}, 1},
        {"more new than kept", {{1, 3}}, {{1, 3 + beyondHeld}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshSets();
        qint64 yesterdays = 0;
        for (const TillIds &r : c.yesterday)
            yesterdays += qAbs(r.last - r.first) + 1;
        const auto [mine, twin] = dayAfterDay(tillFile(c.yesterday, c.lines), tillFile(c.today, c.lines));
        EXPECT_EQ(mine.remembered, yesterdays) << "not read past the sales imported yesterday";
        EXPECT_EQ(mine.result.refused.toStdString(), "");
        expectAlike(mine, twin);
        // What today's file held is remembered, for tomorrow's.
        const auto remembered = pos::readImportedContents(mineSet(), Site);
        ASSERT_TRUE(remembered.has_value());
        EXPECT_EQ(remembered->documents, mine.result.inserted + mine.result.skipped);
        EXPECT_EQ(postest::numberFaults(mineSet()), QStringList());
    }
}

// A file that does not begin with the sales the set remembers, byte for byte, is read
// whole: shorter, in another order, one left out, or one of a till that sends only what it
// has not sent before.
TEST_F(RememberedFile, FileThatDoesNotBeginWithWhatIsRememberedIsReadWhole)
{
    struct Case
    {
        const char *name;
        QList<TillIds> today;
    };
    const Case cases[] = {
        {"shorter", {{1, 5}}},
        {"reordered", {{2, 6}, {1, 1}, {7, 8}}},
        {"one left out", {{1, 2}, {4, 9}}},
        {"the same sales downwards", {{6, 1}, {7, 7}}},
        {"only the new sales", {{7, 9}}},
        {"new sales first", {{7, 7}, {1, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectReadWholeAfterSixSales(c.today);
    }
}

// Sales passed over whose bytes someone changed, giving the file a valid code again: the
// file is read whole, and the changed sale found as a whole reading finds it (stored beside
// the one held under its origin, or the file refused).
TEST_F(RememberedFile, ChangedSaleAmongThoseRememberedIsFoundAsAWholeReadingFindsIt)
{
    struct Case
    {
        const char *name;
        QByteArray from, to;
    };
    const Case cases[] = {
        {"its number", "djbh=\"XS-2026-12-01-2\"", "djbh=\"XS-2026-12-01-Z\""},
        {"its amount", "je=\"21\" sfje=\"21\"", "je=\"22\" sfje=\"21\""},
        {"its warehouse", "ckbm=\"01\"", "ckbm=\"02\""},
        {"its first line's goods", "spbm=\"G1\"", "spbm=\"G2\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshSets();
        const QString today = tillFile({{1, 8}}, 2);
        // In the second sale.
        ASSERT_TRUE(recoded(today, [&](QByteArray &bytes) {
            const qsizetype at = bytes.indexOf(c.from, bytes.indexOf("<Invoice id=\"2\" "));
            ASSERT_GE(at, 0);
            bytes.replace(at, c.from.size(), c.to);
        }));
        const auto [mine, twin] = dayAfterDay(tillFile({{1, 6}}, 2), today);
        EXPECT_EQ(mine.remembered, 0);
        expectAlike(mine, twin);
    }
}

// After a new sale, an id the set holds an origin of the site under: the file is read
// whole, whatever that reading then tells (a sale held, or one id twice).
TEST_F(RememberedFile, IdTheSetHoldsAfterTheRememberedSalesHasTheFileReadWhole)
{
    struct Case
    {
        const char *name;
        QList<TillIds> today;
    };
    const Case cases[] = {
        {"a sale passed over again", {{1, 6}, {7, 8}, {2, 2}}},
        {"a new sale twice", {{1, 6}, {7, 8}, {7, 7}}},
        {"the last sale passed over again", {{1, 6}, {6, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectReadWholeAfterSixSales(c.today);
    }
}

// What could make the remembered sales other than the set holds drops what it remembers of
// the site: an origin taken away or changed, a sale that has one deleted or changed in what
// tells it. The next file is read whole and brings back what went, as it does without it.
// What tells no sale apart (its remark) changes nothing of it.
TEST_F(RememberedFile, ChangeOfAnOriginOrAReceivedSaleDropsWhatIsRemembered)
{
    const auto idOf = [](db::Connection &set, qint64 yid) {
        return set.scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = 'MD01' AND yid = ?"), {yid})
            .toLongLong();
    };
    struct Case
    {
        const char *name;
        std::function<void(db::Connection &, qint64 id)> change;
        bool drops;
    };
    const Case cases[] = {
        {"sale deleted",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("DELETE FROM xsd WHERE id = ?"), {id});
             set.execute(QStringLiteral("DELETE FROM prindx WHERE id = ?"), {id});
         },
         true},
        {"origin deleted",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("DELETE FROM djly WHERE id = ?"), {id});
         },
         true},
        {"origin's number changed",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("UPDATE djly SET ydjbh = 'XS-OTHER' WHERE id = ?"), {id});
         },
         true},
        {"sale's amount changed",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("UPDATE prindx SET je = je + 1 WHERE id = ?"), {id});
         },
         true},
        {"sale's date changed",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("UPDATE prindx SET rq = ? WHERE id = ?"),
                         {QDate(2026, 11, 30), id});
         },
         true},
        {"sale's remark changed",
         [](db::Connection &set, qint64 id) {
             set.execute(QStringLiteral("UPDATE prindx SET zy = '改过的摘要' WHERE id = ?"), {id});
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshSets();
        const auto [mine, twin] =
            dayAfterDay(tillFile({{1, 6}}), tillFile({{1, 8}}), [&](db::Connection &set) {
                ASSERT_EQ(set.scalar(QStringLiteral("SELECT count(*) FROM zdwj")).toInt(), 1);
                c.change(set, idOf(set, 3));
                EXPECT_EQ(set.scalar(QStringLiteral("SELECT count(*) FROM zdwj")).toInt(),
                          c.drops ? 0 : 1);
            });
        EXPECT_EQ(mine.remembered, c.drops ? 0 : 6);
        expectAlike(mine, twin);
    }
}

// An import cut short, or refused, leaves what the set remembers as it was; the import that
// completes the file remembers it.
TEST_F(RememberedFile, ImportThatStopsPartWayLeavesWhatIsRememberedAsItWas)
{
    struct Killed : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    const Imported first = importInto(mineSet(), tillFile({{1, 4}}));
    ASSERT_EQ(first.result.inserted, 4);
    const std::optional<pos::ImportedContents> yesterday = pos::readImportedContents(mineSet(), Site);
    ASSERT_TRUE(yesterday.has_value());
    EXPECT_EQ(yesterday->documents, 4);

    // A new sale names a partner the set does not have: refused.
    const QString refused = tillFile({{1, 9}});
    ASSERT_TRUE(recoded(refused, [](QByteArray &bytes) {
        const qsizetype last = bytes.lastIndexOf("dwbm=\"C01\"");
        bytes.replace(last, 10, "dwbm=\"C99\"");
    }));
    const Imported refusedImport = importInto(mineSet(), refused);
    EXPECT_EQ(refusedImport.remembered, 4);
    EXPECT_NE(refusedImport.result.refused.toStdString(), "");
    EXPECT_EQ(pos::readImportedContents(mineSet(), Site), yesterday);

    // Cut after the first chunk of four.
    const QString today = tillFile({{1, 14}});
    EXPECT_THROW(importInto(mineSet(), today,
                            [](TPosDataInExport &importer) {
                                importer.setChunkDocuments(4);
                                importer.setAfterChunk([](int chunks) {
                                    if (chunks == 1)
                                        throw Killed("killed after the first chunk");
                                });
                            }),
                 Killed);
    EXPECT_EQ(postest::rowCount(mineSet(), QStringLiteral("prindx")), 8);
    EXPECT_EQ(pos::readImportedContents(mineSet(), Site), yesterday);

    // Imported again: the sales stored before are found held (the file read whole), the
    // rest stored, and the whole file remembered.
    const Imported again = importInto(mineSet(), today);
    EXPECT_EQ(again.remembered, 0);
    EXPECT_EQ(again.result.refused.toStdString(), "");
    EXPECT_EQ(again.result.inserted, 6);
    EXPECT_EQ(again.result.skipped, 8);
    const std::optional<pos::ImportedContents> now = pos::readImportedContents(mineSet(), Site);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->documents, 14);
    EXPECT_GT(now->length, yesterday->length);
    EXPECT_EQ(importInto(mineSet(), tillFile({{1, 15}})).remembered, 14);
}

// A sale deleted while an import runs, on a set that remembers nothing of the site yet: the
// import remembers nothing either, and the next file brings the sale back as a file read
// whole does.
TEST_F(RememberedFile, ChangeWhileTheFirstImportRunsLeavesNothingRemembered)
{
    ASSERT_EQ(importInto(mineSet(), tillFile({{1, 6}})).result.inserted, 6);
    mineSet().execute(QStringLiteral("DELETE FROM zdwj"));
    const Imported today = importInto(mineSet(), tillFile({{1, 14}}), [&](TPosDataInExport &importer) {
        importer.setChunkDocuments(4);
        importer.setAfterChunk([&](int chunks) {
            if (chunks != 1)
                return;
            const qint64 id =
                mineSet()
                    .scalar(QStringLiteral("SELECT id FROM djly WHERE zdbh = 'MD01' AND yid = 3"))
                    .toLongLong();
            mineSet().execute(QStringLiteral("DELETE FROM xsd WHERE id = ?"), {id});
            mineSet().execute(QStringLiteral("DELETE FROM prindx WHERE id = ?"), {id});
        });
    });
    EXPECT_EQ(today.result.refused.toStdString(), "");
    EXPECT_EQ(today.result.inserted, 8);
    EXPECT_FALSE(pos::readImportedContents(mineSet(), Site).has_value());

    const Imported next = importInto(mineSet(), tillFile({{1, 15}}));
    EXPECT_EQ(next.remembered, 0);
    EXPECT_EQ(next.result.inserted, 2);
    EXPECT_EQ(mineSet()
                  .scalar(QStringLiteral("SELECT count(*) FROM djly o JOIN prindx p ON p.id = o.id "
                                         "WHERE o.zdbh = 'MD01' AND o.yid = 3"))
                  .toInt(),
              1);
}

} // namespace
