/*
 * Builds the state machines and placed objects of a blackout scene. A trigger on the breaker fades
 * the light out, sets two lamps blinking and wakes a drone, which glides to its post, lights it,
 * strikes at the player and goes back to sleep. The machines reach one another by object name and
 * trigger number, so a change on one side needs the same change on the other. When the breaker's
 * watch ends, it stops the lamps and fades the light in again.
 */
#include "vntools/SampleBreaker.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <utility>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

namespace sm = gd::sm;

// The conditions the machines ask, by the game's numbers.
constexpr std::int32_t kStateDone = -1, kAlways = 27, kActive = 28, kTriggered1 = 47, kTriggered2 = 48,
                       kLivingEnemies = 40, kObjectsInTargetZone = 39, kTargetListCount = 67, kPlayerHealth = 137,
                       kPlayerCrouched = 205, kTargetActive = 372;
constexpr std::int32_t kShown = 0x2;  // the object flag of a shown object
constexpr std::int32_t kLinear = 1;   // the light switch's even easing
constexpr std::int32_t kFullHealth = 100;

} // namespace

// The numbers sent to the lamps are the triggers they wait for: 1 starts the blinking, 2 stops it.
// Literal targets such as 3 or 6 are positions in the list counted from zero, so a state inserted
// in the middle shifts the ones after it.
std::string BreakerMachine()
{
    constexpr char const* kLamps = "breaker_lamp_*";
    std::string const drone = std::string(kDroneName) + "*";
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTriggered1, 1}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{kAlways, 2}}, Step(ObjectOp::LIGHT_SWITCH_PARAM, kLinear)),
        gd::ObjectState(9, {After(kBreakerFadeMs, 3)}, Step(ObjectOp::LIGHT_SWITCH_FADE_OUT, kBreakerFadeMs)),
        // Both lamps found, or the breaker waits.
        gd::ObjectState(9, {{sm::Equal, kTargetListCount, sm::Literal(2), 4}}, Step(ObjectOp::TRIGGER_TARGET_LIST, 1, kLamps)),
        gd::ObjectState(9, {{kTargetActive, kBreakerOut}}, Step(ObjectOp::ACTIVATE_TARGET_LIST, 0, drone)),
        // Watching its zone: the player hurt, no enemy left, or the player gone from the box.
        gd::ObjectState(9,
                        {{sm::Or, sm::Equal, kLivingEnemies, sm::Literal(0), sm::Less, kPlayerHealth,
                          sm::Literal(kFullHealth), 6},
                         {sm::Equal, kObjectsInTargetZone, sm::Literal(0), 6}},
                        Step(-1, 0, kBreakerZoneName)),
        gd::ObjectState(9, {{kAlways, 7}}, Step(ObjectOp::TRIGGER_TARGET_LIST, 2, kLamps)),
        gd::ObjectState(9, {After(kBreakerFadeBackMs, kBreakerDone)},
                        Step(ObjectOp::LIGHT_SWITCH_FADE_IN, kBreakerFadeBackMs)),
        // Done: the lamps are switched off for good.
        gd::ObjectState(9, {}, Step(ObjectOp::DEACTIVATE_TARGET_LIST, 0, kLamps)),
    });
}

// The lamps are placed with the shown flag, so restoring it makes them visible again. The off
// state has only its timed way out, so a stop is acted on in the lit state.
std::string BreakerLampMachine()
{
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTriggered1, kLampOff}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {After(kBreakerBlinkMs, kLampOn)}, Step(ObjectOp::CLEAR_FLAGS, kShown)),
        // The stop is asked first: told while off, the lamp still ends shown.
        gd::ObjectState(9, {{kTriggered2, kLampStopped}, After(kBreakerBlinkMs, kLampOff)},
                        Step(ObjectOp::RESTORE_FLAGS, kShown)),
        gd::ObjectState(9, {}, Step(ObjectOp::RESTORE_FLAGS, kShown)),
    });
}

// The crouch is asked before the unconditional exit, which would otherwise win. The damage falls
// on the target the flash has just named, and the kill on the spark spawned as target. The drone
// switches itself off before it returns to the first state; still active, it would glide off again
// at once.
std::string DroneMachine()
{
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kActive, kDroneGliding}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{kStateDone, 2}}, Step(ObjectOp::WARP_TO_TARGET_SMOOTH, kDroneGlideMs, kDronePostName)),
        // Landed: the post's light comes on.
        gd::ObjectState(9, {{kAlways, 3}}, Step(ObjectOp::TRIGGER_TARGET, 0)),
        // A crouched player is missed: the zap strikes the floor.
        gd::ObjectState(9, {{kPlayerCrouched, kDroneHovering}, {kAlways, kDroneZapping}},
                        Step(ObjectOp::FLASH_TARGET, 0, "player")),
        gd::ObjectState(9, {{kAlways, kDroneHovering}}, Step(ObjectOp::DAMAGE_TARGET, kDroneZap)),
        gd::ObjectState(9, {After(kDroneHoverMs, 6)}, Step(ObjectOp::SPAWN_AS_TARGET, kSparkMetatype)),
        gd::ObjectState(9, {{kAlways, 7}}, Step(ObjectOp::KILL_TARGET, 0)),
        gd::ObjectState(9, {{kAlways, 8}}, Step(ObjectOp::RESET_TO_START, 0)),
        gd::ObjectState(9, {{kAlways, kDroneAsleep}}, Step(ObjectOp::DEACTIVATE, 0)),
    });
}

// Carries the metatype number that the drone's spawn step asks for, so the two must stay equal.
gd::ObjectRecord DroneSpark()
{
    gd::ObjectRecord r = PlainObject(kSparkName, {0, 0}, 0x1);
    r.head.metatype = kSparkMetatype;
    return r;
}

// The post is placed without the shown flag, so restoring the flag hides it again, the reverse of
// the lamps.
std::string DronePostMachine()
{
    constexpr std::int32_t kTriggered0 = 46;
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTriggered0, 1}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {After(kDronePostLitMs, 2)}, Step(ObjectOp::SET_FLAGS, kShown)),
        gd::ObjectState(9, {{kAlways, 0}}, Step(ObjectOp::RESTORE_FLAGS, kShown)),
    });
}

// Takes the ids of the four machines, in this order; the lamps share one.
std::vector<gd::ObjectRecord> BreakerObjects(std::int32_t breakerMachine, std::int32_t lampMachine,
                                             std::int32_t droneMachine, std::int32_t postMachine)
{
    constexpr std::int32_t kActiveFlag = 0x1;
    std::vector<gd::ObjectRecord> out;
    gd::ObjectRecord breaker = PlainObject(kBreakerName, kBreakerPosition, kActiveFlag);
    breaker.head.stateMachineIds = {breakerMachine};
    out.push_back(breaker);
    for (std::size_t i = 0; i < kBreakerLampNames.size(); ++i) {
        gd::ObjectRecord lamp = PlainObject(kBreakerLampNames[i], kBreakerLampPositions[i], kActiveFlag | kShown);
        lamp.head.stateMachineIds = {lampMachine};
        out.push_back(lamp);
    }
    // Asleep: not active until the breaker wakes it.
    gd::ObjectRecord drone = PlainObject(kDroneName, kDronePosition, 0);
    drone.head.stateMachineIds = {droneMachine};
    out.push_back(drone);
    gd::ObjectRecord post = PlainObject(kDronePostName, kDronePostPosition, 0, kDronePostHeading);
    post.head.stateMachineIds = {postMachine};
    out.push_back(post);
    return out;
}

} // namespace vntools::sample
