#include "vntools/SampleSoldier.h"

#include "SampleModels.h"
#include "SampleSteps.h"

#include "vntools/SampleArms.h"

#include "vntools/SampleSounds.h"
#include "vntools/SampleTakedown.h"
#include "vntools/SampleWounds.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"
#include "World/States/ObjectOpcodes.h"
#include "vntools/AnimEventsFile.h"
#include "vntools/LsdbScenes.h"
#include "vntools/StateMachineFile.h"

#include <array>
#include <cmath>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

// The machine's states, by index.
constexpr std::int32_t kIdle = kSoldierIdle, kWalk = kSoldierWalk, kNextPoint = kSoldierNextPoint, kAim = kSoldierAim,
                       kFire = kSoldierFire, kDead = kSoldierDead, kDying = kSoldierDying, kSeekCover = kSoldierSeekCover,
                       kRunToCover = kSoldierRunToCover, kFaceCover = kSoldierFaceCover;

// The animation event that lets a held grenade go, within the throw clip (the idle's length).
constexpr std::int32_t kThrowGrenadeEvent = 7;
static_assert(kSoldierThrowReleaseMs < kSoldierThrowClipMs, "the grenade leaves the hand before the throw ends");

// A soldier not in its cover after this long (a wall in the way, a spot taken) fights from where
// it stands.
constexpr std::int32_t kRunToCoverMs = 5000;

// Where the soldier's clips lie: the game finds their event sheet by this folder.
constexpr char const* kSoldierAnimFolder = "data/soldier/animations/";

