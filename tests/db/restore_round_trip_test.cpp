#include "db/account_set_store.h"
#include "db/account_template.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/set_identity.h"
#include "db/db_error.h"
#include "support/account_fixture.h"
#include "db/account_store_fixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using dbtest::AccountStoreTest;
using dbtest::schemaObjects;

// A value of every column kind that a copy could bend: texts with tabs, newlines, carriage
// returns, backslashes and quotes, whole numbers at their limits, doubles that need all
// their digits, dates and times, bytes of every kind. Row `k` (1 or 2) differs in every
// value, so that unique keys hold beside each other and beside the seed rows.
QVariant edgeValue(const db::ColumnDef &c, int k)
{
    switch (c.kind) {
    case db::ColumnKind::Text:
    case db::ColumnKind::Char: {
        const QString text = QStringLiteral("%1\t制表\n换行\\反斜\\N\r回车'引号\"末").arg(k);
        return c.width > 0 ? text.left(c.width) : text;
    }
    case db::ColumnKind::Int:
        return qlonglong(2147483647 - k);
    case db::ColumnKind::SmallInt:
        return qlonglong(-32768 + k);
    case db::ColumnKind::BigInt:
        return qlonglong(9007199254740993LL + k);
    case db::ColumnKind::Flag:
        return qlonglong(k % 2);
    case db::ColumnKind::Float:
        return k == 1 ? 0.1 + 0.2 : -123456789.123456;
    case db::ColumnKind::Amount:
        return k == 1 ? 999999999999.99 : -0.01;
    case db::ColumnKind::Decimal4:
        return k == 1 ? 123456789.1234 : -0.0001;
    case db::ColumnKind::Date:
        return QDate(2024, 2, 28).addDays(k);
    case db::ColumnKind::DateTime:
        return QDateTime(QDate(2024, 2, 28).addDays(k), QTime(23, 59, 58));
    case db::ColumnKind::Blob:
        return QByteArray("\x00\t\n\\\xff", 5) + QByteArray(1, char(k));
    }
    return {};
}

// A value as both backends give it back, in one comparable text: numbers to the places
// the column keeps, dates and times as ISO text, bytes in hex.
QString comparable(const db::ColumnDef &c, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (c.kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
    case db::ColumnKind::Flag:
        return QString::number(v.toLongLong());
    case db::ColumnKind::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case db::ColumnKind::Amount:
        return QString::number(v.toDouble(), 'f', 2);
    case db::ColumnKind::Decimal4:
        return QString::number(v.toDouble(), 'f', 4);
    case db::ColumnKind::Date:
        return db::toDate(v).toString(Qt::ISODate);
    case db::ColumnKind::DateTime:
        return db::toDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case db::ColumnKind::Blob:
        return QString::fromLatin1(v.toByteArray().toHex());
    case db::ColumnKind::Text:
    case db::ColumnKind::Char:
        break;
    }
    return v.toString();
}

// Every row of `table`, each as one text, sorted.
std::vector<std::string> tableRows(db::Connection &conn, const db::TableDef &table)
{
    QStringList cols;
    for (const db::ColumnDef &c : table.columns)
        cols << c.name;
    db::Rows q = conn.exec("SELECT " + cols.join(',') + " FROM " + table.name);
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < table.columns.size(); ++i)
            values << comparable(table.columns[i], q.value(i));
        rows << values.join(QStringLiteral(" | "));
    }
    rows.sort();
    std::vector<std::string> out;
    for (const QString &r : rows)
        out.push_back(r.toStdString());
    return out;
}


