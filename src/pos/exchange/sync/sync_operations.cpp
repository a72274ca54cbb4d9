#include "pos/exchange/sync/sync_operations.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "pos/exchange/chunked_origin_store.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include <memory>

#include <QStringList>
#include <QVector>

namespace possync {

namespace {

struct MasterTable
{
    const char *table;
    QStringList key;
    QStringList siteOwned;  // running balances and marks of the site itself
};

struct Rows
{
    QVector<const db::ColumnDef *> columns;
    QVector<QVariantList> values;
};

Rows readCentral(db::Connection &central, const MasterTable &m)
{
    const db::TableDef &def = *db::findAccountTable(QString::fromLatin1(m.table));
    Rows rows;
    QStringList names;
    for (const db::ColumnDef &c : def.columns) {
        if (m.siteOwned.contains(c.name, Qt::CaseInsensitive))
            continue;
        rows.columns << &c;
        names << c.name;
    }
    db::Rows q = central.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(names.join(QLatin1String(", ")), def.name,
                                        m.key.join(QLatin1String(", "))));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rows.columns.size(); ++i)
            row << pos::normalizedValue(*rows.columns.at(i), q.value(i));
        rows.values << row;
    }
    return rows;
}

void download(db::Connection &site, db::Connection &central, const QVector<MasterTable> &tables,
              const QString &what, const Progress &progress)
{
    progress(QStringLiteral("正在读取%1...").arg(what), 0);
    QVector<Rows> all;
    int total = 0;
    for (const MasterTable &m : tables) {
        all << readCentral(central, m);
        total += all.back().values.size();
    }

    db::runInWriteTransaction(site, [&] {
        int done = 0;
        for (int t = 0; t < tables.size(); ++t) {
            const MasterTable &m = tables.at(t);
            const Rows &rows = all.at(t);
            QStringList sets, keys, names, marks;
            QVector<int> setIndex, keyIndex;
            for (int i = 0; i < rows.columns.size(); ++i) {
                const QString name = rows.columns.at(i)->name;
                names << name;
                marks << QStringLiteral("?");
                if (m.key.contains(name)) {
                    keys << name + QStringLiteral(" = ?");
                    keyIndex << i;
                } else {
                    sets << name + QStringLiteral(" = ?");
                    setIndex << i;
                }
            }
            const QString table = QString::fromLatin1(m.table);
            const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                       .arg(table, sets.join(QLatin1String(", ")),
                                            keys.join(QLatin1String(" AND ")));
            const QString exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                       .arg(table, keys.join(QLatin1String(" AND ")));
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, names.join(QLatin1String(", ")),
                                            marks.join(QLatin1String(", ")));
            for (const QVariantList &row : rows.values) {
                QVariantList keyValues;
                for (int i : keyIndex)
                    keyValues << row.at(i);
                if (site.scalar(exists, keyValues).toInt() > 0) {
                    if (!sets.isEmpty()) {
                        QVariantList params;
                        for (int i : setIndex)
                            params << row.at(i);
                        site.execute(update, params + keyValues);
                    }
                } else {
                    site.execute(insert, row);
                }
                ++done;
                if (done % 50 == 0 || done == total)
                    progress(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total),
                             total ? done * 100 / total : 100);
            }
        }
        return true;
    });
    progress(QStringLiteral("%1完成").arg(what), 100);
}

} // namespace

void downloadGoods(db::Connection &site, db::Connection &central, const Progress &progress)
{
    download(site, central,
             {{"spbm",
               {QStringLiteral("spbm")},
               {QStringLiteral("qckcsl"), QStringLiteral("qckcje"), QStringLiteral("qccbjj"),
                QStringLiteral("kcsl"), QStringLiteral("kcje"), QStringLiteral("cbjj"),
                QStringLiteral("tjbz")}}},
             QStringLiteral("商品"), progress);
}

void downloadEmployees(db::Connection &site, db::Connection &central, const Progress &progress)
{
    download(site, central,
             {{"ygbm", {QStringLiteral("YGBM")}, {QStringLiteral("sl"), QStringLiteral("je")}}},
             QStringLiteral("员工"), progress);
}

