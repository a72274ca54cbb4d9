#include "documents/document_store.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/sqlite_dialect.h"
#include "documents/document_tables.h"
#include "documents/grouped_inserts.h"

#include <QHash>

#include <cmath>

#include <array>
#include <mutex>
#include <unordered_map>

// The writing of document rows: a document's header and lines, and a received document's
// rows as they came.
namespace documents {

using detail::lowerCaseNames;
using detail::tableDef;

namespace {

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

// Whether `col` keeps numbers to its decimals: quantities, prices and amounts.
bool keepsDecimals(const db::ColumnDef &col)
{
    using K = db::ColumnKind;
    return col.kind == K::Float || col.kind == K::Amount || col.kind == K::Decimal4;
}

// A number `value` (not null) of a column that keeps decimals, as the column stores it.
double storableNumber(const db::ColumnDef &col, const QVariant &value)
{
    using K = db::ColumnKind;
    // Nearly every number comes as a double: read where it is.
    const double v = value.typeId() == QMetaType::Double
                         ? *static_cast<const double *>(value.constData())
                         : value.toDouble();
    if (!(col.kind == K::Float ? core::fitsQuantity(v) : core::fitsAmount(v)))
        throw BadValueError(col.name);
    // Most come kept to their column's decimals already (a file's reading keeps them so), which
    // rounding gives back as they are: told so without it, for each number of a till's
    // history. Far from any half, where the whole count of units tells it exactly.
    static constexpr double Scales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    static_assert(core::AmountDecimals < 7 && core::QuantityDecimals < 7);
    const int decimals = col.kind == K::Amount     ? core::AmountDecimals
                         : col.kind == K::Decimal4 ? 4
                                                   : core::QuantityDecimals;
    const double scaled = v * Scales[decimals];
    if (std::fabs(scaled) < 1e14 && scaled == double(qint64(scaled))
        && scaled / Scales[decimals] == v)
        return v == 0 ? 0.0 : v;
    switch (col.kind) {
    case K::Amount: return core::roundAmount(v);
    case K::Decimal4: return core::roundTo(v, 4);
    default: return core::roundQuantity(v);
    }
}

// `value` as its column stores it.
QVariant storable(const db::ColumnDef &col, const QVariant &value)
{
    if (!keepsDecimals(col) || value.isNull())
        return value;
    return storableNumber(col, value);
}

// The columns that a row gives a value (a null leaves the default of a column that has
// one; other columns take null), by their place in the table, and those values as their
// columns store them.
using RowColumns = std::vector<int>;

template <typename Row, typename ValueOf>
std::pair<RowColumns, QVariantList> rowValues(const db::TableDef &table, const Row &row,
                                              ValueOf valueOf)
{
    const QStringList names = lowerCaseNames(table);
    RowColumns columns;
    QVariantList values;
    columns.reserve(size_t(names.size()));
    values.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const db::ColumnDef &col = table.columns.at(i);
        const QVariant v = valueOf(row, names.at(i));
        if (!v.isValid() || (v.isNull() && col.notNull))
            continue;
        columns.push_back(int(i));
        values << storable(col, v);
    }
    return {std::move(columns), std::move(values)};
}

QString makeInsertSql(const db::TableDef &table, const RowColumns &columns, int rows)
{
    QStringList names;
    for (const int c : columns)
        names << table.columns.at(c).name;
    const QString marks =
        QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))
        + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table.name, names.join(QStringLiteral(", ")),
             QStringList(rows, marks).join(QStringLiteral(", ")));
}

// INSERT of `rows` rows of `columns`: the same few texts serve save after save, so each is
// written once.
QString insertSql(const db::TableDef &table, const RowColumns &columns, int rows)
{
    // By the table's name: the account tables' texts are all there are, a few per table.
    struct Key
    {
        QString table;
        int rows;
        RowColumns columns;
        bool operator==(const Key &o) const
        {
            return rows == o.rows && columns == o.columns && table == o.table;
        }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &k) const noexcept
        {
            std::size_t h = qHash(k.table) * 31 + std::size_t(k.rows);
            for (const int c : k.columns)
                h = h * 31 + std::size_t(c);
            return h;
        }
    };
    // The few texts this thread asked for last, looked at first: a receiving asks for the
    // same two or three row after row, without a key made or the lock taken for each.
    struct Recent
    {
        const db::TableDef *table = nullptr;
        int rows = 0;
        RowColumns columns;
        QString sql;
    };
    thread_local std::array<Recent, 4> recent;
    thread_local size_t nextRecent = 0;
    for (const Recent &r : recent) {
        if (r.table == &table && r.rows == rows && r.columns == columns)
            return r.sql;
    }
    static std::mutex guard;
    static std::unordered_map<Key, QString, KeyHash> made;
    Key key{table.name, rows, columns};
    QString sql;
    {
        const std::lock_guard<std::mutex> lock(guard);
        auto it = made.find(key);
        if (it == made.end())
            it = made.emplace(std::move(key), makeInsertSql(table, columns, rows)).first;
        sql = it->second;
    }
    recent[nextRecent] = {&table, rows, columns, sql};
    nextRecent = (nextRecent + 1) % recent.size();
    return sql;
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

