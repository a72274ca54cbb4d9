/*
 * Adapts a Document's lines to a Qt table: the rows are m_doc.lines and the columns are the
 * configured LineColumn list, so edits are written straight into the document. Reads go through
 * value, which maps a field to a line member, to the goods record (name, spec, model, origin,
 * unit) or to the line's extra map. setData hands a field with a cell rule to that rule and sets a
 * few other fields directly. Every accepted edit ends in lineChanged, which repaints the row and
 * emits linesChanged, and then cellEdited.
 */
#include "documents/forms/line_grid_model.h"

#include <algorithm>

#include "core/formats.h"
#include "documents/line_arithmetic.h"
#include "ui/grid_model.h"

namespace documents::forms {

LineGridModel::LineGridModel(Document &doc, QObject *parent)
    : QAbstractTableModel(parent)
    , m_doc(doc)
{
    // Edits to these four fields are checked and applied by their rule; setCellRule can replace a
    // rule or add others.
    m_rules.insert(QStringLiteral("sl"), &setQuantityCell);
    m_rules.insert(QStringLiteral("dj"), &setPriceCell);
    m_rules.insert(QStringLiteral("zk"), &setDiscountCell);
    m_rules.insert(QStringLiteral("sll"), &setTaxRateCell);
}

void LineGridModel::setColumns(const QVector<LineColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int LineGridModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        // Fields match case-insensitively; -1 means the field has no column.
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void LineGridModel::setCellRule(const QString &field, CellRule rule)
{
    // Keys are stored lower-case because setData looks a rule up by the lowered field name.
    m_rules.insert(field.toLower(), rule);
}

void LineGridModel::reload()
{
    // An empty reset makes views re-read every row after m_doc.lines has been changed elsewhere.
    beginResetModel();
    endResetModel();
    emit linesChanged();
}

void LineGridModel::lineChanged(int row)
{
    if (row < 0 || row >= m_doc.lines.size())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit linesChanged();
}

void LineGridModel::padBlankLines(int count)
{
    int trailing = 0;
    // Counts the blank lines already at the end. For example, count 12 with 3 trailing blanks on n
    // lines inserts rows n to n+8; with 12 or more trailing blanks nothing is added.
    for (int r = int(m_doc.lines.size()) - 1; r >= 0 && isBlankLine(m_doc.lines[r]); --r)
        ++trailing;
    if (trailing >= count)
        return;
    const int first = int(m_doc.lines.size());
    beginInsertRows({}, first, first + count - trailing - 1);
    for (int i = trailing; i < count; ++i)
        m_doc.lines.append(DocumentLine());
    endInsertRows();
}

void LineGridModel::appendBlankLines(int count)
{
    // Returns early on zero or a negative count, which would otherwise give beginInsertRows a last
    // row before its first.
    if (count <= 0)
        return;
    const int first = int(m_doc.lines.size());
    beginInsertRows({}, first, first + count - 1);
    for (int i = 0; i < count; ++i)
        m_doc.lines.append(DocumentLine());
    endInsertRows();
}

QVariant LineGridModel::value(const DocumentLine &line, const QString &field) const
{
    const QString f = field.toLower();
    if (f == QLatin1String("spbm")) return line.spbm;
    if (f == QLatin1String("ph")) return line.ph;
    if (f == QLatin1String("scrq")) return line.scrq;
    if (f == QLatin1String("sl")) return line.sl;
    if (f == QLatin1String("dj")) return line.dj;
    if (f == QLatin1String("je")) return line.je;
    if (f == QLatin1String("zk")) return line.zk;
    if (f == QLatin1String("zkdj")) return line.zkdj;
    if (f == QLatin1String("zkje")) return line.zkje;
    if (f == QLatin1String("sll")) return line.sll;
    if (f == QLatin1String("sj")) return line.sj;
    if (f == QLatin1String("hsdj")) return line.hsdj;
    if (f == QLatin1String("hsje")) return line.hsje;
    if (f == QLatin1String("bz")) return line.bz;
    if (f == QLatin1String("kpje")) return line.kpje;
    if (f == QLatin1String("cbjj")) return line.cbjj;
    if (f == QLatin1String("hh")) return line.hh;
    if (f == QLatin1String("yyid")) return line.yyid;
    if (f == QLatin1String("yyhh")) return line.yyhh;
    // Goods are looked up only for non-blank lines; a code that is not in m_doc.goods leaves the
    // descriptive columns empty.
    const GoodsInfo *g = line.isBlank() ? nullptr : m_doc.goods.find(line.spbm);
    if (f == QLatin1String("spmc")) return g ? g->spmc : QString();
    if (f == QLatin1String("spgg")) return g ? g->spgg : QString();
    if (f == QLatin1String("spxh")) return g ? g->spxh : QString();
    if (f == QLatin1String("spcd")) return g ? g->spcd : QString();
    if (f == QLatin1String("jbdw")) return g ? g->jbdw : QString();
    // Any other field comes from extra under its lower-case name, and is an invalid QVariant when
    // absent.
    return line.extra.value(f);
}

QVector<LineColumn> LineGridModel::withEveryLineColumn(const QVector<LineColumn> &shown)
{
    static const char *const lineColumns[] = {"hh",  "spbm", "ph",   "scrq", "sl",   "dj",
                                              "je",  "zk",   "zkdj", "zkje", "sll",  "sj",
                                              "hsdj", "hsje", "bz",  "kpje", "cbjj", "yyid",
                                              "yyhh"};
    // Shown columns keep their place; each listed line field that is missing is appended with the
    // field name as its caption.
    QVector<LineColumn> all = shown;
    for (const char *field : lineColumns) {
        const QString f = QString::fromLatin1(field);
        if (std::none_of(all.cbegin(), all.cend(),
                         [&f](const LineColumn &c) { return c.field.toLower() == f; }))
            all << LineColumn{f, f};
    }
    return all;
}

QString LineGridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const LineColumn &c = m_columns[column];
    // A label with no total field is shown as fixed text, with no sum.
    if (!c.footerLabel.isEmpty() && c.footerTotal.isEmpty())
        return c.footerLabel;
    if (c.footer.isEmpty())
        return {};
    // Sums skip blank lines and may total another field. For example, the goods code column totals
    // hsje: lines of 113 and 56.5 show "合计：" followed by 169.5 in the amount pattern.
    const QString field = c.footerTotal.isEmpty() ? c.field : c.footerTotal;
    double sum = 0;
    for (const DocumentLine &line : m_doc.lines) {
        if (!isBlankLine(line))
            sum += value(line, field).toDouble();
    }
    return c.footerLabel + core::formatNumber(sum, c.footer);
}

int LineGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_doc.lines.size());
}

int LineGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LineGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_doc.lines.size())
        return {};
    const DocumentLine &line = m_doc.lines[index.row()];
    const LineColumn &c = m_columns[index.column()];
    const QVariant v = value(line, c.field);
    switch (role) {
    case Qt::DisplayRole:
        // A blank line shows nothing, not zeros: it is an empty row of the form.
        if (isBlankLine(line))
            return QString();
        // Dates and doubles are formatted; a double uses the column's pattern, or FormatRound6
        // when the column has none.
        if (v.typeId() == QMetaType::QDate)
            return core::formatShortDate(v.toDate());
        if (v.typeId() == QMetaType::Double)
            return core::formatNumber(v.toDouble(),
                                      c.format.isEmpty() ? core::FormatRound6 : c.format);
        return v;
    case Qt::EditRole:
        // Editing always starts from FormatRound6 text, whatever the column's display pattern is.
        if (v.typeId() == QMetaType::Double)
            return core::formatNumber(v.toDouble(), core::FormatRound6);
        if (v.typeId() == QMetaType::QDate)
            return core::formatShortDate(v.toDate());
        return v;
    case ui::RawValueRole:
        return v;
    case Qt::TextAlignmentRole:
        return v.typeId() == QMetaType::Double ? int(Qt::AlignRight | Qt::AlignVCenter)
                                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool LineGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Nothing is written while the model is read-only or for any role but EditRole.
    if (role != Qt::EditRole || !index.isValid() || !m_editable)
        return false;
    DocumentLine &line = m_doc.lines[index.row()];
    const QString field = m_columns[index.column()].field.toLower();
    const QString text = value.toString();
    if (const auto rule = m_rules.value(field)) {
        // When a rule refuses the text, the row is neither repainted nor reported as edited; only
        // cellRefused is sent.
        if (!rule(line, text, m_priceFormat)) {
            emit cellRefused(index.row(), index.column(), text);
            return false;
        }
    } else if (field == m_codeField) {
        // A code takes effect only through Enter or a picker; an emptied cell empties the
        // line.
        if (!text.trimmed().isEmpty())
            return false;
        clearLine(line, m_priceFormat);
    } else if (field == QLatin1String("bz")) {
        // On a line that is still blank, a typed note or batch is stored empty.
        line.bz = line.isBlank() ? QString() : text;
    } else if (field == QLatin1String("ph")) {
        line.ph = line.isBlank() ? QString() : text.trimmed();
    } else if (field == QLatin1String("scrq")) {
        // Empty text is accepted and clears the date; non-empty text that does not parse is
        // refused.
        const QDate date = core::parseTypedDate(text);
        if (!text.trimmed().isEmpty() && !date.isValid()) {
            emit cellRefused(index.row(), index.column(), text);
            return false;
        }
        line.scrq = line.isBlank() ? QDate() : date;
    } else {
        // Any other field is stored as plain text in extra.
        line.extra.insert(field, text);
    }
    // The row is repainted and linesChanged is sent before cellEdited, so listeners to cellEdited
    // see the line already refreshed.
    lineChanged(index.row());
    emit cellEdited(index.row(), field);
    return true;
}

Qt::ItemFlags LineGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when both the model and its column allow it.
    if (index.isValid() && m_editable && m_columns[index.column()].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant LineGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const LineColumn &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case ui::FieldNameRole:
        return c.field;
    case ui::DisplayFormatRole:
        return c.format;
    default:
        return {};
    }
}

} // namespace documents::forms
