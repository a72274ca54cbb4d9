/*
 * Edits a copy of a report template in a dialog with a page tab, a detail-column tab and a band
 * editor, and previews it by laying the template out over at most PreviewRows of the caller's rows
 * and painting one page as an image. showPageSettings copies the template into the widgets with
 * m_loading set, so their change signals reach storePageSettings and return at once;
 * storePageSettings copies every widget back into m_tpl. The column and band editors write into
 * m_tpl through the pointer they are given and signal changed. Edits restart a 200 ms single-shot
 * timer so a burst of them lays out once, while page and zoom changes refresh at once.
 */
#include "ui/report_designer.h"

#include "ui/report_band_editor.h"
#include "ui/report_column_editor.h"
#include "ui/report_renderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// A paper entry: the label shown in the combo and the page size stored as the item's data.
struct PaperChoice
{
    const char *label;
    QPageSize::PageSizeId id;
};

// A template size missing from this table gets an item of its own in showPageSettings.
const PaperChoice paperChoices[] = {
    {"A4 (210×297)", QPageSize::A4},
    {"A5 (148×210)", QPageSize::A5},
    {"B5 (176×250)", QPageSize::B5},
    {"A3 (297×420)", QPageSize::A3},
    {"Letter", QPageSize::Letter},
    {"自定义", QPageSize::Custom},
};

} // namespace

ReportDesigner::ReportDesigner(const ReportTemplate &tpl, const ReportData &data,
                               const ReportVariables &variables, QWidget *parent)
    : QDialog(parent)
    , m_tpl(tpl)
    , m_data(data.head(PreviewRows))
    , m_vars(variables)
{
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(tpl.name));
    resize(1200, 800);
    m_trimmed = data.rowCount() > PreviewRows;

    // The names offered to the band editor: variables first, then the four built-in names, each
    // field, and "合计:" plus each field, the names the renderer's bracket lookup resolves.
    QStringList names;
    for (const auto &v : variables.all())
        names << v.first;
    names << QStringLiteral("页码") << QStringLiteral("总页数") << QStringLiteral("打印日期")
          << QStringLiteral("记录数");
    for (const QString &f : data.fields())
        names << f;
    for (const QString &f : data.fields())
        names << QStringLiteral("合计:") + f;

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(makePageTab(), QStringLiteral("页面"));
    m_tabs->addTab(makeDetailTab(data.fields()), QStringLiteral("明细列"));
    // The band editor holds a pointer to m_tpl and edits the designer's copy directly.
    m_bands = new ReportBandEditor(&m_tpl, names, this);
    m_tabs->addTab(m_bands, QStringLiteral("文字区域"));
    connect(m_bands, &ReportBandEditor::changed, this, &ReportDesigner::scheduleRefresh);

    auto *previewBox = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewBar = new QHBoxLayout;
    m_previewPage = new QSpinBox(previewBox);
    // Starts at one page; refreshPreview widens the range once the pages are counted.
    m_previewPage->setRange(1, 1);
    m_previewPage->setPrefix(QStringLiteral("第 "));
    m_previewPage->setSuffix(QStringLiteral(" 页"));
    m_pageInfo = new QLabel(previewBox);
    m_zoom = new QComboBox(previewBox);
    m_zoom->addItem(QStringLiteral("50%"), 0.5);
    m_zoom->addItem(QStringLiteral("75%"), 0.75);
    m_zoom->addItem(QStringLiteral("100%"), 1.0);
    m_zoom->addItem(QStringLiteral("150%"), 1.5);
    // Index 1 is 75%, the default zoom.
    m_zoom->setCurrentIndex(1);
    previewBar->addWidget(new QLabel(QStringLiteral("预览："), previewBox));
    previewBar->addWidget(m_previewPage);
    previewBar->addWidget(m_pageInfo);
    previewBar->addStretch();
    previewBar->addWidget(m_zoom);
    previewLayout->addLayout(previewBar);
    auto *scroll = new QScrollArea(previewBox);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_previewLabel = new QLabel(scroll);
    m_previewLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(m_previewLabel);
    scroll->setWidgetResizable(true);
    previewLayout->addWidget(scroll, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(previewBox);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({460, 740});

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // Single-shot and restarted by every edit, so only the last edit of a burst lays the report
    // out.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(200);
    connect(m_refresh, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // Page and zoom changes skip the pause and repaint directly.
    connect(m_previewPage, &QSpinBox::valueChanged, this, &ReportDesigner::refreshPreview);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &ReportDesigner::refreshPreview);

    // Runs after both tabs exist, since it fills widgets that makePageTab and makeDetailTab
    // create.
    showPageSettings();
    refreshPreview();
}

