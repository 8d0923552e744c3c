#include "vntools/SampleLocker.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"
#include "vntools/SampleMission.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string LockerMachine()
{
    namespace sm = gd::sm;
    // The conditions the locker asks, by the game's numbers.
    constexpr std::int32_t kInZone = 37, kTargetShooting = 107, kTargetDistanceToPlayer = 239, kNoQteRunning = 266,
                           kTargetWeaponKind = 314, kMissionFailed = 324;
    // The guard is no threat: not firing, and unarmed (no weapon gives -1) or far enough away.
    std::vector<std::int32_t> const open = {sm::And, kInZone, sm::And, kNoQteRunning, sm::And, sm::Not, kMissionFailed,
                                            sm::And, sm::Not, kTargetShooting, sm::Or, sm::Less, kTargetWeaponKind,
                                            sm::Literal(0), sm::Greater, kTargetDistanceToPlayer,
                                            sm::Literal(kLockerClearance), kLockerTaken};
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {open}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kLockerShut}}, Step(ObjectOp::PLAYER_ADD_AMMO, kLockerRounds)),
    };
    return gd::StateMachineFile(states);
}

gd::ObjectRecord LockerZone(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1;
    gd::ObjectRecord zone;
    zone.head.type = 1;
    zone.head.name = kLockerZoneName;
    zone.head.posX = kLockerPosition[0];
    zone.head.posZ = kLockerPosition[1];
    zone.head.flags = kActiveFlag;
    zone.head.sizeWidth = kLockerSize;
    zone.head.sizeDepth = kLockerSize;
    zone.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    zone.head.stateMachineIds = {machine};
    zone.head.targetName = kSoldierNames[0];
    zone.intArrays[1] = {};
    zone.intArrays[2] = {};  // no action buttons
    for (int field : {3, 4, 6, 7, 8, 9, 10, 12, 13})
        zone.ints[field] = 0;  // not flat, no tile snap, unused, fixed, any facing, nothing passed on, one bit each
    zone.ints[11] = -1;        // no fixed trigger bit
    zone.stringArrays[5] = {"player"};
    zone.stringArrays[14] = {};
    return zone;
}

} // namespace vntools::sample