void downloadMembers(db::Connection &site, db::Connection &central, const Progress &progress)
{
    download(site, central,
             {{"hyk", {QStringLiteral("kh")},
               {QStringLiteral("ljje"), QStringLiteral("scje"), QStringLiteral("scrq")}},
              {"ckbm", {QStringLiteral("ckbm")}, {QStringLiteral("sl")}},
              {"xjyhbm", {QStringLiteral("bm")}, {QStringLiteral("qcye"), QStringLiteral("qmye")}},
              {"czyxx", {QStringLiteral("id")}, {QStringLiteral("je")}},
              {"UserPromis", {QStringLiteral("UserID"), QStringLiteral("PromiseID")}, {}}},
             QStringLiteral("会员、仓库、账户和登录"), progress);
}

int uploadSales(db::Connection &site, db::Connection &central, const QString &siteId,
                const Progress &progress, int chunkDocuments)
{
    progress(QStringLiteral("正在准备销售数据..."), 0);
    pos::queueSalesForUpload(site);
    const QVector<pos::TransferDocument> docs = pos::readTransferDocuments(
        site, QStringLiteral("id IN (SELECT id FROM xiaoshouzb WHERE UpLoadFlag = 0)"));
    if (docs.isEmpty()) {
        progress(QStringLiteral("没有需要上传的销售数据"), 100);
        return 0;
    }

    // Each document checked as a data file's documents are, with the same refusals, before
    // anything is sent: a value no file could carry (a text beyond its width, a number that
    // is not finite or out of range), a date, lines that are not its own, amounts that
    // disagree. What the till's database holds is no more trusted than what a file holds.
    for (const pos::TransferDocument &d : docs) {
        if (const QString problem = pos::documentProblem(d); !problem.isEmpty())
            throw UploadRefused(problem);
    }

    const int total = docs.size();
    int sent = 0;
    pos::ChunkedOriginStore store(central, siteId.trimmed(), chunkDocuments);
    // Each chunk is marked sent here once committed there: its commit waits for the disk.
    store.setEachChunkDurable();
    // The codes against the central set inside each chunk's transaction, before it stores
    // anything: a refusal rolls the chunk back whole.
    store.setCheck([&central]() -> pos::ChunkedOriginStore::Check {
        auto known = std::make_shared<pos::KnownCodes>();
        return [&central, known](pos::TransferDocument &d) {
            return pos::codesProblem(central, d, *known);
        };
    });
    store.setAfterDocument([&](int i) {
        progress(QStringLiteral("上传销售单据 %1/%2").arg(i + 1).arg(total), (i + 1) * 90 / total);
    });
    store.setAfterChunk([&](const QVector<pos::TransferDocument> &chunk, int) {
        sent += chunk.size();
        progress(QStringLiteral("服务器已保存 %1/%2, 正在标记已上传的单据...").arg(sent).arg(total),
                 sent * 90 / total);
        // The central set holds every document of the chunk under its origin now, safe on
        // its disk: each is marked. A till that stops before this sends the chunk again, which the central
        // set finds there and does not store twice.
        db::runInWriteTransaction(site, [&] {
            for (const pos::TransferDocument &d : chunk)
                site.execute(QStringLiteral("UPDATE xiaoshouzb SET UpLoadFlag = 1 WHERE id = ?"),
                             {d.id()});
            return true;
        });
    });
    for (const pos::TransferDocument &d : docs) {
        if (const QString refused = store.add(d); !refused.isEmpty())
            throw UploadRefused(refused);
    }
    if (const QString refused = store.finish(); !refused.isEmpty())
        throw UploadRefused(refused);

    // What was stored, and apart what the central set held already: an upload that stored
    // nothing says so.
    const pos::OriginImport &result = store.result();
    QString done = QStringLiteral("上传完成 %1 张单据").arg(result.inserted);
    if (result.present > 0)
        done += QStringLiteral(", 已有而跳过 %1 张").arg(result.present);
    for (const QString &more : {pos::attentionMessage(result),
                                pos::renumberedMessage(result.renumbered)}) {
        if (!more.isEmpty())
            done += QLatin1Char('\n') + more;
    }
    progress(done, 100);
    return total;
}

} // namespace possync
