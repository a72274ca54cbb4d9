#pragma once

// Till data files of any size for the import tests and benches, written as bytes: one
// document is laid out by the file writer, and the file repeats it with each id put in, so
// that a file of hundreds of thousands of sales takes a moment and no memory to speak of.
#include "db/connection.h"
#include "db/schema.h"
#include "documents/received_documents.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/integrity_code.h"
#include "pos/exchange/transfer_documents.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace testsupport {

// Adds a row of `table` under `parent`: every column, empty unless `values` names it.
inline void addTillRow(pos::XmlElement &parent, const QString &name, const db::TableDef &table,
                       const QHash<QString, QString> &values)
{
    pos::XmlElement &e = parent.add(name);
    for (const db::ColumnDef &c : table.columns)
        e.attributes.append({c.name, values.value(c.name.toLower())});
}

// Adds a till's cash sale under `contents` as its export writes one: id `id` (text, so that
// a marker can stand for it), dated `day` (yyyy-MM-dd) and numbered "XS-<day>-<id>", with
// the summary `zy`, of `lines` lines (1 to 3) of goods G1.. sold 3 at 3.50, naming partner
// C01, warehouse 01, handler E1 and account A1; each line's remark is `remark` of its
// number, none without it.
inline void addTillSale(pos::XmlElement &contents, const QString &id, const QString &day,
                        int lines, const QString &zy,
                        const std::function<QString(int)> &remark = {})
{
    const QString je = QString::number(10.5 * lines);
    addTillRow(contents, QStringLiteral("Invoice"), pos::headerTableDef(),
               {{"id", id},
                {"djlx", "4"},
                {"djbh", QStringLiteral("XS-%1-").arg(day) + id},
                {"rq", day},
                {"dwbm", "C01"},
                {"ckbm", "01"},
                {"jsr", "E1"},
                {"zy", zy},
                {"je", je},
                {"sfje", je},
                {"ye", "0"},
                {"xjyhbm", "A1"},
                {"zdr", QStringLiteral("收银员")},
                {"djgs", QStringLiteral("自定义")}});
    pos::XmlElement &invoice = contents.children.back();
    for (int hh = 1; hh <= lines; ++hh) {
        QHash<QString, QString> line{{"id", id},
                                     {"hh", QString::number(hh)},
                                     {"spbm", QStringLiteral("G%1").arg(hh)},
                                     {"sl", "3"},
                                     {"dj", "3.5"},
                                     {"je", "10.5"},
                                     {"zk", "1"},
                                     {"zkdj", "3.5"},
                                     {"zkje", "10.5"},
                                     {"hsdj", "3.5"},
                                     {"hsje", "10.5"},
                                     {"cbjj", "2.25"}};
        if (remark)
            line.insert(QStringLiteral("bz"), remark(hh));
        addTillRow(invoice, QStringLiteral("Item"), pos::lineTableDef(), line);
    }
}

// The bytes of till `site`'s data file of one cash sale as addTillSale writes it (id `id`,
// dated `day`, of `lines` lines), as its export lays it out: with the integrity code `code`,
// or without the code's element (the document the code is made of).
inline QByteArray tillSaleFile(const QString &site, const QString &day, const QString &id,
                               int lines, const QByteArray &code)
{
    pos::XmlElement root(QStringLiteral("POSDATA"));
    pos::XmlElement &info = root.add(QStringLiteral("Info"));
    info.add(QStringLiteral("CreateDate"), day);
    info.add(QStringLiteral("SiteID"), site);
    info.add(QStringLiteral("Completed"), QStringLiteral("False"));
    if (!code.isEmpty())
        info.add(QStringLiteral("Hase"), QString::fromLatin1(code));
    addTillSale(root.add(QStringLiteral("Contents")), id, day, lines, QStringLiteral("门店零售"));
    return pos::writeXmlDocument(root);
}

// Ids `first` to `last` of a till file's sales, in that order (first > last: downwards).
struct TillIds
{
    qint64 first, last;
};

