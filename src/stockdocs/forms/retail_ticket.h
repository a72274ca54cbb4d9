#pragma once

#include "ui/report_data.h"
#include "ui/report_renderer.h"
#include "ui/report_template.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace db {
class Connection;
}

namespace documents {
struct Document;
}

namespace stockdocs::forms {

// The roll-paper ticket of the retail desks, printed after a sale or a return is saved.
// One template file of our report format serves both desks: "data/postemp" beside the
// program. Its rows are the saved document's lines; its texts read the six variables of
// RetailTicketTexts.

// The template's three bands: everything above the rows (title, page header and column
// titles), one row, and everything below the rows (total line, summary, page footer).
inline const QString TicketHeaderBand = QStringLiteral("masterheader1");
inline const QString TicketDataBand = QStringLiteral("masterdata1");
inline const QString TicketFooterBand = QStringLiteral("masterfooter1");

QString retailTicketPath();

// The height of each band of `tpl` in millimetres, by band name.
QMap<QString, double> ticketBandHeights(const ui::ReportTemplate &tpl);

// `tpl` with its paper as long as a ticket of `rows` rows (see stockdocs::ticketPageHeight):
// width and orientation kept, the bottom margin set to the top one.
ui::ReportTemplate fittedTicket(const ui::ReportTemplate &tpl, int rows);

// What the desk shows when the ticket is printed. The variable names are the template's:
// 日期, 编号, 收银员, 收款账户, 收款金额, 找零.
struct RetailTicketTexts
{
    QString date;      // the date box; empty: the document's date
    QString number;    // the number box after the save; empty: the document's number
    QString cashier;   // empty: the operator of the session
    QString account;   // the account box; empty: the name of the document's account
    QString tendered;  // the amount tendered, as shown before the save
    QString change;    // the change, as shown before the save
};
ui::ReportVariables ticketVariables(const RetailTicketTexts &texts);

// The one ticket template as a return prints it: its fixed texts say 零售退货小票, 退款金额
// and 付款账户 where a sale's say 零售小票, 收款金额 and 收款账户 (the variables keep their
// names).
ui::ReportTemplate returnTicket(const ui::ReportTemplate &tpl);

// The lines of a document as the ticket's rows: every line column and the goods' names
// (spmc, spgg, spxh, spcd, jbdw), each also as "Detail.<field>".
ui::ReportData ticketRows(const documents::Document &doc);

// Where tickets go: the named printer, or the system's default printer when no name is
// given; with no printer at all (or `pdfOnly`) a PDF file named by the document number in
// `pdfFolder`.
struct TicketDestination
{
    QString printer;
    QString pdfFolder;  // empty: the folder "tickets" beside the program
    bool pdfOnly = false;
};
TicketDestination ticketDestination();
void setTicketDestination(const TicketDestination &destination);

// The ticket of the saved retail document `id` (type 7 or 8) laid out on its fitted paper;
// texts left empty take the document's date, number and account name and the session's
// operator. Nothing, and the reason in `error`, when there is no such document or the
// template file cannot be read.
std::optional<ui::ReportDocument> retailTicketDocument(db::Connection &conn, qint64 id,
                                                       const RetailTicketTexts &texts,
                                                       QString *error = nullptr);

// Prints the ticket of the saved retail document `id` (type 7 or 8). Returns false and
// the reason in `error` when nothing was printed: no such document, a missing or unreadable
// template, a printer or file that failed. `pdfPath` receives the file written when the
// ticket went to a PDF (empty when it went to a printer).
bool printRetailTicket(db::Connection &conn, qint64 id, const RetailTicketTexts &texts,
                       QString *error = nullptr, QString *pdfPath = nullptr);

// Opens the report designer on the ticket template with `rows` and the variables of
// `texts` (a missing template starts from a plain one generated over `rows`). When the
// operator changed it and confirms "再次确认，是否保存修改?    " it is written back.
// `designer` stands in for the designer window (tests): it edits the template it gets.
// Returns false with the reason in `error` only when the changed template could not be
// written.
using TicketDesigner = std::function<void(ui::ReportTemplate &tpl, const ui::ReportData &rows,
                                          const ui::ReportVariables &vars)>;
bool designRetailTicket(const ui::ReportData &rows, const RetailTicketTexts &texts,
                        QWidget *parent, QString *error = nullptr,
                        const TicketDesigner &designer = {});

} // namespace stockdocs::forms
