#pragma once

#include "masterdata/picker_protocol.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class MasterTreeView;

// Tspbmcx "商品查询": the goods picker of every document, query and statistics window.
// In: Param1 a warehouse code (the stock column then shows that warehouse's stock; ''
// the total stock), Param2 the text typed in the caller's goods cell, found as a whole
// code, barcode or name. Out: DialogResult 2 with Result1 code and Result2 name, or 0.
// The category (double-click on the tree) or full-text filter and the search box's text
// last from one use to the next.
class Tspbmcx : public QDialog
{
    Q_OBJECT

public:
    explicit Tspbmcx(db::Connection &conn, QWidget *parent = nullptr);

    // Back to no filter and an empty search box (another account set).
    static void forgetKeptFilter();

    ui::DataGrid *grid() const { return m_grid; }
    MasterTreeView *tree() const { return m_tree; }
    QLineEdit *searchBox() const { return m_search; }
    QToolButton *searchButton() const { return m_searchButton; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *detailButton() const { return m_detail; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString warehouse() const { return m_warehouse; }
    // Code of the row under the cursor ('' when none).
    QString currentCode() const;

public Q_SLOTS:
    void search();
    void choose();
    void addGoods();
    void showDetail();
    void filterByCategory(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void applyKeptFilter();
    void locate(const QString &code);

    db::Connection &m_conn;
    QString m_warehouse;
    ui::DataGrid *m_grid;
    MasterTreeView *m_tree;
    QLineEdit *m_search;
    QToolButton *m_searchButton;
    QPushButton *m_choose;
    QPushButton *m_add;
    QPushButton *m_detail;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
