/*
 * Sets up a hoist that, when triggered, shows its cargo, glides it to itself, holds it there
 * active for a while, then glides it back and hides it. HoistMachine scripts the cycle, and
 * HoistObjects supplies the hoist, the cargo and the bay marker, which the script reaches through
 * their names and targets.
 */
#include "vntools/SampleHoist.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

constexpr std::int32_t kActiveFlag = 0x1;

} // namespace

std::string HoistMachine()
{
    constexpr std::int32_t kTriggered1 = 47;
    // The glides name no time: they take the hoist's script argument.
    constexpr std::int32_t kOwnTime = 0;
    // SET_SCRIPT_ARG has to run before both glides, and their exits wait the same kHoistGlideMs,
    // so motion and wait match. Clearing the triggers last keeps the one that began this run from
    // starting another.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kTriggered1, kHoistTimed}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {AtOnce(kHoistShown)}, Step(ObjectOp::SET_SCRIPT_ARG, kHoistGlideMs)),
        gd::ObjectState(9, {AtOnce(kHoistDrawing)}, Step(ObjectOp::SHOW_TARGET, 0, kCargoName)),
        gd::ObjectState(9, {After(kHoistGlideMs, kHoistLanded)}, Step(ObjectOp::WARP_TARGET_HERE_NO_ROTATION, kOwnTime)),
        gd::ObjectState(9, {AtOnce(kHoistTurned)}, Step(ObjectOp::SET_TARGET_FLAGS, kActiveFlag)),
        gd::ObjectState(9, {After(kHoistHoldMs, kHoistReleased)}, Step(ObjectOp::TURN_LIKE_TARGET, 0)),
        gd::ObjectState(9, {AtOnce(kHoistReturning)}, Step(ObjectOp::CLEAR_TARGET_FLAGS, kActiveFlag)),
        gd::ObjectState(9, {After(kHoistGlideMs, kHoistStowed)}, Step(ObjectOp::WARP_TARGET_TO_ITS_TARGET, kOwnTime)),
        gd::ObjectState(9, {AtOnce(kHoistLetGo)}, Step(ObjectOp::HIDE_TARGET, 0)),
        gd::ObjectState(9, {AtOnce(kHoistReset)}, Step(ObjectOp::CLEAR_TARGET, 0)),
        gd::ObjectState(9, {AtOnce(kHoistWaiting)}, Step(ObjectOp::CLEAR_TRIGGERS, 0)),
    };
    return gd::StateMachineFile(states);
}

std::vector<gd::ObjectRecord> HoistObjects(std::int32_t hoistMachine)
{
    gd::ObjectRecord hoist = PlainObject(kHoistName, kHoistPosition, kActiveFlag);
    hoist.head.stateMachineIds = {hoistMachine};
    // Hidden and out of play in its bay, which it goes back to.
    gd::ObjectRecord cargo = PlainObject(kCargoName, kCargoBayPosition, 0, kCargoHeading);
    // WARP_TARGET_TO_ITS_TARGET follows this link; the marker shares the cargo's starting
    // position, so a run ends where it began.
    cargo.head.targetName = kCargoBayName;
    return {hoist, cargo, PlainObject(kCargoBayName, kCargoBayPosition, 0, kCargoBayHeading)};
}

} // namespace vntools::sample
