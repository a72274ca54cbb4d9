/*
 * Builds, prints and edits the roll-paper ticket of the retail desks. retailTicketDocument loads a
 * saved document of type 7 or 8 and reads the shared template file beside the program. It fills
 * texts left empty from the document and the session, rewords the template for a return (type 8),
 * lengthens the paper to the number of rows with fittedTicket, and lays it all out with the report
 * renderer. printRetailTicket sends that layout to a printer or, when no printer is resolved, to a
 * PDF file, following one process-wide destination that setTicketDestination replaces.
 * designRetailTicket opens the designer on the same template file and writes it back only after a
 * confirmed change.
 */
#include "stockdocs/forms/retail_ticket.h"

#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/program_folder.h"
#include "core/shared_state.h"
#include "db/file_replacement.h"
#include "documents/document_service.h"
#include "documents/forms/sales_template_print.h"
#include "stockdocs/ticket_height.h"
#include "ui/report_designer.h"
#include "ui/report_renderer.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>

namespace stockdocs::forms {

namespace {

// Our templates measure in millimetres; the ticket's height rule measures in pixels.
constexpr double PixelsPerMm = TicketPixelsPerCm / 10;

// A function-local static, so every caller in the process reads and replaces the same destination;
// until it is set, the name is empty and pdfOnly is false, which means the system's default
// printer.
TicketDestination &destination()
{
    static TicketDestination d;
    return d;
}

// True when any column is marked to be summed; a template with no columns gives false.
bool hasSums(const ui::ReportTemplate &tpl)
{
    return std::any_of(tpl.columns.begin(), tpl.columns.end(),
                       [](const ui::ReportColumn &c) { return c.sum; });
}

// Writes only when the caller passed somewhere to put the reason, so every error pointer in this
// file may be null.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A file name made of the document number: letters, digits, '-' and '_' only, so that no
// number can lead the file out of its folder.
QString pdfFileName(const QString &number, qint64 id)
{
    // Each character outside the set is replaced one for one, so the name keeps its length:
    // "LS-01/a" becomes "LS-01_a". Only an empty number leaves the name empty, and then the id is
    // used instead, e.g. "42.pdf".
    QString name = number;
    name.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z_-]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QString::number(id);
    return name + QStringLiteral(".pdf");
}

// Replaces the words of a sale's ticket by those of a return in the fixed text of `text`,
// leaving the variables in brackets ("[收款金额]") as they are.
QString returnWording(const QString &text)
{
    // Each pair is a sale's wording and the wording that replaces it on a return.
    static const std::pair<QString, QString> words[] = {
        {QStringLiteral("零售小票"), QStringLiteral("零售退货小票")},
        {QStringLiteral("收款金额"), QStringLiteral("退款金额")},
        {QStringLiteral("收款账户"), QStringLiteral("付款账户")},
    };
    QString out;
    int at = 0;
    // Takes the plain stretch up to the next "[...]" pair, replaces words in it, then copies the
    // bracketed part unchanged. For example, "收款金额:[收款金额]" becomes "退款金额:[收款金额]". A '[' with no
    // ']' after it leaves close at -1, so the rest of the text, bracket included, is treated as
    // plain and the loop ends.
    while (at < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), at);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open);
        QString plain = text.mid(at, (close < 0 ? text.size() : open) - at);
        for (const auto &[sale, back] : words)
            plain.replace(sale, back);
        out += plain;
        if (close < 0)
            break;
        out += text.mid(open, close - open + 1);
        at = close + 1;
    }
    return out;
}

} // namespace

// Only the items of the four bands and the template's name are reworded; column captions are left
// as they are.
ui::ReportTemplate returnTicket(const ui::ReportTemplate &tpl)
{
    ui::ReportTemplate out = tpl;
    for (ui::ReportBand *band : {&out.title, &out.pageHeader, &out.summary, &out.pageFooter}) {
        for (ui::ReportItem &item : band->items)
            item.text = returnWording(item.text);
    }
    out.name = returnWording(out.name);
    return out;
}

// The single template both desks read and the designer writes.
QString retailTicketPath()
{
    return core::besideProgram(QStringLiteral("data/postemp"));
}

// Column titles add one row height above the rows only when there are columns. The total line adds
// one row below only when it is switched on and some column is summed. Example: title 10, page
// header 5, rowHeight 6, three columns with one summed and totalLine on, summary 8, page footer 4
// gives header 21, data 6, footer 18.
QMap<QString, double> ticketBandHeights(const ui::ReportTemplate &tpl)
{
    const double titles = tpl.columns.isEmpty() ? 0 : tpl.rowHeight;
    const double total = tpl.totalLine && hasSums(tpl) ? tpl.rowHeight : 0;
    return {
        {TicketHeaderBand, tpl.title.height + tpl.pageHeader.height + titles},
        {TicketDataBand, tpl.rowHeight},
        {TicketFooterBand, total + tpl.summary.height + tpl.pageFooter.height},
    };
}

