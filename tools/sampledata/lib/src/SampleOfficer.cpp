/*
 * Builds the officer's behaviour as a list of states and hands it to StateMachineFile, whose
 * result is returned. On its round the officer waits, walks to a post and takes the next one.
 * Sighting an enemy leads through a chain of one-step states into a loop of facing, aiming and
 * firing, and losing sight leads back to the round.
 */
#include "vntools/SampleOfficer.h"

#include "vntools/SampleSoldier.h"
#include "vntools/StateMachineFile.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

// Each way out is a flat list in prefix order: the operator, its operands, then the state to
// enter.
std::string OfficerMachine()
{
    namespace sm = gd::sm;
    using Ways = std::vector<std::vector<std::int32_t>>;
    // Left out of the last two states: health stays at or below 0 there, so this way would lead
    // back into dying.
    std::vector<std::int32_t> const dies = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kOfficerDying};
    // The healing state omits this way, or it would keep re-entering itself while health is still
    // low.
    std::vector<std::int32_t> const hurt = {sm::Less, CharacterCond::HEALTH_PERCENT, sm::Literal(kOfficerHurtPercent), kOfficerPatchUp};
    std::vector<std::int32_t> const sees = {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kOfficerSpot};
    // The exact opposite of `sees`.
    std::vector<std::int32_t> const lost = {sm::Not, CharacterCond::VISIBLE_ENEMY_IN_RANGE, kOfficerLost};
    // On its round, and fighting, every state leaves for death first, then to patch itself up.
    auto const onRound = [&](std::vector<std::int32_t> way) { return Ways{dies, hurt, sees, std::move(way)}; };
    // Puts the two urgent ways ahead of the given ones: {lost, aim} becomes {dies, hurt, lost,
    // aim}.
    auto const fighting = [&](Ways ways) {
        ways.insert(ways.begin(), {dies, hurt});
        return ways;
    };
    // The post reached: the round's next one becomes the target.
    gd::ObjectStateFields next = SoldierIdleFields(CharacterOp::TAKE_PERCEPTION);
    next.stateTarget = "next";
    // The entries carry no id of their own, so keep their order in step with the kOfficer
    // constants. The chain from TARGET_PLAYER to SHOOT_NAMED_TARGET checks only for death; low
    // health and lost sight count again from FACE_SHOOT_TARGET on.
    std::vector<gd::MachineState> const states = {
        gd::ObjectState(14, {dies, AtOnce(kOfficerWait)}, SoldierIdleFields(CharacterOp::TAKE_PERCEPTION)),
        gd::ObjectState(14, onRound({sm::LessEqual, CharacterCond::SCRIPT_TIMER, sm::Literal(0), kOfficerWalk}),
                        SoldierIdleFields(CharacterOp::RESET_SCRIPT_TIMER)),
        gd::ObjectState(13, onRound({CharacterCond::OBJECTIVE_REACHED, kOfficerNext}),
                        CharacterStateFields("walk", CharacterOp::TEST_REACHABILITY)),
        gd::ObjectState(9, {dies, AtOnce(kOfficerWait)}, next),
        gd::ObjectState(9, {dies, AtOnce(kOfficerSingleOut)}, SoldierIdleFields(CharacterOp::TARGET_PLAYER)),
        gd::ObjectState(9, {dies, AtOnce(kOfficerShout)}, SoldierIdleFields(CharacterOp::NAME_TARGET)),
        gd::ObjectState(9, {dies, AtOnce(kOfficerShoot)}, SoldierIdleFields(CharacterOp::PLAY_SOUND_A)),
        gd::ObjectState(9, {dies, AtOnce(kOfficerFace)}, SoldierIdleFields(CharacterOp::SHOOT_NAMED_TARGET)),
        gd::ObjectState(9, fighting({lost, {CharacterCond::NO_TIMED_TURN, kOfficerAim}}),
                        SoldierIdleFields(CharacterOp::FACE_SHOOT_TARGET, kOfficerTurnRate)),
        gd::ObjectState(9, fighting({lost, {sm::Greater, sm::TimeMs, sm::Literal(kOfficerAimMs), kOfficerFire}}),
                        SoldierIdleFields(CharacterOp::AIM_ENEMY)),
        gd::ObjectState(9, fighting({lost, {sm::Greater, sm::TimeMs, sm::Literal(300), kOfficerFace}}), SoldierFireFields()),
        gd::ObjectState(9, {dies, AtOnce(kOfficerStandDown)}, SoldierIdleFields(CharacterOp::UNAIM_ENEMY)),
        // Back to the round by way of its next post, the player its target no longer: a walk
        // with a shoot target would keep turning it to him.
        gd::ObjectState(9, {dies, AtOnce(kOfficerNext)}, SoldierIdleFields(CharacterOp::CLEAR_SHOOT_TARGET)),
        gd::ObjectState(14, {dies, {sm::Greater, sm::TimeMs, sm::Literal(kOfficerPatchMs), kOfficerWait}},
                        SoldierIdleFields(CharacterOp::HEAL, kOfficerPatch)),
        gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kOfficerDead}}, SoldierDyingFields()),
        gd::ObjectState(9, {}, gd::ObjectStateFields{}),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