// Every living state leaves for death first, then, on patrol, for cover (or for `onSight`) when an
// enemy is in range.
std::vector<std::vector<std::int32_t>> Transitions(bool fights, std::vector<std::vector<std::int32_t>> more,
                                                   std::int32_t onSight = kSeekCover)
{
    namespace sm = gd::sm;
    std::vector<std::vector<std::int32_t>> out = {{sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kDying}};
    if (fights)
        out.push_back({CharacterCond::VISIBLE_ENEMY_IN_RANGE, onSight});
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// A walking soldier given a jump-down zone's interaction (condition 259) jumps (see
// kSoldierJumpStates).
std::vector<std::int32_t> JumpsFrom(bool throwsGrenades)
{
    return {CharacterCond::SHOULD_INTERACT_WITH_ZONE, (throwsGrenades ? kGrenadierJumpStates : kSoldierJumpStates) + kSoldierJump};
}

// The jump's states from `first` on (see SoldierJumpState), walking on in `walkOn`. The zone's
// interaction has told the soldier to jump (condition 96) as the jump began; one the jump state
// took without it walks on.
std::vector<gd::MachineState> JumpStates(std::int32_t first, std::int32_t walkOn = kWalk)
{
    namespace sm = gd::sm;
    gd::ObjectStateFields jump;
    jump.anim = kSoldierJumpClip;
    jump.blendTime = 100;
    // An animated fall: condition 151 lands it once it is over ground below the ledge's top.
    jump.instruction = CharacterOp::SET_LANDING_KIND;
    jump.instructionArg = 1;
    gd::ObjectStateFields leap = jump;
    // The leap carries the body over the ledge's edge, a drop no walk may step.
    leap.instruction = CharacterOp::SET_CHARACTER_FLAGS;
    leap.instructionArg = static_cast<std::int32_t>(kSoldierFreeMotionFlag);
    gd::ObjectStateFields fall = jump;
    fall.instruction = CharacterOp::START_JUMP_DOWN;
    fall.instructionArg = 0;
    gd::ObjectStateFields touchDown = fall;
    touchDown.instruction = CharacterOp::LAND;
    gd::ObjectStateFields landed;
    landed.anim = "walk";
    landed.blendTime = 200;
    landed.instruction = CharacterOp::CLEAR_CHARACTER_FLAGS;
    landed.instructionArg = static_cast<std::int32_t>(kSoldierFreeMotionFlag);
    return {
        gd::ObjectState(19, {{CharacterCond::SHOULD_JUMP_DOWN, first + kSoldierJumpLeap}, AtOnce(walkOn)}, jump),
        gd::ObjectState(9, {AtOnce(first + kSoldierJumpFall)}, leap),
        gd::ObjectState(9, {{CharacterCond::LANDING, first + kSoldierJumpLanded},
                            {sm::Greater, sm::TimeMs, sm::Literal(kSoldierJumpClipMs), first + kSoldierJumpTouchDown}},
                        fall),
        gd::ObjectState(9, {AtOnce(first + kSoldierJumpLanded)}, touchDown),
        gd::ObjectState(9, {AtOnce(walkOn)}, landed),
    };
}

// The soldiers' states; a grenadier's aim also leaves for a grenade's throw (see kSoldierThrow).
std::vector<gd::MachineState> SoldierStates(bool throwsGrenades)
{
    namespace sm = gd::sm;
    // Without a perception record a soldier sees nobody: the first idle takes one.
    gd::ObjectStateFields idle = CharacterStateFields("idle", CharacterOp::TAKE_PERCEPTION);
    // Each walk plans its way afresh: a walk to the next waypoint would otherwise go on steering
    // for the one just reached until it passes it, a few units each time the walk is taken.
    gd::ObjectStateFields const walk = CharacterStateFields("walk", CharacterOp::TEST_REACHABILITY);
    // The waypoint reached: the next one of the patrol becomes the target.
    gd::ObjectStateFields next = idle;
    next.stateTarget = "next";
    gd::ObjectStateFields aim = idle;
    // Aiming takes the enemy as the shoot target and turns to it; each fire state plays the
    // fire clip once, whose shot event works the rifle (and the rifle's own event fires).
    aim.instruction = CharacterOp::SELECT_ENEMY;
    gd::ObjectStateFields const fire = SoldierFireFields();
    gd::ObjectStateFields dying = SoldierDyingFields();
    // A soldier that carries a gift leaves it where it falls.
    dying.instruction = CharacterOp::DROP_GIFT;
    gd::ObjectStateFields dead;
    // An enemy seen: the soldier looks for a cover zone (the search may take a few frames) and
    // runs to the one it takes; without one it fights from where it stands.
    gd::ObjectStateFields seek = idle;
    seek.instruction = CharacterOp::FIND_COVER;
    // A patrol's way is kept until its next point is passed: the way to the cover is planned
    // afresh before the run (no timed turn: the run turns the soldier along it).
    gd::ObjectStateFields face = idle;
    face.instruction = CharacterOp::FACE_OBJECTIVE;
    gd::ObjectStateFields run = walk;
    run.instruction = CharacterOp::TARGET_COVER;
    // A sound heard: an instant turn to it (no enemy detected), a step back from it, and the
    // sound forgotten so that the next is heard.
    gd::ObjectStateFields heard = idle;
    heard.instruction = CharacterOp::FACE_DETECTED_ENEMY;
    heard.instructionArg = 0;
    gd::ObjectStateFields stepBack = walk;
    stepBack.instruction = CharacterOp::STEP_BACK;
    gd::ObjectStateFields forget = idle;
    forget.instruction = CharacterOp::FORGET_HEARD_SOUND;
    std::vector<std::int32_t> const hears = {CharacterCond::SOUND_HEARD, kSoldierHeard};
    constexpr std::int32_t kInRange = CharacterCond::VISIBLE_ENEMY_IN_RANGE;
    // A grenadier aiming at an enemy 500 units away or more throws a grenade first whenever it
    // may (condition 181: its last throw 5 s ago, a grenade and a free one in the level's pool).
    std::vector<std::vector<std::int32_t>> aiming = {{sm::Not, kInRange, kIdle},
                                                     {sm::Greater, sm::TimeMs, sm::Literal(400), kFire}};
    if (throwsGrenades)
        aiming.insert(aiming.begin(), {CharacterCond::AI_GRENADE_TYPE_0, kSoldierThrow});
    // The spawned soldiers stand in a group: seeing an enemy they spread the alarm first, and on
    // patrol they answer one spread to them.
    std::int32_t const onSight = throwsGrenades ? kSoldierSpreadAlarm : kSeekCover;
    auto patrol = [&](std::vector<std::vector<std::int32_t>> more) {
        if (throwsGrenades)
            more.insert(more.begin(), {sm::And, sm::GreaterEqual, CharacterCond::AWARENESS_LEVEL, sm::Literal(3),
                                       CharacterCond::DETECTED_ENEMY_HUMAN, kSoldierAlarmed});
        return Transitions(true, more, onSight);
    };
    return {
        gd::ObjectState(14, patrol({hears, {sm::Greater, sm::TimeMs, sm::Literal(1000), kWalk}}), idle),
        gd::ObjectState(13, patrol({hears, JumpsFrom(throwsGrenades), {CharacterCond::OBJECTIVE_REACHED, kNextPoint}}), walk),
        gd::ObjectState(9, patrol({hears, {sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kIdle}}), next),
        gd::ObjectState(9, Transitions(false, aiming), aim),
        gd::ObjectState(9, Transitions(false, {{sm::Not, kInRange, kIdle}, {sm::Greater, sm::TimeMs, sm::Literal(300), kAim}}), fire),
        gd::ObjectState(9, {}, dead),
        gd::ObjectState(9, {{CharacterCond::IN_TAKEDOWN, throwsGrenades ? kGrenadierTakenDown : kSoldierTakenDown},
                            {CharacterCond::ANIMATION_ENDED, kDead}},
                        dying),
        gd::ObjectState(9, Transitions(false, {{CharacterCond::HAS_COVER, kFaceCover}, {CharacterCond::NO_COVER_SEARCH, kAim}}), seek),
        gd::ObjectState(13, Transitions(false, {JumpsFrom(throwsGrenades),
                                         {CharacterCond::IN_COVER_ZONE, kAim},
                                         {CharacterCond::OBJECTIVE_REACHED, kAim},
                                         {sm::Greater, sm::TimeMs, sm::Literal(kRunToCoverMs), kAim}}),
                        run),
        gd::ObjectState(9, Transitions(false, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kRunToCover}}), face),
        gd::ObjectState(14, Transitions(true, {{sm::Greater, sm::TimeMs, sm::Literal(kSoldierHeardFaceMs), kSoldierStepBack}}, onSight),
                        heard),
        gd::ObjectState(13, Transitions(true, {JumpsFrom(throwsGrenades),
                                         {CharacterCond::OBJECTIVE_REACHED, kSoldierHeardDone},
                                         {sm::Greater, sm::TimeMs, sm::Literal(kSoldierStepBackMs), kSoldierHeardDone}},
                                        onSight),
                        stepBack),
        gd::ObjectState(9, Transitions(true, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kIdle}}, onSight), forget),
    };
}

