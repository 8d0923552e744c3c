#include "vntools/SampleMission.h"

#include "SampleModels.h"
#include "SampleRoomFile.h"
#include "SampleSteps.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleSoldier.h"
#include "vntools/SampleSounds.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleLights.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleOnline.h"
#include "vntools/SampleProfilePanel.h"
#include "vntools/SampleResults.h"
#include "vntools/SampleReinforcements.h"
#include "vntools/SampleBlast.h"
#include "vntools/SampleBooth.h"
#include "vntools/SampleCulvert.h"
#include "vntools/SampleBreaker.h"
#include "vntools/SampleLowWall.h"
#include "vntools/SampleStore.h"
#include "vntools/SampleTakedown.h"
#include "vntools/SampleWounds.h"
#include "vntools/SampleDrill.h"
#include "vntools/SampleGunner.h"
#include "vntools/SampleMagazineWatch.h"
#include "vntools/SampleOfficer.h"
#include "vntools/SampleRusher.h"
#include "vntools/SampleGallery.h"
#include "vntools/SampleLocker.h"
#include "vntools/SampleFoxhole.h"
#include "vntools/SampleHoist.h"
#include "vntools/SampleShutter.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"
#include "World/LevelData/RecordFields.h"
#include "World/States/ObjectOpcodes.h"
#include "vntools/AnimEventsFile.h"
#include "vntools/LevelFile.h"
#include "vntools/LsdbPostEffects.h"
#include "vntools/ObjectivesFile.h"
#include "vntools/RoomFile.h"
#include "vntools/StateMachineFile.h"
#include "vntools/SoundArchive.h"
#include "vntools/WeaponAttachmentRecordFile.h"
#include "vntools/WeaponRecordFile.h"
#include "vntools/ZetArchive.h"

#include "World/LevelData/RecordFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

constexpr int kKillChainId = 0;
constexpr int kCampaignId = 2;
constexpr int kMetatypesId = 13697;
constexpr int kGridTile = 100;
// Object flags: active, visible, obstructing, seen and hit by rays, kept on the floor.
constexpr std::int32_t kActive = 0x1, kVisible = 0x2, kObstruct = 0x4, kRayTarget = 0x10000, kSnapToFloor = 0x800000;
// Met by the rays of flying rounds (grenades, rockets).
constexpr std::int32_t kProjectileTarget = 0x20000;
// An object whose particles die with it when it leaves play.
constexpr std::int32_t kKillParticles = 0x2000;
// An object whose sounds are heard alike everywhere.
constexpr std::int32_t kSound2D = 0x200;
// An object of this flag has a blob shadow on the floor under it.
constexpr std::int32_t kCastsShadow = 0x4000000;
// Character flags: the character perceives its enemies (takes an awareness record).
constexpr std::int32_t kPerceives = 1 << 21;
// An enemy the player may strike in melee.
constexpr std::int32_t kMeleeStrikable = 0x40000;

gd::Resource InData(std::string const& fileName)
{
    return {"data/" + fileName, gd::ShortName(fileName)};
}

// Table entries without files named "<prefix><n>.pad": count of them, but for those whose place
// a file loaded by a fixed id takes (the range starts at firstId).
void Pad(std::vector<gd::Resource>& out, char const* prefix, int count, int firstId = 0,
         std::vector<FixedIdFile> const& fixed = {})
{
    for (int i = 0; i < count; ++i) {
        bool taken = false;
        for (FixedIdFile const& f : fixed)
            taken = taken || f.id == firstId + i;
        if (taken)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "%s%05d.pad", prefix, i);
        out.push_back(InData(name));
    }
}

gd::ObjectRecord Object(std::int32_t type, std::string const& name, std::int32_t x, std::int32_t z)
{
    gd::ObjectRecord r;
    r.head.type = type;
    r.head.name = name;
    r.head.posX = x;
    r.head.posZ = z;
    return r;
}

// A character of the mission: the player (flags bit 0, the player's faction) or a soldier (the
// enemy faction) with the rifle, its health at every difficulty and senses that reach across a room.
gd::ObjectRecord Character(std::string const& name, bool player, std::int32_t x, std::int32_t z, std::int32_t model)
{
    gd::ObjectRecord r = Object(8, name, x, z);
    r.head.metatype = player ? 1 : 80;
    // The player's body is the soldier's model, not drawn: its animations carry the player.
    r.head.meshId = model;
    // Characters are seen and shot along rays.
    // Soldiers also stop the rounds that fly into them.
    // Soldiers block the path grid's tiles they stand on; the player does not, as a gadget he
    // puts down goes on his own tile, which must be free.
    r.head.flags = kActive | (player ? 0 : kVisible | kProjectileTarget | kObstruct) | kRayTarget | kSnapToFloor;
    r.ints[23] = (player ? 1 | 0x8 : 0) | 0x80;  // character flags: the player (who may crouch), vulnerable
    r.ints[CharacterField::faction] = player ? kPlayerFaction : kEnemyFaction;
    r.ints[10] = -1;               // no first-person arms of its own
    r.ints[49] = kCharacterHealth;  // health
    // The same health at every difficulty: the list replaces the plain value when present.
    r.intArrays[50] = std::vector<std::int32_t>(4, kCharacterHealth);
    r.ints[58] = 1500;             // armed attack range
    r.ints[61] = 800;              // hearing range
    r.ints[65] = 2000;             // alerted sight distance
    r.ints[66] = 120;              // field of view, degrees
    r.ints[67] = 1200;             // sight distance
    r.ints[76] = -1;               // every weapon unlocked
    r.ints[88] = -1;               // no turret
    r.intArrays[9] = {0, 120, 0, 0, 0, 0, 0, 0};   // ammunition by type
    r.intArrays[57] = {0, 240, 0, 0, 0, 0, 0, 0};  // most ammunition by type
    r.intArrays[46] = {};
    r.intArrays[63] = {};
    r.intArrays[92] = {kRifleMetatype};
    // Soldiers and the player walk by their animations' root motion.
    r.head.animPrefix = kSoldierAnimPrefix;
    r.head.collisionMeshName = kMotionNode;
    return r;
}

// The player's strike (see kPlayerMeleeReach): he perceives his enemies, as the HUD finds the
// one within reach among those he sees.
void PlayerMelee(gd::ObjectRecord& player)
{
    player.ints[23] |= kPerceives;
    player.head.flags |= kMeleeStrikable;
    player.ints[CharacterField::unarmedAttackRange] = kPlayerMeleeReach;
    player.head.damage = kPlayerMeleeDamage;
}

// The guard's cover search (see kCoverMaxDist).
void CoverSearch(gd::ObjectRecord& r)
{
    r.ints[CharacterField::coverMaxDist] = kCoverMaxDist;
    r.ints[CharacterField::allyCoverMaxDist] = kCoverMaxDist;
    r.ints[CharacterField::coverMinEnemyDist] = kCoverMinEnemyDist;
    r.ints[CharacterField::coverEnemyRange] = 0;  // no limit
    r.ints[CharacterField::coverAllySpacing] = kCoverAllySpacing;
    r.ints[CharacterField::frontCoverChance] = kFrontCoverChance;
    r.ints[CharacterField::advanceFiringChance] = 0;
    r.ints[CharacterField::blindRunChance] = 0;
    r.ints[CharacterField::coverStayMin] = -1;
    r.ints[CharacterField::coverStayMax] = -1;
}

// The guard's cover zone (see kCoverName), on the floor, active.
gd::ObjectRecord GuardCover()
{
    gd::ObjectRecord r = Object(5, kCoverName, kCoverPosition[0], kCoverPosition[1]);
    r.head.flags = kActive;
    r.head.rotY = kCoverHeading;
    r.head.scaleX = kCoverScaleX;
    r.ints[CoverZoneField::coverUnused] = 0;
    r.ints[CoverZoneField::coverKind] = kCoverKind;
    r.ints[CoverZoneField::sideMask] = kCoverSideMask;
    r.ints[CoverZoneField::playerRestriction] = 2;  // everyone but the player
    r.ints[CoverZoneField::triggerSwitched] = 0;
    return r;
}

// The rifle: across a room it hits what the reticle covers (a cone of a few pixels that a
// shot or a turn widens) for 20 of the player's shots' damage. In a soldier's hands it hits by
// chance and does less, so the player survives a walk up to the guard and a few of its shots.
gd::ObjectRecord SampleRifle()
{
    gd::ObjectRecord r = gd::WeaponRecord("rifle", 2, kRifleWeaponId);
    r.ints[WeaponField::magazineSize] = kRifleMagazine;
    r.ints[WeaponField::iconFrame] = kRifleIconFrame;  // a rack's button shows it
    // The armory's own sights, not sights of the rifle's (0 would name metatype 0).
    r.ints[WeaponField::attachmentOverride29] = -1;
    r.ints[WeaponField::attachmentOverride40] = -1;
    //          settled standing walking running most shot turn settle-rate rate
    std::vector<std::int32_t> const cone = {3, 6, 12, 18, 24, 3, 1, 50, 50};
    for (int stance = 0; stance < 4; ++stance)
        r.intArrays[52 + stance] = cone;
    r.ints[9] = 2000;   // soldiers' accuracy and damage fall off up to here
    r.ints[10] = 300;   // from here
    r.ints[11] = 60;    // soldiers' hit chance near, percent
    r.ints[12] = 30;    // and far
    r.ints[25] = 6;     // soldiers' damage near
    r.ints[26] = 3;     // and far
    r.ints[56] = kRiflePlayerDamage;  // the player's damage
    r.fixedArrays[34] = {kRifleHeadScale, 1.0, 0.5};  // by body part: head, chest, legs
    r.ints[57] = 1500;  // falling off from here
    r.ints[58] = 3000;  // to here
    r.ints[59] = 10;    // to this least damage
    r.ints[66] = 3000;  // range
    r.ints[32] = 3000;  // head shots count as far as it reaches, from the hip
    r.ints[33] = 3000;  // and in iron sight
    r.ints[82] = 0;     // not silenced: its fire sound is heard
    r.ints[38] = 1;     // every bullet strikes sparks where it hits
    // The light its shot throws about the muzzle.
    r.ints[WeaponField::muzzleLightRed] = kMuzzleLightColour[0];
    r.ints[WeaponField::muzzleLightGreen] = kMuzzleLightColour[1];
    r.ints[WeaponField::muzzleLightBlue] = kMuzzleLightColour[2];
    // Aiming through its sight blurs the arms and the rifle, where the device allows it.
    r.ints[WeaponField::ironSightDof] = 1;
    // Its sight holds it at the left hand's grip, under the eye, and narrows the view.
    r.ints[WeaponField::sightAnimVariant] = 1;
    r.ints[WeaponField::ironSightFovPercent] = kRifleSightFovPercent;
    r.ints[WeaponField::animBlendIronSight] = kRifleSightBlendMs;
    r.ints[WeaponField::animBlendHip] = kRifleSightBlendMs;
    // Dropped by a soldier, it lies as the gift rack, whichever side the soldier was on.
    r.ints[WeaponField::pickupType] = kGiftMetatype;
    r.ints[WeaponField::pickupTypeOther] = kGiftMetatype;
    // No homing: it locks nothing (a filled-in value made it a lock-on weapon, whose aim
    // keeps to the launcher's targets and shows their marker).
    r.ints[WeaponField::rocketHoming] = 0;
    r.ints[WeaponField::rocketHoming2] = 0;
    return r;
}

// The armory's attachment a (see kSampleAttachments): each changes one thing of the rifle; the
// drum magazine a larger magazine.
gd::ObjectRecord AttachmentRecord(int a)
{
    gd::WeaponAttachmentValues v;
    char const* name = "";
    switch (a) {
    case 0: v.damagePercent = kLongBarrelDamagePercent, name = "long_barrel"; break;
    case 1: v.ironSightFovPercent = kRedDotFovPercent, name = "red_dot"; break;
    case 2: v.recoilPercent = kForegripRecoilPercent, name = "foregrip"; break;
    case kSuppressorAttachment: v.silencerSound = 0, name = "suppressor"; break;
    case 4: v.accuracyBonusPercent = kLaserAccuracyPercent, name = "laser"; break;
    case kDrumMagazineAttachment: v.magazinePercent = kDrumMagazinePercent, name = "drum_magazine"; break;
    case kFlashHiderAttachment: v.flashHider = true, name = "flash_hider"; break;
    case 7: v.recoilPercent = kCompensatorRecoilPercent, name = "compensator"; break;
    case 8: v.ironSightFovPercent = kHoloSightFovPercent, name = "holo_sight"; break;
    default: break;
    }
    return gd::WeaponAttachmentRecord(name, v);
}

// The rocket launcher (see kLauncherWeaponId): one rocket a load, fired from the hip or the
// sight; it locks on to what the sight holds, and its rockets home on it.
gd::ObjectRecord SampleLauncher()
{
    gd::ObjectRecord r = gd::WeaponRecord("launcher", 6, kLauncherWeaponId);
    std::vector<std::int32_t> const cone = {3, 3, 3, 3, 3, 3, 0, 50, 50};
    for (int stance = 0; stance < 4; ++stance)
        r.intArrays[WeaponField::coneTableCrouchHip + stance] = cone;
    r.ints[WeaponField::ammoType] = kRocketAmmoType;
    r.ints[WeaponField::magazineSize] = 1;
    r.ints[WeaponField::iconFrame] = kLauncherIconFrame;  // the rack's rockets button shows it
    r.ints[WeaponField::rocketType] = kPoolMetatype;
    r.ints[WeaponField::rocketHoming] = kLauncherHoming;
    r.ints[WeaponField::rocketHoming2] = 0;  // homes from the muzzle on
    r.ints[WeaponField::autoAim] = 1;  // the sight finds its target
    r.ints[WeaponField::lockRangeHip] = 3000;
    r.ints[WeaponField::lockRangeIronSight] = 3000;
    r.ints[WeaponField::maxRange] = 3000;
    r.ints[WeaponField::reloadKind] = 0;
    r.ints[WeaponField::silencer] = 0;
    r.ints[WeaponField::ironSightDof] = 0;
    r.ints[WeaponField::sightAnimVariant] = 0;  // aimed, it rests on the left forearm
    r.ints[WeaponField::ironSightFovPercent] = kRifleSightFovPercent;
    r.ints[WeaponField::animBlendIronSight] = kRifleSightBlendMs;
    r.ints[WeaponField::animBlendHip] = kRifleSightBlendMs;
    return r;
}

// A rocket's machine: once its flight met something (condition 345) it blasts the characters
// around it (instruction 68, the radius its argument) and leaves play (92), back to its pool.
std::string RocketMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasHit = 345, kMsInState = 12;
    gd::ObjectStateFields flying;
    gd::ObjectStateFields blast;
    blast.instruction = 68;
    blast.instructionArg = kRocketBlastRadius;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    return gd::StateMachineFile({gd::ObjectState(9, {{kHasHit, 1}}, flying),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 2}}, blast),
                                 gd::ObjectState(9, {}, gone)});
}

// The machine of something that goes off once its first state leaves for it: the blast over
// `radius` (instruction 68, which only the match's host deals), on every device the `effect`
// put where it goes off (96) and its `sound` (101), then out of play (92), back to its pool.
// A `heard` one also lets its thrower's enemies hear the bang (245, outside a match only).
std::string GoingOffMachine(gd::MachineState const& first, std::int32_t radius, std::int32_t effect, std::int32_t sound,
                            bool heard = false)
{
    namespace sm = gd::sm;
    constexpr std::int32_t kMsInState = 12, kEnemiesHear = 245;
    gd::ObjectStateFields blast;
    blast.instruction = 68;
    blast.instructionArg = radius;
    gd::ObjectStateFields flash;
    flash.instruction = 96;
    flash.instructionArg = effect;
    gd::ObjectStateFields bang;
    bang.instruction = 101;
    bang.instructionArg = sound;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    std::vector<gd::MachineState> states = {first, gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 2}}, blast),
                                            gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 3}}, flash),
                                            gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 4}}, bang)};
    if (heard) {
        gd::ObjectStateFields hear;
        hear.instruction = kEnemiesHear;
        states.push_back(gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 5}}, hear));
    }
    states.push_back(gd::ObjectState(9, {}, gone));
    return gd::StateMachineFile(states);
}

// The match's grenade's machine: live until it should go off (its fuse, condition 343), then
// its blast with the explosion's flash and bang, which in the mission the soldiers hear.
std::string GrenadeMachine()
{
    constexpr std::int32_t kShouldExplode = 343;
    return GoingOffMachine(gd::ObjectState(9, {{kShouldExplode, 1}}, gd::ObjectStateFields()), kGrenadeBlastRadius,
                           kExplosionMetatype, kExplosionSound, true);
}

// The match's hand grenade (see kMatchGrenadeMetatype): its size, not sticky, its fuse, its
// gravity and the speed under which a bounce leaves it lying.
gd::ObjectRecord MatchGrenade(std::int32_t machine)
{
    gd::ObjectRecord r = Object(13, "grenade_mp", 0, 0);
    r.head.metatype = kMatchGrenadeMetatype;
    r.head.flags = kActive;
    r.head.damage = kGrenadeDamage;
    r.head.stateMachineIds = {machine};
    r.ints[1] = 10;
    r.ints[2] = 0;
    r.ints[3] = kGrenadeFuseMs;
    r.ints[4] = kGrenadeGravity;
    r.ints[5] = 100;
    return r;
}

// The soldiers' frag grenade (see kSoldierGrenadeMetatype): the match grenade's size, flight and
// machine, its own fuse and damage.
gd::ObjectRecord SoldierGrenade(std::int32_t machine)
{
    gd::ObjectRecord r = MatchGrenade(machine);
    r.head.name = "grenade_soldier";
    r.head.metatype = kSoldierGrenadeMetatype;
    r.head.damage = kSoldierGrenadeDamage;
    r.ints[3] = kSoldierGrenadeFuseMs;
    return r;
}

// A soldier that carries the soldiers' grenades and throws them (see kGrenadierMachineName):
// every decision to throw is taken.
void MakeGrenadier(gd::ObjectRecord& r, std::int32_t machine)
{
    r.head.stateMachineIds = {machine};
    r.intArrays[CharacterField::grenadeStock] = {kSoldierGrenades};
    r.intArrays[CharacterField::ammoList2] = {kSoldierGrenades};
    r.ints[CharacterField::grenadeChance] = 100;
}

// The gift's machine: as it comes into play it puts its pick-up beside it (instruction 297);
// once the pick-up is taken (it triggers the gift's bit 2, condition 48) the gift leaves play
// (92), and its pick-up with it.
std::string GiftMachine()
{
    constexpr std::int32_t kTaken = 48;
    gd::ObjectStateFields place;
    place.instruction = 297;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    return gd::StateMachineFile({gd::ObjectState(9, {{kTaken, 1}}, place), gd::ObjectState(9, {}, gone)});
}

void ZoneFields(gd::ObjectRecord& r, std::vector<std::string> filters);

// The mounted gun's weapon (see kTurretName): the rifle's record as a turret (object type 12,
// weapon class 8) with the gun's turning limits after it. It keeps no reserve: its magazine
// is what its heat leaves.
gd::ObjectRecord SampleTurretWeapon()
{
    constexpr int kTurretTail = WeaponField::name + 1;  // the turret's six ints follow the weapon's
    gd::ObjectRecord r = SampleRifle();
    r.head.type = 12;
    r.head.name = "turret_gun";
    r.strings[WeaponField::name] = "turret_gun";
    r.ints[WeaponField::weaponClass] = 8;  // a turret
    r.ints[WeaponField::weaponId] = kTurretWeaponId;
    r.ints[WeaponField::magazineSize] = kTurretMagazine;
    r.ints[WeaponField::damage] = kTurretPlayerDamage;
    r.ints[WeaponField::pickupType] = -1;  // never dropped
    r.ints[WeaponField::pickupTypeOther] = -1;
    r.ints[WeaponField::ironSightDof] = 0;
    r.ints[kTurretTail + 0] = kTurretPitch;     // down
    r.ints[kTurretTail + 1] = kTurretYawLimit;  // either side
    r.ints[kTurretTail + 2] = kTurretPitch;     // up
    r.ints[kTurretTail + 3] = 0;                // carried by nothing
    r.ints[kTurretTail + 4] = 0;
    r.ints[kTurretTail + 5] = 0;
    return r;
}

// The mounted gun's zone: free until the player walks in (objects in the zone, condition 37),
// then it mounts him (instruction 216). Once he is on it (209) its exit button shows (328);
// when he asks to leave (210) it lets him go (217) and waits for him to step out before it
// mounts him again. A refused mount waits for him to step out too.
std::string TurretMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37, kPlayerOnTurret = 209, kPlayerReleased = 210;
    enum { kFree, kMount, kManned, kLeave };
    gd::ObjectStateFields free;
    gd::ObjectStateFields mount;
    mount.instruction = 216;
    gd::ObjectStateFields manned;
    manned.instruction = 328;
    manned.instructionArg = 1;
    gd::ObjectStateFields leave;
    leave.instruction = 217;
    return gd::StateMachineFile({gd::ObjectState(9, {{kInZone, kMount}}, free),
                                 gd::ObjectState(9, {{kPlayerOnTurret, kManned}, {sm::Not, kInZone, kFree}}, mount),
                                 gd::ObjectState(9, {{kPlayerReleased, kLeave}}, manned),
                                 gd::ObjectState(9, {{sm::Not, kInZone, kFree}}, leave)});
}

// The gunship section's machine: it waits for the player in its zone (condition 37), then
// gives him the gunship's guns, each unlocked and taken in hand (240) with its rounds (243),
// the 105 mm first and the 20 mm last; then thermal vision (501) and the HUD on the gunship's
// display (316) for the section's time, its controls blinking over its ending (see
// kGunshipEndingMs); then back to walking (see kGunshipZoneName), once.
std::string GunshipMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    std::vector<gd::MachineState> states;
    auto next = [&states](gd::ObjectStateFields fields) {
        std::int32_t const after = static_cast<std::int32_t>(states.size()) + 1;
        states.push_back(gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), after}}, fields));
    };
    states.push_back(gd::ObjectState(9, {{kInZone, 1}}, gd::ObjectStateFields()));
    for (int k = kGunshipGuns - 1; k >= 0; --k) {
        gd::ObjectStateFields unlock;
        unlock.instruction = 240;
        unlock.instructionArg = kGunshipFirstGunIndex + k;
        next(unlock);
        gd::ObjectStateFields rounds;
        rounds.instruction = 243;
        rounds.instructionArg = kGunshipGunRounds[static_cast<std::size_t>(k)];
        next(rounds);
    }
    gd::ObjectStateFields thermal;
    thermal.instruction = 501;
    next(thermal);
    auto const holding = [&states](std::int32_t ms, gd::ObjectStateFields fields) {
        states.push_back(gd::ObjectState(
            9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(ms), static_cast<std::int32_t>(states.size()) + 1}}, fields));
    };
    holding(kGunshipSectionMs - kGunshipEndingMs, Step(316, 0));
    // Its ending: the selector and the colours' switch blink until the display goes.
    constexpr std::int32_t kBlinkSelector = 342, kBlinkInvert = 343;
    next(Step(kBlinkSelector, 1));
    holding(kGunshipEndingMs, Step(kBlinkInvert, 1));
    // The way back to walking: each state one instruction and its argument. The grenade button
    // comes back only for a player who carries a grenade, taken at the rack (the zone's target is
    // the player, condition 35 his grenades); the mission's player starts with none.
    constexpr std::int32_t kOn = 1, kOff = 0, kGrenadeButton = 324, kTargetGrenades = 35;
    std::vector<std::array<std::int32_t, 2>> const leave = {
        {kBlinkSelector, kOff}, {kBlinkInvert, kOff},
        {502, 0},  {439, 0},  {317, kOn}, {320, kOn}, {321, kOn}, {322, kOn}, {kGrenadeButton, kOff}, {325, kOn}, {319, kOn},
        {240, 0},  {241, kGunshipFirstGunIndex}, {241, kGunshipFirstGunIndex + 1}, {241, kGunshipFirstGunIndex + 2}};
    for (auto const& step : leave) {
        if (step[0] == kGrenadeButton) {
            // Off, or on when the state before finds him with a grenade; both go on to the next.
            std::int32_t const off = static_cast<std::int32_t>(states.size());
            auto& before = states.back().transitions;
            before.insert(before.begin(), {sm::GreaterEqual, kTargetGrenades, sm::Literal(1), off + 1});
            states.push_back(gd::ObjectState(9, {AtOnce(off + 2)}, Step(kGrenadeButton, kOff)));
            next(Step(kGrenadeButton, kOn));
            continue;
        }
        next(Step(step[0], step[1]));
    }
    states.push_back(gd::ObjectState(9, {}, gd::ObjectStateFields()));
    return gd::StateMachineFile(states);
}

