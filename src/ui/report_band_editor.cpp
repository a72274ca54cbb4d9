/*
 * Edits the four free-text bands of the ReportTemplate it is given, in place through the pointer,
 * and emits changed after each edit. The band combo chooses which band band() returns. showItems
 * loads that band's height and text list, showItem copies the selected text into the fields, and
 * storeItem and storeBandHeight write the fields back. m_loading stays true while widgets are
 * filled from the template, so their change signals do not write half-loaded values back. Adding
 * or removing a text changes the band's list first, then reloads the list and selects a row again.
 */
#include "ui/report_band_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

// Range 0 to max with one decimal, stepping whole millimetres; the header gives max a default of
// 500, which the item spins use.
QDoubleSpinBox *makeMmSpin(QWidget *parent, double max)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

ReportBandEditor::ReportBandEditor(ReportTemplate *tpl, const QStringList &names,
                                   QWidget *parent)
    : QWidget(parent)
    , m_tpl(tpl)
{
    auto *layout = new QVBoxLayout(this);

    auto *bandRow = new QHBoxLayout;
    m_band = new QComboBox(this);
    // The order of these entries must match the Band enum: showItems casts the current index to
    // Band and selectBand sets the index from a Band, so reordering one without the other shows
    // and edits the wrong band.
    m_band->addItems({QStringLiteral("报表标题（首页）"), QStringLiteral("页眉（每页）"),
                      QStringLiteral("汇总（末尾）"), QStringLiteral("页脚（每页）")});
    // A band may be up to 300 mm high, while a text's place and size spins allow 500.
    m_bandHeight = makeMmSpin(this, 300);
    bandRow->addWidget(m_band, 1);
    bandRow->addWidget(new QLabel(QStringLiteral("高度："), this));
    bandRow->addWidget(m_bandHeight);
    layout->addLayout(bandRow);

    m_items = new QListWidget(this);
    m_items->setMaximumHeight(140);
    layout->addWidget(m_items);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加文字"), this);
    m_remove = new QPushButton(QStringLiteral("删除文字"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_itemBox = new QWidget(this);
    auto *form = new QFormLayout(m_itemBox);
    form->setContentsMargins(0, 0, 0, 0);
    m_text = new QLineEdit(m_itemBox);
    form->addRow(QStringLiteral("内容："), m_text);
    auto *insertRow = new QHBoxLayout;
    m_names = new QComboBox(m_itemBox);
    m_names->addItems(names);
    auto *insert = new QPushButton(QStringLiteral("插入"), m_itemBox);
    insertRow->addWidget(m_names, 1);
    insertRow->addWidget(insert);
    form->addRow(QStringLiteral("变量/字段："), insertRow);
    auto *pos = new QHBoxLayout;
    m_x = makeMmSpin(m_itemBox);
    m_y = makeMmSpin(m_itemBox);
    pos->addWidget(new QLabel(QStringLiteral("左"), m_itemBox));
    pos->addWidget(m_x);
    pos->addWidget(new QLabel(QStringLiteral("上"), m_itemBox));
    pos->addWidget(m_y);
    form->addRow(QStringLiteral("位置："), pos);
    auto *size = new QHBoxLayout;
    m_width = makeMmSpin(m_itemBox);
    m_height = makeMmSpin(m_itemBox);
    size->addWidget(new QLabel(QStringLiteral("宽"), m_itemBox));
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("高"), m_itemBox));
    size->addWidget(m_height);
    form->addRow(QStringLiteral("大小："), size);
    m_family = new QFontComboBox(m_itemBox);
    form->addRow(QStringLiteral("字体："), m_family);
    auto *style = new QHBoxLayout;
    m_size = new QDoubleSpinBox(m_itemBox);
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_bold = new QCheckBox(QStringLiteral("粗体"), m_itemBox);
    m_italic = new QCheckBox(QStringLiteral("斜体"), m_itemBox);
    style->addWidget(m_size);
    style->addWidget(m_bold);
    style->addWidget(m_italic);
    form->addRow(QStringLiteral("字号："), style);
    auto *look = new QHBoxLayout;
    m_align = new QComboBox(m_itemBox);
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_frame = new QCheckBox(QStringLiteral("边框"), m_itemBox);
    look->addWidget(m_align);
    look->addWidget(m_frame);
    look->addStretch();
    form->addRow(QStringLiteral("对齐："), look);
    layout->addWidget(m_itemBox);
    layout->addStretch();

    // Changing the band reloads the height, the list and the fields for the new band.
    connect(m_band, &QComboBox::currentIndexChanged, this, &ReportBandEditor::showItems);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this,
            &ReportBandEditor::storeBandHeight);
    connect(m_items, &QListWidget::currentRowChanged, this, &ReportBandEditor::showItem);
    connect(m_add, &QPushButton::clicked, this, [this] { addItem(QStringLiteral("新文字")); });
    connect(m_remove, &QPushButton::clicked, this, &ReportBandEditor::removeCurrentItem);
    // Inserts the chosen name in brackets at the cursor, e.g. 单据编号 becomes "[单据编号]"; the resulting
    // textChanged stores the item. An empty choice inserts nothing.
    connect(insert, &QPushButton::clicked, this, [this] {
        if (m_names->currentText().isEmpty())
            return;
        m_text->insert(QLatin1Char('[') + m_names->currentText() + QLatin1Char(']'));
        m_text->setFocus();
    });
    // Every field sends its change to storeItem, which writes the whole selected item each time,
    // not just the field that changed.
    connect(m_text, &QLineEdit::textChanged, this, &ReportBandEditor::storeItem);
    for (QDoubleSpinBox *s : {m_x, m_y, m_width, m_height, m_size})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportBandEditor::storeItem);
    connect(m_family, &QFontComboBox::currentFontChanged, this, &ReportBandEditor::storeItem);
    for (QCheckBox *c : {m_bold, m_italic, m_frame})
        connect(c, &QCheckBox::toggled, this, &ReportBandEditor::storeItem);
    connect(m_align, &QComboBox::currentIndexChanged, this, &ReportBandEditor::storeItem);

    // Fills the editor once for the combo's first band, the title.
    showItems();
}