static_assert(kSoldierJumpStates == kSoldierHeardDone + 1 && kGrenadierJumpStates == kSoldierGoForEnemy + 1,
              "the jump's states follow every other state of their machine");

// The taken-down soldier's death (see kSoldierTakenDown): the player's kill, then the fall.
gd::MachineState TakenDownState()
{
    gd::ObjectStateFields takenDown;
    takenDown.anim = "die";
    takenDown.blendTime = 100;
    takenDown.instruction = CharacterOp::STEALTH_KILL_BY_PLAYER;
    return gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kDead}}, takenDown);
}

// Every state that leaves for death first (the living ones but a jump's) leaves for `flashed`
// next, the blinded state (see kSoldierFlashed), which is added last: it stands until the flash
// is over, then goes back to idle.
void AddFlashedState(std::vector<gd::MachineState>& states, std::int32_t flashed)
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kDying};
    for (gd::MachineState& state : states)
        if (!state.transitions.empty() && state.transitions.front() == dies)
            state.transitions.insert(state.transitions.begin() + 1, {CharacterCond::FLASHED, flashed});
    gd::ObjectStateFields blind;
    blind.anim = "idle";
    blind.blendTime = 100;
    states.push_back(gd::ObjectState(14, {dies, {sm::Not, CharacterCond::FLASHED, kIdle}}, blind));
}

std::string SoldierMachine()
{
    std::vector<gd::MachineState> states = SoldierStates(false);
    std::vector<gd::MachineState> const jump = JumpStates(kSoldierJumpStates);
    states.insert(states.end(), jump.begin(), jump.end());
    states.push_back(TakenDownState());
    FlinchFrom(states, kSoldierWoundStates);
    std::vector<gd::MachineState> const wounds = SoldierWoundStates(kSoldierWoundStates);
    states.insert(states.end(), wounds.begin(), wounds.end());
    AddFlashedState(states, kSoldierFlashed);
    return gd::StateMachineFile(states);
}

// The run for the alarm and its ringing (see SoldierAlarmState), each step a state of its own.
std::vector<gd::MachineState> AlarmStates()
{
    namespace sm = gd::sm;
    auto const at = [](std::int32_t state) { return kGrenadierAlarmStates + state; };
    auto const atOnce = [&at](std::int32_t state) { return AtOnce(at(state)); };
    gd::ObjectStateFields const take = CharacterStateFields("idle", CharacterOp::TARGET_ALARM_OBJECT);
    gd::ObjectStateFields runMode = take;
    runMode.instruction = CharacterOp::SET_MOVEMENT_TYPE;
    runMode.instructionArg = 4;
    // Its way planned afresh as it sets out, as every walk's.
    gd::ObjectStateFields run = CharacterStateFields("walk", CharacterOp::TEST_REACHABILITY);
    run.speed = kSoldierAlarmRunPercent;
    gd::ObjectStateFields claim = take;
    claim.instruction = CharacterOp::BECOME_TARGETS_USER;
    gd::ObjectStateFields face = take;
    face.instruction = CharacterOp::FACE_ALARM_ROTATION;
    gd::ObjectStateFields ring = take;
    ring.instruction = ObjectOp::TRIGGER_TARGET_BIT_0 + 1;
    gd::ObjectStateFields rung = take;
    rung.instruction = CharacterOp::CLEAR_ALARM_OBJECT;
    gd::ObjectStateFields walkAgain = take;
    walkAgain.instruction = CharacterOp::TARGET_DETECTED_ENEMY;
    // Condition 175 false lets the alarm go as the target; then the enemy is the target again.
    std::vector<std::int32_t> const notMine = {sm::Not, CharacterCond::SHOULD_RING_ALARM, at(kSoldierWalkAgain)};
    return {
        gd::ObjectState(9, Transitions(false, {atOnce(kSoldierRunMode)}), take),
        gd::ObjectState(9, Transitions(false, {atOnce(kSoldierRunToAlarm)}), runMode),
        gd::ObjectState(13, Transitions(false, {notMine,
                                                {CharacterCond::OBJECTIVE_REACHED, at(kSoldierAtAlarm)},
                                                {sm::Greater, sm::TimeMs, sm::Literal(kSoldierRunToAlarmMs), at(kSoldierWalkAgain)}}),
                        run),
        gd::ObjectState(9, Transitions(false, {atOnce(kSoldierFaceAlarm)}), claim),
        gd::ObjectState(9, Transitions(false, {{sm::Greater, sm::TimeMs, sm::Literal(kSoldierRingMs), at(kSoldierRingAlarm)}}), face),
        gd::ObjectState(9, Transitions(false, {atOnce(kSoldierAlarmRung)}), ring),
        gd::ObjectState(9, Transitions(false, {atOnce(kSoldierWalkAgain)}), rung),
        gd::ObjectState(9, Transitions(false, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kSeekCover}}), walkAgain),
    };
}

