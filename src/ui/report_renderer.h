#pragma once

#include "ui/report_data.h"
#include "ui/report_template.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;

namespace ui {

// One text of a laid-out page, in millimetres from the paper's top left corner.
struct LaidOutText
{
    QRectF rect;
    QString text;
    int font = 0;  // index into ReportDocument::fonts
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;
    bool wrap = false;
};

struct LaidOutPage
{
    QList<LaidOutText> texts;
};

// A report laid out on pages before anything is painted: every text with its place.
// What a preview shows, a printer prints and a PDF holds is painted from this.
struct ReportDocument
{
    QString name;
    // What the report is called where it leaves the program: the name a printer's job
    // and a print to a file propose (a document number, a report's title and period);
    // empty: the template's name.
    QString fileName;
    ReportPage page;
    QList<ReportFont> fonts;
    QList<LaidOutPage> pages;

    int pageCount() const { return int(pages.size()); }
    QString jobName() const { return fileName.isEmpty() ? name : fileName; }
    // Every text of the report, page after page, one text a line.
    QString text() const;
};

// Lays a template out over a dataset with the report variables, and paints the result
// to a painter, a printer, a PDF file or a picture.
class ReportRenderer
{
public:
    // Texts name variables and fields in brackets (see ReportItem). A variable wins over
    // a field of the same name; values are printed as they stand (never read again for
    // brackets); a name that is neither prints nothing.
    static ReportDocument layout(const ReportTemplate &tpl, const ReportData &data,
                                 const ReportVariables &variables,
                                 const QDate &printDate = QDate::currentDate());

    // Paints one page with its top left corner at the painter's origin, `dotsPerMm`
    // device pixels to a millimetre.
    static void paintPage(QPainter &painter, const ReportDocument &doc, int page,
                          double dotsPerMm);
    // The page's paper as a printer or PDF writer takes it (no printer margins: the
    // template's margins are part of its layout).
    static QPageLayout pageLayout(const ReportPage &page);

    // Sets a printer up for the report before its dialog shows: the paper, and the job
    // name that a print to a file proposes as the file's name.
    static void preparePrinter(QPrinter &printer, const ReportDocument &doc);
    // Prints on a printer set up by its print dialog (page range and copies as chosen);
    // false when the printer could not be opened or reported an error.
    static bool print(const ReportDocument &doc, QPrinter *printer);
    // Writes the report to a PDF file; false when the file cannot be written.
    static bool writePdf(const ReportDocument &doc, const QString &path);
    // One page as a picture, white paper, `dpi` pixels to an inch.
    static QImage pageImage(const ReportDocument &doc, int page, double dpi);
};

} // namespace ui
