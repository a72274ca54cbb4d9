/*
 * Builds the two goods-by-warehouse query windows on QueryWindow, plus the grid-to-report layout
 * behind their 表格预览 button. A subclass's loadRows reads a WarehouseDistribution and passes it to
 * showDistribution. That installs the rows, sets up one quantity column per warehouse, and
 * re-applies the non-zero filter by unticking and ticking the check box. The box's toggled handler
 * sets or clears a window filter on the hj total, then moves to the first row. gridReport turns
 * the grid as shown into a ReportDocument, which runGridPreview prints into a preview dialog;
 * Tspxsckfb's 明细 hands the row and period to another window through shared state.
 */
#include "statistics/forms/warehouse_distribution_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/statistics_rows.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "ui/report_data.h"
#include "ui/report_renderer.h"
#include "ui/report_template.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace statistics::forms {

using ledgers::Period;
using ledgers::forms::PeriodDialogKind;
using ledgers::forms::PeriodSource;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

ui::ReportDocument gridReport(const ui::DataGrid &grid, const QString &title,
                              const QDate &printDate)
{
    const ui::ReportData data = ui::ReportData::fromModel(grid.shownModel());
    ui::ReportTemplate tpl;
    tpl.name = title;
    // The printable width is the paper width less both side margins. The page number, title and
    // print date each span it, and the columns share it out.
    const double pageWidth = tpl.page.paperSize().width() - tpl.page.margins.left()
                             - tpl.page.margins.right();

    // The shown columns in the order shown, as wide as on screen, fitted to the page.
    const QHeaderView *header = grid.view()->horizontalHeader();
    double pixels = 0;
    QList<int> shown;
    // Walks the visual positions, so columns come out in on-screen order even after headers were
    // dragged; logicalIndex maps each back to its model column. Hidden sections, and sections
    // beyond the model's fields, are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical) || logical >= data.fields().size())
            continue;
        shown << logical;
        pixels += header->sectionSize(logical);
    }
    for (int logical : std::as_const(shown)) {
        ui::ReportColumn c;
        c.field = data.fields().at(logical);
        c.caption = data.captions().at(logical);
        // Each column gets its share of the page width by its on-screen pixels: sections of 100
        // and 300 pixels on a width of 180 give 45 and 135. The fixed 25 is used only when every
        // shown section has zero width.
        c.width = pixels > 0 ? pageWidth * header->sectionSize(logical) / pixels : 25;
        c.format = data.format(logical);
        // Number columns are right-aligned and summed in the total line, as the footer.
        c.sum = !c.format.isEmpty();
        if (c.sum)
            c.align = Qt::AlignRight | Qt::AlignVCenter;
        tpl.columns << c;
    }

    tpl.pageHeader.height = 8;
    tpl.pageHeader.items << ui::ReportItem{QStringLiteral("第[页码]页"), 0, 1, pageWidth, 6,
                                           ui::ReportFont{}, Qt::AlignCenter, false};
    tpl.title.height = 12;
    tpl.title.items << ui::ReportItem{title, 0, 2, pageWidth, 8,
                                      ui::ReportFont{QString(), 14, true, false},
                                      Qt::AlignCenter, false};
    tpl.summary.height = 10;
    tpl.summary.items << ui::ReportItem{
        QStringLiteral("打印日期：") + printDate.toString(core::ShortDateFormat),
        0, 2, pageWidth, 6, ui::ReportFont{QString(), 10, true, false},
        Qt::AlignLeft | Qt::AlignVCenter, false};
    return ui::ReportRenderer::layout(tpl, data, ui::ReportVariables(), printDate);
}

// ---------------------------------------------------------------------------------------

WarehouseDistributionWindow::WarehouseDistributionWindow(db::Connection &conn,
                                                         QueryConfig config, QString reportTitle,
                                                         int columnWidth, QWidget *parent)
    : QueryWindow(conn, std::move(config), parent)
    , m_reportTitle(std::move(reportTitle))
    , m_columnWidth(columnWidth)
{
    // Parented to the window and put at position 0, so it sits before the other top-bar widgets.
    m_nonZero = new QCheckBox(QStringLiteral("只显示不为0"), this);
    topBar()->insertWidget(0, m_nonZero);
    connect(m_nonZero, &QCheckBox::toggled, this, [this](bool on) { nonZeroToggled(on); });
    addButton(QStringLiteral("表格预览"), [this] { gridPreview(); });
    // The goods details open by a double click on a row.
    button(QStringLiteral("商品详情"))->hide();
}

void WarehouseDistributionWindow::showDistribution(WarehouseDistribution d)
{
    setRows(std::make_unique<ledgers::forms::StatisticsRows>(std::move(d.table)));
    // The warehouse columns change from run to run, so their caption, quantity format, footer sum,
    // visibility and width are set here on every run. The width is the one the subclass passed in
    // (120 or 77).
    for (const ledgers::RunTimeColumns::Column &c : d.warehouses.columns()) {
        grid()->setCaption(c.field, c.title);
        grid()->setDisplayFormat(c.field, core::FormatQuantity);
        grid()->setFooter(c.field, Footer::Sum);
        grid()->setColumnVisible(c.field, true);
        grid()->setColumnWidth(c.field, m_columnWidth);
    }
    // After every run only the goods with a total show, until the box is unticked.
    m_nonZero->setChecked(false);
    // Unticking first makes the tick always emit toggled, even when the box was already ticked, so
    // the filter is re-applied to the new rows.
    m_nonZero->setChecked(true);
}