QWidget *ReportDesigner::makePageTab()
{
    auto *tab = new QWidget(this);
    auto *form = new QFormLayout(tab);
    m_paper = new QComboBox(tab);
    // The item data is the page size id as an int; storePageSettings casts it back.
    for (const PaperChoice &p : paperChoices)
        m_paper->addItem(QString::fromUtf8(p.label), int(p.id));
    form->addRow(QStringLiteral("纸张："), m_paper);
    auto *custom = new QHBoxLayout;
    m_paperWidth = makeMmSpin(tab, 1000);
    m_paperHeight = makeMmSpin(tab, 2000);
    custom->addWidget(new QLabel(QStringLiteral("宽"), tab));
    custom->addWidget(m_paperWidth);
    custom->addWidget(new QLabel(QStringLiteral("高"), tab));
    custom->addWidget(m_paperHeight);
    form->addRow(QStringLiteral("自定义纸张："), custom);
    m_orientation = new QComboBox(tab);
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    form->addRow(QStringLiteral("方向："), m_orientation);
    const QString marginNames[4] = {QStringLiteral("左边距："), QStringLiteral("上边距："),
                                    QStringLiteral("右边距："), QStringLiteral("下边距：")};
    // The margin boxes are left, top, right, bottom, the order showPageSettings and
    // storePageSettings index m_margins in.
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = makeMmSpin(tab, 100);
        form->addRow(marginNames[i], m_margins[i]);
    }

    connect(m_paper, &QComboBox::currentIndexChanged, this, &ReportDesigner::storePageSettings);
    connect(m_orientation, &QComboBox::currentIndexChanged, this,
            &ReportDesigner::storePageSettings);
    for (QDoubleSpinBox *s : {m_paperWidth, m_paperHeight, m_margins[0], m_margins[1],
                              m_margins[2], m_margins[3]})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::storePageSettings);
    return tab;
}