static_assert(kGrenadierAlarmStates == kGrenadierJumpStates + kSoldierJumpLanded + 1, "the alarm's states follow the jump's");

// The grenadier: a soldier that throws a grenade at the enemy it aims at (instruction 391
// takes one in hand and starts the throw, the throw clip's event lets it go), ends the throw
// once the clip has played, and aims again.
std::vector<gd::MachineState> GrenadierStates()
{
    namespace sm = gd::sm;
    std::vector<gd::MachineState> states = SoldierStates(true);
    gd::ObjectStateFields throwing;
    throwing.anim = kSoldierThrowClip;
    throwing.blendTime = 100;
    throwing.instruction = CharacterOp::THROW_GRENADE;
    throwing.instructionArg = 0;  // the first kind
    gd::ObjectStateFields const thrown = CharacterStateFields("idle", CharacterOp::END_THROW_GRENADE);
    states.push_back(gd::ObjectState(9, Transitions(false, {{CharacterCond::ANIMATION_ENDED, kSoldierThrown}}), throwing));
    states.push_back(gd::ObjectState(9, Transitions(false, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kAim}}), thrown));
    // The group's alarm: spread (instruction 250) on sight before the cover is sought; answered
    // by an instant turn to the enemy told of (81 with 0), then a walk for him (185).
    gd::ObjectStateFields const spread = CharacterStateFields("idle", CharacterOp::SPREAD_AWARENESS);
    gd::ObjectStateFields alarmed = spread;
    alarmed.instruction = CharacterOp::FACE_DETECTED_ENEMY;
    alarmed.instructionArg = 0;
    gd::ObjectStateFields const goFor = CharacterStateFields("walk", CharacterOp::GO_TO_ENEMY);
    // Spread, one that should ring its alarm runs for it first (see kGrenadierAlarmStates).
    states.push_back(gd::ObjectState(9, Transitions(false, {{CharacterCond::SHOULD_RING_ALARM, kGrenadierAlarmStates + kSoldierTakeAlarm},
                                                            {sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kSeekCover}}),
                                     spread));
    states.push_back(gd::ObjectState(
        14, Transitions(true, {{sm::Greater, sm::TimeMs, sm::Literal(kSoldierHeardFaceMs), kSoldierGoForEnemy}}, kSoldierSpreadAlarm),
        alarmed));
    states.push_back(gd::ObjectState(13, Transitions(true, {JumpsFrom(true),
                                                            {CharacterCond::OBJECTIVE_REACHED, kIdle},
                                                            {sm::Greater, sm::TimeMs, sm::Literal(kSoldierGoForEnemyMs), kIdle}},
                                                     kSoldierSpreadAlarm),
                                     goFor));
    std::vector<gd::MachineState> const jump = JumpStates(kGrenadierJumpStates);
    states.insert(states.end(), jump.begin(), jump.end());
    std::vector<gd::MachineState> const alarm = AlarmStates();
    states.insert(states.end(), alarm.begin(), alarm.end());
    states.push_back(TakenDownState());
    FlinchFrom(states, kGrenadierWoundStates);
    std::vector<gd::MachineState> const wounds = SoldierWoundStates(kGrenadierWoundStates);
    states.insert(states.end(), wounds.begin(), wounds.end());
    AddFlashedState(states, kGrenadierFlashed);
    return states;
}

std::string GrenadierMachine()
{
    return gd::StateMachineFile(GrenadierStates());
}

