// The desk's screen: the frame's controls rearranged for a cashier, the amounts beside the
// lines, the barcode, quantity and discount boxes below them, and the desk's buttons.

#include "stockdocs/forms/retail_desk.h"

#include "core/window_registry.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/retail_desk_buttons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stockdocs::forms {

using documents::forms::HeaderSlot;
using masterdata::forms::NumberBox;

// Rebuilds the frame's layout for a cashier. It takes layout() to be a QVBoxLayout (the cast is
// unchecked) whose last item is the button bar. Each call creates a new set of desk widgets.
void RetailDesk::buildDesk()
{
    auto *vbox = static_cast<QVBoxLayout *>(layout());

    // The tendered box moves from the header to the panel right of the lines.
    QLabel *tenderedCaption = nullptr;
    // Every grid layout in the column is searched for the tendered box. Its caption is the cell to
    // its left, when that holds a QLabel.
    for (int i = 0; i < vbox->count(); ++i) {
        auto *grid = qobject_cast<QGridLayout *>(vbox->itemAt(i)->layout());
        const int at = grid ? grid->indexOf(amountBox()) : -1;
        if (at < 0)
            continue;
        int row, col, rs, cs;
        grid->getItemPosition(at, &row, &col, &rs, &cs);
        // At column 0 the position col - 1 holds no item, and itemAtPosition returns null, so no
        // caption is taken.
        if (QLayoutItem *label = grid->itemAtPosition(row, col - 1))
            tenderedCaption = qobject_cast<QLabel *>(label->widget());
        // Removal only detaches the widgets from the grid. They stay children of the form and are
        // re-added to the right panel below.
        grid->removeWidget(amountBox());
        if (tenderedCaption)
            grid->removeWidget(tenderedCaption);
    }
    // Enlarges a label's font by 10 points, bold and right-aligned, with a minimum width of 180.
    // The label is returned so the call can wrap a new.
    auto big = [this](QLabel *l) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 10);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(180);
        return l;
    };
    m_due = big(new QLabel(QStringLiteral("0"), this));
    m_change = big(new QLabel(QStringLiteral("0"), this));
    // The tendered box grows by 8 points, slightly less than the due and change labels.
    QFont tf = amountBox()->font();
    tf.setPointSize(tf.pointSize() + 8);
    amountBox()->setFont(tf);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(isSaleDesk() ? QStringLiteral("应收金额")
                                             : QStringLiteral("应付金额"), this));
    right->addWidget(m_due);
    if (tenderedCaption)
        right->addWidget(tenderedCaption);
    right->addWidget(amountBox());
    right->addWidget(new QLabel(QStringLiteral("找零"), this));
    right->addWidget(m_change);
    right->addStretch();

    // The grid's container moves into a horizontal row beside the right panel. The row goes in at
    // the container's old index, with stretch 1 so it keeps the spare height.
    const int gridAt = vbox->indexOf(grid()->container());
    vbox->removeWidget(grid()->container());
    auto *middle = new QHBoxLayout;
    middle->addWidget(grid()->container(), 1);
    middle->addLayout(right);
    vbox->insertLayout(gridAt, middle, 1);

    m_barcode = new QLineEdit(this);
    m_barcode->setMaxLength(30);
    m_quantity = new NumberBox(6, 5, documents::forms::quantityFormat(), this);
    m_discount = new NumberBox(0, 3, QStringLiteral("0"), this);
    // scan() reads the discount as a percentage: 100 gives zk 1, and 90 gives 0.9.
    m_discount->setText(QStringLiteral("100"));
    m_card = new QLabel(QStringLiteral("会员卡(F2)"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("条码(F5)"), this));
    bottom->addWidget(m_barcode, 2);
    bottom->addWidget(new QLabel(QStringLiteral("数量(F6)"), this));
    bottom->addWidget(m_quantity, 1);
    bottom->addWidget(new QLabel(QStringLiteral("折扣(F7)"), this));
    bottom->addWidget(m_discount, 1);
    bottom->addWidget(new QLabel(QStringLiteral("%"), this));
    bottom->addWidget(m_card, 1);
    if (isSaleDesk()) {
        // Only a sale desk gets this box. saveAndPrint prints when m_noTicket is null.
        m_noTicket = new QCheckBox(QStringLiteral("暂时不打印"), this);
        bottom->addWidget(m_noTicket);
    }
    // Above the button bar, the last item.
    vbox->insertLayout(vbox->count() - 1, bottom);

    // Events of these boxes, the grid and its viewport pass through this form's eventFilter first.
    for (QWidget *w : {static_cast<QWidget *>(m_barcode), static_cast<QWidget *>(m_quantity),
                       static_cast<QWidget *>(m_discount)})
        w->installEventFilter(this);
    grid()->installEventFilter(this);
    grid()->viewport()->installEventFilter(this);
    // The grid gives these keys up and emits keyTaken, so functionKey handles them wherever focus
    // is.
    grid()->setTakenKeys({Qt::Key_F2, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F9,
                          Qt::Key_F11});
    connect(grid(), &documents::forms::LineGridView::keyTaken, this,
            [this](int key) { functionKey(key); });

    // A quantity or discount left empty or at 0 or below goes back to its default.
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        // Written as !(v > 0), so a NaN value is reset as well.
        if (!(static_cast<NumberBox *>(m_quantity)->value() > 0))
            m_quantity->setText(QStringLiteral("1"));
    });
    connect(m_discount, &QLineEdit::editingFinished, this, [this] {
        if (!(static_cast<NumberBox *>(m_discount)->value() > 0))
            m_discount->setText(QStringLiteral("100"));
    });
    // The change follows each keystroke. On finishing, the text is rewritten in amount format,
    // with an empty box becoming 0.
    connect(amountBox(), &QLineEdit::textEdited, this, [this] { refreshChange(); });
    connect(amountBox(), &QLineEdit::editingFinished, this, [this] {
        const auto *tendered = static_cast<NumberBox *>(amountBox());
        amountBox()->setText(amountText(amountBox()->text().trimmed().isEmpty()
                                            ? 0.0
                                            : tendered->value()));
        refreshChange();
    });
    // Any change to the lines runs refreshTotals, which overwrites a typed tendered amount with
    // the new amount due.
    connect(lineModel(), &documents::forms::LineGridModel::linesChanged, this,
            [this] { refreshTotals(); });

    // Enter from the warehouse goes to the account, from the account to the barcode.
    connect(headerEdit(HeaderSlot::Warehouse), &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { headerEdit(HeaderSlot::Account)->setFocus(); });
    connect(headerEdit(HeaderSlot::Account), &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { focusBarcode(); });

    // saveAndPrint returns a bool, so it is wrapped in a lambda.
    connect(button(PrintKey), &QPushButton::clicked, this, [this] { saveAndPrint(); });
    connect(button(HoldKey), &QPushButton::clicked, this, &RetailDesk::hold);
    connect(button(ResumeKey), &QPushButton::clicked, this, &RetailDesk::resume);
    connect(button(DeleteKey), &QPushButton::clicked, this, &RetailDesk::deleteCurrentLine);
    // Either callback may be empty. Focus returns to the barcode in every case.
    connect(button(OptionsKey), &QPushButton::clicked, this, [this] {
        if (m_deskDialogs.options) {
            m_deskDialogs.options();
            // The options are reread only after the dialog has actually been run.
            rereadOptions();
        }
        focusBarcode();
    });
    connect(button(TicketKey), &QPushButton::clicked, this, [this] {
        if (m_deskDialogs.ticketDesigner)
            m_deskDialogs.ticketDesigner();
        focusBarcode();
    });
    // The frame's config button keeps its place in the order below with a desk caption, and a
    // click also sends focus back to the barcode.
    button(QStringLiteral("config"))->setText(QStringLiteral("列配置(&S)"));
    connect(button(QStringLiteral("config")), &QPushButton::clicked, this,
            [this] { focusBarcode(); });
    arrangeButtons();
}

// The bottom bar in the desk's order; the frame's browsing, reversal, line and save
// buttons have no place on a desk that always works on one new bill.
void RetailDesk::arrangeButtons()
{
    // button() can return null for a key the frame lacks, so each one is checked before it is
    // hidden.
    for (const char *key : {"newLine", "deleteLine", "hc", "prev", "next", "print", "save"}) {
        if (QPushButton *b = button(QLatin1String(key)))
            b->hide();
    }
    const QStringList order{HoldKey, ResumeKey, PrintKey, QStringLiteral("exit"), TicketKey,
                            QStringLiteral("config"), OptionsKey, DeleteKey};
    // Removing them all and then adding them in order puts these buttons at the end of the bar in
    // this sequence. Any other widgets in the bar, the hidden buttons among them, stay ahead of
    // them.
    for (const QString &key : order)
        buttonBar()->removeWidget(button(key));
    for (const QString &key : order)
        buttonBar()->addWidget(button(key));
}

} // namespace stockdocs::forms
