#pragma once
// The radar's geometry and its table of 26 blips: 0 to 5 allies, 6 to 11 enemies, 12 to 17
// friendly devices, 18 to 23 enemy devices, 24 the allied VIP, 25 the enemy VIP. A blip sits
// in [0, 1] x [0, 1] with the player at the centre and ahead up; the rim is 2500 world units
// away. Directions are degrees in [0, 360] from where the camera faces.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector3d.h"

#include <array>
#include <functional>

class GameObject;

class HudRadar {
public:
    using vec3 = lumora::core::vector3df;
    static constexpr int kBlips = 26;
    static constexpr float kRangeSq = 625.0f;
    enum Kind { kAlly = 0, kEnemy = 6, kAllyDevice = 12, kEnemyDevice = 18, kAllyVip = 24, kEnemyVip = 25 };

    struct Blip {
        GameObject const* object = nullptr;
        float x = 0.5f, y = 0.5f;
        float life = 0.0f;
        float rotation = 0.0f;
        int vipTimer = 0;
        bool active = false, seen = false, frozen = false;
        vec3 lastKnown{0, 0, 0};
    };

    // The signed shortest angle from one heading to another (radians), in degrees brought into
    // [0, 360].
    static float RelativeDegrees(float from, float to);
    // The heading of a camera orientation (x, y, z, w) on the ground plane.
    static float CameraHeading(float qx, float qy, float qz, float qw);
    // The heading of a camera on the ground plane from its view matrix.
    static float ViewHeading(lumora::core::matrix4 const& view);
    // The heading of a point seen from the player.
    static float PointHeading(vec3 const& player, vec3 const& point);
    // The elevation of a point seen from the camera.
    static float Elevation(vec3 const& from, vec3 const& to);
    // Radar position of a point at the squared distance and direction (degrees); beyond the range
    // (rangeSq -1: the radar's own) false unless clamped to the rim.
    static bool Position(float distanceSq, float directionDeg, bool clampToEdge, float rangeSq, float& x, float& y);
    // The object's yaw relative to the player's, degrees.
    static float Rotation(float objectYaw, float playerYaw);

    // Adds or refreshes the object's blip in its kind's range; false when the range is full.
    bool Add(GameObject const* object, Kind kind, float x, float y, float rotation);
    // Frees every blip (as a level start, a checkpoint reload and the jammer do).
    void Clear();
    // A new frame: no blip has been reported yet.
    void BeginFrame();
    // After this frame's reports: a blip no longer reported stays at its object's last position
    // and fades by int(dt / 10) a frame until it goes; blips showing a last position are placed
    // again from it (`replace`); a reported VIP's timer runs down from 10 s and restarts.
    void UpdateBlips(int dt, std::function<vec3(GameObject const*)> const& positionOf,
                     std::function<void(Blip&)> const& replace);
    Blip& Get(int i) { return m_blips[static_cast<std::size_t>(i)]; }

private:
    std::array<Blip, kBlips> m_blips{};
};
