#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QGroupBox;

namespace db {
class Connection;
}

namespace pos {

class PosSettings;

// A page of the options dialog: filled from the settings when made, checked and stored on
// confirmation.
class TFrm_OptionRoot : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_OptionRoot(PosSettings &settings, QWidget *parent = nullptr)
        : QWidget(parent), m_settings(settings)
    {
    }
    virtual void LoadOptions() = 0;
    // Whether the page can be stored; else it has told the cashier why and focused the box.
    virtual bool checkOptions() { return true; }
    virtual void StoreOptions() = 0;

    // The box a refused check points at, focused once its page is shown.
    QWidget *failedField = nullptr;

protected:
    PosSettings &m_settings;
};

// "键设置": one single-character box per command key.
class TFrm_OptionActionKey : public TFrm_OptionRoot
{
    Q_OBJECT
public:
    explicit TFrm_OptionActionKey(PosSettings &settings, QWidget *parent = nullptr);
    void LoadOptions() override;
    bool checkOptions() override;
    void StoreOptions() override;

    struct KeyBox
    {
        QString caption;
        int *key;
        QLineEdit *box;
    };
    QVector<KeyBox> boxes;
    QLineEdit *box(const QString &caption) const;
};

// "业务规则": the cashier's rules, the default codes and small change.
class TFrm_OptionRole : public TFrm_OptionRoot
{
    Q_OBJECT
public:
    TFrm_OptionRole(PosSettings &settings, db::Connection &conn, QWidget *parent = nullptr);
    void LoadOptions() override;
    void StoreOptions() override;

    QCheckBox *ckCanChangePrice;
    QCheckBox *ckCanChangeDiscount;
    QCheckBox *ckCheckLimitPrice;
    QCheckBox *ckAwaysNewRow;
    QCheckBox *ckBillDiscount;
    QLineEdit *edtSite;
    QLineEdit *edtEmp;
    QComboBox *cbx_Emp;
    QLineEdit *edtAccount;
    QComboBox *cbx_Account;
    QLineEdit *edtDepot;
    QComboBox *cbx_Depot;
    QLineEdit *edtCustomer;
    QCheckBox *ckEraseDibs;
    QRadioButton *rgEraseType[2];
    QCheckBox *ckAutoErase;
    QGroupBox *rgNetMode;

private:
    void fillCodes(QComboBox *combo, const QString &sql);
    void eraseEnabled();
    db::Connection &m_conn;
};

// "小票打印": printer, drawer, head and foot lines and the receipt's columns.
class TFrm_PosPrintDesign : public TFrm_OptionRoot
{
    Q_OBJECT
public:
    TFrm_PosPrintDesign(PosSettings &settings, db::Connection &conn, QWidget *parent = nullptr);
    void LoadOptions() override;
    bool checkOptions() override;
    void StoreOptions() override;

    QTabWidget *tabs;
    QGroupBox *gboxPrinter;
    QComboBox *cbPrinters;
    QComboBox *cbPrintPort;
    QSpinBox *edtmaxWidth;
    QSpinBox *edtBeginSpace;
    QSpinBox *edtEndSpaceLine;
    QCheckBox *ckPrinterEnabled;
    QCheckBox *ckCashBoxEnabled;
    QComboBox *cbKnowPrinters;
    QPlainTextEdit *memTitle;
    QPlainTextEdit *memFooter;
    QTableWidget *layoutGrid;
    QPushButton *addColumn;
    QPushButton *deleteColumn;

private:
    void appendLayoutRow();
    db::Connection &m_conn;
};

// "参数设置": the three pages beside their navigator. Confirming stores every page (the
// receipt columns at once into the account set) and writes the settings file.
class TFrm_PosOptions : public QDialog
{
    Q_OBJECT
public:
    TFrm_PosOptions(PosSettings &settings, db::Connection &conn, QWidget *parent = nullptr);

    void accept() override;

    QListWidget *lvNav;
    QStackedWidget *pnlContainer;
    QPushButton *Button1;
    QPushButton *Button2;
    TFrm_OptionActionKey *keyPage;
    TFrm_OptionRole *rolePage;
    TFrm_PosPrintDesign *printPage;

private:
    PosSettings &m_settings;
};

} // namespace pos
