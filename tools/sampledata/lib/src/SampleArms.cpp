#include "vntools/SampleArms.h"

#include "SampleModels.h"

#include "vntools/AnimEventsFile.h"
#include "vntools/LsdbScenes.h"
#include "vntools/SampleMission.h"
#include "vntools/StateMachineFile.h"

#include <array>
#include <cmath>
#include <string>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

// The rig's pitch at rest (radians, negative looks down).
constexpr float kRigRestPitch = -0.10471976f;
constexpr char const* kArmsAnimFolder = "data/fparms/animations/";

// Condition leaves the arms pass on to their owner: it shoots, it reloads, its health.
constexpr std::int32_t kOwnerShoots = 268, kOwnerReloads = 275, kOwnerHealth = 135;
// The owner's script instruction that ends its reload action.
constexpr std::int32_t kOwnerEndReload = 418;
// The owner switching weapons, and its instructions that put the next weapon in hand and end
// the switch; the hands are empty this long between.
constexpr std::int32_t kOwnerSwitches = 294, kOwnerPerformSwitch = 403, kOwnerEndSwitch = 419;
constexpr std::int32_t kSwitchMs = 300;
constexpr std::int32_t kReloadEvent = 4;
// The owner mounting or leaving a turret, and its instructions: the end of the mount puts him
// at the gun turned like it, its perform puts the gun in hand; leaving takes it away again.
constexpr std::int32_t kOwnerGrabsTurret = 305, kOwnerReleasesTurret = 306;
constexpr std::int32_t kOwnerEndGrabTurret = 425, kOwnerPerformGrabTurret = 407;
constexpr std::int32_t kOwnerPerformReleaseTurret = 408, kOwnerEndReleaseTurret = 424;
constexpr std::int32_t kTurretSightMs = 200;
// The owner throwing a grenade; the clip's events let it go and end the throw.
constexpr std::int32_t kOwnerThrows = 301, kOwnerEndThrow = 423;
constexpr std::int32_t kThrowEvent = 7;
// The owner striking in melee; the clip's events land the hit and end the strike.
constexpr std::int32_t kOwnerMelees = 269, kOwnerEndMelee = 411;
constexpr std::int32_t kMeleeEvent = 5;
// The state type the game reads as the arms' dead state (a match's armory and death screen wait
// on it).
constexpr std::int32_t kDeadStateType = 18;
// A state whose animations follow the class of the weapon in hand.
constexpr std::int32_t kWeaponStateType = 20;

// The machine's states, by index.
enum { kIdle, kFire, kReload, kDead, kSwitch, kSwitchEnd, kMount, kMounted, kDismount, kDismounted, kThrow, kInteract,
       kCutscene, kCutsceneEnd, kMelee, kDeathHold, kDeathSpeed, kDeathCutscene, kDeathKillCam, kDeathSlow, kDeathEnd,
       kDeathReset, kTakedown, kTakedownEnd };
// The rig's own conditions: the owner stands in an interaction zone he has not used yet; and the
// world's cutscene.
constexpr std::int32_t kShouldInteract = 259, kCutsceneId = 62;
// Its instructions: a cutscene starts with its skip offered, and ends.
constexpr std::int32_t kStartCutscene = 210, kEndCutscene = 212;
// The player's death as the mission shows it: the view moves beside the killer (the death view),
// the kill camera's hold is set short and its speed to the death's half speed, a cutscene
// without a skip starts (its view is the rig's) and the camera zooms on whatever hit the player
// last; once the camera is done the world is at half speed again (the camera's end sets it
// back to normal) and the cutscene ends (the camera's own end ends it too; without an attacker
// there is no camera and it ends at once); then the camera's timing is the standard one again.
// The target name "0" leaves the rig without a target, so the camera takes the last attacker.
constexpr std::int32_t kDeathView = 493, kStartCutsceneNoSkip = 211, kKillCam = 486, kKillCamRuns = 323;
constexpr std::int32_t kKillCamHold = 490, kKillCamSpeed = 492, kKillCamReset = 487, kWorldSpeed = 262;
constexpr std::int32_t kDeathSpeedPercent = 50;
constexpr char const* kNoTarget = "0";
// The whole death shown before the mission fails: the failure counts the world's time from the
// death, half its delay, and the screen it puts up stops the world (and a camera still running).
static_assert(kArmsDeathViewMs + kArmsDeathKillCamMs + 100 < kMissionFailDelayMs / 2,
              "the death's kill camera ends before the mission fails");
