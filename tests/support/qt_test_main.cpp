#include "support/qt_test_registry.h"
#include "ui/answer_wait_notice.h"
#include "ui/application_setup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    // A save waits for the server's answer as in the program: read on a thread of its own
    // while the window is served.
    ui::installAnswerWaitNotice();
    return testsupport::runQtTests(argc, argv);
}
