#include "SampleModels.h"

#include "vntools/LsdbEffectSpec.h"
#include "vntools/LsdbScenes.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleLights.h"
#include "vntools/SampleLowWall.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleWounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vntools::sample {

lsdb::Mesh BoxesMesh(std::vector<Box> const& boxes)
{
    lsdb::Mesh m;
    m.Interleaved = 1;
    m.Sources = {lsdb::Source{32, 0, 6, 3, {}}, lsdb::Source{32, 12, 6, 3, {}}, lsdb::Source{32, 24, 6, 2, {}}};
    lsdb::Group group;
    group.Position = 0;
    group.Normal = 1;
    group.TexCoord[0] = 2;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    std::uint32_t vertex = 0;
    for (Box const& b : boxes) {
        float const x[2] = {b.x0, b.x1}, y[2] = {b.y0, b.y1}, z[2] = {b.z0, b.z1};
        // Each face: its axis, side, and the two other axes in counter-clockwise order seen
        // from outside.
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                int const u = (axis + 1) % 3, v = (axis + 2) % 3;
                float normal[3] = {0, 0, 0};
                normal[axis] = side ? 1.0f : -1.0f;
                int const corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int c = 0; c < 4; ++c) {
                    // Outward winding: swap u and v on the negative side.
                    int const cu = side ? corners[c][0] : corners[c][1];
                    int const cv = side ? corners[c][1] : corners[c][0];
                    float p[3];
                    p[axis] = (axis == 0 ? x : axis == 1 ? y : z)[side];
                    p[u] = (u == 0 ? x : u == 1 ? y : z)[cu];
                    p[v] = (v == 0 ? x : v == 1 ? y : z)[cv];
                    lsdb::PutFloats(m.VertexData, {p[0], p[1], p[2], normal[0], normal[1], normal[2], static_cast<float>(cu),
                                             static_cast<float>(cv)});
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], p[k]);
                        hi[k] = std::max(hi[k], p[k]);
                    }
                }
                group.Indices.insert(group.Indices.end(), {vertex, vertex + 1, vertex + 2, vertex, vertex + 2, vertex + 3});
                vertex += 4;
            }
        }
    }
    m.VertexCount = vertex;
    group.MinVertex = 0;
    group.MaxVertex = vertex ? vertex - 1 : 0;
    m.Groups = {group};
    float const box[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    std::memcpy(m.Box, box, sizeof box);
    return m;
}

namespace {

std::string ShaderName(std::string const& material)
{
    return "sample_" + material + ".frag";
}

std::string const kFlatVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";

std::string FlatFragment(Colour c)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "precision mediump float;\nvoid main() { gl_FragColor = vec4(%d.0 / 255.0, %d.0 / 255.0, %d.0 / 255.0, "
                  "1.0); }\n",
                  c[0], c[1], c[2]);
    return text;
}

Colour const kPortalColour = {0, 0, 0};

// The flat vertex program that also hands the fragment its place in the world.
std::string const kWorldPlaceVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
uniform mat4 World;
varying vec3 vPosition;
void main() { vPosition = (World * position).xyz; gl_Position = WorldViewProjection * position; }
)";

std::string MuzzleLitShaderName(std::string const& material)
{
    return "sample_" + material + "_lit.frag";
}

// The flat colour brightened by the point light the game hands the material, by nearness.
std::string MuzzleLitFragment(Colour c)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "precision mediump float;\nuniform vec3 pointLightPosition;\nuniform vec3 pointLightIntensity;\n"
                  "varying vec3 vPosition;\nvoid main()\n{\n"
                  "    float nearness = clamp(1.0 - distance(vPosition, pointLightPosition) / %d.0, 0.0, 1.0);\n"
                  "    vec3 base = vec3(%d.0, %d.0, %d.0) / 255.0;\n"
                  "    gl_FragColor = vec4(base * (vec3(1.0) + pointLightIntensity * nearness), 1.0);\n}\n",
                  static_cast<int>(kMuzzleLightReach), c[0], c[1], c[2]);
    return text;
}

} // namespace

// A material "<name>" of effect "<name>_fx": one technique whose pass draws the flat colour
// of the fragment shader "sample_<name>.frag".
void AddFlatMaterial(lsdb::Database& d, std::string const& name, FlatDepth depth)
{
    lsdb::Effect e;
    e.Id = name + "_fx";
    // Renderers are shared by effect name: each colour needs its own.
    e.Name = "sample_" + e.Id;
    lsdb::Pass pass;
    pass.VertexProgram = std::string("sample_flat.vert");
    pass.FragmentProgram = ShaderName(name);
    pass.States = lsdb::spec::States(lsdb::spec::NoCulling | (depth == FlatDepth::DrawnOver ? lsdb::spec::NoDepth : 0u));
    e.Profiles[1].Techniques.push_back(lsdb::Technique{"t0", {pass}});
    d.Effects.push_back(e);
    d.Materials.push_back(lsdb::Material{name, {}, std::string("#" + e.Id), static_cast<std::int32_t>(d.Effects.size()) - 1, {}});
}

namespace {

// The flat material whose effect also has the technique "PointLight": the game switches to it
// while a point light is near and gives it the light's place and colour, which brighten the
// flat colour by the light times its nearness (see kMuzzleLightReach).
void AddMuzzleLitMaterial(lsdb::Database& d, std::string const& name)
{
    using namespace lsdb::spec;
    lsdb::Effect e;
    e.Id = name + "_fx";
    e.Name = "sample_" + e.Id;
    lsdb::Pass flat;
    flat.VertexProgram = std::string("sample_flat.vert");
    flat.FragmentProgram = ShaderName(name);
    flat.States = States(NoCulling);
    lsdb::Pass lit = flat;
    lit.VertexProgram = std::string("sample_world.vert");
    lit.FragmentProgram = MuzzleLitShaderName(name);
    lit.Bindings = {Bind("pointLightPosition", 0, 0), Bind("pointLightIntensity", 1, 0)};
    e.Profiles[1].Techniques = {lsdb::Technique{"Default", {flat}}, lsdb::Technique{"PointLight", {lit}}};
    e.Profiles[1].NewParams = {FloatsParam("pointLightPosition", {0, 0, 0}), FloatsParam("pointLightIntensity", {0, 0, 0})};
    d.Effects.push_back(e);
    d.Materials.push_back(lsdb::Material{name, {}, std::string("#" + e.Id), static_cast<std::int32_t>(d.Effects.size()) - 1, {}});
}

} // namespace

