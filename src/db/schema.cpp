#include "db/schema.h"

#include <unordered_map>

namespace db {

const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

int TableDef::columnIndex(QStringView columnName) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (QStringView(columns.at(i).name).compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TableDef::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDef &c : columns)
        names << c.name;
    return names;
}

QString TableDef::columnList(const QString &prefix) const
{
    QString list;
    for (const ColumnDef &c : columns) {
        if (!list.isEmpty())
            list += QLatin1String(", ");
        list += prefix + c.name;
    }
    return list;
}

namespace {

// Table names compare without regard to case.
struct FoldedHash
{
    std::size_t operator()(const QString &name) const noexcept
    {
        std::size_t h = std::size_t(name.size());
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            // A character beyond 16 bits hashes alike whatever its case.
            h = h * 31
                + (u >= 'A' && u <= 'Z'   ? u + 32
                   : u < 0x80             ? u
                   : QChar::isSurrogate(u) ? 0xD800
                                           : QChar::toCaseFolded(char32_t(u)));
        }
        return h;
    }
};

struct FoldedEqual
{
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

} // namespace

const TableDef *findAccountTable(const QString &name)
{
    // Looked up for every table a save writes and every text it checks: by name, not by
    // comparing the name with each table's.
    static const std::unordered_map<QString, const TableDef *, FoldedHash, FoldedEqual> byName =
        [] {
            std::unordered_map<QString, const TableDef *, FoldedHash, FoldedEqual> tables;
            for (const TableDef &t : accountTables())
                tables.emplace(t.name, &t);  // the first of a name, as a search finds it
            return tables;
        }();
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

bool isDerivedTable(const QString &name)
{
    return name.compare(QLatin1String("djbhjs"), Qt::CaseInsensitive) == 0;
}

} // namespace db
