/*
 * Builds the stock effect database and its GLSL ES programs in memory and writes both under a
 * folder. The helpers in spec turn a compact EffectSpec into a full Effect with two profiles:
 * profile 0 carries no programs and no bindings, profile 1 carries both. A binding finds its
 * parameter by position in the effect's parameter list, so the order of that list matters more
 * than the names. Programs are linked by path: a path used in the database has to appear in
 * DefaultEffectShaders too. WriteDefaultEffects writes the database, then the shaders, then hands
 * the same folder to WriteFlashEffects.
 */
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbEffectSpec.h"
#include "vntools/LsdbFlashEffects.h"

#include "vntools/FileIo.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vntools::lsdb {

namespace spec {

// Stored render-state bits of a pass.
constexpr std::uint32_t BlendEnable = 1u << 19;
constexpr std::uint32_t CullEnable = 1u << 20;
constexpr std::uint32_t DepthTest = 1u << 22;
constexpr std::uint32_t DepthWrite = 1u << 23;
// A two-bit value rather than a single flag: it sets bits 12 and 13 together.
constexpr std::uint32_t DepthLessEqual = 3u << 12;

// Depth and culling are on unless a flag takes them away, while blending is off unless a flag asks
// for it. With flags 0 the bits added to States1 are 0xD03000: depth test, depth write, the
// comparison and culling.
RenderStates States(unsigned flags)
{
    RenderStates s;
    // One byte holds both factors, the source in the low four bits and the destination in the high
    // four. Blend gives 4 | 5 << 4 = 0x54, Additive gives 0x11 and an opaque pass 0x01. Additive
    // is tested first, so it wins when both flags are set.
    s.BlendFactors = static_cast<std::uint8_t>((flags & Additive) ? (1 | 1 << 4) : (flags & Blend) ? (4 | 5 << 4)
                                                                                                   : (1 | 0 << 4));
    // The factors are stored for opaque passes too; this bit alone marks the pass as blended.
    if (flags & (Blend | Additive))
        s.States1 |= BlendEnable;
    if (!(flags & NoDepth))
        s.States1 |= DepthTest | DepthWrite | DepthLessEqual;
    if (!(flags & NoCulling))
        s.States1 |= CullEnable;
    return s;
}

// Parameter values are kept as 32-bit words, so the float's bits are copied, not its value
// converted: 1.0f becomes 0x3F800000. The memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
std::uint32_t FloatWord(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The parameter argument is the position in the effect's NewParams, and symbol is the uniform's
// name in the GLSL source. Callers pass TextureType as fixedType for samplers and 0 for plain
// uniforms.
Binding Bind(const char* symbol, std::uint32_t parameter, std::uint16_t fixedType)
{
    Binding b;
    b.Symbol = std::string(symbol);
    b.ShaderParameterType = fixedType;
    b.Index = parameter;
    return b;
}

// Values and Count keep their defaults here, unlike in the numeric builders below.
Param SamplerParam(const char* name)
{
    Param p;
    p.Name = name;
    p.Type = 13; // sampler2D
    p.ShaderParameterType = TextureType;
    p.SamplerImages = {-1};
    return p;
}

// Only the type differs from a 2D sampler, so the image entry and the texture type stay in step
// with SamplerParam.
Param CubeSamplerParam(const char* name)
{
    Param p = SamplerParam(name);
    p.Type = 15; // samplerCube
    return p;
}

Param Float4Param(const char* name, float x, float y, float z, float w)
{
    Param p;
    p.Name = name;
    p.Type = 7; // float4
    p.Values = {FloatWord(x), FloatWord(y), FloatWord(z), FloatWord(w)};
    // Counts whole float4 elements, not the four words in Values.
    p.Count = 1;
    return p;
}

Param FloatsParam(const char* name, std::initializer_list<float> values)
{
    Param p;
    p.Name = name;
    // The type code follows from the number of values: one gives 4, three give 6 and four give 7,
    // the code Float4Param uses. The list must hold one to four values, since any other length
    // lands on a code outside the float types.
    p.Type = 3 + static_cast<std::int32_t>(values.size()); // float .. float4
    for (float v : values)
        p.Values.push_back(FloatWord(v));
    p.Count = 1;
    return p;
}

// Gives the same result as FloatsParam with a single value.
Param FloatParam(const char* name, float x)
{
    Param p;
    p.Name = name;
    p.Type = 4;
    p.Values = {FloatWord(x)};
    p.Count = 1;
    return p;
}

// Both profiles get the same states, the same parameters and one technique named "Default" with
// one pass. Id and Name are both taken from the spec's name.
Effect MakeEffect(const EffectSpec& spec)
{
    Effect e;
    e.Id = spec.Name;
    e.Name = std::string(spec.Name);
    for (int profile = 0; profile < 2; ++profile) {
        Pass pass;
        if (profile == 1) {
            pass.VertexProgram = std::string(spec.Vertex);
            pass.FragmentProgram = std::string(spec.Fragment);
        }
        pass.States = States(spec.Flags);
        // Null programs have no inputs to bind.
        if (profile == 1)
            pass.Bindings = spec.Bindings;
        Technique t;
        t.Name = "Default";
        t.Passes.push_back(pass);
        e.Profiles[profile].Techniques.push_back(t);
        // Given to both profiles, so a parameter has the same index whichever profile is in use.
        e.Profiles[profile].NewParams = spec.Params;
    }
    return e;
}

} // namespace spec

namespace {

using namespace spec;

// The effects built here do not list WorldViewProjection or the vertex attributes in their
// Bindings, which cover effect parameters only. Renaming one of them therefore shows no mismatch
// in this code.
const char* const ColorVertex = R"(attribute vec4 position;
attribute vec4 color;
uniform mat4 WorldViewProjection;
varying vec4 vColor;
void main() { vColor = color; gl_Position = WorldViewProjection * position; }
)";
const char* const ColorFragment = R"(precision mediump float;
varying vec4 vColor;
void main() { gl_FragColor = vColor; }
)";
// The default of (1, 1, 1, 1) set in DefaultEffectsDatabase leaves the vertex colour unchanged.
const char* const MaterialColorFragment = R"(precision mediump float;
uniform vec4 materialColor;
varying vec4 vColor;
void main() { gl_FragColor = vColor * materialColor; }
)";
const char* const TexturedVertex = R"(attribute vec4 position;
attribute vec4 color;
attribute vec2 texcoord0;
uniform mat4 WorldViewProjection;
varying vec4 vColor;
varying vec2 vUV;
void main() { vColor = color; vUV = texcoord0; gl_Position = WorldViewProjection * position; }
)";
const char* const TexturedFragment = R"(precision mediump float;
uniform sampler2D texture;
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(texture, vUV) * vColor; }
)";
// The texture gives coverage only: glyphs and masks tinted by the vertex colour.
const char* const TextureAlphaFragment = R"(precision mediump float;
uniform sampler2D texture;
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_FragColor = vec4(vColor.rgb, vColor.a * texture2D(texture, vUV).a); }
)";
// Scales all four channels, so a filter alpha of 0.5 also halves the coverage of a blended draw.
const char* const ColorFilterFragment = R"(precision mediump float;
uniform sampler2D texture;
uniform vec4 colorFilter;
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(texture, vUV) * vColor * colorFilter; }
)";
// The untransformed position serves as the lookup direction, so the mesh has to surround its own
// origin. The direction needs no normalising, because a cube lookup ignores its length.
const char* const CubeVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
varying vec3 vDirection;
void main() { vDirection = position.xyz; gl_Position = WorldViewProjection * position; }
)";
const char* const CubeFragment = R"(precision mediump float;
uniform samplerCube cubeMap;
varying vec3 vDirection;
void main() { gl_FragColor = textureCube(cubeMap, vDirection); }
)";
const char* const MultiVertex = R"(attribute vec4 position;
attribute vec4 color;
attribute vec2 texcoord0;
attribute vec2 texcoord1;
uniform mat4 WorldViewProjection;
varying vec4 vColor;
varying vec2 vUV0;
varying vec2 vUV1;
void main() { vColor = color; vUV0 = texcoord0; vUV1 = texcoord1; gl_Position = WorldViewProjection * position; }
)";
// Alpha is multiplied as well: two texels of alpha 0.5 under an opaque vertex colour give 0.25.
const char* const MultiFragment = R"(precision mediump float;
uniform sampler2D texture0;
uniform sampler2D texture1;
varying vec4 vColor;
varying vec2 vUV0;
varying vec2 vUV1;
void main() { gl_FragColor = texture2D(texture0, vUV0) * texture2D(texture1, vUV1) * vColor; }
)";
// Positions are already in clip space.
const char* const LerpVertex = R"(attribute vec4 position;
attribute vec2 texcoord0;
varying vec2 vUV;
void main() { vUV = texcoord0; gl_Position = position; }
)";
// A lerp of 0 shows texture0 alone, which is the default, and 1 shows texture1 alone.
const char* const LerpFragment = R"(precision mediump float;
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform float lerp;
varying vec2 vUV;
void main() { gl_FragColor = mix(texture2D(texture0, vUV), texture2D(texture1, vUV), lerp); }
)";
// One point outside the view: the draw binds the texture, which uploads it, and shows nothing.
const char* const CommitVertex = R"(attribute vec4 position;
void main() { gl_PointSize = 1.0; gl_Position = vec4(2.0, 2.0, 2.0, 1.0) + 0.0 * position; }
)";
// The sampler has to be read: a GLSL compiler may drop an unused uniform, and the binding would
// then have nothing to attach to. The 0.0 * position term in CommitVertex keeps the attribute in
// use in the same way.
const char* const CommitFragment = R"(precision mediump float;
uniform sampler2D texture2d;
void main() { gl_FragColor = texture2D(texture2d, vec2(0.5, 0.5)); }
)";
// The fixed direction points at the +X face; a zero vector would select no face.
const char* const CommitCubeFragment = R"(precision mediump float;
uniform samplerCube commitCube;
void main() { gl_FragColor = textureCube(commitCube, vec3(1.0, 0.0, 0.0)); }
)";

} // namespace

