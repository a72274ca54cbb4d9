/*
 * Builds the sale window (Txsd, type 4) and the purchase receipt window (Tjhd, type 1) from one
 * class that differs only by the TradeKind from salesKind or receiptKind. Lines are pulled from an
 * order (pullOrder) or copied from an earlier document (copyEarlierSale); both go through
 * takeLines, which looks up the goods, costs each line and recomputes it. The pickers are separate
 * windows opened through core::windows() that exchange values through core::shared(). Callers
 * therefore set Param1..3, reset DialogResult, open the window, and only then read DialogResult,
 * OpenId and Result1. Template printing lays out templateData with templateVariables through
 * ui::ReportRenderer and hands the result to `m_sales.templatePreview`. Design mode edits the same
 * template file and writes it back. `m_sales` holds the dialogs the constructor sets up;
 * setSalesDialogs can replace them.
 */
#include "documents/forms/trade_document_window.h"
#include "documents/forms/save_failure_text.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/earlier_documents.h"
#include "documents/forms/batch_picker_window.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/price_reference_dialog.h"
#include "documents/forms/sales_template_print.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "ui/report_designer.h"
#include "ui/report_renderer.h"

#include <QAction>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace documents::forms {

namespace {

// These keys tie the FrameConfig buttons to the later button() lookups and connections.
const QString OrderButton = QStringLiteral("order");
const QString CopyButton = QStringLiteral("copy");
const QString ReceiptsButton = QStringLiteral("receipts");
const QString TemplateButton = QStringLiteral("template");

// Sales: type 4 with a member card. orderType "2" and historyKind "2" become Param1 for the order
// picker and for Tfkgc; `salesPricing` keeps its default of true.
TradeKind salesKind()
{
    FrameConfig c;
    c.djlx = 4;
    c.title = QStringLiteral("____销售单____");
    c.layout = 4;
    c.reportKey = QStringLiteral("xsd");
    c.header = {{HeaderSlot::Partner, QStringLiteral("购货单位")},
                {HeaderSlot::Warehouse, QStringLiteral("出货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")},
                {HeaderSlot::Account, QStringLiteral("收款账户")}};
    c.amountCaption = QStringLiteral("收款金额");
    c.collectionDateCaption = QStringLiteral("收款日期");
    c.hint = QStringLiteral("提示：在‘打印’按钮上点鼠标右键可以自行设计单据打印样式。");
    c.columns = goodsLineColumns();
    c.buttons = {{OrderButton, QStringLiteral("订单"), ButtonMode::NewOnly},
                 {CopyButton, QStringLiteral("参照格式"), ButtonMode::NewOnly},
                 {ReceiptsButton, QStringLiteral("收款过程"), ButtonMode::SavedStanding},
                 {TemplateButton, QStringLiteral("其他打印"), ButtonMode::Always,
                  ButtonPlace::AfterPrint}};
    c.memberCard = true;
    TradeKind k;
    k.config = c;
    k.orderType = QStringLiteral("2");
    k.orderLines = QStringLiteral("xsdd");
    k.earlierType = QStringLiteral("4");
    k.historyKind = QStringLiteral("2");
    k.templateName = QStringLiteral("SaleInvoice");
    return k;
}

// Receipt: batch number and date are typed on the line (batchTyped). `salesPricing` is false,
// which changes the price default, turns off costing and turns off the price reference.
TradeKind receiptKind()
{
    FrameConfig c;
    c.djlx = 1;
    c.title = QStringLiteral("____入库单____");
    c.layout = 1;
    c.reportKey = QStringLiteral("jhd");
    c.header = {{HeaderSlot::Partner, QStringLiteral("供货单位")},
                {HeaderSlot::Warehouse, QStringLiteral("收货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")},
                {HeaderSlot::Account, QStringLiteral("付款账户")}};
    c.amountCaption = QStringLiteral("付款金额");
    c.hint = QStringLiteral("提示：在‘打印’按钮上点鼠标右键可以自行设计单据打印样式。");
    GoodsLineLook look;
    look.batchTyped = true;
    c.columns = goodsLineColumns(look);
    c.buttons = {{OrderButton, QStringLiteral("订单"), ButtonMode::NewOnly},
                 {CopyButton, QStringLiteral("参照格式"), ButtonMode::NewOnly},
                 {ReceiptsButton, QStringLiteral("付款过程"), ButtonMode::SavedStanding},
                 {TemplateButton, QStringLiteral("其他打印"), ButtonMode::Always,
                  ButtonPlace::AfterPrint}};
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    TradeKind k;
    k.config = c;
    k.orderType = QStringLiteral("1");
    k.orderLines = QStringLiteral("jhdd");
    k.earlierType = QStringLiteral("1");
    k.historyKind = QStringLiteral("1");
    k.templateName = QStringLiteral("StockInvoice");
    k.salesPricing = false;
    return k;
}

// A line as pulled in from an order line or copied from an earlier sale.
DocumentLine takenLine(const DocumentLine &from, const ColumnFlags &flags)
{
    DocumentLine line;
    line.spbm = from.spbm;
    line.sl = from.sl;
    line.dj = from.dj;
    line.ph = from.ph;
    line.scrq = from.scrq;
    line.zk = flags.discountShown ? from.zk : 1;
    line.sll = flags.taxShown ? from.sll : 0;
    return line;
}

} // namespace

