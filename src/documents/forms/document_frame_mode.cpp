// What a document window offers in its mode and for the document shown: the bottom
// buttons and what of them is enabled, the stamps of reversed and reversal documents, and
// the origin line of a document a till's import stored.

#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/shared_state.h"
#include "documents/document_query.h"
#include "documents/document_store.h"
#include "documents/forms/line_grid_view.h"
#include "documents/order_policies.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace documents::forms {

// Buttons are added left to right and keyed in m_buttons, where the mode code finds them.
// "newLine" and "deleteLine" exist only with goodsLines, so lookups of them check for null.
// Configured buttons go before or after print according to their place; here they are only created
// and keyed, and none of their clicks is connected.
void DocumentFrame::buildButtons()
{
    m_buttonBar = new QHBoxLayout;
    auto add = [this](const QString &key, const QString &text) {
        auto *b = new QPushButton(text, this);
        // Without auto-default, no button becomes the dialog's default, so Enter pressed in a
        // field does not click one.
        b->setAutoDefault(false);
        m_buttons.insert(key, b);
        m_buttonBar->addWidget(b);
        return b;
    };
    if (m_config.goodsLines) {
        connect(add(QStringLiteral("newLine"), QStringLiteral("新增商品明细")),
                &QPushButton::clicked, this, &DocumentFrame::newLine);
        connect(add(QStringLiteral("deleteLine"), QStringLiteral("删除商品明细")),
                &QPushButton::clicked, this, &DocumentFrame::deleteLine);
    }
    // The stretch keeps the two line buttons at the left and the rest at the right.
    m_buttonBar->addStretch();
    // One key, "hc", serves both kinds of window; m_config.order picks stopOrder or reverse at
    // click time.
    connect(add(QStringLiteral("hc"), m_config.order ? QStringLiteral("执行中止")
                                                     : QStringLiteral("红冲")),
            &QPushButton::clicked, this, [this] {
                if (m_config.order)
                    stopOrder();
                else
                    reverse();
            });
    connect(add(QStringLiteral("prev"), QStringLiteral("前一张")), &QPushButton::clicked, this,
            &DocumentFrame::previous);
    connect(add(QStringLiteral("next"), QStringLiteral("后一张")), &QPushButton::clicked, this,
            &DocumentFrame::next);
    connect(add(QStringLiteral("config"), QStringLiteral("配置")), &QPushButton::clicked, this,
            &DocumentFrame::configureColumns);
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (b.place == ButtonPlace::BeforePrint)
            add(b.key, b.text);
    }
    connect(add(QStringLiteral("print"), QStringLiteral("打印(&P)")), &QPushButton::clicked,
            this, &DocumentFrame::print);
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (b.place == ButtonPlace::AfterPrint)
            add(b.key, b.text);
    }
    connect(add(QStringLiteral("save"), QStringLiteral("保存(&S)")), &QPushButton::clicked, this,
            [this] { save(); });
    connect(add(QStringLiteral("exit"), QStringLiteral("退出(&Q)")), &QPushButton::clicked,
            this, &DocumentFrame::exitWindow);
}

// Prev and next are enabled only for a saved document, save only for a new one, and config for a
// new one or any order window.
void DocumentFrame::applyMode()
{
    const bool isNew = m_mode == core::OpenNew;
    for (const char *key : {"prev", "next"})
        m_buttons.value(QLatin1String(key))->setEnabled(!isNew);
    m_buttons.value(QStringLiteral("save"))->setEnabled(isNew);
    m_buttons.value(QStringLiteral("config"))->setEnabled(isNew || m_config.order);
    const bool editable = entryOpen();
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (QPushButton *button = m_buttons.value(b.key)) {
            // Always buttons are always enabled. Any other button is enabled when (mode ==
            // NewOnly) equals isNew, so NewOnly buttons are on for a new document and the rest,
            // SavedStanding included, are on for a saved one.
            button->setEnabled(b.mode == ButtonMode::Always
                               || (b.mode == ButtonMode::NewOnly) == isNew);
        }
    }
    // This must follow the loop above so that it can narrow the SavedStanding buttons.
    updateStandingButtons();
    for (const char *key : {"newLine", "deleteLine"}) {
        if (QPushButton *b = m_buttons.value(QLatin1String(key)))
            b->setVisible(isNew);
    }
    m_header->setEditable(editable);
    markRequiredFields();
    m_model->setEditable(editable);
    m_grid->setContextMenuPolicy(isNew ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    // The actions are added once, guarded by isEmpty(), so applying the mode again adds no
    // duplicates; in saved mode the context-menu policy hides them.
    if (isNew && m_config.goodsLines && m_grid->actions().isEmpty()) {
        auto *add = new QAction(QStringLiteral("新增商品明细"), m_grid);
        auto *del = new QAction(QStringLiteral("删除商品明细"), m_grid);
        connect(add, &QAction::triggered, this, &DocumentFrame::newLine);
        connect(del, &QAction::triggered, this, &DocumentFrame::deleteLine);
        m_grid->addActions({add, del});
    }
    // This runs last because it sets m_imported and then refreshes the standing buttons and the
    // stamps with it.
    updateReverseButton();
    modeApplied();
}

