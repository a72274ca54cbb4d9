#include "documents/received_documents.h"

#include "core/numeric.h"
#include "db/dialect.h"
#include "db/schema.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace documents {

namespace {

// The header columns left out of what two copies of a document compare: its id and number
// here (the number there is compared apart), and what its later life changes where it was
// made (reversed, sent, settled, invoiced, reconciled), so that a copy sent again after that
// is still the same document.
bool leftOut(const QString &table, const QString &column)
{
    if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
        return true;
    if (table.compare(QLatin1String("prindx"), Qt::CaseInsensitive) != 0)
        return false;
    for (const char *name : {"djbh", "hcbz", "UpLoadFlag", "sfje", "ye", "kpje", "dzbz"}) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int decimalsOf(db::ColumnKind kind)
{
    switch (kind) {
    case db::ColumnKind::Amount:
        return core::AmountDecimals;
    case db::ColumnKind::Decimal4:
        return 4;
    default:
        return core::QuantityDecimals;
    }
}

// A value as the document's copies agree on it wherever they are kept: texts without their
// blanks around and without case (a check may spell a code as the set does), numbers to the
// decimals their column keeps, dates as days; no text and null alike.
QByteArray canonical(const db::ColumnDef *column, const QVariant &value)
{
    const db::ColumnKind kind = column ? column->kind : db::ColumnKind::Text;
    switch (kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
    case db::ColumnKind::Flag:
        return QByteArray::number(value.isNull() ? 0 : value.toLongLong());
    case db::ColumnKind::Float:
    case db::ColumnKind::Amount:
    case db::ColumnKind::Decimal4: {
        const double v = value.isNull() ? 0 : value.toDouble();
        if (!std::isfinite(v))
            return QByteArray::number(v);
        const int decimals = decimalsOf(kind);
        const double rounded = core::roundTo(v, decimals);
        return QByteArray::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
    }
    case db::ColumnKind::Date: {
        const QDate day = value.isNull() ? QDate() : db::toDate(value);
        return day.isValid() ? day.toString(Qt::ISODate).toLatin1() : QByteArray();
    }
    case db::ColumnKind::DateTime:
        return value.isNull() ? QByteArray()
                              : value.toDateTime().toString(Qt::ISODate).toLatin1();
    case db::ColumnKind::Blob:
        return value.toByteArray().toHex();
    case db::ColumnKind::Text:
    case db::ColumnKind::Char:
        break;
    }
    return value.toString().trimmed().toCaseFolded().toUtf8();
}

// The values of `row` (columns `columns` of `table`) that two copies compare, each after
// its column's name.
QByteArray rowText(const db::TableDef *table, const QString &tableName,
                   const QStringList &columns, const QVariantList &row)
{
    QByteArray out;
    for (int i = 0; i < columns.size() && i < row.size(); ++i) {
        if (leftOut(tableName, columns.at(i)))
            continue;
        out += columns.at(i).toLower().toLatin1();
        out += '=';
        const QByteArray value = canonical(table ? table->column(columns.at(i)) : nullptr,
                                           row.at(i));
        out += QByteArray::number(value.size());
        out += ':';
        out += value;
        out += '\x1f';
    }
    return out;
}

} // namespace

QString contentDigestOf(const ReceivedDocument &doc)
{
    static const QString headerTable = QStringLiteral("prindx");
    QByteArray text = rowText(db::findAccountTable(headerTable), headerTable, doc.headerColumns,
                              doc.header);
    // The lines in the order of their bytes: where they stand in the file tells nothing.
    const db::TableDef *lineTable = db::findAccountTable(doc.lineTable);
    QVector<QByteArray> lines;
    lines.reserve(doc.lines.size());
    for (const QVariantList &line : doc.lines)
        lines << rowText(lineTable, doc.lineTable, doc.lineColumns, line);
    std::sort(lines.begin(), lines.end());
    text += doc.lineTable.toLower().toLatin1();
    for (const QByteArray &line : lines) {
        text += '\x1e';
        text += QByteArray::number(line.size());
        text += ':';
        text += line;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(16).toHex());
}

} // namespace documents
