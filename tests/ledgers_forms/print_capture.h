#pragma once

#include "ledgers/forms/query_window.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"
#include "ui/report_renderer.h"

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

// What a printout lacks or has too much against the window's grid: every shown column's
// caption in the order shown, no hidden column by its field name or caption, no name in
// brackets and no label left without its value. Empty when it prints as shown.
inline QStringList printedAsShown(const ledgers::forms::QueryWindow &w,
                                  const ui::ReportDocument &doc)
{
    QStringList faults;
    const QStringList lines = doc.text().split(QLatin1Char('\n'));
    const ui::GridModel *model = w.grid()->gridModel();
    const QHeaderView *header = w.grid()->view()->horizontalHeader();
    QStringList shown;
    int at = -1;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (w.grid()->view()->isColumnHidden(c))
            continue;
        shown << model->caption(c);
        const int found = int(lines.indexOf(model->caption(c), at + 1));
        if (found < 0)
            faults << QStringLiteral("missing or out of order: ") + model->caption(c);
        else
            at = found;
    }
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!w.grid()->view()->isColumnHidden(c))
            continue;
        for (const QString &name : {model->fieldName(c), model->caption(c)}) {
            if (!shown.contains(name) && lines.contains(name))
                faults << QStringLiteral("hidden column printed: ") + name;
        }
    }
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('[')) || line.endsWith(QStringLiteral("：")))
            faults << QStringLiteral("unfilled: ") + line;
    }
    return faults;
}

// The lines of the body on a report's first page, numbered from 1 under the column titles:
// the texts of each line in the order printed, empty cells left out.
inline QMap<int, QStringList> bodyLines(const ledgers::forms::QueryWindow &w,
                                        const ui::ReportDocument &doc)
{
    QMap<int, QStringList> lines;
    if (doc.pages.isEmpty())
        return lines;
    QString first;
    const QHeaderView *header = w.grid()->view()->horizontalHeader();
    for (int v = 0; v < header->count() && first.isEmpty(); ++v) {
        const int c = header->logicalIndex(v);
        if (!w.grid()->view()->isColumnHidden(c))
            first = w.grid()->gridModel()->caption(c);
    }
    const QList<ui::LaidOutText> &texts = doc.pages.first().texts;
    QRectF titles;
    for (const ui::LaidOutText &t : texts) {
        if (t.text == first) {
            titles = t.rect;
            break;
        }
    }
    if (titles.isNull())
        return lines;
    for (const ui::LaidOutText &t : texts) {
        const double k = (t.rect.top() - titles.top()) / titles.height();
        const int n = int(std::lround(k));
        if (t.text.isEmpty() || n < 1 || std::abs(k - n) > 0.01
            || std::abs(t.rect.height() - titles.height()) > 0.01)
            continue;
        lines[n] << t.text;
    }
    return lines;
}

} // namespace ledgertest
