/*
 * Chooses afresh on each call which device profile the scene layer reads, so a newly installed one
 * takes effect at the next Get.
 */
#include "Scene/Manager/SceneSettings.h"

#include "Data/SettingsListener.h"

#include <optional>

namespace {
DeviceProfile const* g_installed = nullptr;
}

namespace SceneSettings {

DeviceProfile const& Get()
{
    if (g_installed)
        return *g_installed;
    if (std::optional<DeviceProfile const*> running = SettingsListener::Ask<DeviceProfile const*>(
            [](SettingsListener const& l) { return l.RunningDeviceProfile(); }))
        return **running;
    // Built on the first call that finds neither profile, then kept so the returned reference
    // stays valid.
    static DeviceProfile const defaults;
    return defaults;
}

void Install(DeviceProfile const* profile)
{
    g_installed = profile;
}

} // namespace SceneSettings
