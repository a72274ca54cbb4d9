#include "db/account_set_store.h"
#include "db/account_store_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <vector>


namespace {

using dbtest::AccountStoreTest;
using dbtest::Restores;

struct Measured
{
    int exitCode = -1;
    long peakMb = 0;  // the most memory the child held at once
    QString errors;
};

// Runs the child job `args` (support/file_step_child.cpp) and has it tell the most memory it
// held at once.
Measured runMeasured(const QStringList &args, const QString &peakFile)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JXC_PEAK_FILE"), peakFile);
    child.setProcessEnvironment(env);
    QFile::remove(peakFile);
    child.start(QStringLiteral(JXC_FILE_STEP_CHILD), args);
    child.waitForFinished(300000);
    Measured m;
    m.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    m.errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        m.peakMb = peak.readAll().split(' ').value(0).toLong() / 1024;
    return m;
}

// A value far longer than any the program writes (a print template of 200 MB) and one far
// longer than its column (a remark of 200 MB where 60 characters go) are refused alike by
// both restores, by their length before they are read, with the table, the row and the
// column named; the restoring program holds a few hundred MB at most, and the set is
// unchanged.
TEST_F(AccountStoreTest, BothRestoresRefuseAHugeValueByItsLength)
{
    const Restores restores = bothRestores();
    // Each restore in a program of its own.
    QStringList stores{childStore()};
    if (restores.local)
        stores << QStringLiteral("embedded:") + file("local");
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO prindx (id, djlx, djbh, rq, zy) VALUES (1, 4, 'XS-1', ?, '备注')",
                      {QDate(2024, 1, 31)});
        store->backup(*conn, "ZT01", good);
    }
    if (restores.local)
        restores.local->restore("ZT01", good);
    QString templateKey;
    {
        auto conn = db::Connection::openSqlite(good, 1000, db::Connection::ReadOnly);
        db::Rows q = conn->exec("SELECT form, id FROM report ORDER BY rowid LIMIT 1");
        ASSERT_TRUE(q.next());
        templateKey = QStringLiteral("form 为 %1，id 为 %2").arg(q.value(0).toString(),
                                                               q.value(1).toString());
    }
    constexpr qint64 Size = 200LL * 1024 * 1024;
    const QString tail = "，不能恢复。帐套没有改变。";
    const struct
    {
        const char *name;
        QStringList change;
        QString refusal;
    } cases[] = {
        {"a template of 200 MB",
         {QStringLiteral("UPDATE report SET report = zeroblob(%1) "
                         "WHERE rowid = (SELECT min(rowid) FROM report)")
              .arg(Size)},
         QStringLiteral("备份文件中表 report 的第 1 行（%1）的 report 有 %2 个字节，"
                        "超过每个值 64 MB 的上限")
                 .arg(templateKey)
                 .arg(Size)
             + tail},
        {"a remark of 200 MB in 60 characters",
         {"PRAGMA ignore_check_constraints = ON",
          QStringLiteral("UPDATE prindx SET zy = printf('%.*c', %1, 'x')").arg(Size)},
         QStringLiteral("备份文件中表 prindx 的第 1 行（id 为 1）的 zy 有 %1 个字节，超过 60 个字")
                 .arg(Size)
             + tail},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = changedCopy(good, QString::fromLatin1(c.name) + ".bak", c.change);
        for (const QString &s : stores) {
            SCOPED_TRACE(s.toStdString());
            const Measured run =
                runMeasured({QStringLiteral("restore"), s, QStringLiteral("ZT01"), f},
                            file("peak.txt"));
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.errors.toStdString(), c.refusal.toStdString());
            EXPECT_GT(run.peakMb, 0);
            EXPECT_LT(run.peakMb, 300);
        }
        QFile::remove(f);
        for (db::AccountSetStore *s : restores.stores) {
            SCOPED_TRACE(restores.name(s));
            auto conn = s->openSet("ZT01");
            EXPECT_EQ(conn->scalar("SELECT zy FROM prindx").toString(), QStringLiteral("备注"));
        }
    }
}

} // namespace