using namespace spec;

// Each pair is a path relative to the output folder and the source text. The DefaultEffects prefix
// is the one directory WriteDefaultEffects creates for them, so a path with another prefix would
// need its directory made first.
std::vector<std::pair<std::string, std::string>> DefaultEffectShaders()
{
    return {
        {"DefaultEffects/Color.vert", ColorVertex},
        {"DefaultEffects/Color.frag", ColorFragment},
        {"DefaultEffects/MaterialColor.frag", MaterialColorFragment},
        {"DefaultEffects/Textured.vert", TexturedVertex},
        {"DefaultEffects/Textured.frag", TexturedFragment},
        {"DefaultEffects/TextureAlpha.frag", TextureAlphaFragment},
        {"DefaultEffects/ColorFilter.frag", ColorFilterFragment},
        {"DefaultEffects/Cube.vert", CubeVertex},
        {"DefaultEffects/Cube.frag", CubeFragment},
        {"DefaultEffects/Multi.vert", MultiVertex},
        {"DefaultEffects/Multi.frag", MultiFragment},
        {"DefaultEffects/Lerp.vert", LerpVertex},
        {"DefaultEffects/Lerp.frag", LerpFragment},
        {"DefaultEffects/Commit.vert", CommitVertex},
        {"DefaultEffects/Commit.frag", CommitFragment},
        {"DefaultEffects/CommitCube.frag", CommitCubeFragment},
    };
}

