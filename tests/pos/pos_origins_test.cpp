#include "pos/document_origins.h"
#include "pos/pos_data_file.h"
#include "pos/transfer_documents.h"

#include "db/account_template.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pos::TPosDataInExport;

const QDateTime ExportTime(QDate(2026, 12, 1), QTime(20, 0));

// The central set is the fixture's; tills are sets of their own that export data files.
class PosOrigins : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            postest::insertMasters(conn());
    }

    // Exports the unexported documents of `till` as site `site`; a copy of the file is kept
    // beside it before anything imports it.
    QString exportFrom(db::Connection &till, const QString &site)
    {
        const QString path = QDir(m_dir.path()).filePath(site + QStringLiteral(".xml"));
        TPosDataInExport exporter(path);
        EXPECT_GE(exporter.ExportInvoices(till, site, ExportTime).documents, 1);
        QFile::remove(path + QStringLiteral(".copy"));
        EXPECT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
        return path;
    }

    TPosDataInExport::ImportResult import(const QString &path)
    {
        TPosDataInExport importer(path);
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        return importer.ImportInvoices(conn());
    }

    // "id djbh zy" of every document of the central set, and whether each line belongs to
    // its header.
    QStringList central()
    {
        QStringList rows;
        QSqlQuery q = conn().exec(QStringLiteral(
            "SELECT p.id, p.djbh, p.zy, (SELECT count(*) FROM xsd l WHERE l.id = p.id) "
            "FROM prindx p ORDER BY p.id"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toLongLong())
                        .arg(q.value(1).toString(), q.value(2).toString())
                        .arg(q.value(3).toInt());
        return rows;
    }

    QTemporaryDir m_dir;
};

// Two tills number alike: their first sales share id, type, number and date. Both arrive,
// the second under a new id and number; a repeat of either file adds nothing.
TEST_F(PosOrigins, TwoTillsFirstSalesBothArriveByFileAndOnlyOnce)
{
    testsupport::AccountSet a;
    testsupport::AccountSet b;
    postest::insertSale(a.conn(), 1, 4, 2, QStringLiteral("一号收银台"));
    postest::insertSale(b.conn(), 1, 4, 1, QStringLiteral("二号收银台"));
    const QString fileA = exportFrom(a.conn(), QStringLiteral("MD01"));
    const QString fileB = exportFrom(b.conn(), QStringLiteral("MD02"));

    const auto first = import(fileA);
    EXPECT_EQ(first.inserted, 1);
    EXPECT_EQ(first.renumbered, QStringList());
    const auto second = import(fileB);
    EXPECT_EQ(second.inserted, 1);
    EXPECT_EQ(second.skipped, 0);
    EXPECT_EQ(second.renumbered, QStringList({QStringLiteral("XS-2026-12-01-1 → XS-2026-12-01-2")}));
    EXPECT_EQ(pos::renumberedMessage(second.renumbered),
              QStringLiteral("1 张单据的单据号在本账套中已被其他单据使用，已重新编号：\n"
                             "XS-2026-12-01-1 → XS-2026-12-01-2"));
    const QStringList both{QStringLiteral("1 XS-2026-12-01-1 一号收银台 2"),
                           QStringLiteral("2 XS-2026-12-01-2 二号收银台 1")};
    EXPECT_EQ(central(), both);

    // The files as they were before the import, once more: every origin is there.
    for (const QString &path : {fileA, fileB}) {
        const auto again = import(path + QStringLiteral(".copy"));
        EXPECT_EQ(again.inserted, 0) << path.toStdString();
        EXPECT_EQ(again.skipped, 1) << path.toStdString();
    }
    EXPECT_EQ(central(), both);

    // A later sale of the first till comes in alone, under the central set's next id.
    postest::insertSale(a.conn(), 2, 4, 1, QStringLiteral("一号收银台"));
    const auto later = import(exportFrom(a.conn(), QStringLiteral("MD01")));
    EXPECT_EQ(later.inserted, 1);
    // Its number XS-2026-12-01-2 is the second till's sale's here now: renumbered.
    EXPECT_EQ(later.renumbered, QStringList({QStringLiteral("XS-2026-12-01-2 → XS-2026-12-01-3")}));
    EXPECT_EQ(central().last(), QStringLiteral("3 XS-2026-12-01-3 一号收银台 1"));
}

// Documents a set received before it kept origins count as there when id, type, number and
// date match; documents it saved after the upgrade never stand in for an arriving one.
TEST_F(PosOrigins, DocumentsFromBeforeTheUpgradeCountAsTheirOrigin)
{
    testsupport::AccountSet old(testsupport::AccountSet::Made::Version4);
    postest::insertSale(old.conn(), 1, 4, 2, QStringLiteral("升级前导入"));
    db::upgradeAccountSchema(old.conn());
    postest::insertMasters(old.conn());
    // The set's own sale after the upgrade, under the number a till will also send.
    postest::insertSale(old.conn(), 2, 4, 1, QStringLiteral("总部自己的销售"));

    testsupport::AccountSet till;
    postest::insertSale(till.conn(), 1, 4, 2, QStringLiteral("升级前导入"));
    postest::insertSale(till.conn(), 2, 4, 1, QStringLiteral("收银台的销售"));
    TPosDataInExport importer(exportFrom(till.conn(), QStringLiteral("MD01")));
    ASSERT_TRUE(importer.VerifyDataFile().passed);
    const auto r = importer.ImportInvoices(old.conn());
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.renumbered, QStringList({QStringLiteral("XS-2026-12-01-2 → XS-2026-12-01-3")}));
    EXPECT_EQ(old.conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 3);
    EXPECT_EQ(old.conn().scalar(QStringLiteral("SELECT zy FROM prindx WHERE id = 3")).toString(),
              QStringLiteral("收银台的销售"));
}

} // namespace
