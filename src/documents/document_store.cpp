#include "documents/document_store.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/schema.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>


namespace documents {

namespace {

const db::TableDef &tableDef(const QString &name)
{
    const db::TableDef *t = db::findAccountTable(name);
    if (!t)
        throw std::logic_error("unknown table " + name.toStdString());
    return *t;
}

QVariant nullWhenEmpty(const QString &s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant textOrEmpty(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The header's value of `column` (lower case): a typed member, else `extra`.
QVariant headerValue(const DocumentHeader &h, const QString &column)
{
    if (column == QLatin1String("id")) return h.id;
    if (column == QLatin1String("djlx")) return h.djlx;
    if (column == QLatin1String("djbh")) return textOrEmpty(h.djbh);
    if (column == QLatin1String("rq")) return h.rq;
    if (column == QLatin1String("dwbm")) return textOrEmpty(h.dwbm);
    if (column == QLatin1String("ckbm")) return textOrEmpty(h.ckbm);
    if (column == QLatin1String("bmbm")) return nullWhenEmpty(h.bmbm);
    if (column == QLatin1String("jsr")) return nullWhenEmpty(h.jsr);
    if (column == QLatin1String("xjyhbm")) return nullWhenEmpty(h.xjyhbm);
    if (column == QLatin1String("zy")) return textOrEmpty(h.zy);
    if (column == QLatin1String("je")) return h.je;
    if (column == QLatin1String("sfje")) return h.sfje;
    if (column == QLatin1String("ye")) return h.ye;
    if (column == QLatin1String("zdr")) return textOrEmpty(h.zdr);
    if (column == QLatin1String("djgs")) return textOrEmpty(h.djgs);
    if (column == QLatin1String("hcbz")) return h.hcbz ? 1 : 0;
    if (column == QLatin1String("hcd")) return h.hcd ? 1 : 0;
    if (column == QLatin1String("ckbm2") || column == QLatin1String("kh"))
        return nullWhenEmpty(h.extra.value(column).toString());
    return h.extra.value(column);
}

QVariant lineValue(const DocumentLine &l, const QString &column)
{
    if (column == QLatin1String("hh")) return l.hh;
    if (column == QLatin1String("spbm")) return textOrEmpty(l.spbm);
    if (column == QLatin1String("ph")) return textOrEmpty(l.ph);
    if (column == QLatin1String("scrq")) return l.scrq.isValid() ? QVariant(l.scrq) : QVariant();
    if (column == QLatin1String("sl")) return l.sl;
    if (column == QLatin1String("dj")) return l.dj;
    if (column == QLatin1String("je")) return l.je;
    if (column == QLatin1String("zk")) return l.zk;
    if (column == QLatin1String("zkdj")) return l.zkdj;
    if (column == QLatin1String("zkje")) return l.zkje;
    if (column == QLatin1String("sll")) return l.sll;
    if (column == QLatin1String("sj")) return l.sj;
    if (column == QLatin1String("hsdj")) return l.hsdj;
    if (column == QLatin1String("hsje")) return l.hsje;
    if (column == QLatin1String("bz")) return l.bz;
    if (column == QLatin1String("kpje")) return l.kpje;
    if (column == QLatin1String("cbjj")) return l.cbjj;
    if (column == QLatin1String("yyid")) return l.yyid;
    if (column == QLatin1String("yyhh")) return l.yyhh;
    return l.extra.value(column);
}

// `value` as its column stores it.
QVariant storable(const db::ColumnDef &col, const QVariant &value)
{
    using K = db::ColumnKind;
    const bool number = col.kind == K::Float || col.kind == K::Amount || col.kind == K::Decimal4;
    if (!number || value.isNull())
        return value;
    const double v = value.toDouble();
    if (!(col.kind == K::Float ? core::fitsQuantity(v) : core::fitsAmount(v)))
        throw BadValueError(col.name);
    switch (col.kind) {
    case K::Amount: return core::roundAmount(v);
    case K::Decimal4: return core::roundTo(v, 4);
    default: return core::roundQuantity(v);
    }
}

template <typename Row, typename ValueOf>
void insertRow(db::Connection &conn, const db::TableDef &table, const Row &row, ValueOf valueOf)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const db::ColumnDef &col : table.columns) {
        const QVariant v = valueOf(row, col.name.toLower());
        // A null leaves the default of a column that has one; other columns take null.
        if (!v.isValid() || (v.isNull() && col.notNull))
            continue;
        columns << col.name;
        marks << QStringLiteral("?");
        values << storable(col, v);
    }
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table.name, columns.join(QStringLiteral(", ")),
                          marks.join(QStringLiteral(", "))),
                 values);
}

