#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

namespace core::forms {

// The wait window shown while a backup or restore runs: a borderless tool window on top
// of the others with "正在处理，请稍候 ……".
class Tjdt : public QDialog
{
    Q_OBJECT

public:
    explicit Tjdt(QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }

    // Shows the window without waiting and paints it at once.
    void showNow();

private:
    QLabel *m_text;
};

// Shows the wait window for its lifetime.
class WaitWindowScope
{
public:
    WaitWindowScope();
    ~WaitWindowScope();
    WaitWindowScope(const WaitWindowScope &) = delete;
    WaitWindowScope &operator=(const WaitWindowScope &) = delete;
    // Closes the window before the scope ends.
    void close();

private:
    QPointer<Tjdt> m_window;
};

} // namespace core::forms
