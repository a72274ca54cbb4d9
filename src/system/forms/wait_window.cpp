/*
 * Defines the wait window and a scope that owns it. The window opens with one line of text. The
 * first progress report enlarges it and adds a step line and a bar, and every report repaints at
 * once. WaitWindowScope creates the window over the active window, deletes it on close, and hands
 * out progress callbacks that stop reaching it once it is gone.
 */
#include "system/forms/wait_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace core::forms {

Tjdt::Tjdt(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_text(new QLabel(QStringLiteral("正在处理，请稍候 ……"), this))
    , m_step(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("Tjdt"));
    setFixedSize(421, 65);
    m_text->setAlignment(Qt::AlignCenter);
    m_step->setAlignment(Qt::AlignCenter);
    m_step->hide();
    m_bar->setTextVisible(false);
    m_bar->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
}

QString Tjdt::stepText(Work work, const db::CopyProgress &p)
{
    const bool restore = work == Work::Restore;
    switch (p.step) {
    case db::CopyProgress::Step::Rows:
        return (restore ? QStringLiteral("正在恢复 %1：%2 / %3 行")
                        : QStringLiteral("正在备份 %1：%2 / %3 行"))
            .arg(p.table)
            .arg(p.done)
            .arg(p.total);
    case db::CopyProgress::Step::Pages:
        return (restore ? QStringLiteral("正在恢复：%1 / %2 页")
                        : QStringLiteral("正在备份：%1 / %2 页"))
            .arg(p.done)
            .arg(p.total);
    case db::CopyProgress::Step::Indexes:
        return QStringLiteral("正在建立索引 %1").arg(p.table);
    case db::CopyProgress::Step::Statistics:
        return QStringLiteral("正在更新统计信息");
    case db::CopyProgress::Step::Check:
        return QStringLiteral("正在检查备份文件");
    case db::CopyProgress::Step::Committed:
        return QStringLiteral("帐套已恢复，正在重新打开");
    }
    return {};
}

void Tjdt::showProgress(Work work, const db::CopyProgress &p)
{
    // Only the first report resizes the window and reveals the step line and the bar.
    if (m_step->isHidden()) {
        setFixedSize(421, 110);
        m_step->show();
        m_bar->show();
    }
    m_step->setText(stepText(work, p));
    // The bar counts in thousandths, whatever the number of rows.
    const bool pages = p.step == db::CopyProgress::Step::Pages
        || p.step == db::CopyProgress::Step::Check;
    const qint64 done = pages ? p.done : p.allDone;
    const qint64 total = pages ? p.total : p.allTotal;
    m_bar->setRange(0, 1000);
    // For example, 16384 of 360379 done gives 16384000 / 360379 = 45 thousandths. A zero total
    // shows a full bar, and a done count above the total stops at 1000.
    m_bar->setValue(total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : 1000);
    repaint();
    // Pending paint and other events are handled so the window updates during long work, while
    // clicks and keys stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tjdt::showNow()
{
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitWindowScope::WaitWindowScope()
    : m_window(new Tjdt(QApplication::activeWindow()))
{
    // Closing deletes the window, which nulls every QPointer to it.
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->showNow();
}

WaitWindowScope::~WaitWindowScope()
{
    close();
}

db::CopyProgressReport WaitWindowScope::progressReport(Tjdt::Work work) const
{
    QPointer<Tjdt> window = m_window;
    // The callback holds its own QPointer, so reports that arrive after close are dropped instead
    // of touching a deleted window.
    return [window, work](const db::CopyProgress &p) {
        if (window)
            window->showProgress(work, p);
    };
}

void WaitWindowScope::close()
{
    // A second close, or the destructor after close, does nothing.
    if (!m_window)
        return;
    m_window->close();
    m_window = nullptr;
}

} // namespace core::forms
