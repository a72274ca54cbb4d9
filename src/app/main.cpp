#include "app/program.h"
#include "app/shell_services.h"
#include "system/forms/startup_step.h"

int main(int argc, char *argv[])
{
    // Connection, account set and operator login, run once by the main window's timer.
    app::services().startupStep = [] { return core::forms::runStartupStep(); };
    return app::ProgramMain(argc, argv);
}