// Writes till `site`'s data file, as its export writes one, of cash sales with the ids of
// each of `runs` in turn, dated `date` and numbered "XS-<date>-<id>", each of `lines` lines
// (1 to 3) of goods G1.. sold 3 at 3.50, naming partner C01, warehouse 01, handler E1 and
// account A1. False when the file cannot be written.
inline bool writeTillFileOfIds(const QString &path, const QString &site,
                               const QList<TillIds> &runs, int lines = 1,
                               const QDate &date = QDate(2026, 12, 1))
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Stands for the id in the laid-out document: no other value holds these digits.
    const QString marker = QStringLiteral("98765432123");
    const auto tree = [&](const QByteArray &code) {
        return tillSaleFile(site, day, marker, lines, code);
    };
    // The bytes before the document, the document cut at the id, and the bytes after it.
    struct Layout
    {
        QByteArray head;
        QList<QByteArray> pieces;
        QByteArray tail;
    };
    const QByteArray markerBytes = marker.toLatin1();
    const auto split = [&](const QByteArray &bytes) {
        const QByteArray close = "        </Invoice>\r\n";
        const qsizetype begin = bytes.indexOf("        <Invoice ");
        const qsizetype end = bytes.indexOf(close) + close.size();
        Layout l{bytes.left(begin), {}, bytes.mid(end)};
        const QByteArray doc = bytes.mid(begin, end - begin);
        for (qsizetype from = 0;;) {
            const qsizetype at = doc.indexOf(markerBytes, from);
            if (at < 0) {
                l.pieces << doc.mid(from);
                break;
            }
            l.pieces << doc.mid(from, at - from);
            from = at + markerBytes.size();
        }
        return l;
    };
    const auto forEachDocument = [&](const Layout &l, const auto &take) {
        QByteArray buffer;
        for (const TillIds &run : runs) {
            const qint64 step = run.first <= run.last ? 1 : -1;
            for (qint64 id = run.first;; id += step) {
                const QByteArray number = QByteArray::number(id);
                for (int i = 0; i < l.pieces.size(); ++i) {
                    if (i > 0)
                        buffer += number;
                    buffer += l.pieces.at(i);
                }
                if (buffer.size() >= 1 << 20) {
                    take(buffer);
                    buffer.clear();
                }
                if (id == run.last)
                    break;
            }
        }
        take(buffer);
    };

    // Written once: the code, 43 characters whatever the document, is put in its place when
    // the document's digest is known.
    const Layout plain = split(tree({}));
    const QByteArray placeholder(43, 'A');
    const Layout coded = split(tree(placeholder));
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(plain.head);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    bool written = f.write(coded.head) == coded.head.size();
    forEachDocument(coded, [&](const QByteArray &bytes) {
        md5.addData(bytes);
        written = written && f.write(bytes) == bytes.size();
    });
    md5.addData(plain.tail);
    written = written && f.write(coded.tail) == coded.tail.size();
    const QByteArray code = pos::ScrambleAndEncode(md5.result().toHex(), pos::DefaultIntegrityKey);
    written = written && code.size() == placeholder.size()
              && f.seek(coded.head.indexOf("<Hase>" + placeholder) + 6)
              && f.write(code) == code.size();
    return written;
}

// The same of `count` sales with ids `firstId` on.
inline bool writeTillFile(const QString &path, const QString &site, qint64 firstId,
                          qint64 count, int lines = 1, const QDate &date = QDate(2026, 12, 1))
{
    return writeTillFileOfIds(path, site,
                              count < 1 ? QList<TillIds>() : QList<TillIds>{{firstId, firstId + count - 1}},
                              lines, date);
}

