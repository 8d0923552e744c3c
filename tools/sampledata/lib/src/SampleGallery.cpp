#include "vntools/SampleGallery.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"
#include "vntools/SampleMission.h"

#include <map>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string GalleryMachine()
{
    namespace sm = gd::sm;
    // The conditions the gallery asks, by the game's numbers.
    constexpr std::int32_t kScriptValue = 11, kTargetReloading = 32, kTargetInSight = 33, kTargetSwitching = 34,
                           kInZone = 37, kInMatch = 63, kIsServer = 68, kTargetWalking = 105, kTargetRunning = 106,
                           kTargetCrouched = 206, kRailMode = 207, kUserIsOtherCharacter = 232, kUserIsPlayer = 233,
                           kPlayerTurnedAbs = 327, kTargetAmmo = 331;
    // Stepping out, or a soldier stepping in, ends the string.
    std::vector<std::int32_t> const stepsOut = {sm::Not, kInZone, kGalleryLeft};
    std::vector<std::int32_t> const soldierIn = {kUserIsOtherCharacter, kGalleryLeft};
    std::map<std::int32_t, gd::MachineState> states;
    // The last to enter the player; the lane runs on this device, outside a match, on foot.
    states.emplace(kGalleryWaits,
                   gd::ObjectState(9,
                                   {{sm::And, kInZone, sm::And, kUserIsPlayer, sm::And, kIsServer, sm::And, sm::Not,
                                     kInMatch, sm::And, sm::Not, kRailMode, sm::And, sm::Not, kTargetWalking, sm::Not,
                                     kTargetRunning, kGallerySweep}},
                                   gd::ObjectStateFields()));
    // He looks along the lane, his view turned from where it was as he stepped in.
    states.emplace(kGallerySweep,
                   gd::ObjectState(9, {stepsOut, soldierIn, {sm::Greater, kPlayerTurnedAbs, sm::Literal(kGallerySweepDegrees), kGalleryOpen}},
                                   Step(ObjectOp::PLAYER_ARMS_ROTATION_CHECK, 1)));
    states.emplace(kGalleryOpen, gd::ObjectState(9, {stepsOut, soldierIn, {sm::Or, kTargetInSight, kTargetCrouched, kGalleryAiming}},
                                                 Step(ObjectOp::START_TIMER, kGallerySeconds)));
    states.emplace(kGalleryAiming,
                   gd::ObjectState(9, {stepsOut, soldierIn, {sm::Less, kTargetAmmo, kScriptValue, kGalleryScored}}, gd::ObjectStateFields()));
    states.emplace(kGalleryScored, gd::ObjectState(9, {stepsOut, soldierIn, {sm::Or, kTargetReloading, kTargetSwitching, kGalleryDone}},
                                                   Step(ObjectOp::PLAYER_ADD_AMMO, kGalleryRounds)));
    states.emplace(kGalleryDone, gd::ObjectState(9, {{sm::Not, kInZone, kGalleryWaits}}, Step(ObjectOp::STOP_TIMER, 0)));
    states.emplace(kGalleryLeft, gd::ObjectState(9, {AtOnce(kGalleryWaits)}, Step(ObjectOp::STOP_TIMER, 0)));
    std::vector<gd::MachineState> ordered;
    for (auto& [index, state] : states)
        ordered.push_back(std::move(state));
    return gd::StateMachineFile(ordered);
}

std::vector<gd::ObjectRecord> GalleryZoneRecords(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1;
    gd::ObjectRecord zone;
    zone.head.type = 1;
    zone.head.name = kGalleryZoneName;
    zone.head.posX = kGalleryStalls[0][0];
    zone.head.posZ = kGalleryStalls[0][1];
    zone.head.rotY = kGalleryHeading;
    zone.head.flags = kActiveFlag;
    zone.head.sizeWidth = kGalleryStallSize;
    zone.head.sizeDepth = kGalleryStallSize;
    zone.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    zone.head.stateMachineIds = {machine};
    zone.head.targetName = "player";
    zone.head.scriptValue = kGalleryPar;
    zone.intArrays[1] = {};
    zone.intArrays[2] = {};  // no action buttons
    for (int field : {3, 4, 6, 7, 8, 10, 12, 13})
        zone.ints[field] = 0;  // not flat, no tile snap, unused, fixed, nothing passed on, one bit each
    zone.ints[9] = 1;          // only for those facing its way
    zone.ints[11] = -1;        // no fixed trigger bit
    // Soldiers count as inside too: only the player opens the lane.
    zone.stringArrays[5] = {"player", "soldier"};
    zone.stringArrays[14] = {};
    // The second stall: a cube about its place, its height and depth stored as the level's
    // reader takes them (y in the depth, z negated in the height).
    gd::ObjectRecord stall = zone;
    stall.head.stateMachineIds = {};
    stall.head.posX = kGalleryStalls[1][0];
    stall.head.posY = -kGalleryStalls[1][1];
    stall.head.posZ = 0;
    stall.head.scaleX = kGalleryStallSize;
    return {zone, stall};
}

} // namespace vntools::sample