void insertHeader(db::Connection &conn, const DocumentHeader &header, const QString &headerTable)
{
    const db::TableDef &table = tableDef(headerTable);
    const auto [columns, values] = rowValues(table, header, headerValue);
    // Nothing is read back: on a server the row goes with the save's next round trip.
    conn.defer(insertSql(table, columns, 1), values);
}

namespace {

// Rows of one table, each the columns it gives a value and those values: on a server, rows
// of the same columns go in multi-row statements, of 32, 16, ... 1 rows, so that a few
// statement texts serve every length. SQLite has no round trips to spare, and a statement of
// several rows, which may fail after its first, has SQLite write every page it changes to a
// statement journal first (a file, past a few pages): there each row goes on its own.
void insertRows(db::Connection &conn, const db::TableDef &table,
                const std::vector<std::pair<RowColumns, QVariantList>> &rows)
{
    const std::size_t most = conn.backend() == db::Backend::Sqlite ? 1 : 32;
    for (std::size_t from = 0; from < rows.size();) {
        std::size_t same = from + 1;
        while (same < rows.size() && same - from < most && rows[same].first == rows[from].first)
            ++same;
        std::size_t count = 1;
        while (count * 2 <= same - from)
            count *= 2;
        if (count == 1) {
            conn.defer(insertSql(table, rows[from].first, 1), rows[from].second);
            ++from;
            continue;
        }
        QVariantList values;
        for (std::size_t r = from; r < from + count; ++r)
            values += rows[r].second;
        conn.defer(insertSql(table, rows[from].first, int(count)), values);
        from += count;
    }
}

// The place of each column (by its lower-case name) in rows of `columns`.
QHash<QString, int> placesOf(const QStringList &columns)
{
    QHash<QString, int> at;
    for (int i = 0; i < columns.size(); ++i)
        at.insert(columns.at(i).toLower(), i);
    return at;
}

// The place of each of `table`'s columns in rows of `columns` (-1: not there): worked out
// once for the columns a receiving hands over document after document, not per row.
const std::vector<int> &placesIn(const db::TableDef &table, const QStringList &columns)
{
    struct Places
    {
        QStringList columns;
        std::vector<int> places;
    };
    thread_local std::unordered_map<const db::TableDef *, Places> known;
    Places &p = known[&table];
    if (p.places.empty() || p.columns != columns) {
        const QHash<QString, int> at = placesOf(columns);
        const QStringList names = lowerCaseNames(table);
        p.places.assign(size_t(names.size()), -1);
        for (qsizetype i = 0; i < names.size(); ++i)
            p.places[size_t(i)] = at.value(names.at(i), -1);
        p.columns = columns;
    }
    return p.places;
}

// A value put in place of a received row's own, by the table's column, held by the caller.
struct GivenAt
{
    int column = -1;
    const QVariant *value = nullptr;
};

} // namespace

void insertLines(db::Connection &conn, const QString &lineTable, qint64 id,
                 const QVector<DocumentLine> &lines)
{
    if (lineTable.isEmpty())
        return;
    const db::TableDef &table = tableDef(lineTable);
    std::vector<std::pair<RowColumns, QVariantList>> rows;
    rows.reserve(size_t(lines.size()));
    for (const DocumentLine &line : lines) {
        rows.push_back(rowValues(table, line, [id](const DocumentLine &l, const QString &column) {
            return column == QLatin1String("id") ? QVariant(id) : lineValue(l, column);
        }));
    }
    insertRows(conn, table, rows);
}

