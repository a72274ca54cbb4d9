#pragma once

#include "documents/document_model.h"
#include "documents/document_service.h"
#include "documents/forms/document_header_fields.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_model.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace db {
class Connection;
}

namespace masterdata::forms {
class NumberBox;
}

namespace ui {
class DateBox;
}

namespace documents::forms {

class LineGridView;

// When a window's own button is usable: only on a new document (the buttons that bring
// lines in), only on a saved one, only on a saved one neither reversed nor a reversal
// (settlement history: nothing can be settled on those), or always.
enum class ButtonMode { NewOnly, SavedOnly, SavedStanding, Always };
// Where it sits in the bottom bar: before 打印 or between 打印 and 保存.
enum class ButtonPlace { BeforePrint, AfterPrint };

struct FrameButton
{
    QString key;
    QString text;
    ButtonMode mode = ButtonMode::NewOnly;
    ButtonPlace place = ButtonPlace::BeforePrint;
};

// What a document window shows. A window fills one and hands it to DocumentFrame::build.
struct FrameConfig
{
    int djlx = 0;
    QString title;                    // the title label ("____销售单____")
    int layout = 0;                   // column layout of table `lpz`
    bool ownLayout = false;           // `layout` whatever the type's own layout is
    QString reportKey;                // templates of the shared print dialog
    QVector<HeaderField> header;      // code fields, in the order they are laid out
    QString amountCaption;            // amount paid or received now; empty: none
    // The code field the amount is laid out after; none: after every code field.
    std::optional<HeaderSlot> amountAfter;
    bool amountIsTotal = false;       // ... or the amount of a header-only document (`je`)
    QString collectionDateCaption;    // the sale's collection date (`skrq`); empty: none
    QString collectionDateColumn = QStringLiteral("skrq");  // ... or an order's `jhrq`
    QString hint;                     // a hint line above the buttons; empty: none
    QVector<LineColumn> columns;      // the line grid
    QVector<FrameButton> buttons;     // the window's own buttons
    QString exitQuestion = QStringLiteral("单据是否保存?   ");
    bool saveQuestion = true;         // 保存 asks "     确认保存  ?   " first
    bool memberCard = false;          // F2 enters a member card number (`kh`)
    bool memberCardFromDate = true;   // ... also from the document date
    bool goodsLines = true;           // goods lookup, picker and line arithmetic
    // An order (`prindxdd`, order type in djlx): it posts nothing, 执行中止 takes the place
    // of 红冲, a saved order stays editable while neither delivered nor stopped and its
    // changes are saved through the leaving question.
    bool order = false;
    int blankLines = 16;              // blank lines kept after the document's own
    bool lines = true;                // false: a header-only document, no line grid
};

// The dialogs the frame shows, replaceable so that a test can script them. Each returns
// true on a choice and leaves its answer in the shared state as the real dialog does. One
// left out of a list is none.
struct FrameDialogs
{
    CodePicker codePicker = {};  // Result1, Result2
    // The goods picker, given the warehouse and the typed text: Result1
    std::function<bool(const QString &warehouse, const QString &typed)> goodsPicker = {};
    std::function<void(const QAbstractItemModel *lines)> printDialog = {};  // shared print dialog
    std::function<bool()> memberCard = {};  // Result1
    std::function<void()> columnSettings = {};  // the column dialog, layout number in Param1
};

// The one frame of the document windows: header fields with code/name lookup and pickers,
// the line grid with blank lines after the document's own, the footer sums, the stamps of
// reversed and reversal documents, the bottom buttons enabled per mode, save, red
// reversal, browsing, column settings, printing and the exit question. The document itself
// is checked, saved, reversed and loaded by the document layer; the frame never computes a
// posting. A window derives from it, calls build() with its configuration and adds what is
// its own through the hooks below.
//
// Mode, document id and type are taken from OpenMode, OpenId and Param1 of the shared state
// when the window is first shown (a window serving one type passes it in the config).
class DocumentFrame : public QDialog
{
    Q_OBJECT

public:
    // Standard button keys: "hc" 红冲, "prev" 前一张, "next" 后一张, "config" 配置,
    // "print" 打印, "save" 保存, "exit" 退出, "newLine" 新增商品明细, "deleteLine" 删除商品明细.
    explicit DocumentFrame(db::Connection &conn, QWidget *parent = nullptr);
    ~DocumentFrame() override;

    int mode() const { return m_mode; }
    // Whether the lines and header can be changed: a new document, or an open order.
    bool entryOpen() const;
    int djlx() const { return m_doc.header.djlx; }
    const FrameConfig &config() const { return m_config; }
    const Document &document() const { return m_doc; }
    Document &document() { return m_doc; }

