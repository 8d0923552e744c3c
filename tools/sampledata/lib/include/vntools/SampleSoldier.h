#pragma once
// The soldiers' walk and fight: their animations (one scene database each, in the soldier's
// animation folder), the rifle's shoot clip, the clips' event sheets and the state machine that
// idles, walks the patrol and, seeing the player, takes cover when it can and shoots.
#include "vntools/GameData.h"
#include "vntools/LsdbWriter.h"
#include "vntools/StateMachineFile.h"

#include <cstdint>
#include <vector>

namespace vntools::sample {

// The walk moves the hip (the motion node) this far forward, +z, per second.
inline constexpr float kWalkSpeed = 150.0f;
inline constexpr char const* kMotionNode = "hip";
inline constexpr char const* kSoldierAnimPrefix = "soldier_";
inline constexpr char const* kSoldierMachineName = "soldier.sm";
// The player's body (the soldier's model, not drawn): idle, and walking while the stick is pushed.
inline constexpr char const* kPlayerMachineName = "player.sm";
// A soldier that also throws grenades (see kSoldierThrow).
inline constexpr char const* kGrenadierMachineName = "grenadier.sm";
// The grenadier's throw clip ("soldier_throw", as long as the idle) and its event that lets the
// grenade go, this far in.
inline constexpr char const* kSoldierThrowClip = "throw";
inline constexpr int kSoldierThrowClipMs = 1000;
inline constexpr int kSoldierThrowReleaseMs = 400;
// A soldier that heard a sound faces it this long before it steps back, and steps back at most
// this long.
inline constexpr int kSoldierHeardFaceMs = 400;
inline constexpr int kSoldierStepBackMs = 1500;

// The soldier's clips: standing, walking, one shot (the soldier's machine plays it once per
// shot) and its death, which tips the whole body back about its feet by kDieAngle (radians
// about x) and holds there: the body lies where it fell.
enum class SoldierClip { Idle, Walk, Fire, Die };
char const* SoldierClipName(SoldierClip clip);
inline constexpr int kFireClipMs = 300;
inline constexpr int kDieClipMs = 600;
inline constexpr float kDieAngle = 1.4f;
// The fire clip's shot event, this far in: it plays the rifle's shoot clip, whose own shot event
// (at its start) fires the soldier's shot with the rifle's fire sound.
inline constexpr int kFireShotMs = 50;
// The rifle's shoot clip in a soldier's hands: the weapon's animation prefix (the soldier's
// prefix and the rifle's name) and "shoot".
inline constexpr char const* kRifleShootClip = "soldier_rifleshoot";
// The event sheets of the soldier's and of the rifle's clip folders.
inline constexpr char const* kSoldierEventSheet = "data_soldier_animations_dope";
inline constexpr char const* kRifleEventSheet = "data_rifle_animations_dope";

// The soldiers' machine's states, by index. Seeing an enemy on patrol, a soldier seeks cover:
// with a cover zone taken it plans its way there (facing the cover), runs (until it stands
// inside the zone, reaches its spot, or after a few seconds) and aims from it; with none it
// aims from where it stands. Aiming and
// firing alternate while the enemy stays in sight and range.
enum SoldierState : std::int32_t {
    kSoldierIdle,
    kSoldierWalk,
    kSoldierNextPoint,
    kSoldierAim,
    kSoldierFire,
    kSoldierDead,
    kSoldierDying,
    kSoldierSeekCover,
    kSoldierRunToCover,
    kSoldierFaceCover,
    // A sound heard on patrol (a grenade's bang): the soldier turns at once to where it came
    // from (the thrower), stands a moment, steps back from it, forgets it and patrols on.
    kSoldierHeard,
    kSoldierStepBack,
    kSoldierHeardDone,
    // The grenadier's: its throw, from aiming when it may throw (it has a grenade, 5 s have
    // passed since its last throw and the enemy it aims at is 500 units away or more), and the
    // throw's end, back to aiming.
    kSoldierThrow,
    kSoldierThrown,
    // The spawned soldiers' (the grenadier's machine), who stand in a spawn group: seeing an
    // enemy, one first spreads its alarm to its group; alarmed so by another (on its guard, an
    // enemy known but not seen), one turns at once to that enemy, stands a moment, then goes
    // for him until it sees him or has walked a while.
    kSoldierSpreadAlarm,
    kSoldierAlarmed,
    kSoldierGoForEnemy,
};
// An alarmed soldier's walk toward the enemy it was told of ends after this long.
inline constexpr int kSoldierGoForEnemyMs = 5000;

// The jump down a ledge, after every other state of both machines (the soldier's from
// kSoldierJumpStates on, the grenadier's from kGrenadierJumpStates on), by offset: a soldier
// walking (on patrol, to cover, back from a sound, for an enemy) into a jump-down zone whose
// ground its goal is not on takes the zone's interaction (the jump, an interaction state), the
// fall of an animated jump (landing kind 1) with the body's own motion free of the grid's step
// limit (character flag 0x800), and the fall itself; landed (condition 151), or forced down once
// the clip has played, it walks on.
enum SoldierJumpState : std::int32_t { kSoldierJump, kSoldierJumpLeap, kSoldierJumpFall, kSoldierJumpTouchDown, kSoldierJumpLanded };
inline constexpr std::int32_t kSoldierJumpStates = kSoldierHeardDone + 1;
inline constexpr std::int32_t kGrenadierJumpStates = kSoldierGoForEnemy + 1;
// The run for the alarm its spawn point names (the grenadier's machine, after its jump's states):
// seeing an enemy and having spread its group's alarm, a soldier that should ring the alarm
// (condition 175: it has one, nobody has rung it, no ally nearer to it goes for it) takes it as
// its target (192) and runs for it (movement type 4, the walk clip at kSoldierAlarmRunPercent).
// There it takes the alarm as its own (170: it becomes its user, so no ally goes for it), faces
// the way the alarm faces (80), rings it after kSoldierRingMs (its trigger bit 1), lets it go
// (169), takes its enemy as its target again at a walk (191) and fights. Killed on the way or at
// the alarm, it rings nothing; the alarm no longer its to ring, or not reached within
// kSoldierRunToAlarmMs, it fights without ringing.
enum SoldierAlarmState : std::int32_t { kSoldierTakeAlarm, kSoldierRunMode, kSoldierRunToAlarm, kSoldierAtAlarm,
                                        kSoldierFaceAlarm, kSoldierRingAlarm, kSoldierAlarmRung, kSoldierWalkAgain };
inline constexpr std::int32_t kGrenadierAlarmStates = kGrenadierJumpStates + kSoldierJumpLanded + 1;
inline constexpr std::int32_t kSoldierAlarmRunPercent = 180;
inline constexpr int kSoldierRingMs = 800;
inline constexpr int kSoldierRunToAlarmMs = 6000;
// A soldier falling from a takedown from behind (condition 247 as it dies) is the player's
// stealth kill (instruction 287: counted, paid, credited), then falls on as any dying one; the
// state follows the jump's in the soldier's machine, the alarm run's in the grenadier's.
inline constexpr std::int32_t kSoldierTakenDown = kSoldierJumpStates + kSoldierJumpLanded + 1;
inline constexpr std::int32_t kGrenadierTakenDown = kGrenadierAlarmStates + kSoldierWalkAgain + 1;
// A soldier blinded by a flash (condition 202, its flash time left) stops whatever it does but
// jump or die and stands blind (the idle clip), shooting at nobody, until the flash is over; then
// it looks about again from its idle. The state is the machine's last, after the takedown's and
// the wound states' (SampleWounds.h).
inline constexpr std::int32_t kSoldierWoundStateCount = 6;
inline constexpr std::int32_t kSoldierFlashed = kSoldierTakenDown + 1 + kSoldierWoundStateCount;
inline constexpr std::int32_t kGrenadierFlashed = kGrenadierTakenDown + 1 + kSoldierWoundStateCount;
// The jump clip ("soldier_jump"): the hip goes kSoldierJumpReach forward, +z, over its length,
// the chest crouching for the leap and rising again.
inline constexpr char const* kSoldierJumpClip = "jump";
inline constexpr int kSoldierJumpClipMs = 700;
inline constexpr float kSoldierJumpReach = 210.0f;
inline constexpr std::uint32_t kSoldierFreeMotionFlag = 0x800;
// The jump's states for another soldier's machine, from `first` on, walking on in `walkOn`; and
// the transition a walk of that machine takes into them.
std::vector<gamedata::MachineState> SoldierJumpStates(std::int32_t first, std::int32_t walkOn);
std::vector<std::int32_t> SoldierJumpsFrom(std::int32_t first);
// A character's state: its clip `anim`, blended in over 200 ms, running `instruction`.
gamedata::ObjectStateFields CharacterStateFields(char const* anim, std::int32_t instruction);
// A standing soldier's state (the idle clip) running `instruction` with `arg`.
gamedata::ObjectStateFields SoldierIdleFields(std::int32_t instruction, std::int32_t arg = 0);
// A soldier's fire state (the fire clip, cut in at once) and its fall (the die clip, played once).
gamedata::ObjectStateFields SoldierFireFields();
gamedata::ObjectStateFields SoldierDyingFields();
// The grenadier's machine's states, by SoldierState, for a machine built on them.
std::vector<gamedata::MachineState> GrenadierMachineStates();

// The soldier's clips "soldier_idle", "soldier_walk" and "soldier_fire" (in the soldier's
// animation folder), the rifle's shoot clip (in its own), their event sheets, and the soldiers'
// and the player's machines, with their bytes.
std::vector<gamedata::File> SoldierFiles();
// The hip and chest joints of the soldier's model with one clip's tracks (idle, walk, fire).
lsdb::Database SoldierAnimation(SoldierClip clip);
// The death clip: the hip's rotation.
lsdb::Database SoldierDeathAnimation();
// The jump clip: the hip's leap forward and the chest's crouch.
lsdb::Database SoldierJumpAnimation();

} // namespace vntools::sample
