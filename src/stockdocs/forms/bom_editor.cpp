/*
 * Edits one bill of materials in a dialog: a name plus grid lines of flag (入库/出库), goods code and
 * quantity, with name, spec, model and unit shown read-only from the goods master. Each show loads
 * either a stored list (OpenMode 2, with the id in shared DialogResult) or an empty one, and
 * snapshots it in m_start. reject compares typed content against that snapshot before asking to
 * leave. The goods code and quantity live in each row's Qt::UserRole. cellChanged restores the
 * shown text from those roles, so typed text becomes data only through enterGoods, pickGoods or a
 * parsed number. m_filling mutes cellChanged while the code writes cells itself, and an event
 * filter turns Enter into the move-on key.
 */
#include "stockdocs/forms/bom_editor.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/goods_picker.h"
#include "stockdocs/stock_texts.h"
#include "ui/typed_entry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace stockdocs::forms {

namespace {

// The pick list of the 入库/出库 cell: tells when its list closes.
class FlagBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Set when the list's activated signal fires, and read by the queued check that runs after the
    // list closes.
    bool chosen = false;  // a flag was taken from the list
    std::function<void()> listClosed;

    // Calls listClosed after the base class has hidden the list.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (listClosed)
            listClosed();
    }
};

// The 入库/出库 column: the cell's editor opens with its list of the two flags shown. Enter
// (or a click) in the list takes the flag and moves on; a list closed without a choice
// leaves the cell as it was, so that passing through a line never flags it.
class FlagDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        // Choosing from the list commits the flag and closes the editor with SubmitModelCache.
        auto *box = new FlagBox(parent);
        box->addItems({texts::BomOut, texts::BomIn});
        auto *self = const_cast<FlagDelegate *>(this);
        connect(box, qOverload<int>(&QComboBox::activated), self, [self, box] {
            box->chosen = true;
            emit self->commitData(box);
            emit self->closeEditor(box, QAbstractItemDelegate::SubmitModelCache);
        });
        // The list closes before its choice is told: whether one came is known after.
        box->listClosed = [self, box] {
            // hidePopup runs before activated is emitted, so the check is queued; by the time it
            // runs, chosen tells whether a flag came, and without one the editor is closed with
            // RevertModelCache.
            QMetaObject::invokeMethod(
                box, [self, box] {
                    if (!box->chosen)
                        emit self->closeEditor(box, QAbstractItemDelegate::RevertModelCache);
                },
                Qt::QueuedConnection);
        };
        // Queued, so the list opens after the editor has been placed; the highlighted row is the
        // current flag, or the first one when no flag is current.
        QMetaObject::invokeMethod(
            box, [box] {
                box->showPopup();
                // The flag shown (出库 on an empty cell) is the one Enter takes.
                const int row = box->currentIndex() < 0 ? 0 : box->currentIndex();
                box->view()->setCurrentIndex(box->model()->index(row, 0));
            },
            Qt::QueuedConnection);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // An empty or unknown cell text gives findText -1, which leaves the box with no current
        // index.
        box->setCurrentIndex(box->findText(index.data().toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // Nothing chosen writes nothing: an empty flag stays empty.
        auto *box = static_cast<QComboBox *>(editor);
        // With index -1 the model is left untouched.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText());
    }
};

// The goods code column: remembers whether its editor was left with Enter, since only
// Enter takes a typed code, barcode or name; a cell left otherwise keeps its goods.
class CodeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool enterPressed = false;

protected:
    // Every key press overwrites the flag, so only an editor left by Enter as its last key counts
    // as entered.
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            enterPressed = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Used for the descriptive columns, which only setLine fills.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

