#include "app/program.h"
#include "app/shell_services.h"

int main(int argc, char *argv[])
{
    // The start-up step (connection, account set, login) is set here, as
    // app::services().startupStep, before the program starts.
    return app::ProgramMain(argc, argv);
}
