// The program's entry: the framework's main asks for the application object here.
#include "App/iZul.h"
#include "GameStart.h"

#include "vnf/console/Console.h"

#include <cstdlib>
#include <cstring>

vnf::App* NewApp(int argc, char** argv)
{
    // VN_CONSOLE=1 switches the console's output on: the start-up and frame trace, diagnostics.
    if (char const* console = std::getenv("VN_CONSOLE"); console && std::strcmp(console, "1") == 0)
        vnf::Console::SetOutputDebugString(true);
    GameStart::Install();
    return iZul::CreateInstance();
}
