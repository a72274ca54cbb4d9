#include "db/account_set_store.h"
#include "db/account_store_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using dbtest::AccountStoreTest;
using dbtest::Restores;

// One rule for the values of a backup on both backends: the same file is restored, or
// refused with the same words, by the embedded restore and by the server's, each column
// holding what the server's type holds (Amount below 1e16, Decimal4 below 1e14, integers to
// their true bounds, a REAL in an integer column only as the whole number it is, no NUL in
// a text and nothing but UTF-8, a date without a time of day and nothing but a date, a
// datetime in one form). A set restored on one can always move to the other.
TEST_F(AccountStoreTest, BothRestoresTakeTheSameValues)
{
    const Restores restores = bothRestores();
    const QString good = file("good.bak");
    {
        auto conn = store->openSet("ZT01");
        conn->execute("INSERT INTO prindx (id, djlx, djbh, rq, je) VALUES (1, 4, 'XS-1', ?, 10)",
                      {QDate(2024, 1, 31)});
        conn->execute("INSERT INTO xsd (id, hh, spbm, sl, dj, je, sll) "
                      "VALUES (1, 1, 'SP01', 1, 10, 10, 0.17)");
        conn->execute("INSERT INTO sjlog (id, czy, title, rq) VALUES (1, 'a', 'b', ?)",
                      {QDateTime(QDate(2024, 1, 31), QTime(9, 30))});
        store->backup(*conn, "ZT01", good);
    }
    // A column of the file declared REAL, as an edited file may: it keeps a REAL as it is.
    const auto asReal = [](const char *table, const char *column) {
        return QStringList{"PRAGMA writable_schema = ON",
                           QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%2 "
                                          "INTEGER', '%2 REAL') WHERE type = 'table' AND "
                                          "name = '%1'")
                               .arg(QLatin1String(table), QLatin1String(column))};
    };
    const QString header = "备份文件中表 prindx 的第 1 行（id 为 1）的 ";
    const QString line = "备份文件中表 xsd 的第 1 行（id 为 1，hh 为 1）的 ";
    const QString logLine = "备份文件中表 sjlog 的第 1 行（id 为 1）的 ";
    const QString tail = "，不能恢复。帐套没有改变。";
    struct Case
    {
        const char *name;
        QString change;
        QStringList schema;  // made before the change, by a connection of its own
        QString refusal;     // empty: restored
        QString read;        // what is read back then
        QVariant expected;
    };
    const Case cases[] = {
        {"an amount of 1e16", "UPDATE prindx SET je = 1e16", {},
         header + "je 10000000000000000 超出范围" + tail, {}, {}},
        {"an amount of 1e16 - 0.01 (1e16 as a double)",
         "UPDATE prindx SET je = 9999999999999999.99", {},
         header + "je 10000000000000000 超出范围" + tail, {}, {}},
        {"a whole amount of 1e16", "UPDATE prindx SET je = 10000000000000000", {},
         header + "je 10000000000000000 超出范围" + tail, {}, {}},
        {"the largest whole amount", "UPDATE prindx SET je = 9999999999999999", {}, {},
         "SELECT je FROM prindx", 9999999999999999.0},
        {"a tax rate of 1e14", "UPDATE xsd SET sll = 1e14", {},
         line + "sll 100000000000000 超出范围" + tail, {}, {}},
        {"a REAL 1e9 in an integer", "UPDATE prindx SET UpLoadFlag = 1e9",
         asReal("prindx", "UpLoadFlag"),
         {}, "SELECT UpLoadFlag FROM prindx", qint64(1000000000)},
        {"a REAL 1e15 in a bigint", "UPDATE xsd SET yyid = 1e15",
         asReal("xsd", "yyid"), {},
         "SELECT yyid FROM xsd", qint64(1000000000000000)},
        {"a REAL 1.5 in an integer", "UPDATE prindx SET UpLoadFlag = 1.5",
         asReal("prindx", "UpLoadFlag"),
         header + "UpLoadFlag 1.5 不是整数" + tail, {}, {}},
        {"the least integer", "UPDATE prindx SET UpLoadFlag = -2147483648", {}, {},
         "SELECT UpLoadFlag FROM prindx", qint64(-2147483648)},
        {"below the least integer", "UPDATE prindx SET UpLoadFlag = -2147483649", {},
         header + "UpLoadFlag -2147483649 超出范围" + tail, {}, {}},
        {"the greatest integer", "UPDATE prindx SET UpLoadFlag = 2147483647", {}, {},
         "SELECT UpLoadFlag FROM prindx", qint64(2147483647)},
        {"above the greatest integer", "UPDATE prindx SET UpLoadFlag = 2147483648", {},
         header + "UpLoadFlag 2147483648 超出范围" + tail, {}, {}},
        {"the least small number", "UPDATE xsd SET hh = -32768", {}, {},
         "SELECT hh FROM xsd", qint64(-32768)},
        {"below the least small number", "UPDATE xsd SET hh = -32769", {},
         "备份文件中表 xsd 的第 1 行（id 为 1，hh 为 -32769）的 hh -32769 超出范围" + tail, {}, {}},
        {"a NUL in a text", "UPDATE xsd SET bz = 'a' || char(0) || 'b'", {},
         line + "bz 含有空字符（\\0）" + tail, {}, {}},
        {"a time of day in a date", "UPDATE prindx SET rq = '2024-01-31 09:30:00'", {},
         header + "rq “2024-01-31 09:30:00”带有时刻，日期列只能存日期" + tail, {}, {}},
        // A date column holds a day and nothing else: not the server's days beyond all others,
        // nor anything after the day.
        {"infinity in a date", "UPDATE prindx SET rq = 'infinity'", {},
         header + "rq “infinity”不是日期" + tail, {}, {}},
        {"-infinity in a date", "UPDATE prindx SET rq = '-infinity'", {},
         header + "rq “-infinity”不是日期" + tail, {}, {}},
        {"junk after a date", "UPDATE prindx SET rq = '2024-01-31junk'", {},
         header + "rq “2024-01-31junk”不是日期" + tail, {}, {}},
        {"infinity in a datetime", "UPDATE sjlog SET rq = 'infinity'", {},
         logLine + "rq “infinity”不是日期" + tail, {}, {}},
        // A text is UTF-8 on both: bytes of another encoding are refused, not kept as bytes
        // by one and made into replacement characters by the other.
        {"GBK bytes in a text", "UPDATE prindx SET zy = CAST(X'D6D0CEC4' AS TEXT)", {},
         header + "zy 不是 UTF-8 文字（第 1 个字节起为 D6D0CEC4）" + tail, {}, {}},
        {"GBK bytes after UTF-8 in a text", "UPDATE prindx SET zy = '中' || CAST(X'D6D0CEC4' AS TEXT)", {},
         header + "zy 不是 UTF-8 文字（第 4 个字节起为 D6D0CEC4）" + tail, {}, {}},
        {"GBK bytes as bytes in a text", "UPDATE prindx SET zy = X'D6D0CEC4'", {},
         header + "zy 不是 UTF-8 文字（第 1 个字节起为 D6D0CEC4）" + tail, {}, {}},
        // One form of a datetime on both, as the server writes it back.
        {"a datetime with a T", "UPDATE sjlog SET rq = '2024-01-31T09:30:00'", {}, {},
         "SELECT CAST(rq AS TEXT) FROM sjlog", QStringLiteral("2024-01-31 09:30:00")},
        {"a datetime with a T and no fraction", "UPDATE sjlog SET rq = '2024-01-31T09:30:00.000'",
         {}, {}, "SELECT CAST(rq AS TEXT) FROM sjlog", QStringLiteral("2024-01-31 09:30:00")},
        {"a datetime to the minute", "UPDATE sjlog SET rq = '2024-01-31 09:30'", {}, {},
         "SELECT CAST(rq AS TEXT) FROM sjlog", QStringLiteral("2024-01-31 09:30:00")},
        {"a datetime of a day alone", "UPDATE sjlog SET rq = '2024-01-31'", {}, {},
         "SELECT CAST(rq AS TEXT) FROM sjlog", QStringLiteral("2024-01-31 00:00:00")},
        // The server keeps whole seconds, rounding a fraction, into the next day at its end.
        {"a fraction of a second", "UPDATE sjlog SET rq = '2024-01-31 23:59:59.5'", {},
         logLine + "rq “2024-01-31 23:59:59.5”有不足一秒的部分，日期时刻列只存到秒" + tail, {}, {}},
        {"19 digits of a second", "UPDATE sjlog SET rq = '2024-01-31 09:30:00.9999999999999999999'",
         {}, logLine + "rq “2024-01-31 09:30:00.9999999999…”有不足一秒的部分，日期时刻列只存到秒" + tail,
         {}, {}},
        {"a datetime with a zone", "UPDATE sjlog SET rq = '2024-01-31 09:30:00+08'", {},
         logLine + "rq “2024-01-31 09:30:00+08”不是日期和时刻" + tail, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = file(QString::fromLatin1(c.name) + ".bak");
        ASSERT_TRUE(QFile::copy(good, f));
        for (const QStringList &step : {c.schema, QStringList{c.change}}) {
            auto conn = db::Connection::openSqlite(f);
            conn->executeScript(step);
            conn->scalar("PRAGMA journal_mode=DELETE");
        }
        for (db::AccountSetStore *s : restores.stores) {
            SCOPED_TRACE(restores.name(s));
            QString refused;
            try {
                s->restore("ZT01", f);
            } catch (const db::BackupRefusedError &e) {
                EXPECT_EQ(e.reason(), db::BackupCheck::BadValue);
                refused = e.message();
            }
            EXPECT_EQ(refused.toStdString(), c.refusal.toStdString());
            auto conn = s->openSet("ZT01");
            if (c.refusal.isEmpty()) {
                const QVariant got = conn->scalar(c.read);
                if (c.expected.typeId() == QMetaType::QString)
                    EXPECT_EQ(got.toString().toStdString(), c.expected.toString().toStdString());
                else if (c.expected.typeId() == QMetaType::Double)
                    EXPECT_EQ(got.toDouble(), c.expected.toDouble());
                else
                    EXPECT_EQ(got.toLongLong(), c.expected.toLongLong());
            }
            // Every sale of the set is found by its day.
            EXPECT_EQ(conn->scalar("SELECT count(*) FROM prindx "
                                   "WHERE rq BETWEEN '2024-01-01' AND '2024-01-31'")
                          .toInt(),
                      conn->scalar("SELECT count(*) FROM prindx").toInt());
        }
    }
}

} // namespace