// PageFooter falls out of the switch to the final return, as does any value not named in it, so a
// band is always returned.
ReportBand &ReportBandEditor::band(Band b) const
{
    switch (b) {
    case Title: return m_tpl->title;
    case PageHeader: return m_tpl->pageHeader;
    case Summary: return m_tpl->summary;
    case PageFooter: break;
    }
    return m_tpl->pageFooter;
}

void ReportBandEditor::reload()
{
    showItems();
}

void ReportBandEditor::selectBand(Band b)
{
    m_band->setCurrentIndex(int(b));
}

void ReportBandEditor::selectItem(int index)
{
    m_items->setCurrentRow(index);
}

int ReportBandEditor::currentItem() const
{
    return m_items->currentRow();
}

void ReportBandEditor::showItems()
{
    const ReportBand &b = band(Band(m_band->currentIndex()));
    {
        // While the guard holds, the height spin's signal and the list's row changes reach
        // storeBandHeight and storeItem, which return at once; clearing the list sets its row to
        // -1 and runs showItem, which only disables the fields.
        const QScopedValueRollback guard(m_loading, true);
        m_bandHeight->setValue(b.height);
        m_items->clear();
        for (const ReportItem &i : b.items)
            m_items->addItem(i.text);
    }
    // The first text is selected after the guard ends, so showItem loads it normally; the call
    // below also covers an empty band, where the row stays -1 and the fields and the remove button
    // are disabled.
    if (!b.items.isEmpty())
        m_items->setCurrentRow(0);
    showItem();
}