void WarehouseDistributionWindow::nonZeroToggled(bool on)
{
    if (on) {
        // Keeps a row only when hj converts to a non-zero double; a missing or non-numeric hj
        // converts to 0 and is hidden.
        setWindowFilter([](const ui::GridModel &m, int row) {
            return m.value(row, QStringLiteral("hj")).toDouble() != 0;
        });
    } else {
        setWindowFilter({});
    }
    // Moves to the first row after each filter change, so the current row is one that is shown.
    goFirst();
}

void WarehouseDistributionWindow::activateRow()
{
    showGoodsDetail();
}

void WarehouseDistributionWindow::gridPreview()
{
    // The report is laid out from the grid as it is now, with today as the print date.
    runGridPreview(gridReport(*grid(), m_reportTitle, QDate::currentDate()));
    grid()->view()->setFocus();
}

void WarehouseDistributionWindow::runGridPreview(const ui::ReportDocument &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ui::ReportRenderer::pageLayout(doc.page));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(doc.name));
    // Capturing doc by reference holds because exec blocks until the dialog closes, so the lambda
    // never outlives doc.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&doc](QPrinter *p) { ui::ReportRenderer::print(doc, p); });
    preview.resize(1000, 760);
    preview.exec();
}

// ---------------------------------------------------------------------------------------

namespace {

// The two windows share the code, name and total columns. Only the sales one gets a period (chosen
// on first show), the base period dialog, a period caption and the 委托代销 column; title and print
// key differ as well.
QueryConfig distributionConfig(bool sales)
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.goodsDetail = true;
    c.filterDialog = ledgers::forms::FilterDialogKind::Goods;
    c.goodsField = QStringLiteral("bm");
    c.codeField = QStringLiteral("bm");
    c.nameField = QStringLiteral("mc");
    c.columns << QueryColumn{QStringLiteral("bm"), QStringLiteral("商品编码"), {}, Footer::Text,
                             QStringLiteral("合计")}
              << QueryColumn{QStringLiteral("mc"), QStringLiteral("商品名称"), {}, Footer::Count}
              << QueryColumn{QStringLiteral("hj"), QStringLiteral("合计"), core::FormatQuantity,
                             Footer::Sum};
    if (sales) {
        c.title = QStringLiteral("商品销售分布");
        c.periodCaption = true;
        c.period = PeriodSource::FirstShowDefault;
        c.periodDialog = PeriodDialogKind::Base;
        c.printKey = QStringLiteral("spxsckfb");
        c.columns << QueryColumn{QStringLiteral("wtjs"), QStringLiteral("委托代销"),
                                 core::FormatQuantity, Footer::Sum};
    } else {
        c.title = QStringLiteral("商品各仓库分布");
        c.printKey = QStringLiteral("spckfb");
    }
    return c;
}

} // namespace

Tspckfb::Tspckfb(db::Connection &conn, QWidget *parent)
    : WarehouseDistributionWindow(conn, distributionConfig(false), QStringLiteral("商品仓库分布"),
                                  120, parent)
{
}

void Tspckfb::loadRows()
{
    showDistribution(readStockDistribution(conn()));
}

Tspxsckfb::Tspxsckfb(db::Connection &conn, QWidget *parent)
    : WarehouseDistributionWindow(conn, distributionConfig(true), QStringLiteral("商品销售分布"),
                                  77, parent)
{
    // 明细 exists only on the sales window, since only it has a period for the lines.
    addButton(QStringLiteral("明细"), [this] { showSalesLines(); });
}

void Tspxsckfb::loadRows()
{
    showDistribution(readSalesDistribution(conn(), Period(periodStart(), periodEnd())));
}

void Tspxsckfb::showSalesLines()
{
    // With no shown row there is no goods code to pass on.
    if (grid()->shownRowCount() == 0)
        return;
    // The goods code is read before Tckbmcx opens, while the grid's current row is the user's
    // choice.
    const QString goods = currentValue(QStringLiteral("bm")).toString();
    core::SharedState &s = core::shared();
    // Param1 and DialogResult are cleared before Tckbmcx opens, so a value left by an earlier
    // window is not taken as its choice. A result of 0 or less leaves the warehouse, and so
    // Param5, empty.
    s.Param1.clear();
    s.DialogResult = 0;
    core::windows().open(QStringLiteral("Tckbmcx"));
    const QString warehouse = s.DialogResult > 0 ? s.Result1 : QString();
    // The period goes as short-date text in Param1 and Param2; Param6 and Param7 are cleared so no
    // earlier values carry over into Tjhxsmx.
    s.Param1 = periodStart().toString(core::ShortDateFormat);
    s.Param2 = periodEnd().toString(core::ShortDateFormat);
    s.Param3.clear();  // every partner
    s.Param4 = goods;
    s.Param5 = warehouse;
    s.Param6.clear();
    s.Param7.clear();
    s.OpenMode = 2;  // the sales kinds
    core::windows().open(QStringLiteral("Tjhxsmx"));
    // Focus returns to the grid once the opened windows are done.
    grid()->view()->setFocus();
}

} // namespace statistics::forms

JXC_REGISTER_WINDOW(Tspckfb, masterdata::forms::showModal<statistics::forms::Tspckfb>)
JXC_REGISTER_WINDOW(Tspxsckfb, masterdata::forms::showModal<statistics::forms::Tspxsckfb>)