Tbom1::Tbom1(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_name(new QLineEdit(this))
    , m_grid(new QTableWidget(0, ColumnCount, this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("BOM清单编辑"));
    resize(820, 480);
    m_name->setMaxLength(BomNameLength);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("入库/出库"), QStringLiteral("商品编码"),
                                       QStringLiteral("商品名称"), QStringLiteral("规格"),
                                       QStringLiteral("型号"), QStringLiteral("单位"),
                                       QStringLiteral("数量")});
    auto *flags = new FlagDelegate(m_grid);
    m_grid->setItemDelegateForColumn(FlagColumn, flags);
    // A flag chosen with Enter moves on to the goods code, as Enter does everywhere.
    connect(flags, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only a flag actually taken moves on; the move is queued so it happens after the
                // editor has closed.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                QMetaObject::invokeMethod(
                    this, [this] { m_grid->setCurrentCell(m_grid->currentRow(), CodeColumn); },
                    Qt::QueuedConnection);
            });
    m_codeDelegate = new CodeDelegate(m_grid);
    m_grid->setItemDelegateForColumn(CodeColumn, m_codeDelegate);
    // Editing starts on typing or on the platform edit key; double-clicks do not start it, and a
    // double-click on the code column opens the picker instead.
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every column in sight, 数量 included: the name takes what the others leave.
    const int widths[ColumnCount] = {80, 110, 0, 90, 90, 60, 90};
    for (int c = 0; c < ColumnCount; ++c) {
        if (widths[c] > 0)
            m_grid->setColumnWidth(c, widths[c]);
    }
    m_grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("组装拆卸清单名称:"), this));
    top->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // With autoDefault off, Enter in the dialog does not press a button; the event filter decides
    // what Enter does.
    for (QPushButton *b : {m_ok, m_cancel})
        b->setAutoDefault(false);

    connect(m_ok, &QPushButton::clicked, this, &Tbom1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellChanged, this, &Tbom1::cellChanged);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == CodeColumn)
            pickGoods(row, code(row));
    });
    m_name->installEventFilter(this);
    m_grid->installEventFilter(this);
    for (QPushButton *b : {m_ok, m_cancel})
        b->installEventFilter(this);
}

void Tbom1::showEvent(QShowEvent *event)
{
    // Reloads on every show, so the dialog is filled afresh from the shared state each time it
    // appears.
    load();
    m_name->setFocus();
    QDialog::showEvent(event);
}

void Tbom1::load()
{
    // Stored lines are written with m_filling set; a new list gets 20 blank rows and a stored one
    // 16 more after its lines.
    m_filling = true;
    m_grid->setRowCount(0);
    m_name->clear();
    m_id = 0;
    int blanks = 20;
    if (core::shared().OpenMode == 2) {
        if (const std::optional<BomDraft> d = BomStore(m_conn).load(core::shared().DialogResult)) {
            m_id = d->id;
            m_name->setText(d->name);
            for (const BomLine &line : d->lines) {
                m_grid->insertRow(m_grid->rowCount());
                setLine(m_grid->rowCount() - 1, line);
            }
        }
        blanks = 16;
    }
    m_filling = false;
    appendBlankLines(blanks);
    m_grid->setCurrentCell(0, FlagColumn);
    // Snapshot taken after the blanks are added, so an untouched dialog compares equal in reject.
    m_start = draft();
}

void Tbom1::appendBlankLines(int count)
{
    m_filling = true;
    for (int i = 0; i < count; ++i) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        setLine(row, {});
    }
    m_filling = false;
}

void Tbom1::setLine(int row, const BomLine &line)
{
    // Saves and restores the caller's m_filling, so a call from appendBlankLines keeps it set
    // afterwards.
    const bool filling = m_filling;
    m_filling = true;
    m_grid->setItem(row, FlagColumn, new QTableWidgetItem(line.rkbz));
    m_grid->setItem(row, CodeColumn, new QTableWidgetItem(line.spbm));
    // The descriptive columns come from a lookup by code; when it finds nothing they stay empty.
    const auto goods = core::lookupGoods(m_conn, line.spbm, QStringLiteral("bm"));
    m_grid->setItem(row, NameColumn, readOnlyItem(goods ? goods->GoodsName : QString()));
    m_grid->setItem(row, SpecColumn, readOnlyItem(goods ? goods->GoodsSpec : QString()));
    m_grid->setItem(row, ModelColumn, readOnlyItem(goods ? goods->GoodsModel : QString()));
    m_grid->setItem(row, UnitColumn, readOnlyItem(goods ? goods->GoodsUnit : QString()));
    // The quantity is kept both as formatted text and as the raw value in UserRole, which draft
    // reads.
    auto *qty = new QTableWidgetItem(core::formatNumber(line.sl, core::FormatQuantity));
    qty->setData(Qt::UserRole, line.sl);
    qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setItem(row, QuantityColumn, qty);
    // The code is stored in UserRole after all cells exist; code() reads it there, never the cell
    // text.
    m_grid->item(row, CodeColumn)->setData(Qt::UserRole, line.spbm);
    m_filling = filling;
}

