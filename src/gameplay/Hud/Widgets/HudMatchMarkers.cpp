/*
 * Turns a snapshot of the match into a complete list of overlay markers, built afresh on each
 * call. Build takes one branch by mode and passes its candidates through a local helper that drops
 * absent objects and tags past the limit. The two ownership helpers decide whether a flag's marker
 * is visible and whether the player holds it. Nothing is remembered between calls, so a caller can
 * compare two plans by value to see whether anything changed.
 */
#include "Hud/Widgets/HudMatchMarkers.h"

#include "World/Objects/GameObject.h"

namespace {

// These numbers must agree with HudMatchScore::Mode, where 6 and 8 are the two bomb modes.
enum Mode { kCaptureTheFlag = 2, kKingOfTheHill = 3, kConquest = 4, kSabotage = 5, kBomb = 6, kTimedDefuse = 8 };
enum Type { kBombSite = 0, kBombType = 1, kFirstFlag = 2, kSecondFlag = 3, kHillFlag = 4, kDeviceAttack = 6, kDeviceDefend = 7 };
enum Text {
    kDefendBomb = 131218,
    kDefuseBomb = 131219,
    kTakeBomb = 131220,
    kPlantBomb = 131221,
    kCaptureFlag = 131222,
    kProtectFlag = 131223,
    kDevice = 131225,
    kCaptureZone = 131227,
    kHoldZone = 131228,
    kContestedZone = 131229,
};

} // namespace

bool HudMatchMarkers::CarriedBy(GameObject const* object, GameObject const* player)
{
    // Both null checks matter: without them an unowned object and a null player would compare
    // equal and count as carried.
    return object && player && object->GetOwner() == player;
}

bool HudMatchMarkers::FlagMarkerShown(GameObject const* flag)
{
    GameObject const* owner = flag ? flag->GetOwner() : nullptr;
    // An owner that is not a character does not hide the flag. The marker stays in the plan with
    // shown false, so its tag remains reserved.
    return flag && (flag->m_flags & GameObject::ACTIVE) && !(owner && owner->IsCharacter());
}

HudMatchMarkers::Plan HudMatchMarkers::Build(Situation const& s)
{
    Plan plan;
    if (s.hostAlone)
        return plan;
    // Set before the switch, so an unknown mode yields an active plan without markers, unlike a
    // lone host's inactive one.
    plan.active = true;
    // Tags run from 0 to 4. A null target leaves a gap rather than shifting the rest: with the
    // second of three sites missing, tags 0 and 2 are used.
    auto add = [&](int tag, GameObject* target, int type, int text, bool shown = true) {
        if (target && tag < kMaxMarkers)
            plan.markers.push_back({tag, target, type, text, shown});
    };
    bool const firstTeam = s.team == 0;
    switch (s.mode) {
    case kTimedDefuse:
        add(0, s.bomb, kBombType, firstTeam ? kDefendBomb : kDefuseBomb);
        break;
    case kBomb: {
        GameObject const* owner = s.pickableBomb ? s.pickableBomb->GetOwner() : nullptr;
        // The order of tests separates three cases: held by a character, owned by some other
        // object, and unowned. A null bomb ends in the last, where add drops it.
        if (owner && owner->IsCharacter()) {
            for (std::size_t i = 0; i < s.bombSites.size(); ++i)
                add(static_cast<int>(i), s.bombSites[i], kBombSite, kPlantBomb);
            plan.bombCarried = owner == s.player;
        } else if (owner) {
            add(0, s.pickableBomb, kBombType, firstTeam ? kDefendBomb : kDefuseBomb);
        } else {
            add(0, s.pickableBomb, kBombType, firstTeam ? kDefuseBomb : kTakeBomb);
        }
        break;
    }
    case kCaptureTheFlag:
        plan.flagMode = true;
        add(0, s.flags[0], kFirstFlag, firstTeam ? kProtectFlag : kCaptureFlag, FlagMarkerShown(s.flags[0]));
        // Compares with team 1 rather than negating firstTeam, so a player without a team (-1)
        // sees both flags as ones to capture.
        add(1, s.flags[1], kSecondFlag, s.team == 1 ? kProtectFlag : kCaptureFlag, FlagMarkerShown(s.flags[1]));
        plan.flagCarried = CarriedBy(s.flags[0], s.player) || CarriedBy(s.flags[1], s.player);
        break;
    case kKingOfTheHill:
        plan.flagMode = true;
        add(0, s.hillFlag, kHillFlag, kCaptureFlag, FlagMarkerShown(s.hillFlag));
        plan.flagCarried = CarriedBy(s.hillFlag, s.player);
        break;
    case kSabotage:
        if (firstTeam)
            add(0, s.device, kDeviceAttack, kDevice);
        else
            add(0, s.device, kDeviceDefend, kDevice + 1);
        break;
    case kConquest:
        for (std::size_t i = 0; i < s.zones.size(); ++i) {
            Zone const& z = s.zones[i];
            int type = 0, text = kCaptureZone;
            if (z.contested) {
                type = z.owner == 0 ? 11 : z.owner == 1 ? 12 : 13;
                text = kContestedZone;
            } else if (z.owner == 0) {
                type = 8;
                text = firstTeam ? kHoldZone : kCaptureZone;
            } else if (z.owner == 1) {
                type = 9;
                text = s.team == 1 ? kHoldZone : kCaptureZone;
            } else {
                type = 10;
            }
            // Each zone owns six consecutive types, 8 to 13 for zone 0. Zone 2 held by team 0
            // gives 8 + 12 = 20. HudMatchScore::ConquestMarker uses the same numbers, so change
            // both together.
            add(static_cast<int>(i), z.object, type + 6 * static_cast<int>(i), text);
        }
        break;
    default:
        break;
    }
    return plan;
}
