#pragma once

// The set-up of the exchange tests: sets that export, import and upload to each other.
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_library.h"
#include "pos/exchange/sync_settings.h"

#include "db/schema.h"
#include "documents/received_documents.h"
#include "pos_test_documents.h"
#include "support/account_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace postest {

using pos::TPosDataInExport;

inline const QDateTime ExchangeTime(QDate(2026, 12, 1), QTime(20, 0));

// Sets that pass on what they received: tills that exchange by file or upload, a shop set
// that imports its tills' files and passes them on, an office or central set that takes
// from all of them. The fixture's set is the office; every set holds the tills' masters.
class ExchangeTest : public testsupport::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (!IsSkipped())
            postest::insertMasters(conn());
    }

    // A set of its own with the tills' masters.
    std::unique_ptr<testsupport::AccountSet> newSet()
    {
        auto set = std::make_unique<testsupport::AccountSet>();
        postest::insertMasters(set->conn());
        return set;
    }

    // Exports what `from` has not uploaded as site `site`, into a file of its own.
    QString exportFrom(db::Connection &from, const QString &site)
    {
        const QString path =
            QDir(m_dir.path()).filePath(QStringLiteral("%1-%2.xml").arg(site).arg(++m_files));
        TPosDataInExport exporter(path);
        const auto r = exporter.ExportInvoices(from, site, ExchangeTime);
        EXPECT_EQ(r.error.toStdString(), "");
        EXPECT_GE(r.documents, 1);
        return path;
    }

    // Imports `path` into `to`, whose own site is `ownSite`.
    TPosDataInExport::ImportResult importInto(db::Connection &to, const QString &ownSite,
                                              const QString &path)
    {
        TPosDataInExport importer(path);
        importer.setOwnSite(ownSite);
        const auto v = importer.VerifyDataFile();
        EXPECT_TRUE(v.passed) << v.message.toStdString();
        const auto r = importer.ImportInvoices(to);
        EXPECT_EQ(r.refused.toStdString(), "");
        return r;
    }

    // Uploads the unsent sales of `from`, site `site`, to `to` through the sync library; the
    // last text it reported.
    QString upload(db::Connection &from, const QString &site, db::Connection &to)
    {
        pos::SyncLibrary library(QStringLiteral(JXC_SYNC_LIBRARY_DIR),
                                 pos::syncLibrarySettings(from, to, site));
        EXPECT_TRUE(library.isLoaded()) << library.error().toStdString();
        QString last;
        EXPECT_TRUE(library.uploadSales([&](const QString &text, int) { last = text; }))
            << library.lastError().toStdString();
        return last;
    }

    // What a delivery stored, passed over as held, and told a person to look at (the lines
    // of pos::attentionMessage), whichever way it went.
    struct Delivered
    {
        int inserted = 0, skipped = 0;
        QStringList attention;
    };
    // Delivers what `from` has for `to` as site `site`: by a file it exports and `to`
    // imports (as site BG01), or by an upload.
    Delivered deliver(bool byUpload, db::Connection &from, const QString &site,
                      db::Connection &to)
    {
        Delivered d;
        if (!byUpload) {
            const auto r = importInto(to, QStringLiteral("BG01"), exportFrom(from, site));
            d.inserted = r.inserted;
            d.skipped = r.skipped;
            const QString attention = pos::attentionMessage(
                {r.inserted, r.skipped, {}, {}, r.conflicts, r.unmatchedReversals, r.passedOver,
                 r.otherSets});
            if (!attention.isEmpty())
                d.attention = attention.split(QLatin1Char('\n'));
            return d;
        }
        // "上传完成 n 张单据[, 已有而跳过 m 张]", what to look at, what was renumbered; or
        // that it had nothing to send.
        QStringList said = upload(from, site, to).split(QLatin1Char('\n'));
        if (said == QStringList(QStringLiteral("没有需要上传的销售数据")))
            return d;
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("^上传完成 (\\d+) 张单据(?:, 已有而跳过 (\\d+) 张)?$"))
                .match(said.value(0));
        EXPECT_TRUE(counts.hasMatch()) << said.value(0).toStdString();
        d.inserted = counts.captured(1).toInt();
        d.skipped = counts.captured(2).toInt();
        said.removeFirst();
        const int renumbered = int(
            said.indexOf(QRegularExpression(QStringLiteral("\\d+ 张单据按本账套的单据编号重新编号："))));
        d.attention = renumbered < 0 ? said : said.mid(0, renumbered);
        return d;
    }

    // The same file once more, as a copy kept before its import stamped it.
    QString copyOf(const QString &path)
    {
        const QString copy = path + QStringLiteral(".copy.xml");
        EXPECT_TRUE(QFile::copy(path, copy));
        return copy;
    }

    // A set that holds a copy of a sale with the first origin `origin` claims, but other
    // content (one line instead of two): its files pass that origin on.
    std::unique_ptr<testsupport::AccountSet> forgerOf(const documents::DocumentOrigin &origin,
                                                      const QString &zy)
    {
        auto forger = newSet();
        postest::insertSale(forger->conn(), 1, 4, 1, zy);
        forger->conn().execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id, ydjbh, ztid)"
                                              " VALUES (?, ?, 1, ?, ?)"),
                               {origin.site, origin.id, origin.number, origin.set});
        return forger;
    }

    // A red reversal of the till's document numbered `number` there, saved as id `id`.
    static void tillReversal(db::Connection &till, qint64 id, const QString &number,
                             const QString &zy)
    {
        postest::insertSale(till, id, 4, 2, zy);
        till.execute(QStringLiteral("UPDATE prindx SET djbh = ?, hcbz = 1, hcd = 1, je = -je,"
                                    " sfje = -sfje WHERE id = ?"),
                     {number, id});
        till.execute(QStringLiteral("UPDATE xsd SET sl = -sl, je = -je, zkje = -zkje,"
                                    " hsje = -hsje WHERE id = ?"),
                     {id});
    }

    // "summary number reversed-flag reversal-flag" per document, in id order.
    static QStringList reversalMarks(db::Connection &conn)
    {
        QStringList rows;
        db::Rows q = conn.exec(QStringLiteral("SELECT zy, djbh, hcbz, hcd FROM prindx ORDER BY id"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3%4")
                        .arg(q.value(0).toString(), q.value(1).toString())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt());
        return rows;
    }

    static int logged(db::Connection &conn, const QString &part)
    {
        return conn.scalar(QStringLiteral("SELECT count(*) FROM sjlog WHERE title LIKE ?"),
                           {QStringLiteral("%") + part + QStringLiteral("%")})
            .toInt();
    }

    // "summary ×copies" per summary: a set that holds each sale once shows ×1 throughout.
    static QStringList held(db::Connection &conn)
    {
        QStringList rows;
        db::Rows q = conn.exec(
            QStringLiteral("SELECT zy, count(*) FROM prindx GROUP BY zy ORDER BY zy"));
        while (q.next())
            rows << QStringLiteral("%1 ×%2").arg(q.value(0).toString()).arg(q.value(1).toInt());
        return rows;
    }

    // A copy of the file `path` in a file of its own: as it was exported, or (`wholeReading`)
    // the same document not in the export's layout (two blanks before the first attribute,
    // signed again), which the import reads whole.
    QString layoutCopy(const QString &path, bool wholeReading)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray exported = f.readAll();
        const QByteArray bytes = wholeReading
                                     ? postest::resignedBytes(QByteArray(exported).replace(
                                           "<Invoice id=", "<Invoice  id="))
                                     : exported;
        EXPECT_EQ(bytes != exported, wholeReading);
        const QString copy = QDir(m_dir.path()).filePath(QStringLiteral("layout-%1.xml").arg(++m_files));
        QFile out(copy);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return copy;
    }

    // Every row of every table of the set, as "table: values", in the order of all their
    // values: two sets that stored the same documents alike show the same rows. But the
    // operation log's times (when it was written) and the set's life (when it began).
    static QStringList everyRow(db::Connection &conn)
    {
        QStringList rows;
        for (const db::TableDef &t : db::accountTables()) {
            QStringList columns;
            QVector<const db::ColumnDef *> kept;
            for (const db::ColumnDef &c : t.columns) {
                if (c.kind == db::ColumnKind::DateTime)
                    continue;
                columns << c.name;
                kept << &c;
            }
            if (columns.isEmpty())
                continue;
            const QString list = columns.join(QLatin1String(", "));
            db::Rows q = conn.exec(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(list, t.name));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < kept.size(); ++i) {
                    const QVariant v = pos::normalizedValue(*kept.at(i), q.value(i));
                    values << (v.isNull() ? QStringLiteral("NULL") : pos::columnText(*kept.at(i), v));
                }
                rows << t.name + QStringLiteral(": ") + values.join(QLatin1String(" | "));
            }
        }
        return rows;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace postest
