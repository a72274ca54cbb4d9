#include "app/main_window.h"

namespace app {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("进销存"));
    resize(1024, 700);
}

} // namespace app
