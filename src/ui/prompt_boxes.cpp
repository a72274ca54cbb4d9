#include "ui/prompt_boxes.h"

#include "db/failure_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace ui {

namespace {

// A box without a caption of its own shows the program's title, not the file name.
QString shownCaption(const QString &caption)
{
    return caption.isEmpty() ? core::programTitle() : caption;
}

// Gives the focus back, once a box is gone, to the widget that held it before; when that
// was the editor of a grid's cell, to the grid: a box ends the cell's editing (the cell is
// taken, or refused and told, as the window loses the keyboard), and the grid closes the
// editor afterwards, which would leave the window's first box with the next key.
class FocusReturn
{
public:
    FocusReturn()
        : m_widget(QApplication::focusWidget())
    {
        for (QWidget *w = m_widget; w && !w->isWindow(); w = w->parentWidget()) {
            if (auto *grid = qobject_cast<QAbstractItemView *>(w); grid && grid != m_widget) {
                m_widget = grid;
                break;
            }
        }
    }
    ~FocusReturn()
    {
        if (m_widget && m_widget->isVisible() && m_widget->isEnabled())
            m_widget->setFocus();
    }

private:
    QPointer<QWidget> m_widget;
};

// A list's heading line ("1 张单据需要核对：", "20000 张单据按本账套的单据编号重新编号：").
bool isListHeading(const QString &line)
{
    return line.endsWith(QChar(0xFF1A));
}

// Puts `list` in a scrolling box between the text of `box` and its buttons, as high as its
// lines but leaving the screen room for the text, the buttons and the title bar.
void addScrollingList(QMessageBox &box, const QString &list)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *buttons = box.findChild<QDialogButtonBox *>();
    if (!grid || !buttons)
        return;
    auto *view = new QPlainTextEdit(&box);
    view->setObjectName(QStringLiteral("messageList"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(list);
    const QScreen *screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                         : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(view->font());
    const int frame = 2 * view->frameWidth() + 8;
    const int lines = int(list.count(QLatin1Char('\n'))) + 1;
    view->setFixedHeight(std::clamp(lines * metrics.lineSpacing() + frame,
                                    6 * metrics.lineSpacing() + frame, room.height() / 2));
    view->setMinimumWidth(std::min(40 * metrics.averageCharWidth(), room.width() * 2 / 3));
    grid->removeWidget(buttons);
    const int row = grid->rowCount();
    grid->addWidget(view, row, 0, 1, grid->columnCount());
    grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
}

} // namespace

MessageParts splitLongMessage(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= LongMessageLines)
        return {text, {}};
    // The lines before the first list, with each list's heading: its count.
    int first = 1;
    while (first < lines.size() && !isListHeading(lines.at(first)))
        ++first;
    if (first >= LongMessageLines)
        first = 1;
    QStringList head = lines.mid(0, first);
    for (int i = first; i < lines.size(); ++i) {
        if (isListHeading(lines.at(i)))
            head << lines.at(i);
    }
    return {head.join(QLatin1Char('\n')), lines.mid(first).join(QLatin1Char('\n'))};
}

void fitToCaption(QMessageBox &box)
{
    // Room for the caption in the title bar's font (the application's) and for the title
    // bar's icon and buttons; a message box sizes itself, so the width goes in as a spacer.
    const int needed = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle())
                       + 140;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void MessageBoxPrompts::message(const QString &caption, const QString &text, Icon icon)
{
    const FocusReturn focusReturn;
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: boxIcon = QMessageBox::Information; break;
    case Icon::Question: boxIcon = QMessageBox::Question; break;
    case Icon::Warning: boxIcon = QMessageBox::Warning; break;
    case Icon::Error: boxIcon = QMessageBox::Critical; break;
    }
    // The database's own words are for whoever looks further, never the message itself.
    const db::SplitMessage split = db::splitFailureMessage(text);
    // A long text (an import's summary of thousands of renumbered documents) says its
    // counts above and lists the rest in a scrolling box: the box fits on the screen, and its
    // 确定 with it.
    const MessageParts parts = splitLongMessage(split.said);
    QMessageBox box(boxIcon, shownCaption(caption), parts.head, QMessageBox::Ok,
                    QApplication::activeWindow());
    if (!split.details.isEmpty()) {
        box.setDetailedText(split.details);
        core::recordFailureDetails(split.details);
    }
    if (!parts.list.isEmpty())
        addScrollingList(box, parts.list);
    fitToCaption(box);
    box.exec();
}

bool MessageBoxPrompts::ask(const QString &caption, const QString &text, Default defaultButton)
{
    const FocusReturn focusReturn;
    QMessageBox box(QMessageBox::Question, shownCaption(caption), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(defaultButton == Default::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    fitToCaption(box);
    return box.exec() == QMessageBox::Yes;
}

core::PromptPort::Choice MessageBoxPrompts::choose(const QString &caption, const QString &text,
                                             Default defaultButton)
{
    const FocusReturn focusReturn;
    QMessageBox box(QMessageBox::Question, shownCaption(caption), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton == Default::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Esc and the close box stay, as 取消 does.
    box.setEscapeButton(QMessageBox::Cancel);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    fitToCaption(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Choice::Yes;
    case QMessageBox::No:
        return Choice::No;
    default:
        return Choice::Cancel;
    }
}

} // namespace ui