// The player's body: it stands while the stick rests and walks while it is pushed (its root
// motion then carries the player by the stick at the player's speed). A sight the player takes
// leaves the weapon in his left hand; once he is out of it and neither shoots, reloads nor
// switches weapons, the body gives the weapon back to the right hand (instruction 432, 1). A
// crouch while sprinting slides him on: the slide runs on the walk's root motion until it must
// end, and he ends it crouched. A gadget his perk starts (claymore, explosive, sensor, jammer)
// is put down at once. Standing with a timed-reload gun (the gunship's) whose magazine is empty,
// the trigger held starts its reload, which ends once its time is up. A weapon the level hands
// him is taken at once, standing or walking, and he stands again with it. Walking into a low
// cover zone he takes the cover and crouches behind it; walking out, he leaves it and stands.
std::string PlayerMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kMoving = CharacterCond::MOVING, kInSight = CharacterCond::IN_IRON_SIGHT;
    constexpr std::int32_t kSlideAsked = CharacterCond::SLIDE_REQUESTED;
    enum : std::int32_t { kStand, kWalk, kStandSight, kWalkSight, kHandBack, kSlide, kSlideEnd, kGadgets,
                          kTimedReload = kGadgets + 4, kTimedReloadEnd, kReceive, kReceived, kTakedown, kTakedownRig,
                          kSwapGrenade, kSwappedGrenade, kSwapWeapon, kSwappedWeapon, kCoverTake, kCoverDown,
                          kCoverIn, kCoverWalk, kCoverLeave, kCoverStandUp };
    // Each gadget's action and the instruction that places it, in their states' order.
    constexpr std::array<std::array<std::int32_t, 2>, 4> kGadget = {
        {{CharacterCond::PERFORMING_THROW_CLAYMORE, CharacterOp::END_THROW_CLAYMORE},
         {CharacterCond::PERFORMING_THROW_EXPLOSIVE, CharacterOp::END_THROW_EXPLOSIVE},
         {CharacterCond::PERFORMING_THROW_SENSOR, CharacterOp::END_THROW_SENSOR},
         {CharacterCond::PERFORMING_THROW_JAMMER, CharacterOp::END_THROW_JAMMER}}};
    std::vector<std::int32_t> const sightLeft = {sm::And, sm::Not, kInSight,
                                                 sm::And, sm::Not, CharacterCond::PERFORMING_SHOOT,
                                                 sm::And, sm::Not, CharacterCond::PERFORMING_RELOAD,
                                                 sm::Not, CharacterCond::PERFORMING_SWITCH_WEAPON,
                                                 kHandBack};
    gd::ObjectStateFields idle;
    idle.anim = "idle";
    gd::ObjectStateFields walk;
    walk.anim = "walk";
    gd::ObjectStateFields handBack = idle;
    handBack.instruction = CharacterOp::SWITCH_HAND;
    handBack.instructionArg = 1;
    gd::ObjectStateFields slide = walk;
    slide.instruction = CharacterOp::PERFORM_SLIDE;
    gd::ObjectStateFields slideEnd = idle;
    slideEnd.instruction = CharacterOp::END_SLIDE_CROUCHED;
    std::vector<std::vector<std::int32_t>> standing = {{kSlideAsked, kSlide}, {kMoving, kWalk}, {kInSight, kStandSight}};
    std::vector<std::vector<std::int32_t>> walking = {{kSlideAsked, kSlide}, {sm::Not, kMoving, kStand}, {kInSight, kWalkSight}};
    standing.push_back({sm::And, CharacterCond::TRIGGER_HELD, sm::And, CharacterCond::MAGAZINE_EMPTY,
                        sm::And, CharacterCond::RELOAD_KIND_2, sm::Not, CharacterCond::PERFORMING_RELOAD, kTimedReload});
    for (std::size_t g = 0; g < kGadget.size(); ++g) {
        standing.push_back({kGadget[g][0], kGadgets + static_cast<std::int32_t>(g)});
        walking.push_back({kGadget[g][0], kGadgets + static_cast<std::int32_t>(g)});
    }
    standing.push_back({CharacterCond::PERFORMING_RECEIVE_WEAPON, kReceive});
    walking.push_back({CharacterCond::PERFORMING_RECEIVE_WEAPON, kReceive});
    // A rack's swap of grenade kind or weapon, asked by its machine.
    for (auto* from : {&standing, &walking}) {
        from->push_back({CharacterCond::PERFORMING_SWAP_GRENADE, kSwapGrenade});
        from->push_back({CharacterCond::PERFORMING_SWAP_WEAPON, kSwapWeapon});
    }
    // Inside a low cover zone he takes the cover.
    standing.push_back({CharacterCond::IN_LOW_COVER, kCoverTake});
    walking.push_back({CharacterCond::IN_LOW_COVER, kCoverTake});
    // A strike begun behind an enemy within reach is a takedown instead.
    std::vector<std::int32_t> const takesDown = {sm::And, CharacterCond::PERFORMING_MELEE, CharacterCond::TAKEDOWN_FROM_BEHIND,
                                                 kTakedown};
    standing.insert(standing.begin(), takesDown);
    walking.insert(walking.begin(), takesDown);
    std::vector<gd::MachineState> states = {
        gd::ObjectState(14, standing, idle),
        gd::ObjectState(13, walking, walk),
        gd::ObjectState(14, {sightLeft, {kMoving, kWalkSight}}, idle),
        gd::ObjectState(13, {sightLeft, {sm::Not, kMoving, kStandSight}}, walk),
        gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, handBack),
        gd::ObjectState(13, {{CharacterCond::SLIDE_MUST_END, kSlideEnd}}, slide),
        gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, slideEnd),
    };
    for (auto const& g : kGadget) {
        gd::ObjectStateFields place = idle;
        place.instruction = g[1];
        states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, place));
    }
    static_assert(kGadget.size() == 4, "the timed reload's states follow the gadgets'");
    gd::ObjectStateFields reload = idle;
    reload.instruction = CharacterOp::START_RELOAD;
    gd::ObjectStateFields reloaded = idle;
    reloaded.instruction = CharacterOp::END_RELOAD;
    states.push_back(gd::ObjectState(14, {{CharacterCond::RELOAD_COMPLETE, kTimedReloadEnd}}, reload));
    states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, reloaded));
    gd::ObjectStateFields receive = idle;
    receive.instruction = CharacterOp::PERFORM_RECEIVE_WEAPON;
    gd::ObjectStateFields received = idle;
    received.instruction = CharacterOp::END_RECEIVE_WEAPON;
    states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kReceived}}, receive));
    states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, received));
    // The takedown: onto the rig's bone behind the victim (who falls), then the rig plays; back
    // to standing once the strike is over, so that one strike takes down one enemy.
    gd::ObjectStateFields takedown = idle;
    takedown.instruction = CharacterOp::TAKEDOWN;
    takedown.instructionArg = kTakedownWarpMs;
    gd::ObjectStateFields rig = idle;
    rig.instruction = CharacterOp::TRIGGER_TAKEDOWN_RIG;
    states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kTakedownWarpMs), kTakedownRig}}, takedown));
    states.push_back(gd::ObjectState(14, {{sm::Not, CharacterCond::PERFORMING_MELEE, kStand}}, rig));
    // The swaps at a rack: done at once, then ended.
    for (auto const& [perform, end, done] : {std::array<std::int32_t, 3>{CharacterOp::PERFORM_SWAP_GRENADE, CharacterOp::END_SWAP_GRENADE, kSwappedGrenade},
                                             std::array<std::int32_t, 3>{CharacterOp::PERFORM_SWAP_WEAPON, CharacterOp::END_SWAP_WEAPON, kSwappedWeapon}}) {
        gd::ObjectStateFields swap = idle;
        swap.instruction = perform;
        gd::ObjectStateFields swapped = idle;
        swapped.instruction = end;
        states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), done}}, swap));
        states.push_back(gd::ObjectState(14, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kStand}}, swapped));
    }
    // The cover: stopped there, he crouches down behind it and walks in it as he likes (the
    // crouch button stands him up to look over it); out of the zone he leaves the cover and
    // stands.
    auto const doing = [&idle](std::int32_t instruction) {
        gd::ObjectStateFields f = idle;
        f.instruction = instruction;
        return f;
    };
    auto const atOnce = [](std::int32_t next) { return std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), next}; };
    std::vector<std::int32_t> const leftCover = {sm::Not, CharacterCond::IN_LOW_COVER, kCoverLeave};
    states.push_back(gd::ObjectState(14, {atOnce(kCoverDown)}, doing(CharacterOp::TAKE_COVER)));
    states.push_back(gd::ObjectState(14, {atOnce(kCoverIn)}, doing(CharacterOp::CROUCH)));
    states.push_back(gd::ObjectState(14, {leftCover, {kMoving, kCoverWalk}}, doing(CharacterOp::END_COMMAND_AGAIN)));
    states.push_back(gd::ObjectState(13, {leftCover, {sm::Not, kMoving, kCoverIn}}, walk));
    states.push_back(gd::ObjectState(14, {atOnce(kCoverStandUp)}, doing(CharacterOp::LEAVE_COVER)));
    states.push_back(gd::ObjectState(14, {atOnce(kStand)}, doing(CharacterOp::STAND)));
    return gd::StateMachineFile(states);
}

} // namespace