constexpr std::int32_t kInteractionStateType = 19;
// The owner's takedown from behind (his condition 247) while the rig it plays on, the arms'
// target then, plays its clip (condition 26); the strike the takedown began with ends with it.
constexpr std::int32_t kOwnerInTakedown = 247, kTargetPlaysClip = 26;

std::string JointId(std::string const& name)
{
    return name + "-node";
}

lsdb::Node Joint(std::string const& name, float x, float y, float z)
{
    lsdb::Node n;
    n.Id = JointId(name);
    n.Name = name;
    n.ScopeId = name;
    n.Position[0] = x;
    n.Position[1] = y;
    n.Position[2] = z;
    return n;
}

// A forearm's joint relative to the spine.
std::array<float, 3> OnSpine(std::array<float, 3> const& joint)
{
    return {joint[0], joint[1] - kArmsSpineHeight, joint[2]};
}

// A hold on a forearm, this far across and at its front end, turned to face +z (the rifle's
// model points down its -z).
lsdb::Node GunHold(char const* name, float across)
{
    lsdb::Node hold;
    hold.Id = name;
    hold.Name = std::string(name);
    hold.Position[0] = across;
    hold.Position[2] = kArmsForearmLength;
    hold.Rotation[1] = 1.0f;
    hold.Rotation[3] = 0.0f;
    return hold;
}

// "Bip01" (the root, on the floor), its spine, the forearms on the spine, the gun hold at the
// right forearm's front end and the left hand's holds on the left one: its front end (a weapon's
// and the hand's own, where a grenade rides), and the grip straight under the eye.
lsdb::Node ArmsJoints()
{
    auto const r = OnSpine(kArmsRightForearm), l = OnSpine(kArmsLeftForearm);
    lsdb::Node right = Joint(kArmsJoints[1], r[0], r[1], r[2]);
    right.Children = {GunHold(kArmsGunHold, 0.0f)};
    lsdb::Node left = Joint(kArmsJoints[2], l[0], l[1], l[2]);
    left.Children = {GunHold(kArmsLeftGunHold, 0.0f), GunHold(kArmsLeftGunGrip, kArmsEyeAcross - kArmsLeftForearm[0]),
                     GunHold(kArmsLeftHandHold, 0.0f)};
    lsdb::Node spine = Joint(kArmsJoints[0], 0.0f, kArmsSpineHeight, 0.0f);
    spine.Children = {right, left};
    lsdb::Node root = Joint("Bip01", 0.0f, 0.0f, 0.0f);
    root.Children = {spine};
    return root;
}

// One clip's translation tracks of the spine and both forearms, keyed at every exported frame.
void ClipTracks(lsdb::Database& d, ArmsClip clip, std::string const& suffix)
{
    bool const reload = clip == ArmsClip::Reload || clip == ArmsClip::LauncherReload;
    int const lengthMs = clip == ArmsClip::Fire    ? kArmsFireClipMs
                         : reload                  ? kArmsReloadClipMs
                         : clip == ArmsClip::Throw ? kArmsThrowClipMs
                         : clip == ArmsClip::Reach ? kArmsReachClipMs
                         : clip == ArmsClip::Melee ? kArmsMeleeClipMs
                                                   : 1000;
    std::vector<std::int32_t> times;
    std::vector<float> spine, right, left;
    auto const r = OnSpine(kArmsRightForearm), l = OnSpine(kArmsLeftForearm);
    int const frames = lengthMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const through = static_cast<float>(frame) / static_cast<float>(frames);
        times.push_back(static_cast<std::int32_t>(std::lround(through * static_cast<float>(lengthMs))));
        float const wave = std::sin(through * kPi);
        // Idle, the spine breathes a unit; firing, the right forearm kicks back; reloading, both
        // forearms drop out of the view's lower edge and come back; throwing, the left forearm
        // swings up; striking, the right forearm thrusts forward.
        float const breathe = clip == ArmsClip::Idle ? wave : 0.0f;
        float const kick = clip == ArmsClip::Fire ? -kArmsFireKick * wave : clip == ArmsClip::Melee ? kArmsMeleeThrust * wave : 0.0f;
        float const drop = clip == ArmsClip::Reach ? -kArmsReachDrop * wave
                           : !reload                  ? 0.0f
                                                      : (clip == ArmsClip::Reload ? -kArmsReloadDrop : -kArmsLauncherReloadDrop) * wave;
        float const lift = clip == ArmsClip::Throw ? kArmsThrowLift * wave : 0.0f;
        spine.insert(spine.end(), {0.0f, kArmsSpineHeight + breathe, 0.0f});
        right.insert(right.end(), {r[0], r[1] + drop, r[2] + kick});
        left.insert(left.end(), {l[0], l[1] + drop + lift, l[2]});
    }
    SharedKeyTracks(d, lengthMs, times,
                    {{"spine_" + suffix, JointId(kArmsJoints[0]), spine},
                     {"right_" + suffix, JointId(kArmsJoints[1]), right},
                     {"left_" + suffix, JointId(kArmsJoints[2]), left}});
    d.DefaultClip = {"all", 0, lengthMs};
}