QString text(const QSqlRecord &r, const char *column)
{
    return r.value(QLatin1String(column)).toString();
}

double number(const QSqlRecord &r, const char *column)
{
    return r.value(QLatin1String(column)).toDouble();
}

// Columns of a row not held by a typed member go into `extra` (lower-case names).
QVariantMap extras(const QSqlRecord &r, const QStringList &typed)
{
    QVariantMap m;
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i).toLower();
        if (!typed.contains(name))
            m.insert(name, r.value(i));
    }
    return m;
}

// Field names as lower case: the server reports them so, SQLite as created.
QSqlRecord lowerCased(const QSqlRecord &in)
{
    QSqlRecord out;
    for (int i = 0; i < in.count(); ++i) {
        QSqlField f = in.field(i);
        f.setName(f.name().toLower());
        out.append(f);
    }
    return out;
}

const QStringList TypedHeaderColumns{
    "id", "djlx", "djbh", "rq", "dwbm", "ckbm", "bmbm", "jsr", "xjyhbm", "zy", "je", "sfje",
    "ye", "zdr", "djgs", "hcbz", "hcd",
    // empty slots of the ledgers' queries
    "hh", "dj"};
const QStringList TypedLineColumns{
    "id", "hh", "spbm", "ph", "scrq", "sl", "dj", "je", "zk", "zkdj", "zkje", "sll", "sj",
    "hsdj", "hsje", "bz", "kpje", "cbjj", "yyid", "yyhh"};

DocumentHeader headerOf(const QSqlRecord &r)
{
    DocumentHeader h;
    h.id = r.value(QStringLiteral("id")).toLongLong();
    h.djlx = r.value(QStringLiteral("djlx")).toInt();
    h.djbh = text(r, "djbh");
    h.rq = r.value(QStringLiteral("rq")).toDate();
    h.dwbm = text(r, "dwbm");
    h.ckbm = text(r, "ckbm");
    h.bmbm = text(r, "bmbm");
    h.jsr = text(r, "jsr");
    h.xjyhbm = text(r, "xjyhbm");
    h.zy = text(r, "zy");
    h.je = number(r, "je");
    h.sfje = number(r, "sfje");
    h.ye = number(r, "ye");
    h.zdr = text(r, "zdr");
    h.djgs = text(r, "djgs");
    h.hcbz = r.value(QStringLiteral("hcbz")).toInt() != 0;
    h.hcd = r.value(QStringLiteral("hcd")).toInt() != 0;
    h.extra = extras(r, TypedHeaderColumns);
    return h;
}

DocumentLine lineOf(const QSqlRecord &r)
{
    DocumentLine l;
    l.hh = r.value(QStringLiteral("hh")).toInt();
    l.spbm = text(r, "spbm");
    l.ph = text(r, "ph");
    l.scrq = r.value(QStringLiteral("scrq")).toDate();
    l.sl = number(r, "sl");
    l.dj = number(r, "dj");
    l.je = number(r, "je");
    l.zk = number(r, "zk");
    l.zkdj = number(r, "zkdj");
    l.zkje = number(r, "zkje");
    l.sll = number(r, "sll");
    l.sj = number(r, "sj");
    l.hsdj = number(r, "hsdj");
    l.hsje = number(r, "hsje");
    l.bz = text(r, "bz");
    l.kpje = number(r, "kpje");
    l.cbjj = number(r, "cbjj");
    l.yyid = r.value(QStringLiteral("yyid")).toLongLong();
    l.yyhh = r.value(QStringLiteral("yyhh")).toInt();
    l.extra = extras(r, TypedLineColumns);
    return l;
}

