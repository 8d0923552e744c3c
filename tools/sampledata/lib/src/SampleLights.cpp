#include "vntools/SampleLights.h"

#include "SampleModels.h"

#include "vntools/LevelIrradianceWriter.h"
#include "vntools/LsdbEffectSpec.h"
#include "vntools/LsdbScenes.h"

#include <cstdio>

namespace vntools::sample {

namespace {

// Spherical-harmonics coefficients of the light: the constant term (0) gives every face the
// ambient, the one along y (1) adds the light from above to faces turned up and takes it from
// faces turned down; the game's evaluation gives a face of normal n
// 0.2821 k0 - 0.3257 k1 n.y, so the sides get 0.45 and the top 1.
constexpr float kAmbient = 0.45f / 0.2820948f;
constexpr float kFromAbove = -0.55f / 0.3257350f;

// The crate's mesh is in level units at the level's origin: its positions are world positions.
constexpr char const* kLitVertex = R"(attribute vec4 position;
attribute vec3 normal;
uniform mat4 WorldViewProjection;
varying vec3 vNormal;
varying vec3 vPosition;
void main() { vNormal = normal; vPosition = position.xyz; gl_Position = WorldViewProjection * position; }
)";

// The light of the irradiance parameters the game sets on the material, for a normal (its
// linear terms take z mirrored, its quadratic ones do not), and the engine's first dynamic light
// as a point light without falloff.
std::string LitFragment(Colour c)
{
    char colour[96];
    std::snprintf(colour, sizeof colour, "vec3(%d.0, %d.0, %d.0) / 255.0", c[0], c[1], c[2]);
    return std::string(R"(precision mediump float;
uniform vec4 cAr;
uniform vec4 cAg;
uniform vec4 cAb;
uniform vec4 cBr;
uniform vec4 cBg;
uniform vec4 cBb;
uniform vec3 cC;
struct SLight { vec4 Position; vec4 DiffuseColor; };
uniform SLight Light0;
varying vec3 vNormal;
varying vec3 vPosition;
void main()
{
    vec3 n = normalize(vNormal);
    vec4 l = vec4(n.x, n.y, -n.z, 1.0);
    vec4 q = vec4(n.x * n.y, n.y * n.z, n.z * n.z, n.x * n.z);
    vec3 light = vec3(dot(cAr, l), dot(cAg, l), dot(cAb, l)) + vec3(dot(cBr, q), dot(cBg, q), dot(cBb, q)) +
                 cC * (n.x * n.x - n.y * n.y);
    light += Light0.DiffuseColor.rgb * max(dot(n, normalize(Light0.Position.xyz - vPosition)), 0.0);
    gl_FragColor = vec4()") + colour + R"( * light, 1.0);
}
)";
}

// The soldiers' skin: the flat colour, brightened by as much as the ambient share of the light
// the game hands the material goes beyond full (each channel at most full).
std::string SoldierSkinFragment(Colour c)
{
    char colour[96];
    std::snprintf(colour, sizeof colour, "vec3(%d.0, %d.0, %d.0) / 255.0", c[0], c[1], c[2]);
    return std::string(R"(precision mediump float;
uniform vec4 cAr;
uniform vec4 cAg;
uniform vec4 cAb;
void main()
{
    vec3 light = max(vec3(cAr.w, cAg.w, cAb.w), vec3(1.0));
    gl_FragColor = vec4(min()") + colour + R"( * light, vec3(1.0)), 1.0);
}
)";
}

} // namespace

std::array<float, 33> SampleIrradiancePoint()
{
    std::array<float, 33> p{};
    for (int channel = 0; channel < 3; ++channel) {
        p[static_cast<std::size_t>(9 * channel)] = kAmbient;
        p[static_cast<std::size_t>(9 * channel + 1)] = kFromAbove;
    }
    // The brightest light comes from straight above, white.
    p[28] = 1.0f;
    for (std::size_t i = 30; i < 33; ++i)
        p[i] = 1.0f;
    return p;
}

std::array<float, 33> SampleOutagePoint()
{
    std::array<float, 33> p = SampleIrradiancePoint();
    for (std::size_t i = 0; i < 27; ++i)
        p[i] *= kOutageLight;
    for (std::size_t i = 30; i < 33; ++i)
        p[i] *= kOutageLight;
    return p;
}

