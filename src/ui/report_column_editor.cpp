/*
 * Edits a ReportTemplate's table columns in place, one table row per template column in the same
 * order. reload rebuilds every row from m_tpl->columns, and store reads every row back and emits
 * changed. Adding, removing and moving change the column list first and then reload, so a table
 * row's index is always the column's index in the list. m_loading holds back store while reload
 * fills the cells. The fields and captions lists run in parallel: the i-th caption belongs to the
 * i-th field.
 */
#include "ui/report_column_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// Indexes of the table's columns; ColCount is their number and sizes the widths array below.
enum Col { FieldCol, CaptionCol, WidthCol, AlignCol, FormatCol, SumCol, ColCount };

// Horizontal centre is tested before right; an alignment with neither flag maps to 0, left.
int alignIndex(Qt::Alignment a)
{
    return (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : 0;
}

// Any index other than 1 or 2, including -1, gives left alignment.
Qt::Alignment alignOf(int index)
{
    switch (index) {
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

ReportColumnEditor::ReportColumnEditor(ReportTemplate *tpl, const QStringList &fields,
                                       const QStringList &captions, QWidget *parent)
    : QWidget(parent)
    , m_tpl(tpl)
    , m_fields(fields)
    , m_captions(captions)
{
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(this);
    m_table->setColumnCount(ColCount);
    m_table->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("标题"),
                                        QStringLiteral("宽度(mm)"), QStringLiteral("对齐"),
                                        QStringLiteral("数字格式"), QStringLiteral("合计")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(CaptionCol, QHeaderView::Stretch);
    // The caption column gets 0 because it stretches and is skipped in the loop.
    const int widths[] = {80, 0, 72, 58, 80, 44};
    for (int c = 0; c < ColCount; ++c) {
        if (widths[c] > 0)
            m_table->setColumnWidth(c, widths[c]);
    }
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    m_fieldChoice = new QComboBox(this);
    // Each choice reads "caption (field)" and carries the field as its data; a field with no
    // caption at its index gets an empty caption through value().
    for (int i = 0; i < fields.size(); ++i)
        m_fieldChoice->addItem(QStringLiteral("%1 (%2)").arg(captions.value(i), fields.at(i)),
                               fields.at(i));
    auto *add = new QPushButton(QStringLiteral("添加列"), this);
    auto *remove = new QPushButton(QStringLiteral("删除列"), this);
    auto *up = new QPushButton(QStringLiteral("上移"), this);
    auto *down = new QPushButton(QStringLiteral("下移"), this);
    buttons->addWidget(m_fieldChoice, 1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(up);
    buttons->addWidget(down);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this,
            [this] { addColumn(m_fieldChoice->currentData().toString()); });
    connect(remove, &QPushButton::clicked, this,
            [this] { removeColumn(m_table->currentRow()); });
    connect(up, &QPushButton::clicked, this, [this] { moveColumn(m_table->currentRow(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { moveColumn(m_table->currentRow(), 1); });
    // itemChanged fires for every cell edit and for ticking a sum box, and store then rewrites all
    // rows.
    connect(m_table, &QTableWidget::itemChanged, this, &ReportColumnEditor::store);

    reload();
}

void ReportColumnEditor::reload()
{
    const QScopedValueRollback guard(m_loading, true);
    // Setting the count and then every cell replaces all the row's items and widgets; the
    // alignment combos are cell widgets, not items, so each new combo is connected to store on its
    // own.
    m_table->setRowCount(int(m_tpl->columns.size()));
    for (int r = 0; r < m_tpl->columns.size(); ++r) {
        const ReportColumn &c = m_tpl->columns.at(r);
        auto *field = new QTableWidgetItem(c.field);
        // A field cannot be retyped; changing it means removing the column and adding another.
        field->setFlags(field->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(r, FieldCol, field);
        m_table->setItem(r, CaptionCol, new QTableWidgetItem(c.caption));
        auto *width = new QTableWidgetItem;
        // The width is stored as a number under EditRole, so the cell edits and returns a number.
        width->setData(Qt::EditRole, c.width);
        m_table->setItem(r, WidthCol, width);
        auto *align = new QComboBox(m_table);
        align->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
        align->setCurrentIndex(alignIndex(c.align));
        connect(align, &QComboBox::currentIndexChanged, this, &ReportColumnEditor::store);
        m_table->setCellWidget(r, AlignCol, align);
        m_table->setItem(r, FormatCol, new QTableWidgetItem(c.format));
        auto *sum = new QTableWidgetItem;
        // The sum cell is only a check box, with no text to edit.
        sum->setFlags((sum->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        sum->setCheckState(c.sum ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(r, SumCol, sum);
    }
}

void ReportColumnEditor::store()
{
    if (m_loading)
        return;
    // Bounded by both counts, so neither a table row without a column nor a column without a row
    // is read.
    for (int r = 0; r < m_table->rowCount() && r < m_tpl->columns.size(); ++r) {
        ReportColumn &c = m_tpl->columns[r];
        if (QTableWidgetItem *i = m_table->item(r, CaptionCol))
            c.caption = i->text();
        if (QTableWidgetItem *i = m_table->item(r, WidthCol))
            c.width = std::max(1.0, i->data(Qt::EditRole).toDouble());
        if (auto *a = qobject_cast<QComboBox *>(m_table->cellWidget(r, AlignCol)))
            c.align = alignOf(a->currentIndex());
        if (QTableWidgetItem *i = m_table->item(r, FormatCol))
            c.format = i->text().trimmed();
        if (QTableWidgetItem *i = m_table->item(r, SumCol))
            c.sum = i->checkState() == Qt::Checked;
    }
    Q_EMIT changed();
}

void ReportColumnEditor::addColumn(const QString &field)
{
    // An empty field, as when there are no fields to choose from, adds nothing; a field already in
    // the template is added again.
    if (field.isEmpty())
        return;
    ReportColumn c;
    c.field = field;
    const int i = m_fields.indexOf(field);
    // The caption comes from the parallel list, or is the field itself when the field is not among
    // the offered ones.
    c.caption = i >= 0 ? m_captions.value(i) : field;
    m_tpl->columns << c;
    reload();
    // Puts the cursor on the new column's caption, ready to type.
    m_table->setCurrentCell(int(m_tpl->columns.size()) - 1, CaptionCol);
    Q_EMIT changed();
}

void ReportColumnEditor::removeColumn(int row)
{
    if (row < 0 || row >= m_tpl->columns.size())
        return;
    m_tpl->columns.removeAt(row);
    reload();
    Q_EMIT changed();
}

void ReportColumnEditor::moveColumn(int row, int delta)
{
    const int to = row + delta;
    // Both the row and its target must lie in the list, so moving the first column up or the last
    // one down does nothing.
    if (row < 0 || row >= m_tpl->columns.size() || to < 0 || to >= m_tpl->columns.size())
        return;
    m_tpl->columns.move(row, to);
    reload();
    // The selection follows the moved column, so repeated clicks keep moving the same column.
    m_table->setCurrentCell(to, FieldCol);
    Q_EMIT changed();
}

} // namespace ui
