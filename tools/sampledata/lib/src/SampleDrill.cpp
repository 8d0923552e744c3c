#include "vntools/SampleDrill.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"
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
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kInZone, kDrillArming}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kDrillWaits}, {sm::GreaterEqual, sm::TimeMs, sm::Literal(kDrillArmMs), kDrillCountdown}},
                        gd::ObjectStateFields()),
        gd::ObjectState(9, {AtOnce(kDrillCallsTarget)}, Step(ObjectOp::START_TIMER, kDrillSeconds)),
        gd::ObjectState(9, {AtOnce(kDrillStood)}, Step(ObjectOp::TRIGGER_TARGET_BIT_0 + 1, 0)),
        gd::ObjectState(9, {AtOnce(kDrillNoRegen)}, Step(ObjectOp::PLAYER_STAND_LOCKED, 0)),
        gd::ObjectState(9, {{sm::Not, kInZone, kDrillPaused}}, Step(ObjectOp::PLAYER_HEALTH_REGEN, 0)),
        gd::ObjectState(9, {AtOnce(kDrillStanceFree)}, Step(ObjectOp::PAUSE_TIMER, 1)),
        gd::ObjectState(9, {AtOnce(kDrillRegen)}, Step(ObjectOp::PLAYER_CAN_CHANGE_STANCE, 1)),
        gd::ObjectState(9, {{kInZone, kDrillResumed}}, Step(ObjectOp::PLAYER_HEALTH_REGEN, 1)),
        gd::ObjectState(9, {AtOnce(kDrillStood)}, Step(ObjectOp::PAUSE_TIMER, 0)),
    };
    return gd::StateMachineFile(states);
}

std::string DrillTargetMachine(std::int32_t fullHealth)
{
    namespace sm = gd::sm;
    auto idle = [](std::int32_t instruction, std::int32_t arg) {
        gd::ObjectStateFields f = Step(instruction, arg);
        f.anim = "idle";
        return f;
    };
    std::vector<std::int32_t> const falls = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kDrillTargetDying};
    gd::ObjectStateFields dying;
    dying.anim = "die";
    dying.blendTime = 100;
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {falls, AtOnce(kDrillTargetFacing)}, idle(CharacterOp::TARGET_PLAYER, 0)),
        gd::ObjectState(9, {falls, AtOnce(kDrillTargetUnarmed)}, idle(CharacterOp::FACE_TARGET, 0)),
        gd::ObjectState(9, {falls, AtOnce(kDrillTargetNoMelee)}, idle(CharacterOp::SHOW_PLAYER_WEAPON, 0)),
        gd::ObjectState(9, {falls, AtOnce(kDrillTargetStands)}, idle(CharacterOp::SET_NO_MELEE, 1)),
        gd::ObjectState(9, {falls, {sm::Less, CharacterCond::HEALTH, sm::Literal(fullHealth), kDrillTargetHit}},
                        idle(CharacterOp::LOOK_AT_TARGET, 0)),
        gd::ObjectState(9, {falls, {sm::GreaterEqual, sm::TimeMs, sm::Literal(kDrillTargetHealMs), kDrillTargetHeals}},
                        idle(-1, 0)),
        gd::ObjectState(9, {falls, AtOnce(kDrillTargetStands)}, idle(CharacterOp::HEAL, kDrillTargetHealStep)),
        gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kDrillTargetDown}}, dying),
        gd::ObjectState(9, {}, gd::ObjectStateFields()),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
