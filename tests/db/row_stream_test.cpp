#include "db/row_stream.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <map>


namespace {

using RowStreamTest = testsupport::AccountTest;

// The stream reads what a query reads: bound dates, numbers and texts select the same rows,
// values come back by column number, NULL and empty text are told apart.
TEST_F(RowStreamTest, ReadsTheRowsAQueryReads)
{
    db::Connection &c = conn();
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je, zy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {1, 4, QStringLiteral("XS-1"), QDate(2024, 1, 31), QStringLiteral("甲'?"), 12.5,
               QString()});
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je, zy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {2, 4, QStringLiteral("XS-2"), QDate(2024, 2, 1), QStringLiteral("B"), -0.01,
               QStringLiteral("")});
    c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, je) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {3, 5, QStringLiteral("XT-1"), QDate(2024, 2, 1), QStringLiteral("B"), 7});

    struct Case
    {
        const char *sql;
        QVariantList params;
        QStringList rows;  // id|djbh|dwbm|je|zy-is-null
    };
    const Case cases[] = {
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE rq >= ? AND rq < ? ORDER BY id",
         {QDate(2024, 2, 1), QDate(2024, 2, 2)},
         {QStringLiteral("2|XS-2|B|-0.01|0"), QStringLiteral("3|XT-1|B|7|1")}},
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE djlx = ? AND je > ? ORDER BY id",
         {4, 0.5},
         {QStringLiteral("1|XS-1|甲'?|12.5|1")}},
        // A '?' inside a literal is text, not a parameter.
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE dwbm = ? OR djbh = '?' ORDER BY id",
         {QStringLiteral("甲'?")},
         {QStringLiteral("1|XS-1|甲'?|12.5|1")}},
        {"SELECT id, djbh, dwbm, je, zy FROM prindx WHERE id > ? ORDER BY id", {3}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql);
        db::RowStream s(c, QString::fromLatin1(k.sql), k.params);
        QStringList rows;
        while (s.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(s.toInt64(0))
                        .arg(s.toString(1), s.toString(2))
                        .arg(s.toDouble(3))
                        .arg(s.isNull(4) ? 1 : 0);
        EXPECT_EQ(rows, k.rows);
    }
    // A stream left before its end frees the connection for the next statement.
    {
        db::RowStream s(c, QStringLiteral("SELECT id FROM prindx ORDER BY id"));
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.toInt64(0), 1);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 3);
}

// The stream binds a value as the connection does: a null text or bytes is NULL, an empty
// one is a value, so one statement means the same by either path.
TEST_F(RowStreamTest, BindsAsTheConnectionBinds)
{
    db::Connection &c = conn();
    const QString sql = QStringLiteral(
        "SELECT CASE WHEN CAST(? AS TEXT) IS NULL THEN 'null' ELSE 'value' END");
    const QVariant values[] = {QVariant(QString()),    QVariant(QStringLiteral("")),
                               QVariant(QByteArray()), QVariant(QDate()),
                               QVariant(),             QVariant(QStringLiteral("甲"))};
    for (const QVariant &v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "invalid");
        const QString byConnection = c.scalar(sql, {v}).toString();
        db::RowStream s(c, sql, {v});
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.toString(0), byConnection);
    }
    EXPECT_EQ(c.scalar(sql, {QVariant(QString())}).toString(), QStringLiteral("null"));
}

// A statement the database refuses throws (SQLite when it is made, PostgreSQL at the first
// read) and leaves the connection usable.
TEST_F(RowStreamTest, RefusedStatementThrows)
{
    EXPECT_THROW(
        {
            db::RowStream s(conn(), QStringLiteral("SELECT nothing FROM nowhere WHERE id = ?"), {1});
            while (s.next()) {
            }
        },
        db::DbError);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 0);
}

// The numbers 1..n in order, from a statement both backends run.
const QString Numbers = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "SELECT i FROM n WHERE i <= ? ORDER BY i");