// A transition: the condition's tokens, then the state it leads to.
std::vector<std::int32_t> ArmsThen(std::vector<std::int32_t> condition, std::int32_t state)
{
    condition.push_back(state);
    return condition;
}

// Idle until the owner shoots, reloads, switches weapons, throws a grenade or mounts or leaves a
// turret; each plays its clip while it lasts (a switch puts the next weapon in hand and ends after
// a moment; a mount or a dismount runs its two steps a frame apart; the throw's clip lets the
// grenade go and ends the throw; the strike's clip lands the hit and ends the strike). Dead while
// the owner has no health, idle again once it has. Standing in an interaction zone not yet used,
// the rig interacts (the zone's interaction runs) playing the zone's clip, and is idle again; in
// the world's cutscene it plays the cutscene until the cutscene is over. In the owner's takedown
// it hangs on the rig's bone while the rig's clip plays, then ends his strike. With the death camera,
// the dead rig shows the player's death as kArmsDeathViewMs describes.
std::string ArmsMachine(bool deathCamera)
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = {sm::LessEqual, kOwnerHealth, sm::Literal(0), kDead};
    gd::ObjectStateFields idle;
    idle.anim = ArmsClipName(ArmsClip::Idle);
    idle.blendTime = 100;
    gd::ObjectStateFields fire;
    fire.anim = ArmsClipName(ArmsClip::Fire);
    // Every reload clip, each placed at its weapon's class.
    gd::ObjectStateFields reload;
    reload.anim = "reload*";
    reload.blendTime = 100;
    // The weapon in hand plays its own reload (the rifle has one, the launcher none).
    reload.extraAnims = {"reload"};
    gd::ObjectStateFields dead;
    dead.anim = idle.anim;
    if (deathCamera)
        dead.instruction = kDeathView;
    std::vector<std::int32_t> const lives = {sm::Greater, kOwnerHealth, sm::Literal(0), kIdle};
    gd::ObjectStateFields deathCutscene = idle;
    deathCutscene.instruction = kStartCutsceneNoSkip;
    deathCutscene.instructionArg = 1;
    gd::ObjectStateFields deathHold = idle;
    deathHold.instruction = kKillCamHold;
    deathHold.instructionArg = kArmsDeathKillCamHoldMs;
    gd::ObjectStateFields deathSpeed = idle;
    deathSpeed.instruction = kKillCamSpeed;
    deathSpeed.instructionArg = kDeathSpeedPercent;
    gd::ObjectStateFields deathSlow = idle;
    deathSlow.instruction = kWorldSpeed;
    deathSlow.instructionArg = kDeathSpeedPercent;
    gd::ObjectStateFields deathKillCam = idle;
    deathKillCam.stateTarget = kNoTarget;
    deathKillCam.instruction = kKillCam;
    gd::ObjectStateFields deathEnd = idle;
    deathEnd.instruction = kEndCutscene;
    gd::ObjectStateFields deathReset = idle;
    deathReset.instruction = kKillCamReset;
    gd::ObjectStateFields switching = idle;
    switching.instruction = kOwnerPerformSwitch;
    gd::ObjectStateFields switched = idle;
    switched.instruction = kOwnerEndSwitch;
    gd::ObjectStateFields mount = idle;
    mount.instruction = kOwnerEndGrabTurret;
    gd::ObjectStateFields mounted = idle;
    mounted.instruction = kOwnerPerformGrabTurret;
    mounted.instructionArg = kTurretSightMs;
    gd::ObjectStateFields dismount = idle;
    dismount.instruction = kOwnerPerformReleaseTurret;
    dismount.instructionArg = kTurretSightMs;
    gd::ObjectStateFields dismounted = idle;
    dismounted.instruction = kOwnerEndReleaseTurret;
    gd::ObjectStateFields throwing;
    throwing.anim = ArmsClipName(ArmsClip::Throw);
    throwing.blendTime = 50;
    gd::ObjectStateFields striking;
    striking.anim = ArmsClipName(ArmsClip::Melee);
    striking.blendTime = 50;
    std::vector<std::int32_t> const next = {sm::GreaterEqual, sm::TimeMs, sm::Literal(0)};
    // The skip is offered (argument 0); the rig plays the cutscene on the object that started
    // it, hanging under that object's camera node.
    gd::ObjectStateFields cutscene;
    cutscene.anim = "cutscene";
    cutscene.stateTarget = "CutsceneStarter";
    cutscene.instruction = kStartCutscene;
    cutscene.instructionArg = 0;
    gd::ObjectStateFields cutsceneEnd = idle;
    cutsceneEnd.instruction = kEndCutscene;
    // The takedown: hung on the rig's "Bip01" (the arms' cutscene bone), which the owner follows.
    std::vector<std::int32_t> const takesDown = {sm::And, kOwnerInTakedown, kTargetPlaysClip, kTakedown};
    gd::ObjectStateFields takedown;
    takedown.anim = "cutscene";
    gd::ObjectStateFields takedownEnd = idle;
    takedownEnd.instruction = kOwnerEndMelee;
    return gd::StateMachineFile({
        gd::ObjectState(9, {dies, {kOwnerReloads, kReload}, {kOwnerShoots, kFire}, {kOwnerSwitches, kSwitch},
                            {kOwnerGrabsTurret, kMount}, {kOwnerReleasesTurret, kDismount}, {kOwnerThrows, kThrow},
                            {kShouldInteract, kInteract},
                            {sm::Equal, kCutsceneId, sm::Literal(kArmsCutsceneId), kCutscene},
                            {kOwnerMelees, kMelee}, takesDown},
                        idle),
        gd::ObjectState(9, {dies, {kOwnerReloads, kReload}, {sm::Not, kOwnerShoots, kIdle}}, fire),
        gd::ObjectState(kWeaponStateType, {dies, {sm::Not, kOwnerReloads, kIdle}}, reload),
        deathCamera ? gd::ObjectState(kDeadStateType, {lives, {sm::GreaterEqual, sm::TimeMs, sm::Literal(kArmsDeathViewMs), kDeathHold}},
                                      dead)
                    : gd::ObjectState(kDeadStateType, {lives}, dead),
        gd::ObjectState(9, {dies, {sm::Greater, sm::TimeMs, sm::Literal(kSwitchMs), kSwitchEnd}}, switching),
        gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kIdle}}, switched),
        gd::ObjectState(9, {ArmsThen(next, kMounted)}, mount),
        gd::ObjectState(9, {ArmsThen(next, kIdle)}, mounted),
        gd::ObjectState(9, {ArmsThen(next, kDismounted)}, dismount),
        gd::ObjectState(9, {ArmsThen(next, kIdle)}, dismounted),
        gd::ObjectState(9, {dies, {sm::Not, kOwnerThrows, kIdle}}, throwing),
        // The zone's own clip (its reach) while it lasts.
        gd::ObjectState(kInteractionStateType,
                        {{sm::Equal, kCutsceneId, sm::Literal(kArmsCutsceneId), kCutscene},
                         {sm::GreaterEqual, sm::TimeMs, sm::Literal(kArmsReachClipMs), kIdle}},
                        idle),
        // Not left for the dead state: only the level's script ends the cutscene.
        gd::ObjectState(9, {{sm::NotEqual, kCutsceneId, sm::Literal(kArmsCutsceneId), kCutsceneEnd}}, cutscene),
        gd::ObjectState(9, {ArmsThen(next, kIdle)}, cutsceneEnd),
        gd::ObjectState(9, {dies, takesDown, {sm::Not, kOwnerMelees, kIdle}}, striking),
        gd::ObjectState(kDeadStateType, {lives, ArmsThen(next, kDeathSpeed)}, deathHold),
        gd::ObjectState(kDeadStateType, {lives, ArmsThen(next, kDeathCutscene)}, deathSpeed),
        gd::ObjectState(kDeadStateType, {lives, ArmsThen(next, kDeathKillCam)}, deathCutscene),
        gd::ObjectState(kDeadStateType, {lives, {sm::Not, kKillCamRuns, kDeathSlow}}, deathKillCam),
        gd::ObjectState(kDeadStateType, {lives, ArmsThen(next, kDeathEnd)}, deathSlow),
        gd::ObjectState(kDeadStateType, {lives, ArmsThen(next, kDeathReset)}, deathEnd),
        gd::ObjectState(kDeadStateType, {lives}, deathReset),
        gd::ObjectState(9, {{sm::Not, kTargetPlaysClip, kTakedownEnd}}, takedown),
        gd::ObjectState(9, {ArmsThen(next, kIdle)}, takedownEnd),
    });
}

} // namespace

