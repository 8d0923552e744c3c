#pragma once
// The room look of the frame: the camera room's look, blended with the next room's near a
// portal into a room of another look, put on the screen (fog, ambient light, the sky box's
// height, the weather box's animation, the lightmap factor), and the exposure that follows the
// room's brightness into the scene's sun factor. Runs once a frame before the camera-bound
// objects are drawn.
#include "Level/RoomLook.h"
#include "Level/SunGlow.h"

class CustomSceneManager;
class LevelSceneObject;
class World;

class WorldEnvironment {
public:
    WorldEnvironment(World& world, CustomSceneManager& manager);

    // Nothing without a camera room: the look of the last frame stays.
    void UpdateRoomDescriptor();
    void ApplyRoomDescriptor(Structs::RoomDescriptor const& descriptor);
    // The exposure step and the scene's sun factor for a glow of the given strength.
    void UpdateExposure(int dt, float strength);

    Structs::RoomDescriptor const* Current() const { return m_current; }
    RoomLook const& Applied() const { return m_applied; }
    SunGlow m_sun;
    // The camera-bound boxes (optional): the sky box stands at the look's height, the weather
    // box plays the look's animation.
    LevelSceneObject* m_skyBox = nullptr;
    LevelSceneObject* m_weatherBox = nullptr;

private:
    World& m_world;
    CustomSceneManager& m_manager;
    Structs::RoomDescriptor m_blend;
    Structs::RoomDescriptor const* m_current = nullptr;
    RoomLook m_applied;
};
