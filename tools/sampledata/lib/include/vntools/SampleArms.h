#pragma once
// The player's first-person arms: a scene database of two forearms skinned to a small skeleton
// (the spine the rig sways, a forearm for each hand, the right hand's gun hold where the rifle
// rides), the first-person camera under "FPSCamCutscene", the arms' clips (one scene database
// each, in the arms' animation folder) and the machine that idles, fires and reloads them.
#include "vntools/GameData.h"
#include "vntools/LsdbWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kArmsFile = "fp_arms.lsdb";
inline constexpr char const* kArmsAnimPrefix = "fparms_";
inline constexpr char const* kArmsMachineName = "fparms.sm";
// A match's arms: the same machine without the mission's death camera (below).
inline constexpr char const* kArmsMatchMachineName = "fparms_match.sm";
// The mission's player killed: the rig's dead state moves the view beside a killer it can see
// (the death view, a warp of 150 ms); kArmsDeathViewMs after his death a cutscene starts and the
// kill camera zooms on the last attacker (the standard zoom, its hold kArmsDeathKillCamHoldMs,
// the world at the death's half speed throughout), and the cutscene ends with the camera.
// Times are the world's.
inline constexpr int kArmsDeathViewMs = 150;
inline constexpr int kArmsDeathKillCamHoldMs = 200;
inline constexpr int kArmsDeathKillCamMs = 200 + kArmsDeathKillCamHoldMs + 50;
// The event sheet of the arms' clip folder: the reload clip's end fills the magazine and ends
// the reload.
inline constexpr char const* kArmsEventSheet = "data_fparms_animations_dope";
// The rifle's shoot clip in the arms' hands: the weapon's animation prefix is the holder's (the
// arms') prefix and the rifle's name.
inline constexpr char const* kArmsRifleShootClip = "fparms_rifleshoot";
// The rifle's own clip while the arms reload it (the reload state's weapon animation "reload"
// under the same prefix): the rifle slides this far along its x and back.
inline constexpr char const* kArmsRifleReloadClip = "fparms_riflereload";
inline constexpr float kArmsRifleReloadAside = 14.0f;
inline constexpr std::array<std::uint8_t, 3> kArmsColour = {210, 160, 120};

// The skeleton: the spine under the root, the forearms under the spine, the gun hold at the
// right forearm's front end.
inline constexpr char const* kArmsJoints[] = {"Bip01_Spine", "Bip01_R_Forearm", "Bip01_L_Forearm"};
inline constexpr char const* kArmsMeshNode = "fp_hands";
// The camera's vertical field of view, radians: the view the level is built for.
inline constexpr float kArmsFieldOfView = 1.2566371f;
inline constexpr char const* kArmsGunHold = "HandGunHold";
// The left hand's holds, where a weapon aimed through its sight goes: at the left forearm's
// front end, or at the grip under the eye for a weapon whose sight holds it there.
inline constexpr char const* kArmsLeftGunHold = "HandLeftGunHold";
inline constexpr char const* kArmsLeftGunGrip = "HandLeftGunHold_Grip";
// The left hand itself, at the left forearm's front end: a grenade taken in hand (and the
// knife) rides it, so a throw leaves from the hand and swings up with it.
inline constexpr char const* kArmsLeftHandHold = "HandGunHoldLeft";
// The weapon camera beside the eye, for the sights of weapons without a camera of their own.
inline constexpr char const* kArmsWeaponCamera = "FPSCamWeapon";

// Where the arms stand in the rig's space (+z forward, +y up, origin on the floor below the
// rig, the eye 160 up, 30 ahead and 5 along +x, which is the view's left): the spine's height,
// the forearms' joints (the back end of each forearm, either side of the eye below it) and
// their size.
inline constexpr float kArmsSpineHeight = 100.0f;
inline constexpr float kArmsEyeAcross = 5.0f;
inline constexpr float kArmsEyeAhead = 30.0f;
inline constexpr std::array<float, 3> kArmsRightForearm = {-12.0f, 134.0f, 100.0f};
inline constexpr std::array<float, 3> kArmsLeftForearm = {22.0f, 134.0f, 100.0f};
inline constexpr float kArmsForearmLength = 40.0f;
inline constexpr float kArmsForearmHalfWidth = 5.0f;

