#pragma once

#include "documents/forms/document_frame.h"
#include "documents/settlement_policies.h"

namespace documents::forms {

// The supplier payment (Tfkd, type 3) and the customer receipt (Tskd, type 6): the amount
// paid or received, and its settlement against the partner's open documents, listed when
// the partner is chosen (returns with their balances negated). Settled amounts are typed
// on the lines or spread by 自动分配. A saved one can be settled anew (重选单据): the
// documents it settles are offered again and the new settlement replaces the old one in
// one transaction when the window is left with a Yes; until then nothing changes.
// Double-clicking a line opens the settled document.
class SettlementWindow : public DocumentFrame
{
    Q_OBJECT

public:
    SettlementWindow(db::Connection &conn, int djlx, QWidget *parent = nullptr);

    // 自动分配: spreads the amount over the listed documents (returns first, then the
    // debts in order, then the returns given back as far as money is left).
    void allocate();
    // 重选单据 of a saved document, after the question.
    void reselect();
    bool isReselected() const { return m_reselected; }
    void exitWindow() override;

    static const QString ReselectQuestion;
    static const QString ExitQuestion;

protected:
    void newHeaderDefaults(DocumentHeader &header) override;
    void modeApplied() override;
    void documentReplaced() override;
    QList<QPair<QString, QString>> printVariables() override;

private:
    void listOpenDocuments();
    void showDocuments(const QVector<OpenDocument> &documents);
    void describeSavedLines();
    void updateButtons();
    void openSettled(const QModelIndex &index);
    bool saveResettlement();

    bool m_reselected = false;
};

// 付款单
class Tfkd : public SettlementWindow
{
    Q_OBJECT

public:
    explicit Tfkd(db::Connection &conn, QWidget *parent = nullptr)
        : SettlementWindow(conn, 3, parent)
    {}
};

// 收款单
class Tskd : public SettlementWindow
{
    Q_OBJECT

public:
    explicit Tskd(db::Connection &conn, QWidget *parent = nullptr)
        : SettlementWindow(conn, 6, parent)
    {}
};

} // namespace documents::forms
