#include "documents/document_store.h"

#include "db/connection.h"
#include "db/folded_key.h"
#include "db/schema.h"
#include "documents/document_tables.h"
#include "documents/received_documents.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <map>
#include <mutex>

// The reading of document rows: a document's header and lines into their typed members, the
// goods its lines name, where a received one came from.
namespace documents {

using detail::lowerCaseNames;
using detail::tableDef;

namespace {

const QStringList TypedHeaderColumns{
    "id", "djlx", "djbh", "rq", "dwbm", "ckbm", "bmbm", "jsr", "xjyhbm", "zy", "je", "sfje",
    "ye", "zdr", "djgs", "hcbz", "hcd",
    // empty slots of the ledgers' queries
    "hh", "dj"};
const QStringList TypedLineColumns{
    "id", "hh", "spbm", "ph", "scrq", "sl", "dj", "je", "zk", "zkdj", "zkje", "sll", "sj",
    "hsdj", "hsje", "bz", "kpje", "cbjj", "yyid", "yyhh"};

// Where the typed columns stand in a result (-1 for one it lacks) and which other columns
// it has, found once per statement: the rows are then read by column number. Field names
// compare in lower case: the server reports them so, SQLite as created.
struct ResultColumns
{
    QVector<int> typed;
    QVector<QPair<int, QString>> extras;  // column number and lower-case name
};

ResultColumns resultColumns(const QStringList &names, const QStringList &typed)
{
    ResultColumns c;
    c.typed.fill(-1, typed.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i).toLower();
        const int t = typed.indexOf(name);
        if (t >= 0)
            c.typed[t] = i;
        else
            c.extras.append({i, name});
    }
    std::sort(c.extras.begin(), c.extras.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) {
                  return a.second < b.second;
              });
    return c;
}

// A document's read of `table`: every column of the schema's by name (the opened set has
// them all), and where its typed columns stand among them, made once per table.
struct TableRead
{
    QString select;  // "SELECT <columns> FROM <table>"
    ResultColumns columns;
};

const TableRead &tableRead(const db::TableDef &table, const QStringList &typed)
{
    static std::mutex guard;
    static std::map<std::pair<const db::TableDef *, const QStringList *>, TableRead> made;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = made.find({&table, &typed});
    if (it == made.end()) {
        const QStringList names = lowerCaseNames(table);
        it = made.emplace(std::make_pair(&table, &typed),
                          TableRead{QStringLiteral("SELECT %1 FROM %2")
                                        .arg(names.join(QStringLiteral(", ")), table.name),
                                    resultColumns(names, typed)})
                 .first;
    }
    return it->second;
}

// One row of a result as read through its ResultColumns.
class RowReader
{
public:
    RowReader(const db::KeptRows &rows, const ResultColumns &columns)
        : m_rows(rows), m_columns(columns)
    {}
    // The value of typed column `t` (its index in the typed list); invalid when absent.
    QVariant value(int t) const
    {
        const int i = m_columns.typed.at(t);
        return i < 0 ? QVariant() : m_rows.value(i);
    }
    QString text(int t) const
    {
        const int i = m_columns.typed.at(t);
        return i < 0 ? QString() : m_rows.toString(i);
    }
    double number(int t) const
    {
        const int i = m_columns.typed.at(t);
        return i < 0 ? 0.0 : m_rows.toDouble(i);
    }
    // Columns not held by a typed member go into `extra` (lower-case names), added in the
    // order of their names, each at the end of the map.
    QVariantMap extras() const
    {
        QVariantMap m;
        for (const auto &[i, name] : m_columns.extras)
            m.insert(m.cend(), name, m_rows.value(i));
        return m;
    }

private:
    const db::KeptRows &m_rows;
    const ResultColumns &m_columns;
};

DocumentHeader headerOf(const RowReader &r)
{
    // Indexes into TypedHeaderColumns.
    enum { Id, Djlx, Djbh, Rq, Dwbm, Ckbm, Bmbm, Jsr, Xjyhbm, Zy, Je, Sfje, Ye, Zdr, Djgs,
           Hcbz, Hcd };
    DocumentHeader h;
    h.id = r.value(Id).toLongLong();
    h.djlx = r.value(Djlx).toInt();
    h.djbh = r.text(Djbh);
    h.rq = r.value(Rq).toDate();
    h.dwbm = r.text(Dwbm);
    h.ckbm = r.text(Ckbm);
    h.bmbm = r.text(Bmbm);
    h.jsr = r.text(Jsr);
    h.xjyhbm = r.text(Xjyhbm);
    h.zy = r.text(Zy);
    h.je = r.number(Je);
    h.sfje = r.number(Sfje);
    h.ye = r.number(Ye);
    h.zdr = r.text(Zdr);
    h.djgs = r.text(Djgs);
    h.hcbz = r.value(Hcbz).toInt() != 0;
    h.hcd = r.value(Hcd).toInt() != 0;
    h.extra = r.extras();
    return h;
}

