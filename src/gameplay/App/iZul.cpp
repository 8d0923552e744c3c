#include "App/iZul.h"

#include "App/Structs.h"
#include "Data/StringMgr.h"

iZul* iZul::CreateInstance()
{
    // One application for the life of the process; the framework destroys it at exit.
    return new iZul();
}

bool iZul::Init(boost::intrusive_ptr<lumora::IDevice> device)
{
    Application::Init(device);
    TypeLanguage const wanted = GetDeviceLanguage();
    if (GetStringMgr()->SetLanguage(wanted))
        return true;
    if (wanted != LANGUAGE_EN && GetStringMgr()->SetLanguage(LANGUAGE_EN))
        return true;
    FailStartup(GetStringMgr()->LastError());
    return false;
}

Structs::SA_State* iZul::SA_CreateStateData(int type, DataStream& stream)
{
    return Structs::ReadApplicationState(type, stream);
}
