#include "support/qt_test_registry.h"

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
    for (const QtTestFactory &make : qtTestRegistry()) {
        std::unique_ptr<QObject> test(make());
        if (!only.isEmpty() && !QString::fromLatin1(test->metaObject()->className()).contains(only))
            continue;
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
    }
    return failed;
}

} // namespace testsupport