// The ride's zone (see kVehicleName): it waits for the player inside (condition 37), gets him
// into its target (232) and starts it (143, its trigger bit 0), once. The vehicle's display
// shows the grenade button, which the mission's player (who carries none) does not have: it is
// switched off again (324).
std::string VehicleRideMachine()
{
    constexpr std::int32_t kInZone = 37;
    return gd::StateMachineFile({gd::ObjectState(9, {{kInZone, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {AtOnce(2)}, Step(232, 0)),
                                 gd::ObjectState(9, {AtOnce(3)}, Step(324, 0)),
                                 gd::ObjectState(9, {AtOnce(4)}, Step(143, 0)),
                                 gd::ObjectState(9, {}, gd::ObjectStateFields())});
}

// A machine of the states given by index, each index from 0 up given once.
std::string InOrder(std::map<std::int32_t, gd::MachineState> const& states)
{
    std::vector<gd::MachineState> out;
    for (auto const& [index, state] : states)
        if (index == static_cast<std::int32_t>(out.size()))
            out.push_back(state);
    return out.size() == states.size() ? gd::StateMachineFile(out) : std::string();
}

// The warden's machine (see kWardenName). On patrol it takes a perception record, looks round
// for a moment, walks to its point (a move state, its way planned as it sets out, until the
// objective is reached) and takes the next; seeing an enemy in range it names the alarm as its target and triggers its bit 1, goes on
// the lookout (awareness 3) and aims and fires in turn while the enemy stays in sight, watching
// when none does. Below kWardenFallbackPercent of its health (condition 113) it lets its enemy go
// (165) and dashes to its fallback point (197, over kWardenDashMs, until condition 22 says the
// warp is done), then fights on from there without falling back again.
// Its magazine dry (condition 329), it starts a reload (389), takes a full magazine from the
// rounds it carries after kWardenReloadMs (402), ends it (418) and fights on.
std::string WardenMachine()
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kWardenDying};
    constexpr std::int32_t kInRange = CharacterCond::VISIBLE_ENEMY_IN_RANGE;
    std::vector<std::int32_t> const sees = {kInRange, kWardenRaise};
    std::vector<std::int32_t> const hurt = {sm::Less, CharacterCond::HEALTH_PERCENT, sm::Literal(kWardenFallbackPercent),
                                            kWardenDisengage};
    gd::ObjectStateFields const post = CharacterStateFields("idle", CharacterOp::TAKE_PERCEPTION);
    // Each walk plans its way afresh (87): a walk to a new point would otherwise go on steering
    // for the last one until it passes it.
    gd::ObjectStateFields const walk = CharacterStateFields("walk", CharacterOp::TEST_REACHABILITY);
    gd::ObjectStateFields next = post;
    next.stateTarget = "next";
    gd::ObjectStateFields raise = post;
    raise.stateTarget = kAlarmName;
    raise.instruction = ObjectOp::TRIGGER_TARGET_BIT_0 + 1;
    gd::ObjectStateFields alert = post;
    alert.instruction = CharacterOp::SET_AWARENESS;
    alert.instructionArg = 3;
    gd::ObjectStateFields aim = post;
    aim.instruction = CharacterOp::SELECT_ENEMY;
    gd::ObjectStateFields fire;
    fire.anim = "fire";
    fire.blendTime = 0;
    gd::ObjectStateFields lookout = post;
    lookout.instruction = CharacterOp::NOTHING;
    // It lets its enemy go before it falls back: a walk carries a soldier the way it faces, and
    // one with an enemy to shoot at faces him.
    gd::ObjectStateFields disengage = post;
    disengage.instruction = CharacterOp::CLEAR_SHOOT_TARGET;
    // It dashes back to its point, out of the fight, in a smooth warp (197) on its walk clip.
    gd::ObjectStateFields fallBack;
    fallBack.anim = "walk";
    fallBack.blendTime = 100;
    fallBack.stateTarget = kWardenFallbackName;
    fallBack.instruction = CharacterOp::WARP_TO_TARGET_SMOOTH;
    fallBack.instructionArg = kWardenDashMs;
    gd::ObjectStateFields dying;
    dying.anim = "die";
    dying.blendTime = 100;
    auto const after = [](std::int32_t ms, std::int32_t state) {
        return std::vector<std::int32_t>{sm::Greater, sm::TimeMs, sm::Literal(ms), state};
    };
    std::vector<std::int32_t> const lost = {sm::Not, kInRange, kWardenLookout};
    std::vector<std::int32_t> const dry = {CharacterCond::MAGAZINE_EMPTY, kWardenReload};
    gd::ObjectStateFields reload = post;
    reload.instruction = CharacterOp::START_RELOAD;
    gd::ObjectStateFields reloaded = post;
    reloaded.instruction = CharacterOp::PERFORM_RELOAD;  // a full magazine from what it carries
    gd::ObjectStateFields reloadEnd = post;
    reloadEnd.instruction = CharacterOp::END_RELOAD;
    std::map<std::int32_t, gd::MachineState> states;
    states.emplace(kWardenPost, gd::ObjectState(14, {dies, sees, after(kWardenLookRoundMs, kWardenWalk)}, post));
    states.emplace(kWardenWalk, gd::ObjectState(13, {dies, sees, {CharacterCond::OBJECTIVE_REACHED, kWardenNext}}, walk));
    states.emplace(kWardenNext, gd::ObjectState(9, {dies, sees, AtOnce(kWardenPost)}, next));
    states.emplace(kWardenRaise, gd::ObjectState(9, {dies, AtOnce(kWardenAlert)}, raise));
    states.emplace(kWardenAlert, gd::ObjectState(9, {dies, AtOnce(kWardenAim)}, alert));
    states.emplace(kWardenAim, gd::ObjectState(9, {dies, hurt, dry, lost, after(400, kWardenFire)}, aim));
    states.emplace(kWardenFire, gd::ObjectState(9, {dies, hurt, dry, lost, after(300, kWardenAim)}, fire));
    states.emplace(kWardenLookout, gd::ObjectState(14, {dies, hurt, {kInRange, kWardenAim}}, lookout));
    states.emplace(kWardenDisengage, gd::ObjectState(9, {dies, AtOnce(kWardenFallBack)}, disengage));
    constexpr std::int32_t kWarpDone = 22;
    states.emplace(kWardenFallBack, gd::ObjectState(9, {dies, {kWarpDone, kWardenHold}, after(kWardenDashMs + 1000, kWardenHold)},
                                                  fallBack));
    states.emplace(kWardenHold, gd::ObjectState(9, {dies, dry, {sm::And, kInRange, sm::Greater, sm::TimeMs, sm::Literal(400), kWardenHoldFire}},
                                              aim));
    states.emplace(kWardenHoldFire, gd::ObjectState(9, {dies, after(300, kWardenHold)}, fire));
    states.emplace(kWardenReload, gd::ObjectState(9, {dies, after(kWardenReloadMs, kWardenReloaded)}, reload));
    states.emplace(kWardenReloaded, gd::ObjectState(9, {dies, AtOnce(kWardenReloadEnd)}, reloaded));
    // Back to the fight, at its fallback point once it fell back.
    states.emplace(kWardenReloadEnd, gd::ObjectState(9, {dies,
                                                         {sm::Less, CharacterCond::HEALTH_PERCENT,
                                                          sm::Literal(kWardenFallbackPercent), kWardenHold},
                                                         AtOnce(kWardenAim)},
                                                     reloadEnd));
    states.emplace(kWardenDying, gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kWardenDead}}, dying));
    states.emplace(kWardenDead, gd::ObjectState(9, {}, gd::ObjectStateFields{}));
    return InOrder(states);
}

// The alarm's machine (see kAlarmName), its target the warden: quiet until the warden triggers
// its bit 1 (condition 47); raised, it starts the HUD's countdown (301), loops its siren (103),
// blinks the radar (331) and waits for the warden to be gone (condition 29: no health left),
// which stops all three (302, 110, 331 with 0),
// or for the countdown to run out (condition 333 at 0), which fails the mission (290) with the
// alarm's reason (32); the player killed first (condition 289), it stands down as silenced,
// leaving the failure to his death. The warden gone, it opens the gate (its
// bit 2, 145) and brings the store's pick-up into play (62).
std::string AlarmMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTriggered1 = 47, kTargetGone = 29, kHudTimer = 333, kPlayerDead = 289;
    gd::ObjectStateFields raise = Step(ObjectOp::START_TIMER, kAlarmSeconds);
    gd::ObjectStateFields silence = Step(ObjectOp::STOP_TIMER, 0);
    gd::ObjectStateFields open = Step(ObjectOp::TRIGGER_TARGET_BIT_0 + 2, 0);
    open.stateTarget = kGateName;
    gd::ObjectStateFields stock = Step(ObjectOp::ACTIVATE_TARGET, 0);
    stock.stateTarget = kStoreName;
    std::map<std::int32_t, gd::MachineState> states;
    states.emplace(kAlarmQuiet, gd::ObjectState(9, {{kTriggered1, kAlarmRaised}, {kTargetGone, kAlarmOpenGate}}, gd::ObjectStateFields()));
    states.emplace(kAlarmRaised, gd::ObjectState(9, {AtOnce(kAlarmSiren)}, raise));
    states.emplace(kAlarmSiren, gd::ObjectState(9, {AtOnce(kAlarmBlink)}, Step(ObjectOp::PLAY_SOUND_LOOP, kAlarmSound)));
    states.emplace(kAlarmBlink, gd::ObjectState(9, {AtOnce(kAlarmClearHint)}, Step(ObjectOp::BLINK_ELEMENT_11, 1)));
    // A hint up (the gate's) would cover the countdown (284).
    states.emplace(kAlarmClearHint, gd::ObjectState(9, {AtOnce(kAlarmUp)}, Step(ObjectOp::HIDE_HINT, 0)));
    states.emplace(kAlarmUp, gd::ObjectState(9, {{kPlayerDead, kAlarmStandDown}, {kTargetGone, kAlarmSilenced},
                                                 {sm::Equal, kHudTimer, sm::Literal(0), kAlarmTooLate}},
                                                gd::ObjectStateFields()));
    states.emplace(kAlarmSilenced, gd::ObjectState(9, {AtOnce(kAlarmHush)}, silence));
    states.emplace(kAlarmHush, gd::ObjectState(9, {AtOnce(kAlarmStill)}, Step(ObjectOp::STOP_SOUND, kAlarmSound)));
    states.emplace(kAlarmStill, gd::ObjectState(9, {AtOnce(kAlarmOpenGate)}, Step(ObjectOp::BLINK_ELEMENT_11, 0)));
    states.emplace(kAlarmOpenGate, gd::ObjectState(9, {AtOnce(kAlarmStocked)}, open));
    states.emplace(kAlarmStocked, gd::ObjectState(9, {}, stock));
    // The failure names the alarm (32), then comes (290, -1 keeping that text).
    states.emplace(kAlarmTooLate, gd::ObjectState(9, {AtOnce(kAlarmFailed)}, Step(ObjectOp::SET_FAIL_TEXT, kAlarmFailTextSlot)));
    states.emplace(kAlarmFailed, gd::ObjectState(9, {}, Step(ObjectOp::FAIL_MISSION, -1)));
    // The player down (condition 289): the death's failure follows, the alarm's may not.
    states.emplace(kAlarmStandDown, gd::ObjectState(9, {AtOnce(kAlarmStandDownHush)}, silence));
    states.emplace(kAlarmStandDownHush, gd::ObjectState(9, {AtOnce(kAlarmStoodDown)}, Step(ObjectOp::STOP_SOUND, kAlarmSound)));
    states.emplace(kAlarmStoodDown, gd::ObjectState(9, {}, Step(ObjectOp::BLINK_ELEMENT_11, 0)));
    return InOrder(states);
}

// The store's gate: shut until its bit 2 is triggered (condition 48), then hidden (55) and no
// longer in the characters' way (57). While it is shut, the player coming within
// kGateHintReach of it (condition 238) is told who keeps it (283, the hint kGateHint), again
// each time he comes back from kGateHintReach + kGateHintSlack away; not while the alarm's
// countdown runs.
std::string GateMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTriggered2 = 48, kDistanceToPlayer = 238, kShowHint = 283, kHudTimer = 333;
    std::vector<std::int32_t> const open = {kTriggered2, 1};
    // Not while the alarm's countdown runs (333 at -1 when there is none): the hint's panel
    // would cover it.
    std::vector<std::int32_t> const near = {sm::And, sm::Less, kDistanceToPlayer, sm::Literal(kGateHintReach),
                                            sm::Less, kHudTimer, sm::Literal(0), 3};
    return gd::StateMachineFile(
        {gd::ObjectState(9, {open, near}, gd::ObjectStateFields()),
         gd::ObjectState(9, {AtOnce(2)}, Step(ObjectOp::HIDE, 0)),
         gd::ObjectState(9, {}, Step(ObjectOp::OBSTRUCT_OFF, 0)),
         gd::ObjectState(9, {open, {sm::Greater, kDistanceToPlayer, sm::Literal(kGateHintReach + kGateHintSlack), 0}},
                         Step(kShowHint, kGateHintText))});
}

// The warden, its patrol and fallback points, the alarm, the gate and the store behind it.
std::vector<std::string> WardenRecords(std::int32_t soldierModel, std::int32_t wardenMachine, std::int32_t alarmMachine,
                                       std::int32_t gateModel, std::int32_t gateMachine)
{
    std::vector<std::string> out;
    // Its points stand on the floor: a point off the floor counts as reached 75 units short, and
    // the walk to the next would then keep steering for the point not yet passed.
    auto const point = [&out](std::string const& name, std::array<std::int32_t, 2> const& at) {
        gd::ObjectRecord r = Object(0, name, at[0], at[1]);
        r.head.flags = kSnapToFloor;
        out.push_back(gd::ObjectRecordBytes(r));
    };
    for (std::size_t i = 0; i < 2; ++i)
        point(kWardenPatrolPrefix + std::to_string(i), kWardenPatrol[i]);
    point(kWardenFallbackName, kWardenFallback);
    // It starts between its points, on its way to the first.
    gd::ObjectRecord warden = Character(kWardenName, false, (kWardenPatrol[0][0] + kWardenPatrol[1][0]) / 2,
                                        kWardenPatrol[0][1], soldierModel);
    warden.head.targetName = std::string(kWardenPatrolPrefix) + "*";
    warden.head.targetListWraps = 1;
    warden.head.rotY = 90;  // facing along its patrol, -x
    warden.head.stateMachineIds = {wardenMachine};
    warden.ints[CharacterField::visibilityDistance] = kWardenSight;
    warden.ints[CharacterField::alertVisibilityDistance] = kWardenAlertSight;
    warden.ints[CharacterField::hearingRange] = 0;
    out.push_back(gd::ObjectRecordBytes(warden));
    gd::ObjectRecord alarm = Object(0, kAlarmName, kAlarmPosition[0], kAlarmPosition[1]);
    // Its siren is heard across the level; on the floor, as a point a soldier runs to.
    alarm.head.flags = kActive | kSound2D | kSnapToFloor;
    alarm.head.rotY = kAlarmHeading;
    alarm.head.targetName = kWardenName;
    alarm.head.stateMachineIds = {alarmMachine};
    out.push_back(gd::ObjectRecordBytes(alarm));
    gd::ObjectRecord gate = Object(0, kGateName, kStorePosition[0], kStorePosition[1]);
    gate.head.meshId = gateModel;
    gate.head.flags = kActive | kVisible | kObstruct | kSnapToFloor;
    gate.head.stateMachineIds = {gateMachine};
    out.push_back(gd::ObjectRecordBytes(gate));
    // Out of play until the alarm stocks it.
    gd::ObjectRecord store = Object(16, kStoreName, kStorePosition[0], kStorePosition[1]);
    store.head.flags = 0;
    store.ints[15] = 1;
    store.intArrays[16] = {kRifleAmmoType};
    store.intArrays[17] = {kStoreRounds};
    store.ints[18] = 50;
    ZoneFields(store, {"player"});
    out.push_back(gd::ObjectRecordBytes(store));
    return out;
}

// The radio line's zone (see kRadioZoneName): it waits for the player inside (condition 37),
// then sets the face (300) and starts the line (298), each once.
std::string RadioMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    gd::ObjectStateFields face;
    face.instruction = 300;
    face.instructionArg = kRadioFace;
    gd::ObjectStateFields line;
    line.instruction = 298;
    line.instructionArg = kRadioLineText;
    return gd::StateMachineFile({gd::ObjectState(9, {{kInZone, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), 2}}, face),
                                 gd::ObjectState(9, {}, line)});
}

// The radio zone: across the opening from room a to room b, the player only.
gd::ObjectRecord RadioZone(std::int32_t machine)
{
    gd::ObjectRecord r = Object(1, kRadioZoneName, static_cast<std::int32_t>(kRoomSize) + kRadioZoneWidth / 2, 500);
    r.head.flags = kActive;
    r.head.sizeWidth = kRadioZoneWidth;
    r.head.sizeDepth = static_cast<std::int32_t>(kPortalFar - kPortalNear);
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// The radio line in the mission's table, and the faces' names in the HUD's.
void AddRadioTexts(std::vector<gd::Table>& tables, std::string const& language)
{
    gd::Table& mission = tables[kMissionTable];
    while (mission.texts.size() <= static_cast<std::size_t>(kRadioLineIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    mission.texts[static_cast<std::size_t>(kRadioLineIndex)] = {
        "radio_b", language == "fr" ? "Garde devant. Abattez-le." : language == "de" ? "Wache voraus. Schaltet ihn aus." : kRadioLine};
    static_assert(kRadioFace < 2, "each face has its name");
    for (gd::Table& hud : tables)
        if (hud.name == "hud") {
            hud.texts.push_back({"NAME_1", language == "fr" ? "Eclaireur" : language == "de" ? "Spaeher" : "Scout"});
            hud.texts.push_back({"NAME_2", language == "fr" ? "QG" : language == "de" ? "Zentrale" : kRadioFaceName});
        }
}

// The console's camera clip and its events: the cutscene's quick-time event, a tap at
// kArmsQtePoint from kArmsQteStartMs, and its end unanswered at kArmsQteEndMs.
std::vector<gd::File> ConsoleCameraFiles()
{
    std::string const clip = std::string(kConsoleAnimPrefix) + kConsoleCameraClip;
    std::string const file = clip + ".lsdb";
    std::string const dvd = kConsoleAnimFolder + file;
    return {{{dvd, gd::ShortName(file)}, lsdb::WriteDatabase(ConsoleCameraClip()),
             gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain},
            {{std::string("data/") + kConsoleEventSheet, kConsoleEventSheet},
             gd::AnimEventsFile({gd::AnimEventBlock{clip,
                                                    {gd::QteEvent(kArmsQteStartMs, "", kArmsQtePoint[0], kArmsQtePoint[1], 0, true),
                                                     gd::QteEvent(kArmsQteEndMs, "", 0, 0, 0, false)}}}),
             gd::Storage::Plain}};
}

// The cache's caption in the mission's table.
void AddCacheTexts(std::vector<gd::Table>& tables, std::string const& language)
{
    gd::Table& mission = tables[kMissionTable];
    while (mission.texts.size() <= static_cast<std::size_t>(kCacheCaptionIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    mission.texts[static_cast<std::size_t>(kCacheCaptionIndex)] = {
        "cache_b", language == "fr" ? "Fouille de la cache" : language == "de" ? "Versteck wird durchsucht" : kCacheCaption};
}

// The cache's machine (see kCacheZoneName): the player inside (condition 37) starts the task bar
// and names it; out again before its time, the bar stops and the cache waits for him; after its
// time the bar stops and the rounds are his.
std::string CacheMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    constexpr std::int32_t kIdle = kCacheIdle, kStart = kCacheStart, kCaption = kCacheNaming, kSearching = kCacheSearching,
                           kLeft = kCacheLeft, kFound = kCacheFound, kGiven = kCacheGiven;
    std::map<std::int32_t, gd::MachineState> states;
    states.emplace(kIdle, gd::ObjectState(9, {{kInZone, kStart}}, gd::ObjectStateFields()));
    states.emplace(kStart, gd::ObjectState(9, {AtOnce(kCaption)}, Step(ObjectOp::START_PROGRESS_BAR, kCacheSearchMs)));
    states.emplace(kCaption, gd::ObjectState(9, {AtOnce(kSearching)}, Step(ObjectOp::PROGRESS_BAR_INFO, kCacheCaptionText)));
    states.emplace(kSearching, gd::ObjectState(9, {{sm::Not, kInZone, kLeft},
                                                   {sm::Greater, sm::TimeMs, sm::Literal(kCacheSearchMs), kFound}},
                                               gd::ObjectStateFields()));
    states.emplace(kLeft, gd::ObjectState(9, {AtOnce(kIdle)}, Step(ObjectOp::STOP_PROGRESS_BAR, 0)));
    states.emplace(kFound, gd::ObjectState(9, {AtOnce(kGiven)}, Step(ObjectOp::STOP_PROGRESS_BAR, 0)));
    states.emplace(kGiven, gd::ObjectState(9, {}, Step(ObjectOp::PLAYER_ADD_AMMO, kCacheRounds)));
    return InOrder(states);
}

// A square zone for the player only, as tall as a doorway, run by its machine (the cache's, the
// supply point's).
gd::ObjectRecord PlayerZone(char const* name, std::array<std::int32_t, 2> const& at, std::int32_t size, std::int32_t machine)
{
    gd::ObjectRecord r = Object(1, name, at[0], at[1]);
    r.head.flags = kActive;
    r.head.sizeWidth = size;
    r.head.sizeDepth = size;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// The supply point's machine (see kSupplyZoneName): the player inside (condition 37) is handed
// the rifle, once.
std::string SupplyMachine()
{
    constexpr std::int32_t kInZone = 37;
    std::map<std::int32_t, gd::MachineState> states;
    states.emplace(kSupplyIdle, gd::ObjectState(9, {{kInZone, kSupplyGiven}}, gd::ObjectStateFields()));
    states.emplace(kSupplyGiven, gd::ObjectState(9, {}, Step(ObjectOp::PLAYER_RECEIVE_WEAPON, kRifleWeaponId)));
    return InOrder(states);
}

// The console's machine (see kConsoleName): a tap on the HUD's use button while the console is
// the player's target sets its trigger bit 0 (condition 46); it starts the cutscene (210) and
// lets go of the use button (174: no longer interactable), then waits until the cutscene's
// quick-time event has begun before it reads the answer; a radio line still running as the
// cutscene starts is cut short (299), not left to come back when it ends. Answered (263), the
// cutscene ends (212) and, once the HUD is out of it, the grenade button it brought back goes
// (324), the hint goes (284) and the radio line plays (300, 298); failed (265), the cutscene
// ends, the grenade button goes, the retry hint shows (283) and the console may be used again
// (173).
std::string ConsoleMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTapped = 46, kQteSucceeded = 263, kQteFailed = 265;
    constexpr std::int32_t kStartCutscene = 210, kEndCutscene = 212, kSetFlags = 173, kClearFlags = 174;
    constexpr std::int32_t kShowHint = 283, kHideHint = 284, kDialogFace = 300, kStartDialog = 298, kStopDialog = 299,
                           kGrenadeButtonOff = 324;
    constexpr std::int32_t kInteractable = 0x1000000;
    // The HUD leaves the cutscene a frame or two after the world (the rig ends it), and then
    // brings the grenade button back, which the mission's player (who carries none) does not have.
    constexpr std::int32_t kHudBackMs = 300;
    std::vector<std::int32_t> const eventBegun = {sm::GreaterEqual, sm::TimeMs, sm::Literal(kArmsQteStartMs + 300), kConsoleAnswer};
    auto const hudBackTo = [](std::int32_t state) {
        return std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(kHudBackMs), state};
    };
    // Back from the cutscene, a player with a grenade (the console's target is the player,
    // condition 35 his grenades) keeps the button: the switch-off after `state` is skipped.
    constexpr std::int32_t kTargetGrenades = 35;
    auto const armedPast = [](std::int32_t state) {
        return std::vector<std::int32_t>{sm::And, sm::GreaterEqual, sm::TimeMs, sm::Literal(kHudBackMs),
                                         sm::GreaterEqual, kTargetGrenades, sm::Literal(1), state + 1};
    };
    constexpr std::int32_t kFailed = kConsoleDone + 1;
    // After the failed way's states.
    constexpr std::int32_t kRadioCut = kFailed + 4;
    // The camera's clip runs from the cutscene's start until it ends; waiting, the console rests
    // on its own pose, so that each use starts the clip (and its event) from the beginning.
    auto const filming = [](gd::ObjectStateFields step) {
        step.anim = kConsoleCameraClip;
        return step;
    };
    gd::ObjectStateFields resting;
    resting.anim = "self";
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTapped, kConsoleStart}}, resting),
        gd::ObjectState(9, {AtOnce(kRadioCut)}, filming(Step(kStartCutscene, kArmsCutsceneId))),
        gd::ObjectState(9, {eventBegun}, filming(Step(kClearFlags, kInteractable))),
        gd::ObjectState(9, {{kQteSucceeded, kConsoleAnswer + 1}, {kQteFailed, kFailed}}, filming(gd::ObjectStateFields())),
        gd::ObjectState(9, {armedPast(kConsoleAnswer + 2), hudBackTo(kConsoleAnswer + 2)}, Step(kEndCutscene, 0)),
        gd::ObjectState(9, {AtOnce(kConsoleAnswer + 3)}, Step(kGrenadeButtonOff, 0)),
        gd::ObjectState(9, {AtOnce(kConsoleAnswer + 4)}, Step(kHideHint, 0)),
        gd::ObjectState(9, {AtOnce(kConsoleAnswer + 5)}, Step(kDialogFace, kRadioFace)),
        gd::ObjectState(9, {AtOnce(kConsoleDone)}, Step(kStartDialog, kConsoleLineText)),
        gd::ObjectState(9, {}, gd::ObjectStateFields()),
        gd::ObjectState(9, {armedPast(kFailed + 1), hudBackTo(kFailed + 1)}, Step(kEndCutscene, 0)),
        gd::ObjectState(9, {AtOnce(kFailed + 2)}, Step(kGrenadeButtonOff, 0)),
        gd::ObjectState(9, {AtOnce(kFailed + 3)}, Step(kShowHint, kConsoleRetryHintText)),
        gd::ObjectState(9, {AtOnce(kConsoleWait)}, Step(kSetFlags, kInteractable)),
        gd::ObjectState(9, {AtOnce(kConsoleUsed)}, filming(Step(kStopDialog, 0))),
    });
}
static_assert(kConsoleDone == kConsoleAnswer + 6, "the answered way's states run up to the done one");

