#pragma once

#include "system/system_config.h"

#include <QMainWindow>
#include <QTimer>

class QLabel;

namespace app {

class CommandSet;
class NavigationPanel;

// The main window (Tmainform): maximised, the navigation panel filling it and the
// four-panel status bar at its bottom. It owns the command set, whose menu bar and tool
// bar are never shown. Once shown, its one-shot timer runs the start-up step; closing it
// asks first.
class MainWindow : public QMainWindow, public core::StatusBarTarget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    CommandSet &commands() const { return *m_commands; }
    NavigationPanel *navigation() const { return m_navigation; }
    // Status panel 0 to 3.
    QLabel *statusPanel(int index) const;

    // RefreshStatusBar writes here: caption, the four panels and the company label.
    void showStatus(const core::StatusBarTexts &texts) override;

    // Whether the start-up step has run (it runs once, on the timer's first tick).
    bool startupStepRan() const { return m_startupRan; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runStartupStep();

    CommandSet *m_commands = nullptr;
    NavigationPanel *m_navigation = nullptr;
    QList<QLabel *> m_panels;
    QTimer m_timer;
    bool m_startupRan = false;
};

} // namespace app