// Two rows in every table of the set: one with a value in every column, one with nulls
// wherever a column takes them (a column of a unique index keeps a value).
void fillEveryTable(db::Connection &conn)
{
    db::Transaction tx(conn);
    for (const db::TableDef &t : db::accountTables()) {
        // The identity table keeps the one row that names the set.
        if (db::isDerivedTable(t.name) || t.name == "ztxx")
            continue;
        QSet<QString> uniqueColumns;
        for (const db::IndexDef &i : t.indexes) {
            if (i.unique)
                uniqueColumns.unite(QSet<QString>(i.columns.begin(), i.columns.end()));
        }
        for (int k = 1; k <= 2; ++k) {
            QStringList cols;
            QStringList marks;
            QVariantList values;
            for (const db::ColumnDef &c : t.columns) {
                const bool keyed = c.notNull || c.identity || t.primaryKey.contains(c.name)
                    || uniqueColumns.contains(c.name);
                cols << c.name;
                marks << "?";
                values << (k == 2 && !keyed ? QVariant() : edgeValue(c, k));
            }
            conn.execute("INSERT INTO " + t.name + " (" + cols.join(',') + ") VALUES ("
                             + marks.join(',') + ")",
                         values);
        }
    }
    tx.commit();
}

// Rows enough that the restore reports its progress on the way through a table, and that
// the server builds that table's indexes after its rows.
void fillManyDocuments(db::Connection &conn, int documents)
{
    db::Transaction tx(conn);
    if (conn.backend() == db::Backend::Sqlite)
        conn.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                     "INSERT INTO prindx (id, djlx, djbh, rq, je) "
                     "SELECT i, 4, 'XS-' || i, date('2024-01-01', '+' || (i % 300) || ' days'), "
                     "i * 1.5 FROM n",
                     {documents});
    else
        conn.execute("INSERT INTO prindx (id, djlx, djbh, rq, je) "
                     "SELECT i, 4, 'XS-' || i, DATE '2024-01-01' + i % 300, i * 1.5 "
                     "FROM generate_series(1, ?::integer) AS n(i)",
                     {documents});
    tx.commit();
}

// A set restored onto the server equals its backup row for row: every table, every column
// kind, nulls, and texts with tabs, newlines and backslashes. Identities continue above
// the restored rows and the indexes are there again.
TEST_F(AccountStoreTest, RestoredSetEqualsTheBackupRowForRow)
{
    const QString bak = file("every.bak");
    backUpEmbeddedSet(bak, [](db::Connection &conn) {
        fillEveryTable(conn);
        fillManyDocuments(conn, 12000);
    });
    restoreListed(bak);
    auto backup = db::Connection::openSqlite(bak, 1000, db::Connection::ReadOnly);
    auto restored = store->openSet("ZT01");
    // The restore begins a new life of the set: its identity is new, and that life is added
    // to those the backup holds, which are another set's (this one made none of them) and
    // marked so. The rest is the backup's.
    const std::string before = db::accountSetIdentity(*backup).toStdString();
    const std::string renewed = db::accountSetIdentity(*restored).toStdString();
    EXPECT_NE(renewed, before);
    // The lives without the mark of whose they are.
    const auto unmarked = [](const db::TableDef &t, std::vector<std::string> rows) {
        if (t.name == "ztbs") {
            for (std::string &row : rows)
                row.erase(row.rfind(" | "));
        }
        return rows;
    };
    const auto beforeTheNewLife = [&](const db::TableDef &t, std::vector<std::string> rows) {
        rows = unmarked(t, std::move(rows));
        const std::string life = " | " + renewed;
        for (auto it = rows.begin(); it != rows.end();) {
            const bool ofTheLife = it->size() > life.size()
                                   && it->compare(it->size() - life.size(), life.size(), life) == 0;
            if (ofTheLife && t.name == "ztbs") {
                it = rows.erase(it);
                continue;
            }
            if (ofTheLife)
                it->replace(it->size() - renewed.size(), renewed.size(), before);
            ++it;
        }
        return rows;
    };
    for (const db::TableDef &t : db::accountTables()) {
        SCOPED_TRACE(t.name.toStdString());
        const std::vector<std::string> expected = unmarked(t, tableRows(*backup, t));
        if (!db::isDerivedTable(t.name) && t.name != "ztxx") {
            EXPECT_GE(expected.size(), 2u);
        }
        EXPECT_EQ(beforeTheNewLife(t, tableRows(*restored, t)), expected);
    }
    EXPECT_EQ(restored->scalar("SELECT count(*) FROM ztbs WHERE gy <> 1 AND ztid <> ?",
                               {QString::fromStdString(renewed)})
                  .toInt(),
              0);
    for (const db::TableDef &t : db::accountTables()) {
        for (const db::IndexDef &i : t.indexes) {
            SCOPED_TRACE(i.name.toStdString());
            const QString present = restored->backend() == db::Backend::Postgres
                ? "SELECT count(*) FROM pg_indexes WHERE indexname = lower(?)"
                : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
            EXPECT_EQ(restored->scalar(present, {i.name}).toInt(), 1);
        }
    }
    // The set backed up again from where it now is (on the server: streamed out by COPY)
    // equals it row for row, the counts of djbhjs that the file keeps itself among them, and
    // holds the indexes, guards and triggers of a new set.
    const QString again = file("again.bak");
    store->backup(*restored, "ZT01", again);
    auto second = db::Connection::openSqlite(again, 1000, db::Connection::ReadOnly);
    for (const db::TableDef &t : db::accountTables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(beforeTheNewLife(t, tableRows(*second, t)), unmarked(t, tableRows(*backup, t)));
    }
    EXPECT_EQ(schemaObjects(*second), schemaObjects(*backup));
    // The document ids continue above the restored ones.
    restored->execute("INSERT INTO dqbm (PARENT, dqbm, dqmc) VALUES (0, 'new', '新')");
    EXPECT_GT(restored->scalar("SELECT ID FROM dqbm WHERE dqbm = 'new'").toLongLong(),
              2147483647 - 2);
}

