#pragma once

// What the tests of a till's data file share: a set that exports three documents into a
// folder of the test's own, and the documents as a set reads or keeps them.

#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/transfer_documents.h"

#include "db/schema.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace filetest {

using pos::TPosDataInExport;

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The documents of `where`, but for the export mark, which the source set sets after the
// export and the file carries as it was before.
inline QVector<pos::TransferDocument> documents(db::Connection &conn, const QString &where)
{
    QVector<pos::TransferDocument> docs = pos::readTransferDocuments(conn, where);
    const auto &columns = pos::headerTableDef().columns;
    const int flag = int(std::find_if(columns.begin(), columns.end(),
                                      [](const db::ColumnDef &c) {
                                          return c.name == QLatin1String("UpLoadFlag");
                                      })
                         - columns.begin());
    for (pos::TransferDocument &d : docs)
        d.header[flag] = QVariant();
    return docs;
}

// The documents as kept under `ids` and `numbers` (in order): the receiving set gives them
// ids of its own, and numbers that its own numbering would give next.
inline QVector<pos::TransferDocument> keptAs(QVector<pos::TransferDocument> docs,
                                      const QList<qint64> &ids, const QStringList &numbers)
{
    for (int i = 0; i < docs.size() && i < ids.size(); ++i) {
        docs[i].header[0] = ids.at(i);
        docs[i].header[2] = numbers.at(i);
        for (QVariantList &line : docs[i].lines)
            line[0] = ids.at(i);
    }
    return docs;
}

inline const QDateTime ExportTime(QDate(2026, 12, 1), QTime(15, 4, 5, 123));

// The numbers the documents of exportThree() are kept under in a set without documents.
inline const QStringList NumbersInAnEmptySet{QStringLiteral("XS-2026-12-01-1"),
                                      QStringLiteral("XS-2026-12-01-2"),
                                      QStringLiteral("XT-2026-12-01-1")};

class PosDataFileTest : public testsupport::AccountTest
{
protected:
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Two sales and a return exported from this set into `name`.
    QString exportThree(const QString &name = QStringLiteral("out.xml"))
    {
        postest::insertSale(conn(), 11);
        postest::insertSale(conn(), 12, 4, 1, QStringLiteral("含 & < > ' \" 的摘要"));
        postest::insertSale(conn(), 13, 5, 2);
        TPosDataInExport exporter(file(name));
        const auto r = exporter.ExportInvoices(conn(), QStringLiteral("S01"), ExportTime);
        EXPECT_EQ(r.documents, 3);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return file(name);
    }

    QTemporaryDir m_dir;
};

} // namespace filetest