lsdb::Node MeshNode(std::string const& id, std::string const& geometry, std::int32_t material)
{
    lsdb::Node n;
    n.Id = id;
    n.Name = id;
    n.Instances = {lsdb::GeometryInstance("#" + geometry, {material})};
    return n;
}

Colour WallColour(int room)
{
    static Colour const colours[kRoomCount] = {{180, 60, 50}, {60, 160, 70}, {60, 80, 180}};
    return colours[room % kRoomCount];
}

namespace {

constexpr float kFloorDepth = kLedgeDrop + kWallThickness;
constexpr float kTile = 100.0f;

// A room's floor as solid blocks down to below the lower floor: room a's leave its lower corner
// open (closed under its two walls), the others are whole.
std::vector<Box> FloorBlocks(int room)
{
    float const s = kRoomSize, t = kWallThickness, x0 = s * static_cast<float>(room), x1 = x0 + s;
    if (room != 0)
        return {{x0, -t, 0, x1, 0, s}};
    float const lx = x0 + kLowerFloorX1, lz = kLowerFloorZ0;
    return {{x0, -kFloorDepth, 0, x1, 0, lz},
            {lx, -kFloorDepth, lz, x1, 0, s},
            {x0, -kFloorDepth, s - t, lx, 0, s},
            {x0, -kFloorDepth, lz, x0 + t, 0, s - t}};
}

// Room a's lower floor, its steps along the far wall (one a tile after the first tile, each
// kLedgeStep higher) and the rail between the steps and the rest of the lower floor.
std::vector<Box> LowerFloorBlocks()
{
    float const s = kRoomSize, t = kWallThickness, low = -kLedgeDrop;
    std::vector<Box> boxes = {{t, -kFloorDepth, kLowerFloorZ0, kLowerFloorX1, low, s - t}};
    float const stepsZ0 = s - kTile;
    for (int i = 1; i * kTile < kLowerFloorX1; ++i) {
        float const x = kTile * static_cast<float>(i);
        boxes.push_back({x, -kFloorDepth, stepsZ0, x + kTile, low + kLedgeStep * static_cast<float>(i), s - t});
    }
    boxes.push_back({kTile, -kFloorDepth, stepsZ0 - kTile, kLowerFloorX1, kLedgeRailHeight, stepsZ0});
    return boxes;
}

// Room c's pipe (see kRoomLodName): its levels the node's children, each the box cut across
// its length into its number of boxes, a gap between them.
void AddRoomPipe(lsdb::Database& d, lsdb::Node& room)
{
    lsdb::Node pipe;
    pipe.Id = kRoomLodName;
    pipe.Name = pipe.Id;
    auto const& b = kRoomLodBox;
    for (int k = 0; k < kRoomLodLevels; ++k) {
        int const n = kRoomLodBoxes[static_cast<std::size_t>(k)];
        float const step = (b[5] - b[2]) / static_cast<float>(n);
        std::vector<Box> boxes;
        for (int i = 0; i < n; ++i)
            boxes.push_back({b[0], b[1], b[2] + step * static_cast<float>(i) + (i ? 4.0f : 0.0f), b[3], b[4],
                             b[2] + step * static_cast<float>(i + 1)});
        std::string const id = "l" + std::to_string(k) + "_" + kRoomLodName;
        d.Geometries.push_back({id, 0, BoxesMesh(boxes)});
        pipe.Children.push_back(MeshNode(id, id, 1));  // the ceiling's material
    }
    room.Children.push_back(pipe);
}

} // namespace