// Where a stream runs: outside any transaction, in a read snapshot, in a write transaction.
enum class Context { Outside, Snapshot, Write };

// Opens the context on `c` for as long as it lives.
class ContextScope
{
public:
    ContextScope(db::Connection &c, Context context)
        : m_conn(c)
    {
        if (context == Context::Snapshot)
            m_snapshot = c.beginReadSnapshot();
        if (context == Context::Write) {
            c.beginWrite();
            m_write = true;
        }
    }
    ~ContextScope()
    {
        if (m_write)
            m_conn.rollback();
        if (m_snapshot)
            m_conn.endReadSnapshot();
    }

private:
    db::Connection &m_conn;
    bool m_snapshot = false;
    bool m_write = false;
};

const char *nameOf(Context c)
{
    return c == Context::Outside ? "outside" : c == Context::Snapshot ? "snapshot" : "write";
}

// Streams of every length around the server's batch read every row once, in order, whether
// read to the end or left early, in every context; the connection is as it was afterwards
// and takes the next statement.
TEST_F(RowStreamTest, StreamsAroundABatchInEveryContext)
{
    db::Connection &c = conn();
    const int b = db::RowStream::ServerBatchRows;
    const int lengths[] = {0, 1, b - 1, b, b + 1, 2 * b, 2 * b + 7};
    for (Context context : {Context::Outside, Context::Snapshot, Context::Write}) {
        for (int n : lengths) {
            for (bool early : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 rows %2 %3")
                                 .arg(n)
                                 .arg(QLatin1String(nameOf(context)),
                                      early ? QStringLiteral("left early")
                                            : QStringLiteral("to the end"))
                                 .toStdString());
                const int stopAt = early ? n / 2 + 1 : n;  // past a batch's end for long ones
                {
                    ContextScope scope(c, context);
                    int read = 0;
                    bool inOrder = true;
                    {
                        db::RowStream s(c, Numbers, {std::max(n, 1), n});
                        while (read < stopAt && s.next()) {
                            ++read;
                            inOrder = inOrder && s.toInt64(0) == read;
                        }
                        if (!early) {
                            EXPECT_FALSE(s.next());
                            EXPECT_FALSE(s.next()) << "a stream at its end stays there";
                        }
                    }
                    EXPECT_EQ(read, std::min(stopAt, n));
                    EXPECT_TRUE(inOrder);
                    EXPECT_EQ(c.inTransaction(), context == Context::Write);
                    EXPECT_EQ(c.inReadSnapshot(), context == Context::Snapshot);
                    // The next statement in the same context.
                    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 0);
                }
                // Nothing of the stream is left open: a write outside any transaction.
                c.execute(QStringLiteral("DELETE FROM prindx WHERE id = ?"), {1});
            }
        }
    }
}

// A stream inside a write transaction reads what the transaction wrote, including the
// writes still waiting to be sent with its next round trip; they are gone after the
// rollback.
TEST_F(RowStreamTest, ReadsTheWriteTransactionsOwnRows)
{
    db::Connection &c = conn();
    const auto ids = [&c] {
        QList<qint64> ids;
        db::RowStream s(c, QStringLiteral("SELECT id FROM prindx WHERE djlx = ? ORDER BY id"), {4});
        while (s.next())
            ids << s.toInt64(0);
        return ids;
    };
    c.beginWrite();
    for (int id : {7, 8})
        c.defer(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (?, ?, ?, ?)"),
                {id, 4, QStringLiteral("XS-%1").arg(id), QDate(2024, 3, 1)});
    EXPECT_EQ(ids(), (QList<qint64>{7, 8}));
    c.rollback();
    EXPECT_EQ(ids(), QList<qint64>());
}

