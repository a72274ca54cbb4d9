#pragma once

#include <QString>

#include <memory>

namespace app {

class MainWindow;

// The program's start-up: reads the resource library from the working folder, creates the
// main window with the splash window on screen meanwhile, and shows the main window, whose
// one-shot timer then runs the start-up step.
class Program
{
public:
    // `workingFolder` is where "Resuorce.dll" is looked for (the current directory when
    // empty).
    explicit Program(const QString &workingFolder = QString());
    ~Program();

    // False when the resource library fails: the fatal message has been shown and nothing
    // else was created (no window, no database); the program then ends.
    bool start();

    MainWindow *mainWindow() const { return m_main.get(); }
    // Whether the splash window was on screen during start-up (and gone before the main
    // window showed).
    bool splashShown() const { return m_splashShown; }

private:
    QString m_folder;
    std::unique_ptr<MainWindow> m_main;
    bool m_splashShown = false;
};

// The program's entry: `jxc` runs the program; `jxc --screenshots DIR` starts it without
// touching any database, writes pictures of the main window and its pages to DIR and ends.
int ProgramMain(int argc, char **argv);

} // namespace app