// A backup and a restore tell how far they have come: each table's rows as they go and
// all of them at its end, in order, for every restore and the backup from the server; the
// pages of the file for the backup on this computer.
TEST_F(AccountStoreTest, BackupAndRestoreReportTheirProgress)
{
    const QString bak = file("progress.bak");
    store->createList();
    createListed("ZT01", "一");
    std::vector<db::CopyProgress> backedUp;
    {
        auto conn = store->openSet("ZT01");
        fillManyDocuments(*conn, 20000);
        store->backup(*conn, "ZT01", bak,
                      [&](const db::CopyProgress &p) { backedUp.push_back(p); });
    }
    std::vector<db::CopyProgress> restored;
    store->restore("ZT01", bak, [&](const db::CopyProgress &p) { restored.push_back(p); });

    using Step = db::CopyProgress::Step;
    for (const auto *reports : {&backedUp, &restored}) {
        SCOPED_TRACE(reports == &backedUp ? "backup" : "restore");
        ASSERT_FALSE(reports->empty());
        if (testsupport::testBackend() == db::Backend::Sqlite && reports == &backedUp) {
            for (const db::CopyProgress &p : *reports) {
                EXPECT_EQ(p.step, Step::Pages);
                EXPECT_LE(p.done, p.total);
            }
            EXPECT_EQ(reports->back().done, reports->back().total);
            EXPECT_GT(reports->back().total, 0);
            continue;
        }
        // The rows of prindx as they go, the last report of each table at its whole.
        std::vector<qint64> prindx;
        qint64 allDone = 0;
        for (const db::CopyProgress &p : *reports) {
            if (p.step != Step::Rows)
                continue;
            EXPECT_GE(p.allDone, allDone);
            EXPECT_LE(p.allDone, p.allTotal);
            EXPECT_LE(p.done, p.total);
            allDone = p.allDone;
            if (p.table == "prindx")
                prindx.push_back(p.done);
        }
        EXPECT_EQ(prindx, (std::vector<qint64>{16384, 20000}));
        EXPECT_EQ(allDone, reports->back().allTotal);
    }
    // The restore then builds the indexes after the rows: on the server those of the large
    // table, and refreshes the statistics; on this computer those of every table.
    std::vector<QString> after;
    for (const db::CopyProgress &p : restored) {
        if (p.step != Step::Rows && p.step != Step::Check)
            after.push_back(QString::number(int(p.step)) + p.table);
    }
    // Before any row, the check of the file, to its end.
    const auto firstRow = std::find_if(restored.begin(), restored.end(), [](const auto &p) {
        return p.step == Step::Rows;
    });
    ASSERT_NE(firstRow, restored.begin());
    EXPECT_EQ(std::prev(firstRow)->step, Step::Check);
    EXPECT_EQ(std::prev(firstRow)->done, std::prev(firstRow)->total);
    EXPECT_TRUE(std::all_of(restored.begin(), firstRow,
                            [](const auto &p) { return p.step == Step::Check; }));
    // Last of all, that the restored set is in place.
    if (testsupport::testBackend() == db::Backend::Postgres) {
        EXPECT_EQ(after, (std::vector<QString>{QString::number(int(Step::Indexes)) + "prindx",
                                               QString::number(int(Step::Statistics)),
                                               QString::number(int(Step::Committed))}));
    } else {
        std::vector<QString> indexed;
        for (const db::TableDef &t : db::accountTables()) {
            if (!t.indexes.isEmpty())
                indexed.push_back(QString::number(int(Step::Indexes)) + t.name);
        }
        indexed.push_back(QString::number(int(Step::Committed)));
        EXPECT_EQ(after, indexed);
    }
    EXPECT_EQ(restored.back().allDone, restored.back().allTotal);
    auto conn = store->openSet("ZT01");
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM prindx").toInt(), 20000);
}