// Writes till `site`'s data file, as its export writes one, of one cash sale (id 1, dated
// 2026-12-01, numbered "XS-2026-12-01-1") of `lines` lines, each the same line of goods G1
// sold 3 at 3.50: no till writes such a document, whose lines repeat their number, but a
// file of any size is written in a moment. False when the file cannot be written.
inline bool writeManyLinesFile(const QString &path, const QString &site, qint64 lines)
{
    const auto tree = [&](const QByteArray &code) {
        return tillSaleFile(site, QStringLiteral("2026-12-01"), QStringLiteral("1"), 1, code);
    };
    // The bytes before the line, the line, and the bytes after it.
    const auto split = [](const QByteArray &bytes) {
        const qsizetype at = bytes.indexOf("            <Item ");
        const qsizetype end = bytes.indexOf("\r\n", at) + 2;
        return std::array<QByteArray, 3>{bytes.left(at), bytes.mid(at, end - at), bytes.mid(end)};
    };
    const auto plain = split(tree({}));
    const QByteArray placeholder(43, 'A');
    const auto coded = split(tree(placeholder));
    QCryptographicHash md5(QCryptographicHash::Md5);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    md5.addData(plain[0]);
    bool written = f.write(coded[0]) == coded[0].size();
    QByteArray buffer;
    for (qint64 i = 0; i < lines && written; ++i) {
        buffer += coded[1];
        if (buffer.size() >= 1 << 20 || i + 1 == lines) {
            md5.addData(buffer);
            written = f.write(buffer) == buffer.size();
            buffer.clear();
        }
    }
    md5.addData(plain[2]);
    written = written && f.write(coded[2]) == coded[2].size();
    const QByteArray code = pos::ScrambleAndEncode(md5.result().toHex(), pos::DefaultIntegrityKey);
    return written && code.size() == placeholder.size()
           && f.seek(coded[0].indexOf("<Hase>" + placeholder) + 6) && f.write(code) == code.size();
}

// The digest of all a sale of such a till file stores (of `lines` lines, dated `day`), as
// the program records it for the sale read from the file: the same for every sale, whose id
// and number it leaves out.
inline QString tillSaleContentDigest(const QString &day, int lines)
{
    pos::XmlElement contents(QStringLiteral("Contents"));
    addTillSale(contents, QStringLiteral("1"), day, lines, QStringLiteral("门店零售"));
    const auto row = [](const pos::XmlElement &e, const db::TableDef &t) {
        QVariantList values;
        for (int i = 0; i < t.columns.size(); ++i)
            values << pos::columnValue(t.columns.at(i), e.attributes.at(i).value).value_or(QVariant());
        return values;
    };
    pos::TransferDocument d;
    d.header = row(contents.children.at(0), pos::headerTableDef());
    for (const pos::XmlElement &item : contents.children.at(0).children)
        d.lines << row(item, pos::lineTableDef());
    return pos::originFactsOf(d).content;
}

// What a set holds after importing the first `count` sales of such a till file of `lines`
// lines a sale, dated `date` (headers, with the file's totals, and origins, under the till's
// own ids and numbers; no lines), written in two statements, so that a set can hold years of
// a till's sales in a moment. The origins keep the digest of the sales' lines as this
// program records them (`linesKept`), or none, as those recorded before lines were compared;
// and with `contentKept` the digest of all the sales store, as this program records it.
inline void insertImportedSales(db::Connection &conn, const QString &site, qint64 count,
                                int lines = 1, const QDate &date = QDate(2026, 12, 1),
                                bool linesKept = false, bool contentKept = false)
{
    const double je = 10.5 * lines;
    const QString ids =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
            .arg(count);
    const QString number =
        QStringLiteral("'XS-%1-' || i").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
    documents::LinesDigest digest;
    for (int hh = 1; hh <= lines; ++hh)
        digest.add(QStringLiteral("G%1").arg(hh), 3, 3.5, 10.5);
    db::runInWriteTransaction(conn, [&] {
        conn.execute(ids + QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, dwbm, ckbm, jsr,"
                                          " zy, je, sfje, xjyhbm) SELECT i, 4, %1, ?, 'C01',"
                                          " '01', 'E1', '门店零售', ?, ?, 'A1' FROM n")
                               .arg(number),
                     {date, je, je});
        const QString content = contentKept
                                    ? tillSaleContentDigest(
                                          date.toString(QStringLiteral("yyyy-MM-dd")), lines)
                                    : QStringLiteral("");
        conn.execute(ids + QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, mxzy, nrzy)"
                                          " SELECT ?, i, i, %1, ?, ? FROM n")
                               .arg(number),
                     {site, linesKept ? digest.result() : QStringLiteral(""), content});
        return true;
    });
}

} // namespace testsupport
