#pragma once
// The sample game data: a campaign of one chapter, the mission and a second section after it
// (see kSectionDescriptorName), and what they need, described here and written by
// the game-data and scene-database writers. The mission "s1" is three rooms of 1000 x 1000
// units in a row along +x (room a from x 0, b from 1000, c from 2000; floor at y 0, ceiling at
// 300), joined by portals 400 wide and 200 high in the middle of the shared walls. The player
// starts in room a facing +x; soldier "soldier_b" patrols room b along its wall at z 0, hidden
// from the start by the wall between a and b, and "soldier_c" room c, each carrying the rifle;
// a cover zone in room b by the opening from room a is soldier_b's to fight from; the sentry
// "sentry_c" stands in room c by the opening from room b, watching soldier_b, and "sentry_a" at
// a post behind the start (see kPostSentryName); an ammunition
// pick-up lies in room a, a mine along room a's end wall behind the start, the checkpoint zone
// stands in the portal between b and c, and the objective is to kill soldier_b. The soldier (skinned, clips "idle" and "walk"), the rifle and the player's
// first-person arms (see SampleArms.h) are scene databases of their own. A match level plays the
// same rooms (see kMatchDescriptorName).
//
// Resources the game asks for by fixed id land there: the kill-chain table 0, the campaign 2,
// the application's state machine 10853, the HUD's layout list 11205 and movie 11219 (see
// SampleHud.h), the store's shipped catalogue 13695 (see SampleStore.h), the metatypes 13697
// (entries without files fill the table in between).
#include "vntools/GameData.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr float kRoomSize = 1000.0f;
inline constexpr float kRoomHeight = 300.0f;
inline constexpr float kPortalNear = 300.0f;   // z where the openings begin
inline constexpr float kPortalFar = 700.0f;    // and end
inline constexpr float kPortalHeight = 200.0f;
inline constexpr float kWallThickness = 10.0f;
inline constexpr int kRoomCount = 3;
inline constexpr char const* kRoomTokens[kRoomCount] = {"a", "b", "c"};
// Each room's descriptor ("s1.wmap") gives it this brightness and leaves the rest at the
// level's defaults: an airstrike comes for an enemy only while he stands in a lit room. Low, so
// that the sun's exposure it sets moves no colour.
inline constexpr std::int32_t kRoomBrightness = 1;
inline constexpr char const* kRoomDescriptorFile = "s1.wmap";

// Room a's lower floor: its corner by the end wall and the far wall (x below kLowerFloorX1, z
// from kLowerFloorZ0) lies kLedgeDrop below the rest, whose edge is a ledge the player jumps
// down from. The lower floor is three tile rows deep: the row along the far wall climbs back up
// in steps of kLedgeStep a tile, and a low rail stands between the steps and the row along the
// ledge, so that the only ways between the two floors are the jump and the steps. The level's
// largest jump-down is kJumpDownHeight (a drop the walk refuses, over 150, and under this).
inline constexpr float kLowerFloorX1 = 400.0f;
inline constexpr float kLowerFloorZ0 = 700.0f;
inline constexpr float kLedgeDrop = 160.0f;
inline constexpr float kLedgeStep = 40.0f;
inline constexpr float kLedgeRailHeight = 40.0f;  // above the upper floor
inline constexpr std::int32_t kJumpDownHeight = 300;
// The jump-down zone (type 18) on the upper floor by the ledge: a zone (100 units deep, stretched
// to kJumpDownZoneScaleX percent of a zone's 100 along the ledge) over the second and third tile
// columns of the two tile rows before the ledge, which the soldiers' path grid may then drop
// from onto the lower floor. It reaches to within a few units of those columns' outer edges: a
// soldier whose way drops from either stands in the zone as it comes to the edge. It is not the
// player's (he jumps down by walking off).
inline constexpr char const* kJumpDownZoneName = "jump_down_a";
inline constexpr std::array<std::int32_t, 2> kJumpDownZonePosition = {200, 640};
inline constexpr std::int32_t kJumpDownZoneScaleX = 190;

// The flat colours the mission is drawn in (red, green, blue).
using Colour = std::array<std::uint8_t, 3>;
Colour WallColour(int room);
inline constexpr Colour kFloorColour = {90, 90, 90};
inline constexpr Colour kCeilingColour = {40, 40, 48};
inline constexpr Colour kLowerFloorColour = {70, 58, 40};
inline constexpr Colour kSoldierColour = {110, 120, 70};
inline constexpr Colour kRifleColour = {30, 30, 30};
// The rifle's and the launcher's sight: the view narrows to 0.8 radians (from the arms' 1.26)
// in this many milliseconds (60 more on the way in), and widens back as fast.
inline constexpr int kRifleSightFovPercent = 80;
inline constexpr int kRifleSightBlendMs = 200;
// The rifle's muzzle flash: sprites of this size (units) and colour on the rifle's node of this
// name, this far along its barrel (-z); and the sparks a bullet strikes off a wall.
inline constexpr Colour kMuzzleFlashColour = {255, 240, 150};
inline constexpr float kMuzzleFlashSize = 6.0f;
inline constexpr char const* kMuzzleNodeName = "muzzle_flash";
inline constexpr float kMuzzleZ = -62.0f;
// A shot also lights what is near the muzzle for the flash's frame: the rifle's node of this
// name beside the flash carries a point light of this colour, and the body of the crate of
// levels of detail (kLodCrateName) takes it, brightened by the light's colour times
// (1 - its distance from the light / kMuzzleLightReach). The rooms are drawn in one batch of a
// single technique each, so their walls cannot.
inline constexpr char const* kMuzzleLightNodeName = "muzzleLight_rifle";
inline constexpr Colour kMuzzleLightColour = {255, 220, 150};
inline constexpr float kMuzzleLightReach = 300.0f;
inline constexpr Colour kImpactColour = {255, 120, 40};
inline constexpr float kImpactSparkSize = 30.0f;

// The player's start (world units) and heading in degrees about y (-90 faces +x).
inline constexpr std::array<std::int32_t, 3> kPlayerStart = {200, 0, 500};
inline constexpr std::int32_t kPlayerHeading = -90;

// The sides the characters take (the game's factions): the player is of the good one, the
// soldiers of the bad one, so each is the other's enemy and a soldier's death is an enemy kill
// (credits, trophies and drops go to the player).
inline constexpr std::int32_t kPlayerFaction = 1;
inline constexpr std::int32_t kEnemyFaction = 2;

// The characters' health (the player's and the soldiers', at every difficulty), the damage of
// the player's rifle shot before its fall-off, and its largest body-part factor (the head's).
inline constexpr std::int32_t kCharacterHealth = 100;
inline constexpr std::int32_t kRiflePlayerDamage = 20;
inline constexpr double kRifleHeadScale = 2.0;
// The rifle's magazine (rounds). A match's host gives the players his weapons' numbers: with
// data of another magazine size (MakeSampleData's argument) his players' rifles hold that many.
inline constexpr std::int32_t kRifleMagazine = 30;

// Metatype ids of the mission's objects, and of the match's: the local player's body, the other
// players' soldiers (one for each slot, in slot order) and the spawn points.
enum : std::int32_t { kRifleMetatype = 300, kReserveMetatype = 1631, kPooledMetatype = 58, kPoolMetatype = 76,
                      kPlayerMetatypeMP = 100, kSlaveMetatypeMP = 200, kStartPointMetatype = 1630, kArmsMetatype = 310,
                      kImpactMetatype = 77, kLauncherMetatype = 301,
                      kGiftMetatype = 302, kGiftAmmoMetatype = 303, kMetatypeCount = 1700 };
// A match player's first-person arms: the mission player's, with the match's machine.
inline constexpr std::int32_t kArmsMatchMetatype = 311;
// The match pools one of each gadget a player's perk places on the floor where he stands (the
// game's metatypes for them): the claymore, the explosive, the sensor and the jammer; each is
// drawn with the impact's model.
inline constexpr std::int32_t kClaymoreMetatype = 95;
inline constexpr std::int32_t kExplosiveMetatype = 87;
inline constexpr std::int32_t kSensorMetatype = 1564;
inline constexpr std::int32_t kJammerMetatype = 233;
inline constexpr std::array<std::int32_t, 4> kGadgetMetatypes = {kClaymoreMetatype, kExplosiveMetatype,
                                                                 kSensorMetatype, kJammerMetatype};
// The explosive is a charge every device of the match keeps: placed, it lies inactive until its
// owner's perk button fires it (trigger bit 1), when it deals kExplosiveDamage to every character
// within kExplosiveRadius, its owner too, flashes the impact and leaves play.
inline constexpr char const* kExplosiveMachineFile = "explosive_charge.sm";
inline constexpr std::int32_t kExplosiveDamage = 60;
inline constexpr std::int32_t kExplosiveRadius = 300;
// The match's hand grenade, the game's metatype for a player's grenade of the first kind, which
// every device of a match throws and shows: kMatchGrenadePool of them pooled by the match level.
// Each player comes with his rank's grenades of the kind his preset names (one of the first kind
// at the first rank); the HUD's grenade button throws one along his view. It flies under
// kGrenadeGravity and goes off kGrenadeFuseMs after it is taken in hand, its blast dealing
// kGrenadeDamage to every character within kGrenadeBlastRadius (and the half of a body's size
// beyond it): the whole of it in the nearer half, less and less beyond. Thrown at a player across
// the middle room, kGrenadeAimNearest to kGrenadeAimFarthest away, it goes off by him, out of the
// thrower's reach, whatever the frame length: the blast comes a frame or two after the fuse (its
// machine moves on a frame after the fuse is seen out), at the longest frames (a tenth of a
// second) the grenade's flight of two of them further, and the fuse is short enough for that.
enum : std::int32_t { kMatchGrenadeMetatype = 215 };
inline constexpr std::int32_t kMatchGrenadePool = 4;
inline constexpr std::int32_t kGrenadeFuseMs = 350;
inline constexpr double kGrenadeAimNearest = 520.0, kGrenadeAimFarthest = 630.0;
inline constexpr std::int32_t kGrenadeGravity = -980;
inline constexpr std::int32_t kGrenadeDamage = 1000;
inline constexpr std::int32_t kGrenadeBlastRadius = 250;
inline constexpr char const* kGrenadeMachineFile = "mp1_grenade.sm";
// The player's second weapon, a rocket launcher (weapon class 6): its rockets are the level's
// pooled ones (kPoolMetatype), kRocketAmmoType rounds of which the player carries
// kPlayerRockets. A rocket flies kRocketSpeed units a second; fired at a target the HUD has
// locked, it turns kLauncherHoming thousandths of its way towards it each frame from the start.
// Where it meets something it blasts kRocketDamage on every character within kRocketBlastRadius.
inline constexpr std::int32_t kLauncherWeaponId = 12;
inline constexpr std::int32_t kRocketAmmoType = 3;
inline constexpr std::int32_t kPlayerRockets = 4;
inline constexpr std::int32_t kRocketSpeed = 600;
inline constexpr std::int32_t kLauncherHoming = 800;
inline constexpr std::int32_t kRocketDamage = 200;
inline constexpr std::int32_t kRocketBlastRadius = 120;
// The gift soldier_c leaves where it dies (it carries the drop's mark, character flag bit 14):
// its rifle lying on the floor (the rifle's pick-up, a dropped-weapon rack, kGiftMetatype),
// which puts beside itself a pick-up of kGiftRounds rounds of the rifle's ammunition
// (kGiftAmmoMetatype) for the player to walk over.
inline constexpr char const* kGiftCarrier = "soldier_c";
inline constexpr std::int32_t kRifleAmmoType = 1;
inline constexpr std::int32_t kGiftRounds = 30;
// The level's impacts (its default one, for every surface): this many at a time, each showing
// its sparks this long.
inline constexpr std::int32_t kImpactPool = 4;
inline constexpr std::int32_t kImpactMs = 300;
// A grenade's explosion where it goes off (kExplosionMetatype, of the match level's pool of
// kExplosionPool): a ball of fire-coloured sprites kExplosionSpriteSize wide thrown out every way
// for kExplosionEffectMs, drawn with kExplosionModelFile; its machine kExplosionMachineFile.
enum : std::int32_t { kExplosionMetatype = 305 };
inline constexpr std::int32_t kExplosionPool = 2;
inline constexpr std::int32_t kExplosionEffectMs = 500;
inline constexpr Colour kExplosionColour = {255, 215, 80};
inline constexpr float kExplosionSpriteSize = 60.0f;
inline constexpr char const* kExplosionModelFile = "explosion.lsdb";
inline constexpr char const* kExplosionMachineFile = "mp1_explosion.sm";