namespace {

// A received row whose columns are at `places`: the columns it gives a value (as rowValues
// takes them) and those values, bound from where they are, without the row copied or a list
// made: the row's own, `given` in place of those of their columns, the numbers of the
// columns that keep decimals as they keep them.
struct BoundRow
{
    RowColumns columns;
    std::vector<db::Connection::BoundValue> values;
};

void boundRowValues(const db::TableDef &table, const QVariantList &row,
                    const std::vector<int> &places, std::initializer_list<GivenAt> given,
                    BoundRow &out)
{
    out.columns.clear();
    out.values.clear();
    for (size_t i = 0; i < places.size(); ++i) {
        const int at = places[i];
        if (at < 0 || at >= row.size())
            continue;
        const db::ColumnDef &col = table.columns.at(qsizetype(i));
        const QVariant *v = &row.at(at);
        for (const GivenAt &g : given) {
            if (g.column == int(i))
                v = g.value;
        }
        if (!v->isValid())
            continue;
        const bool null = v->isNull();
        if (null && col.notNull)
            continue;
        out.columns.push_back(int(i));
        if (!null && keepsDecimals(col))
            out.values.push_back({nullptr, storableNumber(col, *v)});
        else
            out.values.push_back({v, 0});
    }
}

void insertBound(db::Connection &conn, const db::TableDef &table, const BoundRow &row)
{
    conn.deferValues(insertSql(table, row.columns, 1), row.values.data(),
                     qsizetype(row.values.size()));
}

} // namespace

std::shared_ptr<const PreparedRows> PreparedRows::make(const ReceivedDocument &doc)
{
    const db::TableDef &headerTable = tableDef(QStringLiteral("prindx"));
    const db::TableDef *lineTable = doc.lineTable.isEmpty() ? nullptr : &tableDef(doc.lineTable);
    std::shared_ptr<PreparedRows> prepared(new PreparedRows);
    PreparedRows &p = *prepared;
    p.m_header = doc.header;
    p.m_lines = doc.lines;
    p.m_lineTable = doc.lineTable;
    p.m_headerPlaces = placesIn(headerTable, doc.headerColumns);
    if (lineTable)
        p.m_linePlaces = placesIn(*lineTable, doc.lineColumns);
    // In place of the id and number the storing gives: a whole number and a text, which
    // neither leaves a column out, as those given do not.
    static const QVariant idGiven(qint64(0)), djbhGiven(QStringLiteral(""));
    static const int idColumn = headerTable.columnIndex(u"id");
    static const int djbhColumn = headerTable.columnIndex(u"djbh");
    static const db::SqliteDialect sqlite;
    thread_local BoundRow row;
    p.m_rows.reserve(size_t(1 + (lineTable ? doc.lines.size() : 0)));
    p.m_values.reserve(size_t(p.m_rows.capacity()) * 24, size_t(p.m_rows.capacity()) * 64);
    // As insertReceivedDocument takes each row, and deferValues its values.
    const auto tell = [&](const db::TableDef &table, const QVariantList &values,
                          const std::vector<int> &places, std::initializer_list<GivenAt> given) {
        boundRowValues(table, values, places, given, row);
        p.m_rows.push_back({row.columns, p.m_values.size()});
        for (const db::Connection::BoundValue &v : row.values) {
            if (!v.value) {
                p.m_values.addNumber(v.number);
            } else if (v.value == &idGiven) {
                p.m_values.addGiven(0);
            } else if (v.value == &djbhGiven) {
                p.m_values.addGiven(1);
            } else {
                p.m_values.add(db::SqliteDialect::storesAsGiven(*v.value) ? *v.value
                                                                         : sqlite.toDb(*v.value));
                if (p.m_values.at(p.m_values.size() - 1).kind == db::SqliteValues::Kind::Other)
                    return false;
            }
        }
        return true;
    };
    try {
        if (!tell(headerTable, doc.header, p.m_headerPlaces,
                  {{idColumn, &idGiven}, {djbhColumn, &djbhGiven}}))
            return nullptr;
        if (lineTable) {
            const int lineId = lineTable->columnIndex(u"id");
            for (const QVariantList &line : doc.lines) {
                if (!tell(*lineTable, line, p.m_linePlaces, {{lineId, &idGiven}}))
                    return nullptr;
            }
        }
    } catch (const std::exception &) {
        // Refused by the storing, which tells why.
        return nullptr;
    }
    return prepared;
}

