#include "Scene/Manager/SceneSettings.h"

#include "App/Application.h"

namespace {
DeviceProfile const* g_installed = nullptr;
}

namespace SceneSettings {

DeviceProfile const& Get()
{
    if (g_installed)
        return *g_installed;
    if (Application::s_instance)
        return Application::s_instance->GetDeviceProfile();
    static DeviceProfile const defaults;
    return defaults;
}

void Install(DeviceProfile const* profile)
{
    g_installed = profile;
}

} // namespace SceneSettings