DocumentLine lineOf(const RowReader &r)
{
    // Indexes into TypedLineColumns.
    enum { Id, Hh, Spbm, Ph, Scrq, Sl, Dj, Je, Zk, Zkdj, Zkje, Sll, Sj, Hsdj, Hsje, Bz, Kpje,
           Cbjj, Yyid, Yyhh };
    DocumentLine l;
    l.hh = r.value(Hh).toInt();
    l.spbm = r.text(Spbm);
    l.ph = r.text(Ph);
    l.scrq = r.value(Scrq).toDate();
    l.sl = r.number(Sl);
    l.dj = r.number(Dj);
    l.je = r.number(Je);
    l.zk = r.number(Zk);
    l.zkdj = r.number(Zkdj);
    l.zkje = r.number(Zkje);
    l.sll = r.number(Sll);
    l.sj = r.number(Sj);
    l.hsdj = r.number(Hsdj);
    l.hsje = r.number(Hsje);
    l.bz = r.text(Bz);
    l.kpje = r.number(Kpje);
    l.cbjj = r.number(Cbjj);
    l.yyid = r.value(Yyid).toLongLong();
    l.yyhh = r.value(Yyhh).toInt();
    l.extra = r.extras();
    return l;
}
} // namespace

std::optional<DocumentHeader> loadHeader(db::Connection &conn, qint64 id,
                                        const QString &headerTable)
{
    // Kept statements: opening one document after another costs one round trip each.
    const TableRead &read = tableRead(tableDef(headerTable), TypedHeaderColumns);
    db::KeptRows rows = conn.rows(read.select + QStringLiteral(" WHERE id = ?"), {id});
    if (!rows.next())
        return std::nullopt;
    return headerOf(RowReader(rows, read.columns));
}

QVector<DocumentLine> loadLines(db::Connection &conn, qint64 id, const QString &lineTable)
{
    QVector<DocumentLine> lines;
    if (lineTable.isEmpty())
        return lines;
    // The table name comes from the type's policy, never from input.
    const TableRead &read = tableRead(tableDef(lineTable), TypedLineColumns);
    db::KeptRows rows = conn.rows(read.select + QStringLiteral(" WHERE id = ? ORDER BY hh"), {id});
    while (rows.next())
        lines << lineOf(RowReader(rows, read.columns));
    return lines;
}

namespace {

// A line table's read joined with the goods each line names: the line's columns as
// tableRead gives them, then the goods' describing columns (null where no goods has the code).
const TableRead &joinedLineRead(const db::TableDef &table)
{
    static std::mutex guard;
    static std::map<const db::TableDef *, TableRead> made;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = made.find(&table);
    if (it == made.end()) {
        const QStringList names = lowerCaseNames(table);
        QStringList selected;
        for (const QString &name : names)
            selected << QStringLiteral("l.") + name;
        for (const char *goods : {"spbm", "spmc", "spgg", "spxh", "spcd", "jbdw", "zdsj"})
            selected << QStringLiteral("g.") + QLatin1String(goods);
        it = made.emplace(&table, TableRead{QStringLiteral("SELECT %1 FROM %2 l LEFT JOIN spbm g"
                                                           " ON g.spbm = l.spbm")
                                                .arg(selected.join(QStringLiteral(", ")), table.name),
                                            resultColumns(names, TypedLineColumns)})
                 .first;
    }
    return it->second;
}

} // namespace

bool loadLinesWithGoods(db::Connection &conn, Document &doc, const QString &lineTable)
{
    if (lineTable.isEmpty())
        return true;
    const db::TableDef &table = tableDef(lineTable);
    if (!table.column(QStringLiteral("spbm"))) {
        doc.lines = loadLines(conn, doc.header.id, lineTable);
        return true;
    }
    const TableRead &read = joinedLineRead(table);
    const int goodsAt = int(table.columns.size());
    db::KeptRows rows = conn.rows(read.select + QStringLiteral(" WHERE l.id = ? ORDER BY l.hh"),
                                  {doc.header.id});
    // The goods codes taken so far, as the goods rows spell them: a document names a
    // handful of goods, each on several lines, told apart here by comparing the texts; the
    // cache's folded hash is asked only beyond the first FewCodes.
    constexpr int FewCodes = 32;
    QVarLengthArray<QString, FewCodes> taken;
    bool allFound = true;
    while (rows.next()) {
        doc.lines << lineOf(RowReader(rows, read.columns));
        const QString spbm = rows.toString(goodsAt);
        if (spbm.isNull()) {
            allFound = allFound && doc.lines.constLast().spbm.isEmpty();
            continue;
        }
        if (std::find(taken.cbegin(), taken.cend(), spbm) != taken.cend())
            continue;
        if (taken.size() < FewCodes)
            taken.append(spbm);
        else if (doc.goods.contains(spbm))
            continue;
        doc.goods.insert(GoodsInfo{spbm, rows.toString(goodsAt + 1), rows.toString(goodsAt + 2),
                                   rows.toString(goodsAt + 3), rows.toString(goodsAt + 4),
                                   rows.toString(goodsAt + 5), rows.toDouble(goodsAt + 6)});
    }
    return allFound;
}