bool PreparedRows::store(db::Connection &conn, const ReceivedDocument &doc, qint64 id,
                         const QString &djbh) const
{
    if (conn.backend() != db::Backend::Sqlite || doc.lineTable != m_lineTable
        || doc.header.constData() != m_header.constData() || doc.header.size() != m_header.size()
        || doc.lines.size() != m_lines.size())
        return false;
    // A row changed since shares its values with these no more.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (doc.lines.at(i).constData() != m_lines.at(i).constData()
            || doc.lines.at(i).size() != m_lines.at(i).size())
            return false;
    }
    const db::TableDef &headerTable = tableDef(QStringLiteral("prindx"));
    const db::TableDef *lineTable = m_lineTable.isEmpty() ? nullptr : &tableDef(m_lineTable);
    if (placesIn(headerTable, doc.headerColumns) != m_headerPlaces
        || (lineTable && placesIn(*lineTable, doc.lineColumns) != m_linePlaces))
        return false;
    const QVariant idValue(id);
    const QVariant djbhValue(djbh);
    const QVariant *const given[] = {&idValue, &djbhValue};
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const qsizetype end = r + 1 < m_rows.size() ? m_rows[r + 1].from : m_values.size();
        conn.deferTold(insertSql(r == 0 ? headerTable : *lineTable, m_rows[r].columns, 1),
                       m_values, m_rows[r].from, end - m_rows[r].from, given);
    }
    return true;
}

void insertReceivedDocument(db::Connection &conn, const ReceivedDocument &doc, qint64 id,
                            const QString &djbh, GroupedInserts *grouped)
{
    // Made ready ahead, by the thread that read it.
    if (doc.prepared && !grouped && doc.prepared->store(conn, doc, id, djbh))
        return;
    const db::TableDef &headerTable = tableDef(QStringLiteral("prindx"));
    const std::vector<int> &headerAt = placesIn(headerTable, doc.headerColumns);
    static const int idColumn = headerTable.columnIndex(u"id");
    static const int djbhColumn = headerTable.columnIndex(u"djbh");
    const QVariant idValue(id);
    const QVariant djbhValue(djbh);
    const db::TableDef *lineTable = doc.lineTable.isEmpty() ? nullptr : &tableDef(doc.lineTable);
    // Every value made storable before anything is written. A till's history is hundreds of
    // thousands of rows: their room is kept for the next document.
    thread_local std::vector<BoundRow> rows;
    const size_t count = 1 + (lineTable ? size_t(doc.lines.size()) : 0);
    if (rows.size() < count)
        rows.resize(count);
    boundRowValues(headerTable, doc.header, headerAt,
                   {{idColumn, &idValue}, {djbhColumn, &djbhValue}}, rows[0]);
    if (lineTable) {
        const std::vector<int> &lineAt = placesIn(*lineTable, doc.lineColumns);
        const int lineId = lineTable->columnIndex(u"id");
        for (int r = 0; r < doc.lines.size(); ++r)
            boundRowValues(*lineTable, doc.lines.at(r), lineAt, {{lineId, &idValue}}, rows[size_t(r) + 1]);
    }
    if (grouped) {
        grouped->add(headerTable, rows[0].columns, rows[0].values.data());
        for (size_t r = 1; lineTable && r < count; ++r)
            grouped->add(*lineTable, rows[r].columns, rows[r].values.data());
        return;
    }
    insertBound(conn, headerTable, rows[0]);
    if (!lineTable)
        return;
    if (conn.backend() == db::Backend::Sqlite) {
        // Each line on its own statement, as insertRows gives SQLite.
        for (size_t r = 1; r < count; ++r)
            insertBound(conn, *lineTable, rows[r]);
        return;
    }
    // On a server the lines go together, as insertRows sends them.
    std::vector<std::pair<RowColumns, QVariantList>> lines;
    lines.reserve(count - 1);
    for (size_t r = 1; r < count; ++r) {
        lines.emplace_back(rows[r].columns, db::Connection::valueList(rows[r].values.data(),
                                                                      qsizetype(rows[r].values.size())));
    }
    insertRows(conn, *lineTable, lines);
}

bool markReversed(db::Connection &conn, qint64 id)
{
    return conn.execute(QStringLiteral("UPDATE prindx SET hcbz = 1 WHERE id = ? AND hcbz = 0"),
                        {id})
        == 1;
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

} // namespace documents
