/*
 * Locates, reads and writes the invoice template files in Reports beside the program, and builds
 * the data set a template is filled from. Reading never fails outward: a missing or unparsable
 * file gives an empty template. Writing creates the folder first and goes through a QSaveFile,
 * which leaves the old file in place until it is committed.
 */
#include "documents/forms/sales_template_print.h"

#include "core/program_folder.h"
#include "db/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace documents::forms {

QString invoiceTemplatePath(const QString &name, double defaultTaxRate)
{
    // A nonzero tax rate picks the "_1" variant: "SaleInvoice" with rate 0.13 gives
    // Reports/SaleInvoice_1.rep, and with rate 0 it gives Reports/SaleInvoice.rep.
    return core::besideProgram(QStringLiteral("Reports/") + name
                               + (defaultTaxRate != 0 ? QStringLiteral("_1.rep")
                                                      : QStringLiteral(".rep")));
}

QString saleTemplatePath(double defaultTaxRate)
{
    return invoiceTemplatePath(QStringLiteral("SaleInvoice"), defaultTaxRate);
}

ui::ReportTemplate readTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::optional<ui::ReportTemplate> tpl = ui::ReportTemplate::fromJson(file.readAll());
    return tpl ? *tpl : ui::ReportTemplate();
}

bool writeTemplateFile(const QString &path, const ui::ReportTemplate &tpl)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(tpl.toJson());
    return db::commitReplacement(file);
}

ui::ReportData detailDataSet(const ui::ReportData &lines)
{
    QStringList fields = lines.fields();
    QStringList captions = lines.captions();
    QStringList formats;
    const int n = int(fields.size());
    // n is fixed before the loop, so the appended names are not looped over again: fields a, b
    // give a, b, Detail.a, Detail.b.
    for (int c = 0; c < n; ++c) {
        fields << QStringLiteral("Detail.") + lines.fields()[c];
        captions << lines.captions().value(c);
    }
    // Column c and column c + n share source column c % n, so both copies of a field carry the
    // same format and the same values.
    for (int c = 0; c < 2 * n; ++c)
        formats << lines.format(c % qMax(n, 1));
    QList<QVector<QVariant>> rows;
    for (int r = 0; r < lines.rowCount(); ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < 2 * n; ++c)
            row << lines.value(r, c % n);
        rows << row;
    }
    return ui::ReportData(fields, captions, rows, formats);
}

} // namespace documents::forms