// A soldier's cut limb rides away on one of the level's pooled carriers (the game's metatype
// for them), this many at a time: a small body of its own that falls under kLimbCarrierGravity
// and comes to rest on the floor; its model is an empty node the limb is hung under.
inline constexpr std::int32_t kLimbCarrierMetatype = 119;
inline constexpr std::int32_t kLimbCarrierPool = 4;
inline constexpr std::int32_t kLimbCarrierGravity = -980;
inline constexpr char const* kLimbCarrierFile = "limb_carrier.lsdb";

// The mission's texts (English, French and German): a string table after the start-up data's
// tables; a text's id is its table's index times 65536 plus its own. The loading screen shows
// the title, the objective, the situation and the engagement; the mission-start intro the
// title, the place, the player's part and the hour.
enum MissionTextIndex {
    kTitle,
    kEngagement,
    kObjective,
    kFailed,
    kSituation,
    kLocationPosition,
    kLocationCharacter,
    kLocationTime,
    kMissionTextCount
};
inline constexpr int kMissionTable = 2;
constexpr std::int32_t MissionText(MissionTextIndex text)
{
    return kMissionTable * 65536 + text;
}

// The kill chains' announcements (English), kinds 0 to 5, in the mission's table: the HUD names
// each by its number there (kinds 4 and 5 one further on).
inline constexpr int kKillChainTextIndex[6] = {788, 789, 790, 791, 793, 794};
inline constexpr char const* kKillChainText[6] = {"Satellite scan ready", "Airstrike ready", "Turret ready",
                                                  "Helicopter ready",     "Bomber ready",    "Nuke ready"};
// What the match announces when a kill chain is used, kinds 0 to 5 (same table, after them).
inline constexpr int kKillChainUsedTextIndex[6] = {795, 796, 797, 798, 800, 801};
inline constexpr char const* kKillChainUsedText[6] = {"Satellite scan running", "Airstrike called", "Turret deployed",
                                                      "Helicopter called",      "Bomber called",    "Nuke launched"};

// The end of a team match as the HUD announces it (same table): the first team's win, the
// second team's; and the colours players' names are written in on the message line, the kill
// feed and the name tags: the local player's, a team mate's and anybody else's.
inline constexpr int kTeamWinTextIndex[2] = {67, 68};
// (Unlike wide, so that a window's line tells them apart.)
inline constexpr char const* kTeamWinText[2] = {"The first team wins the match", "The second team wins the match"};
inline constexpr int kOwnNameColourIndex = 810;
inline constexpr char const* kOwnNameColour = "#FFD040";
inline constexpr int kMateNameColourIndex = 811;
inline constexpr char const* kMateNameColour = "#40A0FF";
inline constexpr int kOtherNameColourIndex = 812;
inline constexpr char const* kOtherNameColour = "#FF5040";

// What a flags match announces on the HUD's message line (same table), as the team of the
// player it is about reads it ([0]) and as the other team does ([1]): the enemy flag taken, a
// team's own dropped flag returned to its base by that team, the enemy flag scored, the enemy
// flag dropped by its carrier. The texts name no player (the game would put his name, in his
// side's colour, where one has "%s").
inline constexpr int kFlagEvents = 4;
enum FlagEvent { kFlagTaken, kFlagReturned, kFlagScored, kFlagDropped };
inline constexpr int kFlagEventTextIndex[kFlagEvents][2] = {{88, 84}, {86, 90}, {87, 91}, {89, 85}};
inline constexpr char const* kFlagEventText[kFlagEvents][2] = {
    {"We took the enemy flag", "The enemy took our flag"},
    {"We returned our flag", "The enemy returned their flag"},
    {"We scored the enemy flag", "The enemy scored our flag"},
    {"We dropped the enemy flag", "The enemy dropped our flag"}};

// The match's texts the game reads by number, in the sixth table (with the online errors): a
// player's name when he has given none, and "points" after each of the results' top players.
inline constexpr int kMatchTextTable = 5;
inline constexpr int kMatchPointsIndex = 214;
inline constexpr int kMatchDefaultNameIndex = 254;
inline constexpr char const* kMatchDefaultName = "Player";
// The match's loading screen: its button's "Loading", a score limit that does not apply, and
// the switches' on and off (English texts; French and German beside them in the tables).
inline constexpr int kMatchLoadingIndex = 4;
inline constexpr int kMatchNoLimitIndex = 294;
inline constexpr int kMatchSwitchOnIndex = 308;
inline constexpr int kMatchSwitchOffIndex = 309;
inline constexpr char const* kMatchLoadingText = "Loading";
inline constexpr char const* kMatchNoLimitText = "None";
inline constexpr char const* kMatchSwitchOnText = "On";
inline constexpr char const* kMatchSwitchOffText = "Off";
// The match HUD's texts it reads by number from the first table (English): the two teams' score
// bars, the timed defuse's two bars, sudden death's objective, and the host's change (the new
// host's name, or this device). The start-up entry that stood at such an index moves to that
// table's end, where its name still finds it.
struct FirstTableText {
    int index;
    char const* name;
    char const* en;
    char const* fr;
    char const* de;
};
inline constexpr int kSuddenDeathIndex = 15;
inline constexpr char const* kSuddenDeathText = "Sudden death: the next point wins";
inline constexpr FirstTableText kMatchFirstTableTexts[] = {
    {7, "team_a", "Team A", "\xc3\x89quipe A", "Team A"},
    {8, "team_b", "Team B", "\xc3\x89quipe B", "Team B"},
    {11, "defuse_time", "Time", "Temps", "Zeit"},
    {12, "defuse_bomb", "Bomb", "Bombe", "Bombe"},
    {kSuddenDeathIndex, "sudden_death", kSuddenDeathText, "Mort subite : le prochain point gagne",
     "Sudden Death: der n\xc3\xa4" "chste Punkt gewinnt"},
    {16, "new_host", "%s is the new host", "%s est le nouvel h\xc3\xb4te", "%s ist der neue Host"},
    {17, "you_host", "You are the host now", "Vous \xc3\xaates l'h\xc3\xb4te", "Du bist jetzt der Host"},
};
// The mission's loading screen's button once the level waits for the player (the same table).
inline constexpr int kLoadingNextIndex = 136;
inline constexpr char const* kLoadingNextText = "Next";
// The match modes' names and descriptions share the mission's table: a mode's name at its
// index there (deathmatch 10, team deathmatch 11, ...), its description further on.
inline constexpr int kTeamDeathmatchNameIndex = 11;
inline constexpr int kTeamDeathmatchDescriptionIndex = 24;
inline constexpr char const* kTeamDeathmatchName = "Team deathmatch";
inline constexpr char const* kTeamDeathmatchDescription = "Two teams: the team with the most kills wins.";

inline constexpr char const* kObjectiveTarget = "soldier_b";
// The objective's guard patrols between these points (x, z) along room b's wall at z 0, where
// the wall between rooms a and b hides it from the player's start.
inline constexpr std::array<std::int32_t, 2> kGuardPatrol[2] = {{1150, 130}, {1450, 130}};
inline constexpr char const* kSoldierNames[2] = {"soldier_b", "soldier_c"};
// soldier_c walks to and fro across room c's middle, from its start between the two points.
inline constexpr std::array<std::int32_t, 2> kRoomCPatrol[2] = {{2300, 300}, {2700, 700}};
// The guard's cover: a zone 200 units long (scale 200 percent of a zone's 100) turned to face
// room a (-x, heading 90 degrees about y), by the opening, with a single spot at its side
// (cover kind 2), open to either side (side mask 3) and to soldiers only (the player does not
// take it by walking in). Seeing the player, the guard runs there and fights from it.
inline constexpr char const* kCoverName = "cover_b";
inline constexpr std::array<std::int32_t, 2> kCoverPosition = {1250, 350};
inline constexpr std::int32_t kCoverHeading = 90;
inline constexpr std::int32_t kCoverScaleX = 200;
inline constexpr std::int32_t kCoverKind = 2;
inline constexpr std::int32_t kCoverSideMask = 3;
// The guard's cover search: zones within 800 units of it, none with an enemy nearer than 200
// nor another soldier's cover within 100 of it; enemies count at any distance; half its
// searches prefer zones ahead; it neither advances firing nor runs blind, and its stay in cover
// is not timed.
inline constexpr std::int32_t kCoverMaxDist = 800;
inline constexpr std::int32_t kCoverMinEnemyDist = 200;
inline constexpr std::int32_t kCoverAllySpacing = 100;
inline constexpr std::int32_t kFrontCoverChance = 50;
// The sentry: a soldier standing in room c beside the doorway from room b, out of the doorway's
// straight line (the wall hides it from the player's way through room b, and him from it),
// looking back through the opening at the objective's guard and its patrol (heading
// kSentryHeading). Its sight is short (kSentrySight), so that it sees neither the guard being
// shot nor the player in room b or coming in through the doorway beside it; it keeps the guard-watching pace (motion mode 3), in which a soldier notices a dead ally
// in front of it. Noticing the guard dead, it turns to the body at kSentryTurnRate degrees a
// second, then goes on the lookout (awareness level 3, its sight reaching kSentryAlertSight)
// and fights whom it sees through the opening.
inline constexpr char const* kSentryName = "sentry_c";
inline constexpr std::array<std::int32_t, 2> kSentryPosition = {2150, 760};
inline constexpr std::int32_t kSentryHeading = 105;
inline constexpr std::int32_t kSentrySight = 150;
inline constexpr std::int32_t kSentryAlertSight = 2000;
inline constexpr std::int32_t kSentryTurnRate = 90;
inline constexpr std::int32_t kSentryWatchPace = 3;
// The sentry's machine's states, by index.
enum SentryState : std::int32_t { kSentryPost, kSentryWatch, kSentryTurn, kSentryLookout, kSentryAim, kSentryFire,
                                  kSentryDying, kSentryDead };
// The sentry at the player's back: a soldier at a post by room a's near wall (z 0), behind the
// start on the left, facing +z across the room (kPostSentryHeading), clear of the mine and of
// the lower floor. Out of the view from the start, it does not see the start either: its sight
// (kPostSentrySight, alarmed or not) is short and it hears nothing. A player who comes within
// its sight in front of it is fought: it turns to him, aims for kPostSentryAimMs (longer than a
// patrolling soldier, so that the player has the time to answer) and fires; kPostSentryHealth
// is two of the rifle's body hits. Its post leaves room behind it, between its back and the
// wall, for a player who comes up there unseen to take it down from behind.
inline constexpr char const* kPostSentryName = "sentry_a";
inline constexpr std::array<std::int32_t, 2> kPostSentryPosition = {310, 165};
inline constexpr std::int32_t kPostSentryHeading = 0;
inline constexpr std::int32_t kPostSentrySight = 250;
inline constexpr std::int32_t kPostSentryHealth = 40;
inline constexpr std::int32_t kPostSentryAimMs = 900;
static_assert((kPlayerStart[0] - kPostSentryPosition[0]) * (kPlayerStart[0] - kPostSentryPosition[0]) +
                      (kPlayerStart[2] - kPostSentryPosition[1]) * (kPlayerStart[2] - kPostSentryPosition[1]) >
                  (kPostSentrySight + 100) * (kPostSentrySight + 100),
              "the post sentry does not see the start");
