// The program's entry: the framework's main asks for the application object here.
#include "App/iZul.h"
#include "GameStart.h"

vnf::App* NewApp(int argc, char** argv)
{
    GameStart::Install();
    return iZul::CreateInstance();
}