char const* ArmsClipName(ArmsClip clip)
{
    switch (clip) {
    case ArmsClip::Fire: return "fire";
    case ArmsClip::Reload: return "reload_assaultrifles";
    case ArmsClip::LauncherReload: return "reload_launchers";
    case ArmsClip::Throw: return "throw";
    // Not "cutscene": that name plays the cutscene object's own animation.
    case ArmsClip::Reach: return "console";
    case ArmsClip::Melee: return "melee";
    default: return "idle";
    }
}

lsdb::Database ArmsDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "arms", FlatDepth::DrawnOver);
    // A forearm for each hand, from its joint forward: the right one on joint 1, the left on 2.
    float const w = kArmsForearmHalfWidth, l = kArmsForearmLength;
    auto const& r = kArmsRightForearm;
    auto const& f = kArmsLeftForearm;
    lsdb::Mesh mesh = BoxesMesh({{r[0] - w, r[1] - w, r[2], r[0] + w, r[1] + w, r[2] + l},
                                 {f[0] - w, f[1] - w, f[2], f[0] + w, f[1] + w, f[2] + l}});
    d.Geometries.push_back({"fp_arms_mesh", 0, mesh});
    lsdb::Skin skin;
    float const identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each joint's inverse bind moves the model to the joint's origin.
    float const at[3][3] = {{0.0f, kArmsSpineHeight, 0.0f}, {r[0], r[1], r[2]}, {f[0], f[1], f[2]}};
    for (int j = 0; j < 3; ++j) {
        skin.InverseBindMatrices.insert(skin.InverseBindMatrices.end(), identity, identity + 16);
        for (int k = 0; k < 3; ++k)
            skin.InverseBindMatrices[static_cast<std::size_t>(16 * j + 12 + k)] = -at[j][k];
    }
    skin.Source = std::string("#fp_arms_mesh");
    skin.Joints = {kArmsJoints[0], kArmsJoints[1], kArmsJoints[2]};
    skin.WeightVertexCount = mesh.VertexCount;
    for (std::uint32_t v = 0; v < mesh.VertexCount; ++v) {
        char const joints[4] = {static_cast<char>(v < 24 ? 1 : 2), 0, 0, 0};
        skin.Weights.append(joints, 4);
        lsdb::PutFloats(skin.Weights, {1.0f});
    }
    skin.MaxInfluences = 1;
    // Each joint's part in its own space (the spine carries no vertex of its own).
    skin.JointBoxes = {-w, -w, -w, w, w, w, -w, -w, 0, w, w, l, -w, -w, 0, w, w, l};
    lsdb::Controller controller;
    controller.Kind = 0;
    controller.Id = "fp_arms_skin";
    controller.SkinData = skin;
    d.Controllers = {controller};

    // The first-person camera at the eye, looking ahead: tilted against the rig's resting pitch
    // (6 degrees down) so that the view looks level.
    lsdb::Camera camera{"fp_camera"};
    camera.FieldOfView = kArmsFieldOfView;
    camera.Direction[2] = 1.0f;
    camera.Far = 80000;
    d.Cameras = {camera};
    lsdb::Node eye;
    eye.Id = "FPSCam";
    eye.Name = std::string("FPSCam");
    lsdb::Instance view;
    view.Kind = 1;
    view.Url = std::string("#fp_camera");
    eye.Instances = {view};
    float const tilt = 0.5f * kRigRestPitch;
    eye.Rotation[0] = std::sin(tilt);
    eye.Rotation[3] = std::cos(tilt);
    // The weapon camera a sight without a camera of its own looks through: it takes the eye's
    // place and narrows to the weapon's sight field of view.
    lsdb::Camera sightCamera{"fp_weapon_camera"};
    sightCamera.FieldOfView = kArmsFieldOfView;
    sightCamera.Direction[2] = 1.0f;
    sightCamera.Far = 80000;
    d.Cameras.push_back(sightCamera);
    lsdb::Node sight;
    sight.Id = kArmsWeaponCamera;
    sight.Name = std::string(kArmsWeaponCamera);
    lsdb::Instance sightView;
    sightView.Kind = 1;
    sightView.Url = std::string("#fp_weapon_camera");
    sight.Instances = {sightView};
    sight.Rotation[0] = eye.Rotation[0];
    sight.Rotation[3] = eye.Rotation[3];
    lsdb::Node cutscene;
    cutscene.Id = "FPSCamCutscene";
    cutscene.Name = std::string("FPSCamCutscene");
    cutscene.Position[0] = kArmsEyeAcross;
    cutscene.Position[1] = 160.0f;
    cutscene.Position[2] = kArmsEyeAhead;
    // Straight above the eye: the weapon camera's up.
    lsdb::Node up;
    up.Id = "UpVector";
    up.Name = std::string("UpVector");
    up.Position[1] = 100.0f;
    cutscene.Children = {eye, sight, up};

    lsdb::Node hands = MeshNode(kArmsMeshNode, "fp_arms_skin", 0);
    hands.Instances[0].Kind = 2;
    lsdb::VisualScene scene;
    scene.Id = "fp_arms";
    scene.Nodes = {ArmsJoints(), hands, cutscene};
    d.VisualScenes = {scene};
    ClipTracks(d, ArmsClip::Idle, "rest");
    return d;
}

