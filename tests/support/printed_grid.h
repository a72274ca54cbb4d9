#pragma once

#include "ui/data_grid.h"
#include "ui/report_renderer.h"

#include <QHeaderView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>

namespace printedgrid {

// What a printout lacks or has too much against a grid: every shown column's
// caption in the order shown, no hidden column by its field name or caption, no name in
// brackets and no label left without its value. Empty when it prints as shown.
inline QStringList printedAsShown(const ui::DataGrid &grid, const ui::ReportDocument &doc)
{
    QStringList faults;
    const QStringList lines = doc.text().split(QLatin1Char('\n'));
    const ui::GridModel *model = grid.gridModel();
    const QHeaderView *header = grid.view()->horizontalHeader();
    QStringList shown;
    int at = -1;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (grid.view()->isColumnHidden(c))
            continue;
        shown << model->caption(c);
        const int found = int(lines.indexOf(model->caption(c), at + 1));
        if (found < 0)
            faults << QStringLiteral("missing or out of order: ") + model->caption(c);
        else
            at = found;
    }
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!grid.view()->isColumnHidden(c))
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
inline QMap<int, QStringList> bodyLines(const ui::DataGrid &grid, const ui::ReportDocument &doc)
{
    QMap<int, QStringList> lines;
    if (doc.pages.isEmpty())
        return lines;
    QString first;
    const QHeaderView *header = grid.view()->horizontalHeader();
    for (int v = 0; v < header->count() && first.isEmpty(); ++v) {
        const int c = header->logicalIndex(v);
        if (!grid.view()->isColumnHidden(c))
            first = grid.gridModel()->caption(c);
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

} // namespace printedgrid