ui::ReportTemplate fittedTicket(const ui::ReportTemplate &tpl, int rows)
{
    const QMap<QString, double> bands = ticketBandHeights(tpl);
    // Every millimetre height is turned into pixels because ticketPageHeight measures in pixels.
    // Its result comes back in tenths and is divided by 10 before it becomes the paper's length.
    const int tenths = ticketPageHeight(tpl.page.margins.top() * PixelsPerMm,
                                        bands.value(TicketHeaderBand) * PixelsPerMm,
                                        bands.value(TicketDataBand) * PixelsPerMm, rows,
                                        bands.value(TicketFooterBand) * PixelsPerMm);
    ui::ReportTemplate out = tpl;
    const double width = tpl.page.paperSize().width();
    const double height = tenths / 10.0;
    out.page.size = QPageSize::Custom;
    // In landscape the sides are swapped, so the computed length always runs along the ticket
    // whatever the orientation.
    out.page.customSize = tpl.page.orientation == QPageLayout::Landscape ? QSizeF(height, width)
                                                                         : QSizeF(width, height);
    out.page.margins.setBottom(tpl.page.margins.top());
    return out;
}

// Values go in exactly as given; texts left empty are filled by retailTicketDocument before it
// calls this.
ui::ReportVariables ticketVariables(const RetailTicketTexts &texts)
{
    ui::ReportVariables vars;
    vars.set(QStringLiteral("日期"), texts.date);
    vars.set(QStringLiteral("编号"), texts.number);
    vars.set(QStringLiteral("收银员"), texts.cashier);
    vars.set(QStringLiteral("收款账户"), texts.account);
    vars.set(QStringLiteral("收款金额"), texts.tendered);
    vars.set(QStringLiteral("找零"), texts.change);
    return vars;
}

ui::ReportData ticketRows(const documents::Document &doc)
{
    // fields, captions and formats are parallel lists of 19 entries matched by position, and the
    // row vector below follows the same order. Adding a column means adding to all four.
    // Quantities and unit prices use "#.######", amounts use "#.##".
    const QStringList fields{"spbm", "spmc", "spgg", "spxh", "spcd", "jbdw", "ph",
                             "scrq", "sl",   "dj",   "je",   "zk",   "zkdj", "zkje",
                             "sll",  "sj",   "hsdj", "hsje", "bz"};
    const QStringList captions{"商品编码", "商品名称", "规格",     "型号",     "产地",
                               "单位",     "批号",     "生产日期", "数量",     "单价",
                               "金额",     "折扣",     "折扣单价", "折扣金额", "税率",
                               "税金",     "含税单价", "含税金额", "备注"};
    const QString q = QStringLiteral("#.######");
    const QString a = QStringLiteral("#.##");
    const QStringList formats{"", "", "", "", "", "", "", "", q, q, a, a, q, a, q, a, q, a, ""};
    QList<QVector<QVariant>> rows;
    for (const documents::DocumentLine &l : doc.lines) {
        // Blank grid lines are skipped, so they neither print nor lengthen the paper, which is
        // sized from the row count.
        if (l.isBlank())
            continue;
        const documents::GoodsInfo *g = doc.goods.find(l.spbm);
        const documents::GoodsInfo none;
        // Goods missing from the document's cache print with empty names, through a default
        // record, instead of a null dereference.
        const documents::GoodsInfo &goods = g ? *g : none;
        rows << QVector<QVariant>{l.spbm,   goods.spmc, goods.spgg, goods.spxh, goods.spcd,
                                  goods.jbdw, l.ph,     l.scrq,     l.sl,       l.dj,
                                  l.je,     l.zk,       l.zkdj,     l.zkje,     l.sll,
                                  l.sj,     l.hsdj,     l.hsje,     l.bz};
    }
    return documents::forms::detailDataSet(ui::ReportData(fields, captions, rows, formats));
}

TicketDestination ticketDestination()
{
    return destination();
}

void setTicketDestination(const TicketDestination &d)
{
    destination() = d;
}

