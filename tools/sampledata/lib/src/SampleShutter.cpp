/*
 * Builds a shutter that closes and opens a portal, and the pad that drives it. Stepping into the
 * pad's zone sends one trigger and leaving it sends another; the shutter waits for them in turn.
 */
#include "vntools/SampleShutter.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string ShutterMachine()
{
    constexpr std::int32_t kTriggered1 = 47, kTriggered2 = 48;
    // The shut state closes the portal on entry and holds until the second trigger; the reopened
    // state opens it and returns at once to waiting.
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTriggered1, kShutterShut}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{kTriggered2, kShutterReopened}}, Step(ObjectOp::CLOSE_PORTAL, 0)),
        gd::ObjectState(9, {AtOnce(kShutterOpen)}, Step(ObjectOp::OPEN_PORTAL, 0)),
    });
}

std::string ShutterPadMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kInZone, kShutterPadOn}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kShutterPadOff}}, Step(ObjectOp::TRIGGER_TARGET_BIT_0 + 1, 0)),
        gd::ObjectState(9, {AtOnce(kShutterPadIdle)}, Step(ObjectOp::TRIGGER_TARGET_BIT_0 + 2, 0)),
    });
}

gd::ObjectRecord Shutter(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1;
    gd::ObjectRecord r = PlainObject(kShutterName, kShutterPosition, kActiveFlag);
    // Sets the height separately, after PlainObject has placed the record.
    r.head.posY = kShutterHeight;
    r.head.stateMachineIds = {machine};
    return r;
}

} // namespace vntools::sample
