/*
 * Scatters pellets around the aim point and turns a screen point into hits. PelletPoint makes such
 * a point; Resolve tests it against each target's projected head, chest and legs and writes the
 * hits to the caller's array. Targets must come sorted nearest first, since the walk stops once
 * the array is full.
 */
#include "Weapons/PelletRoll.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MathConstants.h"

#include <cmath>

namespace {

constexpr float kChestNearMiss = 3.0f;
constexpr float kLegsNearMiss = 4.0f;

} // namespace

PelletRoll::vec2 PelletRoll::PelletPoint(vec2 const& aim, float coneRadius, CharacterContext& context)
{
    // The length is drawn, not the area, so pellets crowd the centre: draws of 250 and 450 with
    // radius 40 give length 20 at 90 degrees.
    float const length = static_cast<float>(context.Rand() % 100) / 100.0f * coneRadius;
    float const angle = static_cast<float>(context.Rand() % 360) * kDegToRad;
    return {aim.X + length * std::cos(angle), aim.Y + length * std::sin(angle)};
}

int PelletRoll::Resolve(TargetScreenBoxes const& boxes, Character& shooter, std::vector<Character*> const& targets,
                        float maxRange, vec2 const& point, CharacterShot::Hit* out, int capacity)
{
    int n = 0;
    for (Character* target : targets) {
        // A null entry ends the walk just as a full array does; targets after it are neither hit
        // nor alarmed.
        if (!target || n >= capacity)
            break;
        if (maxRange > 0.0f && shooter.GetPosition().getDistanceFrom(target->GetPosition()) > maxRange)
            continue;
        TargetScreenBoxes::ScreenRect const chest = boxes.GetChestScreenRect(*target);
        TargetScreenBoxes::ScreenRect const legs = boxes.GetLegsScreenRect(*target);
        int part = CharacterShot::PART_NONE;
        // The head is tested first, so it wins where the shapes overlap. The call may also alarm
        // the target on a near miss, even when the chest is then hit.
        if (boxes.CheckHeadShotHit(shooter, *target, point))
            part = CharacterShot::PART_HEAD;
        else if (!chest.valid || chest.Contains(point))
            part = CharacterShot::PART_CHEST;
        else if (legs.Contains(point))
            part = CharacterShot::PART_LEGS;
        if (part != CharacterShot::PART_NONE) {
            out[n++] = {target, part};
            continue;
        }
        // A bullet passing close by is heard and alarms.
        if (chest.Scaled(kChestNearMiss).Contains(point) || legs.Scaled(kLegsNearMiss).Contains(point)) {
            target->ReceivedCloseBullet(&shooter);
            target->SetAlarmed(true);
        }
    }
    return n;
}
