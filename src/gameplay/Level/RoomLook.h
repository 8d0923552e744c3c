#pragma once
// What a room's look puts on the screen in a frame: fog colour, range and density, the ambient
// light, the weather box's animation and the sky box's height. Near a portal into a room of
// another look, the camera room's look is blended with the other's (half and half at the portal,
// the camera room's alone 200 units away); a nuke flash pulls the fog toward white.
#include "Scene/Rooms/RoomDescriptor.h"

#include "lumora/video/image/SColor.h"
#include "lumora/video/image/SColorf.h"

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class IVideoDriver;
}

struct RoomLook {
    // Closer than this (squared: 200 units) to a portal, the rooms' looks blend.
    static constexpr float kBlendDistanceSq = 40000.0f;
    static constexpr float kBlendDistance = 200.0f;

    lumora::video::SColor fogColor;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float fogDensity = 0.0f;
    lumora::video::SColorf ambient{0.0f, 0.0f, 0.0f, 0.0f};
    int weatherAnim = 0;
    int skyHeight = 0;

    // The look of a descriptor under a nuke flash: while the flash rises (rate above 0) the fog
    // moves toward white by its level, at most 1.
    static RoomLook FromDescriptor(Structs::RoomDescriptor const& d, float nukeLevel, float nukeRate);
    // The descriptor in force for a camera distanceSq from the closest portal of its room:
    // the camera room's own, or their blend written into blend. other is null without a portal
    // or when the room beyond has no look.
    static Structs::RoomDescriptor const& Choose(Structs::RoomDescriptor const& cameraRoom,
                                                 Structs::RoomDescriptor const* other, float distanceSq,
                                                 Structs::RoomDescriptor& blend);
    // Fog into the driver's first fog parameter set (colour, density, start and end) and the
    // ambient light into the scene manager.
    void Apply(lumora::video::IVideoDriver& driver, lumora::scene::CSceneManager* manager) const;
};