std::vector<gd::MachineState> GrenadierMachineStates()
{
    return GrenadierStates();
}

lsdb::Database SoldierAnimation(SoldierClip clip)
{
    bool const walking = clip == SoldierClip::Walk, firing = clip == SoldierClip::Fire;
    lsdb::Database d;
    lsdb::Node const hip = SoldierJoints();
    lsdb::VisualScene scene;
    scene.Id = std::string("soldier_") + SoldierClipName(clip);
    scene.Nodes = {hip};
    std::string const hipTrack = hip.Id, chestTrack = hip.Children[0].Id;
    d.VisualScenes = {scene};
    int const lengthMs = firing ? kFireClipMs : 1000;
    // Keys at every exported frame (30 a second), as an exporter samples a clip: steps longer
    // than a frame read the keys without interpolating.
    std::vector<std::int32_t> times;
    std::vector<float> hipValues, chestValues;
    int const frames = lengthMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const t = static_cast<float>(frame) / static_cast<float>(kFramesPerSecond);
        float const through = static_cast<float>(frame) / static_cast<float>(frames);
        times.push_back(static_cast<std::int32_t>(std::lround(t * 1000.0f)));
        // Walking, the hip goes forward at the walking speed and the chest bobs 4 units twice a
        // second; idle, the hip stays and the chest breathes 2 units once; firing, the chest
        // jerks 3 units back and settles.
        float const forward = walking ? t * kWalkSpeed : 0.0f;
        float const bob = walking ? 4.0f * std::fabs(std::sin(t * 2.0f * kPi)) : firing ? 0.0f : 2.0f * std::sin(t * kPi);
        float const kick = firing ? -3.0f * std::sin(through * kPi) : 0.0f;
        hipValues.insert(hipValues.end(), {0.0f, 0.0f, forward});
        chestValues.insert(chestValues.end(), {0.0f, 90.0f + bob, kick});
    }
    SharedKeyTracks(d, lengthMs, times, {{hipTrack + "_track", hipTrack, hipValues}, {chestTrack + "_track", chestTrack, chestValues}});
    d.DefaultClip = {"all", 0, lengthMs};
    return d;
}

