/*
 * Builds the state machine of a timed stand: staying in the zone long enough starts a timer, locks
 * the player standing and turns health regeneration off. Leaving pauses the timer and gives both
 * back, and returning resumes the countdown.
 */
#include "vntools/SampleDrill.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string DrillMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    // Leaving while arming goes back to waiting, but no exit leads there once the timer runs. A
    // return unpauses it and rejoins at kDrillStood, past START_TIMER, so the count isn't begun
    // afresh.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kInZone, kDrillArming}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kDrillWaits}, {sm::GreaterEqual, sm::TimeMs, sm::Literal(kDrillArmMs), kDrillCountdown}},
                        gd::ObjectStateFields()),
        gd::ObjectState(9, {AtOnce(kDrillStood)}, Step(ObjectOp::START_TIMER, kDrillSeconds)),
        gd::ObjectState(9, {AtOnce(kDrillNoRegen)}, Step(ObjectOp::PLAYER_STAND_LOCKED, 0)),
        gd::ObjectState(9, {{sm::Not, kInZone, kDrillPaused}}, Step(ObjectOp::PLAYER_HEALTH_REGEN, 0)),
        gd::ObjectState(9, {AtOnce(kDrillStanceFree)}, Step(ObjectOp::PAUSE_TIMER, 1)),
        gd::ObjectState(9, {AtOnce(kDrillRegen)}, Step(ObjectOp::PLAYER_CAN_CHANGE_STANCE, 1)),
        gd::ObjectState(9, {{kInZone, kDrillResumed}}, Step(ObjectOp::PLAYER_HEALTH_REGEN, 1)),
        gd::ObjectState(9, {AtOnce(kDrillStood)}, Step(ObjectOp::PAUSE_TIMER, 0)),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