    HeaderCodeEdit *headerEdit(HeaderSlot slot) const { return m_header->edit(slot); }
    ui::DateBox *dateBox() const { return m_header->date(); }
    ui::DateBox *collectionDateBox() const { return m_header->collectionDate(); }
    masterdata::forms::NumberBox *amountBox() const { return m_header->amount(); }
    QLineEdit *numberEdit() const { return m_header->number(); }
    QLineEdit *summaryEdit() const { return m_header->summary(); }
    LineGridView *grid() const { return m_grid; }
    LineGridModel *lineModel() const { return m_model; }
    QPushButton *button(const QString &key) const { return m_buttons.value(key); }
    QLabel *reversedStamp() const { return m_reversedStamp; }
    QLabel *reversalStamp() const { return m_reversalStamp; }
    QLabel *titleLabel() const { return m_title; }

    void setDialogs(const FrameDialogs &dialogs);
    const FrameDialogs &dialogs() const { return m_dialogs; }

    // The whole flow of the buttons, callable from code (the buttons run these).
    bool save();
    virtual void exitWindow();
    void reverse();
    void previous();
    void next();
    void configureColumns();
    void print();
    void newLine();
    void deleteLine();
    void enterMemberCard();

    // 执行中止 of an order: asks, then stops it (saving its pending changes with it).
    void stopOrder();
    // Whether a saved order shown has changes not saved: its header or, of its lines, the
    // goods, quantities, prices, discounts and tax rates.
    bool orderChanged();
    // The column layout of table `lpz` the grid follows: the type's, else the window's.
    int columnLayout() const;

    // Takes the document OpenMode/OpenId/Param1 name into the window (its first showing
    // does this itself, before the window comes up). False, with the reason told, when it
    // cannot be shown (gone, or its read failed): the window then stays closed, so that no
    // blank or half-read document passes for it.
    bool openFromShared();

    // Opens the document first and shows the window only when it could be.
    int exec() override;
    void setVisible(bool visible) override;

protected:
    // Builds the window's controls; called once by the derived window's constructor.
    void build(const FrameConfig &config);

    // ---- hooks of the windows ----
    // Before the window takes what the shared state names: a window that always opens the
    // same way (a desk on a new bill of its own type) sets the state here.
    virtual void takeOpeningState() {}
    // A new header: the window's own defaults (the sale's collection date).
    virtual void newHeaderDefaults(DocumentHeader &) {}
    // The price a new line takes when its goods are found (before discount and tax).
    virtual void applyPriceDefault(DocumentLine &) {}
    // The other defaults of a line whose goods were found on a new document; by default
    // those of a goods line (discount 1, the default tax rate while its column is shown).
    virtual void applyFoundDefaults(DocumentLine &line);
    // The line's unit cost (and batch) by the document's cost rule, after its goods were
    // found on a new document. Returns false when the line was left without goods.
    virtual void takeCost(int) {}
    // A double-click on a cell of a line with goods, other than the goods code.
    virtual void cellDoubleClicked(int, const QString &) {}
    // Shows the goods picker for the typed text; true on a choice, the code in Result1. By
    // default the goods of the document's warehouse (FrameDialogs::goodsPicker); a window
    // whose lines come from a partner's stock shows that instead.
    virtual bool showGoodsPicker(const QString &typed);
    // After the controls were set for the mode and the document was shown.
    virtual void modeApplied() {}
    // The report variables of a print, by default the fourteen document pairs.
    virtual QList<QPair<QString, QString>> printVariables();
    // The lines a print hands to the report (`printed`, the document's own without blank
    // ones, shown by `lines`) and their columns, as a window's template needs them.
    virtual void preparePrint(Document &, LineGridModel &) const {}
    // The document to check, save and print: by default the one shown. A window with a
    // second line grid adds that grid's lines here.
    virtual Document draftDocument() const { return m_doc; }
    // The shown document was replaced (a new one, a saved one loaded or just saved); a
    // window with a second line grid takes that grid's lines out of document() here.
    virtual void documentReplaced() {}
    // The policy the window checks and saves its documents by; nullptr (the default): the
    // type's registered one. A desk with rules of its own for a registered type returns
    // its own (its documents are still reversed by the registered policy).
    virtual const DocumentPolicy *savingPolicy() const { return nullptr; }
    // Right after a save was tried (before its refusal is shown).
    virtual void savedOrRefused(const SaveResult &) {}
    // A refused line of the draft (index into draftDocument().lines): true when the window
    // put the focus on it itself (a line of its second grid).
    virtual bool focusLine(int) { return false; }
    // Enter in the code column of line `row` with `text` typed (an editor was open), and
    // the picker of that column (Enter on it without an editor, a double-click); by
    // default the goods lookup and the goods picker.
    virtual void lineCodeEntered(int row, const QString &text) { goodsCodeEntered(row, text); }
    virtual void pickLineCode(int row) { pickGoods(row); }
    // Whether leaving a new document asks to save it: by default when a partner or a
    // warehouse is chosen and a line is entered.
    virtual bool hasEntries();