lsdb::Database SoldierDeathAnimation()
{
    lsdb::Database d;
    lsdb::Node const hip = SoldierJoints();
    lsdb::VisualScene scene;
    scene.Id = std::string("soldier_") + SoldierClipName(SoldierClip::Die);
    scene.Nodes = {hip};
    d.VisualScenes = {scene};
    // The whole body tips back about the feet, slowly at first, keyed every exported frame.
    std::vector<std::int32_t> times;
    std::vector<float> turns;
    int const frames = kDieClipMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const through = static_cast<float>(frame) / static_cast<float>(frames);
        float const angle = -kDieAngle * through * through;
        times.push_back(static_cast<std::int32_t>(std::lround(1000.0f * static_cast<float>(frame) / kFramesPerSecond)));
        turns.insert(turns.end(), {std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f)});
    }
    lsdb::AnimationSegment segment;
    segment.First = 0;
    segment.End = kDieClipMs + 1;
    segment.Kind = 2;
    segment.Arrays = {lsdb::ArrayBytes(times), lsdb::ArrayBytes(turns)};
    d.Segments = {segment};
    lsdb::Animation turn;
    turn.Id = hip.Id + "_fall";
    turn.Target = hip.Id;
    turn.ChannelKind = 5;  // a rotation, as a quaternion
    turn.Components = 4;
    turn.KeyStride = 16;
    d.Animations = {turn};
    d.DefaultClip = {"all", 0, kDieClipMs};
    return d;
}

lsdb::Database SoldierJumpAnimation()
{
    lsdb::Database d;
    lsdb::Node const hip = SoldierJoints();
    lsdb::VisualScene scene;
    scene.Id = std::string(kSoldierAnimPrefix) + kSoldierJumpClip;
    scene.Nodes = {hip};
    d.VisualScenes = {scene};
    std::string const hipTrack = hip.Id, chestTrack = hip.Children[0].Id;
    // The hip leaps forward at an even pace; the chest crouches for the take-off and rises as
    // the body comes down.
    std::vector<std::int32_t> times;
    std::vector<float> hipValues, chestValues;
    int const frames = kSoldierJumpClipMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const through = static_cast<float>(frame) / static_cast<float>(frames);
        times.push_back(static_cast<std::int32_t>(std::lround(1000.0f * static_cast<float>(frame) / kFramesPerSecond)));
        hipValues.insert(hipValues.end(), {0.0f, 0.0f, kSoldierJumpReach * through});
        chestValues.insert(chestValues.end(), {0.0f, 90.0f - 12.0f * std::sin(through * kPi), 0.0f});
    }
    SharedKeyTracks(d, kSoldierJumpClipMs, times,
                    {{hipTrack + "_track", hipTrack, hipValues}, {chestTrack + "_track", chestTrack, chestValues}});
    d.DefaultClip = {"all", 0, kSoldierJumpClipMs};
    return d;
}

