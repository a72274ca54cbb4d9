#pragma once

#include <QWidget>

class QLabel;

namespace app {

// The splash window (Tface): the splash picture with the program's name and version,
// on screen while the start-up creates the windows.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }

private:
    QLabel *m_name = nullptr;
};

} // namespace app