    // ---- services for the windows ----
    db::Connection &connection() const { return m_conn; }
    DocumentSettings settings() const;
    ColumnFlags columnFlags() const;
    // A document of type `djlx` of the chosen partner, picked with the earlier-document
    // picker (its view button enabled) and loaded, its goods taken into this window's goods
    // cache; nothing when no partner is chosen yet ("请选择往来单位。  ", the partner edit
    // takes the focus) or the picker is cancelled. The picked number is in Result1.
    std::optional<Document> pickEarlierOfPartner(int djlx);
    // The cost step of a line whose goods leave stock, for the goods just found: their
    // average cost, or for goods costed by batch the batch chosen with `batchPicker`
    // (Param1..3 set to the warehouse, the goods and "lrdj"; true on a choice, with the
    // batch in Result1, Result2, ResultDate and ResultFloat). A cancelled picker leaves
    // cost 0 and no batch.
    void takeCostByMethod(int row, const std::function<bool()> &batchPicker);
    // Looks the goods of line `row` up (by "tm" first, or by "bm" first), caches them and,
    // on a new document, sets the found code and the line defaults. False when nothing
    // matches; the line then stays as it was.
    bool findGoods(int row, const QString &by);
    // Empties line `row`.
    void clearRow(int row);
    // Replaces the lines (pulled in or copied) and pads them with blank lines.
    void setLines(const QVector<DocumentLine> &lines);
    // The current line (-1 when none).
    int currentRow() const;
    // Runs the check and, when it passes, the save without the question; false when either
    // refuses (the refusal has been shown). A saved document's id is then in savedId().
    bool checkAndSave();
    // Runs the check alone (questions included); false when it refuses.
    bool runCheckOnly() { return runCheck().has_value(); }
    qint64 savedId() const { return m_savedId; }
    // Starts an empty new document (after a save, a print).
    void startNew();
    // Runs `work`, what a window does after a save committed (a new document, a print): what
    // fails in it is told as what it is (the document is saved under its number, `step` did
    // not happen, and why), and the window leaves the saved document all the same, for a new
    // one, so that nothing can save it again. False when `work` failed.
    bool afterSave(const QString &step, const std::function<void()> &work);
    // Loads saved document `id` for viewing; false (told) when it is gone, the document
    // shown before then stays.
    bool showSaved(qint64 id);
    // Reads the header edits into the document.
    void readHeader();
    QHBoxLayout *buttonBar() const { return m_buttonBar; }
    void focusPartner();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Esc leaves like 退出, so that a document entered is not dropped unasked; Enter on a
    // button presses it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<Document> runCheck();
    bool runSave(Document &draft);
    // Prints the document shown through the shared print dialog.
    void printShown();
    // After a committed save whose window could not go on as usual: a new document, or,
    // when the database cannot make one now, the empty one last made put back without
    // asking the database.
    void leaveSavedDocument();
    // A stored document shown again in place of the entries changed after its save was cut
    // (SaveResult::earlier).
    void showStoredAgain(const Document &stored, const SaveResult &result);
    void buildHeader();
    void buildButtons();
    void applyMode();
    void applyLayout();
    void revealSavedColumns();
    void showHeader();
    void showStamps();
    void placeStamps();
    void moveFocusFrom(QWidget *from);
    // Marks the code fields the shown document's type refuses to save empty.
    void markRequiredFields();
    void focusField(Field field, int line);
    void goodsCodeEntered(int row, const QString &text);
    void pickGoods(int row);
    QString currentWarehouse();
    QWidget *linesFocus() const;
    void gridDoubleClicked(const QModelIndex &index);
    bool browse(bool forward);
    bool leaveChangedOrder();
    QString reportKey() const;
    void updateReverseButton();
    void updateStandingButtons();
    bool rightToReverse() const;

    db::Connection &m_conn;
    FrameConfig m_config;
    FrameDialogs m_dialogs;
    Document m_doc;
    Document m_loaded;  // a saved order as loaded or last saved
    int m_mode = 1;
    qint64 m_savedId = 0;
    bool m_opened = false;
    // The empty new document last made, with the names its header fields showed.
    struct BlankNew
    {
        Document doc;
        QHash<int, QString> names;
    };
    std::optional<BlankNew> m_blank;
    // The number of the stored document the window shows as new entries (SaveResult::earlier):
    // saving it is another document, made only on the operator's explicit yes.
    QString m_storedAs;

    QLabel *m_title = nullptr;
    std::unique_ptr<DocumentHeaderFields> m_header;
    LineGridModel *m_model = nullptr;
    LineGridView *m_grid = nullptr;
    QHash<QString, QPushButton *> m_buttons;
    QHBoxLayout *m_buttonBar = nullptr;
    QLabel *m_reversedStamp = nullptr;
    // The status line of a document a till's import stored: where it came from. Such a
    // document posted nothing here, so nothing that posts against it is offered.
    QLabel *m_originLine = nullptr;
    bool m_imported = false;
    QLabel *m_reversalStamp = nullptr;
};

} // namespace documents::forms
