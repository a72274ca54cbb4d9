#pragma once

#include <QObject>
#include <QWidgetList>

class QApplication;
class QKeyEvent;

namespace ui {

// Enter or the keypad's Enter, without other modifiers.
bool isEnterKey(const QKeyEvent *key);

// The keyboard flow of every window, installed once on the application: Enter on a focused
// button presses it (whether or not the button is a dialog's default), so that a window's
// chain of fields ending on 确定 or 增加 goes on from the keyboard.
void installKeyboardFlow(QApplication &app);

// Enter in one of `chain` moves the focus to the next enabled, visible one (the last one
// keeps it); a button of the chain is pressed instead. The focus moves as the Tab key
// moves it, so that the focused button shows its focus frame. Enter in the open editor of
// a grid's cell stays the editor's: it takes the cell and the grid keeps the focus.
class EnterChain : public QObject
{
    Q_OBJECT

public:
    EnterChain(const QWidgetList &chain, QObject *parent);
    void setChain(const QWidgetList &chain);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidgetList m_chain;
};

} // namespace ui