static_assert(kPostSentryPosition[1] + 100 < kPlayerStart[2] - 200 && kPostSentryPosition[1] + 100 < kLowerFloorZ0,
              "the post sentry stands clear of the mine and of the lower floor");
// The player's strike: an enemy that may be struck (the post sentry), seen within this reach in
// front of him, brings up the HUD's melee button; its tap plays the arms' strike, whose event
// strikes for kPlayerMeleeDamage.
inline constexpr std::int32_t kPlayerMeleeReach = 160;
inline constexpr std::int32_t kPlayerMeleeDamage = 25;
static_assert(kPlayerMeleeDamage < kPostSentryHealth, "one strike leaves the post sentry standing");
// The post sentry's machine's states, by index.
enum PostSentryState : std::int32_t { kPostSentryWatch, kPostSentryAim, kPostSentryFire, kPostSentryDying, kPostSentryDead,
                                      kPostSentryStrike, kPostSentryStrikeHit, kPostSentryStrikeEnd };
// A player who comes within kPostSentryMeleeReach in front of the post sentry is struck: it winds
// up for kPostSentryStrikeMs, hits for kPostSentryMeleeDamage, and aims again.
inline constexpr std::int32_t kPostSentryMeleeReach = 120;
inline constexpr std::int32_t kPostSentryMeleeDamage = 15;
inline constexpr std::int32_t kPostSentryStrikeMs = 300;
// The player who drops below room a's ledge is heard by the post sentry: the lower floor's
// ledge row and the rail's row (kLedgeFloorZoneName, the player only) is the zone its watch
// keeps. The player inside, it takes him as its target, looks round for kPostSentryHeardMs and
// goes for him; its way drops over the ledge through the jump-down zone, so it jumps (the
// soldier's jump states, from kPostSentryJumpStates on) and walks on to him below, fighting him
// once he is in its sight.
inline constexpr char const* kLedgeFloorZoneName = "ledge_floor_a";
inline constexpr std::array<std::int32_t, 2> kLedgeFloorZonePosition = {200, 800};
inline constexpr std::array<std::int32_t, 2> kLedgeFloorZoneSize = {400, 200};
inline constexpr std::int32_t kPostSentryHeardMs = 4000;
// Not at the player after this long (he went back up), it watches again.
inline constexpr std::int32_t kPostSentryGoForMs = 10000;
enum PostSentryLedgeState : std::int32_t { kPostSentryHeard = kPostSentryStrikeEnd + 1, kPostSentryGoFor };
inline constexpr std::int32_t kPostSentryJumpStates = kPostSentryGoFor + 1;
static_assert(kLedgeFloorZonePosition[0] - kLedgeFloorZoneSize[0] / 2 >= 0 &&
                  kLedgeFloorZonePosition[0] + kLedgeFloorZoneSize[0] / 2 <= kLowerFloorX1 &&
                  kLedgeFloorZonePosition[1] - kLedgeFloorZoneSize[1] / 2 == kLowerFloorZ0 &&
                  kLedgeFloorZonePosition[1] + kLedgeFloorZoneSize[1] / 2 <= kRoomSize - 100,
              "the ledge floor's zone covers the lower floor short of the steps' row");
inline constexpr char const* kPickupName = "pickup_ammo";
inline constexpr char const* kCheckpointName = "checkpoint_1";
// The object that ends the mission once the objective's guard is dead, this long after its
// death so that the player sees it fall.
inline constexpr char const* kMissionEndName = "mission_end";
inline constexpr std::int32_t kMissionEndDelayMs = 2500;
// The object that fails the mission once the player is dead, this long after his death; the
// failure screen's Retry goes back to the last checkpoint.
inline constexpr char const* kMissionFailName = "mission_fail";
inline constexpr std::int32_t kMissionFailDelayMs = 1500;
// The mine behind the player's start: a zone along room a's end wall (kMineDepth deep from it,
// kMineWidth wide about the start's line) that kills the player who steps back into it; the
// mission then fails as for any death.
inline constexpr char const* kMineName = "mine_a";
inline constexpr std::int32_t kMineDepth = 100;
inline constexpr std::int32_t kMineWidth = 400;
static_assert(kPlayerStart[0] > kMineDepth + 50, "the player starts clear of the mine");
// The mine's tripwire: a zone kFlashTrapDepth deep just in front of the mine that sets off a
// flash in the face of the player who steps back onto it (blinded for kFlashTrapMs), once.
inline constexpr char const* kFlashTrapName = "flash_a";
inline constexpr char const* kFlashTrapMachineFile = "s1_flash.sm";
inline constexpr std::int32_t kFlashTrapDepth = 30;
inline constexpr std::int32_t kFlashTrapMs = 5000;
static_assert(kPlayerStart[0] > kMineDepth + kFlashTrapDepth + 50, "the player starts clear of the tripwire");

// The mounted gun in room b's far corner by the wall it shares with room a (out of sight of
// the player's start), turned towards the guard's patrol and cover (-z, heading 180 degrees
// about y). Walking into its zone (kTurretZoneSize square, the player only) mounts it: the
// player stands at the gun, turned like it, and its weapon (kTurretWeaponMetatype, the player's
// own turret weapon) replaces his. It turns kTurretYawLimit degrees either way, kTurretPitch
// up and down; each shot heats it, and it fires as long as it is not overheated (its magazine
// is kTurretMagazine at cold). It hits for kTurretPlayerDamage. The HUD's exit button leaves
// it and puts him back at the middle of the 100-unit floor cell he came in from (walking up to
// the gun from the room, the cell in front of it); he must step out of the zone before it
// mounts him again.
inline constexpr char const* kTurretName = "turret_b";
inline constexpr std::array<std::int32_t, 2> kTurretPosition = {1150, 930};
inline constexpr std::int32_t kTurretHeading = 180;
inline constexpr std::int32_t kTurretZoneSize = 200;
inline constexpr std::int32_t kTurretYawLimit = 70;
inline constexpr std::int32_t kTurretPitch = 30;
inline constexpr std::int32_t kTurretMagazine = 50;
inline constexpr std::int32_t kTurretPlayerDamage = 35;
inline constexpr std::int32_t kTurretWeaponId = 22;
enum : std::int32_t { kTurretWeaponMetatype = 304 };

// The match's airstrike (the kill chain earned with seven kills): the game's airstrike plane
// (metatype 12), pooled once by the match level, is a network object drawn with the impact's
// model. Its waypoints are the match objects named kAirstrikeWaypointPrefix and their number,
// one over each side's spawn points, each turned the way the plane flies over it (degrees
// about y). Called in, it takes the waypoint nearest to one of the caller's enemies and starts
// kAirstrikeApproach units back from it along that heading, turned like it, its target the
// waypoint.
inline constexpr std::int32_t kAirstrikePlaneMetatype = 12;
inline constexpr char const* kAirstrikePlaneName = "airstrike_plane";
inline constexpr char const* kAirstrikeWaypointPrefix = "airstrike_wp_";
struct AirstrikeWaypoint {
    std::int32_t x, z, heading;
};
inline constexpr AirstrikeWaypoint kAirstrikeWaypoints[2] = {{1225, 500, 90}, {1775, 500, 270}};
inline constexpr std::int32_t kAirstrikeApproach = 16000;
// The waypoints' height: the plane flies under the rooms' ceiling, seen from the floor.
inline constexpr std::int32_t kAirstrikeHeight = 220;
// The plane (kAirstrikePlaneModelFile, kAirstrikePlaneColour, its nose along its heading) flies
// by its flight clip's root motion (kAirstrikePlaneAnimPrefix + kAirstrikePlaneFlyClip, its
// motion node kAirstrikePlaneBody) at kAirstrikePlaneSpeed units a second toward its waypoint;
// within kAirstrikeOverTarget of it (horizontally) it drops its bombs there, flies on
// kAirstrikeFlyOnMs and leaves play, back to its pool (kAirstrikePlaneMachineFile).
inline constexpr char const* kAirstrikePlaneModelFile = "plane_airstrike.lsdb";
inline constexpr char const* kAirstrikePlaneMachineFile = "plane_airstrike.sm";
inline constexpr char const* kAirstrikePlaneAnimPrefix = "plane_airstrike_";
inline constexpr char const* kAirstrikePlaneFlyClip = "fly";
inline constexpr char const* kAirstrikePlaneBody = "plane_body";
inline constexpr Colour kAirstrikePlaneColour = {235, 120, 30};
inline constexpr std::int32_t kAirstrikePlaneSpeed = 4000;
inline constexpr std::int32_t kAirstrikeOverTarget = 150;
// The longest frame the game plays (a longer one is cut to it): the plane's flight in it is
// the most it moves between two looks at its waypoint.
inline constexpr std::int32_t kAirstrikeLongestFrameMs = 100;
inline constexpr std::int32_t kAirstrikeFlyOnMs = 4000;
inline constexpr float kAirstrikePlaneLength = 240.0f, kAirstrikePlaneSpan = 300.0f;
// Over its waypoint the plane drops one bomb (the game's metatype 122 for it, kAirstrikeBombPool
// of them pooled by the match) straight down from where it is; the bomb falls at
// kAirstrikeBombSpeed units a second and, where it reaches the floor, sets its blast off there
// and goes off with the impact's flash and the shot's bang.
inline constexpr std::int32_t kAirstrikeBombMetatype = 122;
inline constexpr std::int32_t kAirstrikeBombPool = 2;
inline constexpr char const* kAirstrikeBombMachineFile = "plane_airstrike_bomb.sm";
inline constexpr std::int32_t kAirstrikeBombSpeed = 1200;
inline constexpr std::int32_t kAirstrikeBombDamage = 150;
inline constexpr std::int32_t kAirstrikeBombRadius = 400;
// The bomb's blast is the plane's own weapon (the game's metatype 11 for it, one pooled by the
// match, so that the bomb finds it by its name), which the plane puts at its waypoint a frame
// before it drops the bomb; the bomb, reaching the floor, brings it there and sets it off: it
// deals kAirstrikeBombDamage to the caller's enemies within kAirstrikeBombRadius of that point,
// each kill his. A blast never set off leaves play after kAirstrikeBlastLifeMs.
inline constexpr std::int32_t kAirstrikeBlastMetatype = 11;
inline constexpr std::int32_t kAirstrikeBlastPool = 1;
inline constexpr char const* kAirstrikeBlastName = "airstrike_blast";
inline constexpr char const* kAirstrikeBlastMachineFile = "plane_airstrike_blast.sm";
inline constexpr std::int32_t kAirstrikeBlastLifeMs = 3000;
// A plane is called in only while the sky is free: the match also pools one helicopter and one
// bomber (the game's metatypes), neither drawn nor flown in the sample, which stay free.
inline constexpr std::int32_t kHelicopterMetatype = 224;
inline constexpr std::int32_t kBomberMetatype = 72;

