#include "documents/grouped_inserts.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/server_pipeline.h"

#include <QStringList>

#include <exception>
#include <utility>

namespace documents {

namespace {

QStringList columnNames(const db::TableDef &table, const std::vector<int> &columns)
{
    QStringList names;
    for (const int c : columns)
        names << table.columns.at(c).name;
    return names;
}

QString oneRowSql(const db::TableDef &table, const std::vector<int> &columns)
{
    const QStringList names = columnNames(table, columns);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.name, names.join(QStringLiteral(", ")),
             QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

// Every row in one statement: each column's values as one array, of the column's own type,
// unnested side by side in the order of the rows.
QString manyRowsSql(const db::Dialect &dialect, const db::TableDef &table,
                    const std::vector<int> &columns)
{
    QStringList arrays;
    for (const int c : columns) {
        const db::ColumnDef &col = table.columns.at(c);
        arrays << QStringLiteral("CAST(? AS %1[])").arg(dialect.columnType(col.kind, col.width));
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
        .arg(table.name, columnNames(table, columns).join(QStringLiteral(", ")),
             arrays.join(QStringLiteral(", ")));
}

} // namespace

GroupedInserts::GroupedInserts(db::Connection &conn)
    : m_conn(conn), m_exceptions(std::uncaught_exceptions())
{
    m_conn.setGatherWrites([this] { send(); });
}

GroupedInserts::~GroupedInserts()
{
    m_conn.setGatherWrites({});
    // Ended by an exception: the transaction is rolled back, nothing of it is sent.
    if (std::uncaught_exceptions() > m_exceptions || !m_conn.inTransaction())
        return;
    try {
        send();
    } catch (...) {
        // Only memory can fail here; the transaction then commits nothing: see below.
    }
    if (!m_groups.empty()) {
        // The rows could not be handed over: a commit now would lose them.
        try {
            m_conn.rollback();
        } catch (...) {
        }
    }
}

void GroupedInserts::add(const db::TableDef &table, const std::vector<int> &columns,
                         const QVariantList &values)
{
    const db::Dialect &dialect = m_conn.dialect();
    QVariantList converted;
    converted.reserve(values.size());
    for (const QVariant &v : values)
        converted << dialect.toDb(v);
    // Bytes go as the statement's own parameter, in the binary form that serves every
    // column type: such a row is a statement of its own.
    bool bytes = false;
    for (const QVariant &v : converted)
        bytes = bytes || v.typeId() == QMetaType::QByteArray;
    // The table's last statement takes the row: rows of other tables in between do not
    // matter, since no statement of the transaction runs in between. A column one gives and
    // the other leaves out is one without a default that takes nulls, which leaving it out
    // stores as well: the row leaves it null there, or the rows before leave it null. A row
    // that differs in another column begins the table's next statement, so that its rows
    // keep their order.
    Group *open = nullptr;
    for (auto g = m_groups.rbegin(); g != m_groups.rend(); ++g) {
        if (g->table == &table) {
            open = !g->alone && !bytes ? &*g : nullptr;
            break;
        }
    }
    const auto free = [&table](int c) {
        const db::ColumnDef &col = table.columns.at(c);
        return !col.notNull && !col.identity && col.defaultValue.isEmpty();
    };
    if (open && open->columns != columns) {
        size_t matched = 0;
        for (const int c : columns) {
            if (open->placeOf[size_t(c)] >= 0)
                ++matched;
            else if (!free(c))
                open = nullptr;
        }
        if (open && matched < open->columns.size()) {
            std::vector<char> given(open->placeOf.size(), 0);
            for (const int c : columns)
                given[size_t(c)] = 1;
            for (const int c : open->columns) {
                if (!given[size_t(c)] && !free(c))
                    open = nullptr;
            }
        }
    }
    if (!open) {
        m_groups.push_back({&table, {}, std::vector<int>(size_t(table.columns.size()), -1), {},
                            0, bytes});
        open = &m_groups.back();
    }
    Group &g = *open;
    for (const int c : columns) {
        if (g.placeOf[size_t(c)] < 0) {
            g.placeOf[size_t(c)] = int(g.columns.size());
            g.columns.push_back(c);
            g.values.emplace_back();
            g.values.back().reserve(g.rows + 1);
            for (qsizetype r = 0; r < g.rows; ++r)
                g.values.back() << QVariant();
        }
    }
    const size_t before = size_t(g.rows);
    for (size_t i = 0; i < columns.size(); ++i)
        g.values[size_t(g.placeOf[size_t(columns[i])])] << converted.at(qsizetype(i));
    // The group's columns this row leaves null.
    for (QVariantList &column : g.values) {
        if (size_t(column.size()) == before)
            column << QVariant();
    }
    ++g.rows;
}

void GroupedInserts::send()
{
    if (m_groups.empty())
        return;
    // Taken first: each defer below asks for the rows held again.
    std::vector<Group> groups = std::move(m_groups);
    m_groups.clear();
    const db::Dialect &dialect = m_conn.dialect();
    for (Group &g : groups) {
        if (g.rows == 1) {
            QVariantList row;
            for (const QVariantList &column : g.values)
                row << column.first();
            m_conn.defer(oneRowSql(*g.table, g.columns), row);
            continue;
        }
        QVariantList arrays;
        arrays.reserve(qsizetype(g.values.size()));
        for (const QVariantList &column : g.values)
            arrays << db::arrayParameter(column);
        m_conn.defer(manyRowsSql(dialect, *g.table, g.columns), arrays);
    }
}

} // namespace documents