lsdb::Database ArmsAnimation(ArmsClip clip)
{
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = std::string(kArmsAnimPrefix) + ArmsClipName(clip);
    scene.Nodes = {ArmsJoints()};
    d.VisualScenes = {scene};
    ClipTracks(d, clip, ArmsClipName(clip));
    return d;
}

std::vector<gd::File> ArmsFiles()
{
    std::vector<gd::File> files;
    auto clip = [&files](std::string const& folder, std::string const& name, lsdb::Database const& db) {
        std::string const file = name + ".lsdb";
        std::string const dvd = folder + file;
        files.push_back({{dvd, gd::ShortName(file)}, lsdb::WriteDatabase(db),
                         gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain});
    };
    for (ArmsClip c : {ArmsClip::Idle, ArmsClip::Fire, ArmsClip::Reload, ArmsClip::LauncherReload, ArmsClip::Throw,
                       ArmsClip::Reach, ArmsClip::Melee})
        clip(kArmsAnimFolder, std::string(kArmsAnimPrefix) + ArmsClipName(c), ArmsAnimation(c));
    clip(kRifleAnimFolder, kArmsRifleShootClip, RifleShootAnimation());
    clip(kRifleAnimFolder, kArmsRifleReloadClip, RifleReloadAnimation());
    // Without these the reload the player starts never ends and the magazine stays empty: the
    // reload event fills it, the script ends the action (the machine then goes back to idle).
    auto reloadEvents = [](ArmsClip c) {
        return gd::AnimEventBlock{std::string(kArmsAnimPrefix) + ArmsClipName(c),
                                  {gd::PlainEvent(kArmsReloadFillMs, kReloadEvent),
                                   gd::ScriptEvent(kArmsReloadEndMs, "", kOwnerEndReload, 0)}};
    };
    files.push_back({{std::string("data/") + kArmsEventSheet, kArmsEventSheet},
                     gd::AnimEventsFile({reloadEvents(ArmsClip::Reload), reloadEvents(ArmsClip::LauncherReload),
                                         // The grenade leaves the hand, then the throw ends.
                                         gd::AnimEventBlock{std::string(kArmsAnimPrefix) + ArmsClipName(ArmsClip::Throw),
                                                            {gd::PlainEvent(kArmsThrowReleaseMs, kThrowEvent),
                                                             gd::ScriptEvent(kArmsThrowEndMs, "", kOwnerEndThrow, 0)}},
                                         // The strike lands, then ends.
                                         gd::AnimEventBlock{std::string(kArmsAnimPrefix) + ArmsClipName(ArmsClip::Melee),
                                                            {gd::PlainEvent(kArmsMeleeStrikeMs, kMeleeEvent),
                                                             gd::ScriptEvent(kArmsMeleeEndMs, "", kOwnerEndMelee, 0)}}}),
                     gd::Storage::Plain});
    files.push_back({{std::string("data/") + kArmsMachineName, gd::ShortName(kArmsMachineName)}, ArmsMachine(true),
                     gd::Storage::Plain});
    files.push_back({{std::string("data/") + kArmsMatchMachineName, gd::ShortName(kArmsMatchMachineName)},
                     ArmsMachine(false), gd::Storage::Plain});
    return files;
}

} // namespace vntools::sample
