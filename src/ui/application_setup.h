#pragma once

class QApplication;

namespace ui {

// What every run of the program sets up on its application before the first window:
// the Chinese (China) locale and Qt's own Simplified Chinese texts, so that standard
// buttons, file dialogs, calendars and the print preview speak Chinese, and the keyboard
// flow (ui/keyboard_flow.h). The window tests set up their application the same way.
void setUpApplication(QApplication &app);

// Whether Qt's Chinese texts were found and loaded.
bool qtChineseLoaded();

} // namespace ui