QWidget *ReportDesigner::makeDetailTab(const QStringList &fields)
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    m_asShown = new QCheckBox(QStringLiteral("明细列与屏幕显示一致"), tab);
    layout->addWidget(m_asShown);
    // Returns while m_loading, so showPageSettings' setChecked does not copy columns or flip the
    // template. Turning the box off when the template has no columns of its own copies the columns
    // resolved over the preview rows, so the editor starts from what prints now; existing columns
    // are kept.
    connect(m_asShown, &QCheckBox::toggled, this, [this](bool asShown) {
        if (m_loading)
            return;
        // Turned off: the columns shown now become the template's own, to edit.
        if (!asShown && m_tpl.columns.isEmpty())
            m_tpl.columns = m_tpl.resolvedFor(m_data).columns;
        m_tpl.columnsAsShown = asShown;
        m_columns->reload();
        m_columns->setEnabled(!asShown);
        scheduleRefresh();
    });
    // Edits m_tpl through the pointer, with the full field list and the captions of the copied
    // rows.
    m_columns = new ReportColumnEditor(&m_tpl, fields, m_data.captions(), tab);
    layout->addWidget(m_columns, 1);
    connect(m_columns, &ReportColumnEditor::changed, this, &ReportDesigner::scheduleRefresh);

    auto *form = new QFormLayout;
    m_rowHeight = makeMmSpin(tab, 100);
    m_gridLines = new QCheckBox(QStringLiteral("画表格线"), tab);
    auto *rowLine = new QHBoxLayout;
    rowLine->addWidget(m_rowHeight);
    rowLine->addWidget(m_gridLines);
    form->addRow(QStringLiteral("行高："), rowLine);
    m_detailFamily = new QFontComboBox(tab);
    form->addRow(QStringLiteral("明细字体："), m_detailFamily);
    auto *sizes = new QHBoxLayout;
    m_detailSize = new QDoubleSpinBox(tab);
    m_headerSize = new QDoubleSpinBox(tab);
    for (QDoubleSpinBox *s : {m_detailSize, m_headerSize}) {
        s->setRange(4, 72);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" 磅"));
    }
    sizes->addWidget(new QLabel(QStringLiteral("明细"), tab));
    sizes->addWidget(m_detailSize);
    sizes->addWidget(new QLabel(QStringLiteral("列标题"), tab));
    sizes->addWidget(m_headerSize);
    form->addRow(QStringLiteral("字号："), sizes);
    m_groupField = new QComboBox(tab);
    // The first item's data is an empty string, meaning no group; the others carry the field name
    // as data and show "caption (field)", with an empty caption where none exists.
    m_groupField->addItem(QStringLiteral("（不分组）"), QString());
    for (int i = 0; i < fields.size(); ++i) {
        m_groupField->addItem(QStringLiteral("%1 (%2)").arg(m_data.captions().value(i),
                                                            fields.at(i)),
                              fields.at(i));
    }
    form->addRow(QStringLiteral("分组字段："), m_groupField);
    m_groupHeader = new QLineEdit(tab);
    form->addRow(QStringLiteral("组头文字："), m_groupHeader);
    m_groupFooter = new QLineEdit(tab);
    form->addRow(QStringLiteral("小计文字："), m_groupFooter);
    m_totalLine = new QCheckBox(QStringLiteral("打印合计行"), tab);
    m_totalText = new QLineEdit(tab);
    auto *total = new QHBoxLayout;
    total->addWidget(m_totalLine);
    total->addWidget(m_totalText, 1);
    form->addRow(QStringLiteral("合计："), total);
    layout->addLayout(form);

    // Every control here routes to storePageSettings, which rewrites all these template settings
    // from the widgets, not just the one changed.
    connect(m_rowHeight, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::storePageSettings);
    connect(m_detailSize, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::storePageSettings);
    connect(m_headerSize, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::storePageSettings);
    connect(m_detailFamily, &QFontComboBox::currentFontChanged, this,
            &ReportDesigner::storePageSettings);
    connect(m_gridLines, &QCheckBox::toggled, this, &ReportDesigner::storePageSettings);
    connect(m_totalLine, &QCheckBox::toggled, this, &ReportDesigner::storePageSettings);
    connect(m_groupField, &QComboBox::currentIndexChanged, this,
            &ReportDesigner::storePageSettings);
    for (QLineEdit *e : {m_groupHeader, m_groupFooter, m_totalText})
        connect(e, &QLineEdit::textChanged, this, &ReportDesigner::storePageSettings);
    return tab;
}

void ReportDesigner::setReportTemplate(const ReportTemplate &tpl)
{
    // Assigned in place, so the editors' pointers to m_tpl stay valid and see the new template
    // once reloaded.
    m_tpl = tpl;
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(tpl.name));
    showPageSettings();
    m_columns->reload();
    m_bands->reload();
    refreshPreview();
}