QString Tbom1::code(int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, CodeColumn);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

BomDraft Tbom1::draft() const
{
    BomDraft d;
    d.id = m_id;
    d.name = m_name->text();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        BomLine line;
        line.spbm = code(row);
        line.rkbz = m_grid->item(row, FlagColumn) ? m_grid->item(row, FlagColumn)->text()
                                                    : QString();
        // Reads the quantity item directly; setLine gives every row one.
        line.sl = m_grid->item(row, QuantityColumn)->data(Qt::UserRole).toDouble();
        d.lines.push_back(line);
    }
    return d;
}

bool Tbom1::resolve(int row, const QString &text, const QStringList &kinds)
{
    for (const QString &by : kinds) {
        if (const auto goods = core::LookupGoods(m_conn, text, by)) {
            // Starts from the row's current flag and quantity and replaces only the code; a
            // quantity of 0 becomes 1, so a fresh line reads 1 and a line with 3 keeps 3.
            BomLine line = draft().lines.at(row);
            line.spbm = goods->GoodsCode;
            if (line.sl == 0)
                line.sl = 1;
            setLine(row, line);
            return true;
        }
    }
    return false;
}

void Tbom1::clearLine(int row)
{
    setLine(row, {});
}

void Tbom1::enterGoods(int row, const QString &text)
{
    // Typed text is tried as barcode, code and name; a match moves to the quantity, otherwise the
    // picker opens.
    if (resolve(row, text, {QStringLiteral("tm"), QStringLiteral("bm"), QStringLiteral("mc")})) {
        m_grid->setCurrentCell(row, QuantityColumn);
        return;
    }
    pickGoods(row, text);
}

void Tbom1::pickGoods(int row, const QString &text)
{
    const QStringList codeFirst{QStringLiteral("bm"), QStringLiteral("tm"), QStringLiteral("mc")};
    // An accepted pick is resolved code first and moves to the quantity; if the picker is
    // cancelled and the text matches nothing, the line is cleared and the cursor stays on the
    // code.
    if (runPicker(text)) {
        resolve(row, core::shared().Result1, codeFirst);
        m_grid->setCurrentCell(row, QuantityColumn);
    } else if (!resolve(row, text, codeFirst)) {
        clearLine(row);
        m_grid->setCurrentCell(row, CodeColumn);
    }
}

bool Tbom1::runPicker(const QString &text)
{
    // The picker reads its start text from Param2, and a positive DialogResult means a goods item
    // was chosen.
    core::shared().Param1.clear();
    core::shared().Param2 = text;
    masterdata::forms::Tspbmcx picker(m_conn, this);
    picker.exec();
    return core::shared().DialogResult > 0;
}

