#pragma once

#include "pos/pos_money.h"
#include "pos/pos_receipt.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QWidget;

namespace ui {
class DataGrid;
}

namespace pos {

class CashierMessageLine;
class PosDataModule;
class PosSaleEngine;
class PosSettings;

// The dialogs the cashier window shows, replaceable by tests.
struct CashierDialogs
{
    // The checkout: due and paid in, the accepted amounts out; false when cancelled.
    std::function<bool(Money &due, Money &paid, qint64 quantity, double factor)> checkOut;
    // The held-invoice picker: the chosen hold number, empty when cancelled.
    std::function<QString()> pickHeld;
    // The options dialog and the data sync dialog.
    std::function<void()> options;
    std::function<void()> sync;
};

// The cashier's window (titled as the settings' OEM title). One entry box takes barcodes (Enter adds the goods) and the
// values of the command keys of the settings; the window shows the lines, the current line,
// the totals, the number, a message line, the clock and a key help panel. The sale itself is
// the engine's; checkout posts it, opens the drawer and prints the receipt.
class TFrm_Main : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Main(PosDataModule &dm, QWidget *parent = nullptr);
    ~TFrm_Main() override;

    void setDialogs(const CashierDialogs &dialogs);
    // The time shown on receipts (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    PosSaleEngine &engine() const;
    const ReceiptLayout &receiptLayout() const { return m_layout; }
    // The bytes of the last receipt sent (or tried), for a reprint.
    QByteArray lastReceipt() const { return m_lastReceipt; }

    void reject() override;

    QLabel *PnlTitle;
    QLabel *lblDjbh;
    QLabel *Label14;
    ui::DataGrid *Grid;
    QLabel *spmc;
    QLabel *DJ;
    QLabel *ZK;
    QLabel *Label11;
    QLineEdit *edtCore;
    QLabel *Label13;
    QLabel *lblError;
    QLabel *Label2;
    QLabel *lbl_SaleState;
    QLabel *Label12;
    QWidget *PnlAcckey;
    QPlainTextEdit *memAccKeyInfo;
    QStatusBar *sb_pos;
    QLabel *sbPanel[4];
    QAction *acPosOptions;
    QAction *acAcckeyHelp;
    QAction *acInfoQuery;
    QAction *acLearnMode;
    QAction *acSyncToServer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // One typed character; true when it was a command (not typed into the box).
    bool DispatchKey(QChar ch);
    // Whether the till's codes exist and its site number is its own; else tells the cashier
    // what is missing and opens the options, and checks again. Without `always` a till
    // found ready before is not checked again.
    bool checkReady(bool always);
    // The same check without asking: the message line tells what is missing.
    bool recheckSettings();
    void enterPressed();
    bool RunCheckOut();
    void holdInvoice();
    void resumeHeld();
    void printAfterCheckout(const ReceiptContent &content);
    void practiceMode();
    void toggleKeyHelp();

    QString entryText() const;
    void message(const QString &text);
    void focusEntry(bool clear);
    void refreshTotals();
    void refreshLines();
    void showState();
    void tick();

    PosDataModule &m_dm;
    ReceiptLayout m_layout;
    CashierDialogs m_dialogs;
    std::function<QDateTime()> m_clock;
    QByteArray m_lastReceipt;
    QTimer *m_time;
    bool m_ready = false;
    QStringList m_problems;  // what keeps the till from selling, as last checked
    bool m_startChecked = false;
    bool m_noPrinterTold = false;  // the missing receipt printer was named once
    std::unique_ptr<CashierMessageLine> m_messages;
};

} // namespace pos
