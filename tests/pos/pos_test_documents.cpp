/*
 * Test helpers that write documents straight into an account set's tables and then inspect them.
 * insertSale writes one prindx header and its goods lines into the table pos::lineTableOf picks
 * for the type. localSale wraps insertSale in a write transaction and gives it the id and number
 * the numbering hands out. numberFaults checks prindx against the djbhjs day counters.
 * resignedBytes recomputes a data file's integrity code, and emptyTextsAsNull and PrintTo help
 * compare and show pos::TransferDocument values in tests.
 */
#include "pos_test_documents.h"

#include "core/bill_numbering.h"
#include "db/set_identity.h"
#include "pos/exchange/integrity_code.h"

#include <QDate>
#include <QPair>
#include <QSqlQuery>
#include <QVector>
#include <QStringList>

namespace postest {

void insertSale(db::Connection &conn, qint64 id, int djlx, int lines, const QString &zy)
{
    // Type 5 gives XT-, 7 gives LS-, 8 gives LT-, and every other type, 4 included, gives XS-; id
    // 12 of type 4 is numbered "XS-2026-12-01-12".
    const QString prefix = djlx == 5   ? QStringLiteral("XT-")
                           : djlx == 7 ? QStringLiteral("LS-")
                           : djlx == 8 ? QStringLiteral("LT-")
                                       : QStringLiteral("XS-");
    // Each line below is 3 at 3.5, so 10.5, and the header total matches the lines; two lines give
    // je = sfje = 21.0.
    const double je = 10.5 * lines;
    conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr, zy, je,"
                                " sfje, xjyhbm, zdr, djgs) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {id, djlx, prefix + QStringLiteral("2026-12-01-%1").arg(id),
                  QDate(2026, 12, 1), QStringLiteral("C01"), QStringLiteral("01"),
                  QStringLiteral("E1"), zy, je, je, QStringLiteral("A1"),
                  QStringLiteral("收银员"), QStringLiteral("自定义")});
    const QString table = pos::lineTableOf(djlx);
    for (int hh = 1; hh <= lines; ++hh) {
        conn.execute(QStringLiteral("INSERT INTO %1 (id, hh, spbm, scrq, ph, sl, dj, je, zkdj,"
                                    " zkje, hsdj, hsje, bz, cbjj) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                         .arg(table),
                     {id, hh, QStringLiteral("G%1").arg(hh),
                      hh == 2 ? QVariant(QDate(2026, 1, 31)) : QVariant(),
                      hh == 2 ? QStringLiteral("B-7") : QStringLiteral(""), 3, 3.5, 10.5, 3.5, 10.5, 3.5,
                      10.5, QStringLiteral("行%1").arg(hh), 2.25});
    }
}

void localSale(db::Connection &conn, const QString &zy)
{
    db::runInWriteTransaction(conn, [&] {
        // The id and the number are taken inside the same transaction as the inserts.
        const qint64 id = core::NextBillId(conn);
        const QString number = core::NewBillNo(conn, 4, QDate(2026, 12, 1));
        insertSale(conn, id, 4, 1, zy);
        // Replaces the number insertSale built from the id with the one NewBillNo gave.
        conn.execute(QStringLiteral("UPDATE prindx SET djbh = ? WHERE id = ?"), {number, id});
        return true;
    });
}

void insertMasters(db::Connection &conn)
{
    for (const char *sql : {"INSERT INTO wldwbm (dwbm, dwmc) VALUES ('C01', '零售客户')",
                            "INSERT INTO ckbm (ckbm, ckmc) VALUES ('01', '门店')",
                            "INSERT INTO ygbm (YGBM, YGMC) VALUES ('E1', '收银员')",
                            "INSERT INTO xjyhbm (bm, mc) VALUES ('A1', '现金')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G1', '商品一')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G2', '商品二')",
                            "INSERT INTO spbm (spbm, spmc) VALUES ('G3', '商品三')"})
        conn.execute(QString::fromUtf8(sql));
}

