#include "support/answered_boxes.h"

#include "core/prompt_port.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testsupport {

AnsweredBoxes::AnsweredBoxes(Answer answer)
    : m_answer(answer)
{
    core::setPrompts(this);
}

AnsweredBoxes::~AnsweredBoxes()
{
    core::setPrompts(nullptr);
}

void AnsweredBoxes::message(const QString &caption, const QString &text, Icon icon)
{
    m_texts << text;
    // Answered from the box's own event loop, once it is the active window.
    QTimer::singleShot(0, [answer = m_answer] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        box->activateWindow();
        QTRY_VERIFY(!box || QApplication::activeWindow() == box);
        if (!box)
            return;
        if (answer == Answer::Enter) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box.data(),
                            Qt::Key_Return);
        } else {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    const QPointer<QWidget> window = QApplication::activeWindow();
    MessageBoxPrompts::message(caption, text, icon);
    // The window manager gives the window under the box its activation back once the box
    // is gone; the offscreen platform has none to do it.
    QTimer::singleShot(0, [window] {
        if (window && window->isVisible())
            window->activateWindow();
    });
}

} // namespace testsupport
