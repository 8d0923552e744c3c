/*
 * Builds the state machine of an enemy that runs at its target, then stops and shoots. From its
 * post it spots an enemy, and either starts a rush or fires from where it stands. A rush sets its
 * timer and movement type, runs, then undoes both before aiming. Aim and fire alternate until the
 * enemy is lost, which leads back to the post.
 */
#include "vntools/SampleRusher.h"

#include "SampleSteps.h"

#include "vntools/SampleSoldier.h"
#include "vntools/StateMachineFile.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string RusherMachine()
{
    namespace sm = gd::sm;
    // Conditions are written operator first, with the next state last: health <= 0 leads to
    // kRusherDying. It heads each state except dying and dead.
    std::vector<std::int32_t> const dies = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kRusherDying};
    // Only the aim and fire states use this; a run ends by its own three conditions.
    std::vector<std::int32_t> const lost = {sm::Not, CharacterCond::VISIBLE_ENEMY_IN_RANGE, kRusherLetGo};
    gd::ObjectStateFields run = CharacterStateFields("walk", CharacterOp::GO_TO_ENEMY);
    run.speed = kRusherRunPercent;
    // Transitions name states by their position in this list, so inserting or moving one means
    // renumbering the kRusher constants.
    std::vector<gd::MachineState> const states = {
        gd::ObjectState(14, {dies, {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kRusherSpot}}, SoldierIdleFields(CharacterOp::TAKE_PERCEPTION)),
        // Already within its range, it fights from where it stands.
        gd::ObjectState(9, {dies, {CharacterCond::RUSH_DECISION, kRusherStart}, After(kRusherAimMs, kRusherFire)},
                        SoldierIdleFields(CharacterOp::SELECT_ENEMY)),
        gd::ObjectState(9, {dies, AtOnce(kRusherRunMode)}, SoldierIdleFields(CharacterOp::START_RUSH_TIMER, 1)),
        gd::ObjectState(9, {dies, AtOnce(kRusherRun)}, SoldierIdleFields(CharacterOp::SET_MOVEMENT_TYPE, 4)),
        gd::ObjectState(13, {dies,
                             {CharacterCond::RUSH_TARGET_IN_RANGE, kRusherStop},
                             {sm::Not, CharacterCond::SHOULD_RESUME_RUSHING, kRusherStop},
                             {CharacterCond::OBJECTIVE_REACHED, kRusherStop}},
                        run),
        gd::ObjectState(9, {dies, AtOnce(kRusherWalk)}, SoldierIdleFields(CharacterOp::STOP_RUSH_TIMER, 1)),
        gd::ObjectState(9, {dies, AtOnce(kRusherAim)}, SoldierIdleFields(CharacterOp::SET_MOVEMENT_TYPE, 0)),
        gd::ObjectState(9, {dies, lost, After(kRusherAimMs, kRusherFire)}, SoldierIdleFields(CharacterOp::SELECT_ENEMY)),
        gd::ObjectState(9, {dies, lost, After(kFireClipMs, kRusherAim)}, SoldierFireFields()),
        gd::ObjectState(9, {dies, AtOnce(kRusherPost)}, SoldierIdleFields(CharacterOp::CLEAR_SHOOT_TARGET)),
        gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kRusherDead}}, SoldierDyingFields()),
        gd::ObjectState(9, {}, gd::ObjectStateFields{}),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