// The gunship section's zone, in room a's far corner beyond the ammunition (clear of the way
// to room b and of the ledge): the player inside it (the player only, kGunshipZoneSize square)
// is put on the gunship's display (level instruction 316) for kGunshipSectionMs, once; then
// he walks on with his rifle: thermal vision off (502), the HUD off the gunship's display (439,
// which leaves the vehicle's) and its walking elements back (317 to 325), the rifle taken again
// (240) and the gunship's guns locked (241).
inline constexpr char const* kGunshipZoneName = "gunship_a";
inline constexpr std::array<std::int32_t, 2> kGunshipZonePosition = {880, 900};
inline constexpr std::int32_t kGunshipZoneSize = 200;  // to the corner's walls
inline constexpr std::int32_t kGunshipSectionMs = 8000;
// Over the section's last kGunshipEndingMs the gunship's weapon selector and colours' switch
// blink (342, 343), telling the player his display is about to go; they stop as it goes.
inline constexpr std::int32_t kGunshipEndingMs = 2500;
static_assert(kGunshipEndingMs < kGunshipSectionMs / 2, "the section's first half has steady controls");
inline constexpr char const* kGunshipMachineFile = "s1_gunship.sm";
// The ride in room a's near corner, ahead of the start on the left (clear of the post sentry's
// sight and of the way to room b): a vehicle (kVehicleName, kVehicleModelFile: a low box of
// kVehicleColour on a tilting body "DummyBody", its nose along its heading, its front wheels'
// dummies under the nose) stands in the corner facing -x, on the player's side, with no part in
// the objectives. Walking into its zone (the player only, kVehicleZoneSize square) gets him in
// (level instruction 232, the zone's target the vehicle): the HUD shows the vehicle's display,
// without the move stick; and starts it (its trigger bit 0, 143). It drives (its machine,
// kVehicleDriveMachineFile) by its drive clip's root motion (kVehicleAnimPrefix +
// kVehicleDriveClip, motion node kVehicleBody) at up to kVehicleSpeed units a second to the one
// point of its way (kVehicleWayName at kVehicleWayEnd), its body tilting back as it gathers
// speed and forward as it brakes there (up to kVehiclePitchDegrees); stopped, it gets him out
// (234) with the walking display back. One ride: the zone does not take him again.
inline constexpr char const* kVehicleName = "vehicle_a";
inline constexpr char const* kVehicleZoneName = "vehicle_zone_a";
inline constexpr std::array<std::int32_t, 2> kVehiclePosition = {900, 60};
inline constexpr std::int32_t kVehicleHeading = 90;  // facing -x
inline constexpr std::array<std::int32_t, 2> kVehicleZonePosition = {880, 100};
inline constexpr std::int32_t kVehicleZoneSize = 200;
inline constexpr char const* kVehicleMachineFile = "s1_vehicle.sm";
// The radio line in room b's doorway: a zone filling the opening from room a (the player
// only) sets the HUD's dialog face (level instruction 300) and starts the line (298) once, as
// he steps through. The line's text and the face's name ("NAME_<face + 1>" of the "HUD" table)
// come from the string tables; the HUD times the line by its length and takes it away.
inline constexpr char const* kRadioZoneName = "radio_zone_b";
inline constexpr std::int32_t kRadioZoneWidth = 40;
inline constexpr int kRadioFace = 1;
inline constexpr int kRadioLineIndex = 870;
inline constexpr std::int32_t kRadioLineText = kMissionTable * 65536 + kRadioLineIndex;
inline constexpr char const* kRadioLine = "Guard ahead. Take him out.";
inline constexpr char const* kRadioFaceName = "Command";
inline constexpr char const* kRadioMachineFile = "s1_radio.sm";
// The ammunition cache in room b's far half (the player only, kCacheZoneSize square): standing
// in it starts the HUD's task bar (level instruction 305) for kCacheSearchMs with the caption
// kCacheCaption (309); stepping out before the end stops the bar (306) and a later visit starts
// it again; staying to the end stops it and gives the current weapon kCacheRounds (243), once.
inline constexpr char const* kCacheZoneName = "ammo_cache_b";
inline constexpr std::array<std::int32_t, 2> kCachePosition = {1500, 880};
inline constexpr std::int32_t kCacheZoneSize = 120;
inline constexpr std::int32_t kCacheSearchMs = 2500;
inline constexpr std::int32_t kCacheRounds = 30;
inline constexpr int kCacheCaptionIndex = 880;
inline constexpr std::int32_t kCacheCaptionText = kMissionTable * 65536 + kCacheCaptionIndex;
inline constexpr char const* kCacheCaption = "Searching the cache";
inline constexpr char const* kCacheMachineFile = "s1_cache.sm";
enum CacheState : std::int32_t { kCacheIdle, kCacheStart, kCacheNaming, kCacheSearching, kCacheLeft, kCacheFound,
                                 kCacheGiven };
inline constexpr char const* kVehicleDriveMachineFile = "s1_vehicle_drive.sm";
inline constexpr char const* kVehicleModelFile = "vehicle_ride.lsdb";
inline constexpr char const* kVehicleAnimPrefix = "vehicle_ride_";
inline constexpr char const* kVehicleDriveClip = "drive";
inline constexpr char const* kVehicleBody = "vehicle_body";
inline constexpr char const* kVehicleWayName = "vehicle_way_0";
inline constexpr std::array<std::int32_t, 2> kVehicleWayEnd = {740, 60};
inline constexpr std::int32_t kVehicleSpeed = 200;
inline constexpr std::int32_t kVehiclePitchDegrees = 8;
inline constexpr Colour kVehicleColour = {120, 60, 170};
inline constexpr float kVehicleLength = 160.0f, kVehicleWidth = 90.0f, kVehicleHeight = 50.0f;
static_assert((kVehicleZonePosition[0] - kVehicleZoneSize / 2 - kPostSentryPosition[0]) *
                          (kVehicleZonePosition[0] - kVehicleZoneSize / 2 - kPostSentryPosition[0]) >
                      (kPostSentrySight + 100) * (kPostSentrySight + 100) &&
                  kVehicleZonePosition[1] + kVehicleZoneSize / 2 < kPortalNear,
              "the ride's zone lies beyond the post sentry's sight and clear of the way to room b");
// Where the ride stops, a rider who got in at the zone's far edge stays beyond that sight too
// (with some room for the braking's run past the point).
static_assert(kVehicleWayEnd[0] - (kVehiclePosition[0] - (kVehicleZonePosition[0] - kVehicleZoneSize / 2)) -
                      kPostSentryPosition[0] > kPostSentrySight + 50,
              "the ride ends beyond the post sentry's sight");

// The gunship's three guns (weapon classes 23, 24 and 25: the 20 mm, the 40 mm and the
// 105 mm), listed after the rifle and the launcher in the player's weapons and locked until the
// zone gives them: it unlocks each in turn (instruction 240, from the last, so the 20 mm ends in
// hand) with its rounds (243, into the reserve; the magazines load on the first reload), then
// puts the view in thermal vision (501) and the HUD on the gunship's display.
inline constexpr int kGunshipGuns = 3;
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunMetatypes = {306, 307, 308};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunClasses = {23, 24, 25};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunIds = {23, 24, 25};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunAmmoTypes = {4, 5, 6};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunMagazines = {20, 4, 1};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunReloadMs = {1500, 2500, 4000};
inline constexpr std::array<std::int32_t, kGunshipGuns> kGunshipGunRounds = {100, 20, 6};
// Where the guns stand in the player's list, and how many weapons he has unlocked before.
inline constexpr std::int32_t kGunshipFirstGunIndex = 2;
inline constexpr std::int32_t kPlayerUnlockedWeapons = 2;

// The campaign's second section "s2", after the mission in the same chapter: ending the
// mission goes straight on to it (the section's checkpoint screen while it loads, no
// debriefing), and its end is the campaign's (the debriefing, then the credits). The same three
// rooms; the player starts where he did, with what he carried out of the mission, and the one
// guard (kSectionGuard) stands ahead of him in room a with its back to him. Its fall slows the
// world to kSectionSlowPercent of its speed for kSectionSlowMs of the world's time (twice as
// long for the player), then the world runs at its own speed again and the section ends.
inline constexpr char const* kSectionDescriptorName = "s2_lvl";
inline constexpr char const* kSectionGuard = "guard_s2";
inline constexpr std::array<std::int32_t, 2> kSectionGuardPosition = {700, 500};
inline constexpr std::int32_t kSectionGuardHeading = -90;
inline constexpr std::int32_t kSectionSlowPercent = 50;
inline constexpr std::int32_t kSectionSlowMs = 1250;
// The section's script starts the game's screen effects: the wake-up (effect 0, a blur that
// fades over 5 s) as the section starts, and after the slow motion the freeze (effect 5), which
// holds the view's last frame for kSectionFreezeMs of the world's time before the section ends.
inline constexpr std::int32_t kSectionWakeUpEffect = 0;
inline constexpr std::int32_t kSectionFreezeEffect = 5;
inline constexpr std::int32_t kSectionFreezeMs = 600;
// Its texts in the mission's table (after the match modes' descriptions): its title and its
// objective.
inline constexpr int kSectionTitleIndex = 32;
inline constexpr int kSectionObjectiveIndex = 33;
inline constexpr char const* kSectionTitle = "The Way Back";
inline constexpr char const* kSectionObjective = "Take out the guard in the first room";

struct SampleData {
    std::vector<gamedata::File> files;
    std::vector<gamedata::Resource> tableOnly;  // entries without files that place the fixed ids
    std::map<std::string, int> ids;             // short name -> resource id
    int Id(std::string const& shortName) const;
};

// The start-up data (string tables, the application's state machine) and the mission.
// Empty when a fixed id or the mission's text table would not land where the game looks.
// rifleMagazine is the rifle's magazine size.
SampleData MakeSampleData(std::int32_t rifleMagazine = kRifleMagazine, bool matchFlags = true);
// Writes it into folder (the program's data folder); false with error when a file cannot be.
bool WriteSampleData(std::string const& folder, std::string* error = nullptr, std::int32_t rifleMagazine = kRifleMagazine,
                     bool matchFlags = true);

// The match level "mp1": the mission's three rooms for a match of up to kMatchSlots players.
// Each team has two spawn points in the middle room (team 0 on its side towards room a, team 1
// towards room c), usable in every mode; the players are the mission's soldier, armed with the
// rifle.
inline constexpr int kMatchSlots = 12;
inline constexpr int kMatchSpawnPointsPerTeam = 2;
// Its descriptor is the game's second multiplayer map (map index 1), the map a match chosen
// from the menus starts on; its file sorts into that id's place.
inline constexpr int kMatchWorldId = 4388;
inline constexpr char const* kMatchDescriptorName = "b04385_mp1_lvl";
// The spawn points' x by team, and their z: all on the line through the portals' middles,
// each facing the other team's, within the characters' sight distance, so that players of
// either side see each other ahead.
inline constexpr std::int32_t kMatchSpawnX[2][kMatchSpawnPointsPerTeam] = {{1300, 1150}, {1700, 1850}};
inline constexpr std::int32_t kMatchSpawnZ = 500;
// The match's mounted guns, the mission's gun (kTurretWeaponMetatype) once at each end of the
// middle room: in room a by its opening behind team 0's spawn points and in room c by its
// opening behind team 1's, on their line, each turned through the opening into the middle
// room. A player who walks back from where he spawned comes into the nearer one's zone
// (kMatchTurretZoneSize square, clear of every spawn point) and mounts it; its exit button lets
// him go.
inline constexpr char const* kMatchTurretNames[2] = {"turret_mp_a", "turret_mp_c"};
inline constexpr std::int32_t kMatchTurretX[2] = {950, 2050};
inline constexpr std::int32_t kMatchTurretHeading[2] = {-90, 90};
inline constexpr std::int32_t kMatchTurretZoneSize = 200;
static_assert(kMatchTurretX[0] + kMatchTurretZoneSize / 2 + 60 < kMatchSpawnX[0][1] &&
                  kMatchTurretX[1] - kMatchTurretZoneSize / 2 - 60 > kMatchSpawnX[1][1],
              "a player who spawns stands clear of the guns' zones");

