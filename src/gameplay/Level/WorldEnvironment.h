#pragma once
// The room look of the frame: the camera room's look, blended with the next room's near a
// portal into a room of another look, put on the screen (fog, ambient light, the sky box's
// height, the weather box's animation, the lightmap factor), and the exposure that follows the
// room's brightness into the scene's sun factor. Runs once a frame before the camera-bound
// objects are drawn.
#include "Level/RoomLook.h"
#include "Level/SunGlow.h"

#include "lumora/core/triangle3d.h"

#include <functional>

class CustomSceneManager;
namespace lumora::scene {
class ISceneNode;
}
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
    // The sun glow around the camera: whether the sun is hidden (tested every eighth world
    // frame, the last occluding triangle first), how much the screen edge leaves of it, the
    // glow's size and grey, the lens flare, and the scene's sun factor with the exposure.
    // Nothing without a sun glow root and a camera.
    void UpdateSunGlow(int dt);

    // The sun glow's nodes: its root (at the camera), "sunGlow" and "lensFlare" below it.
    lumora::scene::ISceneNode* m_sunRoot = nullptr;
    lumora::scene::ISceneNode* m_sunGlowNode = nullptr;
    lumora::scene::ISceneNode* m_lensFlareNode = nullptr;
    // The world's ray through its rooms: true on a hit, with the triangle hit.
    std::function<bool(lumora::core::vector3df const& start, lumora::core::vector3df const& ray,
                       lumora::core::triangle3df& hit)>
        m_castRay;
    // The screen the sun fades at the edge of (the game's logical screen).
    int m_screenWidth = 1024;
    int m_screenHeight = 600;
    float Strength() const { return m_strength; }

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
    float m_strength = 0.0f;
};