Txsd::Txsd(db::Connection &conn, QWidget *parent)
    : TradeDocumentWindow(conn, salesKind(), parent)
{}

Tjhd::Tjhd(db::Connection &conn, QWidget *parent)
    : TradeDocumentWindow(conn, receiptKind(), parent)
{
    // The discount typed on a receipt is first cut to two decimals.
    lineModel()->setCellRule(QStringLiteral("zk"), &setReturnDiscountCell);
}

TradeDocumentWindow::TradeDocumentWindow(db::Connection &conn, const TradeKind &kind,
                                         QWidget *parent)
    : DocumentFrame(conn, parent)
    , m_kind(kind)
{
    build(m_kind.config);
    // The default batch picker runs Txzpc modally and counts DialogResult ≥ 1 as a choice; the
    // picker leaves its answer in the shared state.
    m_sales.batchPicker = [this] {
        Txzpc picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult >= 1;
    };
    // A DialogResult above 0 counts as a chosen price, read later from ResultFloat.
    m_sales.priceReference = [this] {
        Tjgck dialog(connection(), this);
        dialog.exec();
        return core::shared().DialogResult > 0;
    };
    // The page layout comes from the report's page. The paintRequested lambda holds `doc` by
    // reference, which works because exec() blocks until the preview closes.
    m_sales.templatePreview = [this](const ui::ReportDocument &doc) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(ui::ReportRenderer::pageLayout(doc.page));
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle(QStringLiteral("打印预览"));
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&doc](QPrinter *p) { ui::ReportRenderer::print(doc, p); });
        preview.resize(1000, 760);
        preview.exec();
    };
    // An unchanged template returns false, so nothing is written. A changed one replaces `tpl`
    // either way, and the second question then decides whether the caller writes it.
    m_sales.templateDesigner = [this](ui::ReportTemplate &tpl, const ui::ReportData &data,
                                      const ui::ReportVariables &vars) {
        ui::ReportDesigner designer(tpl, data, vars, this);
        designer.exec();
        if (designer.reportTemplate() == tpl)
            return false;
        tpl = designer.reportTemplate();
        return core::Confirm(QStringLiteral("再次确认，是否保存修改?    "));
    };
    connect(button(OrderButton), &QPushButton::clicked, this, &TradeDocumentWindow::pullOrder);
    connect(button(CopyButton), &QPushButton::clicked, this, &TradeDocumentWindow::copyEarlierSale);
    connect(button(ReceiptsButton), &QPushButton::clicked, this, &TradeDocumentWindow::showReceipts);
    connect(button(TemplateButton), &QPushButton::clicked, this, &TradeDocumentWindow::printTemplate);
    // The action belongs to the print button, and ActionsContextMenu shows it on a right-click, as
    // the window's hint says.
    auto *design = new QAction(QStringLiteral("设计打印样式"), button(QStringLiteral("print")));
    connect(design, &QAction::triggered, this, &TradeDocumentWindow::designTemplate);
    button(QStringLiteral("print"))->addAction(design);
    button(QStringLiteral("print"))->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TradeDocumentWindow::setSalesDialogs(const SalesDialogs &dialogs)
{
    // Each empty member leaves the current dialog in place, so a test can replace only some of
    // them.
    if (dialogs.batchPicker)
        m_sales.batchPicker = dialogs.batchPicker;
    if (dialogs.priceReference)
        m_sales.priceReference = dialogs.priceReference;
    if (dialogs.templatePreview)
        m_sales.templatePreview = dialogs.templatePreview;
    if (dialogs.templateDesigner)
        m_sales.templateDesigner = dialogs.templateDesigner;
}

