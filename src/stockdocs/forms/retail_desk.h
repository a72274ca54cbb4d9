#pragma once

#include "documents/forms/document_frame.h"
#include "stockdocs/forms/retail_ticket.h"
#include "stockdocs/retail_options.h"
#include "stockdocs/retail_policy.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace stockdocs::forms {

// The dialogs and devices of a desk, replaceable so that a test can script them.
struct RetailDeskDialogs
{
    std::function<bool()> batchPicker;      // Txzpc; the batch in Result1.., true on a choice
    std::function<bool()> priceReference;   // Tjgck; the price in ResultFloat
    std::function<bool()> heldBillPicker;   // Tlsdcgyy; the held id in OpenId
    // Prints the ticket of saved bill `id`; false with the reason in `error` when it was
    // not printed.
    std::function<bool(qint64 id, const RetailTicketTexts &, QString *error)> ticketPrinter;
    std::function<void()> options;          // the desk options window
    std::function<void()> ticketDesigner;   // the ticket template in the report designer
    std::function<RetailOptions()> readOptions;
};

// The keyboard-driven retail desk: a cashier scans barcodes (F5) into the bill, sets the
// quantity (F6) and discount (F7) of the next scan, enters a member card (F2) and the
// amount tendered (F11), and saves and prints the ticket with F9. The sale desk (type 7)
// also holds and resumes bills; the return desk (type 8) is its mirror: the goods come
// back in, the cash goes out, and it neither holds nor has column or ticket settings.
//
// Bills are checked and saved by the document layer (RetailPolicy); a bill resumed from
// a held one deletes it in its saving transaction.
class RetailDesk : public documents::forms::DocumentFrame
{
    Q_OBJECT

public:
    RetailDesk(db::Connection &conn, int djlx, QWidget *parent = nullptr);
    ~RetailDesk() override;

    bool isSaleDesk() const { return m_djlx == 7; }

    void setDeskDialogs(const RetailDeskDialogs &dialogs);

    QLineEdit *barcodeBox() const { return m_barcode; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QLineEdit *discountBox() const { return m_discount; }
    QLineEdit *tenderedBox() const;
    QLabel *dueLabel() const { return m_due; }
    QLabel *changeLabel() const { return m_change; }
    QLabel *cardLabel() const { return m_card; }
    QCheckBox *noTicketBox() const { return m_noTicket; }
    QPushButton *deskButton(const QString &key) const;
    const RetailOptions &options() const { return m_options; }
    // The held bill the sale on the desk was resumed from, 0 when none.
    qint64 resumedHeldId() const { return m_policy->resumedHeldId(); }

    // The desk's actions, as their keys and buttons run them.
    void scan();
    bool saveAndPrint();
    void hold();
    void resume();
    void deleteCurrentLine();

protected:
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    void applyPriceDefault(documents::DocumentLine &line) override;
    void applyFoundDefaults(documents::DocumentLine &line) override;
    void takeCost(int row) override;
    void cellDoubleClicked(int row, const QString &field) override;
    void modeApplied() override;
    bool hasEntries() override;
    const documents::DocumentPolicy *savingPolicy() const override { return m_policy.get(); }
    void savedOrRefused(const documents::SaveResult &result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void takeOpeningState() override;

private:
    void buildDesk();
    void arrangeButtons();
    void newSale();
    void fillDefaults(documents::DocumentHeader &h, const RetailOptions &o);
    void applyPermissions();
    void rereadOptions();
    void setResumedHeldId(qint64 id);
    void refreshTotals();
    void refreshChange();
    void refreshCard();
    void focusBarcode();
    bool functionKey(int key);
    void printTicket(qint64 id, const RetailTicketTexts &texts);
    RetailTicketTexts ticketTexts(const QString &tendered, const QString &change) const;
    // An amount as the desk shows it: to the cent, as every document window shows money.
    static QString amountText(double v);

    int m_djlx;
    RetailOptions m_options;
    RetailDeskDialogs m_deskDialogs;
    std::unique_ptr<RetailPolicy> m_policy;
    bool m_saving = false;
    bool m_shown = false;

    QLabel *m_due = nullptr;
    QLabel *m_change = nullptr;
    QLabel *m_card = nullptr;
    QLineEdit *m_barcode = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_discount = nullptr;
    QCheckBox *m_noTicket = nullptr;
};

// The retail sale desk (零售单).
class Tlsd : public RetailDesk
{
    Q_OBJECT

public:
    explicit Tlsd(db::Connection &conn, QWidget *parent = nullptr)
        : RetailDesk(conn, 7, parent)
    {}
};

// The retail return desk (零售退货单).
class Tlsthd : public RetailDesk
{
    Q_OBJECT

public:
    explicit Tlsthd(db::Connection &conn, QWidget *parent = nullptr)
        : RetailDesk(conn, 8, parent)
    {}
};

// Our texts of the desk.
inline const QString UnknownBarcodeMessage = QStringLiteral("没有检索到指定商品 。  ");
inline const QString HoldQuestion = QStringLiteral("本单据挂起，是否继续？");
inline const QString HoldFailedMessage =
    QStringLiteral("数据库出错，本单没有挂起，请稍后再试。");
inline const QString HeldBillMissingMessage =
    QStringLiteral("这张挂单已不存在（可能已在别处解挂或删除）。");
QString ticketNotPrintedQuestion(const QString &djbh, const QString &reason);

} // namespace stockdocs::forms
