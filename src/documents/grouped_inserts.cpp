#include "documents/grouped_inserts.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/server_pipeline.h"

#include <QStringList>

#include <algorithm>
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

QString GroupedInserts::copySql(const Group &g)
{
    return QStringLiteral("COPY %1 (%2) FROM STDIN")
        .arg(g.table->name, columnNames(*g.table, g.columns).join(QStringLiteral(", ")));
}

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
    m_row.clear();
    for (const QVariant &v : values)
        m_row.push_back(dialect.toDb(v));
    addRow(table, columns);
}

void GroupedInserts::add(const db::TableDef &table, const std::vector<int> &columns,
                         const db::Connection::BoundValue *values)
{
    const db::Dialect &dialect = m_conn.dialect();
    m_row.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (values[i].value) {
            m_row.push_back(dialect.toDb(*values[i].value));
        } else {
            m_row.emplace_back(values[i].number);
            db::requireStorable(m_row.back());
        }
    }
    addRow(table, columns);
}

void GroupedInserts::appendCopyRow(Group &g, const std::vector<int> &columns,
                                   const QVariant *values)
{
    if (columns == g.columns) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                g.copyRows += '\t';
            db::appendCopyValue(g.copyRows, values[i]);
        }
        g.copyRows += '\n';
        return;
    }
    thread_local std::vector<int> at;
    at.assign(g.columns.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i)
        at[size_t(g.placeOf[size_t(columns[i])])] = int(i);
    for (size_t k = 0; k < at.size(); ++k) {
        if (k > 0)
            g.copyRows += '\t';
        if (at[k] < 0)
            g.copyRows += "\\N";
        else
            db::appendCopyValue(g.copyRows, values[at[k]]);
    }
    g.copyRows += '\n';
}

void GroupedInserts::addRow(const db::TableDef &table, const std::vector<int> &columns)
{
    // Bytes go as the statement's own parameter, in the binary form that serves every
    // column type: such a row is a statement of its own.
    bool bytes = false;
    for (const QVariant &v : m_row)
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
                            {}, false, FirstShippedRows, 0, {}, bytes});
        open = &m_groups.back();
    }
    Group &g = *open;
    for (const int c : columns) {
        if (g.placeOf[size_t(c)] < 0) {
            g.placeOf[size_t(c)] = int(g.columns.size());
            g.columns.push_back(c);
            g.copyStatement.clear();
            // A COPY opened for the rows names the columns before: the rows wait for the next.
            g.opened = 0;
            if (g.copied) {
                // The rows before leave it null: a field more at the end of each.
                std::string widened;
                widened.reserve(g.copyRows.size() + size_t(g.rows) * 3);
                for (const char ch : g.copyRows) {
                    if (ch == '\n')
                        widened += "\t\\N";
                    widened += ch;
                }
                g.copyRows = std::move(widened);
                continue;
            }
            g.values.emplace_back();
            g.values.back().reserve(g.rows + 1);
            for (qsizetype r = 0; r < g.rows; ++r)
                g.values.back() << QVariant();
        }
    }
    if (g.copied) {
        appendCopyRow(g, columns, m_row.data());
        ++g.rows;
        if (std::find(m_heldUntilSent.begin(), m_heldUntilSent.end(), g.table)
            == m_heldUntilSent.end())
            shipIfMany(g);
        return;
    }
    const size_t before = size_t(g.rows);
    for (size_t i = 0; i < columns.size(); ++i)
        g.values[size_t(g.placeOf[size_t(columns[i])])] << m_row[i];
    // The group's columns this row leaves null.
    for (QVariantList &column : g.values) {
        if (size_t(column.size()) == before)
            column << QVariant();
    }
    ++g.rows;
    if (g.rows < CopyRows || g.alone || !m_conn.takesCopy())
        return;
    // Many rows now: they go by COPY, written in its text form from here on.
    std::vector<QVariant> row(g.columns.size());
    for (qsizetype r = 0; r < g.rows; ++r) {
        for (size_t k = 0; k < g.columns.size(); ++k)
            row[k] = g.values[k].at(r);
        appendCopyRow(g, g.columns, row.data());
    }
    g.values.clear();
    g.copied = true;
}

void GroupedInserts::shipIfMany(Group &g)
{
    if (g.opened != 0 && !m_conn.copyOpen(g.opened))
        g.opened = 0;  // something else needed the connection and closed it
    if (g.rows < g.shipAt)
        return;
    // Whether the server is free, or ready for the rows, is read from the connection: asked
    // again every few rows only, where asking at each row cost as much as writing it.
    if ((g.rows - g.shipAt) % ShipAskRows != 0)
        return;
    if (g.opened != 0) {
        // Everything held by the time the server is ready goes.
        if (!m_conn.feedOpenedCopy(g.opened, g.copyRows))
            return;
        g.opened = 0;
        g.rows = 0;
        g.shipAt *= 2;
        return;
    }
    for (const Group &before : m_groups) {
        if (&before == &g)
            break;
        if (before.table == g.table)
            return;
    }
    // Made once per group: each asking would write the statement's text again.
    if (g.copyStatement.isEmpty())
        g.copyStatement = copySql(g);
    // The statement goes now, the rows once the server has started the COPY: the rows
    // after these are prepared meanwhile, where waiting for the server's start cost the
    // preparing a round trip each time.
    g.opened = m_conn.openCopyWhileFree(g.copyStatement);
}

void GroupedInserts::send()
{
    if (m_groups.empty())
        return;
    // Taken first: each defer below asks for the rows held again.
    std::vector<Group> groups = std::move(m_groups);
    m_groups.clear();
    // The COPY opened for a group's rows takes them first, as soon as the server is ready,
    // before anything is deferred (which would close it with none): the group is the first
    // of its table's (shipIfMany), and the rows of other tables may go before or after.
    for (Group &g : groups) {
        if (g.opened != 0 && g.rows > 0 && m_conn.feedOpenedCopy(g.opened, g.copyRows, true))
            g.rows = 0;
    }
    const db::Dialect &dialect = m_conn.dialect();
    for (Group &g : groups) {
        if (g.copied) {
            if (g.rows > 0)
                m_conn.deferCopy(g.copyStatement.isEmpty() ? copySql(g) : g.copyStatement,
                                 std::move(g.copyRows));
            continue;
        }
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
