#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace testsupport {

// Lets several QtTest classes live in one test program: each registers itself with
// JXC_QTEST(Class) and the program's main runs them all.
using QtTestFactory = std::function<QObject *()>;
std::vector<QtTestFactory> &qtTestRegistry();

struct QtTestRegistrar
{
    explicit QtTestRegistrar(QtTestFactory f) { qtTestRegistry().push_back(std::move(f)); }
};

// Runs every registered class; returns the number of failed classes.
int runQtTests(int argc, char **argv);

} // namespace testsupport

#define JXC_QTEST(Class) \
    static testsupport::QtTestRegistrar jxcQtTestRegistrar_##Class([] { return new Class; });
