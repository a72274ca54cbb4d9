#pragma once

#include "db/copy_progress.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace core::forms {

// The wait window shown while a backup or restore runs: a borderless tool window on top
// of the others with "正在处理，请稍候 ……". Once told how far the work has come it shows a
// line for the step at work (the table and its rows) and a bar for the whole.
class Tjdt : public QDialog
{
    Q_OBJECT

public:
    enum class Work { Backup, Restore };

    explicit Tjdt(QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }
    QLabel *stepLabel() const { return m_step; }
    QProgressBar *progressBar() const { return m_bar; }

    // Shows the window without waiting and paints it at once.
    void showNow();
    // Shows how far `work` has come and paints it at once.
    void showProgress(Work work, const db::CopyProgress &progress);

    // The line for a step: "正在恢复 xsd：16384 / 360379 行" and the like.
    static QString stepText(Work work, const db::CopyProgress &progress);

private:
    QLabel *m_text;
    QLabel *m_step;
    QProgressBar *m_bar;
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
    // Reports of the work's progress, shown in the window while it is open.
    db::CopyProgressReport progressReport(Tjdt::Work work) const;

private:
    QPointer<Tjdt> m_window;
};

} // namespace core::forms