int rowCount(db::Connection &conn, const QString &table)
{
    // The table name is spliced into the SQL, not bound, so it must be a plain table name.
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

QStringList numberFaults(db::Connection &conn)
{
    QStringList faults;
    // Among documents with hcd = 0, each type, day and number held more than once is reported as
    // "type number ×count".
    db::Rows twice = conn.exec(QStringLiteral(
        "SELECT djlx, djbh, count(*) FROM prindx WHERE hcd = 0 "
        "GROUP BY djlx, rq, djbh HAVING count(*) > 1"));
    while (twice.next())
        faults << QStringLiteral("%1 %2 ×%3").arg(twice.value(0).toString(),
                                                 twice.value(1).toString(),
                                                 twice.value(2).toString());
    // The subquery yields null when a type and day have no counter row; toLongLong then gives 0,
    // so any documents without a counter are reported.
    db::Rows days = conn.exec(QStringLiteral(
        "SELECT p.djlx, p.rq, count(*), (SELECT js FROM djbhjs c "
        "WHERE c.djlx = p.djlx AND c.rq = p.rq) FROM prindx p WHERE p.hcd = 0 "
        "GROUP BY p.djlx, p.rq"));
    QVector<QPair<int, QDate>> typeDays;
    while (days.next()) {
        if (days.value(2).toLongLong() != days.value(3).toLongLong())
            faults << QStringLiteral("counter %1 for %2 documents")
                          .arg(days.value(3).toLongLong())
                          .arg(days.value(2).toLongLong());
        typeDays.append({days.value(0).toInt(), db::toDate(days.value(1))});
    }
    // For each type and day seen, asks the numbering for its next number and reports it if a
    // document of that type already holds it.
    for (const auto &[djlx, rq] : typeDays) {
        const QString next = core::NewBillNo(conn, djlx, rq);
        if (conn.scalar(QStringLiteral("SELECT count(*) FROM prindx WHERE djlx = ? AND djbh = ?"),
                        {djlx, next})
                .toInt()
            > 0)
            faults << QStringLiteral("next number %1 taken").arg(next);
    }
    return faults;
}

void setIdentity(db::Connection &conn, const QString &identity)
{
    db::accountSetIdentity(conn);
    conn.execute(QStringLiteral("UPDATE ztxx SET ztid = ?"), {identity});
    conn.execute(QStringLiteral("UPDATE ztbs SET ztid = ?"), {identity});
}

QByteArray resignedBytes(QByteArray bytes)
{
    // from is the start of the indented Hase line; to is just past its "</Hase>\r\n" (9 bytes), so
    // the removal takes the whole line with its line end.
    const qsizetype from = bytes.indexOf("        <Hase>");
    const qsizetype to = bytes.indexOf("</Hase>\r\n") + 9;
    QByteArray without = bytes;
    without.remove(from, to - from);
    // from + 14 skips the eight spaces and "<Hase>", and to - 9 is where "</Hase>" starts, so only
    // the old code between the tags is replaced.
    bytes.replace(from + 14, to - 9 - (from + 14), pos::integrityCode(without, pos::DefaultIntegrityKey));
    return bytes;
}

QVector<pos::TransferDocument> emptyTextsAsNull(QVector<pos::TransferDocument> docs)
{
    const auto clean = [](QVariantList &row) {
        for (QVariant &v : row) {
            // Only string values that are empty become null; numbers, dates and existing nulls
            // stay as they are.
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                v = QVariant();
        }
    };
    for (pos::TransferDocument &d : docs) {
        clean(d.header);
        for (QVariantList &line : d.lines)
            clean(line);
    }
    return docs;
}

} // namespace postest

namespace pos {

// Googletest finds PrintTo through argument-dependent lookup, which is why it lives in namespace
// pos. It prints the header on one line and each goods line on a further-indented line, with the
// values joined by '|' and nulls shown as NULL.
void PrintTo(const TransferDocument &doc, std::ostream *os)
{
    const auto row = [](const QVariantList &values) {
        QStringList texts;
        for (const QVariant &v : values)
            texts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        return texts.join(QLatin1Char('|')).toStdString();
    };
    *os << "\n  " << row(doc.header);
    for (const QVariantList &line : doc.lines)
        *os << "\n    " << row(line);
}

} // namespace pos
