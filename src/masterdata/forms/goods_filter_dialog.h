#pragma once

#include "masterdata/goods_filter.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}

namespace masterdata::forms {

// Tspbmgl "过滤条件": describes a set of goods by code, barcode, name, 规格 (spgg),
// model, origin and category. 确定 leaves DialogResult 1, the condition over the goods
// table's columns in Result1 and the same over the aliases `bm` and `mc` in Result2
// (values quoted, so typed quotes and wildcards stay literal); the condition itself is
// filter(), for callers that bind its values. 取消 and closing leave DialogResult 0.
// Every opening starts empty, with the category "全部".
class Tspbmgl : public QDialog
{
    Q_OBJECT

public:
    explicit Tspbmgl(db::Connection &conn, QWidget *parent = nullptr);

    // The filter of the last 确定 of this dialog.
    const GoodsFilter &filter() const { return m_filter; }
    // The filter of the last 确定 of any goods filter dialog of the run.
    static GoodsFilter lastFilter();

    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *barcodeBox() const { return m_barcode; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *specBox() const { return m_spec; }
    QLineEdit *modelBox() const { return m_model; }
    QLineEdit *originBox() const { return m_origin; }
    QLineEdit *categoryBox() const { return m_category; }
    QLabel *categoryLabel() const { return m_categoryLabel; }
    QToolButton *categoryButton() const { return m_categoryButton; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString categoryCode() const { return m_categoryCode; }

public Q_SLOTS:
    void confirm();
    void chooseCategory();
    void clearCategory();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the goods-category picker (Param1 set, Result1/Result2 read by the caller).
    virtual void runCategoryPicker();

private:
    db::Connection &m_conn;
    GoodsFilter m_filter;
    QString m_categoryCode;
    QLineEdit *m_code;
    QLineEdit *m_barcode;
    QLineEdit *m_name;
    QLineEdit *m_spec;
    QLineEdit *m_model;
    QLineEdit *m_origin;
    QLineEdit *m_category;
    QLabel *m_categoryLabel;
    QToolButton *m_categoryButton;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