void TradeDocumentWindow::modeApplied()
{
    // The pickers of orders and earlier documents and the receipt history are windows of
    // their own; until they are built their buttons stay disabled.
    const core::WindowRegistry &reg = core::windows();
    for (const auto &[key, window] : {std::pair{OrderButton, QStringLiteral("Tddyy")},
                                      std::pair{CopyButton, QStringLiteral("Tdjyy")},
                                      std::pair{ReceiptsButton, QStringLiteral("Tfkgc")}}) {
        if (!reg.isRegistered(window))
            button(key)->setEnabled(false);
    }
}

void TradeDocumentWindow::applyPriceDefault(DocumentLine &line)
{
    const core::SharedState &s = core::shared();
    // Only a line without a price gets a default. Sales take the goods' first preset price when
    // SalesPriceFromGoods is set; a receipt takes GoodsLastCost when PurchasePriceFromGoods is
    // set; otherwise the price stays 0.
    if (line.dj != 0)
        return;
    if (m_kind.salesPricing && s.SalesPriceFromGoods)
        line.dj = s.Goods.GoodsPresetPrices[0];
    else if (!m_kind.salesPricing && s.PurchasePriceFromGoods)
        line.dj = s.Goods.GoodsLastCost;
}

void TradeDocumentWindow::takeCost(int row)
{
    // A receipt's goods go into stock at the line's discounted price: nothing to take.
    if (!m_kind.salesPricing)
        return;
    // Sales are costed by the goods' cost method, with batch goods choosing their batch through
    // `m_sales.batchPicker`.
    takeCostByMethod(row, m_sales.batchPicker);
}

void TradeDocumentWindow::cellDoubleClicked(int row, const QString &field)
{
    const core::SharedState &s = core::shared();
    // The price reference works only on sales, only in the `dj` column, and only when
    // SalesPriceFromGoods is set.
    if (!m_kind.salesPricing || field != QLatin1String("dj") || !s.SalesPriceFromGoods)
        return;
    // The picker reads the goods code from Param1; after a choice its price arrives in
    // ResultFloat.
    core::shared().Param1 = document().lines[row].spbm;
    if (!m_sales.priceReference())
        return;
    DocumentLine &line = document().lines[row];
    line.dj = core::shared().ResultFloat;
    // The chosen price is recomputed with the price format, and the model is told the row changed
    // so the grid repaints it.
    recalcLine(line, settings().priceFormat);
    lineModel()->lineChanged(row);
}

void TradeDocumentWindow::takeLines(QVector<DocumentLine> lines, bool keepEntered)
{
    QVector<DocumentLine> kept;
    // With keepEntered, non-blank lines stay in front and the taken lines follow; without it,
    // every current line is replaced.
    if (keepEntered) {
        for (const DocumentLine &line : std::as_const(document().lines)) {
            if (!line.isBlank())
                kept << line;
        }
    }
    const int first = int(kept.size());
    setLines(kept + lines);
    // With 3 lines entered and 4 taken, `first` is 3 and rows 3 to 6 are processed. Each row is
    // looked up by code, costed, recomputed and repainted, in that order; rows 0 to 2 are
    // untouched.
    for (int row = first; row < first + lines.size(); ++row) {
        findGoods(row, QStringLiteral("bm"));
        takeCost(row);
        recalcLine(document().lines[row], settings().priceFormat);
        lineModel()->lineChanged(row);
    }
    grid()->setCurrentIndex(lineModel()->index(0, grid()->firstColumn()));
}