lsdb::Database RoomsDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "floor");
    AddFlatMaterial(d, "ceiling");
    for (char const* token : kRoomTokens)
        AddFlatMaterial(d, std::string("wall_") + token);
    AddFlatMaterial(d, "lower_floor");
    lsdb::VisualScene scene;
    scene.Id = "s1";
    float const t = kWallThickness, h = kRoomHeight, s = kRoomSize;
    for (int r = 0; r < kRoomCount; ++r) {
        std::string const token = kRoomTokens[r];
        float const x0 = s * static_cast<float>(r), x1 = x0 + s;
        d.Geometries.push_back({"floor_" + token, 0, BoxesMesh(FloorBlocks(r))});
        d.Geometries.push_back({"ceiling_" + token, 0, BoxesMesh({{x0, h, 0, x1, h + t, s}})});
        std::vector<Box> walls = {{x0, 0, 0, x1, h, t}, {x0, 0, s - t, x1, h, s}};
        // The wall at each end: whole at the level's ends, else with the opening to the next room.
        for (int end = 0; end < 2; ++end) {
            bool const outer = (end == 0 && r == 0) || (end == 1 && r == kRoomCount - 1);
            float const wx0 = end == 0 ? x0 : x1 - t, wx1 = end == 0 ? x0 + t : x1;
            if (outer) {
                walls.push_back({wx0, 0, t, wx1, h, s - t});
            } else {
                walls.push_back({wx0, 0, t, wx1, h, kPortalNear});
                walls.push_back({wx0, 0, kPortalFar, wx1, h, s - t});
                walls.push_back({wx0, kPortalHeight, kPortalNear, wx1, h, kPortalFar});
            }
        }
        d.Geometries.push_back({"walls_" + token, 0, BoxesMesh(walls)});
        lsdb::Node room;
        room.Id = "room_" + token;
        room.Name = room.Id;
        // The room's collision is the first mesh node right below the room node: the loader hangs
        // a node's geometry one level below it, so the floor is the room node's own geometry, not
        // a child node's. Walls and ceiling stop bullets and sight as collision meshes of their own.
        room.Instances = {lsdb::GeometryInstance("#floor_" + token, {0})};
        room.Children = {MeshNode("ceiling_" + token, "ceiling_" + token, 0), MeshNode("walls_" + token, "walls_" + token, 0)};
        // Materials by index of the database's list: floor 0, ceiling 1, walls 2 + room.
        room.Children[0].Instances[0].Materials[0].Index = 1;
        room.Children[1].Instances[0].Materials[0].Index = 2 + r;
        room.Children[0].Name = "col_ceiling_" + token;
        room.Children[1].Name = "col_walls_" + token;
        if (r == 0) {
            // The lower floor in a colour of its own, so that the ledge shows; it stops bullets
            // and sight as the walls do.
            d.Geometries.push_back({"lower_floor_a", 0, BoxesMesh(LowerFloorBlocks())});
            room.Children.push_back(MeshNode("lower_floor_a", "lower_floor_a", 2 + kRoomCount));
            room.Children.back().Name = "col_lower_floor_a";
            AddLitCrate(d, room);
        }
        if (r == 1) {
            // The low wall (see kLowWallCoverName), of the lower floor's material: no other
            // stands in room b, and a material of its own would be one more renderer made.
            auto const& w = kLowWallBox;
            d.Geometries.push_back({"low_wall_b", 0, BoxesMesh({{w[0], 0, w[1], w[2], kLowWallHeight, w[3]}})});
            room.Children.push_back(MeshNode("low_wall_b", "low_wall_b", 2 + kRoomCount));
            room.Children.back().Name = "col_low_wall_b";
        }
        if (r == 2)
            AddRoomPipe(d, room);
        scene.Nodes.push_back(room);
    }
    // Each portal fills its opening, as thick as the two walls.
    for (int r = 0; r + 1 < kRoomCount; ++r) {
        std::string const id = std::string("portal_") + kRoomTokens[r] + "_" + kRoomTokens[r + 1];
        float const x = s * static_cast<float>(r + 1);
        d.Geometries.push_back({id, 0, BoxesMesh({{x - t, 0, kPortalNear, x + t, kPortalHeight, kPortalFar}})});
        scene.Nodes.push_back(MeshNode(id, id, 0));
    }
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database FloorDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "floor");
    // The rooms' floors and room a's lower floor with its steps and rail.
    std::vector<Box> boxes = LowerFloorBlocks();
    for (int r = 0; r < kRoomCount; ++r)
        for (Box const& b : FloorBlocks(r))
            boxes.push_back(b);
    d.Geometries.push_back({"floor_0", 0, BoxesMesh(boxes)});
    lsdb::VisualScene scene;
    scene.Id = "s1floor";
    scene.Nodes = {MeshNode("floor_0", "floor_0", 0)};
    d.VisualScenes = {scene};
    return d;
}

void SharedKeyTracks(lsdb::Database& d, std::int32_t endMs, std::vector<std::int32_t> const& times,
                     std::vector<PlaceTrack> const& tracks)
{
    constexpr std::size_t kPlaceBytes = 3 * sizeof(float);
    std::vector<float> values;
    for (std::size_t k = 0; k < times.size(); ++k)
        for (PlaceTrack const& track : tracks)
            values.insert(values.end(), track.places.begin() + static_cast<std::ptrdiff_t>(3 * k),
                          track.places.begin() + static_cast<std::ptrdiff_t>(3 * k + 3));
    lsdb::AnimationSegment segment;
    segment.First = 0;
    segment.End = endMs + 1;
    // The block's first word counts its arrays.
    segment.Kind = 2;
    segment.Arrays = {lsdb::ArrayBytes(times), lsdb::ArrayBytes(values)};
    d.Segments = {segment};
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        lsdb::Animation a;
        a.Id = tracks[t].id;
        a.Target = tracks[t].target;
        a.ChannelKind = 1;
        a.Components = 3;
        a.KeyTimeEncoding = 4;
        a.KeyTimeArray = 0;
        a.ValueArray = 1;
        a.ValueOffset = static_cast<std::uint16_t>(kPlaceBytes * t);
        a.KeyStride = static_cast<std::uint16_t>(kPlaceBytes * tracks.size());
        d.Animations.push_back(a);
    }
}

lsdb::Node SoldierJoints()
{
    // Ids as the exporter writes bones ("<name>-node", what tracks aim at), names and skin ids
    // the bare name.
    lsdb::Node chest;
    chest.Id = "chest-node";
    chest.Name = "chest";
    chest.ScopeId = chest.Name;
    chest.Position[1] = 90.0f;
    // The head bone by the name the game knows a human by.
    lsdb::Node head;
    head.Id = "Bip01_Head-node";
    head.Name = "Bip01_Head";
    head.Position[1] = 80.0f;
    chest.Children = {head};
    lsdb::Node hip;
    hip.Id = "hip-node";
    hip.Name = "hip";
    hip.ScopeId = hip.Name;
    hip.Children = {chest};
    return hip;
}

