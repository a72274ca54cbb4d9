#pragma once

#include "system/system_config.h"

#include <QDialog>
#include <QHash>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace db {
class Connection;
}

namespace core::forms {

// The configuration window "系统配置": company data, default cost method, VAT rate and the
// business switches of the open account set. "确定" saves them, reloads the configuration
// and the status bar and closes; a failed save keeps the window open with the entries.
class Txtpz : public QDialog
{
    Q_OBJECT

public:
    explicit Txtpz(db::Connection &conn, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    QLineEdit *shortNameEdit() const { return m_dwjc; }
    QLineEdit *fullNameEdit() const { return m_dwqc; }
    QLineEdit *phoneEdit() const { return m_dh; }
    QLineEdit *faxEdit() const { return m_czdh; }
    QLineEdit *addressEdit() const { return m_dz; }
    QLineEdit *taxNoEdit() const { return m_swdjh; }
    QLineEdit *bankEdit() const { return m_khh; }
    QLineEdit *postcodeEdit() const { return m_yb; }
    QComboBox *costMethodBox() const { return m_cbhsff; }
    QSpinBox *taxRateBox() const { return m_sll; }
    QSpinBox *priceDecimalsBox() const { return m_djxs; }
    // KG1 .. KG11 at 0 .. 10.
    QCheckBox *switchBox(int index) const { return m_kg[index]; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Leaving with settings changed and not yet saved asks first (MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void showRow(const SystemConfigRow &row);
    // Reads the settings again after another workstation changed them, keeping what was
    // typed.
    void reread();
    void okClicked();
    // The settings as the window shows them now.
    SystemConfigRow typedRow() const;
    // Saves typedRow(), reloads the configuration and the status bar; false (told) when
    // nothing was saved.
    bool save();

    db::Connection &m_conn;
    SystemConfigRow m_row;
    bool m_readFailed = false;
    QTabWidget *m_pages;
    QLineEdit *m_dwjc;
    QLineEdit *m_dwqc;
    QLineEdit *m_dh;
    QLineEdit *m_czdh;
    QLineEdit *m_dz;
    QLineEdit *m_swdjh;
    QLineEdit *m_khh;
    QLineEdit *m_yb;
    QComboBox *m_cbhsff;
    QSpinBox *m_sll;
    QSpinBox *m_djxs;
    std::array<QCheckBox *, 11> m_kg{};
    QPushButton *m_ok;
    QPushButton *m_cancel;
    // Where Enter moves the focus from each field (a field mapped to itself keeps it).
    QHash<QWidget *, QWidget *> m_next;
};

} // namespace core::forms
