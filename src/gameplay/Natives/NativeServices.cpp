#include "Natives/NativeServices.h"

namespace {
NativeServices s_inert;
NativeServices* s_services = nullptr;
} // namespace

NativeServices& GetNativeServices()
{
    return s_services ? *s_services : s_inert;
}

void SetNativeServices(NativeServices* services)
{
    s_services = services;
}