namespace {

// A bone of the soldier's full skeleton: named as the game's limbs know it, its id the
// exporter's ("<name>-node") and its scope id (what skins bind) the name.
lsdb::Node SoldierBone(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    lsdb::Node n;
    n.Id = name + "-node";
    n.Name = name;
    n.ScopeId = name;
    n.Position[0] = x;
    n.Position[1] = y;
    n.Position[2] = z;
    n.Children = std::move(children);
    return n;
}

// The joints the clips move (the hip and chest) with the limbs hung on them: the neck and head
// over the chest, an arm at each side of it (upper arm, forearm, hand), a leg at each side of
// the hip (thigh and calf). The soldier faces +z; its left is +x.
lsdb::Node SoldierSkeleton()
{
    lsdb::Node hip = SoldierJoints();
    lsdb::Node& chest = hip.Children[0];
    auto arm = [](char side, float x) {
        std::string const s = std::string("Bip01_") + side + "_";
        return SoldierBone(s + "Upperarm", x, kSoldierArmTop - kSoldierChestHeight, 0,
                           {SoldierBone(s + "Forearm", 0, kSoldierElbowY - kSoldierArmTop, 0,
                                        {SoldierBone(s + "Hand", 0, kSoldierChestHeight - kSoldierElbowY, 0)})});
    };
    auto leg = [](char side, float x) {
        std::string const s = std::string("Bip01_") + side + "_";
        return SoldierBone(s + "Thigh", x, kSoldierChestHeight, 0,
                           {SoldierBone(s + "Calf", 0, kSoldierKneeY - kSoldierChestHeight, 0)});
    };
    // The head stays where it was, 80 over the chest, now on the neck.
    lsdb::Node head = chest.Children[0];
    head.ScopeId = head.Name;
    head.Position[1] = 10.0f;
    head.Children = {SoldierBone("Bip01_HeadNub", 0, 10, 0)};
    chest.Children = {SoldierBone("Bip01_Neck", 0, 70, 0, {head}), arm('L', kSoldierArmX), arm('R', -kSoldierArmX)};
    hip.Children.push_back(leg('L', kSoldierLegX));
    hip.Children.push_back(leg('R', -kSoldierLegX));
    // A carried flag hangs at his back, between the shoulders (the last node: the others keep
    // their places in the model).
    hip.Children.push_back(SoldierBone(kFlagHoldNode, 0, kSoldierChestHeight + 30, -20));
    // A carried bomb, lower at his back (after it, for the same reason).
    hip.Children.push_back(SoldierBone(kBombHoldNode, 0, kSoldierChestHeight - 20, -20));
    return hip;
}

// One module of the soldier: boxes, each skinned wholly to one joint of the skeleton.
struct SoldierPart {
    Box box;
    std::string joint;
    std::array<float, 3> at;  // the joint's place in the model
};

void AddSoldierModule(lsdb::Database& d, std::string const& id, std::vector<SoldierPart> const& parts)
{
    std::vector<Box> boxes;
    std::vector<std::string> joints;
    std::vector<std::array<float, 3>> places;
    std::vector<char> jointOfBox;
    for (SoldierPart const& p : parts) {
        boxes.push_back(p.box);
        auto const found = std::find(joints.begin(), joints.end(), p.joint);
        jointOfBox.push_back(static_cast<char>(found - joints.begin()));
        if (found == joints.end()) {
            joints.push_back(p.joint);
            places.push_back(p.at);
        }
    }
    lsdb::Mesh mesh = BoxesMesh(boxes);
    d.Geometries.push_back({id + "_mesh", 0, mesh});
    lsdb::Skin skin;
    for (std::array<float, 3> const& at : places) {
        // The inverse bind moves the model to the joint's origin.
        float const inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at[0], -at[1], -at[2], 1};
        skin.InverseBindMatrices.insert(skin.InverseBindMatrices.end(), inverse, inverse + 16);
    }
    skin.Source = "#" + id + "_mesh";
    skin.Joints = joints;
    skin.WeightVertexCount = mesh.VertexCount;
    for (std::uint32_t v = 0; v < mesh.VertexCount; ++v) {
        char const bound[4] = {jointOfBox[v / 24], 0, 0, 0};
        skin.Weights.append(bound, 4);
        lsdb::PutFloats(skin.Weights, {1.0f});
    }
    skin.MaxInfluences = 1;
    // Each joint's part in its own space, so the skinned model's box holds its body.
    for (std::size_t j = 0; j < joints.size(); ++j) {
        Box b = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (static_cast<std::size_t>(jointOfBox[k]) == j) {
                Box const& p = parts[k].box;
                b = {std::min(b.x0, p.x0), std::min(b.y0, p.y0), std::min(b.z0, p.z0),
                     std::max(b.x1, p.x1), std::max(b.y1, p.y1), std::max(b.z1, p.z1)};
            }
        std::array<float, 3> const& at = places[j];
        skin.JointBoxes.insert(skin.JointBoxes.end(),
                               {b.x0 - at[0], b.y0 - at[1], b.z0 - at[2], b.x1 - at[0], b.y1 - at[1], b.z1 - at[2]});
    }
    lsdb::Controller controller;
    controller.Kind = 0;
    controller.Id = id;
    controller.SkinData = skin;
    d.Controllers.push_back(controller);
}

} // namespace

