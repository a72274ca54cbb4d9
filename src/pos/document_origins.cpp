#include "pos/document_origins.h"

#include "core/bill_numbering.h"
#include "db/connection.h"
#include "db/schema.h"

#include <QHash>
#include <QSqlQuery>

namespace pos {

namespace {

// Positions of the prindx columns the origin logic reads and rewrites.
int headerColumn(const QString &name)
{
    const db::TableDef &t = headerTableDef();
    for (int i = 0; i < t.columns.size(); ++i) {
        if (t.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString insertSql(const db::TableDef &t, const QString &table)
{
    QStringList names, marks;
    for (const db::ColumnDef &c : t.columns) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

} // namespace

OriginImport insertByOrigin(db::Connection &conn, const QString &siteId,
                            const QVector<TransferDocument> &docs,
                            const std::function<void(int)> &afterEach)
{
    // A site without a number (a file of an older till) is the site '': never NULL.
    const QString site = siteId.isEmpty() ? QStringLiteral("") : siteId;
    const int cDjbh = headerColumn(QStringLiteral("djbh"));
    const int cRq = headerColumn(QStringLiteral("rq"));
    const int cHcd = headerColumn(QStringLiteral("hcd"));
    const QString headerInsert = insertSql(headerTableDef(), QStringLiteral("prindx"));
    const qint64 legacyBound = conn.scalar(QStringLiteral(
        "SELECT id FROM djly WHERE zdbh = '' AND yid = 0")).toLongLong();

    OriginImport result;
    // Numbers given anew in this import, by type and old number: a reversal that comes
    // with its document takes the document's new number.
    QHash<QString, QString> newNumbers;
    for (int i = 0; i < docs.size(); ++i) {
        const TransferDocument &d = docs.at(i);
        const QString djbh = d.header.at(cDjbh).toString();
        const QDate rq = d.header.at(cRq).toDate();
        qint64 localId = 0;

        const QVariant known = conn.scalar(
            QStringLiteral("SELECT id FROM djly WHERE zdbh = ? AND yid = ?"), {site, d.id()});
        if (!known.isNull()) {
            localId = known.toLongLong();
        } else if (d.id() <= legacyBound) {
            const QVariant legacy = conn.scalar(
                QStringLiteral("SELECT p.id FROM prindx p WHERE p.id = ? AND p.djlx = ? "
                               "AND p.djbh = ? AND p.rq = ? AND NOT EXISTS "
                               "(SELECT 1 FROM djly o WHERE o.id = p.id AND o.zdbh <> '')"),
                {d.id(), d.djlx(), djbh, rq});
            if (!legacy.isNull())
                localId = legacy.toLongLong();
        }
        if (localId != 0) {
            ++result.present;
            result.localIds << localId;
            if (afterEach)
                afterEach(i);
            continue;
        }

        QVariantList header = d.header;
        localId = core::NextBillId(conn);
        header[0] = localId;
        const QString key = QString::number(d.djlx()) + QLatin1Char('/') + djbh;
        const bool reversal = d.header.at(cHcd).toLongLong() != 0;
        if (reversal) {
            if (newNumbers.contains(key))
                header[cDjbh] = newNumbers.value(key);
        } else if (!conn.scalar(QStringLiteral("SELECT id FROM prindx WHERE djlx = ? AND djbh = ? "
                                               "AND hcd = 0"),
                                {d.djlx(), djbh})
                        .isNull()) {
            const QString fresh = core::NewBillNo(conn, d.djlx(), rq);
            header[cDjbh] = fresh;
            newNumbers.insert(key, fresh);
            result.renumbered << djbh + QStringLiteral(" → ") + fresh;
        }
        conn.execute(headerInsert, header);
        const QString lineInsert = insertSql(lineTableDef(), lineTableOf(d.djlx()));
        for (QVariantList line : d.lines) {
            line[0] = localId;
            conn.execute(lineInsert, line);
        }
        conn.execute(QStringLiteral("INSERT INTO djly (zdbh, yid, id) VALUES (?, ?, ?)"),
                     {site, d.id(), localId});
        ++result.inserted;
        result.localIds << localId;
        if (afterEach)
            afterEach(i);
    }
    return result;
}

QString renumberedMessage(const QStringList &renumbered)
{
    if (renumbered.isEmpty())
        return {};
    return QStringLiteral("%1 张单据的单据号在本账套中已被其他单据使用，已重新编号：\n%2")
        .arg(renumbered.size())
        .arg(renumbered.join(QLatin1Char('\n')));
}

} // namespace pos
