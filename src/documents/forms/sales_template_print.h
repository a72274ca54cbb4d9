#pragma once

#include "ui/report_data.h"
#include "ui/report_template.h"

#include <QString>

namespace documents::forms {

// The sales invoice templates lie in the folder "Reports" beside the program, in our
// report format: "SaleInvoice.rep", and "SaleInvoice_1.rep" (with tax columns) for an
// account set whose default tax rate is not 0. The program ships a plain one of each; the
// operator redesigns them with the report designer. A template's data set is the
// document's lines (named "Detail" in its texts: "[Detail.spmc]" and "[spmc]" are the same
// field) and its variables are the ones saleTemplateVariables lists.
QString saleTemplatePath(double defaultTaxRate);
// The same rule for any invoice template: `name` is "SaleInvoice" or "StockInvoice" (the
// purchase receipt's).
QString invoiceTemplatePath(const QString &name, double defaultTaxRate);

// The template in `path`. A missing file, or one that holds no template of ours, gives an
// empty template, which prints an empty report: the template is the operator's and the
// sale is saved whatever it holds.
ui::ReportTemplate readTemplateFile(const QString &path);
// Writes `tpl` to `path`, making its folder; false when it cannot be written.
bool writeTemplateFile(const QString &path, const ui::ReportTemplate &tpl);

// The lines as the template's data set: every field under its own name and again as
// "Detail.<field>".
ui::ReportData detailDataSet(const ui::ReportData &lines);

} // namespace documents::forms