void Tbom1::cellChanged(int row, int column)
{
    // Ignores changes the dialog makes itself.
    if (m_filling)
        return;
    QTableWidgetItem *item = m_grid->item(row, column);
    if (!item)
        return;
    const bool hasGoods = !code(row).isEmpty();
    if (column == CodeColumn) {
        const QString text = item->text().trimmed();
        m_filling = true;
        // The cell goes straight back to the stored code; the typed text is acted on only below.
        item->setText(code(row));
        m_filling = false;
        auto *codes = static_cast<CodeDelegate *>(m_codeDelegate);
        const bool entered = codes->enterPressed;
        codes->enterPressed = false;
        // Empty text clears the line; other text is looked up only when the editor was left with
        // Enter and the text differs from the stored code, ignoring case, and the lookup is queued
        // so the edit finishes first.
        if (text.isEmpty())
            clearLine(row);
        else if (entered && text.compare(code(row), Qt::CaseInsensitive) != 0)
            QMetaObject::invokeMethod(this, [this, row, text] { enterGoods(row, text); },
                                      Qt::QueuedConnection);
    } else if (column == QuantityColumn) {
        const std::optional<double> typed = core::parseTypedNumber(item->text());
        // Text that is not a number on a goods line restores the stored quantity, reports it, and
        // reopens the editor on the typed text.
        if (!typed && hasGoods) {
            // The line keeps its quantity; the cell's editor opens again on what was typed.
            const QString text = item->text();
            m_filling = true;
            item->setText(core::formatNumber(item->data(Qt::UserRole).toDouble(),
                                             core::FormatRound6));
            m_filling = false;
            core::ShowNotANumber();
            ui::reopenCellEditor(m_grid, m_grid->indexFromItem(item), text);
            return;
        }
        // Example: 2.5 typed on a goods line is stored and shown rounded to the FormatRound6
        // pattern; on a line without goods any input becomes 0 and the cell shows blank.
        double v = hasGoods ? *typed : 0;
        v = core::roundToPattern(v, core::FormatRound6);
        m_filling = true;
        item->setData(Qt::UserRole, v);
        // A line without goods stays blank, as the blank lines around it show.
        item->setText(hasGoods ? core::formatNumber(v, core::FormatRound6) : QString());
        m_filling = false;
    }
    // The flag is kept on a line without goods yet: the line is entered flag first.
}

void Tbom1::reject()
{
    // Blank lines added while moving down the grid are no change.
    const auto typed = [](const BomDraft &d) {
        QStringList out{d.name};
        for (const BomLine &line : d.lines) {
            if (!line.spbm.isEmpty() || !line.rkbz.isEmpty() || line.sl != 0)
                out << line.rkbz + QLatin1Char('\t') + line.spbm + QLatin1Char('\t')
                           + QString::number(line.sl, 'g', 17);
        }
        return out;
    };
    // 是 saves through confirm, which closes the editor itself once saved.
    if (core::MayLeave(typed(draft()) != typed(m_start), [this] {
            confirm();
            return false;
        })) {
        QDialog::reject();
    }
}

void Tbom1::confirm()
{
    const BomDraft d = draft();
    // A refused draft is reported, and focus goes to the name or to the grid, depending on the
    // field the refusal names.
    if (const std::optional<BomRefusal> refusal = BomStore::check(d)) {
        core::ShowInfo(refusal->message);
        if (refusal->field == BomField::Name) {
            m_name->setFocus();
        } else {
            m_grid->setFocus();
        }
        return;
    }
    try {
        // A failed save returns, so the dialog stays open.
        BomStore(m_conn).save(d);
    } catch (const db::DbError &) {
        // Rolled back; the editor stays open with what was typed.
        return;
    }
    // Accepts only after a successful save.
    accept();
}

bool Tbom1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Enter in the name goes to the first row's flag cell.
    if (watched == m_name) {
        m_grid->setFocus();
        m_grid->setCurrentCell(0, FlagColumn);
        return true;
    }
    // Enter on a focused button presses that button.
    if (auto *b = qobject_cast<QPushButton *>(watched)) {
        b->click();
        return true;
    }
    // While a cell is edited its editor has the keys and passes Enter on to the grid after
    // committing; only the grid's own Enter moves on here.
    if (watched == m_grid && QApplication::focusWidget() == m_grid) {
        const int row = m_grid->currentRow();
        const int column = m_grid->currentColumn();
        // Enter on a flag opens the list when the flag is empty and otherwise moves to the code;
        // on the code it opens the picker when the code is empty and otherwise moves to the
        // quantity.
        if (column == FlagColumn) {
            // An empty flag opens its pick list (arrows choose, Enter takes the choice);
            // a chosen one is passed.
            const QTableWidgetItem *flag = m_grid->item(row, FlagColumn);
            if (!flag || flag->text().isEmpty())
                m_grid->editItem(m_grid->item(row, FlagColumn));
            else
                m_grid->setCurrentCell(row, CodeColumn);
        } else if (column == CodeColumn) {
            if (code(row).isEmpty())
                pickGoods(row, {});
            else
                m_grid->setCurrentCell(row, QuantityColumn);
        } else if (row + 1 < m_grid->rowCount()) {
            m_grid->setCurrentCell(row + 1, FlagColumn);
        } else {
            m_ok->setFocus();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace stockdocs::forms