lsdb::Database SoldierDatabase()
{
    lsdb::Database d;
    AddSoldierSkinMaterial(d);
    // Legs (0 to 90 up) and body (90 to 180), facing +z, as seven modules whose boxes together
    // fill the same two boxes: the head, the body with the upper arms, the thighs, and one for
    // each forearm and calf, which a cut can take away.
    float const h = kSoldierChestHeight, knee = kSoldierKneeY, elbow = kSoldierElbowY, neck = kSoldierNeckY;
    float const arm = kSoldierArmX - 5.0f;  // the inner side of the arms
    std::array<float, 3> const chest = {0, h, 0}, head = {0, kSoldierHeadY, 0};
    std::array<float, 3> const upperL = {kSoldierArmX, kSoldierArmTop, 0}, upperR = {-kSoldierArmX, kSoldierArmTop, 0};
    std::array<float, 3> const foreL = {kSoldierArmX, elbow, 0}, foreR = {-kSoldierArmX, elbow, 0};
    std::array<float, 3> const thighL = {kSoldierLegX, h, 0}, thighR = {-kSoldierLegX, h, 0};
    std::array<float, 3> const calfL = {kSoldierLegX, knee, 0}, calfR = {-kSoldierLegX, knee, 0};
    AddSoldierModule(d, "soldier_head", {{{-arm, neck, -15, arm, 180, 15}, "Bip01_Head", head}});
    AddSoldierModule(d, "soldier_skin", {{{-arm, h, -15, arm, neck, 15}, "chest", chest},
                                         {{arm, elbow, -15, 25, 180, 15}, "Bip01_L_Upperarm", upperL},
                                         {{-25, elbow, -15, -arm, 180, 15}, "Bip01_R_Upperarm", upperR}});
    AddSoldierModule(d, "soldier_thighs", {{{0, knee, -12, 20, h, 12}, "Bip01_L_Thigh", thighL},
                                           {{-20, knee, -12, 0, h, 12}, "Bip01_R_Thigh", thighR}});
    AddSoldierModule(d, "soldier_forearm_l", {{{arm, h, -15, 25, elbow, 15}, "Bip01_L_Forearm", foreL}});
    AddSoldierModule(d, "soldier_forearm_r", {{{-25, h, -15, -arm, elbow, 15}, "Bip01_R_Forearm", foreR}});
    AddSoldierModule(d, "soldier_calf_l", {{{0, 0, -12, 20, knee, 12}, "Bip01_L_Calf", calfL}});
    AddSoldierModule(d, "soldier_calf_r", {{{-20, 0, -12, 0, knee, 12}, "Bip01_R_Calf", calfR}});

    // The categories in the order the game's cuts name them: head, body, legs, left and right
    // forearm, left and right calf; each offers its one module.
    lsdb::Instance modular;
    modular.Kind = 13;
    for (char const* module : {"soldier_head", "soldier_skin", "soldier_thighs", "soldier_forearm_l", "soldier_forearm_r",
                               "soldier_calf_l", "soldier_calf_r"}) {
        lsdb::Instance entry = lsdb::GeometryInstance(std::string("#") + module, {0});
        entry.Kind = 2;
        modular.Categories.push_back(lsdb::ModularCategory{module, std::string("#") + module, {entry}});
    }
    lsdb::Node body;
    body.Id = "soldier";
    body.Name = body.Id;
    body.Instances = {modular};
    lsdb::VisualScene scene;
    scene.Id = "soldier";
    scene.Nodes = {SoldierSkeleton(), body};
    d.VisualScenes = {scene};

    // Two tracks keyed every 250 ms: the chest rises 2 units and back while idle (0-1000 ms),
    // the hip bobs 6 units twice a step cycle while walking (1000-2000 ms).
    SharedKeyTracks(d, 2000, {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000},
                    {{"chest_idle", "chest-node", {0, 90, 0, 0, 91, 0, 0, 92, 0, 0, 91, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0}},
                     {"hip_walk", "hip-node", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0}}});
    d.DefaultClip = {"all", 0, 2000};
    d.Clips = {{"idle", 0, 1000}, {"walk", 1000, 2000}};
    return d;
}

namespace {

// The rifle's shot as the database's clip: it kicks back 3 units and returns in 150 ms.
void RifleKick(lsdb::Database& d, std::string const& trackId)
{
    SharedKeyTracks(d, 150, {0, 50, 150}, {{trackId, "rifle", {0, 0, 0, 0, 0, 3, 0, 0, 0}}});
    d.DefaultClip = {"all", 0, 150};
}

} // namespace

// A small cloud of flat sprites: `count` at most, born at `rate` a second in a ball of radius
// `radius` (a ball, not a box: a box spreads a step's births along the way the emitter moved
// since it was last shown), living `life` seconds, `size` units wide and flying off at `speed`
// units a second along the emitter's +z, give or take the whole half space.
lsdb::Emitter SpriteCloud(std::string const& id, std::uint32_t count, float rate, float life, float size, float radius,
                          float speed)
{
    lsdb::Emitter e;
    e.Id = id;
    lsdb::setEmitterWord(e, 8, 1);
    e.Shape = {radius, 0.0f, 0.0f};
    lsdb::setEmitterWord(e, 24, count);
    lsdb::setEmitterFloat(e, 32, rate);
    lsdb::setEmitterFloat(e, 40, life);
    lsdb::setEmitterFloat(e, 48, size);
    lsdb::setEmitterFloat(e, 64, speed);
    lsdb::setEmitterWord(e, 72, speed > 0.0f ? 1 : 0);
    e.Direction = {0.0f, 0.0f, 1.0f, 1.0f};
    return e;
}

lsdb::Node EmitterNode(std::string const& id, std::string const& emitter, std::int32_t material)
{
    lsdb::Node n;
    n.Id = id;
    n.Name = id;
    lsdb::Instance instance;
    instance.Kind = 8;
    instance.Url = "#" + emitter;
    instance.Materials.resize(1);
    instance.Materials[0].Index = material;
    n.Instances = {instance};
    return n;
}

lsdb::Database RifleDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "rifle");
    AddFlatMaterial(d, "muzzle", FlatDepth::DrawnOver);
    d.Geometries.push_back({"rifle_mesh", 0, BoxesMesh({{-2, -4, -60, 2, 4, 0}, {-2, -14, -20, 2, -4, -14}})});
    // The flash: a burst of sprites at the barrel's end, shown only while the weapon shows it
    // (a shot shows it for a frame or two).
    d.Emitters = {SpriteCloud("muzzle_burst", 16, 2000.0f, 0.1f, kMuzzleFlashSize, 2.0f, 0.0f)};
    lsdb::Node flash = EmitterNode(kMuzzleNodeName, "muzzle_burst", 1);
    flash.Position[2] = kMuzzleZ;
    lsdb::Node light;
    light.Id = kMuzzleLightNodeName;
    light.Name = light.Id;
    light.Position[2] = kMuzzleZ;
    lsdb::Node rifle = MeshNode("rifle", "rifle_mesh", 0);
    rifle.Children = {flash, light};
    lsdb::VisualScene scene;
    scene.Id = "rifle";
    scene.Nodes = {rifle};
    d.VisualScenes = {scene};
    // Its one animation, the shot.
    RifleKick(d, "rifle_kick");
    return d;
}