// The arms' clips: standing, one shot (played while the player shoots), a reload of the rifle
// and one of the launcher. The reload state picks the clip of the weapon in hand by its class's
// name in the clip's ("assaultrifles", "launchers").
enum class ArmsClip { Idle, Fire, Reload, LauncherReload, Throw, Reach, Melee };
char const* ArmsClipName(ArmsClip clip);
inline constexpr int kArmsFireClipMs = 150;
inline constexpr int kArmsReloadClipMs = 1000;
// The strike: the right forearm thrusts kArmsMeleeThrust forward and back; its event lands the
// hit at kArmsMeleeStrikeMs, and the strike ends at kArmsMeleeEndMs.
inline constexpr int kArmsMeleeClipMs = 600;
inline constexpr int kArmsMeleeStrikeMs = 250;
inline constexpr int kArmsMeleeEndMs = 550;
inline constexpr float kArmsMeleeThrust = 12.0f;
// Where in the reload clip the magazine is filled and the reload ends.
inline constexpr int kArmsReloadFillMs = 850;
inline constexpr int kArmsReloadEndMs = 900;
// The fire clip pulls the right forearm back this far; the reload drops both this far.
inline constexpr float kArmsFireKick = 4.0f;
inline constexpr float kArmsReloadDrop = 20.0f;
// The launcher's reload drops them further.
inline constexpr float kArmsLauncherReloadDrop = 60.0f;
// A grenade's throw: the left forearm swings up this far and back over the clip; the grenade
// leaves the hand at kArmsThrowReleaseMs and the throw ends at kArmsThrowEndMs.
inline constexpr int kArmsThrowClipMs = 400;
inline constexpr int kArmsThrowReleaseMs = 150;
inline constexpr int kArmsThrowEndMs = 300;
inline constexpr float kArmsThrowLift = 30.0f;
// The arms in a cutscene (the world's cutscene kArmsCutsceneId, which a level script starts):
// the view's skip is offered and the rig plays the cutscene on the object that started it (it
// hangs under that object's camera node, which carries the view). That object's clip puts up
// the quick-time event, a tap at kArmsQtePoint (percent of the HUD's reference screen) from
// kArmsQteStartMs that fails unanswered at kArmsQteEndMs. The cutscene ends when the level's
// script ends the world's; the clip is long enough that it does not come round to a second
// event before then, even when the cutscene is skipped.
inline constexpr int kArmsCutsceneId = 1;
// The rig's reach (ArmsClip::Reach, the clip an interaction zone names for its interaction):
// both forearms drop kArmsReachDrop and come back over kArmsReachClipMs, which the rig's
// interaction lasts (a cutscene that starts meanwhile takes the rig at once).
inline constexpr int kArmsReachClipMs = 800;
inline constexpr float kArmsReachDrop = 12.0f;
inline constexpr int kArmsQteStartMs = 400;
inline constexpr int kArmsQteEndMs = 3400;
inline constexpr std::array<int, 2> kArmsQtePoint = {50, 30};

// The arms' model "fp_arms.lsdb".
lsdb::Database ArmsDatabase();
// The skeleton's joints with one clip's tracks.
lsdb::Database ArmsAnimation(ArmsClip clip);
// The clips "fparms_idle", "fparms_fire", "fparms_reload_assaultrifles",
// "fparms_reload_launchers" and "fparms_throw" (in the arms' animation folder),
// the rifle's shoot clip in the arms' hands (in the rifle's), the clips' event sheet and the
// arms' machine, with their bytes.
std::vector<gamedata::File> ArmsFiles();

} // namespace vntools::sample