// The match's flags, for capture the flag, in the match level of data made with matchFlags
// (MakeSampleData's argument, on by default): each team's flag (metatype
// kMatchFlagMetatype + team) stands on its base (kMatchFlagBaseMetatype + team) on the spawn points' line at the far
// wall of the room behind the team's spawn points (room a, room c), so a player takes the
// enemy's at its zone (kMatchFlagZoneSize square) and scores it at his own base. A spawned flag
// keeps every spawn point within kMatchFlagSpawnClearance of it from being chosen (in every
// mode: hidden, the flags are still in play); nearer ones would leave no spawn point to choose,
// and the players would spawn at random, a team's player at the other's points. Each is a zone
// the local player sets off: the flag's asks for its capture and its rescue, the base's for the
// carried flag's return. The flag's model (kMatchFlagModelFile) is a pole with a cloth in
// kMatchFlagColour, shown only in that mode; its carrier's soldier holds it at his back (the
// soldier's node kFlagHoldNode).
enum : std::int32_t { kMatchFlagBaseMetatype = 190, kMatchFlagMetatype = 192 };
inline constexpr char const* kMatchFlagNames[2] = {"flag_mp_0", "flag_mp_1"};
inline constexpr char const* kMatchFlagBaseNames[2] = {"flagbase_mp_0", "flagbase_mp_1"};
inline constexpr std::int32_t kMatchFlagX[2] = {100, 2900};
inline constexpr std::int32_t kMatchFlagZ = kMatchSpawnZ;
inline constexpr std::int32_t kMatchFlagSpawnClearance = 1000;
inline constexpr std::int32_t kMatchFlagZoneSize = 100;
inline constexpr char const* kMatchFlagModelFile = "flag_mp.lsdb";
inline constexpr char const* kMatchFlagMachineFile = "flag_mp.sm";
inline constexpr char const* kMatchFlagBaseMachineFile = "flagbase_mp.sm";
inline constexpr Colour kMatchFlagColour = {60, 200, 230};
inline constexpr float kMatchFlagHeight = 120.0f;
inline constexpr char const* kFlagHoldNode = "flag_hold";
static_assert(kMatchSpawnX[0][1] < kMatchSpawnX[0][0] && kMatchSpawnX[1][1] > kMatchSpawnX[1][0] &&
                  kMatchSpawnX[0][1] - kMatchFlagX[0] > kMatchFlagSpawnClearance &&
                  kMatchFlagX[1] - kMatchSpawnX[1][1] > kMatchFlagSpawnClearance &&
                  kMatchFlagX[0] + kMatchFlagZoneSize / 2 < kMatchTurretX[0] - kMatchTurretZoneSize / 2 &&
                  kMatchFlagX[1] - kMatchFlagZoneSize / 2 > kMatchTurretX[1] + kMatchTurretZoneSize / 2 &&
                  kMatchFlagX[0] - kMatchFlagZoneSize / 2 > 0 && kMatchFlagX[1] + kMatchFlagZoneSize / 2 < 3 * kRoomSize,
              "the flags keep clear of every spawn point and stand in their rooms, clear of the guns' zones");

// The sabotage mode's devices (the game's metatype for them), in the match level's file of
// their own (kSabotageObjectsFile): the second team defends them and the first destroys them,
// one after the other, in the order of their names. They stand in room c beyond the opening from
// the middle room, in sight of the first team's spawn points; each is a crate of
// kSabotageDeviceColour (kSabotageDeviceModelFile), a character the match replicates (network
// object), out of play outside the mode. The match gives the standing one its health; once that
// is gone its machine (kSabotageDeviceMachineFile) asks for its destruction in its last
// attacker's name, and the host puts up the next.
enum : std::int32_t { kSabotageDeviceMetatype = 1561 };
inline constexpr int kSabotageDevices = 2;
inline constexpr char const* kSabotageDeviceNames[kSabotageDevices] = {"device_mp_0", "device_mp_1"};
inline constexpr std::int32_t kSabotageDeviceX = 2400;
inline constexpr std::int32_t kSabotageDeviceZ[kSabotageDevices] = {350, 650};
inline constexpr float kSabotageDeviceSize = 80.0f;
inline constexpr Colour kSabotageDeviceColour = {230, 230, 60};
inline constexpr char const* kSabotageObjectsFile = "mp1_sabotage.obj";
inline constexpr char const* kSabotageDeviceMachineFile = "device_mp.sm";
inline constexpr char const* kSabotageDeviceModelFile = "device_mp.lsdb";
static_assert(kSabotageDeviceX > 2 * kRoomSize + 300 && kSabotageDeviceZ[0] > kPortalNear - 100 &&
                  kSabotageDeviceZ[1] < kPortalFar + 100,
              "the devices stand beyond the opening, clear of the gun's zone, in sight of the middle room");
// How far a match player sees: the level's length, as far as the rifle reaches. The HUD's
// targets are the enemies he sees, so what stands beyond his sight takes none of his shots; the
// first team sees the devices from each of its spawn points (and each team the other's).
inline constexpr std::int32_t kMatchSightDistance = 3 * static_cast<std::int32_t>(kRoomSize);
static_assert((kSabotageDeviceX - kMatchSpawnX[0][1]) * (kSabotageDeviceX - kMatchSpawnX[0][1]) +
                      (kSabotageDeviceZ[1] - kMatchSpawnZ) * (kSabotageDeviceZ[1] - kMatchSpawnZ) <
                  kMatchSightDistance * kMatchSightDistance,
              "the first team sees the devices from its farthest spawn point");

// The bomb mode's objects, in the match level's file of their own (kBombObjectsFile): the second
// team attacks, the first defends. The bomb (the game's pickable bomb, kBombMetatype) lies at
// its home (kBombHomeMetatype, the same place) between the second team's start points; its zone
// (kBombZoneSize square) gives it to an attacker who steps in (its machine, kBombMachineFile).
// The bomb site (a plant zone, kBombSiteMetatype) is the middle room's middle, kBombSiteSize
// long along the level's line and an opening wide across it: its machine
// (kBombSiteMachineFile) starts the plant of an attacker who carries the bomb and the defuse of a
// defender while the bomb lies planted there, and cancels either once he steps out. Each
// team's nearer start point lies just short of the site, so the short way there is straight
// ahead, and nobody plants or defuses without a step (a player who started in the site would
// plant the bomb the moment it was his, before anyone saw it on his HUD). The bomb
// is a small box of kBombColour (kBombModelFile); out of play outside the mode. Where it goes off
// the level's explosion (kBombExplosionMetatype, one pooled) shows.
enum : std::int32_t { kBombHomeMetatype = 65, kBombMetatype = 66, kBombSiteMetatype = 67, kBombExplosionMetatype = 174 };
inline constexpr char const* kBombName = "bomb_mp";
inline constexpr char const* kBombHomeName = "bombhome_mp";
inline constexpr char const* kBombSiteName = "bombsite_mp";
inline constexpr std::int32_t kBombX = (kMatchSpawnX[1][0] + kMatchSpawnX[1][1]) / 2;
inline constexpr std::int32_t kBombZ = kMatchSpawnZ;
inline constexpr std::int32_t kBombZoneSize = 300;
inline constexpr std::int32_t kBombSiteX = 1500;
inline constexpr std::int32_t kBombSiteZ = kMatchSpawnZ;
inline constexpr std::int32_t kBombSiteSize = 300;
inline constexpr float kBombSize = 40.0f;
inline constexpr Colour kBombColour = {220, 80, 20};
inline constexpr char const* kBombObjectsFile = "mp1_bomb.obj";
inline constexpr char const* kBombMachineFile = "mp1_bomb.sm";
inline constexpr char const* kBombSiteMachineFile = "mp1_bombsite.sm";
inline constexpr char const* kBombModelFile = "mp1_bomb.lsdb";
// A carried bomb hangs at his back, lower than a flag (the soldier's node kBombHoldNode).
inline constexpr char const* kBombHoldNode = "bomb_hold";
// The bomb bar's captions in the mission's table: planting, defusing and the planted bomb's clock.
inline constexpr int kPlantTextIndex = 0x68;
inline constexpr int kDefuseTextIndex = 0x69;
inline constexpr int kBombTimerTextIndex = 0xB0;
inline constexpr char const* kPlantText = "Planting the bomb";
inline constexpr char const* kDefuseText = "Defusing the bomb";
inline constexpr char const* kBombTimerText = "Bomb";
static_assert(kBombSiteX - kBombSiteSize / 2 > kMatchSpawnX[0][0] && kMatchSpawnX[0][0] > kMatchSpawnX[0][1] &&
                  kBombSiteX + kBombSiteSize / 2 < kMatchSpawnX[1][0] && kMatchSpawnX[1][1] > kMatchSpawnX[1][0] &&
                  kBombSiteX - kBombSiteSize / 2 < kMatchSpawnX[0][0] + 100 && kBombSiteX + kBombSiteSize / 2 > kMatchSpawnX[1][0] - 100 &&
                  kBombX - kBombZoneSize / 2 < kMatchSpawnX[1][0] && kBombX + kBombZoneSize / 2 > kMatchSpawnX[1][1] &&
                  kBombX + kBombZoneSize / 2 < kMatchTurretX[1] - kMatchTurretZoneSize / 2 &&
                  kBombX - kBombZoneSize / 2 > kMatchSpawnX[0][0],
              "each team's start points lie short of the site, the nearer within a few steps; the bomb's zone takes in "
              "both of the attackers' start points, clear of the gun's zone and the defenders'");

// The conquest mode's hill: a conquest zone (the game's metatype, kHillMetatype) in the middle
// of the middle room, kHillSize long along the level's line and an opening wide across it, clear
// of every start point, in the match level's bomb file (kBombObjectsFile), out of play outside
// its mode. Its machine (kHillMachineFile) tells the match when the local player steps in (event
// 10) and out (11). One team alone in it takes it in ten seconds; held, it scores for its owner
// every five.
enum : std::int32_t { kHillMetatype = 98 };
inline constexpr char const* kHillName = "hill_mp";
inline constexpr std::int32_t kHillX = 1500;
inline constexpr std::int32_t kHillZ = kMatchSpawnZ;
inline constexpr std::int32_t kHillSize = 350;
inline constexpr char const* kHillMachineFile = "mp1_hill.sm";
// King of the hill's crown (the game's neutral flag, kCrownMetatype): the flag's model and zone
// where the first team's flag stands (hidden outside its mode, as the flags are, and as far from
// every spawn point), in the bomb file too. Its machine (kCrownMachineFile) asks for the crown
// (event 7) as the local player steps in; its carrier scores a point every five seconds.
enum : std::int32_t { kCrownMetatype = 238 };
inline constexpr char const* kCrownName = "crown_mp";
inline constexpr char const* kCrownMachineFile = "mp1_crown.sm";
static_assert(kHillX - kHillSize / 2 > kMatchSpawnX[0][0] && kHillX + kHillSize / 2 < kMatchSpawnX[1][0],
              "every start point is outside the hill: the walk into it is straight ahead from the nearer ones");

// The match's deployable turret, the kill chain of kind 2: one of each side's metatype (the
// first for team 0 and the free-for-all modes, the second for team 1), pooled by the match
// level, a character of kDeployedTurretHealth that the match replicates as a network object.
// The player deploys it in front of him once his streak has earned it.
enum : std::int32_t { kDeployedTurretMetatype0 = 48, kDeployedTurretMetatype1 = 49 };
inline constexpr std::int32_t kDeployedTurretHealth = 300;
// It watches for enemies in front of it, turns to one it sees in range and shoots at it, a
// round every kDeployedTurretShotMs (its machine, kDeployedTurretMachineFile).
inline constexpr char const* kDeployedTurretMachineFile = "turret_mp.sm";
inline constexpr std::int32_t kDeployedTurretShotMs = 300;
// Its model (kDeployedTurretModelFile): a post near a man's height with a barrel, in a colour
// of its own so that it is told from everything else in a view (its player sees its top just
// ahead of him).
inline constexpr char const* kDeployedTurretModelFile = "turret_mp.lsdb";
inline constexpr Colour kDeployedTurretColour = {200, 60, 170};