// The console's zone's machine: each time its interaction runs (condition 260, once per stay
// of the player in it), the hint to use the console shows (283).
std::string ConsoleZoneMachine()
{
    constexpr std::int32_t kInteracted = 260, kShowHint = 283;
    return gd::StateMachineFile({gd::ObjectState(9, {{kInteracted, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {AtOnce(0)}, Step(kShowHint, kConsoleHintText))});
}

// The console: seen, drawn, used by the player (not hit by rays, so that nothing stands between
// him and it when he uses it).
gd::ObjectRecord Console(std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kInteractable = 0x1000000;
    gd::ObjectRecord r = Object(0, kConsoleName, kConsolePosition[0], kConsolePosition[1]);
    r.head.flags = kActive | kVisible | kInteractable;
    r.head.meshId = model;
    r.head.stateMachineIds = {machine};
    r.head.animPrefix = kConsoleAnimPrefix;
    // Its machine asks whether he carries grenades as the cutscene ends.
    r.head.targetName = "player";
    return r;
}

// The console's interaction zone (type 17): the player only, facing the console; no cover; its
// interaction plays the arms' reach.
gd::ObjectRecord ConsoleZone(std::int32_t machine)
{
    gd::ObjectRecord r = Object(17, kConsoleZoneName, kConsoleZonePosition[0], kConsoleZonePosition[1]);
    r.head.flags = kActive;
    r.head.rotY = 0;
    r.head.sizeWidth = kConsoleZoneSize;
    r.head.sizeDepth = kConsoleZoneSize;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    r.ints[1] = 0;  // unused
    r.ints[2] = 0;  // cover kind: spots along the zone
    r.ints[3] = 0;  // every side (and no automatic cover for the player)
    r.ints[4] = 1;  // the player only
    r.ints[5] = 0;  // on from the start
    r.ints[6] = 0;  // the user keeps his heading
    r.ints[7] = 0;  // the user's floor following is let go of
    r.strings[8] = ArmsClipName(ArmsClip::Reach);  // the player's hands reach to the console
    r.strings[9] = "console";
    r.ints[10] = 1;  // he must face the console
    return r;
}

// The valve's camera clip and its events: the cutscene's quick-time event, a drag to the right
// of the HUD's slider at kValveQtePoint from kValveQteStartMs, and its end unanswered at
// kValveQteEndMs.
std::vector<gd::File> ValveCameraFiles()
{
    std::string const clip = std::string(kValveAnimPrefix) + kConsoleCameraClip;
    std::string const file = clip + ".lsdb";
    std::string const dvd = kValveAnimFolder + file;
    return {{{dvd, gd::ShortName(file)}, lsdb::WriteDatabase(ValveCameraClip()),
             gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain},
            {{std::string("data/") + kValveEventSheet, kValveEventSheet},
             gd::AnimEventsFile({gd::AnimEventBlock{
                 clip, {gd::QteEvent(kValveQteStartMs, "", kValveQtePoint[0], kValveQtePoint[1], kValveQteType, true),
                        gd::QteEvent(kValveQteEndMs, "", 0, 0, 0, false)}}}),
             gd::Storage::Plain}};
}

// The valve's machine (see kValveName), the console's way with a drag: a tap on the HUD's use
// button while the valve is the player's target (condition 46) starts the cutscene (210) and lets
// go of the use button (174), then waits until the quick-time event has begun before it reads
// the answer; a radio line still running is cut short (299). Answered (263), the cutscene ends
// (212) and, once the HUD is out of it, the grenade button it brought back goes (324) and the
// radio line plays (300, 298); failed (265), the cutscene ends, the grenade button goes, the
// retry hint shows (283) and the valve may be used again (173).
std::string ValveMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTapped = 46, kQteSucceeded = 263, kQteFailed = 265;
    constexpr std::int32_t kStartCutscene = 210, kEndCutscene = 212, kSetFlags = 173, kClearFlags = 174;
    constexpr std::int32_t kShowHint = 283, kDialogFace = 300, kStartDialog = 298, kStopDialog = 299, kGrenadeButtonOff = 324;
    constexpr std::int32_t kInteractable = 0x1000000;
    constexpr std::int32_t kHudBackMs = 300;
    std::vector<std::int32_t> const eventBegun = {sm::GreaterEqual, sm::TimeMs, sm::Literal(kValveQteStartMs + 300), kValveAnswer};
    auto const hudBackTo = [](std::int32_t state) {
        return std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(kHudBackMs), state};
    };
    constexpr std::int32_t kFailed = kValveDone + 1;
    constexpr std::int32_t kRadioCut = kFailed + 4;
    auto const filming = [](gd::ObjectStateFields step) {
        step.anim = kConsoleCameraClip;
        return step;
    };
    gd::ObjectStateFields resting;
    resting.anim = "self";
    return gd::StateMachineFile({
        gd::ObjectState(9, {{kTapped, kValveStart}}, resting),
        gd::ObjectState(9, {AtOnce(kRadioCut)}, filming(Step(kStartCutscene, kArmsCutsceneId))),
        gd::ObjectState(9, {eventBegun}, filming(Step(kClearFlags, kInteractable))),
        gd::ObjectState(9, {{kQteSucceeded, kValveAnswer + 1}, {kQteFailed, kFailed}}, filming(gd::ObjectStateFields())),
        gd::ObjectState(9, {hudBackTo(kValveAnswer + 2)}, Step(kEndCutscene, 0)),
        gd::ObjectState(9, {AtOnce(kValveAnswer + 3)}, Step(kGrenadeButtonOff, 0)),
        gd::ObjectState(9, {AtOnce(kValveAnswer + 4)}, Step(kDialogFace, kRadioFace)),
        gd::ObjectState(9, {AtOnce(kValveDone)}, Step(kStartDialog, kValveLineText)),
        gd::ObjectState(9, {}, gd::ObjectStateFields()),
        gd::ObjectState(9, {hudBackTo(kFailed + 1)}, Step(kEndCutscene, 0)),
        gd::ObjectState(9, {AtOnce(kFailed + 2)}, Step(kGrenadeButtonOff, 0)),
        gd::ObjectState(9, {AtOnce(kFailed + 3)}, Step(kShowHint, kValveRetryHintText)),
        gd::ObjectState(9, {AtOnce(kValveWait)}, Step(kSetFlags, kInteractable)),
        gd::ObjectState(9, {AtOnce(kValveUsed)}, filming(Step(kStopDialog, 0))),
    });
}
static_assert(kValveDone == kValveAnswer + 5, "the answered way's states run up to the done one");

// The valve: seen, drawn, used by the player. Unturned: the rig in a cutscene looks along the
// object's forward axis, +z here, and its clip puts the camera on the side he uses it from.
gd::ObjectRecord Valve(std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kInteractable = 0x1000000;
    gd::ObjectRecord r = Object(0, kValveName, kValvePosition[0], kValvePosition[1]);
    r.head.flags = kActive | kVisible | kInteractable;
    r.head.meshId = model;
    r.head.stateMachineIds = {machine};
    r.head.animPrefix = kValveAnimPrefix;
    return r;
}

// The valve's texts in the mission's table.
void AddValveTexts(std::vector<gd::Table>& tables, std::string const& language)
{
    gd::Table& mission = tables[kMissionTable];
    while (mission.texts.size() <= static_cast<std::size_t>(kValveLineIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    mission.texts[static_cast<std::size_t>(kValveRetryHintIndex)] = {
        "valve_retry", fr ? "Trop lent. Tournez encore la vanne" : de ? "Zu langsam. Dreh das Ventil noch einmal" : kValveRetryHint};
    mission.texts[static_cast<std::size_t>(kValveLineIndex)] = {
        "valve_line", fr ? "Vanne tournee. Pression en baisse." : de ? "Ventil gedreht. Druck sinkt." : kValveLine};
}

// The jump-down zone along room a's ledge (see kJumpDownZoneName): for the soldiers only, no
// cover, no machine.
gd::ObjectRecord JumpDownZone()
{
    gd::ObjectRecord r = Object(18, kJumpDownZoneName, kJumpDownZonePosition[0], kJumpDownZonePosition[1]);
    r.head.flags = kActive;
    r.head.scaleX = kJumpDownZoneScaleX;
    r.ints[1] = 0;  // unused
    r.ints[2] = 0;  // cover kind: spots along the zone
    r.ints[3] = 0;  // no side: every soldier may use it, none takes it as cover
    r.ints[4] = 2;  // not the player
    r.ints[5] = 0;  // on from the start
    r.ints[6] = 0;  // the user keeps his heading
    r.ints[7] = 0;  // the user's floor following is let go of
    r.strings[8] = "";
    r.strings[9] = "jump_down";
    r.ints[10] = 0;  // any heading
    return r;
}

// The console's texts in the mission's table.
void AddConsoleTexts(std::vector<gd::Table>& tables, std::string const& language)
{
    gd::Table& mission = tables[kMissionTable];
    while (mission.texts.size() <= static_cast<std::size_t>(kConsoleLineIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    mission.texts[static_cast<std::size_t>(kConsoleHintIndex)] = {
        "console_hint", fr ? "Utilisez la console" : de ? "Benutze die Konsole" : kConsoleHint};
    mission.texts[static_cast<std::size_t>(kConsoleRetryHintIndex)] = {
        "console_retry", fr ? "Trop lent. Reessayez la console" : de ? "Zu langsam. Benutze die Konsole noch einmal" : kConsoleRetryHint};
    mission.texts[static_cast<std::size_t>(kConsoleLineIndex)] = {
        "console_line", fr ? "Console ouverte. Porte deverrouillee." : de ? "Konsole offen. Tuer entriegelt." : kConsoleLine};
}

// The alarm's failure reason and the gate's hint in the mission's table.
void AddAlarmTexts(std::vector<gd::Table>& tables, std::string const& language)
{
    gd::Table& mission = tables[kMissionTable];
    while (mission.texts.size() <= static_cast<std::size_t>(std::max(kAlarmFailedIndex, kGateHintIndex)))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    mission.texts[static_cast<std::size_t>(kAlarmFailedIndex)] = {
        "alarm_failed", fr ? "L'alarme n'a pas ete coupee a temps" : de ? "Der Alarm wurde nicht rechtzeitig abgestellt" : kAlarmFailedReason};
    mission.texts[static_cast<std::size_t>(kGateHintIndex)] = {
        "gate_hint", fr ? "Le gardien garde cette caisse fermee" : de ? "Der Waechter haelt diese Kiste verschlossen" : kGateHint};
}

// The vehicle's machine: at its base speed (271, 100 %), it waits to be started (condition 46,
// its trigger bit 0), drives to its way's point on its drive clip (a move state) until it has
// stopped there (condition 69, objective reached, once it has braked to a stop), then gets the
// player out (234). The walking display brings the grenade button back: it stays (324 on) for a
// player who carries a grenade, taken at the rack, and goes again (324 off) for one without. The
// vehicle's target is its way, so the state that lets him out names the player as its target
// for the question (condition 35, its target's grenades); the ride is over by then.
std::string VehicleDriveMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTriggered0 = 46, kObjectiveReached = 69, kSetMoveSpeed = 271, kGrenadeButton = 324,
                           kTargetGrenades = 35;
    constexpr std::int32_t kOn = 1, kOff = 0, kButtonOff = 3, kButtonOn = 4, kDone = 5;
    gd::ObjectStateFields drive;
    drive.anim = kVehicleDriveClip;
    drive.blendTime = 0;
    gd::ObjectStateFields out = Step(234, 0);
    out.stateTarget = "player";
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{kTriggered0, 1}}, Step(kSetMoveSpeed, 100)),
         gd::ObjectState(13, {{kObjectiveReached, 2}}, drive),
         gd::ObjectState(9, {{sm::GreaterEqual, kTargetGrenades, sm::Literal(1), kButtonOn}, AtOnce(kButtonOff)}, out),
         gd::ObjectState(9, {AtOnce(kDone)}, Step(kGrenadeButton, kOff)),
         gd::ObjectState(9, {AtOnce(kDone)}, Step(kGrenadeButton, kOn)),
         gd::ObjectState(9, {}, gd::ObjectStateFields())});
}

// The patrolling vehicle's machine: at its patrol speed (271) it drives to its target on its
// drive clip until it has stopped there (condition 69), then takes the next point of its way and
// drives on.
std::string PatrolVehicleMachine()
{
    constexpr std::int32_t kObjectiveReached = 69, kSetMoveSpeed = 271;
    gd::ObjectStateFields drive;
    drive.anim = kVehicleDriveClip;
    drive.blendTime = 0;
    gd::ObjectStateFields next;
    next.stateTarget = "next";
    return gd::StateMachineFile({gd::ObjectState(9, {AtOnce(1)}, Step(kSetMoveSpeed, kPatrolVehicleSpeedPercent)),
                                 gd::ObjectState(13, {{kObjectiveReached, 2}}, drive),
                                 gd::ObjectState(9, {AtOnce(1)}, next)});
}

// The ride's vehicle: a character record (type 9) with the vehicle's values after it; its
// engine's sounds none; not vulnerable, on the player's side.
gd::ObjectRecord RideVehicle(std::int32_t model, std::int32_t machine)
{
    gd::ObjectRecord r = Character(kVehicleName, false, kVehiclePosition[0], kVehiclePosition[1], model);
    r.head.type = 9;
    r.head.rotY = kVehicleHeading;
    r.head.flags = kActive | kVisible | kSnapToFloor;
    r.head.targetName = kVehicleWayName;
    r.head.stateMachineIds = {machine};
    r.head.animPrefix = kVehicleAnimPrefix;
    r.head.collisionMeshName = kVehicleBody;  // its motion node
    r.ints[CharacterField::characterFlags] = 0;
    r.ints[CharacterField::faction] = kPlayerFaction;
    r.intArrays[CharacterField::weapons] = {};
    int const tail = static_cast<int>(gd::BodyLayout(8).size()) + 1;
    for (int n = tail; n < tail + 27; ++n)
        r.ints[n] = 0;
    auto const value = [&r, tail](int k, std::int32_t v) { r.ints[tail + k - 1] = v; };
    value(1, 100);   // full throttle gathers full speed in a second
    value(2, 100);   // and braking loses it in one
    value(6, -1);    // no engine sound
    value(9, 30);    // steering limit, degrees
    value(11, -1);   // no second engine sound
    value(12, 90);   // the point is reached within this (the braking's run takes it there)
    value(13, 90);   // or passed
    value(17, 300);  // the body's tilt: its damping, moving and stopped
    value(18, 300);
    value(19, 60);   // stiffness
    value(20, kVehiclePitchDegrees);
    value(25, 100);  // top speed: the base speed
    value(26, 60);   // steering speeds, degrees a second
    value(27, 60);
    return r;
}

// The ride's zone, the vehicle its target.
gd::ObjectRecord RideZone(std::int32_t machine)
{
    gd::ObjectRecord r = Object(1, kVehicleZoneName, kVehicleZonePosition[0], kVehicleZonePosition[1]);
    r.head.flags = kActive;
    r.head.sizeWidth = kVehicleZoneSize;
    r.head.sizeDepth = kVehicleZoneSize;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.targetName = kVehicleName;
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// A square zone for the player only, as tall as a doorway, that passes its triggers on to the
// objects named `to` (the spawn points, the reinforcements' point, the breaker, the hoist).
gd::ObjectRecord PassingZone(char const* name, std::array<std::int32_t, 2> const& at, std::int32_t size,
                             std::vector<std::string> to)
{
    gd::ObjectRecord zone = Object(1, name, at[0], at[1]);
    zone.head.flags = kActive;
    zone.head.sizeWidth = size;
    zone.head.sizeDepth = size;
    zone.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    ZoneFields(zone, {"player"});
    zone.ints[10] = 1;  // passes its triggers on
    zone.stringArrays[14] = std::move(to);
    return zone;
}

// The gunship's gun k (see kGunshipGunMetatypes): the rifle's aim, its own class, ammunition,
// magazine and timed reload; never dropped.
// The spawn at room c's end wall (kSpawnPointName): its point, its group and the zone that
// switches it on. Every int of the point is given: the writer's generated values would set
// overrides and limits.
std::vector<std::string> SpawnRecords()
{
    gd::ObjectRecord point = Object(6, kSpawnPointName, kSpawnPointPosition[0], kSpawnPointPosition[1]);
    point.head.flags = kActive;
    point.head.rotY = kSpawnPointHeading;
    for (int field = 1; field <= 30; ++field)
        point.ints[field] = -1;  // no character overrides
    point.strings[2] = kAlarmName;            // the alarm its soldier runs to ring
    point.ints[3] = 1;                        // what it spawns attacks at once
    point.ints[7] = 0;                        // drops no gift
    point.intArrays[9] = {};                  // grenades as the soldier has them
    point.strings[11] = kSpawnGroupName;
    point.ints[13] = -1;                      // no cap of its own: the group's
    point.ints[14] = 1;                       // one waits or stands at a time,
    point.ints[15] = 1;                       // one in all, then the point is spent
    point.ints[16] = 1;                       // spawned as soon as it is ready
    point.ints[17] = 0;                       // whichever way the player faces
    point.ints[18] = 1;                       // spawn weight
    point.ints[19] = 0;                       // no delay
    point.ints[20] = 0;
    point.strings[24] = "";                   // the soldier's own base animation
    point.intArrays[26] = {kSpawnedSoldierMetatype};
    point.ints[28] = 0;
    point.strings[29] = "";                   // no script target
    gd::ObjectRecord group = Object(7, kSpawnGroupName, kSpawnPointPosition[0], kSpawnPointPosition[1]);
    group.head.flags = kActive;
    // Its cap becomes the level's budget of living characters while its points are open: above
    // what room c holds with the two it spawns, so that no character already there (the warden,
    // whose alarm the spawned soldier runs for) is taken away for them.
    group.ints[1] = kSpawnGroupCap;
    gd::ObjectRecord const zone =
        PassingZone(kSpawnZoneName, kSpawnZonePosition, kSpawnZoneSize, {kSpawnPointName, kLookoutPointName});
    // The group's second point: its lookout waits for the group's alarm.
    gd::ObjectRecord lookout = point;
    lookout.head.name = kLookoutPointName;
    lookout.head.posX = kLookoutPosition[0];
    lookout.head.posZ = kLookoutPosition[1];
    lookout.head.rotY = kLookoutHeading;
    lookout.ints[3] = 0;  // it does not attack on spawning
    lookout.strings[2] = "";  // nor runs for the alarm
    lookout.intArrays[26] = {kLookoutMetatype};
    // Listed after the zone: the first point opens first and its soldier is handed out first.
    return {gd::ObjectRecordBytes(point), gd::ObjectRecordBytes(group), gd::ObjectRecordBytes(zone), gd::ObjectRecordBytes(lookout)};
}

// Room c's reinforcements (see kReinforcementPointName): the point, its group and the zone that
// switches it on. Every int of the point is given, as the other spawn's.
std::vector<std::string> ReinforcementRecords(std::int32_t groupMachine)
{
    gd::ObjectRecord point =
        Object(6, kReinforcementPointName, kReinforcementPointPosition[0], kReinforcementPointPosition[1]);
    point.head.flags = kActive;
    point.head.rotY = kReinforcementPointHeading;
    for (int field = 1; field <= 30; ++field)
        point.ints[field] = -1;  // no character overrides
    point.strings[2] = "";        // no alarm to run for
    point.ints[3] = 1;            // what it spawns attacks at once
    point.ints[7] = 0;            // drops no gift
    point.intArrays[9] = {};      // grenades as the soldier has them: none
    point.strings[11] = kReinforcementGroupName;
    point.ints[13] = -1;          // no cap of its own: the group's
    point.ints[14] = kReinforcementPool;   // two wait or stand at once,
    point.ints[15] = kReinforcementTotal;  // three in all, then the point is spent
    point.ints[16] = 1;           // spawned as soon as one is ready
    point.ints[17] = 0;           // whichever way the player faces
    point.ints[18] = 1;           // spawn weight
    point.ints[19] = 0;           // no delay
    point.ints[20] = 0;
    point.strings[24] = "";
    point.intArrays[26] = {kReinforcementMetatype};
    point.ints[28] = 1;           // one at a time: the next once the last is down
    point.strings[29] = "";
    gd::ObjectRecord group =
        Object(7, kReinforcementGroupName, kReinforcementPointPosition[0], kReinforcementPointPosition[1]);
    group.head.flags = kActive;
    group.head.stateMachineIds = {groupMachine};
    group.ints[1] = kReinforcementGroupCap;
    gd::ObjectRecord const zone =
        PassingZone(kReinforcementZoneName, kReinforcementZonePosition, kReinforcementZoneSize, {kReinforcementPointName});
    return {gd::ObjectRecordBytes(point), gd::ObjectRecordBytes(group), gd::ObjectRecordBytes(zone)};
}

// Room b's fuse box (see kBreakerName): its objects and the zone that trips it.
std::vector<std::string> BreakerRecords(std::int32_t breakerMachine, std::int32_t lampMachine, std::int32_t droneMachine,
                                        std::int32_t postMachine)
{
    std::vector<std::string> out;
    for (gd::ObjectRecord const& r : BreakerObjects(breakerMachine, lampMachine, droneMachine, postMachine))
        out.push_back(gd::ObjectRecordBytes(r));
    out.push_back(gd::ObjectRecordBytes(PassingZone(kBreakerZoneName, kBreakerZonePosition, kBreakerZoneSize, {kBreakerName})));
    return out;
}

// Room b's cargo hoist (see kHoistName): its objects and the pad that calls it.
std::vector<std::string> HoistRecords(std::int32_t hoistMachine)
{
    std::vector<std::string> out;
    for (gd::ObjectRecord const& r : HoistObjects(hoistMachine))
        out.push_back(gd::ObjectRecordBytes(r));
    out.push_back(gd::ObjectRecordBytes(PassingZone(kHoistZoneName, kHoistPosition, kHoistZoneSize, {kHoistName})));
    return out;
}

gd::ObjectRecord GunshipGun(int k)
{
    static char const* const names[kGunshipGuns] = {"gunship_20mm", "gunship_40mm", "gunship_105mm"};
    std::size_t const i = static_cast<std::size_t>(k);
    gd::ObjectRecord r = SampleRifle();
    r.head.name = names[i];
    r.strings[WeaponField::name] = names[i];
    r.ints[WeaponField::weaponClass] = kGunshipGunClasses[i];
    r.ints[WeaponField::weaponId] = kGunshipGunIds[i];
    r.ints[WeaponField::ammoType] = kGunshipGunAmmoTypes[i];
    r.ints[WeaponField::magazineSize] = kGunshipGunMagazines[i];
    r.ints[WeaponField::reloadKind] = 2;  // timed: the magazine fills when the time is up
    r.ints[WeaponField::reloadTime] = kGunshipGunReloadMs[i];
    r.ints[WeaponField::pickupType] = -1;
    r.ints[WeaponField::pickupTypeOther] = -1;
    r.ints[WeaponField::ironSightDof] = 0;
    return r;
}

// A mounted gun's zone of the given square size, free to be taken (object flag bit 24).
gd::ObjectRecord TurretZone(std::int32_t machine, char const* name, std::int32_t x, std::int32_t z, std::int32_t heading,
                            std::int32_t size)
{
    constexpr std::int32_t kFreeToGrab = 1 << 24;
    gd::ObjectRecord r = Object(1, name, x, z);
    r.head.flags = kActive | kFreeToGrab;
    r.head.rotY = heading;
    r.head.sizeWidth = size;
    r.head.sizeDepth = size;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// The condition every living state of a sentry's machine starts with: no health left, to `dying`.
std::vector<std::int32_t> SentryDies(std::int32_t dying)
{
    return {gd::sm::LessEqual, CharacterCond::HEALTH, gd::sm::Literal(0), dying};
}

// The last states of a sentry's machine, from `aim` on in the order aim, fire, dying, dead: it
// aims (turning to the enemy) for aimMs and fires for 300 ms in turn while an enemy stays in
// sight and range, and goes back to `watch` when none does.
std::vector<gd::MachineState> SentryFightStates(std::int32_t aim, std::int32_t aimMs, std::int32_t watch,
                                                std::int32_t strike = -1)
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInRange = CharacterCond::VISIBLE_ENEMY_IN_RANGE;
    std::int32_t const fire = aim + 1, dying = aim + 2, dead = aim + 3;
    std::vector<std::int32_t> const dies = SentryDies(dying);
    gd::ObjectStateFields aiming;
    aiming.anim = "idle";
    aiming.blendTime = 200;
    aiming.instruction = CharacterOp::SELECT_ENEMY;
    gd::ObjectStateFields firing;
    firing.anim = "fire";
    gd::ObjectStateFields falling;
    falling.anim = "die";
    falling.blendTime = 100;
    // With a strike, an enemy within reach in front is struck instead (once its cooldown is over).
    std::vector<std::vector<std::int32_t>> aimWays = {dies}, fireWays = {dies};
    if (strike >= 0) {
        std::vector<std::int32_t> const strikes = {sm::And, CharacterCond::HAS_MELEE_TARGET, CharacterCond::MAY_MELEE, strike};
        aimWays.push_back(strikes);
        fireWays.push_back(strikes);
    }
    aimWays.insert(aimWays.end(), {{sm::Not, kInRange, watch}, {sm::Greater, sm::TimeMs, sm::Literal(aimMs), fire}});
    fireWays.insert(fireWays.end(), {{sm::Not, kInRange, watch}, {sm::Greater, sm::TimeMs, sm::Literal(300), aim}});
    return {
        gd::ObjectState(9, aimWays, aiming),
        gd::ObjectState(9, fireWays, firing),
        gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, dead}}, falling),
        gd::ObjectState(9, {}, gd::ObjectStateFields{}),
    };
}