void ReportBandEditor::showItem()
{
    const ReportBand &b = band(Band(m_band->currentIndex()));
    const int row = m_items->currentRow();
    const bool has = row >= 0 && row < b.items.size();
    m_itemBox->setEnabled(has);
    m_remove->setEnabled(has);
    if (!has)
        return;
    const ReportItem &i = b.items.at(row);
    const QScopedValueRollback guard(m_loading, true);
    m_text->setText(i.text);
    m_x->setValue(i.x);
    m_y->setValue(i.y);
    m_width->setValue(i.width);
    m_height->setValue(i.height);
    // An empty family stands for the widget's own font, the same rule storeItem applies when
    // saving.
    m_family->setCurrentFont(i.font.family.isEmpty() ? font() : QFont(i.font.family));
    m_size->setValue(i.font.size);
    m_bold->setChecked(i.font.bold);
    m_italic->setChecked(i.font.italic);
    // Horizontal centre is tested before right, so AlignRight|AlignVCenter gives 2, and an
    // alignment with neither flag gives 0 (left).
    m_align->setCurrentIndex((i.align & Qt::AlignHCenter) ? 1 : (i.align & Qt::AlignRight) ? 2 : 0);
    m_frame->setChecked(i.frame);
}

void ReportBandEditor::storeItem()
{
    if (m_loading)
        return;
    ReportBand &b = band(Band(m_band->currentIndex()));
    const int row = m_items->currentRow();
    // No selected text, or a row outside the band's list: nothing to store.
    if (row < 0 || row >= b.items.size())
        return;
    ReportItem &i = b.items[row];
    i.text = m_text->text();
    i.x = m_x->value();
    i.y = m_y->value();
    // Width and height are kept at no less than 1 mm; a spin set to 0 stores 1.0, though the spin
    // keeps showing 0 until the item is loaded again.
    i.width = std::max(1.0, m_width->value());
    i.height = std::max(1.0, m_height->value());
    // The program's own font is stored as "no family", so a template moves between
    // machines with different fonts.
    const QString family = m_family->currentFont().family();
    i.font.family = family == font().family() ? QString() : family;
    i.font.size = m_size->value();
    i.font.bold = m_bold->isChecked();
    i.font.italic = m_italic->isChecked();
    static const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter,
                                           Qt::AlignHCenter | Qt::AlignVCenter,
                                           Qt::AlignRight | Qt::AlignVCenter};
    // The combo index is clamped into the table, so an index of -1 stores left alignment.
    i.align = aligns[std::clamp(m_align->currentIndex(), 0, 2)];
    i.frame = m_frame->isChecked();
    // Keeps the list entry's label in step with the text just stored.
    if (QListWidgetItem *item = m_items->item(row))
        item->setText(i.text);
    Q_EMIT changed();
}

void ReportBandEditor::storeBandHeight()
{
    if (m_loading)
        return;
    band(Band(m_band->currentIndex())).height = m_bandHeight->value();
    Q_EMIT changed();
}

void ReportBandEditor::addItem(const QString &text)
{
    ReportBand &b = band(Band(m_band->currentIndex()));
    ReportItem item;
    item.text = text;
    // A new text goes right under the last one, but no lower than the band's height minus its own
    // height, and not above 0; e.g. last text at y 10 and 5 high in a 12 mm band, with a new text
    // 6 mm high: min(15, max(0, 6)) = 6.
    item.y = b.items.isEmpty() ? 0 : std::min(b.items.last().y + b.items.last().height,
                                              std::max(0.0, b.height - item.height));
    b.items << item;
    // The band grows when the new text would end below its bottom edge.
    if (b.height < item.y + item.height)
        b.height = item.y + item.height;
    showItems();
    // showItems selected row 0; the new text is the last row, so it is selected instead.
    m_items->setCurrentRow(b.items.size() - 1);
    Q_EMIT changed();
}

void ReportBandEditor::removeCurrentItem()
{
    ReportBand &b = band(Band(m_band->currentIndex()));
    const int row = m_items->currentRow();
    if (row < 0 || row >= b.items.size())
        return;
    b.items.removeAt(row);
    showItems();
    // The selection stays at the removed row's index, or moves to the new last row when the last
    // one was removed; e.g. removing row 3 of 4 leaves rows 0 to 2 and selects row 2.
    if (!b.items.isEmpty())
        m_items->setCurrentRow(std::min(row, int(b.items.size()) - 1));
    Q_EMIT changed();
}

} // namespace ui
