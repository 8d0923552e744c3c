/*
 * Writes two small HUD files through LevelWriter: the placement of custom controls and the lists
 * of layout ids per hand.
 */
#include "vntools/CustomHudFile.h"

#include "vntools/LevelFile.h"

#include <bit>

namespace vntools::gamedata {

std::string CustomHudFile(std::int32_t resource, std::vector<CustomHudControl> const& controls, std::int32_t version)
{
    LevelWriter w;
    w.Int(version).Int(resource);
    // No count is written: the controls run to the end of the data, twelve bytes each.
    for (CustomHudControl const& c : controls)
        w.Int(std::bit_cast<std::int32_t>(c.x)).Int(std::bit_cast<std::int32_t>(c.y)).Int(std::bit_cast<std::int32_t>(c.scale));
    return w.Data();
}

std::string HudLayoutListFile(std::vector<std::int32_t> const& rightHanded, std::vector<std::int32_t> const& leftHanded)
{
    LevelWriter w;
    // Right-handed ids come first; each half has its own count.
    for (auto const* half : {&rightHanded, &leftHanded}) {
        w.Int(static_cast<std::int32_t>(half->size()));
        for (std::int32_t id : *half)
            w.Int(id);
    }
    return w.Data();
}

} // namespace vntools::gamedata