static_assert(kSentryFire == kSentryAim + 1 && kSentryDying == kSentryAim + 2 && kSentryDead == kSentryAim + 3,
              "the sentry's fight states follow its aim state");
static_assert(kPostSentryFire == kPostSentryAim + 1 && kPostSentryDying == kPostSentryAim + 2 &&
                  kPostSentryDead == kPostSentryAim + 3,
              "the post sentry's fight states follow its aim state");

// A machine of the states given followed by the fight's (and any after it).
std::string WithSentryFight(std::vector<gd::MachineState> states, std::vector<gd::MachineState> const& fight,
                            std::vector<gd::MachineState> const& after = {})
{
    states.insert(states.end(), fight.begin(), fight.end());
    states.insert(states.end(), after.begin(), after.end());
    return gd::StateMachineFile(states);
}

// The post sentry's strike: it starts the action and winds up, lands the hit, ends the action
// and aims again.
std::vector<gd::MachineState> PostSentryStrikeStates()
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = SentryDies(kPostSentryDying);
    gd::ObjectStateFields windUp;
    windUp.anim = "idle";
    windUp.instruction = CharacterOp::START_MELEE;
    gd::ObjectStateFields hit = windUp;
    hit.instruction = CharacterOp::PERFORM_MELEE;
    gd::ObjectStateFields end = windUp;
    end.instruction = CharacterOp::END_MELEE;
    return {
        gd::ObjectState(9, {dies, {sm::Greater, sm::TimeMs, sm::Literal(kPostSentryStrikeMs), kPostSentryStrikeHit}}, windUp),
        gd::ObjectState(9, {dies, {sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kPostSentryStrikeEnd}}, hit),
        gd::ObjectState(9, {dies, {sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kPostSentryAim}}, end),
    };
}
static_assert(kPostSentryStrike == kPostSentryDead + 1 && kPostSentryStrikeHit == kPostSentryStrike + 1 &&
                  kPostSentryStrikeEnd == kPostSentryStrike + 2,
              "the post sentry's strike states follow its fight's");

// The sentry's machine (see kSentryName): at its post it takes the guard-watching pace
// (instruction 228) and then a perception record (249); it watches until it sees an enemy in
// range or notices a dead ally (condition 134), turns to the guard it watches at its rate (77,
// the guard named as the state's target) and, the turn done (241), goes on the lookout
// (awareness 3, instruction 248). Aiming and firing alternate while an enemy stays in sight
// and range, as the patrolling soldiers'.
std::string SentryMachine()
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = SentryDies(kSentryDying);
    std::vector<std::int32_t> const fights = {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kSentryAim};
    gd::ObjectStateFields post;
    post.anim = "idle";
    post.blendTime = 200;
    post.instruction = CharacterOp::SET_MOVEMENT_TYPE;
    post.instructionArg = kSentryWatchPace;
    gd::ObjectStateFields watch = post;
    watch.instruction = CharacterOp::TAKE_PERCEPTION;
    watch.instructionArg = 0;
    gd::ObjectStateFields turn = watch;
    turn.stateTarget = kObjectiveTarget;
    turn.instruction = CharacterOp::FACE_TARGET;
    turn.instructionArg = kSentryTurnRate;
    gd::ObjectStateFields lookout = watch;
    lookout.instruction = CharacterOp::SET_AWARENESS;
    lookout.instructionArg = 3;
    return WithSentryFight(
        {
            gd::ObjectState(14, {dies, {sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kSentryWatch}}, post),
            gd::ObjectState(14, {dies, fights, {CharacterCond::ALARMED, kSentryTurn}}, watch),
            gd::ObjectState(14, {dies, fights, {CharacterCond::NO_TIMED_TURN, kSentryLookout}}, turn),
            gd::ObjectState(14, {dies, fights}, lookout),
        },
        SentryFightStates(kSentryAim, 400, kSentryLookout));
}

// The post sentry going for the player below the ledge (see kLedgeFloorZoneName): the player
// made its target (276) as it looks round, a walk to him planned afresh (87) that drops over the
// ledge through the jump-down zone's interaction, and the jump's states, walking on to him.
std::vector<gd::MachineState> PostSentryGoForStates()
{
    namespace sm = gd::sm;
    std::vector<std::int32_t> const dies = SentryDies(kPostSentryDying);
    std::vector<std::int32_t> const sees = {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kPostSentryAim};
    gd::ObjectStateFields const heard = CharacterStateFields("idle", CharacterOp::TARGET_PLAYER);
    gd::ObjectStateFields const goFor = CharacterStateFields("walk", CharacterOp::TEST_REACHABILITY);
    std::vector<gd::MachineState> out = {
        gd::ObjectState(14, {dies, sees, {sm::Greater, sm::TimeMs, sm::Literal(kPostSentryHeardMs), kPostSentryGoFor}}, heard),
        gd::ObjectState(13, {dies, sees, SoldierJumpsFrom(kPostSentryJumpStates),
                             {CharacterCond::OBJECTIVE_REACHED, kPostSentryWatch},
                             {sm::Greater, sm::TimeMs, sm::Literal(kPostSentryGoForMs), kPostSentryWatch}},
                        goFor),
    };
    std::vector<gd::MachineState> const jump = SoldierJumpStates(kPostSentryJumpStates, kPostSentryGoFor);
    out.insert(out.end(), jump.begin(), jump.end());
    return out;
}

// The post sentry's machine (see kPostSentryName): it takes a perception record and watches
// until an enemy is in sight and range, then aims (turning to him, kPostSentryAimMs) and fires
// in turn while he stays there. Watching, it keeps the ledge floor's zone (its state's target)
// and goes for the player who is in it (condition 38).
std::string PostSentryMachine()
{
    constexpr std::int32_t kInTargetZone = 38;
    gd::ObjectStateFields watch;
    watch.anim = "idle";
    watch.blendTime = 200;
    watch.instruction = CharacterOp::TAKE_PERCEPTION;
    watch.stateTarget = kLedgeFloorZoneName;
    std::vector<gd::MachineState> after = PostSentryStrikeStates();
    std::vector<gd::MachineState> const goFor = PostSentryGoForStates();
    after.insert(after.end(), goFor.begin(), goFor.end());
    return WithSentryFight({gd::ObjectState(14,
                                            {SentryDies(kPostSentryDying), {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kPostSentryAim},
                                             {kInTargetZone, kPostSentryHeard}},
                                            watch)},
                           SentryFightStates(kPostSentryAim, kPostSentryAimMs, kPostSentryWatch, kPostSentryStrike), after);
}
static_assert(kPostSentryHeard == kPostSentryStrikeEnd + 1 && kPostSentryJumpStates == kPostSentryHeard + 2,
              "the post sentry's way to the ledge floor follows its strike's states");

// The ledge floor's zone (see kLedgeFloorZoneName): on the lower floor, the player only, no
// machine of its own (the post sentry's watch counts him in it).
gd::ObjectRecord LedgeFloorZone()
{
    gd::ObjectRecord r = Object(1, kLedgeFloorZoneName, kLedgeFloorZonePosition[0], kLedgeFloorZonePosition[1]);
    r.head.posY = -static_cast<std::int32_t>(kLedgeDrop);
    r.head.flags = kActive;
    r.head.sizeWidth = kLedgeFloorZoneSize[0];
    r.head.sizeDepth = kLedgeFloorZoneSize[1];
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kLedgeDrop);
    ZoneFields(r, {"player"});
    return r;
}

// The player's first-person arms: their model and machine, animated by their own clips; steps
// fall silent (the sample has no step sounds).
gd::ObjectRecord Arms(std::int32_t model, std::int32_t machine)
{
    gd::ObjectRecord r = Object(10, "fp_arms", 0, 0);
    r.head.meshId = model;
    r.head.flags = kActive | kVisible;
    r.head.animPrefix = kArmsAnimPrefix;
    r.head.stateMachineIds = {machine};
    r.ints[0] = 0;     // camera shakes at full strength
    r.ints[1] = 140;   // a running step every 140 units,
    r.ints[2] = 0;     // at no volume
    r.ints[3] = 200;   // a sprinting one every 200,
    r.ints[4] = 0;     // at no volume
    r.ints[5] = 1000;  // or every second
    return r;
}

// The sentry (see kSentryName): a soldier of short sight at its post.
gd::ObjectRecord Sentry(std::int32_t model, std::int32_t machine)
{
    gd::ObjectRecord r = Character(kSentryName, false, kSentryPosition[0], kSentryPosition[1], model);
    r.head.rotY = kSentryHeading;
    r.head.stateMachineIds = {machine};
    r.ints[CharacterField::visibilityDistance] = kSentrySight;
    r.ints[CharacterField::alertVisibilityDistance] = kSentryAlertSight;
    return r;
}

// The taker of a takedown stands kTakedownRigBehind behind his victim: at the post sentry's back
// that is on the floor, clear of the wall, and where the player may stand.
static_assert(kPostSentryPosition[1] - kTakedownRigBehind > kWallThickness + 25.0f,
              "floor behind the post sentry for a takedown");

// The post sentry (see kPostSentryName): short of sight and deaf, and weak.
gd::ObjectRecord PostSentry(std::int32_t model, std::int32_t machine)
{
    gd::ObjectRecord r = Character(kPostSentryName, false, kPostSentryPosition[0], kPostSentryPosition[1], model);
    r.head.rotY = kPostSentryHeading;
    r.head.stateMachineIds = {machine};
    r.ints[CharacterField::visibilityDistance] = kPostSentrySight;
    r.ints[CharacterField::alertVisibilityDistance] = kPostSentrySight;
    r.ints[CharacterField::hearingRange] = 0;
    r.ints[49] = kPostSentryHealth;
    r.intArrays[50] = std::vector<std::int32_t>(4, kPostSentryHealth);
    // Standing still at its post, it is the one the player can walk up to and strike; it strikes
    // back at a player within its reach.
    r.head.flags |= kMeleeStrikable;
    r.ints[CharacterField::unarmedAttackRange] = kPostSentryMeleeReach;
    r.head.damage = kPostSentryMeleeDamage;
    return r;
}

// A kill objective tags its target: the HUD's marker stands over him, with the objective's
// line, until he is down.
void MarkTheTarget(gd::ObjectiveNode& kill)
{
    kill.tagObjectName = kill.targetName;
    kill.indicatorTextId = kill.titleTextId;
}

// The target's marker fades as he stands farther off, down to half at the far end.
void FadeTheMarkerWithDistance(gd::ObjectiveNode& kill)
{
    kill.tagFlagB = 1;
}

// The mission's texts in the string table after the start-up ones.
gd::Table MissionTexts(std::string const& language)
{
    struct Row {
        char const* name;
        char const* en;
        char const* fr;
        char const* de;
    };
    static Row const kRows[kMissionTextCount] = {
        {"title", "Three Rooms", "Trois salles", "Drei R\xc3\xa4ume"},
        {"engagement", "Clear the outpost", "Nettoyer l'avant-poste", "R\xc3\xa4umt den Au\xc3\x9f" "enposten"},
        {"objective", "Take out the guard in the second room", "\xc3\x89liminer le garde de la deuxi\xc3\xa8me salle",
         "Schaltet den Wachposten im zweiten Raum aus"},
        {"failed", "You were killed", "Vous avez \xc3\xa9t\xc3\xa9 tu\xc3\xa9", "Ihr wurdet get\xc3\xb6tet"},
        {"situation", "Night. The outpost is guarded.", "Nuit. L'avant-poste est gard\xc3\xa9.",
         "Nacht. Der Au\xc3\x9f" "enposten ist bewacht."},
        {"location_position", "The outpost", "L'avant-poste", "Der Au\xc3\x9f" "enposten"},
        {"location_character", "Scout", "\xc3\x89" "claireur", "Sp\xc3\xa4her"},
        {"location_time", "02:00", "02h00", "02:00 Uhr"},
    };
    static_assert(kMissionTextCount <= 10, "the match modes' names begin at index 10");
    gd::Table table{"mission", {}};
    for (Row const& row : kRows)
        table.texts.push_back({row.name, language == "fr" ? row.fr : language == "de" ? row.de : row.en});
    // The match modes' names and descriptions, at the indexes the game reads them from.
    struct ModeRow {
        int index;
        char const* en;
        char const* fr;
        char const* de;
    };
    static ModeRow const kModes[] = {
        {10, "Deathmatch", "Match \xc3\xa0 mort", "Deathmatch"},
        {kTeamDeathmatchNameIndex, kTeamDeathmatchName, "Match \xc3\xa0 mort en \xc3\xa9quipe", "Team-Deathmatch"},
        {12, "Capture the flag", "Capture du drapeau", "Flaggeneroberung"},
        {13, "Timed defuse", "D\xc3\xa9samor\xc3\xa7" "age", "Entsch\xc3\xa4rfen"},
        {14, "King of the hill", "Roi de la colline", "K\xc3\xb6nig des H\xc3\xbcgels"},
        {15, "VIP", "VIP", "VIP"},
        {16, "Conquest", "Conqu\xc3\xaate", "Eroberung"},
        {17, "Sabotage", "Sabotage", "Sabotage"},
        {18, "Bomb", "Bombe", "Bombe"},
        {23, "Every player for himself: the most kills wins.", "Chacun pour soi : le plus de victimes gagne.",
         "Jeder gegen jeden: die meisten Absch\xc3\xbcsse gewinnen."},
        {kTeamDeathmatchDescriptionIndex, kTeamDeathmatchDescription,
         "Deux \xc3\xa9quipes : l'\xc3\xa9quipe qui a le plus de victimes gagne.",
         "Zwei Teams: das Team mit den meisten Absch\xc3\xbcssen gewinnt."},
        {25, "Bring the other team's flag to your base.", "Rapportez le drapeau adverse \xc3\xa0 votre base.",
         "Bringt die Flagge des Gegners zu eurer Basis."},
        {27, "Hold the zone longer than the other team.", "Tenez la zone plus longtemps que l'\xc3\xa9quipe adverse.",
         "Haltet die Zone l\xc3\xa4nger als das andere Team."},
        {28, "Guard your VIP and take out theirs.", "Prot\xc3\xa9gez votre VIP et \xc3\xa9liminez le leur.",
         "Sch\xc3\xbctzt euren VIP und schaltet ihren aus."},
        {29, "Take and hold the zones.", "Prenez et tenez les zones.", "Erobert und haltet die Zonen."},
        {30, "Destroy the other team's device.", "D\xc3\xa9truisez l'appareil adverse.", "Zerst\xc3\xb6rt das Ger\xc3\xa4t des Gegners."},
        {31, "Plant the bomb or stop it.", "Posez la bombe ou emp\xc3\xaa" "chez-la.", "Legt die Bombe oder verhindert es."},
    };
    while (table.texts.size() <= 31)
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    for (ModeRow const& row : kModes)
        table.texts[static_cast<std::size_t>(row.index)].text = language == "fr" ? row.fr : language == "de" ? row.de : row.en;
    return table;
}

// The match's texts the game reads by number from the first table: the entry standing at such
// an index keeps its name at the table's end.
void AddMatchStartupTexts(gd::Table& table, std::string const& language)
{
    for (FirstTableText const& t : kMatchFirstTableTexts) {
        auto const index = static_cast<std::size_t>(t.index);
        while (table.texts.size() <= index)
            table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
        gd::Text const moved = table.texts[index];
        table.texts.push_back(moved);
        table.texts[index] = {t.name, language == "fr" ? t.fr : language == "de" ? t.de : t.en};
    }
}

// The match's texts in their table (index kMatchTextTable, shared with the online errors): the
// texts the game asks for by number; the table grows to hold them, other entries stay as they are.
void AddMatchTexts(gd::Table& table, std::string const& language)
{
    static_assert(kMatchTextTable == kOnlineTable, "the match's and the online texts share a table");
    while (table.texts.size() <= static_cast<std::size_t>(kMatchDefaultNameIndex))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    while (table.texts.size() <= static_cast<std::size_t>(kMatchSwitchOffIndex))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    table.texts[kMatchPointsIndex].text = language == "de" ? "Punkte" : "points";
    auto const pick = [&language](char const* en, char const* fr, char const* de) {
        return language == "fr" ? fr : language == "de" ? de : en;
    };
    table.texts[kMatchLoadingIndex].text = pick(kMatchLoadingText, "Chargement", "Laden");
    table.texts[kMatchNoLimitIndex].text = pick(kMatchNoLimitText, "Aucune", "Keine");
    table.texts[kMatchSwitchOnIndex].text = pick(kMatchSwitchOnText, "Oui", "Ein");
    table.texts[kMatchSwitchOffIndex].text = pick(kMatchSwitchOffText, "Non", "Aus");
    table.texts[kLoadingNextIndex].text = pick(kLoadingNextText, "Suivant", "Weiter");
    table.texts[kMatchDefaultNameIndex].text = language == "fr" ? "Joueur" : language == "de" ? "Spieler" : kMatchDefaultName;
}

void AddKillChainUsedTexts(gd::Table& table, std::string const& language)
{
    static char const* const kFrench[6] = {"Scan satellite en cours", ("Frappe a\xc3\xa9rienne demand\xc3\xa9" "e"),
                                           ("Tourelle d\xc3\xa9ploy\xc3\xa9" "e"), "H\xc3\xa9licopt\xc3\xa8re demand\xc3\xa9",
                                           "Bombardier demand\xc3\xa9", ("Frappe nucl\xc3\xa9" "aire lanc\xc3\xa9" "e")};
    static char const* const kGerman[6] = {"Satellitenscan l\xc3\xa4uft", "Luftschlag angefordert", "Gesch\xc3\xbctz aufgestellt",
                                           "Hubschrauber angefordert", "Bomber angefordert", "Atomschlag ausgel\xc3\xb6st"};
    while (table.texts.size() <= static_cast<std::size_t>(kKillChainUsedTextIndex[5]))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    for (int k = 0; k < 6; ++k)
        table.texts[static_cast<std::size_t>(kKillChainUsedTextIndex[k])].text =
            language == "fr" ? kFrench[k] : language == "de" ? kGerman[k] : kKillChainUsedText[k];
}

void AddKillChainTexts(gd::Table& table, std::string const& language)
{
    static char const* const kFrench[6] = {"Scan satellite pr\xc3\xaat", "Frappe a\xc3\xa9rienne pr\xc3\xaate",
                                           "Tourelle pr\xc3\xaate", "H\xc3\xa9licopt\xc3\xa8re pr\xc3\xaat",
                                           "Bombardier pr\xc3\xaat", ("Nucl\xc3\xa9" "aire pr\xc3\xaat")};
    static char const* const kGerman[6] = {"Satellitenscan bereit", "Luftschlag bereit", "Gesch\xc3\xbctz bereit",
                                           "Hubschrauber bereit", "Bomber bereit", "Atomschlag bereit"};
    while (table.texts.size() <= static_cast<std::size_t>(kKillChainTextIndex[5]))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    for (int k = 0; k < 6; ++k)
        table.texts[static_cast<std::size_t>(kKillChainTextIndex[k])].text =
            language == "fr" ? kFrench[k] : language == "de" ? kGerman[k] : kKillChainText[k];
    AddKillChainUsedTexts(table, language);
}

// The team match's end announcements and the players' name colours.
void AddMatchEndTexts(gd::Table& table, std::string const& language)
{
    static char const* const kFrench[2] = {"L'\xc3\xa9quipe un gagne le match", "L'\xc3\xa9quipe deux gagne le match"};
    static char const* const kGerman[2] = {"Team eins gewinnt das Match", "Team zwei gewinnt das Match"};
    while (table.texts.size() <= static_cast<std::size_t>(kOtherNameColourIndex))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    for (int k = 0; k < 2; ++k)
        table.texts[static_cast<std::size_t>(kTeamWinTextIndex[k])].text =
            language == "fr" ? kFrench[k] : language == "de" ? kGerman[k] : kTeamWinText[k];
    table.texts[static_cast<std::size_t>(kOwnNameColourIndex)].text = kOwnNameColour;
    table.texts[static_cast<std::size_t>(kMateNameColourIndex)].text = kMateNameColour;
    table.texts[static_cast<std::size_t>(kOtherNameColourIndex)].text = kOtherNameColour;
}

// What a flags match announces of its flags (English only: the French and German tables
// take the same texts).
void AddFlagEventTexts(gd::Table& table)
{
    for (int e = 0; e < kFlagEvents; ++e)
        for (int side = 0; side < 2; ++side) {
            auto const index = static_cast<std::size_t>(kFlagEventTextIndex[e][side]);
            while (table.texts.size() <= index)
                table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
            table.texts[index].text = kFlagEventText[e][side];
        }
}

// A zone's own fields: set off by objects whose names begin with one of filters, on the
// floor's height, not only when facing its way, one bit per object inside, nothing passed on.
void ZoneFields(gd::ObjectRecord& r, std::vector<std::string> filters)
{
    r.intArrays[1] = {};
    r.intArrays[2] = {};  // no action buttons
    for (int field : {3, 4, 6, 7, 8, 9, 10, 12, 13})
        r.ints[field] = 0;  // flat, snap to tiles, unused, dynamic, facing, propagate, entering, all inside
    r.ints[11] = -1;        // no fixed trigger bit
    r.stringArrays[5] = std::move(filters);
    r.stringArrays[14] = {};
}

// The grenade rack's machine (see kGrenadeRackName): once the level plays it lays its refill
// (instruction 297; a refill laid while the level is still being set up would be taken back
// with the rack's first respawn); the refill taken (it triggers the rack's bit 2, condition
// 48), the HUD's grenade button comes on (324) and, after a while, the rack lays it again.
std::string GrenadeRackMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTaken = 48;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{sm::Greater, sm::TimeMs, sm::Literal(0), 1}}, gd::ObjectStateFields()),
         gd::ObjectState(9, {{kTaken, 2}}, Step(297, 0)),
         gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kGrenadeRackRefillMs), 1}}, Step(324, 1))});
}

// The grenade rack: type 0 offered, its refill, kGrenadeRefillCount of them.
gd::ObjectRecord GrenadeRack(std::int32_t machine)
{
    gd::ObjectRecord r = Object(3, kGrenadeRackName, kGrenadeRackPosition[0], kGrenadeRackPosition[1]);
    r.head.flags = kActive;
    r.head.stateMachineIds = {machine};
    r.ints[1] = 0;
    r.ints[2] = 0;
    r.ints[3] = kGrenadeRefillMetatype;
    r.ints[4] = kGrenadeRefillCount;
    return r;
}

// The rack's refill: a pick-up of frag grenades for the player, half a floor tile wide.
gd::ObjectRecord GrenadeRefill()
{
    gd::ObjectRecord r = Object(16, "grenade_refill", 0, 0);
    r.head.flags = kActive;
    r.ints[15] = 1;
    r.intArrays[16] = {9};  // grenades of the first kind
    r.intArrays[17] = {kGrenadeRefillCount};
    r.ints[18] = 50;
    ZoneFields(r, {"player"});
    return r;
}

// The flash rack's machine (see kFlashRackName): with the player within reach and another kind
// selected (condition 262 false), he swaps his kind for the rack's (430); once he holds it the
// HUD's grenade button comes on (324), and the rack waits for him to step away.
std::string FlashRackMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kPlayerDistance = 238, kHoldsRackKind = 262, kSwapGrenade = 430, kGrenadeButton = 324;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{sm::And, sm::Less, kPlayerDistance, sm::Literal(kFlashRackReach), sm::Not, kHoldsRackKind, 1}},
                         gd::ObjectStateFields()),
         gd::ObjectState(9, {{kHoldsRackKind, 2}}, Step(kSwapGrenade, 0)),
         gd::ObjectState(9, {{sm::GreaterEqual, kPlayerDistance, sm::Literal(kFlashRackReach), 0}},
                         Step(kGrenadeButton, 1))});
}