char const* SoldierClipName(SoldierClip clip)
{
    switch (clip) {
    case SoldierClip::Walk: return "walk";
    case SoldierClip::Fire: return "fire";
    case SoldierClip::Die: return "die";
    default: return "idle";
    }
}

std::vector<gd::File> SoldierFiles()
{
    std::vector<gd::File> files;
    auto clip = [&files](std::string const& folder, std::string const& name, lsdb::Database const& db) {
        std::string const file = name + ".lsdb";
        std::string const dvd = folder + file;
        files.push_back({{dvd, gd::ShortName(file)}, lsdb::WriteDatabase(db),
                         gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain});
    };
    for (SoldierClip c : {SoldierClip::Idle, SoldierClip::Walk, SoldierClip::Fire})
        clip(kSoldierAnimFolder, std::string(kSoldierAnimPrefix) + SoldierClipName(c), SoldierAnimation(c));
    // The grenade's throw: the body moves as it idles; the clip's event lets the grenade go.
    std::string const throwClip = std::string(kSoldierAnimPrefix) + kSoldierThrowClip;
    lsdb::Database throwing = SoldierAnimation(SoldierClip::Idle);
    throwing.VisualScenes[0].Id = throwClip;
    clip(kSoldierAnimFolder, throwClip, throwing);
    clip(kSoldierAnimFolder, std::string(kSoldierAnimPrefix) + SoldierClipName(SoldierClip::Die), SoldierDeathAnimation());
    clip(kSoldierAnimFolder, std::string(kSoldierAnimPrefix) + kSoldierJumpClip, SoldierJumpAnimation());
    clip(kSoldierAnimFolder, std::string(kSoldierAnimPrefix) + kSoldierHitClip, SoldierHitAnimation(false));
    clip(kSoldierAnimFolder, std::string(kSoldierAnimPrefix) + kSoldierHitBehindClip, SoldierHitAnimation(true));
    clip(kRifleAnimFolder, kRifleShootClip, RifleShootAnimation());
    // Event sheets, found by their clips' folder: the fire clip works the rifle part-way in;
    // the rifle's shoot clip fires the shot with its sound at once.
    auto sheet = [&files](std::string const& shortName, std::vector<gd::AnimEventBlock> const& blocks) {
        files.push_back({{"data/" + shortName, shortName}, gd::AnimEventsFile(blocks), gd::Storage::Plain});
    };
    sheet(kSoldierEventSheet, {{std::string(kSoldierAnimPrefix) + SoldierClipName(SoldierClip::Fire),
                                {gd::ShotEvent(kFireShotMs, kShotSound, -1, false)}},
                               {throwClip, {gd::PlainEvent(kSoldierThrowReleaseMs, kThrowGrenadeEvent)}}});
    // The rifle's shoot clip in the player's arms fires the same way.
    sheet(kRifleEventSheet, {{kRifleShootClip, {gd::ShotEvent(0, kShotSound, -1, false)}},
                             {kArmsRifleShootClip, {gd::ShotEvent(0, kShotSound, -1, false)}}});
    files.push_back({{std::string("data/") + kSoldierMachineName, gd::ShortName(kSoldierMachineName)}, SoldierMachine(),
                     gd::Storage::Plain});
    files.push_back({{std::string("data/") + kGrenadierMachineName, gd::ShortName(kGrenadierMachineName)},
                     GrenadierMachine(), gd::Storage::Plain});
    files.push_back({{std::string("data/") + kPlayerMachineName, gd::ShortName(kPlayerMachineName)}, PlayerMachine(),
                     gd::Storage::Plain});
    return files;
}

std::vector<gd::MachineState> SoldierJumpStates(std::int32_t first, std::int32_t walkOn)
{
    return JumpStates(first, walkOn);
}

std::vector<std::int32_t> SoldierJumpsFrom(std::int32_t first)
{
    return {CharacterCond::SHOULD_INTERACT_WITH_ZONE, first + kSoldierJump};
}

gd::ObjectStateFields SoldierFireFields()
{
    gd::ObjectStateFields fire;
    fire.anim = "fire";
    fire.blendTime = 0;
    return fire;
}

gd::ObjectStateFields SoldierDyingFields()
{
    // The fall plays once; the body then lies as it ended, and stays.
    gd::ObjectStateFields dying;
    dying.anim = "die";
    dying.blendTime = 100;
    return dying;
}

gd::ObjectStateFields CharacterStateFields(char const* anim, std::int32_t instruction)
{
    gd::ObjectStateFields fields;
    fields.anim = anim;
    fields.blendTime = 200;
    fields.instruction = instruction;
    return fields;
}

gd::ObjectStateFields SoldierIdleFields(std::int32_t instruction, std::int32_t arg)
{
    gd::ObjectStateFields fields = CharacterStateFields("idle", instruction);
    fields.instructionArg = arg;
    return fields;
}

} // namespace vntools::sample