// The match's drum magazine, the armory's attachment 5 (the game's metatype for it): pooled by
// the match level, fitted on the player's rifle when his preset holds it, it makes the rifle's
// magazine kDrumMagazinePercent of its size. It has no model of its own.
enum : std::int32_t { kDrumMagazineMetatype = 37 };
inline constexpr int kDrumMagazineAttachment = 5;
inline constexpr std::int32_t kDrumMagazinePercent = 150;
// The rifle's weapon id: the armory's weapon the attachments are bought for and fitted on.
inline constexpr std::int32_t kRifleWeaponId = 3;
// Every attachment the rifle takes (all but the bipod), the drum among them: each pooled once by
// the match level under the game's metatype for it, fitted like the drum and sold in the
// armory's attachments for the weapon at its price. What each changes on the rifle: the long
// barrel its damage, the red dot and the holo sight the sight's view, the foregrip and the
// compensator its recoil, the suppressor silences it, the laser steadies a soldier's aim, the
// flash hider shows its flash to the one who fires only; none has a model of its own.
struct SampleAttachment {
    int attachment;         // the armory's index
    std::int32_t metatype;  // the game's for it
    int price;              // credits
};
inline constexpr std::array<SampleAttachment, 9> kSampleAttachments = {{{0, 28, 1000},
                                                                        {1, 29, 600},
                                                                        {2, 34, 700},
                                                                        {3, 35, 900},
                                                                        {4, 36, 700},
                                                                        {kDrumMagazineAttachment, kDrumMagazineMetatype, 800},
                                                                        {6, 38, 500},
                                                                        {7, 39, 600},
                                                                        {8, 40, 800}}};
inline constexpr int kSuppressorAttachment = 3, kFlashHiderAttachment = 6;
inline constexpr std::int32_t kLongBarrelDamagePercent = 120, kRedDotFovPercent = 85, kHoloSightFovPercent = 75,
                              kForegripRecoilPercent = 75, kCompensatorRecoilPercent = 85, kLaserAccuracyPercent = 80;

// The mission's briefing background, drawn under the loading screen: a run-length encoded TGA
// as wide as the window and a little taller, its left half and right half of two colours.
inline constexpr char const* kBriefingFile = "s1_briefing.tga";
// The mission-start intro stays this long when the mission starts.
inline constexpr int kIntroMs = 1000;
inline constexpr int kBriefingWidth = 1024;
inline constexpr int kBriefingHeight = 640;
inline constexpr Colour kBriefingLeftColour = {200, 60, 140};
inline constexpr Colour kBriefingRightColour = {60, 180, 200};
std::string BriefingImage();

// A soldier spawned at room c's end wall: the zone in the room's far corner (kSpawnZoneSize
// square, the player only) switches the point on, which spawns one soldier of
// kSpawnedSoldierMetatype (the level's pool holds one, sized by the point) at once and then is
// spent. The soldier attacks the player on spawning. Both stand away from soldier_c's patrol and
// the sentry, so the mission's other fights go as before.
inline constexpr std::int32_t kSpawnedSoldierMetatype = 81;
inline constexpr char const* kSpawnPointName = "spawn_point_c";
inline constexpr char const* kSpawnGroupName = "spawn_group_c";
inline constexpr char const* kSpawnZoneName = "spawn_zone_c";
inline constexpr char const* kSpawnedSoldierName = "spawned_c";
inline constexpr std::array<std::int32_t, 2> kSpawnPointPosition = {2850, 150};
// Degrees: facing into the room, a little towards its doorway.
inline constexpr std::int32_t kSpawnPointHeading = 20;
inline constexpr std::array<std::int32_t, 2> kSpawnZonePosition = {2850, 850};
inline constexpr std::int32_t kSpawnZoneSize = 200;
static_assert(kSpawnZonePosition[0] - kSpawnZoneSize / 2 > 2700 && kSpawnPointPosition[0] > 2750 &&
                  kSpawnZonePosition[0] + kSpawnZoneSize / 2 < 3 * kRoomSize &&
                  kSpawnZonePosition[1] + kSpawnZoneSize / 2 < kRoomSize,
              "the spawn and its zone stand in room c beyond soldier_c's patrol");

// A vehicle that drives itself (kPatrolVehicleName, the ride's model and drive clip, neutral and
// not vulnerable) up and down room c's near wall between its two way points (kPatrolVehicleWay),
// by its machine (kPatrolVehicleMachineFile): at kPatrolVehicleSpeedPercent of its speed to the
// next point, then on to the other. Clear of soldier_c's patrol and the spawn's points.
inline constexpr char const* kPatrolVehicleName = "patrol_vehicle_c";
inline constexpr char const* kPatrolVehicleWayPrefix = "way_vehicle_c_";
inline constexpr std::array<std::int32_t, 2> kPatrolVehicleWay[2] = {{2550, 110}, {2150, 110}};
inline constexpr std::int32_t kPatrolVehicleHeading = -90;  // facing +x, the first point
inline constexpr std::int32_t kPatrolVehicleSpeedPercent = 40;
// Its steering limit, degrees (the vehicle record's ninth value).
inline constexpr int kPatrolVehicleSteeringField = 9;
inline constexpr std::int32_t kPatrolVehicleSteering = 80;
inline constexpr char const* kPatrolVehicleMachineFile = "s1_vehicle_patrol.sm";

// The spawn's group holds a second point (kLookoutPointName), switched on by the same zone: the
// lookout it spawns (kLookoutMetatype, the spawned soldiers' machine and no grenades) stands by
// the end wall with its back to the zone, and fights only once the group's alarm reaches it: the
// soldier spawned at the first point, seeing the player, spreads it. The zone lies beyond even its
// alarmed sight (twice its calm half angle), so that only the alarm's turn shows it the player.
inline constexpr std::int32_t kLookoutMetatype = 82;
inline constexpr char const* kLookoutPointName = "spawn_point_c2";
inline constexpr char const* kLookoutName = "lookout_c";
inline constexpr std::array<std::int32_t, 2> kLookoutPosition = {2920, 480};
// Degrees: facing the end wall's corner (+x, -z), away from the zone's middle.
inline constexpr std::int32_t kLookoutHeading = -170;

// The mission's sun (kSunGlowFile, named by the level descriptor): a glow high up ahead of the
// start and its lens flare. The rooms are roofed, so the sun never shows in them; the glow's
// root rides the camera and the ceiling hides it.
inline constexpr char const* kSunGlowFile = "s1_sun.lsdb";
inline constexpr std::int32_t kSunGlowAngle = 30;
// Where the glow stands from the camera before the level's turn, and its half size.
inline constexpr std::array<float, 3> kSunGlowPlace = {0.0f, 3000.0f, 8000.0f};
inline constexpr float kSunGlowHalfSize = 300.0f;
inline constexpr Colour kSunGlowColour = {255, 250, 190};
inline constexpr Colour kLensFlareColour = {250, 200, 255};

// Room a's ambient sound object (type 20, kAmbientSoundName) in its far corner: while the
// listener is within kAmbientListenRadius of it the hum (kAmbientSound) plays, at full volume
// within kAmbientFullVolumeRadius, and again kAmbientReplayMs[0] to [1] ms after each play ends.
// The player's start is outside its ring.
inline constexpr char const* kAmbientSoundName = "ambient_hum_a";
inline constexpr std::array<std::int32_t, 3> kAmbientSoundPosition = {800, 120, 880};
inline constexpr std::int32_t kAmbientFullVolumeRadius = 100;
inline constexpr std::int32_t kAmbientListenRadius = 350;
inline constexpr std::array<std::int32_t, 2> kAmbientReplayMs = {250, 400};
static_assert((kPlayerStart[0] - kAmbientSoundPosition[0]) * (kPlayerStart[0] - kAmbientSoundPosition[0]) +
                      (kPlayerStart[2] - kAmbientSoundPosition[2]) * (kPlayerStart[2] - kAmbientSoundPosition[2]) >
                  (kAmbientListenRadius + 200) * (kAmbientListenRadius + 200),
              "the hum is not heard from the start");

// Room a's chorus by the far wall, between the crate and the hum (out of both's way and of the
// hum's ring): six looping ambient sound objects (kChorusNames) in one spot, more than the five
// the game lets sound at once. The two near ones (priority 0, their own tones, heard within
// kChorusNearRing) stand a little apart, the second nearer the spot the player is heard from
// (kChorusListenAt); the four others (priority 1, one tone, heard within kChorusRing) stand on
// the spot. Beside it the six are in earshot: the game silences the lowest priority's farthest,
// the first near one; from kChorusApproach only the two near ones are, and both sound.
inline constexpr std::array<char const*, 6> kChorusNames = {"chorus_far", "chorus_near", "chorus_1",
                                                            "chorus_2", "chorus_3", "chorus_4"};
inline constexpr std::array<std::int32_t, 3> kChorusPosition = {420, 120, 880};
inline constexpr std::array<std::int32_t, 2> kChorusNearOffsets[2] = {{-40, 0}, {40, 0}};
inline constexpr std::int32_t kChorusFullVolumeRadius = 300;
inline constexpr std::int32_t kChorusNearRing = 250;
inline constexpr std::int32_t kChorusRing = 100;
inline constexpr std::array<std::int32_t, 2> kChorusListenAt = {440, 830};
inline constexpr std::array<std::int32_t, 2> kChorusApproach = {420, 680};
static_assert((kChorusPosition[0] - kAmbientSoundPosition[0]) * (kChorusPosition[0] - kAmbientSoundPosition[0]) +
                      (kChorusPosition[2] - kAmbientSoundPosition[2]) * (kChorusPosition[2] - kAmbientSoundPosition[2]) >
                  (kAmbientListenRadius + 20) * (kAmbientListenRadius + 20),
              "the chorus stands outside the hum's ring");

// The warden of room c's far side and its alarm. The warden (kWardenName) walks between two
// points along the far wall (kWardenPatrol), a look round at each; its sight is short
// (kWardenSight), so that it sees only who comes into that side of the room. Seeing an enemy it
// raises the alarm (its machine triggers bit 1 of kAlarmName), goes on the lookout (seeing as far
// as kWardenAlertSight) and fights;
// hurt below kWardenFallbackPercent of its health it dashes back to kWardenFallback and fights on
// from there, reloading whenever its magazine runs dry. The alarm's machine starts the HUD's countdown of kAlarmSeconds and sounds its siren
// (kAlarmSound, looped, SampleSounds.h): the warden down before it runs out silences it (the
// countdown and the siren stop); run out, the mission fails. The warden
// down, alarm or none, the alarm opens the store's gate (kGateName, a crate drawn in the
// sabotage device's colour, whose own machine hides it and stops it obstructing, on its trigger
// bit 2) and stocks the store: the pick-up behind it (kStoreName, kStoreRounds of the rifle's
// ammunition) comes into play. All of it stands beyond the spawn's zone and the other soldiers'
// posts, out of the warden's sight from them.
inline constexpr char const* kWardenName = "warden_c";
inline constexpr char const* kWardenPatrolPrefix = "way_warden_c_";
inline constexpr std::array<std::int32_t, 2> kWardenPatrol[2] = {{2200, 900}, {2450, 900}};
inline constexpr char const* kWardenFallbackName = "way_warden_back_c";
inline constexpr std::array<std::int32_t, 2> kWardenFallback = {2600, 960};
inline constexpr std::int32_t kWardenSight = 250;
inline constexpr std::int32_t kWardenAlertSight = 600;  // on the lookout
inline constexpr std::int32_t kWardenLookRoundMs = 1000;
inline constexpr std::int32_t kWardenFallbackPercent = 50;
// It dashes back to its fallback point in this long (a smooth warp).
inline constexpr std::int32_t kWardenDashMs = 700;
// Its magazine run dry in a fight, it reloads for this long from the rounds it carries.
inline constexpr std::int32_t kWardenReloadMs = 1500;
inline constexpr char const* kWardenMachineFile = "s1_warden.sm";
enum WardenState : std::int32_t { kWardenPost, kWardenWalk, kWardenNext, kWardenRaise, kWardenAlert, kWardenAim,
                                  kWardenFire, kWardenLookout, kWardenDisengage, kWardenFallBack, kWardenHold, kWardenHoldFire,
                                  kWardenReload, kWardenReloaded, kWardenReloadEnd, kWardenDying, kWardenDead };
