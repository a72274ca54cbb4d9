#pragma once

#include "masterdata/goods_filter.h"
#include "masterdata/opening_stock.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
class Txzrq;
}

namespace masterdata::forms {

class MasterTreeView;

// Tqcsp: the stock of every active goods item, per warehouse or over all warehouses.
// Param1 "qc" ("期初库存商品") shows opening stock, editable per warehouse through Tqcsp1
// (goods costed by moving average) or Tqcsp2 (by batch); any other word ("库存商品")
// shows current stock, read-only, with the stock detail ledger (库存明细, window
// "Tkcmxz"), the batch detail (批次明细: the batch picker "Txzpc", then "Tkcmxz") and the
// stocktaking sheet (库存盘点, "Tpczk"), each opened through the window registry and
// enabled once its window exists. The value shown is always quantity x cost price.
//
// The stocktaking sheet reads the list it was opened from through active(): the goods rows
// as shown (shownGoods()), the chosen warehouse code and caption, and the current row,
// which it may set back (setCurrentGoods()).
class Tqcsp : public QDialog
{
    Q_OBJECT

public:
    explicit Tqcsp(db::Connection &conn, QWidget *parent = nullptr);
    ~Tqcsp() override;

    // The stock list being shown; nullptr when none.
    static Tqcsp *active();

    StockListMode mode() const { return m_mode; }
    QString warehouseCode() const { return m_ckbm; }
    QString warehouseCaption() const { return m_ckmc; }
    // The goods rows as shown (filtered), with the columns spbm, spmc, spgg, spxh, spcd,
    // sptm, jbdw, qckcsl, qckcje, qccbjj, cbsf.
    const QAbstractItemModel *shownGoods() const;
    QString currentGoodsCode() const;
    void setCurrentGoods(const QString &spbm);
    // The goods rows with the values shown for the chosen warehouse (all, unfiltered).
    const QVector<StockGoodsRow> &goodsRows() const { return m_goods; }

    ui::DataGrid *grid() const { return m_grid; }
    MasterTreeView *categories() const { return m_categories; }
    QLineEdit *warehouseBox() const { return m_warehouseBox; }
    QToolButton *warehouseButton() const { return m_warehouseButton; }
    QLabel *allWarehousesLabel() const { return m_allWarehouses; }
    QRadioButton *allButton() const { return m_all; }
    QRadioButton *zeroButton() const { return m_zero; }
    QRadioButton *nonZeroButton() const { return m_nonZero; }
    QLineEdit *searchBox() const { return m_search; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *editButton() const { return m_edit; }          // 修改期初 / 库存盘点
    QPushButton *detailButton() const { return m_detail; }      // 库存明细
    QPushButton *batchButton() const { return m_batch; }        // 批次明细
    QPushButton *distributionButton() const { return m_distribution; }  // 商品分布
    QPushButton *layoutButton() const { return m_layout; }      // 配置
    QPushButton *filterButton() const { return m_filter; }      // 过滤
    QPushButton *printButton() const { return m_print; }        // 打印预览
    QPushButton *exitButton() const { return m_exit; }
    QLabel *statusLabel() const { return m_status; }

public Q_SLOTS:
    void editOpening();        // 修改期初 / 库存盘点
    void showStockDetail();    // 库存明细
    void showBatchDetail();    // 批次明细
    void showDistribution();   // 商品分布
    void configureColumns();   // 配置
    void filterGoods();        // 过滤
    void printPreview();       // 打印预览
    void chooseWarehouse();
    void allWarehouses();
    void searchAllText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The other windows this list shows; a test replaces them.
    // The warehouse picker: true with the chosen code and name.
    virtual bool runWarehousePicker(QString &code, QString &name);
    // The goods filter dialog: the filter when it was accepted.
    virtual std::optional<GoodsFilter> runGoodsFilter();
    // The period dialog: true with the start and end date texts.
    virtual bool runPeriodDialog(QString &start, QString &end);
    virtual void runColumnSettings();
    virtual void runPrint();
    // A window of another part of the program, through the window registry.
    virtual bool openWindow(const QString &name);
    virtual bool hasWindow(const QString &name) const;
    // The entry dialogs of one goods row: what the row shows afterwards, if anything.
    virtual std::optional<OpeningStockStore::ShownRow> runAverageEntry(const StockGoodsRow &row);
    virtual std::optional<OpeningStockStore::ShownRow> runBatchEntries(const StockGoodsRow &row);
    virtual void runDistribution();

private:
    enum class FilterKind { Amount, Category, Goods, FullText };

    void load();
    void recompute();
    void showRows(const QString &currentCode = {});
    void chooseAmountFilter(opening::AmountFilter filter);
    opening::AmountFilter amountFilter() const;
    void categoryChosen(const QString &flbm);
    void applyLayout();
    void updateButtons();
    int currentIndex() const;

    db::Connection &m_conn;
    StockListMode m_mode = StockListMode::Opening;
    QString m_ckbm;
    QString m_ckmc;
    QVector<StockGoodsRow> m_goods;
    QVector<WarehouseStockRow> m_stock;
    FilterKind m_filterKind = FilterKind::Amount;
    QString m_category;
    GoodsFilter m_goodsFilter;
    bool m_choosing = false;
    ui::Txzrq *m_period = nullptr;

    ui::DataGrid *m_grid;
    MasterTreeView *m_categories;
    QLineEdit *m_warehouseBox;
    QToolButton *m_warehouseButton;
    QLabel *m_allWarehouses;
    QRadioButton *m_all;
    QRadioButton *m_zero;
    QRadioButton *m_nonZero;
    QLineEdit *m_search;
    QPushButton *m_searchButton;
    QPushButton *m_edit;
    QPushButton *m_detail;
    QPushButton *m_batch;
    QPushButton *m_distribution;
    QPushButton *m_layout;
    QPushButton *m_filter;
    QPushButton *m_print;
    QPushButton *m_exit;
    QLabel *m_status;
};

} // namespace masterdata::forms
