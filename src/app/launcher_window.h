#pragma once

#include "app/launcher_table.h"

#include <QDialog>

namespace app {

class NavigationPanel;

// A sub-menu window of the navigation panel: a white panel of bitmap buttons, each firing
// its command item through the panel's RunMenuItemIfAllowed. It stays open after the
// fired window closes and holds no state.
class LauncherWindow : public QDialog
{
    Q_OBJECT
public:
    LauncherWindow(const LauncherSpec &spec, NavigationPanel &panel, QWidget *parent = nullptr);

    const LauncherSpec &spec() const { return m_spec; }

private:
    const LauncherSpec &m_spec;
};

// Creates the launcher, shows it modally and frees it, also when an error escapes.
void showLauncher(const LauncherSpec &spec, NavigationPanel &panel);

} // namespace app