// The flash rack: the second kind offered, no refill of its own, kFlashRackCount of them.
gd::ObjectRecord FlashRack(std::int32_t machine)
{
    gd::ObjectRecord r = Object(3, kFlashRackName, kFlashRackPosition[0], kFlashRackPosition[1]);
    r.head.flags = kActive;
    r.head.stateMachineIds = {machine};
    r.ints[1] = 0;
    r.ints[2] = kFlashGrenadeType;
    r.ints[3] = -1;
    r.ints[4] = kFlashRackCount;
    return r;
}

// The flash grenade's machine: live until its fuse is out (condition 343), then it blinds the
// characters about it (70) and goes.
std::string FlashGrenadeMachine()
{
    constexpr std::int32_t kShouldExplode = 343, kFlashInRange = 70, kGone = 92;
    gd::ObjectStateFields gone;
    gone.instruction = kGone;
    return gd::StateMachineFile({gd::ObjectState(9, {{kShouldExplode, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {AtOnce(2)}, Step(kFlashInRange, kFlashGrenadeRadius)),
                                 gd::ObjectState(9, {}, gone)});
}

// The flash grenade (see kFlashGrenadeMetatype): the hand grenade's size and flight, its own
// fuse and no damage.
gd::ObjectRecord FlashGrenade(std::int32_t machine)
{
    gd::ObjectRecord r = MatchGrenade(machine);
    r.head.name = "grenade_flash";
    r.head.metatype = kFlashGrenadeMetatype;
    r.head.damage = 0;
    r.ints[3] = kFlashGrenadeFuseMs;
    return r;
}

// The frag grenades given up at the flash rack: a pick-up of the first kind, whose count the
// rack sets.
gd::ObjectRecord FragPile()
{
    gd::ObjectRecord r = GrenadeRefill();
    r.head.name = "grenade_pile";
    return r;
}

// A character a flash grenade blinds.
void MakeFlashable(gd::ObjectRecord& r)
{
    r.ints[23] |= kFlashableCharacter;
}

// The weapon rack's machine (see kWeaponRackName), its target the player: with him within
// reach and the weapon of its first button not unlocked (condition 262 false), its buttons come
// on (295); when he picks button k (281 + k) he exchanges his weapon for the button's (428 on k):
// the rack's buttons show the exchange themselves, and once it is done he may pick again.
// Walked away beyond the wider leaving reach, the buttons go (296).
std::string WeaponRackMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kPlayerDistance = 238, kHoldsButtonWeapon = 262, kButtonsOn = 295, kButtonsOff = 296,
                           kSwapWeapon = 428, kPicksButton = 281;
    // kOffered: the buttons still up after an exchange, as kShown without bringing them in again.
    constexpr std::int32_t kWait = 0, kShown = 1, kGone = 2, kSwap = 3, kOffered = 6;
    std::vector<std::vector<std::int32_t>> shown = {{sm::GreaterEqual, kPlayerDistance, sm::Literal(kWeaponRackLeaveReach), kGone}};
    for (std::int32_t k = 0; k < 3; ++k)
        shown.push_back({kPicksButton + k, kSwap + k});
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{sm::And, sm::Less, kPlayerDistance, sm::Literal(kWeaponRackReach), sm::Not, kHoldsButtonWeapon, kShown}},
                        gd::ObjectStateFields()),
        gd::ObjectState(9, shown, Step(kButtonsOn, 0)),
        gd::ObjectState(9, {AtOnce(kWait)}, Step(kButtonsOff, 0))};
    for (std::int32_t k = 0; k < 3; ++k)
        states.push_back(gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kWeaponRackSwapMs), kOffered}},
                                         Step(kSwapWeapon, k)));
    states.push_back(gd::ObjectState(9, shown, gd::ObjectStateFields()));
    return gd::StateMachineFile(states);
}

// The weapon rack: a button showing the carbine with the rack's rounds for it, and one showing
// the launcher with its rockets.
gd::ObjectRecord WeaponRack(std::int32_t machine)
{
    gd::ObjectRecord r = Object(2, kWeaponRackName, kWeaponRackPosition[0], kWeaponRackPosition[1]);
    r.head.flags = kActive;
    r.head.stateMachineIds = {machine};
    r.head.targetName = "player";  // whose picks it answers
    r.ints[1] = -1;  // nothing laid for its user
    r.intArrays[2] = {kWeaponRackRounds, kWeaponRackRockets};
    r.intArrays[3] = {kCarbineIconFrame, kLauncherIconFrame};
    r.intArrays[4] = {kCarbineWeaponId, kLauncherWeaponId};
    return r;
}

// The carbine the weapon rack offers: its own id, icon, rounds and magazine, the rifle's cone,
// damage and reach; a class of its own, since the arms find a weapon's clips by its class.
gd::ObjectRecord SampleCarbine()
{
    gd::ObjectRecord const rifle = SampleRifle();
    gd::ObjectRecord r = gd::WeaponRecord("carbine", kCarbineClass, kCarbineWeaponId);
    r.ints[WeaponField::iconFrame] = kCarbineIconFrame;
    r.ints[WeaponField::ammoType] = kCarbineAmmoType;
    r.ints[WeaponField::magazineSize] = kCarbineMagazine;
    r.ints[WeaponField::attachmentOverride29] = -1;
    r.ints[WeaponField::attachmentOverride40] = -1;
    for (int stance = 0; stance < 4; ++stance)
        r.intArrays[52 + stance] = rifle.intArrays.at(52 + stance);
    for (int field : {9, 10, 11, 12, 25, 26, 56, 57, 58, 59, 66})
        r.ints[field] = rifle.ints.at(field);
    r.ints[WeaponField::pickupType] = -1;  // never dropped
    r.ints[WeaponField::pickupTypeOther] = -1;
    r.ints[WeaponField::rocketHoming] = 0;
    r.ints[WeaponField::rocketHoming2] = 0;
    return r;
}

// The player's carbine: last in his list, locked, with room for its rounds.
void GiveLockedCarbine(gd::ObjectRecord& player)
{
    player.intArrays[92].push_back(kCarbineMetatype);
    player.intArrays[57][static_cast<std::size_t>(kCarbineAmmoType)] = kCarbineReserveRoom;
}

// The checkpoint zone's machine: waits until something enters the zone, then saves the
// checkpoint (instruction 123) once.
std::string CheckpointMachine()
{
    gd::ObjectStateFields wait;
    gd::ObjectStateFields save;
    save.instruction = 123;
    return gd::StateMachineFile({gd::ObjectState(9, {{45, 1}}, wait), gd::ObjectState(9, {}, save)});
}

// The mission's end: once its target (the guard of the objective) has no health left and the
// player has had the delay to see it fall, the end-of-mission instruction (121) runs once.
// The mission's player carries no grenade, so as the level starts the waiting state switches
// the HUD's grenade button (element 7) off (instruction 324).
std::string MissionEndMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasTarget = 117, kTargetHealth = 136, kMsInState = 12;
    gd::ObjectStateFields wait;
    wait.instruction = 324;
    wait.instructionArg = 0;
    gd::ObjectStateFields falling;
    gd::ObjectStateFields end;
    end.instruction = 121;
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::And, kHasTarget, sm::LessEqual, kTargetHealth, sm::Literal(0), 1}}, wait),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(kMissionEndDelayMs), 2}}, falling),
                                 gd::ObjectState(9, {}, end)});
}

// The mission's failure: once its target (the player) has no health left and the player has
// had the delay to see his death, the mission fails (instruction 290) with its first reason.
// The player's death slows the world to half speed, and the machine counts the world's time:
// half the delay in it is the whole delay for the player.
std::string MissionFailMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasTarget = 117, kTargetHealth = 136, kMsInState = 12;
    gd::ObjectStateFields wait;
    gd::ObjectStateFields dying;
    gd::ObjectStateFields fail;
    fail.instruction = 290;
    fail.instructionArg = 0;
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::And, kHasTarget, sm::LessEqual, kTargetHealth, sm::Literal(0), 1}}, wait),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(kMissionFailDelayMs / 2), 2}}, dying),
                                 gd::ObjectState(9, {}, fail)});
}

// An effect that shows for a moment (a bullet's impact and its sparks, a grenade's explosion and
// its fire), then leaves play (instruction 92), its place in the pool free again.
std::string ShownForAMomentMachine(std::int32_t ms)
{
    namespace sm = gd::sm;
    constexpr std::int32_t kMsInState = 12;
    gd::ObjectStateFields shown;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(ms), 1}}, shown),
                                 gd::ObjectState(9, {}, gone)});
}

// A walkable tile of the grid this far above (below when negative) the grid's base.
std::uint32_t WalkableTile(int height)
{
    constexpr int kHeightShift = 9;
    constexpr std::uint32_t kHeightMask = 0xFFFu << kHeightShift;
    return 1u | ((static_cast<std::uint32_t>(height) << kHeightShift) & kHeightMask);
}

// The path-finding grid over the three rooms: every tile walkable but those against the walls
// between rooms outside the openings, those of room a's rail and room b's low wall; room a's
// lower floor and its steps at their heights.
std::string Grid()
{
    gd::GridRecord g;
    int const perRoom = static_cast<int>(kRoomSize) / kGridTile;
    g.columns = perRoom * kRoomCount;
    g.rows = perRoom;
    g.tileSize = kGridTile;
    // The grid's origin is its first tile's centre: tiles then start at the rooms' corner.
    g.originX = g.originZ = kGridTile / 2;
    g.tiles.assign(static_cast<std::size_t>(g.columns * g.rows), 1u);
    int const openFirst = static_cast<int>(kPortalNear) / kGridTile;
    int const openLast = static_cast<int>(kPortalFar) / kGridTile - 1;
    for (int wall = 1; wall < kRoomCount; ++wall)
        for (int row = 0; row < g.rows; ++row)
            if (row < openFirst || row > openLast)
                for (int column : {wall * perRoom - 1, wall * perRoom})
                    g.tiles[static_cast<std::size_t>(row * g.columns + column)] = 0u;
    // The lower floor's rows: the ledge's row, the rail's and the steps' along the far wall; the
    // first column is lower floor in all three.
    int const lowColumns = static_cast<int>(kLowerFloorX1) / kGridTile;
    int const ledgeRow = static_cast<int>(kLowerFloorZ0) / kGridTile;
    int const drop = static_cast<int>(kLedgeDrop), step = static_cast<int>(kLedgeStep);
    for (int row = ledgeRow; row < g.rows; ++row)
        for (int column = 0; column < lowColumns; ++column) {
            std::uint32_t tile = WalkableTile(-drop);
            if (column > 0 && row == g.rows - 2)
                tile = 0u;
            else if (column > 0 && row == g.rows - 1)
                tile = WalkableTile(-drop + step * column);
            g.tiles[static_cast<std::size_t>(row * g.columns + column)] = tile;
        }
    // Room b's low wall.
    g.tiles[static_cast<std::size_t>(kLowWallTile[1] * g.columns + kLowWallTile[0])] = 0u;
    return gd::GridFile({g});
}

// A flag's or base's zone: once the local player walks in, it asks for each of the match events
// in turn (instruction 482), then waits for him to step out. The match takes only the events
// that hold for him and for this flag or base.
std::string FlagZoneMachine(std::vector<std::int32_t> const& events)
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37, kMsInState = 12;
    std::int32_t const count = static_cast<std::int32_t>(events.size());
    std::vector<gd::MachineState> states = {gd::ObjectState(9, {{kInZone, 1}}, gd::ObjectStateFields{})};
    for (std::int32_t i = 0; i < count; ++i) {
        gd::ObjectStateFields ask;
        ask.instruction = 482;
        ask.instructionArg = events[static_cast<std::size_t>(i)];
        if (i + 1 < count)
            states.push_back(gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), i + 2}}, ask));
        else
            states.push_back(gd::ObjectState(9, {{sm::Not, kInZone, 0}}, ask));
    }
    return gd::StateMachineFile(states);
}

// A flag (with its model) or a base of the given team: a zone of the match's flag size.
gd::ObjectRecord FlagZone(int team, bool base, std::int32_t machine, std::int32_t model)
{
    gd::ObjectRecord r = Object(1, base ? kMatchFlagBaseNames[team] : kMatchFlagNames[team], kMatchFlagX[team], kMatchFlagZ);
    r.head.metatype = (base ? kMatchFlagBaseMetatype : kMatchFlagMetatype) + team;
    // Not visible: the match shows a flag in its own mode only.
    r.head.flags = kActive;
    r.head.meshId = base ? -1 : model;
    r.head.sizeWidth = kMatchFlagZoneSize;
    r.head.sizeDepth = kMatchFlagZoneSize;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// Every room's descriptor: lit (kRoomBrightness), the rest the level's defaults.
// The crate of levels of detail at room a's back (see kLodCrateName), on the floor.
gd::ObjectRecord LodCrate(std::int32_t model)
{
    gd::ObjectRecord r = Object(0, kLodCrateName, kLodCratePosition[0], kLodCratePosition[1]);
    r.head.flags = kActive | kVisible;
    r.head.meshId = model;
    r.head.lodDistances.assign(kLodCrateDistances.begin(), kLodCrateDistances.end());
    return r;
}

// The lamp's fitting (see kLampGlowName), around the lamp, shining.
gd::ObjectRecord LampGlow(std::int32_t model)
{
    constexpr std::int32_t kShine = 0x40;
    gd::ObjectRecord r = Object(0, kLampGlowName, static_cast<std::int32_t>(kLampPosition[0]), static_cast<std::int32_t>(kLampPosition[2]));
    r.head.posY = static_cast<std::int32_t>(kLampPosition[1] - kLampGlowSize / 2);
    r.head.flags = kActive | kVisible | kShine;
    r.head.meshId = model;
    return r;
}

// The takedown's rig (see kTakedownRigName), waiting at the player's start until a takedown
// places it under its victim.
gd::ObjectRecord TakedownRig(std::int32_t model, std::int32_t machine)
{
    gd::ObjectRecord r = Object(0, kTakedownRigName, kPlayerStart[0], kPlayerStart[2]);
    r.head.flags = kActive;
    r.head.meshId = model;
    r.head.stateMachineIds = {machine};
    return r;
}

// Room a's hum: an ambient sound object of the level (see kAmbientSoundName).
gd::ObjectRecord AmbientHum()
{
    gd::ObjectRecord r = Object(20, kAmbientSoundName, kAmbientSoundPosition[0], kAmbientSoundPosition[2]);
    r.head.posY = kAmbientSoundPosition[1];
    r.head.flags = kActive;
    r.ints[1] = kAmbientFullVolumeRadius;
    r.ints[2] = 0;  // heard from right beside it
    r.ints[3] = kAmbientListenRadius;
    r.ints[4] = 0;  // priority
    r.ints[5] = kAmbientReplayMs[0];
    r.ints[6] = kAmbientReplayMs[1];
    r.ints[7] = kAmbientSound;
    return r;
}

// Room a's chorus (see kChorusNames): its two near ones, then its four others.
std::vector<gd::ObjectRecord> Chorus()
{
    std::vector<gd::ObjectRecord> chorus;
    for (std::size_t i = 0; i < kChorusNames.size(); ++i) {
        bool const near = i < 2;
        std::int32_t const x = kChorusPosition[0] + (near ? kChorusNearOffsets[i][0] : 0);
        std::int32_t const z = kChorusPosition[2] + (near ? kChorusNearOffsets[i][1] : 0);
        gd::ObjectRecord r = Object(20, kChorusNames[i], x, z);
        r.head.posY = kChorusPosition[1];
        r.head.flags = kActive;
        r.ints[1] = kChorusFullVolumeRadius;
        r.ints[2] = 0;
        r.ints[3] = near ? kChorusNearRing : kChorusRing;
        r.ints[4] = near ? 0 : 1;  // priority
        r.ints[5] = -1;  // loops
        r.ints[6] = -1;
        r.ints[7] = near ? (i == 0 ? kChorusFarSound : kChorusNearSound) : kChorusSound;
        chorus.push_back(r);
    }
    return chorus;
}

std::string RoomDescriptors()
{
    std::vector<gd::RoomDescriptorRecord> rooms;
    for (char const* token : kRoomTokens) {
        gd::RoomDescriptorRecord r;
        r.words.fill(0);
        constexpr std::size_t kBrightness = 19;  // the descriptor's word for the room's brightness
        r.words[kBrightness] = kRoomBrightness;
        r.name = std::string("room_") + token;
        rooms.push_back(r);
    }
    return gd::RoomDescriptorBytes(rooms);
}

// The match's objects: kMatchSpawnPointsPerTeam spawn points for each team, for every mode,
// the mounted gun at each end of the middle room (machine: the mission's gun's) and each team's
// flag on its base when asked for.
// The airstrike's waypoints (see kAirstrikeWaypoints).
void AddAirstrikeWaypoints(std::vector<std::string>& objects)
{
    for (std::size_t i = 0; i < std::size(kAirstrikeWaypoints); ++i) {
        AirstrikeWaypoint const& w = kAirstrikeWaypoints[i];
        gd::ObjectRecord r = Object(0, kAirstrikeWaypointPrefix + std::to_string(i), w.x, w.z);
        r.head.posY = kAirstrikeHeight;
        r.head.rotY = w.heading;
        objects.push_back(gd::ObjectRecordBytes(r));
    }
}

// The airstrike's plane: a network object whose targets are the waypoints, flown by its
// machine on its flight clip's root motion.
gd::ObjectRecord AirstrikePlane(std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kNetworkObject = 0x10000000;
    // It flies through the rooms: its room follows its place.
    constexpr std::int32_t kFreeRoom = 0x400;
    gd::ObjectRecord r = Object(0, kAirstrikePlaneName, 0, 0);
    r.head.meshId = model;
    r.head.flags = kActive | kVisible | kNetworkObject | kFreeRoom;
    r.head.targetName = std::string(kAirstrikeWaypointPrefix) + "*";
    r.head.stateMachineIds = {machine};
    r.head.animPrefix = kAirstrikePlaneAnimPrefix;
    r.head.collisionMeshName = kAirstrikePlaneBody;
    return r;
}

// The plane's machine: it flies toward its waypoint; a frame's flight short of it (condition
// 240, the horizontal distance to the target) it puts its blast at the target (instruction 99);
// within kAirstrikeOverTarget of it, it drops its bombs there (384), flies on for
// kAirstrikeFlyOnMs and leaves play (92).
std::string AirstrikePlaneMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTargetDistance = 240;
    gd::ObjectStateFields approach;
    approach.anim = kAirstrikePlaneFlyClip;
    gd::ObjectStateFields over = approach;
    over.instruction = 384;
    over.instructionArg = 0;
    // Its blast, a weapon it owns.
    gd::ObjectStateFields blast = approach;
    blast.instruction = 99;
    blast.instructionArg = kAirstrikeBlastMetatype;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    // The blast is put out while the plane is still a frame's flight short of dropping, so that
    // it is there however soon the bomb meets something; the drop comes on the first frame over
    // the waypoint (one state later it would be a frame's flight past it, up to 400 units on a
    // loaded device).
    constexpr std::int32_t kFrameFlight = kAirstrikePlaneSpeed * kAirstrikeLongestFrameMs / 1000;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{sm::Less, kTargetDistance, sm::Literal(kAirstrikeOverTarget + kFrameFlight), 1}}, approach),
         gd::ObjectState(9, {{sm::Less, kTargetDistance, sm::Literal(kAirstrikeOverTarget), 2}}, blast),
         gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kAirstrikeFlyOnMs), 3}}, over),
         gd::ObjectState(9, {}, gone)});
}

constexpr std::int32_t kAirstrikeFallMs = kAirstrikeHeight * 1000 / kAirstrikeBombSpeed;

// The airstrike's bomb's machine: once its fall met something (condition 345), or has taken it
// from the plane's height to the floor (the rooms' floors stop no rounds), it brings the plane's
// blast to where it is (its target by name, instruction 202) and sets it off (142), puts the
// level's impact there (96) with the shot's noise burst (101) and leaves play (92), back to its
// pool.
std::string AirstrikeBombMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasHit = 345, kMsInState = 12;
    constexpr std::int32_t kFallMs = kAirstrikeFallMs;
    gd::ObjectStateFields falling;
    gd::ObjectStateFields bring;
    bring.stateTarget = kAirstrikeBlastName;
    bring.instruction = 202;
    gd::ObjectStateFields setOff;
    setOff.stateTarget = kAirstrikeBlastName;
    setOff.instruction = 142;
    gd::ObjectStateFields flash;
    flash.instruction = 96;
    flash.instructionArg = kImpactMetatype;
    gd::ObjectStateFields bang;
    bang.instruction = 101;
    bang.instructionArg = kShotSound;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::Or, kHasHit, sm::GreaterEqual, kMsInState, sm::Literal(kFallMs), 1}}, falling),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 2}}, bring),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 3}}, setOff),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 4}}, flash),
                                 gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 5}}, bang),
                                 gd::ObjectState(9, {}, gone)});
}

// The plane's blast: once its bomb has set it off (condition 45) it damages the characters
// around (instruction 68; owned by the plane, its hits are the airstrike's, its kills the
// caller's) and leaves play (92); never set off, it leaves play after kAirstrikeBlastLifeMs.
std::string AirstrikeBlastMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTriggered = 45, kMsInState = 12;
    gd::ObjectStateFields blast;
    blast.instruction = 68;
    blast.instructionArg = kAirstrikeBombRadius;
    gd::ObjectStateFields gone;
    gone.instruction = 92;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{kTriggered, 1}, {sm::GreaterEqual, kMsInState, sm::Literal(kAirstrikeBlastLifeMs), 2}}, {}),
         gd::ObjectState(9, {{sm::GreaterEqual, kMsInState, sm::Literal(0), 2}}, blast),
         gd::ObjectState(9, {}, gone)});
}

// The plane's blast: not drawn, its room found by its place.
gd::ObjectRecord AirstrikeBlast(std::int32_t machine)
{
    constexpr std::int32_t kFreeRoom = 0x400;
    gd::ObjectRecord r = Object(0, kAirstrikeBlastName, 0, 0);
    r.head.flags = kActive | kFreeRoom;
    r.head.damage = kAirstrikeBombDamage;
    r.head.stateMachineIds = {machine};
    return r;
}

// The airstrike's bomb: a rocket, not carried on by the plane's motion, its room found by its
// place (it starts in no room of its own).
gd::ObjectRecord AirstrikeBomb(std::int32_t machine)
{
    constexpr std::int32_t kFreeRoom = 0x400;
    gd::ObjectRecord r = Object(14, "airstrike_bomb", 0, 0);
    r.head.flags = kActive | kFreeRoom;
    r.head.damage = kAirstrikeBombDamage;
    r.head.stateMachineIds = {machine};
    r.ints[1] = 0;
    r.ints[2] = kAirstrikeBombSpeed;
    return r;
}

// The explosive's machine: set off (condition 45) it damages the characters around (68), puts
// the level's impact there (96) with the shot's noise (101) and leaves play (92), back to its pool.
std::string ExplosiveChargeMachine()
{
    constexpr std::int32_t kTriggered = 45;
    return GoingOffMachine(gd::ObjectState(9, {{kTriggered, 1}}, gd::ObjectStateFields()), kExplosiveRadius, kImpactMetatype,
                           kShotSound);
}

// The explosive: a network object, so that each device fires its copy and the host knows whose
// it is; not active until it goes off, so that the perk button finds one waiting.
void ExplosiveCharge(gd::ObjectRecord& r, std::int32_t machine)
{
    constexpr std::int32_t kNetworkObject = 0x10000000;
    r.head.flags = kVisible | kNetworkObject;
    r.head.damage = kExplosiveDamage;
    r.head.stateMachineIds = {machine};
}

std::string MatchObjects(std::int32_t turretMachine, bool flags, std::int32_t flagMachine, std::int32_t baseMachine,
                         std::int32_t flagModel)
{
    constexpr std::int32_t kEveryMode = 0x1FF;
    std::vector<std::string> points;
    for (int team = 0; team < 2; ++team)
        for (int i = 0; i < kMatchSpawnPointsPerTeam; ++i) {
            gd::ObjectRecord r = Object(15, "spawn_" + std::to_string(team) + "_" + std::to_string(i), kMatchSpawnX[team][i],
                                        kMatchSpawnZ);
            r.head.metatype = kStartPointMetatype;
            r.head.flags = kActive | kSnapToFloor;
            r.head.rotY = team == 0 ? -90 : 90;  // facing the other end
            r.ints[1] = 0;
            r.ints[2] = kEveryMode;
            r.ints[3] = team;
            points.push_back(gd::ObjectRecordBytes(r));
        }
    for (int side = 0; side < 2; ++side)
        points.push_back(gd::ObjectRecordBytes(TurretZone(turretMachine, kMatchTurretNames[side], kMatchTurretX[side], kMatchSpawnZ,
                                                          kMatchTurretHeading[side], kMatchTurretZoneSize)));
    for (int team = 0; flags && team < 2; ++team) {
        points.push_back(gd::ObjectRecordBytes(FlagZone(team, true, baseMachine, -1)));
        points.push_back(gd::ObjectRecordBytes(FlagZone(team, false, flagMachine, flagModel)));
    }
    AddAirstrikeWaypoints(points);
    return gd::ObjectFile(points);
}

