#pragma once

#include <QApplication>

#include <functional>

namespace ui {

// The program's application. An error that a window's handler lets through (the database
// gone away under a click, say) is shown in the program's error box and the program goes on:
// otherwise it would end at once, and every open window's unsaved work with it.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Runs an event's delivery; an error it throws is shown and the event counts as not
    // handled.
    static bool deliverShowingErrors(const std::function<bool()> &deliver);
};

// What every run of the program sets up on its application before the first window:
// the Chinese (China) locale and Qt's own Simplified Chinese texts, so that standard
// buttons, file dialogs, calendars and the print preview speak Chinese, and the keyboard
// flow (ui/keyboard_flow.h). The window tests set up their application the same way.
void setUpApplication(QApplication &app);

// Whether Qt's Chinese texts were found and loaded.
bool qtChineseLoaded();

} // namespace ui
