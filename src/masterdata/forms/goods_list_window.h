#pragma once

#include "masterdata/sql_text.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class MasterTreeView;

// Tspbm "商品资料": the goods of the list's statement beside the goods-category tree; a
// node filters the rows to its category and every category below it. The statement (at
// first the goods with an existing category; later the goods filter's or the query
// dialog's) and the category filter last from one opening to the next.
class Tspbm : public QDialog
{
    Q_OBJECT

public:
    explicit Tspbm(db::Connection &conn, QWidget *parent = nullptr);

    // Makes `statement` the list's statement from the next reading of its rows on.
    static void setStatement(const BoundStatement &statement);
    // Back to the first statement without a category filter (another account set).
    static void forgetKeptView();

    ui::DataGrid *grid() const { return m_grid; }
    MasterTreeView *tree() const { return m_tree; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QPushButton *button(const QString &text) const;
    // Code of the row under the cursor ('' when none).
    QString currentCode() const;
    // Reads the rows of the statement again; the cursor goes to `code` when listed.
    void reload(const QString &code = {});
    // Shows only the goods of category `code` and below ('' shows all).
    void filterByCategory(const QString &code);

public Q_SLOTS:
    void editCategories();
    void filter();
    void addGoods();
    void editGoods();
    void deleteGoods();
    void printPreview();
    void showAll();
    void exportToFile();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Opens the goods editor (OpenMode and the parameters set) and returns RefreshKey.
    virtual QString runEditor();

private:
    void afterEditor(const QString &saved);
    void updateCodeLabel();

    db::Connection &m_conn;
    ui::DataGrid *m_grid;
    MasterTreeView *m_tree;
    QLabel *m_codeLabel;
    QList<QPushButton *> m_buttons;
};

} // namespace masterdata::forms
