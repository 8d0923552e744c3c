#pragma once
// A custom HUD file ("CustomHud<n>.bin" in the save folder) as the game reads it: int version
// (3), int resource id of the layout, then x, y and scale (IEEE singles) per present control.
// All little-endian. Also the HUD's layout list resource: int n, n right-handed layout ids,
// int m, m left-handed ones.
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

struct CustomHudControl {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
};

std::string CustomHudFile(std::int32_t resource, std::vector<CustomHudControl> const& controls, std::int32_t version = 3);
std::string HudLayoutListFile(std::vector<std::int32_t> const& rightHanded, std::vector<std::int32_t> const& leftHanded);

} // namespace vntools::gamedata
