/*
 * Provides a maximised dialog that lists the reports in a tree and opens them. Entries come from
 * reportTree(). Each leaf stores the address of its ReportAction under ActionRole, while folders
 * store nothing and are shown bold. updateAvailability greys each leaf that needs a window the
 * registry does not hold, and it runs again whenever the registry registers or removes one. A
 * mouse press on a leaf, or Enter or Space on the current leaf, runs that leaf's action through
 * pressItem, which shows any std::exception as an error. ShowReportCenter runs the dialog modally,
 * and only after the rights check passes.
 */
#include "app/report_centre.h"

#include "app/shell_art.h"
#include "app/shell_services.h"
#include "core/message_boxes.h"
#include "core/window_registry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

// A null value here marks a folder, and every handler checks for it before treating an item as a
// report.
constexpr int ActionRole = Qt::UserRole + 1;

void fill(QWidget *w, const QColor &colour)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

QIcon treeIcon(const QString &kind)
{
    // Selected nodes show picture 3.
    QIcon icon(art::glyph(kind, 16));
    // The selected-mode pixmap makes a selected node show the arrow glyph in place of its own.
    icon.addPixmap(art::glyph(QStringLiteral("arrow"), 16), QIcon::Selected);
    return icon;
}

} // namespace

ReportCentre::ReportCentre(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmReportCenter"));
    setWindowTitle(QStringLiteral("报表中心"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(900, 600);
    // The dialog opens maximised; 900 by 600 is its size once the user restores it.
    setWindowState(Qt::WindowMaximized);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *strip = new QWidget(this);
    fill(strip, QColor(22, 78, 138));
    strip->setFixedHeight(56);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(10, 4, 10, 4);
    auto *picture = new QLabel(strip);
    picture->setPixmap(art::picture(QStringLiteral("rc_title")));
    stripLayout->addWidget(picture);
    auto *title = new QLabel(QStringLiteral("报表中心"), strip);
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    stripLayout->addWidget(title, 1);
    stripLayout->addSpacing(48);
    outer->addWidget(strip);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto *header = new QLabel(QStringLiteral("报表树"), left);
    header->setContentsMargins(8, 4, 8, 4);
    fill(header, QColor(214, 232, 248));
    leftLayout->addWidget(header);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TV"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMouseTracking(true);
    // Mouse presses arrive on the viewport and key presses on the tree itself, so both need the
    // filter.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    leftLayout->addWidget(m_tree);
    auto *rest = new QWidget(splitter);
    fill(rest, Qt::white);
    splitter->addWidget(left);
    splitter->addWidget(rest);
    splitter->setStretchFactor(1, 1);
    // The tree starts 260 pixels wide, and the stretch factor gives any extra width to the
    // right-hand area.
    splitter->setSizes({260, 640});
    outer->addWidget(splitter, 1);

    BuildTree();
    connect(&core::windows(), &core::WindowRegistry::registered, this,
            [this] { updateAvailability(); });
    connect(&core::windows(), &core::WindowRegistry::removed, this,
            [this] { updateAvailability(); });
}

QTreeWidgetItem *ReportCentre::addNode(QTreeWidgetItem *parent, const ReportNode &node,
                                       int level)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, node.caption);
    if (node.action) {
        // The item stores only the address of the node's action, so that action must stay alive
        // while the tree exists.
        item->setData(0, ActionRole, QVariant::fromValue(static_cast<const void *>(&*node.action)));
        item->setIcon(0, treeIcon(QStringLiteral("doc")));
    } else {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        // Top-level folders get the closed-folder icon and deeper folders the open-folder icon.
        item->setIcon(0, treeIcon(level == 0 ? QStringLiteral("folder")
                                             : QStringLiteral("folder-open")));
        for (const ReportNode &child : node.children)
            addNode(item, child, level + 1);
    }
    return item;
}

void ReportCentre::BuildTree()
{
    // The tree is cleared first so that a rebuild does not add every node a second time.
    m_tree->clear();
    for (const ReportNode &node : reportTree())
        addNode(nullptr, node, 0);
    // Only the top level is expanded; folders below it stay collapsed.
    ExpandTopNodes();
    updateAvailability();
}

void ReportCentre::ExpandTopNodes()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setExpanded(true);
}

void ReportCentre::updateAvailability()
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        const auto *action = static_cast<const ReportAction *>(
            (*it)->data(0, ActionRole).value<const void *>());
        if (!action)
            continue;
        // A leaf counts as available only when every window it names is registered; a leaf that
        // needs no windows is always available.
        bool available = true;
        for (const QString &name : action->windowsNeeded())
            available = available && core::windows().isRegistered(name);
        (*it)->setForeground(0, available ? m_tree->palette().text()
                                          : m_tree->palette().brush(QPalette::Disabled,
                                                                     QPalette::Text));
    }
}

QTreeWidgetItem *ReportCentre::item(const QStringList &path) const
{
    // Each caption in the path is matched in turn, starting from the top level, and the first
    // child with an equal caption wins. An empty path returns null, as does any caption that is
    // not found.
    QTreeWidgetItem *current = nullptr;
    for (const QString &caption : path) {
        QTreeWidgetItem *found = nullptr;
        const int count = current ? current->childCount() : m_tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem *c = current ? current->child(i) : m_tree->topLevelItem(i);
            if (c->text(0) == caption)
                found = c;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

void ReportCentre::pressItem(QTreeWidgetItem *item)
{
    // The report windows are modal: by the time the tree takes a press again the last
    // report is closed, and the same entry opens it anew.
    if (!item)
        return;
    // Presses on folders do nothing.
    if (!item->data(0, ActionRole).value<const void *>())
        return;
    try {
        RunNodeAction(item);
    } catch (const std::exception &e) {
        core::ShowError(e);
    }
}

void ReportCentre::RunNodeAction(QTreeWidgetItem *item)
{
    const auto *action = static_cast<const ReportAction *>(
        item->data(0, ActionRole).value<const void *>());
    // The hourglass shows until the report window is on screen (window_opening.cpp).
    runReportAction(*action);
}

bool ReportCentre::eventFilter(QObject *watched, QEvent *event)
{
    // A keyboard user opens the focused entry with Enter or Space; the arrows only move.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                           || key->key() == Qt::Key_Space;
        // Only a bare key opens the entry; the keypad flag alone is ignored, so the keypad Enter
        // still counts. Returning true consumes the key, so the tree does not also handle it.
        if (opens && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QTreeWidgetItem *current = m_tree->currentItem();
            if (current && current->data(0, ActionRole).value<const void *>()) {
                pressItem(current);
                return true;
            }
        }
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The action runs on press rather than on click. The press is still passed on to the tree
        // afterwards.
        QTreeWidgetItem *hit = m_tree->itemAt(me->position().toPoint());
        // Let the tree select the node first, then run it.
        if (hit) {
            m_tree->setCurrentItem(hit);
            pressItem(hit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowReportCenter()
{
    const auto &check = services().checkRight;
    // Nothing opens when no rights checker is installed or when the check refuses.
    if (!check || !check(QStringLiteral("报表中心"), true))
        return;
    // exec blocks until the centre is closed, and the dialog is destroyed when the function
    // returns.
    ReportCentre centre;
    centre.exec();
}

} // namespace app
