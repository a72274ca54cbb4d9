/*
 * Builds the windows whose lines are expense or income items, plus the transfer window that has no
 * lines, all on top of the stock document frame. Tfyzc and Tyfys take their type from openedType.
 * They look it up in the itemType table for their titles and for whether lines take expense or
 * income items. buildItems then sets up the grid so that the code column resolves items and
 * amountCell checks the amount. An entered code is tried as an exact code, then as an exact name,
 * and otherwise opens the picker. showItemNames refreshes every line's name after a load or a
 * picker visit. Tyhcq keeps its amount in the header.
 */
#include "stockdocs/forms/money_document_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_model.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/partner_editor.h"
#include "stockdocs/item_policies.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace stockdocs::forms {

using documents::DocumentHeader;
using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderField;
using documents::forms::HeaderSlot;
using documents::forms::LineColumn;

namespace {

// The key in a line's extra map, and the column field, that hold the item name shown beside the
// code.
const QString NameField = QStringLiteral("mc");
// The kinds handed to the code lookup and to the picker. columnsOf compares against ExpenseItems
// to choose its captions.
const QString ExpenseItems = QStringLiteral("fybm");
const QString IncomeItems = QStringLiteral("sybm");

// The amount cell of an item line: a number that its column can hold, to two decimals; a
// line without an item keeps 0.
bool amountCell(DocumentLine &line, const QString &text, const QString &)
{
    // Text that does not read as a number, or a number the amount column cannot hold, is refused
    // with false and line.je is left untouched.
    const std::optional<double> v = documents::readCellNumber(text);
    if (!v || !core::fitsAmount(*v))
        return false;
    // A line without an item stores 0 even when a number was typed, so an amount never stands on
    // an empty line.
    line.je = line.isBlank() ? 0.0 : core::roundAmount(*v);
    return true;
}

QString itemCode(const DocumentLine &line)
{
    // A line without the key gives an empty string, which callers treat as no code.
    return line.extra.value(ItemCode).toString();
}

QString headerName(const documents::forms::DocumentFrame &w, HeaderSlot slot)
{
    // A window that did not configure this slot has no edit, so the print gets an empty name
    // rather than a null dereference.
    const documents::forms::HeaderCodeEdit *edit = w.headerEdit(slot);
    return edit ? edit->text() : QString();
}

// One row per item document type: the type number, its two titles, and the item kind its lines
// take.
struct ItemType
{
    int djlx;
    QString title;       // the title label
    QString printTitle;  // "标题" of the print
    QString kind;        // the items of its lines
};

const ItemType &itemType(int djlx)
{
    // Types 21, 24 and 27 take expense items, and 22, 25 and 26 take income items.
    static const ItemType types[] = {
        {21, QStringLiteral("____费用支出____"), QStringLiteral("费用支出"), ExpenseItems},
        {22, QStringLiteral("____其它收入____"), QStringLiteral("其它收入"), IncomeItems},
        {24, QStringLiteral("____应付款增加____"), QStringLiteral("应付款增加"), ExpenseItems},
        {25, QStringLiteral("____应付款减少____"), QStringLiteral("应付款减少"), IncomeItems},
        {26, QStringLiteral("____应收款增加____"), QStringLiteral("应收款增加"), IncomeItems},
        {27, QStringLiteral("____应收款减少____"), QStringLiteral("应收款减少"), ExpenseItems},
    };
    for (const ItemType &t : types) {
        if (t.djlx == djlx)
            return t;
    }
    // An unknown type falls back to the first row (21, expense payments), so callers always get a
    // defined title and kind. For example, itemType(23) returns the row for 21.
    return types[0];
}

// The titles of the code and name columns of a type's lines.
QVector<LineColumn> columnsOf(int djlx)
{
    // For example, type 25 has IncomeItems, so the columns read 收入项目编码 and 收入项目名称.
    const bool expense = itemType(djlx).kind == ExpenseItems;
    return ItemDocumentFrame::itemColumns(
        expense ? QStringLiteral("费用项目编码") : QStringLiteral("收入项目编码"),
        expense ? QStringLiteral("费用项目名称") : QStringLiteral("收入项目名称"));
}

} // namespace

// ---- item lines ----