// The sabotage devices (see kSabotageDeviceMetatype): characters without weapons, senses or
// walk, whose machine asks for the destruction (instruction 482, match event 14) once their
// health is gone.
static_assert(kSabotageScoreLimit == kSabotageDevices, "the menus' sabotage match ends at its last device, not before");
static_assert(kMatchMaxPlayers == kMatchSlots, "the menus' team match takes as many players as the level has slots");
std::string SabotageObjects(std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kNetworkObject = 0x10000000;
    std::vector<std::string> devices;
    for (int i = 0; i < kSabotageDevices; ++i) {
        gd::ObjectRecord r = Character(kSabotageDeviceNames[i], false, kSabotageDeviceX, kSabotageDeviceZ[i], model);
        r.head.metatype = kSabotageDeviceMetatype;
        r.head.flags |= kNetworkObject;
        r.head.animPrefix.clear();
        r.head.collisionMeshName.clear();
        r.head.stateMachineIds = {machine};
        r.intArrays[92] = {};
        devices.push_back(gd::ObjectRecordBytes(r));
    }
    return gd::ObjectFile(devices);
}

std::string SabotageDeviceMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kMatchEvent = 482, kDeviceDestroyed = 14;
    gd::ObjectStateFields standing;
    gd::ObjectStateFields destroyed;
    destroyed.instruction = kMatchEvent;
    destroyed.instructionArg = kDeviceDestroyed;
    gd::ObjectStateFields done;
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), 1}}, standing),
                                 gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), 2}}, destroyed),
                                 gd::ObjectState(9, {}, done)});
}

// A zone across the middle room's depth, as wide as `width`, that the local player sets off.
gd::ObjectRecord MiddleRoomZone(char const* name, std::int32_t x, std::int32_t z, std::int32_t metatype, std::int32_t width,
                                std::int32_t machine)
{
    gd::ObjectRecord zone = Object(1, name, x, z);
    zone.head.metatype = metatype;
    zone.head.flags = kActive;
    zone.head.sizeWidth = width;
    zone.head.sizeDepth = static_cast<std::int32_t>(kPortalFar - kPortalNear);
    zone.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    zone.head.stateMachineIds = {machine};
    ZoneFields(zone, {"player"});
    return zone;
}

// The bomb mode's objects (see kBombMetatype): the bomb's home, the bomb (a zone with its
// model, hidden until its mode shows it) and the site, both zones the local player sets off; and
// the conquest mode's hill (see kHillMetatype) and king of the hill's crown (kCrownMetatype),
// two more.
std::string BombObjects(std::int32_t bombModel, std::int32_t bombMachine, std::int32_t siteMachine, std::int32_t hillMachine,
                        std::int32_t crownModel, std::int32_t crownMachine)
{
    gd::ObjectRecord home = Object(0, kBombHomeName, kBombX, kBombZ);
    home.head.metatype = kBombHomeMetatype;
    home.head.flags = kActive;
    gd::ObjectRecord bomb = Object(1, kBombName, kBombX, kBombZ);
    bomb.head.metatype = kBombMetatype;
    bomb.head.flags = kActive;
    bomb.head.meshId = bombModel;
    bomb.head.sizeWidth = kBombZoneSize;
    bomb.head.sizeDepth = kBombZoneSize;
    bomb.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    bomb.head.stateMachineIds = {bombMachine};
    ZoneFields(bomb, {"player"});
    gd::ObjectRecord const site = MiddleRoomZone(kBombSiteName, kBombSiteX, kBombSiteZ, kBombSiteMetatype, kBombSiteSize, siteMachine);
    gd::ObjectRecord const hill = MiddleRoomZone(kHillName, kHillX, kHillZ, kHillMetatype, kHillSize, hillMachine);
    gd::ObjectRecord crown = FlagZone(0, false, crownMachine, crownModel);
    crown.head.name = kCrownName;
    crown.head.metatype = kCrownMetatype;
    return gd::ObjectFile({gd::ObjectRecordBytes(home), gd::ObjectRecordBytes(bomb), gd::ObjectRecordBytes(site),
                           gd::ObjectRecordBytes(hill), gd::ObjectRecordBytes(crown)});
}

// Match events (instruction 482) and the zones' conditions the bomb's machines use.
namespace bombsm {
constexpr std::int32_t kMatchEvent = 482, kInZone = 37, kTriggererTeam1 = 380, kCarriesBomb = 384, kBombPlantedHere = 385;
constexpr std::int32_t kStartDefuse = 5, kCancelDefuse = 6, kEnterZone = 10, kLeaveZone = 11, kPickBomb = 15, kStartPlant = 17,
                       kCancelPlant = 19;
// Asked again this often while the answer has not come: a request refused (in the warm-up, or
// before the host knew the player's spawn) is not lost. Longer than a plant or a defuse, which a
// second start would begin again.
constexpr std::int32_t kRetryMs = 20000;
gd::ObjectStateFields Ask(std::int32_t event)
{
    gd::ObjectStateFields f;
    f.instruction = kMatchEvent;
    f.instructionArg = event;
    return f;
}
} // namespace bombsm

// The bomb's machine: an attacker in its zone asks for it (event 15), again each half second he
// stays there without it (it is his once the host agrees, and asking then does nothing).
std::string BombMachine()
{
    namespace sm = gd::sm;
    using namespace bombsm;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{sm::And, kInZone, kTriggererTeam1, 1}}, gd::ObjectStateFields{}),
         gd::ObjectState(9, {{sm::Not, kInZone, 0}, {sm::GreaterEqual, sm::TimeMs, sm::Literal(500), 0}}, Ask(kPickBomb))});
}

// The site's machine: in it, an attacker with the bomb starts the plant (17) and a defender
// the defuse of the bomb planted there (5); the plant ends once he no longer carries it (the
// host planted it), the defuse once it no longer lies there; stepping out cancels either
// (19, 6).
std::string BombSiteMachine()
{
    namespace sm = gd::sm;
    using namespace bombsm;
    enum : std::int32_t { kIdle, kPlanting, kLeftPlant, kDefusing, kLeftDefuse };
    auto const retry = std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(kRetryMs), kIdle};
    auto const back = std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), kIdle};
    return gd::StateMachineFile({
        gd::ObjectState(9, {{sm::And, kInZone, kCarriesBomb, kPlanting}, {sm::And, kInZone, kBombPlantedHere, kDefusing}},
                        gd::ObjectStateFields{}),
        gd::ObjectState(9, {{sm::Not, kInZone, kLeftPlant}, {sm::Not, kCarriesBomb, kIdle}, retry}, Ask(kStartPlant)),
        gd::ObjectState(9, {back}, Ask(kCancelPlant)),
        gd::ObjectState(9, {{sm::Not, kInZone, kLeftDefuse}, {sm::Not, kBombPlantedHere, kIdle}, retry}, Ask(kStartDefuse)),
        gd::ObjectState(9, {back}, Ask(kCancelDefuse)),
    });
}

// The hill's machine: stepping in tells the match (10), stepping out too (11); an entry the
// match refused (in the warm-up) is told again while he stays.
std::string HillMachine()
{
    namespace sm = gd::sm;
    using namespace bombsm;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {{kInZone, 1}}, gd::ObjectStateFields{}),
         gd::ObjectState(9, {{sm::Not, kInZone, 2}, {sm::GreaterEqual, sm::TimeMs, sm::Literal(kRetryMs), 0}}, Ask(kEnterZone)),
         gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), 0}}, Ask(kLeaveZone))});
}

// The bomb bar's captions in the mission's table.
void AddBombTexts(gd::Table& table, std::string const& language)
{
    while (table.texts.size() <= static_cast<std::size_t>(kBombTimerTextIndex))
        table.texts.push_back({"t" + std::to_string(table.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    table.texts[static_cast<std::size_t>(kPlantTextIndex)].text = fr ? "Pose de la bombe" : de ? "Bombe wird gelegt" : kPlantText;
    table.texts[static_cast<std::size_t>(kDefuseTextIndex)].text =
        fr ? "D\xc3\xa9samor\xc3\xa7" "age de la bombe" : de ? "Bombe wird entsch\xc3\xa4rft" : kDefuseText;
    table.texts[static_cast<std::size_t>(kBombTimerTextIndex)].text = fr ? "Bombe" : de ? "Bombe" : kBombTimerText;
}

// The deployed turret's machine: it takes a perception record and watches; an enemy seen in
// range is taken as its shoot target and turned to at once, and while one stays in range the
// turret shoots (the shoot action held, so the gun is drawn facing the target) a round every
// kDeployedTurretShotMs, choosing and facing its target again before each. Out of range or gone,
// it lets go of the trigger and watches again; once destroyed it does nothing.
std::string DeployedTurretMachine()
{
    namespace sm = gd::sm;
    enum : std::int32_t { kGunWatch, kGunAim, kGunFace, kGunTrigger, kGunFire, kGunCease, kGunDestroyed };
    constexpr std::int32_t kEnemyInRange = CharacterCond::VISIBLE_ENEMY_IN_RANGE;
    auto const state = [](std::int32_t instruction) {
        gd::ObjectStateFields f;
        f.instruction = instruction;
        return f;
    };
    auto const living = [](std::vector<std::vector<std::int32_t>> more) {
        std::vector<std::vector<std::int32_t>> out = {{sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kGunDestroyed}};
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    auto const then = [](std::int32_t next) { return std::vector<std::int32_t>{sm::GreaterEqual, sm::TimeMs, sm::Literal(0), next}; };
    return gd::StateMachineFile({
        gd::ObjectState(9, living({{kEnemyInRange, kGunAim}}), state(CharacterOp::TAKE_PERCEPTION)),
        gd::ObjectState(9, living({{sm::Not, kEnemyInRange, kGunCease}, then(kGunFace)}), state(CharacterOp::SELECT_ENEMY)),
        gd::ObjectState(9, living({then(kGunTrigger)}), state(CharacterOp::FACE_SHOOT_TARGET)),
        gd::ObjectState(9, living({then(kGunFire)}), state(CharacterOp::START_SHOOT)),
        gd::ObjectState(9, living({{sm::Not, kEnemyInRange, kGunCease}, {sm::Greater, sm::TimeMs, sm::Literal(kDeployedTurretShotMs), kGunAim}}),
                        state(CharacterOp::PERFORM_SHOOT)),
        gd::ObjectState(9, living({then(kGunWatch)}), state(CharacterOp::END_SHOOT)),
        gd::ObjectState(9, {}, state(CharacterOp::END_SHOOT)),
    });
}

// The carrier of a cut limb: a thrown body without fuse or machine, resting once it lands.
gd::ObjectRecord LimbCarrier(std::int32_t model)
{
    gd::ObjectRecord r = Object(13, "limb", 0, 0);
    r.head.meshId = model;
    r.head.flags = kActive | kVisible;
    r.ints[0] = 10;  // size
    r.ints[1] = 0;   // not sticky
    r.ints[2] = 0;   // no fuse
    r.ints[3] = kLimbCarrierGravity;
    r.ints[4] = 20;  // the speed it rests below
    return r;
}

// The carrier's model: one empty node, its root for the limb.
lsdb::Database LimbCarrierDatabase()
{
    lsdb::Node node;
    node.Id = "limb_carrier";
    node.Name = node.Id;
    lsdb::VisualScene scene;
    scene.Id = "limb_carrier";
    scene.Nodes = {node};
    lsdb::Database d;
    d.VisualScenes = {scene};
    return d;
}

// A deployable turret of the match: a character standing where its player put it, shot at and
// destroyed like a player, that the match replicates (network object, flag bit 28): the host's
// copy is the master, the others follow its health and place. Its model has no head: a
// machine, not a man, it does not heal as players do.
// Its machine (DeployedTurretMachine) aims and fires; only the host's copy, which has a
// perception record, sees anyone to fire at.
gd::ObjectRecord DeployedTurret(std::int32_t metatype, std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kNetworkObject = 0x10000000;
    gd::ObjectRecord r = Character(metatype == kDeployedTurretMetatype0 ? "turret_mp0" : "turret_mp1", false, 0, 0, model);
    r.head.flags |= kNetworkObject;
    // It stands still: no walk by animation.
    r.head.animPrefix.clear();
    r.head.collisionMeshName.clear();
    r.ints[49] = kDeployedTurretHealth;
    r.intArrays[50] = std::vector<std::int32_t>(4, kDeployedTurretHealth);
    r.head.stateMachineIds = {machine};
    return r;
}

// The mine's machine (see kMineName): waits until something enters the zone, then kills the
// player's side inside it (instruction 285 on its own zone, kind 2).
std::string MineMachine()
{
    gd::ObjectStateFields wait;
    gd::ObjectStateFields blast;
    blast.instruction = 285;
    blast.instructionArg = 2;
    return gd::StateMachineFile({gd::ObjectState(9, {{45, 1}}, wait), gd::ObjectState(9, {}, blast)});
}

gd::ObjectRecord Mine(std::int32_t machine)
{
    gd::ObjectRecord r = Object(1, kMineName, kMineDepth / 2, kPlayerStart[2]);
    r.head.flags = kActive;
    r.head.sizeWidth = kMineDepth;
    r.head.sizeDepth = kMineWidth;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.targetName = kMineName;  // the zone whose characters it kills: its own
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// The tripwire's machine (see kFlashTrapName): waits until the player enters the zone, then
// flashes him (instruction 255) and stays spent.
std::string FlashTrapMachine()
{
    constexpr std::int32_t kFlashPlayer = 255;
    return gd::StateMachineFile({gd::ObjectState(9, {{45, 1}}, gd::ObjectStateFields{}),
                                 gd::ObjectState(9, {}, Step(kFlashPlayer, kFlashTrapMs))});
}

gd::ObjectRecord FlashTrap(std::int32_t machine)
{
    gd::ObjectRecord r = Object(1, kFlashTrapName, kMineDepth + kFlashTrapDepth / 2, kPlayerStart[2]);
    r.head.flags = kActive;
    r.head.sizeWidth = kFlashTrapDepth;
    r.head.sizeDepth = kMineWidth;
    r.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    r.head.stateMachineIds = {machine};
    ZoneFields(r, {"player"});
    return r;
}

// The second section's end (see kSectionGuard): the player wakes up as it starts (the
// script's screen effect 0, instruction 474); once the guard has no health left the world
// slows (instruction 262) for the guard's fall, counted in the world's time; then it runs at
// its own speed again (263), the view freezes on the fall's last frame (effect 5) for
// kSectionFreezeMs, lets go (475) and the section ends (121).
std::string SectionEndMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasTarget = 117, kTargetHealth = 136;
    constexpr std::int32_t kStartScreenEffect = 474, kStopScreenEffect = 475;
    gd::ObjectStateFields wait;
    gd::ObjectStateFields slow;
    slow.instruction = 262;
    slow.instructionArg = kSectionSlowPercent;
    gd::ObjectStateFields resume;
    resume.instruction = 263;
    gd::ObjectStateFields end;
    end.instruction = 121;
    return gd::StateMachineFile(
        {gd::ObjectState(9, {AtOnce(1)}, Step(kStartScreenEffect, kSectionWakeUpEffect)),
         gd::ObjectState(9, {{sm::And, kHasTarget, sm::LessEqual, kTargetHealth, sm::Literal(0), 2}}, wait),
         gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kSectionSlowMs), 3}}, slow),
         gd::ObjectState(9, {AtOnce(4)}, resume),
         gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kSectionFreezeMs), 5}},
                         Step(kStartScreenEffect, kSectionFreezeEffect)),
         gd::ObjectState(9, {AtOnce(6)}, Step(kStopScreenEffect, 0)),
         gd::ObjectState(9, {}, end)});
}

// The second section's objects: the player at the mission's start, its guard pacing a few
// steps across his way in room a with its back to him, the section's end and its failure.
std::string SectionObjects(gd::ObjectRecord player, std::int32_t soldierModel, std::int32_t soldierMachine,
                           std::int32_t endMachine, std::int32_t failMachine, std::int32_t officerMachine,
                           std::int32_t gunnerMachine, std::int32_t rusherMachine)
{
    std::vector<std::string> objects;
    objects.push_back(gd::ObjectRecordBytes(player));
    std::array<std::int32_t, 2> const g = kSectionGuardPosition;
    for (int i = 0; i < 2; ++i) {
        std::string point = "patrol_s2_";
        point += std::to_string(i);
        objects.push_back(gd::ObjectRecordBytes(Object(0, point, g[0], g[1] + (i ? 60 : -60))));
    }
    gd::ObjectRecord guard = Character(kSectionGuard, false, g[0], g[1], soldierModel);
    guard.head.targetName = "patrol_s2_*";
    guard.head.targetListWraps = 1;
    guard.head.rotY = kSectionGuardHeading;
    guard.head.stateMachineIds = {soldierMachine};
    objects.push_back(gd::ObjectRecordBytes(guard));
    // The officer keeping its round along room c's far wall.
    for (std::size_t i = 0; i < std::size(kOfficerPatrol); ++i)
        objects.push_back(gd::ObjectRecordBytes(
            Object(0, kOfficerPatrolPrefix + std::to_string(i), kOfficerPatrol[i][0], kOfficerPatrol[i][1])));
    gd::ObjectRecord officer = Character(kOfficerName, false, kOfficerPatrol[0][0], kOfficerPatrol[0][1], soldierModel);
    officer.head.targetName = std::string(kOfficerPatrolPrefix) + "*";
    officer.head.targetListWraps = 1;
    officer.head.rotY = kOfficerHeading;
    officer.head.stateMachineIds = {officerMachine};
    officer.ints[CharacterField::visibilityDistance] = kOfficerSight;
    officer.ints[CharacterField::alertVisibilityDistance] = kOfficerAlertSight;
    officer.ints[CharacterField::scriptTimer] = kOfficerWaitMs;
    officer.ints[CharacterField::scriptSoundA] = kOfficerCallSound;
    objects.push_back(gd::ObjectRecordBytes(officer));
    // A soldier at a post of room b, seeing as far once engaged.
    auto const posted = [soldierModel](char const* name, std::array<std::int32_t, 2> at, std::int32_t heading,
                                       std::int32_t machine, std::int32_t sight) {
        gd::ObjectRecord r = Character(name, false, at[0], at[1], soldierModel);
        r.head.rotY = heading;
        r.head.stateMachineIds = {machine};
        r.ints[CharacterField::visibilityDistance] = sight;
        r.ints[CharacterField::alertVisibilityDistance] = sight;
        return r;
    };
    // The gunner in the near corner; it may crouch (character flag 0x8).
    gd::ObjectRecord gunner = posted(kGunnerName, kGunnerPosition, kGunnerHeading, gunnerMachine, kGunnerSight);
    gunner.ints[CharacterField::characterFlags] |= 0x8;
    gunner.ints[CharacterField::burstTimeMax] = kGunnerBurstMaxMs;
    gunner.ints[CharacterField::burstTimeMin] = kGunnerBurstMinMs;
    objects.push_back(gd::ObjectRecordBytes(gunner));
    // The rusher in the far corner.
    gd::ObjectRecord rusher = posted(kRusherName, kRusherPosition, kRusherHeading, rusherMachine, kRusherSight);
    rusher.ints[CharacterField::rushChance] = kRusherChance;
    rusher.ints[CharacterField::rushRange] = kRusherRange;
    rusher.ints[CharacterField::rushDuration] = kRusherDurationMs;
    objects.push_back(gd::ObjectRecordBytes(rusher));
    gd::ObjectRecord end = Object(0, kMissionEndName, 100, 100);
    end.head.flags = kActive;
    end.head.targetName = kSectionGuard;
    end.head.stateMachineIds = {endMachine};
    objects.push_back(gd::ObjectRecordBytes(end));
    gd::ObjectRecord fail = Object(0, kMissionFailName, 100, 150);
    fail.head.flags = kActive;
    fail.head.targetName = "player";
    fail.head.stateMachineIds = {failMachine};
    objects.push_back(gd::ObjectRecordBytes(fail));
    return gd::ObjectFile(objects);
}

// The second section's texts in the mission's table.
void AddSectionTexts(gd::Table& table, std::string const& language)
{
    while (table.texts.size() <= static_cast<std::size_t>(kSectionObjectiveIndex)) {
        std::string filler = "t";
        filler += std::to_string(table.texts.size());
        table.texts.push_back({filler, ""});
    }
    table.texts[kSectionTitleIndex] = {"title_s2", language == "fr" ? "Le retour" : language == "de" ? "Der R\xc3\xbc" "ckweg" : kSectionTitle};
    table.texts[kSectionObjectiveIndex] = {"objective_s2", language == "fr"   ? "\xc3\x89liminer le garde de la premi\xc3\xa8re salle"
                                                           : language == "de" ? "Schaltet den Wachposten im ersten Raum aus"
                                                                              : kSectionObjective};
}

} // namespace

int SampleData::Id(std::string const& shortName) const
{
    auto const found = ids.find(shortName);
    return found == ids.end() ? -1 : found->second;
}

