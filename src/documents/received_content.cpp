#include "documents/received_documents.h"

#include "core/numeric.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "documents/digest_bytes.h"


#include <charconv>
#include <cmath>
#include <memory>
#include <new>

namespace documents {

namespace {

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

} // namespace

bool leftOutOfContent(const QString &table, const QString &column)
{
    // Its id and number here (the number there is compared apart), and what its later life
    // changes where it was made (reversed, sent, settled, invoiced, reconciled), so that a
    // copy sent again after that is still the same document.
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

void appendContentNumber(std::string &out, db::ColumnKind kind, double value)
{
    char digits[400];
    if (!std::isfinite(value)) {
        out += value != value ? "nan" : value > 0 ? "inf" : "-inf";
        return;
    }
    const int decimals = decimalsOf(kind);
    const double rounded = core::roundTo(value, decimals);
    // The exact decimals of the double, as every reading of the same number gives them.
    const auto end = std::to_chars(digits, digits + sizeof digits, rounded == 0 ? 0.0 : rounded,
                                   std::chars_format::fixed, decimals)
                         .ptr;
    out.append(digits, size_t(end - digits));
}

void appendContentWhole(std::string &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, size_t(end - digits));
}

void appendContentAscii(std::string &out, QByteArrayView text)
{
    // As QString::trimmed() and toCaseFolded() take the same text: blanks are the ASCII
    // white space, and only A to Z fold.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *from = text.data(), *to = text.data() + text.size();
    while (from != to && blank(*from))
        ++from;
    while (to != from && blank(to[-1]))
        --to;
    for (const char *c = from; c != to; ++c)
        out += *c >= 'A' && *c <= 'Z' ? char(*c + 32) : *c;
}

void appendContentValue(std::string &out, const db::ColumnDef *column, const QVariant &value)
{
    // A value as the document's copies agree on it wherever they are kept: texts without
    // their blanks around and without case (a check may spell a code as the set does),
    // numbers to the decimals their column keeps, dates as days; no text and null alike.
    const db::ColumnKind kind = column ? column->kind : db::ColumnKind::Text;
    switch (kind) {
    case db::ColumnKind::Int:
    case db::ColumnKind::SmallInt:
    case db::ColumnKind::BigInt:
    case db::ColumnKind::Flag:
        appendContentWhole(out, value.isNull() ? 0 : value.toLongLong());
        return;
    case db::ColumnKind::Float:
    case db::ColumnKind::Amount:
    case db::ColumnKind::Decimal4:
        appendContentNumber(out, kind, value.isNull() ? 0 : value.toDouble());
        return;
    case db::ColumnKind::Date: {
        const QDate day = value.isNull() ? QDate() : db::toDate(value);
        if (day.isValid())
            out += day.toString(Qt::ISODate).toStdString();
        return;
    }
    case db::ColumnKind::DateTime:
        if (!value.isNull())
            out += value.toDateTime().toString(Qt::ISODate).toStdString();
        return;
    case db::ColumnKind::Blob:
        out += value.toByteArray().toHex().toStdString();
        return;
    case db::ColumnKind::Text:
    case db::ColumnKind::Char:
        break;
    }
    const QString text = value.toString();
    const bool ascii = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // Folded as appendContentAscii folds the same bytes read from a file.
        thread_local std::string bytes;
        bytes.resize(size_t(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[size_t(i)] = char(text.at(i).unicode());
        appendContentAscii(out, bytes);
        return;
    }
    out += text.trimmed().toCaseFolded().toUtf8().toStdString();
}

void ContentDigest::clear()
{
    m_header.clear();
    m_lines.clear();
    m_spans.clear();
    m_inLine = false;
}

void ContentDigest::beginLine()
{
    m_inLine = true;
    m_spans.emplace_back(qsizetype(m_lines.size()), 0);
}

void ContentDigest::appendEntry(std::string &entry, QByteArrayView name, QByteArrayView canonical)
{
    entry.append(name.data(), size_t(name.size()));
    entry += '=';
    appendContentWhole(entry, canonical.size());
    entry += ':';
    entry.append(canonical.data(), size_t(canonical.size()));
    entry += '\x1f';
}

void ContentDigest::add(QByteArrayView name, QByteArrayView canonical)
{
    appendEntry(m_inLine ? m_lines : m_header, name, canonical);
    if (m_inLine)
        m_spans.back().second = qsizetype(m_lines.size()) - m_spans.back().first;
}

void ContentDigest::addEntry(QByteArrayView entry)
{
    (m_inLine ? m_lines : m_header).append(entry.data(), size_t(entry.size()));
    if (m_inLine)
        m_spans.back().second = qsizetype(m_lines.size()) - m_spans.back().first;
}

std::array<char, 16> ContentDigest::bytes(QByteArrayView lineTable) const
{
    // The lines in the order of their bytes: where they stand in the file tells nothing.
    thread_local std::vector<QByteArrayView> lines;
    lines.clear();
    for (const auto &[from, size] : m_spans)
        lines.push_back(QByteArrayView(m_lines.data() + from, size));
    detail::sortByBytes(lines);
    thread_local std::string text;
    text = m_header;
    text.append(lineTable.data(), size_t(lineTable.size()));
    for (const QByteArrayView line : lines) {
        text += '\x1e';
        appendContentWhole(text, line.size());
        text += ':';
        text.append(line.data(), size_t(line.size()));
    }
    return detail::digestHead(text);
}

QString ContentDigest::result(QByteArrayView lineTable) const
{
    return detail::hexOf(bytes(lineTable));
}

QString contentDigestOf(const ReceivedDocument &doc)
{
    static const QString headerTable = QStringLiteral("prindx");
    thread_local ContentDigest digest;
    thread_local std::string value;
    digest.clear();
    const auto addRow = [&](const db::TableDef *table, const QString &tableName,
                            const QStringList &columns, const QVariantList &row) {
        for (int i = 0; i < columns.size() && i < row.size(); ++i) {
            if (leftOutOfContent(tableName, columns.at(i)))
                continue;
            value.clear();
            appendContentValue(value, table ? table->column(columns.at(i)) : nullptr,
                               row.at(i));
            digest.add(columns.at(i).toLower().toLatin1(), value);
        }
    };
    addRow(db::findAccountTable(headerTable), headerTable, doc.headerColumns, doc.header);
    const db::TableDef *lineTable = db::findAccountTable(doc.lineTable);
    for (const QVariantList &line : doc.lines) {
        digest.beginLine();
        addRow(lineTable, doc.lineTable, doc.lineColumns, line);
    }
    return digest.result(doc.lineTable.toLower().toLatin1());
}

} // namespace documents
