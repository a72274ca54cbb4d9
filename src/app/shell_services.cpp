/*
 * Keeps one ShellServices for the whole program, made from the defaults on first use.
 * resetServices overwrites it, dropping every replacement and leaving startupStep empty. The
 * default log writer does nothing without a connection.
 */
#include "app/shell_services.h"

#include "core/data_module.h"
#include "core/operation_log.h"
#include "core/shared_state.h"

namespace app {

namespace {

ShellServices defaults()
{
    ShellServices s;
    s.logOperation = [](const QString &title) {
        core::DataModule &dm = core::dm1();
        if (dm.hasConnection())
            core::LogOperation(dm.connection(), core::shared().OperatorName, title);
    };
    s.checkRight = [](const QString &right, bool showRefusal) {
        return core::dm1().CheckRight(right, showRefusal);
    };
    return s;
}

} // namespace

ShellServices &services()
{
    static ShellServices s = defaults();
    return s;
}

void resetServices()
{
    services() = defaults();
}

} // namespace app