ItemDocumentFrame::ItemDocumentFrame(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
{
}

QVector<LineColumn> ItemDocumentFrame::itemColumns(const QString &codeCaption,
                                                   const QString &nameCaption)
{
    const QString amount = documents::forms::amountFormat();
    return {{ItemCode, codeCaption, true, {}, {}, 120},
            {NameField, nameCaption, false, {}, {}, 200},
            {QStringLiteral("je"), QStringLiteral("金额"), true, amount, amount, 110},
            {QStringLiteral("bz"), QStringLiteral("备注"), true, {}, {}, 260}};
}

void ItemDocumentFrame::buildItems(const FrameConfig &config)
{
    // Works on a copy so that goodsLines is always off whatever the caller's config held.
    FrameConfig c = config;
    c.goodsLines = false;
    build(c);
    lineModel()->setCodeField(ItemCode);
    lineModel()->setCellRule(QStringLiteral("je"), &amountCell);
    // Item lines have no column layout to configure; the note takes the rest of the width.
    button(QStringLiteral("config"))->hide();
    // The note is the last column, so it takes whatever width the grid has left.
    grid()->horizontalHeader()->setStretchLastSection(true);
}

bool ItemDocumentFrame::resolveItem(int row)
{
    DocumentLine &line = document().lines[row];
    const QString typed = itemCode(line).trimmed();
    // The code is tried first, so text that is both one item's code and another item's name picks
    // the item by code. A match by name replaces the typed text with the found item's code. For
    // example, typing an item's name leaves that item's bm in the code field.
    for (const QString &by : {QStringLiteral("bm"), QStringLiteral("mc")}) {
        if (const auto found = core::lookupCodeName(connection(), itemKind(), typed, by)) {
            line.extra.insert(ItemCode, found->code);
            line.extra.insert(NameField, found->name);
            lineModel()->lineChanged(row);
            return true;
        }
    }
    return false;
}

void ItemDocumentFrame::lineCodeEntered(int row, const QString &text)
{
    // Rows outside the lines are ignored, so a stale grid row never indexes past the document.
    if (mode() != 1 || row < 0 || row >= document().lines.size())
        return;
    // The typed text is stored on the line first because resolveItem and pickLineCode both read it
    // from there.
    document().lines[row].extra.insert(ItemCode, text.trimmed());
    if (resolveItem(row)) {
        grid()->moveNext();
        return;
    }
    // With no exact match, the typed text still on the line becomes the picker's starting text.
    pickLineCode(row);
}

// The item picker for line `row` with the line's code as the typed text: a choice takes
// the item and goes on to the amount; a cancel keeps a code that still names an item and
// empties the line otherwise.
void ItemDocumentFrame::pickLineCode(int row)
{
    if (mode() != 1 || row < 0 || row >= document().lines.size())
        return;
    const QString typed = itemCode(document().lines[row]).trimmed();
    // codePicker returns whether a choice was made.
    const bool chosen = dialogs().codePicker(itemKind(), typed);
    // Items may have been added or renamed from the picker.
    showItemNames();
    grid()->setFocus();
    if (!chosen) {
        // On a cancel, a code that still resolves is kept. Otherwise the row is cleared, so no
        // line keeps text that names no item.
        if (!resolveItem(row))
            clearRow(row);
        return;
    }
    DocumentLine &line = document().lines[row];
    // The picker leaves the chosen code in Result1. The code is resolved again so that the name
    // comes from the lookup, and Result2 is used only when that lookup finds nothing.
    line.extra.insert(ItemCode, core::shared().Result1);
    if (!resolveItem(row)) {
        line.extra.insert(NameField, core::shared().Result2);
        lineModel()->lineChanged(row);
    }
    grid()->goToCell(row, QStringLiteral("je"));
}

void ItemDocumentFrame::documentReplaced()
{
    // A loaded document's lines get their names from their codes.
    showItemNames();
}

void ItemDocumentFrame::showItemNames()
{
    for (DocumentLine &line : document().lines) {
        const QString code = itemCode(line);
        // Lines without a code are skipped and keep whatever name they had.
        if (code.trimmed().isEmpty())
            continue;
        const auto found = core::lookupCodeName(connection(), itemKind(), code,
                                                QStringLiteral("bm"));
        // An unknown code gets an empty name rather than keeping a stale one.
        line.extra.insert(NameField, found ? found->name : QString());
    }
    // The whole model is reloaded once, after every line has been updated.
    lineModel()->reload();
}

// ---- Tfyzc ----

Tfyzc::Tfyzc(db::Connection &conn, QWidget *parent)
    : ItemDocumentFrame(conn, parent)
{
    // openedType is limited to 21 and 22. Type 21 pays out of the account and 22 receives into it,
    // hence the two captions.
    const ItemType &t = itemType(openedType({21, 22}));
    FrameConfig c = stockConfig(t.djlx, t.title, QStringLiteral("fyzc"));
    c.saveQuestion = true;
    // The account caption depends on the type: 付款账户 for 21, 收款账户 for 22.
    c.header = {{HeaderSlot::Account, t.djlx == 21 ? QStringLiteral("付款账户")
                                                   : QStringLiteral("收款账户")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    c.columns = columnsOf(t.djlx);
    buildItems(c);
}

QString Tfyzc::itemKind() const
{
    return itemType(djlx()).kind;
}

void Tfyzc::newHeaderDefaults(DocumentHeader &header)
{
    // The money goes out of or into the first account unless another is chosen.
    const QString account = header.xjyhbm;
    // Whatever the base defaults put in xjyhbm is replaced by the account the header carried
    // before they ran.
    ItemDocumentFrame::newHeaderDefaults(header);
    header.xjyhbm = account;
}

bool Tfyzc::hasEntries()
{
    // A document without an account counts as empty even when it has filled lines.
    if (document().header.xjyhbm.trimmed().isEmpty())
        return false;
    for (const DocumentLine &line : document().lines) {
        if (!line.isBlank())
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> Tfyzc::printVariables()
{
    const DocumentHeader &h = document().header;
    // The account is printed as the header edit shows it, not as its stored code.
    return {{QStringLiteral("账户"), headerName(*this, HeaderSlot::Account)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy},
            {QStringLiteral("标题"), itemType(djlx()).printTitle}};
}

// ---- Tyfys ----

Tyfys::Tyfys(db::Connection &conn, QWidget *parent)
    : ItemDocumentFrame(conn, parent)
{
    // openedType is limited to 24 through 27, and itemType picks the item kind per type as listed
    // in its table.
    const ItemType &t = itemType(openedType({24, 25, 26, 27}));
    FrameConfig c = stockConfig(t.djlx, t.title, QStringLiteral("yfys"));
    c.header = {{HeaderSlot::Partner, QStringLiteral("往来单位")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    c.columns = columnsOf(t.djlx);
    c.buttons = {{QStringLiteral("partner"), QStringLiteral("往来单位详情"),
                  documents::forms::ButtonMode::Always}};
    buildItems(c);
    connect(button(QStringLiteral("partner")), &QPushButton::clicked, this, &Tyfys::showPartner);
}

QString Tyfys::itemKind() const
{
    return itemType(djlx()).kind;
}

void Tyfys::newHeaderDefaults(DocumentHeader &header)
{
    ItemDocumentFrame::newHeaderDefaults(header);
    // Runs after the base defaults so that a new document always starts without a partner.
    header.dwbm.clear();
}

void Tyfys::showPartner()
{
    const QString partner = headerEdit(HeaderSlot::Partner)->code();
    // A box with no partner chosen opens nothing.
    if (partner.isEmpty())
        return;
    core::SharedState &s = core::shared();
    // Param1 and OpenMode are set in the shared state before the editor is constructed.
    s.Param1 = partner;
    s.OpenMode = 3;
    masterdata::forms::Twldwbm1 editor(connection(), this);
    editor.exec();
}

QList<QPair<QString, QString>> Tyfys::printVariables()
{
    const DocumentHeader &h = document().header;
    // The partner is printed as the header edit shows it.
    return {{QStringLiteral("单位"), headerName(*this, HeaderSlot::Partner)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy},
            {QStringLiteral("标题"), itemType(djlx()).printTitle}};
}

// ---- Tyhcq ----

Tyhcq::Tyhcq(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
{
    // The type is always 23. The window has no picker for other types.
    FrameConfig c = stockConfig(23, QStringLiteral("    存现取现转账    "), QStringLiteral("yhcq"));
    c.header = {{HeaderSlot::Account, QStringLiteral("取款账户")},
                {HeaderSlot::SecondAccount, QStringLiteral("存款账户")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    // The two accounts and the amount, which every transfer needs, come first.
    c.amountCaption = QStringLiteral("收款金额");
    // The amount box follows the second account. It holds the document total, since there are no
    // lines to sum.
    c.amountAfter = HeaderSlot::SecondAccount;
    c.amountIsTotal = true;
    c.goodsLines = false;
    c.lines = false;
    build(c);
    button(QStringLiteral("config"))->hide();
    // Without a grid the window needs only this fixed size.
    resize(820, 260);
}

void Tyhcq::newHeaderDefaults(DocumentHeader &header)
{
    StockDocumentFrame::newHeaderDefaults(header);
    // Runs after the base defaults so that each new transfer starts with an amount of 0.
    header.je = 0;
}

bool Tyhcq::hasEntries()
{
    // Only the paying account counts. The amount and the receiving account are not considered.
    return !document().header.xjyhbm.trimmed().isEmpty();
}

QList<QPair<QString, QString>> Tyhcq::printVariables()
{
    const DocumentHeader &h = document().header;
    // The amount is printed as the box's text, in the format it shows.
    return {{QStringLiteral("取款账户"), headerName(*this, HeaderSlot::Account)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy},
            {QStringLiteral("存款账户"), headerName(*this, HeaderSlot::SecondAccount)},
            {QStringLiteral("金额"), amountBox()->text()}};
}

} // namespace stockdocs::forms

// Each window is registered under its class name and shown modally.
JXC_REGISTER_WINDOW(Tfyzc, masterdata::forms::showModal<stockdocs::forms::Tfyzc>)
JXC_REGISTER_WINDOW(Tyfys, masterdata::forms::showModal<stockdocs::forms::Tyfys>)
JXC_REGISTER_WINDOW(Tyhcq, masterdata::forms::showModal<stockdocs::forms::Tyhcq>)