Database DefaultEffectsDatabase()
{
    const char* const cv = "DefaultEffects/Color.vert";
    const char* const cf = "DefaultEffects/Color.frag";
    const char* const tv = "DefaultEffects/Textured.vert";
    const char* const tf = "DefaultEffects/Textured.frag";
    // Shared by the plain textured effects: the parameter "Texture" sits at index 0 and feeds the
    // uniform "texture". The two names differ in case, and only the index ties them together.
    const std::vector<Param> texture = {SamplerParam("Texture")};
    const std::vector<Binding> bindTexture = {Bind("texture", 0, TextureType)};
    // The last two fields must agree by position. In the colour filter effect ColorFilter is the
    // second parameter, hence Bind("colorFilter", 1, 0). Each entry with NoDepth also sets
    // NoCulling, whether or not its name says so.
    const std::vector<EffectSpec> specs = {
        {"Unlit Non Textured", cv, cf, 0, {}, {}},
        {"Unlit Non Textured Blend", cv, cf, Blend, {}, {}},
        {"Unlit Non Textured Blend Material Color", cv, "DefaultEffects/MaterialColor.frag", Blend,
         {Float4Param("MaterialColor", 1, 1, 1, 1)}, {Bind("materialColor", 0, 0)}},
        {"Unlit Non Textured No Depth", cv, cf, NoDepth | NoCulling, {}, {}},
        {"Unlit Non Textured Blend No Depth", cv, cf, Blend | NoDepth | NoCulling, {}, {}},
        {"Unlit Textured", tv, tf, 0, texture, bindTexture},
        {"Unlit Textured Blend", tv, tf, Blend, texture, bindTexture},
        {"Unlit Textured Blend No Depth", tv, tf, Blend | NoDepth | NoCulling, texture, bindTexture},
        {"Unlit Textured Additive Blend No Depth No Culling", tv, tf, Additive | NoDepth | NoCulling, texture,
         bindTexture},
        {"Unlit Textured Blend Texture Alpha No Culling", tv, "DefaultEffects/TextureAlpha.frag", Blend | NoCulling,
         texture, bindTexture},
        {"Unlit Textured Blend Texture Alpha No Culling No Depth", tv, "DefaultEffects/TextureAlpha.frag",
         Blend | NoCulling | NoDepth, texture, bindTexture},
        {"Unlit Textured No Depth", tv, tf, NoDepth | NoCulling, texture, bindTexture},
        {"Unlit Cube Map No Depth", "DefaultEffects/Cube.vert", "DefaultEffects/Cube.frag", NoDepth | NoCulling,
         {CubeSamplerParam("Texture")}, {Bind("cubeMap", 0, TextureType)}},
        {"Unlit Textured Blend Color Filter", tv, "DefaultEffects/ColorFilter.frag", Blend,
         {SamplerParam("Texture"), Float4Param("ColorFilter", 1, 1, 1, 1)},
         {Bind("texture", 0, TextureType), Bind("colorFilter", 1, 0)}},
        {"Unlit Multi Textured Blend", "DefaultEffects/Multi.vert", "DefaultEffects/Multi.frag", Blend,
         {SamplerParam("Texture0"), SamplerParam("Texture1")},
         {Bind("texture0", 0, TextureType), Bind("texture1", 1, TextureType)}},
        {"Unlit Two Texture Lerp No Matrices", "DefaultEffects/Lerp.vert", "DefaultEffects/Lerp.frag",
         NoDepth | NoCulling, {SamplerParam("Texture0"), SamplerParam("Texture1"), FloatParam("Lerp", 0)},
         {Bind("texture0", 0, TextureType), Bind("texture1", 1, TextureType), Bind("lerp", 2, 0)}},
    };
    Database db;
    for (const EffectSpec& spec : specs)
        db.Effects.push_back(MakeEffect(spec));

    // Techniques by texture type (1D, 2D, 3D, cube, rectangle); the device has 2D and cube
    // textures only, the others draw with the 2D program and commit nothing.
    Effect commit;
    commit.Id = "Force Commit Texture";
    commit.Name = commit.Id;
    // The order is tied to the t == 3 test below, which picks out the cube technique.
    const char* const techniqueNames[5] = {"texture1d", "texture2d", "texture3d", "textureCube", "textureRect"};
    for (int profile = 0; profile < 2; ++profile) {
        Profile& p = commit.Profiles[profile];
        // The 2D sampler is parameter 0 and the cube sampler parameter 1, the indices the bindings
        // below use. Both are declared for each technique, although a pass binds just one.
        p.NewParams = {SamplerParam("texture2d"), CubeSamplerParam("textureCube")};
        for (int t = 0; t < 5; ++t) {
            Pass pass;
            const bool cube = t == 3;
            if (profile == 1) {
                pass.VertexProgram = std::string("DefaultEffects/Commit.vert");
                pass.FragmentProgram =
                    std::string(cube ? "DefaultEffects/CommitCube.frag" : "DefaultEffects/Commit.frag");
            }
            pass.States = States(NoDepth | NoCulling);
            if (profile == 1)
                pass.Bindings = {cube ? Bind("commitCube", 1, TextureType) : Bind("texture2d", 0, TextureType)};
            Technique technique;
            technique.Name = techniqueNames[t];
            technique.Passes.push_back(pass);
            p.Techniques.push_back(technique);
        }
    }
    db.Effects.push_back(commit);
    return db;
}

// Stops at the first write that fails and returns false; files already written stay in place.
bool WriteDefaultEffects(const std::string& folder)
{
    // The error_code overload reports a failure here instead of throwing filesystem_error, and a
    // directory that already exists is no error. The result of the function rests on the writes
    // that follow.
    std::error_code error;
    std::filesystem::create_directories(folder + "/DefaultEffects", error);
    if (!WriteWholeFile(folder + "/" + DefaultEffectsFileName, WriteDatabase(DefaultEffectsDatabase())))
        return false;
    for (const auto& [name, source] : DefaultEffectShaders())
        if (!WriteWholeFile(folder + "/" + name, source))
            return false;
    return WriteFlashEffects(folder);
}

} // namespace vntools::lsdb
