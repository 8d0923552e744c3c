#include "Natives/NativeServices.h"

#include "Natives/GameNativeServices.h"

namespace {
NativeServices* s_services = nullptr;
} // namespace

NativeServices& GetNativeServices()
{
    static GameNativeServices s_game;
    return s_services ? *s_services : s_game;
}

void SetNativeServices(NativeServices* services)
{
    s_services = services;
}