SampleData MakeSampleData(std::int32_t rifleMagazine, bool matchFlags)
{
    SampleData out;
    // Names first: ids are positions in the sorted table. The files the game finds by fixed
    // id sort first in "data/", with entries without files between them.
    std::vector<gd::Resource> names = {InData("aa.killchains"), InData("ac.campaign"), InData("bb_app.sm"),
                                       InData("c.metatypes"), InData(kHudLayoutFile), InData(kHudLeftLayoutFile),
                                       InData(kHudFireMachineFile), InData(kHudReloadMachineFile),
                                       InData(kHudPauseMachineFile), InData(kHudExitTurretMachineFile),
                                       InData(kHudKillChainMachineFile), InData(kHudSightMachineFile),
                                       InData(kHudDebugMachineFile), InData(kHudCrouchMachineFile),
                                       InData(kHudPerkMachineFile), InData(kHudGrenadeMachineFile), InData(kHudThrowBackMachineFile),
                                       InData(kHudGunshipInvertMachineFile), InData(kHudGunshipSlotMachineFiles[0]),
                                       InData(kHudGunshipSlotMachineFiles[1]), InData(kHudGunshipSlotMachineFiles[2]),
                                       InData(kHudUseMachineFile), InData(kHudObjectiveMachineFile),
                                       InData(kHudMeleeMachineFile), InData(kHudLookPadMachineFile),
                                       InData(kHudDragQteMachineFile)};
    for (char const* f : kHudWeaponRackMachineFiles)
        names.push_back(InData(f));
    out.tableOnly.push_back(InData("ab.pad"));
    // The soundpack description lands just before the application's machine; the multiplayer
    // menus' movie and the match level take the places of their ids among the entries before
    // them.
    names.push_back(InData(kSoundpackFile));
    FixedIdFile const multiplayerMovie = {kMultiplayerMovieId, "multiplayer.swf", MenuMovie(MultiplayerMenuScreens())};
    std::vector<FixedIdFile> const early = {multiplayerMovie, {kMatchWorldId, "mp1.lvl", {}}};
    int const padFirst = kCampaignId + 1;
    Pad(out.tableOnly, "b", gd::kApplicationStateMachine - 4, padFirst, early);
    std::string const multiplayerFile = FixedIdFileName("b", padFirst, multiplayerMovie);
    std::string const matchFile = FixedIdFileName("b", padFirst, early.back());
    names.push_back(InData(multiplayerFile));
    names.push_back(InData(matchFile));
    // The menus' movies and the HUD's list and movie sit at their fixed ids; the HUD's bytes
    // need the ids of its other files, so they are written below.
    std::vector<FixedIdFile> menus = SampleMenuFiles();
    menus.push_back({kHudLayoutListId, kHudLayoutListFile, {}});
    menus.push_back({kHudMovieId, kHudMovieFile, {}});
    // The store's shipped catalogue, which the game reads at start.
    menus.push_back({kStoreCatalogueId, kStoreCatalogueFile, SampleStoreCatalogue()});
    int const fixedFirst = gd::kApplicationStateMachine + 1;
    Pad(out.tableOnly, "bc", kMetatypesId - fixedFirst, fixedFirst, menus);
    for (FixedIdFile const& f : menus)
        names.push_back(InData(FixedIdFileName("bc", fixedFirst, f)));
    std::string const font = SampleFontBytes();
    if (font.empty())
        return {};  // the label font did not write: nothing to write
    names.push_back(InData(kSampleFontFile));
    std::vector<std::string> const levelFiles = {"s1.lvl",          "s1.lsdb",         "s1.room",         kRoomDescriptorFile,
                                                 "s1floor.lsdb",    "s1floor.pf",      "s1_objects0.obj",
                                                 "s1_objects1.obj", "s1_objectives.bin", "s1_checkpoint.sm", "s1_end.sm",
                                                 "s1_fail.sm",      "s1_impact.sm",    "s1_rocket.sm",    "s1_gift.sm",    "s1_turret.sm",    "s1_sentry.sm",    "impact.lsdb",
                                                 kLimbCarrierFile,
                                                 kDeployedTurretMachineFile, kDeployedTurretModelFile,
                                                 "mp1_objects.obj", kBriefingFile,
                                                 "s2.lvl", "s2_objects.obj", "s2_objectives.bin", "s2_end.sm", "s1_mine.sm", "s1_post.sm",
                                                 kGunshipMachineFile, kVehicleMachineFile, kVehicleDriveMachineFile,
                                                 kPatrolVehicleMachineFile,
                                                 kVehicleModelFile, std::string(kVehicleAnimPrefix) + kVehicleDriveClip + ".lsdb",
                                                 kRadioMachineFile, kWardenMachineFile, kAlarmMachineFile, kGateMachineFile,
                                                 kConsoleMachineFile, kConsoleZoneMachineFile, kConsoleModelFile, kGrenadeRackMachineFile,
                                                 "soldier.lsdb",    "rifle.lsdb",      "menu_act1.lsdb",
                                                 kArmsFile,
                                                 kIrradianceFile,   kLightSceneFile,
                                                 vntools::lsdb::PostEffectsFileName,
                                                 kMatchFlagMachineFile, kMatchFlagBaseMachineFile, kMatchFlagModelFile,
                                                 kGrenadeMachineFile, kSabotageObjectsFile, kSabotageDeviceMachineFile,
                                                 kSabotageDeviceModelFile, kExplosionModelFile, kExplosionMachineFile,
                                                 kAirstrikePlaneModelFile, kAirstrikePlaneMachineFile, kAirstrikeBombMachineFile, kAirstrikeBlastMachineFile,
                                                 kExplosiveMachineFile,
                                                 kSunGlowFile,
                                                 kBombObjectsFile, kBombMachineFile, kBombSiteMachineFile, kBombModelFile,
                                                 kHillMachineFile, kCrownMachineFile,
                                                 kShadowTextureFile, kLodCrateModelFile, kLampGlowModelFile,
                                                 std::string(kAirstrikePlaneAnimPrefix) + kAirstrikePlaneFlyClip + ".lsdb",
                                                 kCacheMachineFile, kValveMachineFile, kValveModelFile,
                                                 kSupplyMachineFile, kFlashTrapMachineFile,
                                                 kTakedownRigModelFile, kTakedownRigMachineFile,
                                                 kReinforcementMachineFile, kReinforcementGroupMachineFile,
                                                 kBreakerMachineFile, kBreakerLampMachineFile, kDroneMachineFile,
                                                 kDronePostMachineFile};
    for (std::string const& f : levelFiles)
        names.push_back(InData(f));
    for (char const* f : {kFlashRackMachineFile, kFlashGrenadeMachineFile, kWeaponRackMachineFile})
        names.push_back(InData(f));
    for (char const* f : {kBloodModelFile, kBloodMachineFile})
        names.push_back(InData(f));
    names.push_back(InData(kDrillMachineFile));
    names.push_back(InData(kMagazineWatchMachineFile));
    names.push_back(InData(kOfficerMachineFile));
    names.push_back(InData(kGunnerMachineFile));
    names.push_back(InData(kRusherMachineFile));
    gd::File const gunnerKneel = GunnerKneelFile();
    names.push_back(gunnerKneel.resource);
    names.push_back(InData(kGalleryMachineFile));
    names.push_back(InData(kHoistMachineFile));
    names.push_back(InData(kBoothMachineFile));
    names.push_back(InData(kCulvertMachineFile));
    names.push_back(InData(kChargeMachineFile));
    names.push_back(InData(kLockerMachineFile));
    names.push_back(InData(kFoxholeMachineFile));
    names.push_back(InData(kShutterMachineFile));
    names.push_back(InData(kShutterPadMachineFile));
    std::vector<std::pair<std::string, std::string>> shaders = SampleShaders();
    // The post effects' programs, found by base name like the sample's own.
    for (auto const& [name, source] : vntools::lsdb::PostEffectShaders())
        shaders.push_back({"data/shaders/" + name.substr(name.find_last_of('/') + 1), source});
    for (auto const& [dvd, source] : shaders)
        names.push_back({dvd, gd::ShortName(dvd.substr(dvd.find_last_of('/') + 1))});
    std::vector<gd::File> const soldierFiles = SoldierFiles();
    for (gd::File const& f : soldierFiles)
        names.push_back(f.resource);
    std::vector<gd::File> const armsFiles = ArmsFiles();
    for (gd::File const& f : armsFiles)
        names.push_back(f.resource);
    std::vector<gd::File> const consoleCameraFiles = ConsoleCameraFiles();
    for (gd::File const& f : consoleCameraFiles)
        names.push_back(f.resource);
    std::vector<gd::File> const valveCameraFiles = ValveCameraFiles();
    for (gd::File const& f : valveCameraFiles)
        names.push_back(f.resource);
    std::vector<gd::File> const soundFiles = SoundFiles();
    for (gd::File const& f : soundFiles)
        names.push_back(f.resource);
    std::vector<gd::File> startup = gd::DefaultGameData();
    for (gd::File& f : startup) {
        // "text_<code>_lang": the start-up tables and the mission's.
        std::string const code = f.resource.shortName.substr(5, 2);
        std::vector<gd::Table> tables = gd::DefaultStringTables(code);
        if (tables.size() != kMissionTable)
            return {};  // the mission's text ids would not land
        AddMatchStartupTexts(tables.front(), code);
        tables.push_back(MissionTexts(code));
        AddSectionTexts(tables.back(), code);
        AddKillChainTexts(tables.back(), code);
        AddMatchEndTexts(tables.back(), code);
        AddFlagEventTexts(tables.back());
        AddCareerTexts(tables.back(), code);
        AddBombTexts(tables.back(), code);
        // The online errors' and the match's texts share the sixth table.
        std::vector<gd::Table> online = OnlineTextTables(code);
        AddMatchTexts(online.back(), code);
        AddProfilePanelTexts(online.back(), code);
        for (gd::Table& t : online)
            tables.push_back(std::move(t));
        if (tables.size() != kMatchTextTable + 1)
            return {};  // the match's text ids would not land
        AddRadioTexts(tables, code);
        AddCacheTexts(tables, code);
        AddConsoleTexts(tables, code);
        AddAlarmTexts(tables, code);
        AddValveTexts(tables, code);
        AddUnlockTexts(tables[kMissionTable], code);
        AddReinforcementTexts(tables[kMissionTable], code);
        AddFoxholeTexts(tables[kMissionTable], code);
        f.bytes = gd::StringTables(tables);
    }
    for (gd::File const& f : startup)
        names.push_back(f.resource);

    std::vector<gd::Resource> all = names;
    all.insert(all.end(), out.tableOnly.begin(), out.tableOnly.end());
    all = gd::SortedForTable(all);
    for (std::size_t i = 0; i < all.size(); ++i)
        out.ids[all[i].shortName] = static_cast<int>(i);
    if (out.ids.size() != all.size())
        return {};  // a file listed twice would take two ids, and every file after it the wrong one
    if (out.Id("aa_killchains") != kKillChainId || out.Id("ac_campaign") != kCampaignId ||
        out.Id("bb_app_sm") != gd::kApplicationStateMachine || out.Id("c_metatypes") != kMetatypesId ||
        out.Id(gd::ShortName(kSoundpackFile)) != kSoundpackId || out.Id(gd::ShortName(matchFile)) != kMatchWorldId ||
        out.Id(gd::ShortName(multiplayerFile)) != kMultiplayerMovieId)
        return {};  // the fixed ids did not land: nothing to write
    for (FixedIdFile const& f : menus)
        if (out.Id(gd::ShortName(FixedIdFileName("bc", fixedFirst, f))) != f.id)
            return {};
    auto const id = [&out](std::string const& file) { return out.Id(gd::ShortName(file)); };
    int const soldierModel = id("soldier.lsdb");

    // Objects before the checkpoint: the player, soldier_b with its patrol and its cover, the
    // pick-up and the checkpoint zone; after it: soldier_c and its patrol.
    std::vector<std::string> first, second;
    gd::ObjectRecord player = Character("player", true, kPlayerStart[0], kPlayerStart[2], soldierModel);
    player.head.rotY = kPlayerHeading;
    player.ints[10] = kArmsMetatype;  // the player's first-person arms
    player.head.stateMachineIds = {id(kPlayerMachineName)};
    // The rifle in hand, the launcher the next weapon; the gunship's guns after them, locked
    // until its zone gives them.
    player.intArrays[92] = {kRifleMetatype, kLauncherMetatype};
    for (int k = 0; k < kGunshipGuns; ++k) {
        std::size_t const i = static_cast<std::size_t>(k);
        player.intArrays[92].push_back(kGunshipGunMetatypes[i]);
        player.intArrays[57][static_cast<std::size_t>(kGunshipGunAmmoTypes[i])] = kGunshipGunRounds[i];
    }
    player.ints[CharacterField::unlockedWeaponCount] = kPlayerUnlockedWeapons;
    player.intArrays[9][kRocketAmmoType] = kPlayerRockets;
    player.intArrays[57][kRocketAmmoType] = 2 * kPlayerRockets;
    // The gun he mounts at the turret.
    player.ints[CharacterField::turretWeaponMetatype] = kTurretWeaponMetatype;
    // No grenades, but room for the rack's.
    player.intArrays[CharacterField::ammoList2] = {kPlayerGrenadeRoom};
    PlayerMelee(player);
    MakeFlashable(player);
    GiveLockedCarbine(player);
    first.push_back(gd::ObjectRecordBytes(player));
    auto patrol = [](std::vector<std::string>& file, std::string const& prefix,
                     std::vector<std::array<std::int32_t, 2>> const& points) {
        for (std::size_t i = 0; i < points.size(); ++i)
            file.push_back(gd::ObjectRecordBytes(Object(0, prefix + std::to_string(i), points[i][0], points[i][1])));
    };
    // soldier_b walks up and down along room b's near wall, out of the spawn's sight (the wall
    // beside the portal hides it): the player finds it by going into room b and turning to it.
    patrol(first, "patrol_b_", {kGuardPatrol[0], kGuardPatrol[1]});
    gd::ObjectRecord soldierB = Character(kSoldierNames[0], false, (kGuardPatrol[0][0] + kGuardPatrol[1][0]) / 2,
                                          kGuardPatrol[0][1], soldierModel);
    soldierB.head.targetName = "patrol_b_*";
    soldierB.head.targetListWraps = 1;
    soldierB.head.rotY = 90;  // facing the player's room
    soldierB.head.stateMachineIds = {id(kSoldierMachineName)};
    CoverSearch(soldierB);
    soldierB.head.flags |= kCastsShadow;
    MakeFlashable(soldierB);
    MakeBleed(soldierB);
    first.push_back(gd::ObjectRecordBytes(soldierB));
    first.push_back(gd::ObjectRecordBytes(GuardCover()));
    gd::ObjectRecord pickup = Object(16, kPickupName, 600, 800);
    pickup.head.flags = kActive | kVisible;
    pickup.ints[15] = 1;
    pickup.intArrays[16] = {1};          // what it gives: ammunition of type 1,
    pickup.intArrays[17] = {30};         // 30 rounds
    pickup.ints[18] = 50;                // half as wide as a floor tile
    ZoneFields(pickup, {"player"});
    first.push_back(gd::ObjectRecordBytes(pickup));
    // The checkpoint zone fills the portal between b and c; only the player sets it off, on
    // entering, whichever way it faces.
    gd::ObjectRecord checkpoint = Object(1, kCheckpointName, static_cast<std::int32_t>(2 * kRoomSize), 500);
    checkpoint.head.flags = kActive;
    checkpoint.head.sizeWidth = 40;
    checkpoint.head.sizeDepth = static_cast<std::int32_t>(kPortalFar - kPortalNear);
    checkpoint.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
    checkpoint.head.stateMachineIds = {id("s1_checkpoint.sm")};
    ZoneFields(checkpoint, {"player"});
    first.push_back(gd::ObjectRecordBytes(checkpoint));
    gd::ObjectRecord missionEnd = Object(0, kMissionEndName, 100, 100);
    missionEnd.head.flags = kActive;
    missionEnd.head.targetName = kObjectiveTarget;
    missionEnd.head.stateMachineIds = {id("s1_end.sm")};
    first.push_back(gd::ObjectRecordBytes(missionEnd));
    gd::ObjectRecord missionFail = Object(0, kMissionFailName, 100, 150);
    missionFail.head.flags = kActive;
    missionFail.head.targetName = "player";
    missionFail.head.stateMachineIds = {id("s1_fail.sm")};
    first.push_back(gd::ObjectRecordBytes(missionFail));
    // The mounted gun in room b, which the player takes by walking up to it.
    first.push_back(gd::ObjectRecordBytes(
        TurretZone(id("s1_turret.sm"), kTurretName, kTurretPosition[0], kTurretPosition[1], kTurretHeading, kTurretZoneSize)));
    // The sentry in room c, watching soldier_b through the opening.
    first.push_back(gd::ObjectRecordBytes(Sentry(soldierModel, id("s1_sentry.sm"))));
    // The sentry at the player's back.
    first.push_back(gd::ObjectRecordBytes(PostSentry(soldierModel, id("s1_post.sm"))));
    // The mine behind the player's start.
    first.push_back(gd::ObjectRecordBytes(Mine(id("s1_mine.sm"))));
    first.push_back(gd::ObjectRecordBytes(AmbientHum()));
    for (gd::ObjectRecord const& r : Chorus())
        first.push_back(gd::ObjectRecordBytes(r));
    first.push_back(gd::ObjectRecordBytes(LodCrate(id(kLodCrateModelFile))));
    first.push_back(gd::ObjectRecordBytes(LampGlow(id(kLampGlowModelFile))));
    first.push_back(gd::ObjectRecordBytes(GrenadeRack(id(kGrenadeRackMachineFile))));
    first.push_back(gd::ObjectRecordBytes(TakedownRig(id(kTakedownRigModelFile), id(kTakedownRigMachineFile))));
    // The gunship section's zone.
    {
        gd::ObjectRecord gunship = Object(1, kGunshipZoneName, kGunshipZonePosition[0], kGunshipZonePosition[1]);
        gunship.head.flags = kActive;
        gunship.head.sizeWidth = kGunshipZoneSize;
        gunship.head.sizeDepth = kGunshipZoneSize;
        gunship.head.sizeHeight = 2 * static_cast<std::int32_t>(kPortalHeight);
        gunship.head.stateMachineIds = {id(kGunshipMachineFile)};
        // Its machine asks whether he carries grenades as he leaves the gunship.
        gunship.head.targetName = "player";
        ZoneFields(gunship, {"player"});
        first.push_back(gd::ObjectRecordBytes(gunship));
    }
    // The ride in the near corner.
    first.push_back(gd::ObjectRecordBytes(RideVehicle(id(kVehicleModelFile), id(kVehicleDriveMachineFile))));
    first.push_back(gd::ObjectRecordBytes(Object(0, kVehicleWayName, kVehicleWayEnd[0], kVehicleWayEnd[1])));
    first.push_back(gd::ObjectRecordBytes(RideZone(id(kVehicleMachineFile))));
    first.push_back(gd::ObjectRecordBytes(RadioZone(id(kRadioMachineFile))));
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kCacheZoneName, kCachePosition, kCacheZoneSize, id(kCacheMachineFile))));
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kSupplyZoneName, kSupplyPosition, kSupplyZoneSize, id(kSupplyMachineFile))));
    // The console by room a's far wall and the zone in front of it.
    first.push_back(gd::ObjectRecordBytes(Console(id(kConsoleModelFile), id(kConsoleMachineFile))));
    first.push_back(gd::ObjectRecordBytes(ConsoleZone(id(kConsoleZoneMachineFile))));
    first.push_back(gd::ObjectRecordBytes(JumpDownZone()));
    first.push_back(gd::ObjectRecordBytes(LedgeFloorZone()));
    // The valve between the start and the near wall.
    first.push_back(gd::ObjectRecordBytes(Valve(id(kValveModelFile), id(kValveMachineFile))));
    // The soldier spawned at room c's end wall.
    for (std::string& record : SpawnRecords())
        first.push_back(std::move(record));
    // The warden of room c's far side, its alarm and the store it keeps.
    for (std::string& record : WardenRecords(soldierModel, id(kWardenMachineFile), id(kAlarmMachineFile),
                                             id(kSabotageDeviceModelFile), id(kGateMachineFile)))
        first.push_back(std::move(record));
    // The mine's tripwire.
    first.push_back(gd::ObjectRecordBytes(FlashTrap(id(kFlashTrapMachineFile))));
    // The flash grenade rack.
    first.push_back(gd::ObjectRecordBytes(FlashRack(id(kFlashRackMachineFile))));
    // The weapon rack and its carbine.
    first.push_back(gd::ObjectRecordBytes(WeaponRack(id(kWeaponRackMachineFile))));
    // Room c's reinforcements.
    for (std::string& record : ReinforcementRecords(id(kReinforcementGroupMachineFile)))
        first.push_back(std::move(record));
    // Room b's fuse box.
    for (std::string& record : BreakerRecords(id(kBreakerMachineFile), id(kBreakerLampMachineFile), id(kDroneMachineFile),
                                              id(kDronePostMachineFile)))
        first.push_back(std::move(record));
    // The magazine watch over the player's fire.
    first.push_back(gd::ObjectRecordBytes(MagazineWatchRecord(id(kMagazineWatchMachineFile))));
    // Room b's firing stand.
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kDrillZoneName, kDrillZonePosition, kDrillZoneSize, id(kDrillMachineFile))));
    // Room b's shooting gallery: its zone, then its second stall.
    for (gd::ObjectRecord const& r : GalleryZoneRecords(id(kGalleryMachineFile)))
        first.push_back(gd::ObjectRecordBytes(r));
    // Room b's cargo hoist.
    for (std::string& record : HoistRecords(id(kHoistMachineFile)))
        first.push_back(std::move(record));
    // Room b's radio booth.
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kBoothZoneName, kBoothPosition, kBoothZoneSize, id(kBoothMachineFile))));
    // Room b's culvert.
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kCulvertZoneName, kCulvertPosition, kCulvertZoneSize, id(kCulvertMachineFile))));
    // Room a's demolition charge.
    first.push_back(gd::ObjectRecordBytes(PlayerZone(kChargeZoneName, kChargePosition, kChargeZoneSize, id(kChargeMachineFile))));
    // Room b's ammunition locker.
    first.push_back(gd::ObjectRecordBytes(LockerZone(id(kLockerMachineFile))));
    // The shutter in the opening between rooms a and b.
    first.push_back(gd::ObjectRecordBytes(Shutter(id(kShutterMachineFile))));
    // The cover behind room b's low wall.
    first.push_back(gd::ObjectRecordBytes(LowWallCover()));
    gd::ObjectRecord pad = PlayerZone(kShutterPadName, kShutterPadPosition, kShutterPadSize, id(kShutterPadMachineFile));
    pad.head.targetName = kShutterName;
    first.push_back(gd::ObjectRecordBytes(pad));
    patrol(second, "patrol_c_", {kRoomCPatrol[0], kRoomCPatrol[1]});
    gd::ObjectRecord soldierC = Character(kSoldierNames[1], false, 2500, 500, soldierModel);
    soldierC.head.targetName = "patrol_c_*";
    soldierC.head.targetListWraps = 1;
    soldierC.head.rotY = 90;
    soldierC.head.stateMachineIds = {id(kSoldierMachineName)};
    // It drops a gift on death (bit 14), and it is what the player's launcher locks on to (bit
    // 19): the sight held on it locks, and its rockets home on it.
    soldierC.ints[23] |= 1 << 14 | 1 << 19;
    // The HUD locks on to it at any distance, by its screen box as drawn.
    soldierC.ints[CharacterField::autoLockDistanceMin] = 0;
    soldierC.ints[CharacterField::autoLockDistanceMax] = 0;
    soldierC.ints[CharacterField::autoLockZoneScale] = 100;
    // Within the player's reach it may be struck, and taken down from behind (see
    // kTakedownRigName).
    soldierC.head.flags |= kMeleeStrikable;
    MakeBleed(soldierC);
    second.push_back(gd::ObjectRecordBytes(soldierC));
    // The vehicle that drives up and down room c's near wall, on nobody's side.
    patrol(second, kPatrolVehicleWayPrefix, {kPatrolVehicleWay[0], kPatrolVehicleWay[1]});
    {
        gd::ObjectRecord vehicle = RideVehicle(id(kVehicleModelFile), id(kPatrolVehicleMachineFile));
        vehicle.head.name = kPatrolVehicleName;
        vehicle.head.posX = kPatrolVehicleWay[1][0];
        vehicle.head.posZ = kPatrolVehicleWay[1][1];
        vehicle.head.rotY = kPatrolVehicleHeading;
        vehicle.head.targetName = std::string(kPatrolVehicleWayPrefix) + "*";
        vehicle.head.targetListWraps = 1;
        vehicle.ints[CharacterField::faction] = 3;
        // It turns back within the room: a sharper steering limit than the ride's.
        vehicle.ints[static_cast<int>(gd::BodyLayout(8).size()) + kPatrolVehicleSteeringField] = kPatrolVehicleSteering;
        second.push_back(gd::ObjectRecordBytes(vehicle));
    }
    // Room c's foxhole.
    second.push_back(gd::ObjectRecordBytes(FoxholeZone(id(kFoxholeMachineFile))));

    // Metatypes: a slot per id, most of them empty.
    std::vector<std::string> metatypes(kMetatypeCount, gd::EmptyMetatype());
    auto metatype = [&metatypes](gd::ObjectRecord r, std::int32_t at) {
        r.head.metatype = at;
        metatypes[static_cast<std::size_t>(at)] = gd::ObjectRecordBytes(r);
    };
    metatype(Character("reserve", false, 0, 0, -1), kReserveMetatype);
    {
        gd::ObjectRecord spawned = Character(kSpawnedSoldierName, false, 0, 0, soldierModel);
        MakeGrenadier(spawned, id(kGrenadierMachineName));
        metatype(spawned, kSpawnedSoldierMetatype);
        // The spawned soldiers' machine without grenades: it never throws.
        gd::ObjectRecord lookout = Character(kLookoutName, false, 0, 0, soldierModel);
        lookout.head.stateMachineIds = {id(kGrenadierMachineName)};
        metatype(lookout, kLookoutMetatype);
    }
    {
        // Room c's reinforcements: the spawned soldiers' kind, without grenades, on their own machine.
        gd::ObjectRecord reinforcement = Character(kReinforcementName, false, 0, 0, soldierModel);
        reinforcement.head.stateMachineIds = {id(kReinforcementMachineFile)};
        metatype(reinforcement, kReinforcementMetatype);
    }
    metatype(DroneSpark(), kSparkMetatype);
    // The match's players: the local one's body, not drawn, carried by the player's machine, and
    // a drawn soldier for each slot, named after the rooms' scene as the game looks them up.
    gd::ObjectRecord playerMP = Character("playerMP", true, 0, 0, soldierModel);
    playerMP.ints[10] = kArmsMatchMetatype;  // the mission player's first-person arms, without his death camera
    // It perceives: each spawn takes the awareness record again that a death gave up, and the
    // HUD's targets are the enemies it sees.
    playerMP.ints[23] |= kPerceives;
    // A match player walks the grid, which keeps him off the tiles it reports unwalkable, and
    // an obstructed tile is one: the body would wall itself in at the edge of its own tiles.
    playerMP.head.flags &= ~kObstruct;
    playerMP.head.stateMachineIds = {id(kPlayerMachineName)};
    // The gun he mounts at the match's turrets.
    playerMP.ints[CharacterField::turretWeaponMetatype] = kTurretWeaponMetatype;
    // He sees across the whole level (the mission's sight is a room's).
    playerMP.ints[67] = kMatchSightDistance;
    metatype(playerMP, kPlayerMetatypeMP);
    // The other players' copies do not obstruct either: kept off obstructed tiles, the player
    // could come no nearer to another than the tiles that one's body touches.
    for (int slot = 0; slot < kMatchSlots; ++slot) {
        gd::ObjectRecord slave =
            Character("s1SlaveMP" + std::string(slot < 10 ? "0" : "") + std::to_string(slot), false, 0, 0, soldierModel);
        slave.head.flags &= ~kObstruct;
        slave.ints[67] = kMatchSightDistance;
        metatype(slave, kSlaveMetatypeMP + slot);
    }
    gd::ObjectRecord rifle = SampleRifle();
    rifle.ints[WeaponField::magazineSize] = rifleMagazine;
    rifle.head.meshId = id("rifle.lsdb");
    rifle.head.flags = kVisible;
    // In the player's arms the rifle rides the right hand.
    rifle.head.attachNodeName = kArmsGunHold;
    metatype(rifle, kRifleMetatype);
    // The rifle a soldier dropped, and the rounds it leaves for the player.
    gd::ObjectRecord gift = Object(4, "gift_rifle", 0, 0);
    gift.head.meshId = id("rifle.lsdb");
    gift.head.flags = kActive | kVisible | kSnapToFloor;
    gift.head.stateMachineIds = {id("s1_gift.sm")};
    gift.ints[1] = kGiftAmmoMetatype;  // the object it puts beside itself
    gift.intArrays[2] = {kGiftRounds};  // its slot's rounds
    gift.intArrays[3] = {};             // no swap buttons
    gift.intArrays[4] = {};
    metatype(gift, kGiftMetatype);
    gd::ObjectRecord giftAmmo = Object(16, "gift_ammo", 0, 0);
    giftAmmo.head.flags = kActive;
    giftAmmo.ints[15] = 1;
    giftAmmo.intArrays[16] = {kRifleAmmoType};
    giftAmmo.intArrays[17] = {kGiftRounds};
    giftAmmo.ints[18] = 50;
    ZoneFields(giftAmmo, {"player"});
    metatype(giftAmmo, kGiftAmmoMetatype);
    gd::ObjectRecord launcher = SampleLauncher();
    launcher.head.meshId = id("rifle.lsdb");  // the rifle's model serves
    launcher.head.flags = kVisible;
    launcher.head.attachNodeName = kArmsGunHold;
    metatype(launcher, kLauncherMetatype);
    for (int k = 0; k < kGunshipGuns; ++k) {
        gd::ObjectRecord gun = GunshipGun(k);
        gun.head.meshId = id("rifle.lsdb");  // the rifle's model serves
        gun.head.flags = kVisible;
        gun.head.attachNodeName = kArmsGunHold;
        metatype(gun, kGunshipGunMetatypes[static_cast<std::size_t>(k)]);
    }
    metatype(Arms(id(kArmsFile), id(kArmsMachineName)), kArmsMetatype);
    metatype(Arms(id(kArmsFile), id(kArmsMatchMachineName)), kArmsMatchMetatype);
    // The player's gun at the turret; the rifle's model serves.
    gd::ObjectRecord turretGun = SampleTurretWeapon();
    turretGun.head.meshId = id("rifle.lsdb");
    turretGun.head.flags = kVisible;
    metatype(turretGun, kTurretWeaponMetatype);
    // What a bullet leaves on a wall: the level's impact for every surface.
    gd::ObjectRecord impact = Object(0, "impact", 0, 0);
    impact.head.meshId = id("impact.lsdb");
    impact.head.flags = kActive | kVisible | kKillParticles;
    impact.head.stateMachineIds = {id("s1_impact.sm")};
    metatype(impact, kImpactMetatype);
    gd::ObjectRecord grenade;
    grenade.head.type = 13;
    grenade.head.name = "grenade";
    metatype(grenade, kPooledMetatype);
    gd::ObjectRecord rocket;
    rocket.head.type = 14;
    rocket.head.name = "rocket";
    rocket.head.flags = kActive;
    rocket.head.damage = kRocketDamage;
    rocket.head.stateMachineIds = {id("s1_rocket.sm")};
    rocket.ints[1] = 0;  // not carried on by the shooter's own motion
    rocket.ints[2] = kRocketSpeed;
    metatype(rocket, kPoolMetatype);
    metatype(LimbCarrier(id(kLimbCarrierFile)), kLimbCarrierMetatype);
    constexpr std::array<char const*, 4> kGadgetNames = {"claymore", "explosive", "sensor", "jammer"};
    for (std::size_t g = 0; g < kGadgetMetatypes.size(); ++g) {
        gd::ObjectRecord gadget = Object(0, kGadgetNames[g], 0, 0);
        gadget.head.meshId = id("impact.lsdb");
        gadget.head.flags = kActive | kVisible;
        if (kGadgetMetatypes[g] == kExplosiveMetatype)
            ExplosiveCharge(gadget, id(kExplosiveMachineFile));
        metatype(gadget, kGadgetMetatypes[g]);
    }
    for (std::int32_t turret : {kDeployedTurretMetatype0, kDeployedTurretMetatype1})
        metatype(DeployedTurret(turret, id(kDeployedTurretModelFile), id(kDeployedTurretMachineFile)), turret);
    metatype(MatchGrenade(id(kGrenadeMachineFile)), kMatchGrenadeMetatype);
    metatype(SoldierGrenade(id(kGrenadeMachineFile)), kSoldierGrenadeMetatype);
    metatype(GrenadeRefill(), kGrenadeRefillMetatype);
    metatype(FlashGrenade(id(kFlashGrenadeMachineFile)), kFlashGrenadeMetatype);
    metatype(FragPile(), kFragPileMetatype);
    {
        gd::ObjectRecord carbine = SampleCarbine();
        carbine.head.meshId = id("rifle.lsdb");  // the rifle's model serves
        carbine.head.flags = kVisible;
        carbine.head.attachNodeName = kArmsGunHold;
        metatype(carbine, kCarbineMetatype);
    }
    metatype(AirstrikePlane(id(kAirstrikePlaneModelFile), id(kAirstrikePlaneMachineFile)), kAirstrikePlaneMetatype);
    metatype(AirstrikeBomb(id(kAirstrikeBombMachineFile)), kAirstrikeBombMetatype);
    metatype(AirstrikeBlast(id(kAirstrikeBlastMachineFile)), kAirstrikeBlastMetatype);
    metatype(Object(0, "helicopter", 0, 0), kHelicopterMetatype);
    metatype(Object(0, "bomber", 0, 0), kBomberMetatype);
    gd::ObjectRecord explosion = Object(0, "explosion", 0, 0);
    explosion.head.meshId = id(kExplosionModelFile);
    explosion.head.flags = kActive | kVisible | kKillParticles;
    explosion.head.stateMachineIds = {id(kExplosionMachineFile)};
    metatype(explosion, kExplosionMetatype);
    // The bomb's blast where it went off: the grenade's look.
    explosion.head.name = "bomb_explosion";
    metatype(explosion, kBombExplosionMetatype);
    for (SampleAttachment const& a : kSampleAttachments)
        metatype(AttachmentRecord(a.attachment), a.metatype);
    // The blood a hit soldier shows.
    metatype(BloodRecord("blood_body", id(kBloodModelFile), id(kBloodMachineFile)), kBloodBodyMetatype);
    metatype(BloodRecord("blood_head", id(kBloodModelFile), id(kBloodMachineFile)), kBloodHeadMetatype);
    metatype(BloodRecord("blood_mark", id(kBloodModelFile), id(kBloodMachineFile)), kBloodMarkMetatype);
    metatype(BloodRecord("blood_mark_head", id(kBloodModelFile), id(kBloodMachineFile)), kHeadBloodMarkMetatype);

    gd::LevelDescriptor d;
    d.models = {id("s1.lsdb")};
    d.floors = {id("s1floor.lsdb")};
    d.objectFiles = {id("s1_objects0.obj"), id("s1_objects1.obj")};
    // A retry from the doorway's checkpoint (index 1) loads the objects from its entry on: the
    // first file holds the player and the objective's guard, which it needs as the start does.
    d.checkPointObjectFiles = {id("s1_objects0.obj"), id("s1_objects0.obj")};
    d.objectPools = {{2, kPoolMetatype}, {kImpactPool, kImpactMetatype}, {1, kGiftMetatype}, {1, kGiftAmmoMetatype},
                     {kLimbCarrierPool, kLimbCarrierMetatype}};
    d.objectPools.push_back({kSoldierGrenadePool, kSoldierGrenadeMetatype});
    // The player carries no grenade, but the rack gives him some and the pause menu's Store
    // sells them: the hand grenade and its blast are pooled for his throws.
    d.objectPools.push_back({kMatchGrenadePool, kMatchGrenadeMetatype});
    d.objectPools.push_back({kExplosionPool, kExplosionMetatype});
    // The flash rack's grenades and the pile of those given up for them.
    d.objectPools.push_back({kFlashGrenadePool, kFlashGrenadeMetatype});
    d.objectPools.push_back({1, kFragPileMetatype});
    d.objectPools.push_back({1, kSparkMetatype});  // room b's drone's
    d.pooledMetatype = kPooledMetatype;
    for (std::int32_t blood : {kBloodBodyMetatype, kBloodHeadMetatype, kBloodMarkMetatype, kHeadBloodMarkMetatype})
        d.objectPools.push_back({kBloodPool, blood});
    d.objectives = id("s1_objectives.bin");
    d.titleText = MissionText(kTitle);
    d.engagementText = MissionText(kEngagement);
    d.objectivesText = MissionText(kObjective);
    d.situationText = MissionText(kSituation);
    d.locationTitleText = MissionText(kTitle);
    d.locationPositionText = MissionText(kLocationPosition);
    d.locationCharacterText = MissionText(kLocationCharacter);
    d.locationTimeText = MissionText(kLocationTime);
    d.locationInfoTime = kIntroMs;
    d.missionObjectives = {MissionText(kObjective)};
    d.failTextIds = {MissionText(kFailed), kAlarmFailedText};
    static_assert(kAlarmFailTextSlot == 1, "the alarm's reason is the level's second failure text");
    d.names = {"sample"};
    d.music = kMusicSound;
    d.briefingBackground = id(kBriefingFile);
    d.briefingSound = kBriefingVoiceSound;
    // One voice calls out for the player's side: the first of the bark lines' voices.
    d.dialogSoundBank = 1;
    d.jumpDownHeight = kJumpDownHeight;
    d.sunGlow = id(kSunGlowFile);
    d.sunGlowAngle = kSunGlowAngle;

    // The match level: the same rooms, its spawn points, a soldier pooled for each slot.
    gd::LevelDescriptor match;
    match.models = d.models;
    match.floors = d.floors;
    match.objectFiles = {id("mp1_objects.obj"), id(kSabotageObjectsFile), id(kBombObjectsFile)};
    match.checkPointObjectFiles = match.objectFiles;
    match.objectPools = {{2, kPoolMetatype}, {kImpactPool, kImpactMetatype}};
    for (int slot = 0; slot < kMatchSlots; ++slot)
        match.objectPools.push_back({1, kSlaveMetatypeMP + slot});
    // A deployable turret for each side.
    match.objectPools.push_back({1, kDeployedTurretMetatype0});
    match.objectPools.push_back({1, kDeployedTurretMetatype1});
    for (std::int32_t gadget : kGadgetMetatypes)
        match.objectPools.push_back({1, gadget});
    match.objectPools.push_back({kMatchGrenadePool, kMatchGrenadeMetatype});
    for (std::int32_t aircraft : {kAirstrikePlaneMetatype, kHelicopterMetatype, kBomberMetatype})
        match.objectPools.push_back({1, aircraft});
    match.objectPools.push_back({kExplosionPool, kExplosionMetatype});
    match.objectPools.push_back({1, kBombExplosionMetatype});
    match.objectPools.push_back({kAirstrikeBombPool, kAirstrikeBombMetatype});
    match.objectPools.push_back({kAirstrikeBlastPool, kAirstrikeBlastMetatype});
    for (SampleAttachment const& a : kSampleAttachments)
        match.objectPools.push_back({1, a.metatype});
    match.pooledMetatype = kPooledMetatype;
    match.multiplayer = 1;
    match.playerMetatypeMP = kPlayerMetatypeMP;
    match.titleText = MissionText(kTitle);
    match.names = {"sample match"};
    match.music = kMusicSound;

    gd::ObjectiveNode kill;
    kill.targetName = kObjectiveTarget;
    kill.completionType = 0;  // the target killed
    kill.missionObjectiveId = 1;
    kill.titleTextId = MissionText(kObjective);
    // Also its line in the HUD's objective panel, shown as it becomes current.
    kill.descriptionTextId = MissionText(kObjective);
    MarkTheTarget(kill);
    FadeTheMarkerWithDistance(kill);
    gd::ObjectiveNode objectives;
    objectives.kind = 1;
    objectives.subObjectives = {kill};

    // The second section: the mission's rooms, pools and voices, its own objects and texts.
    gd::LevelDescriptor section = d;
    section.objectFiles = {id("s2_objects.obj")};
    section.checkPointObjectFiles = section.objectFiles;
    section.objectives = id("s2_objectives.bin");
    constexpr std::int32_t kSectionTitleText = kMissionTable * 65536 + kSectionTitleIndex;
    constexpr std::int32_t kSectionObjectiveText = kMissionTable * 65536 + kSectionObjectiveIndex;
    section.titleText = kSectionTitleText;
    section.locationTitleText = kSectionTitleText;
    section.objectivesText = kSectionObjectiveText;
    section.missionObjectives = {kSectionObjectiveText};
    section.names = {"sample section"};
    gd::ObjectiveNode sectionKill = kill;
    sectionKill.targetName = kSectionGuard;
    sectionKill.titleTextId = kSectionObjectiveText;
    sectionKill.descriptionTextId = kSectionObjectiveText;
    MarkTheTarget(sectionKill);
    gd::ObjectiveNode sectionObjectives;
    sectionObjectives.kind = 1;
    sectionObjectives.subObjectives = {sectionKill};

    // The campaign: one chapter of two sections, the mission and the way back.
    gd::CampaignChapter chapter;
    chapter.name = "Sample";
    chapter.worldIds = {id("s1.lvl"), id("s2.lvl")};
    chapter.debriefingId = 0;  // the chapter ends in the debriefing

    auto database = [](lsdb::Database const& db) { return lsdb::WriteDatabase(db); };
    std::map<std::string, std::string> bytes = {
        {"aa.killchains", gd::KillChainTable({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}})},
        {"ac.campaign", gd::CampaignTable({chapter})},
        {"bb_app.sm", gd::ApplicationStateMachine(kMainMenuMovieId, kMultiplayerMovieId)},
        {"c.metatypes", gd::ObjectFile(metatypes)},
        {"s1.lvl", gd::LevelDescriptorBytes(d)},
        {"s1.lsdb", database(RoomsDatabase())},
        {"s1.room", BuiltRoomFile(RoomsDatabase(), kGridTile)},
        {kRoomDescriptorFile, RoomDescriptors()},
        {"s1floor.lsdb", database(FloorDatabase())},
        {"s1floor.pf", Grid()},
        {"s1_objects0.obj", gd::ObjectFile(first)},
        {"s1_objects1.obj", gd::ObjectFile(second)},
        {"s1_objectives.bin", gd::ObjectivesFile(objectives)},
        {"s1_checkpoint.sm", CheckpointMachine()},
        {"s1_end.sm", MissionEndMachine()},
        {"s1_fail.sm", MissionFailMachine()},
        {"s1_impact.sm", ShownForAMomentMachine(kImpactMs)},
        {"s1_rocket.sm", RocketMachine()},
        {"s1_gift.sm", GiftMachine()},
        {"s1_turret.sm", TurretMachine()},
        {"s1_sentry.sm", SentryMachine()},
        {"s1_mine.sm", MineMachine()},
        {kFlashTrapMachineFile, FlashTrapMachine()},
        {kFlashRackMachineFile, FlashRackMachine()},
        {kFlashGrenadeMachineFile, FlashGrenadeMachine()},
        {kWeaponRackMachineFile, WeaponRackMachine()},
        {kGunshipMachineFile, GunshipMachine()},
        {kVehicleMachineFile, VehicleRideMachine()},
        {kRadioMachineFile, RadioMachine()},
        {kCacheMachineFile, CacheMachine()},
        {kSupplyMachineFile, SupplyMachine()},
        {kWardenMachineFile, WardenMachine()},
        {kAlarmMachineFile, AlarmMachine()},
        {kGateMachineFile, GateMachine()},
        {kConsoleMachineFile, ConsoleMachine()},
        {kConsoleZoneMachineFile, ConsoleZoneMachine()},
        {kConsoleModelFile, database(ConsoleDatabase())},
        {kValveMachineFile, ValveMachine()},
        {kValveModelFile, database(ValveDatabase())},
        {kVehicleDriveMachineFile, VehicleDriveMachine()},
        {kPatrolVehicleMachineFile, PatrolVehicleMachine()},
        {kVehicleModelFile, database(VehicleDatabase())},
        {std::string(kVehicleAnimPrefix) + kVehicleDriveClip + ".lsdb", database(VehicleDrive())},
        {"s1_post.sm", PostSentryMachine()},
        {"s2.lvl", gd::LevelDescriptorBytes(section)},
        {"s2_objects.obj", SectionObjects(player, soldierModel, id(kSoldierMachineName), id("s2_end.sm"), id("s1_fail.sm"),
                                            id(kOfficerMachineFile), id(kGunnerMachineFile),
                                            id(kRusherMachineFile))},
        {"s2_objectives.bin", gd::ObjectivesFile(sectionObjectives)},
        {"s2_end.sm", SectionEndMachine()},
        {kDeployedTurretMachineFile, DeployedTurretMachine()},
        {kGrenadeMachineFile, GrenadeMachine()},
        {kGrenadeRackMachineFile, GrenadeRackMachine()},
        {kSabotageObjectsFile, SabotageObjects(id(kSabotageDeviceModelFile), id(kSabotageDeviceMachineFile))},
        {kSabotageDeviceMachineFile, SabotageDeviceMachine()},
        {kSabotageDeviceModelFile, database(SabotageDeviceDatabase())},
        {kBombObjectsFile, BombObjects(id(kBombModelFile), id(kBombMachineFile), id(kBombSiteMachineFile), id(kHillMachineFile),
                                       id(kMatchFlagModelFile), id(kCrownMachineFile))},
        {kCrownMachineFile, FlagZoneMachine({7})},
        {kHillMachineFile, HillMachine()},
        {kBombMachineFile, BombMachine()},
        {kBombSiteMachineFile, BombSiteMachine()},
        {kBombModelFile, database(BombDatabase())},
        {"impact.lsdb", database(ImpactDatabase())},
        {kSunGlowFile, database(SunGlowDatabase())},
        {kShadowTextureFile, ShadowTexture()},
        {kLodCrateModelFile, database(LodCrateDatabase())},
        {kLampGlowModelFile, database(LampGlowDatabase())},
        {kExplosionModelFile, database(ExplosionDatabase())},
        {kExplosionMachineFile, ShownForAMomentMachine(kExplosionEffectMs)},
        {kTakedownRigModelFile, database(TakedownRigDatabase())},
        {kBloodModelFile, database(BloodDatabase())},
        {kBloodMachineFile, BloodMachine()},
        {kTakedownRigMachineFile, TakedownRigMachine()},
        {kReinforcementMachineFile, ReinforcementMachine()},
        {kReinforcementGroupMachineFile, ReinforcementGroupMachine(kMissionTable)},
        {kBreakerMachineFile, BreakerMachine()},
        {kBreakerLampMachineFile, BreakerLampMachine()},
        {kDroneMachineFile, DroneMachine()},
        {kDrillMachineFile, DrillMachine()},
        {kMagazineWatchMachineFile, MagazineWatchMachine()},
        {kOfficerMachineFile, OfficerMachine()},
        {kGunnerMachineFile, GunnerMachine()},
        {kRusherMachineFile, RusherMachine()},
        {kGalleryMachineFile, GalleryMachine()},
        {kLockerMachineFile, LockerMachine()},
        {kFoxholeMachineFile, FoxholeMachine(kMissionTable)},
        {kDronePostMachineFile, DronePostMachine()},
        {kHoistMachineFile, HoistMachine()},
        {kBoothMachineFile, BoothMachine()},
        {kCulvertMachineFile, CulvertMachine()},
        {kChargeMachineFile, ChargeMachine()},
        {kShutterMachineFile, ShutterMachine()},
        {kShutterPadMachineFile, ShutterPadMachine()},
        {kLimbCarrierFile, database(LimbCarrierDatabase())},
        {kBriefingFile, BriefingImage()},
        {matchFile, gd::LevelDescriptorBytes(match)},
        {multiplayerFile, multiplayerMovie.bytes},
        {"mp1_objects.obj",
         MatchObjects(id("s1_turret.sm"), matchFlags, id(kMatchFlagMachineFile), id(kMatchFlagBaseMachineFile), id(kMatchFlagModelFile))},
        // Capture and rescue at a flag, the carried flag's return at a base.
        {kMatchFlagMachineFile, FlagZoneMachine({0, 1})},
        {kMatchFlagBaseMachineFile, FlagZoneMachine({4})},
        {kMatchFlagModelFile, database(FlagDatabase())},
        {kSoundpackFile, Soundpack(out.ids)},
        {"soldier.lsdb", database(SoldierDatabase())},
        {"rifle.lsdb", database(RifleDatabase())},
        {kDeployedTurretModelFile, database(DeployedTurretDatabase())},
        {kAirstrikePlaneModelFile, database(AirstrikePlaneDatabase())},
        {kAirstrikePlaneMachineFile, AirstrikePlaneMachine()},
        {kAirstrikeBombMachineFile, AirstrikeBombMachine()},
        {kAirstrikeBlastMachineFile, AirstrikeBlastMachine()},
        {kExplosiveMachineFile, ExplosiveChargeMachine()},
        {std::string(kAirstrikePlaneAnimPrefix) + kAirstrikePlaneFlyClip + ".lsdb", database(AirstrikePlaneFlight())},
        {kArmsFile, database(ArmsDatabase())},
        {"menu_act1.lsdb", database(MenuSceneDatabase())},
        {kIrradianceFile, SampleIrradianceFile()},
        {kLightSceneFile, database(LightScene())},
        {vntools::lsdb::PostEffectsFileName, database(vntools::lsdb::PostEffectsDatabase())},
    };
    std::map<std::string, std::string> hud;
    for (auto& [file, content] : SampleHudFiles(id))
        hud[file] = std::move(content);
    for (FixedIdFile const& f : menus) {
        auto const fromHud = hud.find(f.name);
        std::string const name = FixedIdFileName("bc", fixedFirst, f);
        if (fromHud != hud.end()) {
            bytes[name] = std::move(fromHud->second);
            hud.erase(fromHud);
        } else {
            bytes[name] = f.bytes;
        }
    }
    for (auto& [file, content] : hud)
        bytes[file] = std::move(content);
    bytes[kSampleFontFile] = font;
    for (auto const& [file, content] : bytes) {
        gd::Resource const r = InData(file);
        // Scene databases and the other kinds the game finds under hashed names are stored so.
        out.files.push_back({r, content, gd::IsHashedKind(r.dvdName) ? gd::Storage::SoftHashed : gd::Storage::Plain});
    }
    for (auto const& [dvd, source] : shaders)
        out.files.push_back({{dvd, gd::ShortName(dvd.substr(dvd.find_last_of('/') + 1))}, source, gd::Storage::Plain});
    out.files.insert(out.files.end(), soldierFiles.begin(), soldierFiles.end());
    out.files.push_back(gunnerKneel);
    out.files.insert(out.files.end(), armsFiles.begin(), armsFiles.end());
    out.files.insert(out.files.end(), consoleCameraFiles.begin(), consoleCameraFiles.end());
    out.files.insert(out.files.end(), valveCameraFiles.begin(), valveCameraFiles.end());
    out.files.insert(out.files.end(), soundFiles.begin(), soundFiles.end());
    out.files.insert(out.files.end(), startup.begin(), startup.end());
    return out;
}