bool DocumentFrame::rightToReverse() const
{
    // A saved document reaches a window in mode 2 from the business-document query (or a
    // window it opened), whose right also allows the reversal.
    return reversalAllowed(m_doc.header, m_mode, core::dm1().rights(), DocumentQueryRight);
}

void DocumentFrame::updateStandingButtons()
{
    // Standing means the document is saved, hcbz is not set on the header, and it was not
    // imported.
    const bool standing = m_mode != core::OpenNew && !m_doc.header.hcbz && !m_imported;
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (QPushButton *button = m_buttons.value(b.key); button
            && b.mode == ButtonMode::SavedStanding)
            button->setEnabled(standing);
    }
}

// The origin is looked up only for a saved, non-order document with a positive id; a non-empty
// origin marks it as imported and shows the origin line. For an order, hc needs OpenSaved and an
// incomplete order; otherwise it needs rightToReverse.
void DocumentFrame::updateReverseButton()
{
    const bool saved = m_mode != core::OpenNew && m_doc.header.id > 0;
    const QString origin =
        saved && !m_config.order ? documentOrigin(m_conn, m_doc.header.id) : QString();
    m_imported = !origin.isEmpty();
    m_originLine->setText(m_imported ? QStringLiteral("来源: %1  (收银台的单据, 没有在本账套记账)")
                                           .arg(origin)
                                     : QString());
    m_originLine->setVisible(m_imported);
    m_buttons.value(QStringLiteral("hc"))->setEnabled(
        saved && !m_imported && (m_config.order ? m_mode == core::OpenSaved && !orderComplete(m_doc.header)
                                 : rightToReverse()));
    updateStandingButtons();
    showStamps();
}

// An order uses the reversed stamp alone as its status, with the text chosen by completeness; it
// shows when the order is complete or taken over. Other documents show each stamp according to the
// header, raised so that the reversal stamp lies on top.
void DocumentFrame::showStamps()
{
    if (m_config.order) {
        const bool complete = orderComplete(m_doc.header);
        m_reversedStamp->setText(complete ? QStringLiteral("已完成") : QStringLiteral("已执行"));
        m_reversedStamp->setVisible(m_mode != core::OpenNew
                                    && (complete || orderTakenOver(m_doc.header)));
        m_reversalStamp->hide();
        m_reversedStamp->raise();
        return;
    }
    m_reversalStamp->setVisible(m_mode != core::OpenNew && m_doc.header.isReversal());
    m_reversedStamp->setVisible(m_mode != core::OpenNew && m_doc.header.isReversed());
    m_reversedStamp->raise();
    m_reversalStamp->raise();
}

void DocumentFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeStamps();
}

void DocumentFrame::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeStamps();
}

// The stamps sit at the top right, beside the title.
void DocumentFrame::placeStamps()
{
    // Show and resize events can come before the stamps exist.
    if (!m_reversedStamp)
        return;
    // Example: a width of 800 and a stamp 96 wide give x = 680; the reversal stamp sits 10 pixels
    // further left, at 670.
    const int x = width() - m_reversedStamp->width() - 24;
    m_reversedStamp->move(x, 8);
    m_reversalStamp->move(x - 10, 8);
}

} // namespace documents::forms