std::string SampleIrradianceFile()
{
    LevelIrradianceFile file;
    file.defaultPoint = SampleIrradiancePoint();
    LevelIrradianceVolume volume;
    float const min[3] = {0, 0, 0}, max[3] = {kRoomSize * kRoomCount, kRoomHeight, kRoomSize};
    for (int a = 0; a < 3; ++a) {
        volume.min[a] = min[a];
        volume.max[a] = max[a];
    }
    volume.spacing = kRoomSize / 2;
    LevelIrradianceSet set;
    set.points.assign(static_cast<std::size_t>(levelPointsFor(volume)), SampleIrradiancePoint());
    LevelIrradianceSet outage;
    outage.points.assign(set.points.size(), SampleOutagePoint());
    volume.sets = {set, outage};
    file.volumes = {volume};
    std::vector<unsigned char> const bytes = writeLevelIrradianceFile(file);
    return {bytes.begin(), bytes.end()};
}

void AddLitCrate(lsdb::Database& d, lsdb::Node& room)
{
    using namespace lsdb::spec;
    EffectSpec spec{"sample_crate_fx", "sample_lit.vert", "sample_crate.frag", 0, {}, {}};
    char const* const vectors[6] = {"cAr", "cAg", "cAb", "cBr", "cBg", "cBb"};
    for (char const* name : vectors)
        spec.Params.push_back(FloatsParam(name, {0, 0, 0, 0}));
    spec.Params.push_back(FloatsParam("cC", {0, 0, 0}));
    for (std::uint32_t i = 0; i < 7; ++i)
        spec.Bindings.push_back(Bind(i < 6 ? vectors[i] : "cC", i, 0));
    d.Effects.push_back(MakeEffect(spec));
    d.Materials.push_back(lsdb::Material{"crate", {}, std::string("#sample_crate_fx"), static_cast<std::int32_t>(d.Effects.size()) - 1, {}});
    auto const& b = kCrateBox;
    d.Geometries.push_back({"crate", 0, BoxesMesh({{b[0], b[1], b[2], b[3], b[4], b[5]}})});
    lsdb::Node crate;
    crate.Id = "crate";
    crate.Name = crate.Id;
    crate.Instances = {lsdb::GeometryInstance("#crate", {static_cast<std::int32_t>(d.Materials.size()) - 1})};
    room.Children.push_back(crate);
}

void AddSoldierSkinMaterial(lsdb::Database& d)
{
    using namespace lsdb::spec;
    EffectSpec spec{"sample_soldier_skin_fx", "sample_flat.vert", "sample_soldier_skin.frag", NoCulling, {}, {}};
    char const* const ambient[3] = {"cAr", "cAg", "cAb"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        spec.Params.push_back(FloatsParam(ambient[i], {0, 0, 0, 0}));
        spec.Bindings.push_back(Bind(ambient[i], i, 0));
    }
    d.Effects.push_back(MakeEffect(spec));
    d.Materials.push_back(
        lsdb::Material{"soldier", {}, std::string("#sample_soldier_skin_fx"), static_cast<std::int32_t>(d.Effects.size()) - 1, {}});
}

lsdb::Database LightScene()
{
    lsdb::Database d;
    lsdb::Light lamp;
    lamp.Id = "lamp";
    lamp.Type = 1;  // a point light
    lamp.Color = {kLampColour[0], kLampColour[1], kLampColour[2], 255};
    d.Lights = {lamp};
    lsdb::Node node;
    node.Id = "lamp-node";
    node.Name = std::string("lamp");
    for (int a = 0; a < 3; ++a)
        node.Position[a] = kLampPosition[static_cast<std::size_t>(a)];
    lsdb::Instance light;
    light.Kind = 4;
    light.Url = std::string("#lamp");
    node.Instances = {light};
    lsdb::VisualScene scene;
    scene.Id = "s1_light";
    scene.Nodes = {node};
    d.VisualScenes = {scene};
    return d;
}

std::vector<std::pair<std::string, std::string>> LitShaders()
{
    return {{"data/shaders/sample_lit.vert", kLitVertex},
            {"data/shaders/sample_crate.frag", LitFragment(kCrateColour)},
            {"data/shaders/sample_soldier_skin.frag", SoldierSkinFragment(kSoldierColour)}};
}

} // namespace vntools::sample
