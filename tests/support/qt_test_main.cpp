#include "support/qt_test_registry.h"
#include "ui/application_setup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    return testsupport::runQtTests(argc, argv);
}