void TradeDocumentWindow::pullOrder()
{
    if (mode() != 1)
        return;
    readHeader();
    core::SharedState &s = core::shared();
    // A partner is required because it becomes Param2, by which the order picker lists orders.
    if (document().header.dwbm.isEmpty()) {
        core::ShowInfo(QStringLiteral("请选择往来单位。  "));
        headerEdit(HeaderSlot::Partner)->setFocus();
        return;
    }
    s.Param1 = m_kind.orderType;
    s.Param2 = document().header.dwbm;
    // DialogResult is reset first, so a result left by an earlier dialog is not read as a choice.
    s.DialogResult = 0;
    if (!core::windows().open(QStringLiteral("Tddyy")) || s.DialogResult == 0)
        return;
    const qint64 orderId = s.OpenId;
    // Pulled twice, an order's lines would be delivered twice by one save.
    if (orderOnDocument(document().lines, orderId)) {
        core::ShowInfo(OrderPulledTwiceMessage);
        return;
    }
    const ColumnFlags flags = columnFlags();
    QVector<DocumentLine> lines;
    for (const DocumentLine &from :
         openOrderLines(connection(), m_kind.orderType.toInt(), orderId, s.Result1)) {
        DocumentLine line = takenLine(from, flags);
        // `cbjj` starts at 0 for takeCost to fill. `yyid`, `yyhh` and `bz` come only from order
        // lines; copies of earlier documents leave them default.
        line.cbjj = 0;
        line.yyid = from.yyid;
        line.yyhh = from.yyhh;
        line.bz = from.bz;
        lines << line;
    }
    takeLines(lines, true);
}

void TradeDocumentWindow::copyEarlierSale()
{
    if (mode() != 1)
        return;
    core::SharedState &s = core::shared();
    s.Param1 = m_kind.earlierType;
    // Param2 and Param3 are cleared so values left from another picker do not reach Tdjyy.
    s.Param2.clear();
    s.Param3.clear();
    s.DialogResult = 0;
    if (!core::windows().open(QStringLiteral("Tdjyy")) || s.DialogResult == 0)
        return;
    DocumentService service(connection(), settings());
    const std::optional<Document> earlier = service.load(s.OpenId);
    // If the chosen document cannot be loaded, nothing changes.
    if (!earlier)
        return;
    const ColumnFlags flags = columnFlags();
    QVector<DocumentLine> lines;
    for (const DocumentLine &from : earlier->lines)
        lines << takenLine(from, flags);
    // The header is read before partner, handler, department, format, account, warehouse and
    // summary are overwritten. The maker becomes the current operator, not the earlier document's.
    readHeader();
    DocumentHeader &h = document().header;
    h.dwbm = earlier->header.dwbm;
    h.jsr = earlier->header.jsr;
    h.bmbm = earlier->header.bmbm;
    h.djgs = earlier->header.djgs;
    h.xjyhbm = earlier->header.xjyhbm;
    h.ckbm = earlier->header.ckbm;
    h.zy = earlier->header.zy;
    h.zdr = s.OperatorName;
    for (HeaderSlot slot : {HeaderSlot::Partner, HeaderSlot::Warehouse, HeaderSlot::Department,
                            HeaderSlot::Handler, HeaderSlot::Account}) {
        // Maps each header slot to its code, with Account getting `xjyhbm`, so the edits show the
        // copied header.
        const QString code = slot == HeaderSlot::Partner     ? h.dwbm
                             : slot == HeaderSlot::Warehouse ? h.ckbm
                             : slot == HeaderSlot::Department ? h.bmbm
                             : slot == HeaderSlot::Handler    ? h.jsr
                                                              : h.xjyhbm;
        headerEdit(slot)->setCode(code);
    }
    summaryEdit()->setText(h.zy);
    // A copy replaces every line, unlike an order pull.
    takeLines(lines, false);
}

void TradeDocumentWindow::showReceipts()
{
    // Only a saved document has a settlement history. Tfkgc reads the document from OpenId and the
    // kind from Param1.
    if (mode() == 1 || document().header.id <= 0)
        return;
    core::SharedState &s = core::shared();
    s.OpenId = document().header.id;
    s.Param1 = m_kind.historyKind;
    core::windows().open(QStringLiteral("Tfkgc"));
}

