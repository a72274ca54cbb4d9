#pragma once

// Large till data files for the import benchmarks: cash sales of a till, as its export
// writes them, and the masters of the receiving set that they name.
#include "db/connection.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/integrity_code.h"
#include "support/till_file.h"

#include <QByteArray>
#include <QString>

namespace bench {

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
    for (qint64 id = 1;; ++id) {
        testsupport::addTillSale(contents, QString::number(id), QStringLiteral("2026-12-01"),
                                 lines, QStringLiteral("门店零售 第%1单").arg(id),
                                 [](int hh) { return QStringLiteral("第%1行").arg(hh); });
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
