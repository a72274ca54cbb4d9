#pragma once

#include "masterdata/goods_filter.h"
#include "masterdata/opening_ledgers.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
class Txzrq;
}

namespace masterdata::forms {

// The list of a per-partner goods ledger's opening values: every active goods item with
// the totals of the chosen partner ("全部单位" sums over all partners; its values cannot be
// changed). The partner comes from the partner picker Twldwbmcx. One frame for the
// consignment list Twtsp and the loan lists Tjcsp and Tjrsp.
class LedgerOpeningList : public QDialog
{
    Q_OBJECT

public:
    QString partnerCode() const { return m_dwbm; }
    QString partnerCaption() const { return m_dwmc; }

    ui::DataGrid *grid() const { return m_grid; }
    QLineEdit *partnerBox() const { return m_partnerBox; }
    QToolButton *partnerButton() const { return m_partnerButton; }
    QLabel *allPartnersLabel() const { return m_allPartners; }
    QPushButton *editButton() const { return m_edit; }      // 修改期初 / 修改
    QPushButton *filterButton() const { return m_filter; }  // 过滤
    QPushButton *printButton() const { return m_print; }    // 打印预览
    QPushButton *exitButton() const { return m_exit; }

public Q_SLOTS:
    void editOpening();
    void filterGoods();
    void printPreview();
    void choosePartner();
    void allPartners();

protected:
    LedgerOpeningList(db::Connection &conn, OpeningLedger ledger, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The other windows the list shows; a test replaces them.
    virtual bool runPartnerPicker(QString &code, QString &name);
    virtual std::optional<GoodsFilter> runGoodsFilter();
    virtual void runPrint();
    virtual bool openWindow(const QString &name);
    virtual bool hasWindow(const QString &name) const;
    // The entry dialog of the current goods: the opening values it wrote, if any.
    virtual std::optional<LedgerOpeningValues> runEntry(const QString &spbm) = 0;

    // Whether the list shows opening values (always, but the consignment list in its
    // current mode) and whether the entry is open.
    virtual bool showsOpening() const { return true; }
    // The list's print variables after the report key.
    virtual void setPrintVariables() = 0;
    virtual QString reportKey() const = 0;
    // Filters of the variant: whether a goods row passes (after recompute none applies).
    virtual bool passesOwnFilter(const LedgerGoodsRow &row) const;
    // Called when the partner changes and on show: the variant resets its own filter.
    virtual void resetOwnFilter() {}
    // Rebuilds the grid's rows with the filter in force.
    void showRows(const QString &currentCode = {});
    void recompute();
    void useOwnFilter();
    QString currentGoodsCode() const;
    void addButton(QPushButton *button);
    void addToTop(QWidget *widget);
    void addBelow(QWidget *widget);

    db::Connection &m_conn;
    LedgerOpeningStore m_store;
    QString m_dwbm;
    QString m_dwmc;

private:
    enum class FilterKind { Own, Goods };

    QVector<LedgerGoodsRow> m_goods;
    QVector<LedgerRow> m_rows;
    FilterKind m_filterKind = FilterKind::Own;
    GoodsFilter m_goodsFilter;

    ui::DataGrid *m_grid;
    QLineEdit *m_partnerBox;
    QToolButton *m_partnerButton;
    QLabel *m_allPartners;
    QPushButton *m_edit;
    QPushButton *m_filter;
    QPushButton *m_print;
    QPushButton *m_exit;
    QHBoxLayout *m_top;
    QHBoxLayout *m_buttons;
    QVBoxLayout *m_layout;
};

// Twtsp: goods on consignment at partners. Param1 "qc" ("期初委托商品") lists opening
// values, editable per partner through Twtsp1; any other word ("委托商品库存") the running
// values, read-only, with the consignment stock ledger (委托明细, window "Twtmxz").
class Twtsp : public LedgerOpeningList
{
    Q_OBJECT

public:
    explicit Twtsp(db::Connection &conn, QWidget *parent = nullptr);

    StockListMode mode() const { return m_mode; }
    QRadioButton *allButton() const { return m_all; }
    QRadioButton *zeroButton() const { return m_zero; }
    QRadioButton *nonZeroButton() const { return m_nonZero; }
    QPushButton *detailButton() const { return m_detail; }              // 委托明细
    QPushButton *distributionButton() const { return m_distribution; }  // 商品分布
    QPushButton *layoutButton() const { return m_layoutButton; }        // 配置
    QLabel *statusLabel() const { return m_status; }

public Q_SLOTS:
    void showDetail();
    void showDistribution();
    void configureColumns();

protected:
    void showEvent(QShowEvent *event) override;
    std::optional<LedgerOpeningValues> runEntry(const QString &spbm) override;
    bool showsOpening() const override { return m_mode == StockListMode::Opening; }
    void setPrintVariables() override;
    QString reportKey() const override { return QStringLiteral("wtsp"); }
    bool passesOwnFilter(const LedgerGoodsRow &row) const override;
    void resetOwnFilter() override;
    virtual bool runPeriodDialog(QString &start, QString &end);
    virtual void runColumnSettings();
    virtual void runDistribution();

private:
    void chooseAmountFilter();
    void updateButtons();

    StockListMode m_mode = StockListMode::Opening;
    bool m_choosing = false;
    ui::Txzrq *m_period = nullptr;
    QRadioButton *m_all;
    QRadioButton *m_zero;
    QRadioButton *m_nonZero;
    QPushButton *m_detail;
    QPushButton *m_distribution;
    QPushButton *m_layoutButton;
    QLabel *m_status;
};

// The frame of the two loan lists: the check box "只显示数量不为0的记录".
class LoanOpeningList : public LedgerOpeningList
{
    Q_OBJECT

public:
    QCheckBox *nonZeroBox() const { return m_nonZeroBox; }

protected:
    LoanOpeningList(db::Connection &conn, OpeningLedger ledger, const QString &caption,
                    QWidget *parent);
    void setPrintVariables() override;
    bool passesOwnFilter(const LedgerGoodsRow &row) const override;
    void resetOwnFilter() override;

private:
    QCheckBox *m_nonZeroBox;
};

// Tjcsp "期初借出商品": goods lent out to partners (ledger jcsptz).
class Tjcsp : public LoanOpeningList
{
    Q_OBJECT
public:
    explicit Tjcsp(db::Connection &conn, QWidget *parent = nullptr);

protected:
    std::optional<LedgerOpeningValues> runEntry(const QString &spbm) override;
    QString reportKey() const override { return QStringLiteral("jcsp"); }
};

// Tjrsp "期初借进商品": goods borrowed from partners (ledger jjsptz).
class Tjrsp : public LoanOpeningList
{
    Q_OBJECT
public:
    explicit Tjrsp(db::Connection &conn, QWidget *parent = nullptr);

protected:
    std::optional<LedgerOpeningValues> runEntry(const QString &spbm) override;
    QString reportKey() const override { return QStringLiteral("jrsp"); }
};

} // namespace masterdata::forms
