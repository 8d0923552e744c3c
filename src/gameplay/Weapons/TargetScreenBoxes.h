#pragma once
// Where a target is on the screen when the player's pellets are placed: its chest and legs boxes
// and its head circle, built from a few bones of its skeleton projected each time they are
// asked, so they follow the pose. The skeleton and the camera are given as functions so the boxes
// do not depend on how the scene finds bones or projects points.
#include "World/Objects/GameObject.h"

#include <lumora/core/vector2d.h>

#include <functional>

class Character;

class TargetScreenBoxes {
public:
    using vec3 = GameObject::vec3;
    using vec2 = lumora::core::vector2df;
    // The absolute position of a named bone of the character; false when it has none.
    using BonePosition = std::function<bool(Character const&, char const* bone, vec3& out)>;
    // The screen point of a world point under the active camera.
    using Project = std::function<vec2(vec3 const&)>;

    struct ScreenRect {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        bool valid = false;
        bool Contains(vec2 const& p) const { return valid && p.X >= left && p.X <= right && p.Y >= top && p.Y <= bottom; }
        // The box scaled about its centre.
        ScreenRect Scaled(float factor) const;
    };

    static constexpr float kShoulderOffset = 16.5f;
    static constexpr float kChestDepth = 27.5f;
    static constexpr float kHeadHalfWidth = 15.0f;
    static constexpr float kNearMissRadii = 3.0f;

    TargetScreenBoxes(BonePosition bones, Project project) : m_bones(std::move(bones)), m_project(std::move(project)) {}

    // Valid for a human whose head, upper arms and spine bones exist.
    ScreenRect GetChestScreenRect(Character const& target) const;
    // Valid for a human whose calves, feet and spine bones exist.
    ScreenRect GetLegsScreenRect(Character const& target) const;
    // The point lies on the target's head circle (edge included), as the shooter sees it across
    // the line of fire. A near miss (within three radii) alarms the target.
    bool CheckHeadShotHit(Character const& shooter, Character& target, vec2 const& point) const;

private:
    bool Bone(Character const& c, char const* name, vec3& out) const { return m_bones && m_bones(c, name, out); }
    ScreenRect Around(std::initializer_list<vec3> points) const;

    BonePosition m_bones;
    Project m_project;
};
