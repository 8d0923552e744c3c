/*
 * Builds the ammo locker as a two-state machine and the zone record that runs it. The machine
 * waits until the player is in the zone and the guard is no threat, then gives the rounds. It
 * shuts again once the zone is empty, so each visit pays once.
 */
#include "vntools/SampleLocker.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"
#include "vntools/SampleMission.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

// Conditions are written in prefix order, each operator before its operands, with the next state
// last.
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
    // List order numbers the states, so it has to agree with kLockerShut and kLockerTaken.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {open}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kLockerShut}}, Step(ObjectOp::PLAYER_ADD_AMMO, kLockerRounds)),
    };
    return gd::StateMachineFile(states);
}

gd::ObjectRecord LockerZone(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1;
    // The cast precedes the doubling: a height of 2.5 would give 4, not 5.
    gd::ObjectRecord zone = FixedZone(kLockerZoneName, kLockerPosition, kLockerSize, 2 * static_cast<std::int32_t>(kPortalHeight),
                                      kActiveFlag, machine, {"player"});
    // The machine's kTarget conditions are asked of this soldier, the guard.
    zone.head.targetName = kSoldierNames[0];
    return zone;
}

} // namespace vntools::sample
