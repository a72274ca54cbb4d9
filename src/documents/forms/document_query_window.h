#pragma once

#include "documents/document_query.h"
#include "documents/forms/header_code_edit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {
class DataGrid;
}

namespace documents::forms {

// Tywdjcx "业务单据查询": the posted documents of every type. It opens on the 30 days up
// to today's date; 过滤 asks for other criteria (Tywdjcx1). The type and reversal filters
// and the full-text search narrow the rows shown; 查看单据 (Enter, double-click) opens a
// document in its own window in mode 2, so that it can be reversed there; 修改 corrects
// four header fields (Tywdjcx2); 打印预览 and the grid's menu print and export.
class Tywdjcx : public QDialog
{
    Q_OBJECT

public:
    explicit Tywdjcx(db::Connection &conn, QWidget *parent = nullptr);

    // The windows it opens (tests script them): the criteria dialog and the partial edit
    // get `picker` for their code fields.
    void setPicker(const CodePicker &picker) { m_picker = picker; }

    ui::DataGrid *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    QComboBox *typeBox() const { return m_type; }
    QComboBox *reversalBox() const { return m_reversal; }
    QPushButton *viewButton() const { return m_view; }
    QPushButton *filterButton() const { return m_filter; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exitButton() const { return m_exit; }
    const DocumentCriteria &criteria() const { return m_criteria; }
    // Id of the row under the cursor (0 when none).
    qint64 currentId() const;

public Q_SLOTS:
    void viewDocument();
    void askCriteria();
    void editDocument();
    void printPreview();
    // Shows the documents that match `criteria`, both filters back on 全部.
    void showDocuments(const DocumentCriteria &criteria);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void applyTypeFilter();
    void placeOn(qint64 id);

    db::Connection &m_conn;
    DocumentCriteria m_criteria;
    CodePicker m_picker;
    ui::DataGrid *m_grid;
    QLineEdit *m_search;
    QToolButton *m_searchButton;
    QComboBox *m_type;
    QComboBox *m_reversal;
    QPushButton *m_view;
    QPushButton *m_filter;
    QPushButton *m_edit;
    QPushButton *m_print;
    QPushButton *m_exit;
};

} // namespace documents::forms
