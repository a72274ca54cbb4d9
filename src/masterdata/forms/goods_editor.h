#pragma once

#include "masterdata/forms/editor_support.h"
#include "masterdata/goods_store.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace masterdata::forms {

class NumberBox;

// Tspbm1 "商品资料编辑": one goods item. It opens in the mode of OpenMode: 1 a new item
// (its category preset from DefaultGroupCode), 2 the item Param1, 3 the item Param1 to
// look at (增加, 确定 and the not-in-stock box disabled). Each save leaves the saved
// code in RefreshKey. The cost method is locked once the goods are posted or carry
// opening stock; the code and the not-in-stock box are locked while records name it.
class Tspbm1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tspbm1(db::Connection &conn, QWidget *parent = nullptr);

    EditorMode mode() const { return m_state.mode; }
    bool isNew() const { return m_state.isNew; }
    bool isModified() const { return m_state.modified; }
    QString categoryCode() const { return m_state.categoryCode; }

    // The box of a field by column name (spbm, spjc, spmc, jbdw, spxh, spgg, spcd, ysj1,
    // ysj2, ysj3, lsj, cbsf, sptm, bzq, kcsx, kcxx, bz, zz, fl).
    QWidget *box(const QString &column) const { return m_boxes.value(column.toLower()); }
    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *barcodeBox() const { return m_barcode; }
    QComboBox *unitBox() const { return m_unit; }
    QComboBox *costMethodBox() const { return m_costMethod; }
    QLineEdit *categoryBox() const { return m_category; }
    QToolButton *categoryButton() const { return m_categoryButton; }
    QCheckBox *noStockBox() const { return m_noStock; }
    QCheckBox *inactiveBox() const { return m_inactive; }
    NumberBox *numberBox(const QString &column) const;
    QPushButton *addButton() const { return m_add; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Saves a new or modified item; true on success.
    bool save();

public Q_SLOTS:
    void addGoods();
    void confirm();
    void chooseCategory();
    // Leaving with typed values not yet saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the goods-category picker (Param1 set; Result1/Result2 read by the caller).
    virtual void runCategoryPicker();

private:
    void buildForm();
    void startNew();
    void showGoods(const GoodsItem &goods, const QString &categoryName);
    GoodsItem typedGoods() const;
    // Reads the item again after another workstation changed it, keeping what was typed.
    void reread();
    void noStockClicked(bool checked);
    void setCostMethod(const QString &method);
    void markModified();

    GoodsStore m_store;
    db::Connection &m_conn;
    EditorState m_state;
    GoodsItem m_read;  // the item as read or last saved
    bool m_gzbz = false;
    double m_qckcsl = 0;

    QLineEdit *m_code;
    QLineEdit *m_shortName;
    QLineEdit *m_name;
    QComboBox *m_unit;
    QLineEdit *m_model;
    QLineEdit *m_spec;
    QLineEdit *m_origin;
    NumberBox *m_price1;
    NumberBox *m_price2;
    NumberBox *m_price3;
    NumberBox *m_retail;
    QLineEdit *m_category;
    QToolButton *m_categoryButton;
    QComboBox *m_costMethod;
    QLineEdit *m_barcode;
    NumberBox *m_shelfLife;
    NumberBox *m_upper;
    NumberBox *m_lower;
    QLineEdit *m_note;
    QCheckBox *m_inactive;
    QCheckBox *m_noStock;
    QPushButton *m_add;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QHash<QString, QWidget *> m_boxes;
};

} // namespace masterdata::forms
