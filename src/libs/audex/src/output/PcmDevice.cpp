/*
 * Chooses the device the driver plays on: the installed factory's, or else an AlsaPcmDevice for
 * the stored name. Both settings are read at creation, so a later change leaves existing devices
 * alone.
 */
#include "audex/output/PcmDevice.h"

#include <atomic>
#include <cstring>

#include "audex/core/AudexNew.h"
#include "audex/output/AlsaPcmDevice.h"
#include "vnf/thread/Mutex.h"

namespace audex {
namespace {
vnf::Mutex gSettingsMutex;
char gDeviceName[128] = "default";
PcmDeviceFactory gFactory = nullptr;
void* gFactoryUser = nullptr;
} // namespace

// Accepts either sign: -5 and 5 give the same text.
char const* PcmDevice::StrError(int error) { return std::strerror(error < 0 ? -error : error); }

void SetPcmDeviceFactory(PcmDeviceFactory factory, void* user)
{
    vnf::LockGuard<vnf::Mutex> lock(gSettingsMutex);
    gFactory = factory;
    gFactoryUser = user;
}

PcmDevice* CreatePcmDevice()
{
    PcmDeviceFactory factory;
    void* user;
    char name[128];
    {
        // Copies the settings so that the factory runs without the lock and may itself call the
        // setters.
        vnf::LockGuard<vnf::Mutex> lock(gSettingsMutex);
        factory = gFactory;
        user = gFactoryUser;
        std::memcpy(name, gDeviceName, sizeof name);
    }
    if (factory)
        return factory(user);
    return New<AlsaPcmDevice>(name);
}

void SetOutputDeviceName(char const* name)
{
    vnf::LockGuard<vnf::Mutex> lock(gSettingsMutex);
    std::strncpy(gDeviceName, name && *name ? name : "default", sizeof gDeviceName - 1);
    // strncpy adds no terminator when the name fills the space; longer names are cut to 127
    // characters.
    gDeviceName[sizeof gDeviceName - 1] = '\0';
}

char const* GetOutputDeviceName()
{
    // Only the game thread changes the name, before the engine starts.
    return gDeviceName;
}

} // namespace audex