QList<QPair<QString, QString>> TradeDocumentWindow::templateVariables()
{
    // `partner[i]` follows the SELECT's column order, for example partner[2] is dz and partner[1]
    // is lxr. If no partner is found, all seven stay empty.
    QStringList partner(7);
    db::Rows q = connection().exec(
        QStringLiteral("SELECT dwmc, lxr, dz, dh, khh, sh, yb FROM wldwbm WHERE dwbm = ?"),
        {document().header.dwbm});
    if (q.next()) {
        for (int i = 0; i < 7; ++i)
            partner[i] = q.value(i).toString();
    }
    const core::SharedState &s = core::shared();
    const DocumentHeader &h = document().header;
    return {
        {QStringLiteral("单位名称"), headerEdit(HeaderSlot::Partner)->text()},
        {QStringLiteral("单位地址"), partner[2]},
        {QStringLiteral("单位电话"), partner[3]},
        {QStringLiteral("单位帐号"), partner[4]},
        {QStringLiteral("单位税号"), partner[5]},
        {QStringLiteral("单位邮编"), partner[6]},
        {QStringLiteral("收付款账户"), headerEdit(HeaderSlot::Account)->text()},
        {QStringLiteral("收付金额"), amountBox()->text()},
        {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
        {QStringLiteral("单据编号"), h.djbh},
        {QStringLiteral("仓库"), headerEdit(HeaderSlot::Warehouse)->text()},
        {QStringLiteral("备注"), h.zy},
        {QStringLiteral("Company"), s.CompanyName},
        {QStringLiteral("Phone"), s.CompanyPhone},
        {QStringLiteral("Address"), s.CompanyAddress},
        {QStringLiteral("PostCode"), s.CompanyPostcode},
        {QStringLiteral("客户名称"), partner[1]},
        {QStringLiteral("经办人"), headerEdit(HeaderSlot::Handler)->text()},
    };
}

// The lines of the template: in a new document the check runs first; nothing is designed
// when it refuses.
bool TradeDocumentWindow::prepareTemplate(ui::ReportData &data)
{
    if (mode() == 1 && !runCheckOnly())
        return false;
    data = templateData();
    return true;
}

ui::ReportData TradeDocumentWindow::templateData() const
{
    // Blank lines are removed from a copy, leaving the shown document as it is.
    Document printed = document();
    printed.lines.erase(std::remove_if(printed.lines.begin(), printed.lines.end(),
                                       [](const DocumentLine &l) { return l.isBlank(); }),
                        printed.lines.end());
    LineGridModel lines(printed);
    // Every line column is given to the data set, whatever the grid shows.
    lines.setColumns(LineGridModel::withEveryLineColumn(lineModel()->columns()));
    return detailDataSet(ui::ReportData::fromModel(&lines));
}

void TradeDocumentWindow::printTemplate()
{
    // A new document is saved first; the window then goes on to a new one, whatever the
    // preview does.
    if (mode() == 1) {
        if (!checkAndSave())
            return;
        // The preview, the new document and the focus on the partner run through afterSave as the
        // print step of the save that just succeeded.
        afterSave(PrintStep, [this] {
            previewTemplate();
            startNew();
            focusPartner();
        });
        return;
    }
    previewTemplate();
}

void TradeDocumentWindow::previewTemplate()
{
    // The template file is chosen by the kind's template name and DefaultTaxRate, the same path
    // designTemplate edits.
    const ui::ReportData data = templateData();
    ui::ReportVariables vars;
    for (const auto &[name, value] : templateVariables())
        vars.set(name, value);
    const ui::ReportTemplate tpl = readTemplateFile(
        invoiceTemplatePath(m_kind.templateName, core::shared().DefaultTaxRate));
    m_sales.templatePreview(ui::ReportRenderer::layout(tpl, data, vars));
}

void TradeDocumentWindow::designTemplate()
{
    ui::ReportData data;
    // In a new document a refused check stops the design before any file is read.
    if (!prepareTemplate(data))
        return;
    ui::ReportVariables vars;
    for (const auto &[name, value] : templateVariables())
        vars.set(name, value);
    const QString path = invoiceTemplatePath(m_kind.templateName, core::shared().DefaultTaxRate);
    ui::ReportTemplate tpl = readTemplateFile(path);
    // The file is written only when the designer's callback confirms a changed template; a failed
    // write shows the path.
    if (m_sales.templateDesigner(tpl, data, vars) && !writeTemplateFile(path, tpl))
        core::ShowInfo(QStringLiteral("打印样式文件不能写入：") + path);
}

} // namespace documents::forms

// Registers both windows, each shown modally through showModal.
JXC_REGISTER_WINDOW(Txsd, masterdata::forms::showModal<documents::forms::Txsd>)
JXC_REGISTER_WINDOW(Tjhd, masterdata::forms::showModal<documents::forms::Tjhd>)
