#pragma once
// The device switches the scene layer reads (high detail, high-end effects, full textures,
// collision materials, texture filtering): the running application's profile (which its
// settings listener gives), or one that a tool or test installs in its place. Main thread only.
#include "Core/DeviceProfile.h"

namespace SceneSettings {

// The profile in force: the installed one, else the application's, else the defaults.
DeviceProfile const& Get();
// Installs a profile in place of the application's; null goes back to the application's.
// The profile must outlive its installation.
void Install(DeviceProfile const* profile);

} // namespace SceneSettings
