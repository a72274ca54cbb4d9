#pragma once

#include "masterdata/sql_text.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace masterdata::forms {

// Tspbm2 "查询条件": goods code, name and barcode, each "contains". 确定 makes the
// goods list's statement the goods so described, inactive goods first; 取消 closes.
class Tspbm2 : public QDialog
{
    Q_OBJECT

public:
    explicit Tspbm2(QWidget *parent = nullptr);

    BoundStatement statement() const;
    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *barcodeBox() const { return m_barcode; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_barcode;
    QPushButton *m_ok;
};

} // namespace masterdata::forms
