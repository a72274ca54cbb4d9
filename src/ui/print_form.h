#pragma once

#include "ui/report_data.h"
#include "ui/report_store.h"
#include "ui/report_template.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QAbstractItemModel;
class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace ui {

class DataGrid;
struct ReportDocument;

// Our text when 打印 or 预览 finds no template for the key: nothing would come out.
inline const QString NoTemplateMessage =
    QStringLiteral("这里还没有打印模板，请先用“设计报表”设计一个。");

// The shared print dialog (caption "打印预览"). A caller hands it the rows to print
// (setDataSet), sets PrintFormKey and the print variables in the shared state, and shows
// it modally. It lists the key's templates from table `report` and prints, previews,
// designs, imports, exports and deletes them; the changes are written when it closes,
// renumbered 1..n, in one transaction.
class Tprintform : public QDialog
{
    Q_OBJECT

public:
    explicit Tprintform(db::Connection &conn, QWidget *parent = nullptr);

    // The rows to print, read when a report is made. A grid's shown model is taken as the
    // grid itself (setGrid): its filter and order, its columns as shown and its footer.
    void setDataSet(const QAbstractItemModel *model);
    // The rows a grid shows, with the columns it shows in their order, its pick-list
    // texts and its footer (合计, counts and sums): what the templates that print the
    // columns as shown need.
    void setGrid(const DataGrid *grid);
    // The line a ledger's print begins its body with (its opening balance): values by
    // field, put before the rows (see ReportData::prependLine). Empty: none.
    void setOpeningLine(const QList<QPair<QString, QVariant>> &values) { m_opening = values; }
    // The name printing to a file proposes (the report's title and period); without one
    // a document's number ("单据编号"), else the template's name.
    void setFileName(const QString &name) { m_fileName = name; }
    QString proposedFileName(const QString &templateName) const;
    // The rows of the report as the caller hands them over now.
    ReportData reportData() const;
    // The report variables: the six company variables, then the caller's.
    ReportVariables set_para() const;

    const ReportTemplateList &templates() const { return m_list; }
    QTableWidget *list() const { return m_grid; }
    int currentRow() const;
    void setCurrentRow(int row);

    QPushButton *printButton() const { return m_print; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *designButton() const { return m_design; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *returnButton() const { return m_return; }

    // The folder the template files are imported from and exported to.
    static QString templateFolder();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

    // What the report engine shows; a test replaces them.
    // The printer's dialog and the printing; false when the operator cancels.
    virtual bool runPrint(const ReportDocument &doc);
    virtual void runPreview(const ReportDocument &doc);
    // Opens the designer on `tpl` and returns when it is closed, `tpl` as left.
    virtual void runDesigner(ReportTemplate &tpl, const ReportData &data,
                             const ReportVariables &vars);
    // The chosen file, or an empty text when the dialog was cancelled.
    virtual QString chooseImportFile(const QString &folder);
    virtual QString chooseExportFile(const QString &folder, const QString &name);

private:
    void openList();
    void showList();
    void focusList();
    std::optional<ReportTemplate> currentTemplate();
    std::optional<ReportDocument> prepare();

    void printClicked();
    void previewClicked();
    void designClicked();
    void importClicked();
    void exportClicked();
    void deleteClicked();

    db::Connection &m_conn;
    QPointer<const QAbstractItemModel> m_dataSet;
    QPointer<const DataGrid> m_gridSet;
    QString m_fileName;
    QList<QPair<QString, QVariant>> m_opening;
    ReportTemplateList m_list;
    bool m_open = false;

    QTableWidget *m_grid;
    QPushButton *m_print;
    QPushButton *m_preview;
    QPushButton *m_design;
    QPushButton *m_import;
    QPushButton *m_export;
    QPushButton *m_delete;
    QPushButton *m_return;
};

} // namespace ui