// A statement that fails after a batch's worth of rows throws from next() in every
// context; the rows before it may or may not have come. Outside a transaction the
// connection is usable again at once, in a snapshot or write transaction once that ends.
TEST_F(RowStreamTest, FailureMidStreamThrows)
{
    db::Connection &c = conn();
    const int failing = db::RowStream::ServerBatchRows + 5;
    // abs() of the smallest 64-bit integer overflows on both backends, on that row only.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT CASE WHEN i = ? THEN abs(i * 0 - 9223372036854775807 - 1) ELSE i END FROM n "
        "ORDER BY i");
    for (Context context : {Context::Outside, Context::Snapshot, Context::Write}) {
        SCOPED_TRACE(nameOf(context));
        int read = 0;
        {
            ContextScope scope(c, context);
            EXPECT_THROW(
                {
                    db::RowStream s(c, sql, {failing + 100, failing});
                    while (s.next())
                        ++read;
                },
                db::DbError);
        }
        EXPECT_LT(read, failing);
        EXPECT_FALSE(c.inTransaction());
        c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq) VALUES (?, ?, ?, ?)"),
                  {1, 4, QStringLiteral("XS-1"), QDate(2024, 3, 1)});
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 1);
        c.execute(QStringLiteral("DELETE FROM prindx"));
    }
}

