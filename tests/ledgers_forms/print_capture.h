#pragma once

#include "ledgers/forms/query_window.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"
#include "ui/report_renderer.h"
#include "support/printed_grid.h"

#include <QHeaderView>
#include <QMap>
#include <QPushButton>

#include <cmath>
#include <QString>
#include <QStringList>

namespace ledgertest {

// The print dialog as 打印预览 shows it, whose 预览 keeps the laid-out report.
class CapturingPrintForm : public ui::Tprintform
{
public:
    using Tprintform::Tprintform;
    QList<ui::ReportDocument> previewed;

protected:
    void runPreview(const ui::ReportDocument &doc) override { previewed << doc; }
};

// A window whose 打印预览 runs the real print dialog over the window's grid and previews
// the key's first template (the set's own default), keeping the report. With
// $JXC_UI_SHOTS set the report is also written there as "<shot>.pdf".
template<typename Window>
struct PrintCapture : Window
{
    using Window::Window;
    ui::ReportDocument report;
    QString shot;

    void runPrint() override
    {
        CapturingPrintForm print(this->conn(), this);
        this->preparePrint(print);
        print.show();
        print.previewButton()->click();
        print.reject();
        report = print.previewed.value(0);
        const QString dir = qEnvironmentVariable("JXC_UI_SHOTS");
        if (!dir.isEmpty() && !shot.isEmpty())
            ui::ReportRenderer::writePdf(report, dir + QLatin1Char('/') + shot + ".pdf");
    }
};

// What a printout lacks or has too much against the window's grid (printedgrid).
inline QStringList printedAsShown(const ledgers::forms::QueryWindow &w,
                                  const ui::ReportDocument &doc)
{
    return printedgrid::printedAsShown(*w.grid(), doc);
}

// The lines of the body on a report's first page (printedgrid).
inline QMap<int, QStringList> bodyLines(const ledgers::forms::QueryWindow &w,
                                        const ui::ReportDocument &doc)
{
    return printedgrid::bodyLines(*w.grid(), doc);
}

} // namespace ledgertest
