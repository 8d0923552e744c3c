#pragma once
// How the HUD sees the targets of aiming: their screen boxes and points in viewport pixels, the
// skeleton points the shot boxes are built from, and which enemies the player sees. The default
// asks the world's scene and the player's perception; a view of its own (a test's camera, a
// second display) overrides what it needs.
#include "Hud/Controls/HUDControl.h"

#include "lumora/core/vector3d.h"

#include <vector>

class Character;
class GameObject;
class World;

class HudTargetView {
public:
    using Vec = HUDControl::Vec;
    using vec3 = lumora::core::vector3df;
    static constexpr int kVisibleEnemySlots = 24;

    virtual ~HudTargetView() = default;

    void SetWorld(World* world) { m_world = world; }

    // The object's screen bounding box; false when it has none.
    virtual bool ScreenBox(GameObject const& object, HudBox& box) const;
    // A world point on the screen; false when it does not project.
    virtual bool ScreenPoint(vec3 const& world, Vec& out) const;
    // The absolute position of a named bone; false when the model has none.
    virtual bool Bone(Character const& character, char const* bone, vec3& out) const;
    // The viewer's sight along d from the point: true when clear; otherwise the object that
    // blocked it (null for the level's walls).
    virtual bool LineOfSight(Character& viewer, GameObject& target, vec3 const& from, vec3 const& d,
                             GameObject*& blocker) const;
    // Nothing of the level stands between the active camera and the object's place (no camera:
    // nothing to test from, so false).
    virtual bool ClearFromCamera(GameObject const& object) const;
    // The objects of the character's room, in the room's order (none without a room).
    virtual std::vector<GameObject*> RoomObjects(Character const& character) const;
    // The active camera's view direction (unit length) and field of view in radians; false
    // without a camera.
    virtual bool CameraLook(vec3& direction, float& fov) const;
    // The scene's camera blends have finished: the position's, and the field of view's (both
    // without a scene).
    virtual bool CameraBlendDone() const;
    virtual bool FovBlendDone() const;
    // The living enemies the player sees, in its perception's slot order.
    virtual std::vector<GameObject*> VisibleEnemies(Character const& player) const;
    // The character's knees (right, then left); false unless its model has both.
    virtual bool Knees(Character const& character, vec3& right, vec3& left) const;
    // The viewer sees the object (by default: it is one of the enemies he sees).
    virtual bool Sees(Character const& viewer, GameObject const& object) const;
    // How many of the target's body points the viewer sees (his perception's count).
    virtual int SeenPoints(Character const& viewer, GameObject const& target) const;
    // The characters of the level, in the level's order.
    virtual std::vector<Character*> Characters() const;
    // The character's enemies and allies as the level lists them (by faction; in a match, where
    // the teams decide, the characters of the other teams and of its own). Without a level, the
    // characters split by the character's own rule.
    virtual std::vector<Character*> Enemies(Character& character) const;
    virtual std::vector<Character*> Allies(Character& character) const;
    // The camera's heading on the ground plane (radians, as the radar measures it): by default
    // the scene's final camera's, the player's without one.
    virtual float CameraHeading(Character const& player) const;
    // How far the camera's recoil lifts the aim this frame, in HUD units: the player's arms'
    // camera recoil over the camera's field of view; 0 without arms or a camera.
    virtual float RecoilOffset(Character const& player) const;

private:
    std::vector<Character*> Side(Character& character, bool enemies) const;

    World* m_world = nullptr;
};