inline constexpr char const* kAlarmName = "alarm_c";
inline constexpr std::int32_t kAlarmSeconds = 45;
inline constexpr char const* kAlarmMachineFile = "s1_alarm.sm";
// While it is up the HUD's radar blinks (its element 11).
enum AlarmState : std::int32_t { kAlarmQuiet, kAlarmRaised, kAlarmSiren, kAlarmBlink, kAlarmUp, kAlarmSilenced, kAlarmHush,
                                 kAlarmStill, kAlarmOpenGate, kAlarmStocked, kAlarmTooLate, kAlarmFailed, kAlarmStandDown,
                                 kAlarmStandDownHush, kAlarmStoodDown, kAlarmClearHint };
// The player killed while it is up, the alarm stands down (the countdown, the siren and the
// blink stop), so that the failure is his death's however little of the countdown was left.
// The countdown run out, the failure screen gives its own reason (the level's second failure
// text, kAlarmFailedText in the mission's table), not the death's.
inline constexpr int kAlarmFailedIndex = 790;
inline constexpr std::int32_t kAlarmFailedText = kMissionTable * 65536 + kAlarmFailedIndex;
inline constexpr std::int32_t kAlarmFailTextSlot = 1;
inline constexpr char const* kAlarmFailedReason = "The alarm was not silenced in time";
inline constexpr char const* kGateName = "store_gate_c";
inline constexpr char const* kGateMachineFile = "s1_gate.sm";
// While the gate is shut, the player coming this near it is told who keeps it (not while the
// alarm's countdown runs, which the hint's panel would cover; raised, the alarm puts a hint away).
inline constexpr std::int32_t kGateHintReach = 200;
inline constexpr std::int32_t kGateHintSlack = 100;
inline constexpr int kGateHintIndex = 791;
inline constexpr std::int32_t kGateHintText = kMissionTable * 65536 + kGateHintIndex;
inline constexpr char const* kGateHint = "The warden keeps this crate shut";
inline constexpr char const* kStoreName = "store_ammo_c";
inline constexpr std::array<std::int32_t, 2> kStorePosition = {2080, 930};
inline constexpr std::int32_t kStoreRounds = 60;
// The alarm hangs on room c's end wall between the spawn's two points, facing the wall: the
// spawn's first point names it (its linked object), and the soldier it spawns, seeing the player,
// runs for it and rings it (see kGrenadierAlarmStates) as the warden raises it, unless the warden
// (or another) did first. The warden down before, it rings for nothing.
inline constexpr std::array<std::int32_t, 2> kAlarmPosition = {2940, 300};
inline constexpr std::int32_t kAlarmHeading = -90;  // facing +x, the end wall
// The spawn's group's cap, the most its points' arrays hold.
inline constexpr std::int32_t kSpawnGroupCap = 8;
// Squared horizontal distances, for the layout's checks.
constexpr std::int64_t SquaredDistance(std::array<std::int32_t, 2> a, std::array<std::int32_t, 2> b)
{
    return std::int64_t{a[0] - b[0]} * (a[0] - b[0]) + std::int64_t{a[1] - b[1]} * (a[1] - b[1]);
}
static_assert(SquaredDistance(kWardenPatrol[1], {kSpawnZonePosition[0] - kSpawnZoneSize / 2, kSpawnZonePosition[1]}) >
                      std::int64_t{kWardenSight} * kWardenSight &&
                  SquaredDistance(kWardenPatrol[0], {2 * static_cast<std::int32_t>(kRoomSize), static_cast<std::int32_t>(kPortalFar)}) >
                      std::int64_t{kWardenSight} * kWardenSight &&
                  SquaredDistance(kWardenPatrol[0], kSentryPosition) > 100 * 100,
              "on its patrol the warden sees neither the spawn's zone nor the doorway from room b");
// The console in room a (kConsoleName): a box of kConsoleColour by the far wall, between
// the ammunition's pick-up and the gunship's corner, that the player may use. Its interaction
// zone in front of it (kConsoleZoneName, the player only, kConsoleZoneSize square) wants him
// facing the console (heading 0, +z): once he stands in it facing it, the zone's interaction
// runs and its machine puts up the hint kConsoleHint. While the console stands in reach ahead of
// him the HUD's use button shows; a tap on it starts the cutscene (kArmsCutsceneId, see
// SampleArms.h): the skip bar, the view pulling back from the console (kConsoleCameraNode) and a
// quick-time event to tap. Answered, the cutscene ends and the radio says kConsoleLine;
// unanswered (or skipped), it ends with the hint kConsoleRetryHint and the console may be used
// again.
inline constexpr char const* kConsoleName = "console_a";
inline constexpr char const* kConsoleZoneName = "console_zone_a";
inline constexpr std::array<std::int32_t, 2> kConsolePosition = {710, 940};
inline constexpr std::array<std::int32_t, 2> kConsoleZonePosition = {710, 880};
inline constexpr std::int32_t kConsoleZoneSize = 110;
inline constexpr float kConsoleWidth = 60.0f, kConsoleDepth = 30.0f, kConsoleHeight = 110.0f;
inline constexpr Colour kConsoleColour = {20, 230, 160};
inline constexpr char const* kConsoleMachineFile = "s1_console.sm";
inline constexpr char const* kConsoleZoneMachineFile = "s1_console_zone.sm";
inline constexpr char const* kConsoleModelFile = "console_a.lsdb";
// Its texts in the mission's table, after the radio line.
inline constexpr int kConsoleHintIndex = 871;
inline constexpr int kConsoleRetryHintIndex = 872;
inline constexpr int kConsoleLineIndex = 873;
inline constexpr std::int32_t kConsoleHintText = kMissionTable * 65536 + kConsoleHintIndex;
inline constexpr std::int32_t kConsoleRetryHintText = kMissionTable * 65536 + kConsoleRetryHintIndex;
inline constexpr std::int32_t kConsoleLineText = kMissionTable * 65536 + kConsoleLineIndex;
inline constexpr char const* kConsoleHint = "Use the console";
inline constexpr char const* kConsoleRetryHint = "Too slow. Use the console again";
inline constexpr char const* kConsoleLine = "Console open. Door unlocked.";
// The console's machine's states, by index.
enum ConsoleState : std::int32_t { kConsoleWait, kConsoleStart, kConsoleUsed, kConsoleAnswer, kConsoleDone = 9 };
// The console's cutscene camera: the console's model carries kConsoleCameraNode (apart from its
// box), which its clip (kConsoleAnimPrefix + kConsoleCameraClip, in kConsoleAnimFolder, whose
// events are the cutscene's quick-time event) moves while the cutscene runs. The arms play the
// cutscene on the object that started it: they hang under that node, so the view is the node's.
// It starts kConsoleCameraStart behind the zone's middle at kConsoleCameraEye, looking at the
// console (the whole of it in view), pulls straight back as far as kConsoleCameraPull more and
// comes back over kConsoleCameraPullMs (the quick-time event's end), then holds: the player is
// left where the cutscene's camera ends, in the zone.
inline constexpr char const* kConsoleCameraNode = "Bip01";
inline constexpr char const* kConsoleAnimFolder = "data/console/animations/";
inline constexpr char const* kConsoleAnimPrefix = "console_cam_";
inline constexpr char const* kConsoleCameraClip = "pull";
inline constexpr char const* kConsoleEventSheet = "data_console_animations_dope";
inline constexpr int kConsoleCameraClipMs = 8000;
inline constexpr int kConsoleCameraPullMs = 3400;
inline constexpr float kConsoleCameraStart = 40.0f;
inline constexpr float kConsoleCameraPull = 150.0f;
inline constexpr float kConsoleCameraEye = 160.0f;
// The camera's place from the console's at a time of the clip (ms).
std::array<float, 3> ConsoleCameraOffset(int ms);
// The room's floor plan ends 50 units short of its walls: a place beyond it falls in no room.
static_assert(kConsoleZonePosition[0] - kConsoleZoneSize / 2 > 650 && kConsoleZonePosition[0] + kConsoleZoneSize / 2 < 780 &&
                  kConsolePosition[1] < kRoomSize - 50,
              "the console's zone keeps clear of the pick-up and the gunship's corner; the console stands in the room's plan");
// The valve in room a (kValveName): a post of kValveColour standing free between the start and
// the near wall, left of the ride as seen from the start and hidden by the wall from room b,
// used from its +z side. While it stands in reach ahead of the player the HUD's use button
// shows; a tap on it starts the cutscene (kArmsCutsceneId), whose view moves along the valve's own clip of
// kConsoleCameraNode (kValveAnimPrefix + kConsoleCameraClip in kValveAnimFolder, see
// ValveCameraOffset), and a quick-time event that asks for a drag to the right (type
// kValveQteType) of the HUD's slider at kValveQtePoint (percent of the HUD's reference screen)
// from kValveQteStartMs. Dragged far enough in time, the cutscene ends and the radio says
// kValveLine (the valve is then done); not dragged (or dragged the wrong way, or skipped) by
// kValveQteEndMs, it ends with the hint kValveRetryHint and the valve may be used again.
inline constexpr char const* kValveName = "valve_a";
inline constexpr std::array<std::int32_t, 2> kValvePosition = {560, 180};
inline constexpr float kValveWidth = 50.0f, kValveDepth = 30.0f, kValveHeight = 120.0f;
inline constexpr Colour kValveColour = {60, 140, 250};
inline constexpr char const* kValveMachineFile = "s1_valve.sm";
inline constexpr char const* kValveModelFile = "valve_a.lsdb";
inline constexpr char const* kValveAnimFolder = "data/valve/animations/";
inline constexpr char const* kValveAnimPrefix = "valve_cam_";
inline constexpr char const* kValveEventSheet = "data_valve_animations_dope";
inline constexpr int kValveQteType = 3;  // a drag to the right
inline constexpr int kValveQteStartMs = 400;
inline constexpr int kValveQteEndMs = 6400;  // within the clip, which runs 8 seconds
inline constexpr std::array<int, 2> kValveQtePoint = {40, 45};
// Its texts in the mission's table.
inline constexpr int kValveRetryHintIndex = 1760;
inline constexpr int kValveLineIndex = 1761;
inline constexpr std::int32_t kValveRetryHintText = kMissionTable * 65536 + kValveRetryHintIndex;
inline constexpr std::int32_t kValveLineText = kMissionTable * 65536 + kValveLineIndex;
inline constexpr char const* kValveRetryHint = "Too slow. Turn the valve again";
inline constexpr char const* kValveLine = "Valve turned. Pressure down.";
// The valve's machine's states, by index.
enum ValveState : std::int32_t { kValveWait, kValveStart, kValveUsed, kValveAnswer, kValveDone = 8 };
// The valve's camera's place from the valve's at a time of its clip (ms): the console's way
// mirrored onto the valve's +z side, where the player stands to use it (the rig in a cutscene
// looks along the valve's forward axis, +z for the unturned valve: the view looks out over the
// room, and the cutscene leaves the player there).
std::array<float, 3> ValveCameraOffset(int ms);
// Out of reach of the use button from the start and from the ways ahead to room b and to the
// console; its front (where the cutscene leaves the player) out of the post sentry's sight.
static_assert(kPlayerStart[2] - kValvePosition[1] > 300 &&
                  SquaredDistance(kValvePosition, {kPlayerStart[0], kPlayerStart[2]}) > 300 * 300 &&
                  SquaredDistance({kValvePosition[0], kValvePosition[1] + 100}, kPostSentryPosition) >
                      std::int64_t{kPostSentrySight} * kPostSentrySight,
              "the valve stands apart from the start's ways and the post sentry's sight");
