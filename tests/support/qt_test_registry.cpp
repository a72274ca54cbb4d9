#include "support/qt_test_registry.h"

#include "support/process_state.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace testsupport {

std::vector<QtTestFactory> &qtTestRegistry()
{
    static std::vector<QtTestFactory> registry;
    return registry;
}

int runQtTests(int argc, char **argv)
{
    // JXC_QTEST_CLASS=Name runs only the classes whose name contains Name, so that single
    // test functions of one class can be named on the command line.
    const QString only = qEnvironmentVariable("JXC_QTEST_CLASS");
    int failed = 0;
    // QtTest marks the process as running tests at its first run and leaves the mark: made
    // before the first class, which would else be taken for having changed the environment.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    for (const QtTestFactory &make : qtTestRegistry()) {
        std::unique_ptr<QObject> test(make());
        if (!only.isEmpty() && !QString::fromLatin1(test->metaObject()->className()).contains(only))
            continue;
        const ProcessState before = ProcessState::now();
        bool passed = QTest::qExec(test.get(), argc, argv) == 0;
        // A class that leaves the process changed fails, as it would fail the classes after it.
        for (const QString &change : ProcessState::now().changesSince(before)) {
            qCritical("FAIL!  : %s left changed: %s", test->metaObject()->className(),
                      qPrintable(change));
            passed = false;
        }
        if (!passed)
            ++failed;
    }
    return failed;
}

} // namespace testsupport
