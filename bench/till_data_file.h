#pragma once

// Large till data files for the import benchmarks: cash sales of a till, as its export
// writes them, and the masters of the receiving set that they name.
#include "db/connection.h"
#include "db/schema.h"
#include "pos/data_file_xml.h"
#include "pos/integrity_code.h"
#include "pos/transfer_documents.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace bench {

// Attributes of a row: every column of `table`, empty unless `values` names it.
inline void addTillRow(pos::XmlElement &parent, const QString &name, const db::TableDef &table,
                       const QHash<QString, QString> &values)
{
    pos::XmlElement &e = parent.add(name);
    for (const db::ColumnDef &c : table.columns)
        e.attributes.append({c.name, values.value(c.name.toLower())});
}

// A file of till `site`'s cash sales of `lines` lines each (at most 3), of about `bytes`,
// or of `documents` sales when that is not 0.
inline QByteArray tillDataFile(qint64 bytes, qint64 documents = 0, int lines = 3,
                               const QString &site = QStringLiteral("S01"))
{
    pos::XmlElement root(QStringLiteral("POSDATA"));
    pos::XmlElement &info = root.add(QStringLiteral("Info"));
    info.add(QStringLiteral("CreateDate"), QStringLiteral("2026-12-01"));
    info.add(QStringLiteral("SiteID"), site);
    info.add(QStringLiteral("Completed"), QStringLiteral("False"));
    root.add(QStringLiteral("Contents"));
    pos::XmlElement &contents = *root.child(QStringLiteral("Contents"));
    // One document's share of the file, measured on the first.
    const qint64 overhead = pos::writeXmlDocument(root).size();
    qint64 perDocument = 0;
    const QString je = QString::number(10.5 * lines);
    for (qint64 id = 1;; ++id) {
        addTillRow(contents, QStringLiteral("Invoice"), pos::headerTableDef(),
                   {{"id", QString::number(id)},
                    {"djlx", "4"},
                    {"djbh", QStringLiteral("XS-2026-12-01-%1").arg(id)},
                    {"rq", "2026-12-01"},
                    {"dwbm", "C01"},
                    {"ckbm", "01"},
                    {"jsr", "E1"},
                    {"zy", QStringLiteral("门店零售 第%1单").arg(id)},
                    {"je", je},
                    {"sfje", je},
                    {"ye", "0"},
                    {"xjyhbm", "A1"},
                    {"zdr", QStringLiteral("收银员")},
                    {"djgs", QStringLiteral("自定义")}});
        pos::XmlElement &invoice = contents.children.back();
        for (int hh = 1; hh <= lines; ++hh)
            addTillRow(invoice, QStringLiteral("Item"), pos::lineTableDef(),
                       {{"id", QString::number(id)},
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
                        {"bz", QStringLiteral("第%1行").arg(hh)},
                        {"cbjj", "2.25"}});
        if (id == 1)
            perDocument = pos::writeXmlDocument(root).size() - overhead;
        if (documents > 0 ? id >= documents : id * perDocument >= bytes)
            break;
    }
    // `info` moved when Contents was added.
    const QByteArray code = pos::integrityCode(pos::writeXmlDocument(root), pos::DefaultIntegrityKey);
    root.child(QStringLiteral("Info"))->add(QStringLiteral("Hase"), QString::fromLatin1(code));
    return pos::writeXmlDocument(root);
}

// The partner, warehouse, handler, account and goods the sales name: the import looks every
// code up.
inline void insertTillMasters(db::Connection &conn)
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

} // namespace bench