// A model of flat boxes: the scene and its one node named as the model, its mesh "<name>_mesh".
lsdb::Database FlatBoxesDatabase(std::string const& name, std::vector<Box> const& boxes)
{
    lsdb::Database d;
    AddFlatMaterial(d, name);
    d.Geometries.push_back({name + "_mesh", 0, BoxesMesh(boxes)});
    lsdb::VisualScene scene;
    scene.Id = name;
    scene.Nodes = {MeshNode(name, name + "_mesh", 0)};
    d.VisualScenes = {scene};
    return d;
}

namespace {
// A motion node as the exporter writes a bone: the id "<name>-node", the name bare.
lsdb::Node MotionNode(char const* name)
{
    lsdb::Node body;
    body.Id = std::string(name) + "-node";
    body.Name = name;
    body.ScopeId = body.Name;
    return body;
}

lsdb::Node AirstrikePlaneBody()
{
    return MotionNode(kAirstrikePlaneBody);
}

// A clip of `body` alone going straight ahead (+z) at `speed` units a second for a second,
// keyed every exported frame as the soldier's walk: steps longer than a frame read the keys
// without interpolating.
lsdb::Database StraightAheadClip(lsdb::Node const& body, std::string const& sceneId, int speed)
{
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = sceneId;
    scene.Nodes = {body};
    d.VisualScenes = {scene};
    constexpr int kLengthMs = 1000;
    std::vector<std::int32_t> times;
    std::vector<float> places;
    int const frames = kLengthMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const t = static_cast<float>(frame) / static_cast<float>(kFramesPerSecond);
        times.push_back(static_cast<std::int32_t>(std::lround(t * 1000.0f)));
        places.insert(places.end(), {0.0f, 0.0f, t * static_cast<float>(speed)});
    }
    SharedKeyTracks(d, kLengthMs, times, {{body.Id + "_track", body.Id, places}});
    d.DefaultClip = {"all", 0, kLengthMs};
    return d;
}
} // namespace

lsdb::Database AirstrikePlaneDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "airstrike_plane");
    float const l = kAirstrikePlaneLength / 2.0f, w = kAirstrikePlaneSpan / 2.0f;
    d.Geometries.push_back(
        {"airstrike_plane_mesh", 0, BoxesMesh({{-25, -20, -l, 25, 20, l}, {-w, -6, -40, w, 6, 40}, {-60, 0, -l, 60, 6, -l + 40}})});
    lsdb::Node body = AirstrikePlaneBody();
    body.Children = {MeshNode("airstrike_plane", "airstrike_plane_mesh", 0)};
    lsdb::VisualScene scene;
    scene.Id = "airstrike_plane";
    scene.Nodes = {body};
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database AirstrikePlaneFlight()
{
    return StraightAheadClip(AirstrikePlaneBody(), std::string(kAirstrikePlaneAnimPrefix) + kAirstrikePlaneFlyClip,
                             kAirstrikePlaneSpeed);
}

namespace {
// The vehicle's motion node, as the exporter writes a bone.
lsdb::Node VehicleBody()
{
    return MotionNode(kVehicleBody);
}

lsdb::Node EmptyNode(std::string const& name, float x, float y, float z)
{
    lsdb::Node n;
    n.Id = name;
    n.Name = name;
    n.Position[0] = x;
    n.Position[1] = y;
    n.Position[2] = z;
    return n;
}
} // namespace

lsdb::Database VehicleDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "vehicle");
    float const l = kVehicleLength / 2.0f, w = kVehicleWidth / 2.0f, h = kVehicleHeight;
    // A low hull and a raised nose, so that its tilt shows.
    d.Geometries.push_back({"vehicle_mesh", 0, BoxesMesh({{-w, 10, -l, w, h, l}, {-w + 10, h, l - 40, w - 10, h + 20, l}})});
    // The body tilts about its middle; the wheels' dummies stand under the nose, on the floor.
    lsdb::Node tilting = EmptyNode("DummyBody", 0, 0, 0);
    tilting.Children = {MeshNode("vehicle", "vehicle_mesh", 0)};
    lsdb::Node body = VehicleBody();
    body.Children = {tilting, EmptyNode("Dummy_Wheel_FP", -w, 0, l - 20), EmptyNode("Dummy_Wheel_FD", w, 0, l - 20)};
    lsdb::VisualScene scene;
    scene.Id = "vehicle_ride";
    scene.Nodes = {body};
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database VehicleDrive()
{
    // Its nose (+z) ahead at full speed.
    return StraightAheadClip(VehicleBody(), std::string(kVehicleAnimPrefix) + kVehicleDriveClip, kVehicleSpeed);
}

lsdb::Database DeployedTurretDatabase()
{
    return FlatBoxesDatabase("turret_mp", {{-30, 0, -30, 30, 150, 30}, {-6, 126, -90, 6, 138, -30}});
}

lsdb::Database FlagDatabase()
{
    float const h = kMatchFlagHeight;
    return FlatBoxesDatabase("flag_mp", {{-3, 0, -3, 3, h, 3}, {3, h - 40, -2, 60, h, 2}});
}

lsdb::Database SabotageDeviceDatabase()
{
    float const h = kSabotageDeviceSize / 2.0f;
    return FlatBoxesDatabase("device_mp", {{-h, 0, -h, h, 2 * h, h}});
}

lsdb::Database BombDatabase()
{
    float const h = kBombSize / 2.0f;
    return FlatBoxesDatabase("bomb_mp", {{-h, 0, -h, h, h, h}});
}

namespace {
// The console's camera node: three children in the order of the arms' camera node's (the eye,
// the sight's camera and the up mark), whose places the arms copy in the cutscene.
lsdb::Node ConsoleCameraNode()
{
    lsdb::Node node = MotionNode(kConsoleCameraNode);
    node.Children = {EmptyNode("console_cam_eye", 0, kConsoleCameraEye, 0), EmptyNode("console_cam_sight", 0, kConsoleCameraEye, 0),
                     EmptyNode("console_cam_up", 0, kConsoleCameraEye + 100.0f, 0)};
    return node;
}
} // namespace