// A statement read again and again reads each time by the values it is given: the same
// text with new values, two streams of one text at once, and on SQLite a value left out
// (NULL, as a statement prepared anew reads it). A stream left half-read holds nothing of
// the table afterwards, so that the connection can drop it.
TEST_F(RowStreamTest, AStatementReadAgainReadsByItsNewValues)
{
    db::Connection &c = conn();
    const auto read = [&](const QVariantList &values) {
        QList<qint64> got;
        db::RowStream s(c, Numbers, values);
        while (s.next())
            got << s.toInt64(0);
        return got;
    };
    EXPECT_EQ(read({5, 3}), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(read({5, 1}), (QList<qint64>{1}));
    EXPECT_EQ(read({2, 9}), (QList<qint64>{1, 2}));
    {
        db::RowStream outer(c, Numbers, {3, 3});
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(read({4, 4}), (QList<qint64>{1, 2, 3, 4}));
        QList<qint64> rest{outer.toInt64(0)};
        while (outer.next())
            rest << outer.toInt64(0);
        EXPECT_EQ(rest, (QList<qint64>{1, 2, 3}));
    }
    if (c.backend() == db::Backend::Sqlite) {
        EXPECT_EQ(read({5}), QList<qint64>());
    }

    c.execute(QStringLiteral("CREATE TABLE kept_rows (i integer)"));
    c.execute(QStringLiteral("INSERT INTO kept_rows (i) VALUES (1), (2)"));
    const QString sql = QStringLiteral("SELECT i FROM kept_rows WHERE i > ? ORDER BY i");
    {
        db::RowStream s(c, sql, {0});
        ASSERT_TRUE(s.next());
    }
    c.execute(QStringLiteral("DROP TABLE kept_rows"));
    EXPECT_THROW(db::RowStream(c, sql, {0}).next(), db::DbError);
}

// The statements kept for the streams are let go when the connection closes: SQLite closes
// the file (the last connection's write-ahead log is folded in and removed), which a
// statement left unfinalized would keep it from, also after a stream refused its values.
TEST(RowStreamFile, ClosingTheConnectionClosesTheFile)
{
    if (testsupport::testBackend() != db::Backend::Sqlite)
        GTEST_SKIP() << "an SQLite file only";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.db"));
    {
        auto c = db::Connection::openSqlite(path);
        c->execute(QStringLiteral("CREATE TABLE t (i integer)"));
        c->execute(QStringLiteral("INSERT INTO t (i) VALUES (1)"));
        const QString sql = QStringLiteral("SELECT i FROM t WHERE i > ?");
        for (int round = 0; round < 2; ++round) {
            db::RowStream s(*c, sql, {0});
            ASSERT_TRUE(s.next());
        }
        // A value the database cannot hold is refused before the kept statement is taken.
        EXPECT_THROW(db::RowStream(*c, sql, {std::numeric_limits<double>::quiet_NaN()}),
                     db::DbError);
        EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
    }
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

} // namespace

// Read in the server's binary form, every kind of column gives the numbers and texts that
// the text form gives: integers of each width, doubles, numerics of every scale and sign
// (whole numbers past 2^53 and fractions below a ten-thousandth among them), dates,
// citext cast to text, and NULL.
TEST_F(RowStreamTest, BinaryReadsWhatTextReads)
{
    db::Connection &c = conn();
    struct Row
    {
        qint64 id;
        int djlx;
        QVariant rq;
        QVariant dwbm;
        double je;
        double dj;
    };
    const Row rows[] = {
        {1, 4, QDate(2024, 1, 31), QStringLiteral("甲'?"), 12.5, 0.155},
        {2, 32000, QDate(1999, 12, 31), QStringLiteral(""), -0.01, -3.0},
        {3000000000LL, 5, QDate(2000, 1, 1), QVariant(QMetaType(QMetaType::QString)), 0, 1e-7},
        {4, 0, QDate(2099, 2, 28), QStringLiteral("B"), 98765432109876.54, 123456.789012},
        {7, 3, QDate(2024, 3, 1), QStringLiteral("z"), 12345678901234.56, 2.675},
        {5, 1, QVariant(QMetaType(QMetaType::QDate)), QStringLiteral("x"), -1234567.05,
         -0.46499999999999997},
        {6, 2, QDate(2024, 2, 29), QStringLiteral("y"), 0.05, 1e15},
    };
    for (const Row &r : rows)
        c.execute(QStringLiteral("INSERT INTO prindx (id, djlx, rq, dwbm, je, dj) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {r.id, r.djlx, r.rq, r.dwbm, r.je, r.dj});
    const QString key = c.backend() == db::Backend::Postgres ? QStringLiteral("CAST(dwbm AS text)")
                                                             : QStringLiteral("dwbm");
    const QString sql =
        QStringLiteral("SELECT id, djlx, rq, %1, je, dj, id * 2, CASE WHEN je > ? THEN 1 ELSE 0 END "
                       "FROM prindx ORDER BY id")
            .arg(key);
    // Per column what it is read as: i a whole number, d a double, t a text.
    const char *const readAs[] = {"it", "it", "t", "t", "dt", "dt", "i", "i"};
    const auto read = [&](db::RowStream::Format format) {
        QStringList out;
        db::RowStream s(c, sql, {0}, format);
        while (s.next()) {
            QStringList values;
            for (int i = 0; i < int(std::size(readAs)); ++i) {
                if (s.isNull(i)) {
                    values << QStringLiteral("NULL");
                    continue;
                }
                QStringList as;
                for (const char *a = readAs[i]; *a; ++a)
                    as << (*a == 'i'   ? QString::number(s.toInt64(i))
                           : *a == 'd' ? QString::number(s.toDouble(i), 'g', 17)
                                       : s.toString(i));
                values << as.join(QLatin1Char('/'));
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    const QStringList text = read(db::RowStream::Format::Text);
    ASSERT_EQ(text.size(), int(std::size(rows)));
    EXPECT_EQ(read(db::RowStream::Format::Binary), text);

    // The date column read as a date in either form: the day stored, invalid for NULL.
    std::map<qint64, QDate> stored;
    for (const Row &r : rows)
        stored[r.id] = r.rq.toDate();
    for (const auto format : {db::RowStream::Format::Text, db::RowStream::Format::Binary}) {
        db::RowStream s(c, sql, {0}, format);
        int n = 0;
        while (s.next()) {
            SCOPED_TRACE(s.toInt64(0));
            EXPECT_EQ(s.toDate(2), stored.at(s.toInt64(0)));
            ++n;
        }
        EXPECT_EQ(n, int(stored.size()));
    }
}
