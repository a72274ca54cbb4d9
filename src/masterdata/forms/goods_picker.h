#pragma once

#include "masterdata/picker_protocol.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <optional>

class QComboBox;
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
// the total stock), Param2 the text typed in the caller's goods cell: it opens in the
// search box and lists the goods whose code, barcode or name contains it (none: an empty
// list), the goods it names whole current. Out: DialogResult 2 with Result1 code and
// Result2 name, or 0. Opened without a typed text, the category (double-click on the tree)
// or full-text filter and the search box's text last from one use to the next. Other goods pickers derive from it with their own look
// and quantity column.
class Tspbmcx : public QDialog
{
    Q_OBJECT

public:
    // How a derived picker differs from the general one.
    struct Look
    {
        QString quantityCaption;
        // The filter and the search box's text last from one use to the next (else every
        // opening starts unfiltered, with an empty box and the first search mode).
        bool keepsFilter = true;
        bool detailButton = true;
        // The quantity column follows the setting ShowStockInPicker (else always shown).
        bool quantityFollowsSetting = true;
        // A search-mode drop-down: the search looks in the mode's columns only (code and
        // barcode, name, 规格, model, origin).
        bool searchModes = false;
    };

    explicit Tspbmcx(db::Connection &conn, QWidget *parent = nullptr);
    ~Tspbmcx() override;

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
    // The search-mode drop-down (null unless the look has one).
    QComboBox *searchModeBox() const { return m_mode; }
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
    Tspbmcx(db::Connection &conn, const Look &look, QWidget *parent);

    // Reads the opening's parameters from the shared state (this picker: the warehouse).
    virtual void takeParameters();
    // The quantity of each goods item, by code in lower case (masterdata::stockOf); none
    // for the goods' own total stock.
    virtual std::optional<QHash<QString, double>> readQuantities();
    db::Connection &connection() const { return m_conn; }

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A category or a full-text search in the given columns, never both.
    struct Filter
    {
        enum class Kind { None, Category, Text };
        Kind kind = Kind::None;
        QString value;
        QList<int> columns;
        QString searchText;  // the search box's text
    };
    static Filter &keptFilter();
    Filter &filter() { return m_look.keepsFilter ? keptFilter() : m_ownFilter; }
    QList<int> searchColumns() const;
    void reload();
    void applyKeptFilter();
    void locate(const QString &code);
    void placeTyped(const QString &typed);

    db::Connection &m_conn;
    Look m_look;
    Filter m_ownFilter;
    QString m_warehouse;
    QComboBox *m_mode = nullptr;
    ui::DataGrid *m_grid;
    MasterTreeView *m_tree;
    bool m_readFailed = false;  // the last read of the goods failed
    QLineEdit *m_search;
    QToolButton *m_searchButton;
    QPushButton *m_choose;
    QPushButton *m_add;
    QPushButton *m_detail;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