lsdb::Database ConsoleDatabase()
{
    float const w = kConsoleWidth / 2.0f, d = kConsoleDepth / 2.0f;
    lsdb::Database db = FlatBoxesDatabase("console", {{-w, 0, -d, w, kConsoleHeight, d}});
    db.VisualScenes[0].Nodes.push_back(ConsoleCameraNode());
    return db;
}

std::array<float, 3> ConsoleCameraOffset(int ms)
{
    float const through = static_cast<float>(std::clamp(ms, 0, kConsoleCameraPullMs)) / static_cast<float>(kConsoleCameraPullMs);
    float const back = kConsoleCameraPull * std::sin(through * kPi);
    return {0.0f, kConsoleCameraEye, static_cast<float>(kConsoleZonePosition[1] - kConsolePosition[1]) - kConsoleCameraStart - back};
}

std::array<float, 3> ValveCameraOffset(int ms)
{
    std::array<float, 3> at = ConsoleCameraOffset(ms);
    at[2] = -at[2];
    return at;
}

lsdb::Database ConsoleCameraClip()
{
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = std::string(kConsoleAnimPrefix) + kConsoleCameraClip;
    scene.Nodes = {ConsoleCameraNode()};
    d.VisualScenes = {scene};
    std::vector<std::int32_t> times;
    std::vector<float> places;
    int const frames = kConsoleCameraClipMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        int const ms = static_cast<int>(std::lround(static_cast<double>(frame) * 1000.0 / kFramesPerSecond));
        times.push_back(ms);
        std::array<float, 3> const at = ConsoleCameraOffset(ms);
        places.insert(places.end(), {at[0], 0.0f, at[2]});
    }
    SharedKeyTracks(d, kConsoleCameraClipMs, times, {{"console_cam_track", std::string(kConsoleCameraNode) + "-node", places}});
    d.DefaultClip = {"all", 0, kConsoleCameraClipMs};
    return d;
}

lsdb::Database ValveDatabase()
{
    float const w = kValveWidth / 2.0f, d = kValveDepth / 2.0f;
    lsdb::Database db = FlatBoxesDatabase("valve", {{-w, 0, -d, w, kValveHeight, d}});
    db.VisualScenes[0].Nodes.push_back(ConsoleCameraNode());
    return db;
}

lsdb::Database ValveCameraClip()
{
    lsdb::Database d;
    lsdb::VisualScene scene;
    scene.Id = std::string(kValveAnimPrefix) + kConsoleCameraClip;
    scene.Nodes = {ConsoleCameraNode()};
    d.VisualScenes = {scene};
    std::vector<std::int32_t> times;
    std::vector<float> places;
    int const frames = kConsoleCameraClipMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        int const ms = static_cast<int>(std::lround(static_cast<double>(frame) * 1000.0 / kFramesPerSecond));
        times.push_back(ms);
        std::array<float, 3> const at = ValveCameraOffset(ms);
        places.insert(places.end(), {at[0], 0.0f, at[2]});
    }
    SharedKeyTracks(d, kConsoleCameraClipMs, times, {{"console_cam_track", std::string(kConsoleCameraNode) + "-node", places}});
    d.DefaultClip = {"all", 0, kConsoleCameraClipMs};
    return d;
}

lsdb::Database LodCrateDatabase()
{
    lsdb::Database d;
    // Its body takes the light of a shot fired beside it.
    AddMuzzleLitMaterial(d, "crate_lod");
    AddFlatMaterial(d, "crate_lod_batten");
    float const h = kLodCrateSize / 2.0f, top = kLodCrateSize, t = kLodCrateBatten / 2.0f;
    // The battens stand out of the body's edges, so that they show in front of its faces.
    std::vector<Box> uprights, crossbars;
    for (float const x : {-h, h})
        for (float const z : {-h, h})
            uprights.push_back({x - t, 0, z - t, x + t, top, z + t});
    for (float const y : {0.0f, top})
        for (float const side : {-h, h}) {
            crossbars.push_back({-h, y - t, side - t, h, y + t, side + t});
            crossbars.push_back({side - t, y - t, -h, side + t, y + t, h});
        }
    std::vector<Box> all = uprights;
    all.insert(all.end(), crossbars.begin(), crossbars.end());
    std::vector<Box> const battens[kLodCrateLevels] = {all, uprights, {}};
    lsdb::VisualScene scene;
    scene.Id = "crate_lod";
    d.Geometries.push_back({"crate_lod_body", 0, BoxesMesh({{-h, 0, -h, h, top, h}})});
    for (int level = 0; level < kLodCrateLevels; ++level) {
        std::string const prefix = "l" + std::to_string(level) + "_";
        lsdb::Node body = MeshNode(prefix + "crate", "crate_lod_body", 0);
        if (!battens[level].empty()) {
            d.Geometries.push_back({prefix + "battens_mesh", 0, BoxesMesh(battens[level])});
            body.Children.push_back(MeshNode(prefix + "battens", prefix + "battens_mesh", 1));
        }
        scene.Nodes.push_back(body);
    }
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database LampGlowDatabase()
{
    float const h = kLampGlowSize / 2.0f;
    return FlatBoxesDatabase("lamp_a", {{-h, 0, -h, h, kLampGlowSize, h}});
}

lsdb::Database ImpactDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "impact", FlatDepth::DrawnOver);
    // Sparks that fly off the wall for a moment.
    d.Emitters = {SpriteCloud("impact_sparks", 12, 200.0f, 0.25f, kImpactSparkSize, 10.0f, 80.0f)};
    lsdb::VisualScene scene;
    scene.Id = "impact";
    scene.Nodes = {EmitterNode("sparks", "impact_sparks", 0)};
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database SunGlowDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "sun_glow");
    AddFlatMaterial(d, "lens_flare");
    float const h = kSunGlowHalfSize, f = kSunGlowHalfSize / 10.0f;
    d.Geometries.push_back({"sun_glow_mesh", 0, BoxesMesh({{-h, -h, -h, h, h, h}})});
    d.Geometries.push_back({"lens_flare_mesh", 0, BoxesMesh({{-f, -f, -f, f, f, f}})});
    lsdb::Node glow = MeshNode("sunGlow", "sun_glow_mesh", 0);
    std::copy(kSunGlowPlace.begin(), kSunGlowPlace.end(), glow.Position);
    lsdb::VisualScene scene;
    scene.Id = "sun";
    scene.Nodes = {glow, MeshNode("lensFlare", "lens_flare_mesh", 1)};
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database ExplosionDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "explosion", FlatDepth::DrawnOver);
    // A ball of fire thrown out every way at once, gone as its sprites die.
    lsdb::Emitter fire = SpriteCloud("explosion_fire", 24, 400.0f, 0.4f, kExplosionSpriteSize, 30.0f, 160.0f);
    lsdb::VisualScene scene;
    d.Emitters = {fire};
    scene.Id = "explosion";
    scene.Nodes = {EmitterNode("fire", "explosion_fire", 0)};
    d.VisualScenes = {scene};
    return d;
}

