#pragma once

#include "stockdocs/forms/stock_document_frame.h"

namespace stockdocs::forms {

// The windows of documents with item lines in place of goods lines: each line an expense
// or income item code (`bm`, its name shown beside it), an amount above 0 and a note.
// Enter in the code column takes a whole item code, else a whole item name; anything else
// opens the item picker with the typed text. No stock moves, so there is no column layout.
class ItemDocumentFrame : public StockDocumentFrame
{
    Q_OBJECT

public:
    // The line columns: code, name, amount, note.
    static QVector<documents::forms::LineColumn> itemColumns(const QString &codeCaption,
                                                             const QString &nameCaption);

protected:
    ItemDocumentFrame(db::Connection &conn, QWidget *parent);

    // Builds the frame for item lines.
    void buildItems(const documents::forms::FrameConfig &config);
    // The items the lines of the shown type take: "fybm" expense or "sybm" income items.
    virtual QString itemKind() const = 0;

    void lineCodeEntered(int row, const QString &text) override;
    void pickLineCode(int row) override;
    void documentReplaced() override;

private:
    // Finds the line's code as an item code, else as an item name; on a match stores the
    // item's code and shows its name.
    bool resolveItem(int row);
    void showItemNames();
};

// Tfyzc: expense payments (Param1 "21", expense items, paid from an account) and other
// income (Param1 "22", income items, received into an account). A new document starts on
// the first account; 保存 asks before it saves.
class Tfyzc : public ItemDocumentFrame
{
    Q_OBJECT

public:
    explicit Tfyzc(db::Connection &conn, QWidget *parent = nullptr);

protected:
    QString itemKind() const override;
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    bool hasEntries() override;
    QList<QPair<QString, QString>> printVariables() override;
};

// Tyfys: a partner's payable raised (Param1 "24", expense items) or lowered ("25", income
// items) and receivable raised ("26", income items) or lowered ("27", expense items).
// 往来单位详情 shows the partner read-only.
class Tyfys : public ItemDocumentFrame
{
    Q_OBJECT

public:
    explicit Tyfys(db::Connection &conn, QWidget *parent = nullptr);

    void showPartner();

protected:
    QString itemKind() const override;
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    QList<QPair<QString, QString>> printVariables() override;
};

// Tyhcq: deposit, withdrawal and transfer between cash and bank accounts (type 23): a
// document without lines, an amount moved from the paying account to the receiving one.
// Enter runs from the paying account through the receiving account and the amount, then
// the department and handler, to 说明, and from there to 保存.
class Tyhcq : public StockDocumentFrame
{
    Q_OBJECT

public:
    explicit Tyhcq(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void newHeaderDefaults(documents::DocumentHeader &header) override;
    bool hasEntries() override;
    QList<QPair<QString, QString>> printVariables() override;
};

} // namespace stockdocs::forms