// The blob shadow under the objective's guard (it carries the shadow flag): the game's square of
// the texture kShadowTextureFile (kShadowTextureSize square of kShadowColour, its alpha
// kShadowAlpha within a circle, 0 outside) lying on the floor under it. A dark blue, so that
// nothing it darkens passes for the rifle's grey.
inline constexpr char const* kShadowTextureFile = "shadow.tga";
inline constexpr int kShadowTextureSize = 32;
inline constexpr Colour kShadowColour = {0, 0, 60};
inline constexpr std::uint8_t kShadowAlpha = 128;
std::string ShadowTexture();

// A crate of three levels of detail at room a's back, behind the player's start (the game shows
// one level at a time, by its distance from the camera: level k from kLodCrateDistances[k] on,
// the distance scaled by the device's detail factor, about 2.8 in a campaign: the middle level
// from some 420 units on, the far one from some 990).
// Its nodes "l0_crate".."l2_crate": a body kLodCrateSize wide and as high of kLodCrateColour
// with battens of kLodCrateBattenColour (kLodCrateBatten thick, standing out of the body's
// edges): the near level banded on every edge, the middle one on its upright edges only, the
// far one a plain box; kLodCrateBoxes boxes of twelve triangles each.
inline constexpr char const* kLodCrateName = "crate_lod";
inline constexpr char const* kLodCrateModelFile = "crate_lod.lsdb";
inline constexpr std::array<std::int32_t, 2> kLodCratePosition = {100, 860};
inline constexpr float kLodCrateSize = 80.0f;
inline constexpr float kLodCrateBatten = 10.0f;
inline constexpr int kLodCrateLevels = 3;
inline constexpr std::array<float, kLodCrateLevels> kLodCrateDistances = {0.0f, 1200.0f, 2800.0f};
inline constexpr std::array<int, kLodCrateLevels> kLodCrateBoxes = {13, 5, 1};
inline constexpr Colour kLodCrateColour = {150, 100, 50};
inline constexpr Colour kLodCrateBattenColour = {200, 200, 120};
static_assert(kLodCratePosition[0] + kLodCrateSize < kPlayerStart[0] && kLodCratePosition[1] > kPlayerStart[2] + 200,
              "the crate stands behind the player's start, out of the view he starts with");
// Room c's pipe, of three levels of detail in the room's own geometry: a node "pipe_c" whose
// children "l0_pipe_c".."l2_pipe_c" are its levels, batched with the room; the room shows one
// level at a time by the distance from the camera to the pipe's middle (the game's own bands,
// scaled by the device's detail factor). A box of the ceiling's colour against room c's end
// wall (kRoomLodBox, from the lower corner to the upper), cut across its length into
// kRoomLodBoxes boxes of twelve triangles each by level; not in anyone's way.
inline constexpr char const* kRoomLodName = "pipe_c";
inline constexpr int kRoomLodLevels = 3;
inline constexpr std::array<float, 6> kRoomLodBox = {2950.0f, 120.0f, 700.0f,
                                                    3 * kRoomSize - kWallThickness, 180.0f, kRoomSize - kWallThickness};
inline constexpr std::array<int, kRoomLodLevels> kRoomLodBoxes = {8, 3, 1};
// The soldiers' grenades. The soldier spawned in room c (kSpawnedSoldierName) is a grenadier:
// it carries kSoldierGrenades frag grenades of the game's metatype for another character's
// first kind (kSoldierGrenadeMetatype; the mission pools kSoldierGrenadePool of them). Aiming at
// the player from 500 units away or more it throws one at where he stands before it shoots,
// short of him by a fifth of the way and off by up to 450 units either side, and another
// kSoldierGrenadeCooldownMs after it. The grenade flies under kGrenadeGravity, lies where it
// stops, and goes off kSoldierGrenadeFuseMs after it was taken in hand, dealing
// kSoldierGrenadeDamage within kGrenadeBlastRadius with the explosion's flash and bang (the
// match grenade's machine). Lying within 1000 units of the player it shows the HUD's grenade
// warning, an arrow round the crosshair pointing its way (kHudGrenadeWarningColour).
enum : std::int32_t { kSoldierGrenadeMetatype = 216 };
inline constexpr std::int32_t kSoldierGrenadePool = 2;
inline constexpr std::int32_t kSoldierGrenades = 2;
inline constexpr std::int32_t kSoldierGrenadeFuseMs = 2500;
inline constexpr std::int32_t kSoldierGrenadeDamage = 40;
inline constexpr std::int32_t kSoldierGrenadeCooldownMs = 5000;
static_assert(kSoldierGrenadeDamage < kCharacterHealth, "one grenade alone does not kill the player");

// The grenade rack in room b's far corner (kGrenadeRackName, offering the first kind): as it
// comes into play it lays its refill (kGrenadeRefillMetatype, a pick-up of kGrenadeRefillCount
// frag grenades) where it stands, and kGrenadeRackRefillMs after the player took one it lays
// it again. The mission's player carries none but has room for kPlayerGrenadeRoom: the refill
// fills him up to that, and switches the HUD's grenade button on, which throws them as in a
// match (the mission pools kMatchGrenadePool of the match's grenade for him).
inline constexpr char const* kGrenadeRackName = "grenade_rack_b";
inline constexpr std::array<std::int32_t, 2> kGrenadeRackPosition = {1880, 880};
inline constexpr std::int32_t kGrenadeRefillMetatype = 1687;
inline constexpr std::int32_t kGrenadeRefillCount = 2;
inline constexpr std::int32_t kPlayerGrenadeRoom = 3;
inline constexpr std::int32_t kGrenadeRackRefillMs = 3000;
inline constexpr char const* kGrenadeRackMachineFile = "s1_grenade_rack.sm";

// The short names of the mission's resources.
inline constexpr char const* kDescriptorName = "s1_lvl";
inline constexpr char const* kMainSceneName = "s1_lsdb";
inline constexpr char const* kSoldierModelName = "soldier_lsdb";
inline constexpr char const* kRifleModelName = "rifle_lsdb";
// The supply point in room b's far corner by the wall at z 0 (the player only, kSupplyZoneSize
// square), beyond the objective's patrol and away from the way through the room: the player
// inside it is handed a fresh rifle by the level (instruction 236, the rifle's weapon id), once:
// it comes to his hands whatever he held, its magazine full.
inline constexpr char const* kSupplyZoneName = "supply_b";
inline constexpr std::array<std::int32_t, 2> kSupplyPosition = {1880, 110};
inline constexpr std::int32_t kSupplyZoneSize = 100;
inline constexpr char const* kSupplyMachineFile = "s1_supply.sm";
enum SupplyState : std::int32_t { kSupplyIdle, kSupplyGiven };
static_assert(kSupplyPosition[0] - kSupplyZoneSize / 2 > kGuardPatrol[1][0] + 200 &&
                  kSupplyPosition[1] + kSupplyZoneSize / 2 < static_cast<std::int32_t>(kPortalNear),
              "the supply point lies beyond the patrol and clear of the portals");

// The flash grenade rack in room b's far corner, between the cache and the grenade rack
// (kFlashRackName, offering the second kind, kFlashRackCount of them): the player who comes
// within kFlashRackReach of it with another kind selected swaps his kind for the rack's (level
// instruction 430), the HUD's grenade button comes on, and a later visit swaps again once he
// selects another kind. The grenades of the kind he gave up lie where the rack stands (a pile,
// kFragPileMetatype for the first kind).
inline constexpr char const* kFlashRackName = "flash_rack_b";
inline constexpr std::array<std::int32_t, 2> kFlashRackPosition = {1700, 880};
inline constexpr std::int32_t kFlashRackReach = 120;
inline constexpr std::int32_t kFlashRackCount = 2;
inline constexpr std::int32_t kFlashGrenadeType = 1;
inline constexpr char const* kFlashRackMachineFile = "s1_flash_rack.sm";
static_assert(kFlashRackPosition[0] - kFlashRackReach > kCachePosition[0] + kCacheZoneSize / 2 &&
                  kFlashRackPosition[0] + kFlashRackReach < kGrenadeRackPosition[0] - 50,
              "the flash rack's reach lies between the cache and the grenade rack's refill");
// The flash grenade (the second kind's metatype): thrown as the frag grenade is, it goes off
// kFlashGrenadeFuseMs after it is taken in hand and blinds every flashable character within
// kFlashGrenadeRadius of it whose head it sees (level instruction 70): a soldier for 6.5 s,
// the player facing it for up to 4 s, the nearer the longer, and not at all with it off his
// screen. The player and the objective's guard can be flashed (character flag bit 16).
enum : std::int32_t { kFlashGrenadeMetatype = 213, kFragPileMetatype = 197 };
inline constexpr std::int32_t kFlashGrenadePool = 2;
inline constexpr std::int32_t kFlashGrenadeFuseMs = 1000;
inline constexpr std::int32_t kFlashGrenadeRadius = 800;
inline constexpr std::int32_t kFlashSoldierMs = 6500;
inline constexpr std::int32_t kFlashPlayerMaxMs = 4000;
inline constexpr std::int32_t kFlashableCharacter = 0x10000;
inline constexpr char const* kFlashGrenadeMachineFile = "s1_flash_grenade.sm";

// The weapon rack in room b by the wall at z 0, beyond the supply point (kWeaponRackName, a rack
// with two buttons): it offers the carbine (kCarbineMetatype, weapon id kCarbineWeaponId, the
// player's last weapon, locked until he takes it) with kWeaponRackRounds rounds, and on its
// second button kWeaponRackRockets rockets for his launcher (which he holds already: a tap there
// only gives him the rockets, and the button stays the launcher's, with none left). The player who
// comes within kWeaponRackReach of it without the weapon its button shows unlocked sees the
// rack's buttons on the HUD (level instruction 295; "Weapon0" showing the carbine's icon, see
// kHudWeaponRackMachineFiles in SampleHud.h); a tap on one (he picks its weapon, condition 281
// to 283) exchanges the weapon in his hands for the button's (instruction 428): his weapon and
// the rounds in its magazine go onto the button, the carbine comes loaded from the rack's rounds,
// the rest to his reserve. The rack's buttons show his weapon on the button at once, and
// kWeaponRackSwapMs later a tap exchanges them back; walked away beyond kWeaponRackLeaveReach
// (so that a player who halts on the reach's edge keeps them), the buttons go (296).
inline constexpr char const* kWeaponRackName = "weapon_rack_b";
inline constexpr std::int32_t kWeaponRackSwapMs = 300;
inline constexpr std::array<std::int32_t, 2> kWeaponRackPosition = {1750, 230};
inline constexpr std::int32_t kWeaponRackReach = 60;
inline constexpr std::int32_t kWeaponRackLeaveReach = 160;
inline constexpr char const* kWeaponRackMachineFile = "s1_weapon_rack.sm";
enum : std::int32_t { kCarbineMetatype = 309 };
inline constexpr std::int32_t kCarbineWeaponId = 5;
inline constexpr std::int32_t kCarbineClass = 3;
inline constexpr std::int32_t kCarbineIconFrame = 5;
inline constexpr std::int32_t kRifleIconFrame = 0;  // the icon of every other sample weapon but the launcher
inline constexpr std::int32_t kCarbineAmmoType = 7;
inline constexpr std::int32_t kCarbineMagazine = 20;
inline constexpr std::int32_t kCarbineReserveRoom = 60;
inline constexpr std::int32_t kWeaponRackRounds = 50;
inline constexpr std::int32_t kWeaponRackRockets = 2;
inline constexpr std::int32_t kLauncherIconFrame = 2;
static_assert(kWeaponRackPosition[1] - kWeaponRackReach > kSupplyPosition[1] + kSupplyZoneSize / 2 &&
                  kWeaponRackPosition[1] + kWeaponRackReach < static_cast<std::int32_t>(kPortalNear) &&
                  kWeaponRackPosition[0] - kWeaponRackReach > kGuardPatrol[1][0] + 200,
              "the weapon rack's reach lies clear of the supply point, the way through the room and the patrol");

} // namespace vntools::sample
