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
    int failed = 0;
    for (const QtTestFactory &make : qtTestRegistry()) {
        std::unique_ptr<QObject> test(make());
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
    }
    return failed;
}

} // namespace testsupport