std::optional<ui::ReportDocument> retailTicketDocument(db::Connection &conn, qint64 id,
                                                       const RetailTicketTexts &texts,
                                                       QString *error)
{
    documents::DocumentService service(conn,
                                       documents::DocumentSettings::fromShared(core::shared()));
    const std::optional<documents::Document> doc = service.load(id);
    // Only types 7 and 8 are retail documents here; type 8 is printed with the return wording
    // further down.
    if (!doc || (doc->header.djlx != 7 && doc->header.djlx != 8)) {
        setError(error, QStringLiteral("没有找到要打印小票的零售单据。"));
        return std::nullopt;
    }
    const QString path = retailTicketPath();
    QFile file(path);
    // A file that cannot be opened and JSON that does not parse both end as no template, with the
    // same message.
    const std::optional<ui::ReportTemplate> tpl =
        file.open(QIODevice::ReadOnly) ? ui::ReportTemplate::fromJson(file.readAll())
                                       : std::nullopt;
    if (!tpl) {
        setError(error, QStringLiteral("小票样式文件不能读取：") + QDir::toNativeSeparators(path));
        return std::nullopt;
    }

    RetailTicketTexts shown = texts;
    if (shown.date.isEmpty())
        shown.date = doc->header.rq.toString(QStringLiteral("yyyy-MM-dd"));
    if (shown.number.isEmpty())
        shown.number = doc->header.djbh;
    if (shown.cashier.isEmpty())
        shown.cashier = core::shared().OperatorName;
    // With no account code on the document the account stays empty. A code that the lookup cannot
    // find is shown as the code itself.
    if (shown.account.isEmpty() && !doc->header.xjyhbm.isEmpty()) {
        const auto account = core::lookupCodeName(conn, QStringLiteral("xjyhbm"),
                                                  doc->header.xjyhbm, QStringLiteral("bm"));
        shown.account = account ? account->name : doc->header.xjyhbm;
    }
    const ui::ReportData rows = ticketRows(*doc);
    const ui::ReportTemplate worded = doc->header.djlx == 8 ? returnTicket(*tpl) : *tpl;
    // The paper is fitted to the row count of the same data that is laid out, so the ticket is as
    // long as its rows need.
    ui::ReportDocument laidOut = ui::ReportRenderer::layout(fittedTicket(worded, rows.rowCount()),
                                                            rows, ticketVariables(shown));
    // The number becomes the layout's name, which printRetailTicket turns into the PDF file name.
    laidOut.name = shown.number;
    return laidOut;
}

bool printRetailTicket(db::Connection &conn, qint64 id, const RetailTicketTexts &texts,
                       QString *error, QString *pdfPath)
{
    // Cleared first, so after a failure or a printed ticket the caller finds it empty.
    if (pdfPath)
        pdfPath->clear();
    const std::optional<ui::ReportDocument> laidOut = retailTicketDocument(conn, id, texts, error);
    if (!laidOut)
        return false;

    const TicketDestination &to = destination();
    // pdfOnly gives a null printer and so a PDF. An empty name asks for the default printer, which
    // is also null when none is installed, and then a PDF follows. A named printer that cannot be
    // found is an error rather than a fall-back to PDF.
    const QPrinterInfo printer = to.pdfOnly ? QPrinterInfo()
                                 : to.printer.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                        : QPrinterInfo::printerInfo(to.printer);
    if (!to.pdfOnly && !to.printer.isEmpty() && printer.isNull()) {
        setError(error, QStringLiteral("找不到打印机：") + to.printer);
        return false;
    }
    if (!printer.isNull()) {
        QPrinter device(printer, QPrinter::HighResolution);
        // A printer that fails to print returns false; no PDF is written in its place.
        if (!ui::ReportRenderer::print(*laidOut, &device)) {
            setError(error, QStringLiteral("打印机不能打印小票：") + printer.printerName());
            return false;
        }
        return true;
    }
    const QString folder = to.pdfFolder.isEmpty() ? core::besideProgram(QStringLiteral("tickets"))
                                                  : to.pdfFolder;
    const QString pdf = folder + QLatin1Char('/') + pdfFileName(laidOut->name, id);
    // The program's own folder of tickets is its owner's alone; a folder chosen is as it is.
    const bool made = to.pdfFolder.isEmpty() ? db::makePrivateFolder(folder) : QDir().mkpath(folder);
    // A folder that cannot be made and a PDF that cannot be written give the same message with the
    // file's path.
    if (!made || !ui::ReportRenderer::writePdf(*laidOut, pdf)) {
        setError(error, QStringLiteral("小票文件不能写入：") + QDir::toNativeSeparators(pdf));
        return false;
    }
    if (pdfPath)
        *pdfPath = pdf;
    return true;
}

bool designRetailTicket(const ui::ReportData &rows, const RetailTicketTexts &texts,
                        QWidget *parent, QString *error, const TicketDesigner &designer)
{
    const QString path = retailTicketPath();
    const ui::ReportVariables vars = ticketVariables(texts);
    // An existing file is read with readTemplateFile; without one, a template titled 零售小票 is
    // generated over the given rows and variables.
    const ui::ReportTemplate before =
        QFile::exists(path) ? documents::forms::readTemplateFile(path)
                            : ui::ReportTemplate::generated(rows, QStringLiteral("零售小票"), vars);
    ui::ReportTemplate edited = before;
    // The test hook edits a copy in place; the real designer starts from `before` and its result
    // replaces the copy after the dialog closes.
    if (designer) {
        designer(edited, rows, vars);
    } else {
        ui::ReportDesigner window(before, rows, vars, parent);
        window.exec();
        edited = window.reportTemplate();
    }
    // An unchanged template, or a change the operator does not confirm, returns true without
    // writing, so only a failed write counts as failure.
    if (edited == before || !core::Confirm(QStringLiteral("再次确认，是否保存修改?    ")))
        return true;
    if (!documents::forms::writeTemplateFile(path, edited)) {
        setError(error, QStringLiteral("小票样式文件不能写入：") + QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace stockdocs::forms
