#pragma once
// The mission's scene databases and the shader sources their effects name.
#include "vntools/LsdbWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <array>
#include <vector>

namespace vntools::sample {

// The clips' key rate, and pi as the clips' angles take it.
inline constexpr int kFramesPerSecond = 30;
inline constexpr float kPi = 3.14159265f;
// Where the rifle's clips lie: the game finds their event sheet by this folder.
inline constexpr char const* kRifleAnimFolder = "data/rifle/animations/";

struct Box {
    float x0, y0, z0, x1, y1, z1;
};
// Boxes as one mesh of outward faces (position, normal, texture coordinates: 32 bytes a
// vertex), one primitive group, six faces of four vertices per box in the given order.
lsdb::Mesh BoxesMesh(std::vector<Box> const& boxes);
// A material "<name>" of effect "<name>_fx" drawing the flat colour of "sample_<name>.frag".
// Solid models are depth-tested and write depth, so that a nearer wall hides what stands behind
// it; drawn-over ones neither: the first-person arms, so that the weapon they hold is drawn over
// them, and the effects' sprites, so that sparks struck off a wall do not sink into it.
enum class FlatDepth { Solid, DrawnOver };
void AddFlatMaterial(lsdb::Database& d, std::string const& name, FlatDepth depth = FlatDepth::Solid);
// A node drawing the geometry (or controller) with the database's material of that index.
lsdb::Node MeshNode(std::string const& id, std::string const& geometry, std::int32_t material);

// The rooms "room_a".."room_c" (floor, ceiling and walls with openings, each room's walls in
// its own colour; room a's lower floor with its steps and rail in a colour of its own) and the
// portals "portal_a_b", "portal_b_c" filling the openings.
lsdb::Database RoomsDatabase();
// The floors the characters stand on, the rooms' and room a's lower floor: the collision scene.
lsdb::Database FloorDatabase();
// A soldier of two boxes (legs and body) built of seven modules skinned to the joints "hip" and
// "chest" (a child of the hip) and the limbs hung on them ("Bip01_Neck" and "Bip01_Head" over
// the chest, "Bip01_<L|R>_Upperarm", "_Forearm", "_Hand" beside it, "Bip01_<L|R>_Thigh", "_Calf"
// under the hip), with the clips "idle" (0-1000 ms: the chest breathes) and "walk"
// (1000-2000 ms: the hip bobs).
inline constexpr float kSoldierChestHeight = 90.0f;
inline constexpr float kSoldierNeckY = 160.0f, kSoldierHeadY = 170.0f;
inline constexpr float kSoldierArmX = 20.0f, kSoldierArmTop = 170.0f, kSoldierElbowY = 130.0f;
inline constexpr float kSoldierLegX = 10.0f, kSoldierKneeY = 45.0f;
lsdb::Database SoldierDatabase();
// A node's translation track: its id, the node's id and its place (x y z) at each key.
struct PlaceTrack {
    std::string id, target;
    std::vector<float> places;
};
// The database's one key data segment (0 to `endMs`) holding translation tracks (linear) that
// share their key times (ms), in the form the players read: one array of the key times and one
// array holding, per key, every track's place in turn.
void SharedKeyTracks(lsdb::Database& d, std::int32_t endMs, std::vector<std::int32_t> const& times,
                     std::vector<PlaceTrack> const& tracks);
// The soldier's skeleton: the hip, its child the chest 90 units up and the chest's child the
// head bone 80 units above it.
lsdb::Node SoldierJoints();
// A rifle: one box along -z in the rifle's colour, with its muzzle flash, a burst of sprites
// in the flash's colour, on the node kMuzzleNodeName at the barrel's end.
lsdb::Database RifleDatabase();
// A bullet's impact: sparks in their colour flying off along the impact's +z.
lsdb::Database ImpactDatabase();
// The level's sun: the nodes "sunGlow" (a square of kSunGlowColour at kSunGlowPlace) and
// "lensFlare" (a small one of kLensFlareColour, which the world moves along the view).
lsdb::Database SunGlowDatabase();
// A grenade's explosion: a ball of sprites in its colour thrown out from its middle.
lsdb::Database ExplosionDatabase();
// The match's deployed turret: no head, so not a man.
lsdb::Database DeployedTurretDatabase();
// The airstrike's plane, facing +z: a fuselage and wings hung on its motion node
// kAirstrikePlaneBody; and its flight clip, the motion node going forward
// kAirstrikePlaneSpeed units a second, looped.
lsdb::Database AirstrikePlaneDatabase();
lsdb::Database AirstrikePlaneFlight();
// The ride's vehicle (see kVehicleModelFile) and its drive clip.
lsdb::Database VehicleDatabase();
lsdb::Database VehicleDrive();
// The match's flag: a pole kMatchFlagHeight high with its cloth at the top.
lsdb::Database FlagDatabase();
// A sabotage device: a crate kSabotageDeviceSize wide and as high, with no head.
lsdb::Database SabotageDeviceDatabase();
// The bomb mode's bomb: a box kBombSize wide, half as high.
lsdb::Database BombDatabase();
// Room a's console (see kConsoleName): a box standing on its place.
lsdb::Database ConsoleDatabase();
// The console's camera clip: its camera node keyed every exported frame.
lsdb::Database ConsoleCameraClip();
// Room a's valve (see kValveName): a post standing on its place, with the console's camera node.
lsdb::Database ValveDatabase();
// The valve's camera clip: the console's, under the valve's name.
lsdb::Database ValveCameraClip();
// The crate of three levels of detail (see kLodCrateName), standing on its origin.
lsdb::Database LodCrateDatabase();
// The lamp's fitting (see kLampGlowName), standing on its origin.
lsdb::Database LampGlowDatabase();
// The rifle's shoot clip as a clip of its own (the model's own clip's kick), for holders whose
// shoot animation is found by name.
lsdb::Database RifleShootAnimation();
// The rifle's reload in the arms' hands (the weapon's own clip of the arms' reload state): the
// rifle slides kArmsRifleReloadAside along its x and back.
lsdb::Database RifleReloadAnimation();
// The front end's 3-D background "menu_act1": ground, a pillar on the left and a far wall in flat colours,
// seen from its camera 200 units up and 800 back, looking along -z.
lsdb::Database MenuSceneDatabase();
// "data/shaders/<name>" -> source of the shaders the effects above name.
std::vector<std::pair<std::string, std::string>> SampleShaders();

// A small cloud of flat sprites (see its definition for the arguments), and the node that shows
// it in the database's material of that index.
lsdb::Emitter SpriteCloud(std::string const& id, std::uint32_t count, float rate, float life, float size, float radius,
                          float speed);
lsdb::Node EmitterNode(std::string const& id, std::string const& emitter, std::int32_t material);

} // namespace vntools::sample