std::optional<Document> loadDocument(db::Connection &conn, qint64 id, const QString &lineTable,
                                     const QString &headerTable)
{
    std::optional<DocumentHeader> header = loadHeader(conn, id, headerTable);
    if (!header)
        return std::nullopt;
    Document doc;
    doc.header = std::move(*header);
    doc.lines = loadLines(conn, id, lineTable);
    return doc;
}

std::optional<int> documentType(db::Connection &conn, qint64 id)
{
    const QVariant v = conn.scalar(QStringLiteral("SELECT djlx FROM prindx WHERE id = ?"), {id});
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

std::optional<qint64> neighbourId(db::Connection &conn, const char *table, int type, qint64 id,
                                  bool after)
{
    const QVariant v = conn.scalar(
        QStringLiteral("SELECT %1(id) FROM %2 WHERE djlx = ? AND id %3 ?")
            .arg(after ? QStringLiteral("min") : QStringLiteral("max"),
                 QString::fromLatin1(table), after ? QStringLiteral(">") : QStringLiteral("<")),
        {type, id});
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

bool importedFromTill(db::Connection &conn, qint64 id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM prindx p WHERE p.id = ? AND ")
                           + importedDocument(QStringLiteral("p.id")),
                       {id})
        .isNull() == false;
}

QString originText(const QString &site, const QString &number)
{
    // A till without a site number sent its files before sites were numbered.
    const QString from = site.trimmed().isEmpty() ? QStringLiteral("收银台") : site.trimmed();
    return number.trimmed().isEmpty() ? from : from + QLatin1Char(' ') + number.trimmed();
}

QString documentOrigin(db::Connection &conn, qint64 id)
{
    const QVariantList row = conn.firstRow(
        QStringLiteral("SELECT o.zdbh, o.ydjbh FROM prindx p")
            + originJoin(QStringLiteral("o"), QStringLiteral("p.id"))
            + QStringLiteral(" WHERE p.id = ? AND o.id IS NOT NULL"),
        {id});
    return row.isEmpty() ? QString() : originText(row.at(0).toString(), row.at(1).toString());
}

void fillGoodsCache(db::Connection &conn, Document &doc)
{
    QStringList missing;
    QSet<QString> listed;
    for (const DocumentLine &line : doc.lines) {
        if (line.isBlank() || line.spbm.isEmpty() || doc.goods.contains(line.spbm))
            continue;
        const QString key = db::foldedKey(line.spbm);
        if (!listed.contains(key)) {
            listed.insert(key);
            missing << line.spbm;
        }
    }
    // All of them in one statement. The list is filled up to a power of two (repeating a
    // code), so that a handful of kept statements serve documents of every length.
    constexpr int MaxCodes = 512;
    for (int from = 0; from < missing.size(); from += MaxCodes) {
        QVariantList codes;
        for (int i = from; i < missing.size() && i < from + MaxCodes; ++i)
            codes << missing.at(i);
        int padded = 1;
        while (padded < codes.size())
            padded *= 2;
        const QVariant first = codes.first();
        while (codes.size() < padded)
            codes << first;
        QStringList marks;
        for (int i = 0; i < padded; ++i)
            marks << QStringLiteral("?");
        db::KeptRows rows = conn.rows(
            QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, jbdw, zdsj FROM spbm "
                           "WHERE spbm IN (%1)")
                .arg(marks.join(QStringLiteral(", "))),
            codes);
        while (rows.next()) {
            doc.goods.insert(GoodsInfo{rows.value(0).toString(), rows.value(1).toString(),
                                       rows.value(2).toString(), rows.value(3).toString(),
                                       rows.value(4).toString(), rows.value(5).toString(),
                                       rows.value(6).toDouble()});
        }
    }
}

} // namespace documents
