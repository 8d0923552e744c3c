// The program's entry: the framework's main asks for the application object here.
#include "App/iZul.h"

vnf::App* NewApp(int argc, char** argv)
{
    return iZul::CreateInstance();
}