// A backup from the server is its owner's alone from its first byte: the file being
// written is never readable by anyone else, not only the finished one.
TEST_F(AccountStoreTest, ServerBackupIsPrivateWhileItIsWritten)
{
    if (testsupport::testBackend() != db::Backend::Postgres)
        GTEST_SKIP() << "the server's backup writes its file row by row";
    store->createList();
    createListed("ZT01", "一");
    auto conn = store->openSet("ZT01");
    fillManyDocuments(*conn, 100);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    int seen = 0;
    QSet<QString> readableByOthers;
    store->backup(*conn, "ZT01", file("private.bak"), [&](const db::CopyProgress &) {
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList({"private.bak.*"}, QDir::Files)) {
            if (f.permissions() & others)
                readableByOthers.insert(f.fileName());
            ++seen;
        }
    });
    EXPECT_GT(seen, 0);
    EXPECT_EQ(readableByOthers, QSet<QString>());
}

// A backup that fails halfway through a table (a number no column of a backup can hold)
// says so, leaves the earlier backup as it was and nothing else behind, and the set's
// connection goes on working.
TEST_F(AccountStoreTest, ServerBackupFailingMidwayKeepsTheEarlierFile)
{
    if (testsupport::testBackend() != db::Backend::Postgres)
        GTEST_SKIP() << "only the server holds a number that is not finite";
    store->createList();
    createListed("ZT01", "一");
    auto conn = store->openSet("ZT01");
    fillManyDocuments(*conn, 20000);
    const QString bak = file("earlier.bak");
    store->backup(*conn, "ZT01", bak);
    QFile earlier(bak);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();

    conn->execute("UPDATE prindx SET je = 'NaN' WHERE id = 15000");
    EXPECT_THROW(store->backup(*conn, "ZT01", bak), db::DbError);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"earlier.bak*"}, QDir::Files),
              QStringList{"earlier.bak"});
    EXPECT_EQ(conn->scalar("SELECT count(*) FROM prindx").toInt(), 20000);
    conn->execute("UPDATE prindx SET je = 1 WHERE id = 15000");
    store->backup(*conn, "ZT01", bak);
    EXPECT_TRUE(db::AccountSetStore::isBackupOf(bak, "ZT01"));
}

} // namespace
