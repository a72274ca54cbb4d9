#pragma once

#include "documents/forms/header_code_edit.h"
#include "stockdocs/retail_options.h"

#include <QDialog>
#include <QHash>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace db {
class Connection;
}

namespace stockdocs::forms {

// The retail desks' options "POS配置": the defaults of a new retail document (partner,
// warehouse, receiving account), what the cashier may change, and the layout of weighing
// barcodes. 确定 writes them and closes; 取消 (or Esc) closes without writing. The desks read
// the options each time they are shown, so a desk on screen keeps the ones it read.
class Tpospz : public QDialog
{
    Q_OBJECT

public:
    explicit Tpospz(db::Connection &conn, QWidget *parent = nullptr);

    // How the three code boxes show their pickers (tests script them).
    void setPicker(const documents::forms::CodePicker &picker);

    // The options as the window holds them now.
    RetailOptions options() const;

    QTabWidget *pages() const { return m_pages; }
    documents::forms::HeaderCodeEdit *partnerBox() const { return m_partner; }
    documents::forms::HeaderCodeEdit *warehouseBox() const { return m_warehouse; }
    documents::forms::HeaderCodeEdit *accountBox() const { return m_account; }
    // 允许修改日期, 购货单位, 仓库, 账户, 折扣, 进入表编辑 at 0 .. 5.
    QCheckBox *rightBox(int index) const { return m_rights[size_t(index)]; }
    // 识别码位数, 条码位数, 售价位数, 重量位数 at 0 .. 3.
    QSpinBox *digitsBox(int index) const { return m_digits[size_t(index)]; }
    QLineEdit *prefixEdit() const { return m_prefix; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void okClicked();
    void moveTo(QWidget *next);

    db::Connection &m_conn;
    RetailOptions m_loaded;
    bool m_readFailed = false;
    QTabWidget *m_pages;
    documents::forms::HeaderCodeEdit *m_partner;
    documents::forms::HeaderCodeEdit *m_warehouse;
    documents::forms::HeaderCodeEdit *m_account;
    std::array<QCheckBox *, 6> m_rights{};
    std::array<QSpinBox *, 4> m_digits{};
    QLineEdit *m_prefix;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    // Where Enter moves the focus from each field after the code boxes.
    QHash<QWidget *, QWidget *> m_next;
};

} // namespace stockdocs::forms