namespace {

bool WriteSoundArchives(std::string const& folder, std::string* error);

// Moves the written files whose base name matches (at least `least` of them) out of the data
// folder into the archive of that name, as members named like their stored files.
template <typename Match>
bool PackIntoArchive(std::string const& folder, std::vector<gd::File> const& files, Match match, std::size_t least,
                     char const* archive, std::string* error)
{
    std::vector<ArchiveMember> members;
    for (gd::File const& f : files) {
        std::string const& dvd = f.resource.dvdName;
        if (!match(dvd.substr(dvd.find_last_of('/') + 1)))
            continue;
        std::string const stored = gd::StoredName(dvd, f.storage);
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder) / stored, ignored);
        members.push_back({stored.substr(stored.find_last_of('/') + 1), f.bytes});
    }
    std::string bytes;
    std::filesystem::path const path = std::filesystem::path(folder) / "data" / archive;
    bool packed = members.size() >= least && WriteZetArchive(members, bytes);
    if (packed) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        packed = static_cast<bool>(out.flush());
    }
    if (!packed && error)
        *error = "cannot write " + path.string();
    return packed;
}

} // namespace

bool WriteSampleData(std::string const& folder, std::string* error, std::int32_t rifleMagazine, bool matchFlags)
{
    SampleData const data = MakeSampleData(rifleMagazine, matchFlags);
    if (data.files.empty()) {
        if (error)
            *error = "the sample data's fixed resource ids did not land";
        return false;
    }
    if (!gd::WriteGameData(folder, data.files, error, data.tableOnly))
        return false;
    // The soldier's and the rifle's models live in the first model archive, and the textures in
    // the first texture archive, instead of the data folder, so that the program reads them from
    // there as it would a full data set's.
    auto isModel = [](std::string const& base) { return base == "soldier.lsdb" || base == "rifle.lsdb"; };
    auto isTexture = [](std::string const& base) { return base.ends_with(".tga"); };
    return PackIntoArchive(folder, data.files, isModel, 2, "DATA_4", error) &&
           PackIntoArchive(folder, data.files, isTexture, 1, "DATA_2", error) && WriteSoundArchives(folder, error) &&
           WriteOnlineConfig(folder, error);
}

namespace {

bool WriteSoundArchives(std::string const& folder, std::string* error)
{
    // The sound engine opens its four archives at start and warns of each one missing; the
    // sample's sounds are plain files, so the archives are there with no member.
    for (char const* name : {"DATA_3", "DATA_3_1", "DATA_3_2", "DATA_3_3"}) {
        std::filesystem::path const path = std::filesystem::path(folder) / "data" / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << vntools::SoundArchive({}, vntools::SoundArchiveOptions(true));
        if (!out.flush()) {
            if (error)
                *error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace

} // namespace vntools::sample
