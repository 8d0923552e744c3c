/*
 * Turns a room descriptor's integer words into the fog and ambient values for one frame and hands
 * them to the renderer. Choose yields the descriptor to use, FromDescriptor reads it into a
 * RoomLook, and Apply writes that to the driver and scene manager. Nothing is kept between frames.
 */
#include "Level/RoomLook.h"

#include "Scene/Rooms/SceneRoom.h"

#include "lumora/core/vector2d.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"

#include <algorithm>
#include <cmath>

namespace {

int Word(Structs::RoomDescriptor const& d, int i)
{
    return d.words[static_cast<std::size_t>(i)];
}

// Toward a target by weight w, cut to an integer (a byte for colours).
float Toward(int from, float to, float w)
{
    return static_cast<float>(from) + w * (to - static_cast<float>(from));
}

// Goes through a signed 64-bit integer because converting a negative float straight to unsigned is
// undefined. The mask wraps rather than clamps: 256 becomes 0.
std::uint32_t Byte(float value)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value)) & 0xFFu;
}

float Cut(float value)
{
    return std::trunc(value);
}

} // namespace

RoomLook RoomLook::FromDescriptor(Structs::RoomDescriptor const& d, float nukeLevel, float nukeRate)
{
    // A level above 1 counts as 1, so the fog never overshoots its target. With w = 0.5 a red of
    // 55 becomes 155.
    float const w = nukeRate <= 0.0f ? 0.0f : std::min(nukeLevel, 1.0f);
    RoomLook look;
    // Indexes as the "_wmap" records hold them: 17 red, 16 green, 13 blue, 12 alpha.
    look.fogColor = lumora::video::SColor(Byte(Toward(Word(d, 12), 255.0f, w)), Byte(Toward(Word(d, 17), 255.0f, w)),
                                          Byte(Toward(Word(d, 16), 245.0f, w)), Byte(Toward(Word(d, 13), 235.0f, w)));
    look.fogStart = Cut(Toward(Word(d, 18), 300.0f, w));
    look.fogEnd = Cut(Toward(Word(d, 15), 10000.0f, w));
    look.fogDensity = static_cast<float>(Word(d, 14)) * 0.01f;
    auto const channel = [&](int i) { return static_cast<float>(Word(d, i) & 0xFF) / 255.0f; };
    look.ambient = lumora::video::SColorf(channel(3), channel(2), channel(1), channel(0));
    look.weatherAnim = Word(d, 21);
    look.skyHeight = Word(d, 20);
    return look;
}

Structs::RoomDescriptor const& RoomLook::Choose(Structs::RoomDescriptor const& cameraRoom,
                                                Structs::RoomDescriptor const* other, float distanceSq,
                                                Structs::RoomDescriptor& blend)
{
    // The negated comparison also sends a NaN distance to the camera room's own descriptor. Equal
    // words need no blending.
    if (!other || !(distanceSq < kBlendDistanceSq) || other->words == cameraRoom.words)
        return cameraRoom;
    // The camera room's share: 0.5 at the portal, 0.75 at 100 units, nearing 1 at 200, so nothing
    // jumps where blending stops.
    float const x = std::sqrt(std::max(distanceSq, 0.0f)) * 0.5f / kBlendDistance + 0.5f;
    blend = cameraRoom;
    SceneRoom::InterpolateDescriptor(blend, cameraRoom, *other, x);
    return blend;
}

void RoomLook::Apply(lumora::video::IVideoDriver& driver, lumora::scene::CSceneManager* manager) const
{
    if (lumora::video::CGlobalMaterialParameterManager* globals = driver.getGlobalMaterialParameterManager()) {
        unsigned short const first = driver.getFirstFogParameterId();
        // 0xFFFF means the driver has no fog parameters; otherwise the three ids are consecutive.
        if (first != 0xFFFF) {
            globals->setParameter(first, 0u, fogColor);
            globals->setParameter(static_cast<unsigned short>(first + 1), 0u, fogDensity);
            globals->setParameter(static_cast<unsigned short>(first + 2), 0u,
                                  lumora::core::vector2d<float>(fogStart, fogEnd));
        }
    }
    if (manager)
        manager->setAmbientLight(ambient);
}
