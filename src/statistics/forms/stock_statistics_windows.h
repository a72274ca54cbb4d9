#pragma once

#include "ledgers/forms/query_window.h"
#include "statistics/stock_statistics.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace ui {
class DataGrid;
}

namespace statistics::forms {

// 商品进销存统计: every active goods with its opening stock, the 23 movement kinds of the
// period in quantity and amount, the totals in and out and the closing stock, for all
// warehouses or one (then without stock values: there is none per warehouse).
class Tqnjxctj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tqnjxctj(db::Connection &conn, QWidget *parent = nullptr);

    QComboBox *displayFilter() const { return m_filter; }
    QLabel *warehouseLabel() const { return m_label; }
    QString warehouse() const { return m_warehouse; }

protected:
    void loadRows() override;
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    QList<QPair<QString, QString>> printVariables() const override;
    QString printKey() const override;
    void activateRow() override;

private:
    void filterChanged(int index);
    void showStockLedger();

    QComboBox *m_filter = nullptr;
    QLabel *m_label = nullptr;
    QString m_warehouse;
};

// 商品进销存统计 of all goods (scope 1) or of the goods selected for it (scope 2): net
// purchases and sales with their averages, the cost of the goods sold, the gross profit
// and the closing stock with its average cost.
class Tjxctj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    // The status line of the selected-goods scope while no goods are chosen.
    static inline const QString NoGoodsChosenHint
        = QStringLiteral("提示：还没有选择要统计的商品，请按“选择商品”选择。");

    explicit Tjxctj(db::Connection &conn, QWidget *parent = nullptr);

    QComboBox *displayFilter() const { return m_filter; }
    QLabel *warehouseLabel() const { return m_label; }
    QString warehouse() const { return m_warehouse; }
    GoodsScope scope() const { return m_scope; }

protected:
    void loadRows() override;
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    QList<QPair<QString, QString>> printVariables() const override;
    QString printKey() const override;

private:
    void filterChanged(int index);
    void chooseGoods();
    void showStockLedger();

    QComboBox *m_filter = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_choose = nullptr;
    QString m_warehouse;
    GoodsScope m_scope = GoodsScope::AllGoods;
    QString m_hint;  // the status line while goods are shown
};

// 统计商品选择: the active goods with their 是否显示 check, toggled by 显示, a click or Enter
// and written at once, one goods at a time; 全部取消 clears every check.
class Txzsp : public QDialog
{
    Q_OBJECT

public:
    explicit Txzsp(db::Connection &conn, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    // Toggles the current goods (the grid follows only what was written).
    void toggleCurrent();
    void clearAll();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();

    db::Connection &m_conn;
    ui::DataGrid *m_grid = nullptr;
};

// 畅销商品分析 (kind 1) and 滞销商品分析 (kind 2): the share of a chosen base quantity each
// goods sold in the period, filtered by a threshold in percent.
class Tcxzxsp : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tcxzxsp(db::Connection &conn, QWidget *parent = nullptr);

    QComboBox *baseChoice() const { return m_base; }
    QSpinBox *threshold() const { return m_threshold; }
    QLabel *thresholdLabel() const { return m_thresholdLabel; }
    QLabel *warehouseLabel() const { return m_label; }
    SellerKind kind() const { return m_kind; }

protected:
    void loadRows() override;
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void baseChanged(int index);
    void thresholdChanged();
    void showTable();
    QString title() const;

    QComboBox *m_base = nullptr;
    QSpinBox *m_threshold = nullptr;
    QLabel *m_thresholdLabel = nullptr;
    QLabel *m_label = nullptr;
    QString m_warehouse;
    SellerKind m_kind = SellerKind::BestSellers;
    SellerStatistics m_stats;
    bool m_resetting = false;
};

} // namespace statistics::forms
