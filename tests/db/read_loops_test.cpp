#include "db/connection.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// The rows of exec are read only through their checked next(): they are no query that a
// plain loop could walk, nor become one.
static_assert(std::is_same_v<decltype(std::declval<db::Connection &>().exec(QString())), db::Rows>);
static_assert(!std::is_convertible_v<db::Rows, QSqlQuery>);
static_assert(!std::is_constructible_v<QSqlQuery, db::Rows>);
static_assert(!std::is_constructible_v<QSqlQuery, const db::Rows &>);

namespace {

// No code outside the connection holds a QSqlQuery of its own: a loop over one would end
// quietly where a read fails midway, with the error only in lastError(). Every read goes
// through Connection (exec, rows, scalar, firstRow) or RowStream, which throw instead.
TEST(ReadLoops, OnlyTheConnectionHoldsAQuery)
{
    const QString src = QStringLiteral(JXC_SOURCE_DIR "/src");
    const QStringList allowed{QStringLiteral("db/connection.h"), QStringLiteral("db/connection.cpp")};
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*<QSqlQuery>"));
    const QRegularExpression comment(QStringLiteral("^\\s*//"));
    QStringList found;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(src.size() + 1);
        ++files;
        if (allowed.contains(name))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.contains(QLatin1String("QSqlQuery")) && !include.match(line).hasMatch()
                && !comment.match(line).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(line.trimmed());
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// Nor does any code step an SQLite statement of its own and take whatever is not a row for
// the end: a step's result is kept and a failure thrown (nextRow does both).
TEST(ReadLoops, NoStepOfSqliteTakesAFailureForTheEnd)
{
    const QString src = QStringLiteral(JXC_SOURCE_DIR "/src");
    const QRegularExpression quiet(
        QStringLiteral("sqlite3_step\\((?:[^()]|\\([^()]*\\))*\\)\\s*==\\s*SQLITE_ROW"));
    QStringList found;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (quiet.match(lines.at(i)).hasMatch())
                found << QStringLiteral("%1:%2: %3")
                             .arg(path.mid(src.size() + 1))
                             .arg(i + 1)
                             .arg(lines.at(i).trimmed());
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace

#include "db/db_error.h"
#include "db/server_copy.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>

namespace {

// Interrupts the statement at work once, at the `budget`th of SQLite's progress calls; a
// budget of 0 never does.
struct OneInterruption
{
    int budget = 0;
    bool fired = false;
    static int call(void *self)
    {
        auto *s = static_cast<OneInterruption *>(self);
        if (s->budget <= 0 || --s->budget > 0)
            return 0;
        s->fired = true;
        return 1;
    }
    void watch(sqlite3 *h) { sqlite3_progress_handler(h, 1, &OneInterruption::call, this); }
};

// The loops of the fast reader and writer over SQLite's own statements end through a
// checked step: a read that fails midway (here interrupted at each point in turn) throws,
// and is never taken for a shorter answer: fewer columns, no table, fewer indexes to build.
TEST(ReadLoops, RawStatementLoopsThrowWhenAStepFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.db"));
    const QString columns = QStringLiteral("a,b,c,d,e,f,g,h");
    const auto makeTable = [&](db::SqliteWriter &w) {
        w.execute(QStringLiteral("CREATE TABLE spbm (%1)").arg(columns));
        for (const QString &c : columns.split(QLatin1Char(',')))
            w.execute(QStringLiteral("CREATE INDEX ix_%1 ON spbm (%1)").arg(c));
        w.execute(QStringLiteral("INSERT INTO spbm (a) VALUES (1), (2), (3)"));
    };
    {
        db::SqliteWriter w(path);
        makeTable(w);
        w.close();
    }
    const struct
    {
        const char *name;
        std::function<QString(OneInterruption &)> read;
    } reads[] = {
        {"columns", [&](OneInterruption &stop) {
             db::SqliteReader r(path);
             stop.watch(r.handle());
             return r.columns(QStringLiteral("spbm")).join(QLatin1Char(','));
         }},
        {"table", [&](OneInterruption &stop) {
             db::SqliteReader r(path);
             stop.watch(r.handle());
             return QString::number(r.hasTable(QStringLiteral("spbm")));
         }},
        {"rows", [&](OneInterruption &stop) {
             db::SqliteReader r(path);
             stop.watch(r.handle());
             return QString::number(r.rowCount(QStringLiteral("spbm")));
         }},
        {"indexes", [&](OneInterruption &stop) {
             const QString scratch = dir.filePath(QStringLiteral("scratch.db"));
             QFile::remove(scratch);
             db::SqliteWriter w(scratch);
             makeTable(w);
             stop.watch(w.handle());
             QStringList made;
             for (const db::SqliteWriter::Index &i : w.dropIndexes())
                 made << i.sql;
             return made.join(QLatin1Char(';'));
         }},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        OneInterruption never;
        const QString whole = r.read(never);
        ASSERT_FALSE(whole.isEmpty());
        int threw = 0;
        for (int budget = 1;; ++budget) {
            SCOPED_TRACE("interrupted at " + std::to_string(budget));
            OneInterruption stop;
            stop.budget = budget;
            try {
                EXPECT_EQ(r.read(stop).toStdString(), whole.toStdString());
            } catch (const db::DbError &) {
                ++threw;
            }
            if (!stop.fired || budget > 10000)
                break;
        }
        EXPECT_GT(threw, 0);
    }
}

} // namespace
