/*
 * Shows one launcher as a fixed-size modal dialog. The dialog is a white area holding a grid of
 * skin buttons, filled column by column. Each button calls the navigation panel's
 * RunMenuItemIfAllowed with its command id, and the panel keeps the button's enabled state in step
 * with that command. showLauncher keeps the dialog on the stack for the length of exec.
 */
#include "app/launcher_window.h"

#include "app/navigation_panel.h"
#include "app/picture_buttons.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace app {

LauncherWindow::LauncherWindow(const LauncherSpec &spec, NavigationPanel &panel,
                               QWidget *parent)
    : QDialog(parent), m_spec(spec)
{
    setObjectName(spec.className);
    setWindowTitle(spec.caption);
    setFixedSize(400, 314);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *white = new QWidget(this);
    white->setAutoFillBackground(true);
    QPalette pal = white->palette();
    pal.setColor(QPalette::Window, Qt::white);
    white->setPalette(pal);
    outer->addWidget(white);

    // One column for a few buttons, two (left filled first) for more.
    const int count = int(spec.buttons.size());
    // For example, 7 buttons give 2 columns and rows = (7+1)/2 = 4. Index 5 then lands at row 5%4
    // = 1, column 5/4 = 1. With 3 buttons there is 1 column of 3 rows.
    const int columns = count > 4 ? 2 : 1;
    const int rows = (count + columns - 1) / columns;
    auto *grid = new QGridLayout(white);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < count; ++i) {
        const auto &[caption, command] = spec.buttons[size_t(i)];
        auto *button = new SkinButton(caption, white);
        button->setFixedSize(125, 43);
        grid->addWidget(button, i % rows, i / rows, Qt::AlignCenter);
        // The id is copied so that the lambda owns its own string rather than a reference into the
        // spec.
        const QString id = command;
        connect(button, &QAbstractButton::clicked, this,
                [&panel, id] { panel.RunMenuItemIfAllowed(id); });
        panel.followAvailability(button, id);
    }
    // Skins are applied only after every button exists, so all of them are covered.
    SkinNavButtons(this, panel.skins());
}

void showLauncher(const LauncherSpec &spec, NavigationPanel &panel)
{
    // The dialog is a local object, so its destructor runs when exec returns and also when an
    // exception unwinds past it.
    LauncherWindow window(spec, panel);
    window.exec();
}

} // namespace app
