#pragma once

#include "ui/report_data.h"
#include "ui/report_template.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace ui {

class ReportBandEditor;
class ReportColumnEditor;

// The report designer: edits a template's page (size, orientation, margins), detail
// band (columns, fonts, line height, groups, total line) and free-text bands (texts
// with variables and fields, fonts, places and sizes), with a live preview of the
// report over the caller's rows and variables. Closing it hands the edited template
// back to the print dialog, which asks whether to keep it.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    ReportDesigner(const ReportTemplate &tpl, const ReportData &data,
                   const ReportVariables &variables, QWidget *parent = nullptr);

    const ReportTemplate &reportTemplate() const { return m_tpl; }
    // Replaces the template being edited (shown again in every editor).
    void setReportTemplate(const ReportTemplate &tpl);

    ReportBandEditor *bandEditor() const { return m_bands; }
    ReportColumnEditor *columnEditor() const { return m_columns; }
    // "明细列与屏幕显示一致": the detail band prints the caller's shown columns.
    QCheckBox *asShownBox() const { return m_asShown; }
    QTabWidget *tabs() const { return m_tabs; }

    // Lays the report out again and repaints the preview at once (edits do this after
    // a short pause).
    void refreshPreview();
    const QImage &previewImage() const { return m_preview; }
    int previewPageCount() const { return m_pageCount; }

private:
    QWidget *makePageTab();
    QWidget *makeDetailTab(const QStringList &fields);
    void showPageSettings();
    void storePageSettings();
    void scheduleRefresh();

    // The live preview lays out this many rows at most, so that it follows every edit
    // without a pause whatever the size of the dataset.
    static constexpr int PreviewRows = 300;

    ReportTemplate m_tpl;
    ReportData m_data;
    bool m_trimmed = false;
    ReportVariables m_vars;
    bool m_loading = false;
    QImage m_preview;
    int m_pageCount = 0;

    QTabWidget *m_tabs = nullptr;
    ReportBandEditor *m_bands = nullptr;
    ReportColumnEditor *m_columns = nullptr;
    QLabel *m_previewLabel = nullptr;
    QSpinBox *m_previewPage = nullptr;
    QComboBox *m_zoom = nullptr;
    QLabel *m_pageInfo = nullptr;
    QTimer *m_refresh = nullptr;

    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QDoubleSpinBox *m_rowHeight = nullptr;
    QCheckBox *m_gridLines = nullptr;
    QFontComboBox *m_detailFamily = nullptr;
    QDoubleSpinBox *m_detailSize = nullptr;
    QDoubleSpinBox *m_headerSize = nullptr;
    QComboBox *m_groupField = nullptr;
    QLineEdit *m_groupHeader = nullptr;
    QLineEdit *m_groupFooter = nullptr;
    QCheckBox *m_totalLine = nullptr;
    QCheckBox *m_asShown = nullptr;
    QLineEdit *m_totalText = nullptr;
};

} // namespace ui