// An animation of the rifle: a scene of that id with the rifle's node alone, for its tracks.
lsdb::Database RifleAnimationScene(std::string const& id)
{
    lsdb::Database d;
    lsdb::Node rifle;
    rifle.Id = "rifle";
    rifle.Name = "rifle";
    lsdb::VisualScene scene;
    scene.Id = id;
    scene.Nodes = {rifle};
    d.VisualScenes = {scene};
    return d;
}

lsdb::Database RifleShootAnimation()
{
    lsdb::Database d = RifleAnimationScene("rifle_shoot");
    RifleKick(d, "rifle_shoot_kick");
    return d;
}

lsdb::Database RifleReloadAnimation()
{
    lsdb::Database d = RifleAnimationScene("rifle_reload");
    // The rifle slides aside in the hands while the magazine is changed and comes back by the
    // time the magazine is full.
    float const aside = kArmsRifleReloadAside;
    SharedKeyTracks(d, kArmsReloadClipMs, {0, 250, 650, kArmsReloadFillMs, kArmsReloadClipMs},
                    {{"rifle_reload_aside", "rifle", {0, 0, 0, aside, 0, 0, aside, 0, 0, 0, 0, 0, 0, 0, 0}}});
    d.DefaultClip = {"all", 0, kArmsReloadClipMs};
    return d;
}

lsdb::Database MenuSceneDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "menu_ground");
    AddFlatMaterial(d, "menu_pillar");
    AddFlatMaterial(d, "menu_sky");
    d.Geometries.push_back({"ground", 0, BoxesMesh({{-4000, -10, -3000, 4000, 0, 1000}})});
    d.Geometries.push_back({"pillar", 0, BoxesMesh({{-1100, 0, -400, -800, 500, -200}})});
    d.Geometries.push_back({"sky", 0, BoxesMesh({{-6000, 0, -3200, 6000, 4000, -3000}})});
    d.Cameras = {lsdb::Camera{"menu_camera"}};
    d.Cameras[0].Far = 80000;
    lsdb::VisualScene scene;
    scene.Id = "menu_act1";
    lsdb::Node camera;
    camera.Id = "camera";
    camera.Name = std::string("camera");
    camera.Position[1] = 200;
    camera.Position[2] = 800;
    lsdb::Instance view;
    view.Kind = 1;
    view.Url = std::string("#menu_camera");
    camera.Instances = {view};
    scene.Nodes = {MeshNode("ground", "ground", 0), MeshNode("pillar", "pillar", 1), MeshNode("sky", "sky", 2), camera};
    d.VisualScenes = {scene};
    return d;
}

std::vector<std::pair<std::string, std::string>> SampleShaders()
{
    std::vector<std::pair<std::string, std::string>> files = {{"data/shaders/sample_flat.vert", kFlatVertex},
                                                              {"data/shaders/sample_world.vert", kWorldPlaceVertex}};
    auto add = [&files](std::string const& material, Colour c) {
        files.push_back({"data/shaders/" + ShaderName(material), FlatFragment(c)});
    };
    add("floor", kFloorColour);
    add("ceiling", kCeilingColour);
    add("lower_floor", kLowerFloorColour);
    for (int r = 0; r < kRoomCount; ++r)
        add(std::string("wall_") + kRoomTokens[r], WallColour(r));
    add("rifle", kRifleColour);
    add("turret_mp", kDeployedTurretColour);
    add("flag_mp", kMatchFlagColour);
    add("device_mp", kSabotageDeviceColour);
    add("bomb_mp", kBombColour);
    add("console", kConsoleColour);
    add("valve", kValveColour);
    add("crate_lod", kLodCrateColour);
    add("lamp_a", kLampGlowColour);
    files.push_back({"data/shaders/" + MuzzleLitShaderName("crate_lod"), MuzzleLitFragment(kLodCrateColour)});
    add("crate_lod_batten", kLodCrateBattenColour);
    add("airstrike_plane", kAirstrikePlaneColour);
    add("vehicle", kVehicleColour);
    add("muzzle", kMuzzleFlashColour);
    add("impact", kImpactColour);
    add("explosion", kExplosionColour);
    add("blood", kBloodColour);
    add("sun_glow", kSunGlowColour);
    add("lens_flare", kLensFlareColour);
    add("arms", kArmsColour);
    add("menu_ground", kMenuGroundColour);
    add("menu_pillar", kMenuPillarColour);
    add("menu_sky", kMenuSkyColour);
    (void)kPortalColour;
    for (auto const& lit : LitShaders())
        files.push_back(lit);
    return files;
}

} // namespace vntools::sample
