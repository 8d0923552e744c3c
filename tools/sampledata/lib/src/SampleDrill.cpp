#include "vntools/SampleDrill.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

gd::ObjectStateFields Step(std::int32_t instruction, std::int32_t arg)
{
    gd::ObjectStateFields f;
    f.instruction = instruction;
    f.instructionArg = arg;
    return f;
}

std::vector<std::int32_t> AtOnce(std::int32_t to)
{
    return {gd::sm::GreaterEqual, gd::sm::TimeMs, gd::sm::Literal(0), to};
}

} // namespace

std::string DrillMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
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