void ReportDesigner::showPageSettings()
{
    // Holds m_loading true until return, restoring its earlier value, so the setters below do not
    // write half-loaded values back through storePageSettings.
    const QScopedValueRollback guard(m_loading, true);
    // A size not in the paper table is added under its QPageSize name so it can still be shown and
    // kept.
    int paper = m_paper->findData(int(m_tpl.page.size));
    if (paper < 0) {
        m_paper->addItem(QPageSize::name(m_tpl.page.size), int(m_tpl.page.size));
        paper = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(paper);
    // A standard size shows its own dimensions in millimetres, in boxes disabled below.
    const QSizeF custom = m_tpl.page.size == QPageSize::Custom
                              ? m_tpl.page.customSize
                              : QPageSize(m_tpl.page.size).size(QPageSize::Millimeter);
    m_paperWidth->setValue(custom.width());
    m_paperHeight->setValue(custom.height());
    const bool isCustom = m_tpl.page.size == QPageSize::Custom;
    m_paperWidth->setEnabled(isCustom);
    m_paperHeight->setEnabled(isCustom);
    m_orientation->setCurrentIndex(m_tpl.page.orientation == QPageLayout::Landscape ? 1 : 0);
    m_margins[0]->setValue(m_tpl.page.margins.left());
    m_margins[1]->setValue(m_tpl.page.margins.top());
    m_margins[2]->setValue(m_tpl.page.margins.right());
    m_margins[3]->setValue(m_tpl.page.margins.bottom());
    m_rowHeight->setValue(m_tpl.rowHeight);
    m_gridLines->setChecked(m_tpl.gridLines);
    // An empty family means the default font, shown as the dialog's own font.
    m_detailFamily->setCurrentFont(m_tpl.detailFont.family.isEmpty()
                                       ? font()
                                       : QFont(m_tpl.detailFont.family));
    m_detailSize->setValue(m_tpl.detailFont.size);
    m_headerSize->setValue(m_tpl.headerFont.size);
    // A group field not in the combo shows as no grouping; the template keeps it until the next
    // store.
    const int group = m_groupField->findData(m_tpl.groupField);
    m_groupField->setCurrentIndex(group < 0 ? 0 : group);
    m_groupHeader->setText(m_tpl.groupHeader);
    m_groupFooter->setText(m_tpl.groupFooter);
    m_totalLine->setChecked(m_tpl.totalLine);
    // The toggle handler returns while loading, so the column editor's enabled state is set here.
    m_asShown->setChecked(m_tpl.columnsAsShown);
    m_columns->setEnabled(!m_tpl.columnsAsShown);
    m_totalText->setText(m_tpl.totalText);
}

void ReportDesigner::storePageSettings()
{
    if (m_loading)
        return;
    ReportPage &p = m_tpl.page;
    // A custom size is kept at least 20 mm each way; a standard size leaves customSize untouched.
    p.size = QPageSize::PageSizeId(m_paper->currentData().toInt());
    const bool isCustom = p.size == QPageSize::Custom;
    m_paperWidth->setEnabled(isCustom);
    m_paperHeight->setEnabled(isCustom);
    if (isCustom) {
        p.customSize = QSizeF(std::max(20.0, m_paperWidth->value()),
                              std::max(20.0, m_paperHeight->value()));
    }
    p.orientation = m_orientation->currentIndex() == 1 ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait;
    p.margins = QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                          m_margins[3]->value());
    // Row height is kept at least 2.
    m_tpl.rowHeight = std::max(2.0, m_rowHeight->value());
    m_tpl.gridLines = m_gridLines->isChecked();
    const QString family = m_detailFamily->currentFont().family();
    // The dialog's own font family is stored as empty, so the template follows the default font;
    // the header font always takes the detail family.
    m_tpl.detailFont.family = family == font().family() ? QString() : family;
    m_tpl.headerFont.family = m_tpl.detailFont.family;
    m_tpl.detailFont.size = m_detailSize->value();
    m_tpl.headerFont.size = m_headerSize->value();
    m_tpl.groupField = m_groupField->currentData().toString();
    m_tpl.groupHeader = m_groupHeader->text();
    m_tpl.groupFooter = m_groupFooter->text();
    m_tpl.totalLine = m_totalLine->isChecked();
    m_tpl.totalText = m_totalText->text();
    scheduleRefresh();
}

void ReportDesigner::scheduleRefresh()
{
    // Restarts the timer if it is already running, pushing the refresh back.
    m_refresh->start();
}

void ReportDesigner::refreshPreview()
{
    // Stops a pending timer so a direct refresh is not followed by a redundant one.
    m_refresh->stop();
    const ReportDocument doc = ReportRenderer::layout(m_tpl, m_data, m_vars);
    m_pageCount = doc.pageCount();
    {
        // setRange can clamp the value and emit valueChanged, which would re-enter refreshPreview;
        // the blocker stops that, and the clamped value is read below.
        const QSignalBlocker block(m_previewPage);
        m_previewPage->setRange(1, std::max(1, m_pageCount));
    }
    m_pageInfo->setText(m_trimmed ? QStringLiteral("共 %1 页（预览前 %2 行）")
                                        .arg(m_pageCount)
                                        .arg(PreviewRows)
                                  : QStringLiteral("共 %1 页").arg(m_pageCount));
    const double zoom = m_zoom->currentData().toDouble();
    // The page box is 1-based; at 75% the dpi is 72, so an A4 page 210 mm wide becomes about 210 ×
    // 72 / 25.4 ≈ 595 pixels.
    m_preview = ReportRenderer::pageImage(doc, m_previewPage->value() - 1, 96 * zoom);
    m_previewLabel->setPixmap(QPixmap::fromImage(m_preview));
}

} // namespace ui