void requireAmount(double v, const char *column)
{
    if (!core::fitsAmount(v))
        throw BadValueError(QString::fromLatin1(column));
}

void requireQuantity(double v, const char *column)
{
    if (!core::fitsQuantity(v))
        throw BadValueError(QString::fromLatin1(column));
}

} // namespace

std::optional<Document> loadDocument(db::Connection &conn, qint64 id, const QString &lineTable,
                                     const QString &headerTable)
{
    QSqlQuery hq = conn.exec(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tableDef(headerTable).name), {id});
    if (!hq.next())
        return std::nullopt;
    Document doc;
    doc.header = headerOf(lowerCased(hq.record()));
    hq.finish();
    if (lineTable.isEmpty())
        return doc;
    // The table name comes from the type's policy, never from input.
    QSqlQuery lq = conn.exec(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? ORDER BY hh").arg(tableDef(lineTable).name),
        {id});
    while (lq.next())
        doc.lines << lineOf(lowerCased(lq.record()));
    return doc;
}

std::optional<int> documentType(db::Connection &conn, qint64 id)
{
    const QVariant v = conn.scalar(QStringLiteral("SELECT djlx FROM prindx WHERE id = ?"), {id});
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

void insertHeader(db::Connection &conn, const DocumentHeader &header, const QString &headerTable)
{
    insertRow(conn, tableDef(headerTable), header, headerValue);
}

void insertLines(db::Connection &conn, const QString &lineTable, qint64 id,
                 const QVector<DocumentLine> &lines)
{
    if (lineTable.isEmpty())
        return;
    const db::TableDef &table = tableDef(lineTable);
    for (const DocumentLine &line : lines) {
        insertRow(conn, table, line, [id](const DocumentLine &l, const QString &column) {
            return column == QLatin1String("id") ? QVariant(id) : lineValue(l, column);
        });
    }
}

void requireStorableNumbers(const Document &doc)
{
    const DocumentHeader &h = doc.header;
    requireAmount(h.je, "je");
    requireAmount(h.sfje, "sfje");
    requireAmount(h.ye, "ye");
    for (const DocumentLine &l : doc.lines) {
        for (const auto &[v, name] : {std::pair{l.sl, "sl"}, {l.dj, "dj"}, {l.zkdj, "zkdj"},
                                      {l.hsdj, "hsdj"}, {l.cbjj, "cbjj"}})
            requireQuantity(v, name);
        for (const auto &[v, name] : {std::pair{l.je, "je"}, {l.zk, "zk"}, {l.zkje, "zkje"},
                                      {l.sll, "sll"}, {l.sj, "sj"}, {l.hsje, "hsje"},
                                      {l.kpje, "kpje"}})
            requireAmount(v, name);
    }
}

void fillGoodsCache(db::Connection &conn, Document &doc)
{
    for (const DocumentLine &line : doc.lines) {
        if (line.isBlank() || doc.goods.contains(line.spbm))
            continue;
        QSqlQuery q = conn.exec(QStringLiteral("SELECT spbm, spmc, spgg, spxh, spcd, jbdw, zdsj "
                                               "FROM spbm WHERE spbm = ?"),
                                {line.spbm});
        if (!q.next())
            continue;
        doc.goods.insert(GoodsInfo{q.value(0).toString(), q.value(1).toString(),
                                   q.value(2).toString(), q.value(3).toString(),
                                   q.value(4).toString(), q.value(5).toString(),
                                   q.value(6).toDouble()});
    }
}

} // namespace documents
