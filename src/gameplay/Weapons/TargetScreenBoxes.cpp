/*
 * Projects a few points of a target and answers whether a screen point meets its chest, legs or
 * head. The chest and legs methods gather bones and let Around enclose their projections; the head
 * test measures a projected radius instead. When the target is not human, or a needed bone or the
 * projection is missing, the box is invalid and contains no point.
 */
#include "Weapons/TargetScreenBoxes.h"

#include "Characters/Character.h"

#include <algorithm>

TargetScreenBoxes::ScreenRect TargetScreenBoxes::ScreenRect::Scaled(float factor) const
{
    // The box (10, 20, 30, 60) with factor 3 keeps its centre (20, 40) and becomes (-10, -20, 50,
    // 100).
    float const cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    float const hw = (right - left) / 2.0f * factor, hh = (bottom - top) / 2.0f * factor;
    return {cx - hw, cy - hh, cx + hw, cy + hh, valid};
}

TargetScreenBoxes::ScreenRect TargetScreenBoxes::Around(std::initializer_list<vec3> points) const
{
    ScreenRect r;
    for (vec3 const& p : points) {
        vec2 const s = m_project(p);
        // The first point seeds the box; growing it from the default zeros would stretch it to the
        // screen origin.
        if (!r.valid) {
            r = {s.X, s.Y, s.X, s.Y, true};
            continue;
        }
        r.left = std::min(r.left, s.X);
        r.right = std::max(r.right, s.X);
        r.top = std::min(r.top, s.Y);
        r.bottom = std::max(r.bottom, s.Y);
    }
    return r;
}

TargetScreenBoxes::ScreenRect TargetScreenBoxes::GetChestScreenRect(Character const& t) const
{
    vec3 head, right, left, spine;
    if (!t.IsHuman() || !m_project || !Bone(t, "Bip01_Head", head) || !Bone(t, "Bip01_R_UpperArm", right) ||
        !Bone(t, "Bip01_L_UpperArm", left) || !Bone(t, "Bip01_Spine", spine))
        return {};
    vec3 u = right - left;
    if (u.getLengthSQ() > 0.0f)
        u.normalize();
    // The upper arms are pushed outward along the shoulder line, and the spine gets a point ahead
    // and one behind, so the box keeps some width when the target is seen from the side.
    vec3 const w = u * kShoulderOffset;
    vec3 f = t.GetDirection();
    if (f.getLengthSQ() > 0.0f)
        f.normalize();
    f *= kChestDepth;
    return Around({head, right + w, left - w, spine, spine + f, spine - f});
}

TargetScreenBoxes::ScreenRect TargetScreenBoxes::GetLegsScreenRect(Character const& t) const
{
    vec3 spine, rightFoot, leftFoot, rightCalf, leftCalf;
    if (!t.IsHuman() || !m_project || !Bone(t, "Bip01_Spine", spine) || !Bone(t, "Bip01_R_Foot", rightFoot) ||
        !Bone(t, "Bip01_L_Foot", leftFoot) || !Bone(t, "Bip01_R_Calf", rightCalf) || !Bone(t, "Bip01_L_Calf", leftCalf))
        return {};
    return Around({spine, rightFoot, leftFoot, rightCalf, leftCalf});
}

bool TargetScreenBoxes::CheckHeadShotHit(Character const& shooter, Character& target, vec2 const& point) const
{
    if (!target.IsHuman() || !m_project)
        return false;
    vec3 const t = target.GetHeadPosition();
    vec3 const d = t - shooter.GetHeadPosition();
    // This is the level offset turned a quarter: (3, y, 4) gives (4, 0, -3), at right angles to
    // the line between the heads. Projecting a point 15 units along it yields the head's radius on
    // the screen.
    vec3 v(d.Z, 0.0f, -d.X);
    if (v.getLengthSQ() > 0.0f)
        v.normalize();
    vec2 const c = m_project(t);
    vec2 const s = m_project(t + v * kHeadHalfWidth);
    float const r = (s - c).getLength();
    float const distance = (point - c).getLength();
    if (distance <= r)
        return true;
    // With a radius of 10, a point more than 10 and up to 30 from the centre alarms the target
    // without hitting.
    if (distance <= kNearMissRadii * r)
        target.SetAlarmed(true);
    return false;
}
