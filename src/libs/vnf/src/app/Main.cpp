// The process sequence: globals, the game's application object, start-up, run, tear-down.
#include "vnf/app/App.h"
#include "vnf/app/Globals.h"

namespace vnf {

int Main(int argc, char** argv)
{
    Globals* globals = init();
    globals->argc = argc;
    globals->argv = argv;

    int code = 1; // start-up failed unless the application ran
    App* app = NewApp(argc, argv);
    if (app && app->MyInit()) {
        app->Run();
        code = app->GetExitCode();
        app->Destroy();
    }
    DestroyGlobals();
    return code;
}

} // namespace vnf
