/*
 * Defines the full-screen post-processing programs and builds the effect database that uses them.
 * Single-pass effects come from a table of kinds and share Post.vert; the stages of the
 * down-sampled effects come from a second table and use Stage.vert with a second texture. Both
 * loops assemble an EffectSpec, put the fixed samplers first, derive the bindings from the
 * finished parameter list and call MakeEffect. Uniforms are bound under their parameters' names,
 * so a name in a table must match the GLSL spelling exactly. PostEffectShaders supplies the
 * sources under the paths the tables refer to.
 */
#include "vntools/LsdbPostEffects.h"

#include "vntools/LsdbEffectSpec.h"

#include <cstring>

namespace vntools::lsdb {

namespace {

using namespace spec;

const char* const Vertex = R"(attribute vec4 position;
attribute vec2 texcoord0;
uniform mat4 WorldViewProjection;
varying vec2 vUV;
void main() { vUV = texcoord0; gl_Position = WorldViewProjection * position; }
)";

// These pieces are macros because adjacent string literals join at compile time, which lets each
// program below stay a constant. The precision line comes first, as the float declarations after
// it depend on it.
#define POST_HEADER "precision highp float;\nuniform sampler2D texture0;\nvarying vec2 vUV;\n"
// The mean of the pixel and its four neighbours at (dx, 0) and (0, dy).
#define POST_CROSS                                                                                   \
    "vec4 cross5(vec2 d)\n{\n    return (texture2D(texture0, vUV) + texture2D(texture0, vUV + vec2(d.x, 0.0))" \
    " + texture2D(texture0, vUV - vec2(d.x, 0.0)) + texture2D(texture0, vUV + vec2(0.0, d.y))"       \
    " + texture2D(texture0, vUV - vec2(0.0, d.y))) * 0.2;\n}\n"
// Four samples stepping from the pixel away from (or, for a negative scale, towards) a centre.
#define POST_RADIAL                                                                                  \
    "vec4 radial(vec2 c, float s)\n{\n    vec2 d = (vUV - c) * s;\n    return (texture2D(texture0, vUV)" \
    " + texture2D(texture0, vUV + d) + texture2D(texture0, vUV + 2.0 * d) + texture2D(texture0, vUV + 3.0 * d))" \
    " * 0.25;\n}\n"

// Serves the "Null" and "Freeze" effects and several stages as well, so a change here reaches all
// of them.
const char* const CopyFragment = POST_HEADER "void main() { gl_FragColor = texture2D(texture0, vUV); }\n";
// Averages two samples on opposite sides of the pixel and leaves out the pixel itself, which
// doubles the image. With the default offsets the two copies lie 0.008 apart across and 0.01 apart
// down.
const char* const PhotoFragment = POST_HEADER R"(uniform float offsetX;
uniform float offsetY;
void main()
{
    vec2 o = vec2(offsetX, offsetY);
    gl_FragColor = 0.5 * (texture2D(texture0, vUV + o) + texture2D(texture0, vUV - o));
}
)";
// Only what exceeds the threshold is added: a blurred channel of 0.8 with threshold 0.5 and factor
// 1 adds 0.3, and one of 0.4 adds nothing because of the max. The alpha of the scene is kept.
const char* const BloomFragment = POST_HEADER POST_CROSS R"(uniform float blurOffsetX;
uniform float blurOffsetY;
uniform vec4 threshold;
uniform vec4 bloomFactor;
void main()
{
    vec4 c = texture2D(texture0, vUV);
    vec4 bright = max(cross5(vec2(blurOffsetX, blurOffsetY)) - threshold, 0.0);
    gl_FragColor = vec4(c.rgb + bright.rgb * bloomFactor.rgb, c.a);
}
)";
// The weights sum to 1 for any scale, so overall brightness holds. The default 0.2 gives the
// centre 1 - 0.8 = 0.2, the same as each neighbour; 0 is a plain copy, and above 0.25 the centre
// weight turns negative.
const char* const BlurFragment = POST_HEADER R"(uniform float blurOffsetX;
uniform float blurOffsetY;
uniform float scale;
void main()
{
    vec2 dx = vec2(blurOffsetX, 0.0);
    vec2 dy = vec2(0.0, blurOffsetY);
    vec4 around = texture2D(texture0, vUV + dx) + texture2D(texture0, vUV - dx) + texture2D(texture0, vUV + dy)
                  + texture2D(texture0, vUV - dy);
    gl_FragColor = texture2D(texture0, vUV) * (1.0 - 4.0 * scale) + around * scale;
}
)";
// Averages alpha along with colour, which matters for "DOFBlur", since that effect blends by the
// resulting alpha.
const char* const CrossFragment = POST_HEADER POST_CROSS R"(uniform float blurOffsetX;
uniform float blurOffsetY;
void main() { gl_FragColor = cross5(vec2(blurOffsetX, blurOffsetY)); }
)";
// A 3 x 3 kernel: weight0 is the row below, weight1 the pixel's row, weight2 the row above.
const char* const FilterFragment = POST_HEADER R"(uniform float offsetX;
uniform float offsetY;
uniform float offset;
uniform vec3 weight0;
uniform vec3 weight1;
uniform vec3 weight2;
vec3 row(float y, vec3 w)
{
    return texture2D(texture0, vUV + vec2(-offsetX, y)).rgb * w.x + texture2D(texture0, vUV + vec2(0.0, y)).rgb * w.y
           + texture2D(texture0, vUV + vec2(offsetX, y)).rgb * w.z;
}
void main()
{
    vec3 sum = row(-offsetY, weight0) + row(0.0, weight1) + row(offsetY, weight2);
    gl_FragColor = vec4(sum + vec3(offset), 1.0);
}
)";
// Here threshold is the share of white: 0 leaves the scene as it is and 1 gives full white. At
// 0.25 a channel of 0.4 becomes 0.4 * 0.75 + 0.25 = 0.55.
const char* const FlashFragment = POST_HEADER R"(uniform float threshold;
void main()
{
    vec4 c = texture2D(texture0, vUV);
    gl_FragColor = vec4(mix(c.rgb, vec3(1.0), threshold), c.a);
}
)";
// Maps the red and green of texture1 from 0..1 to -1..1, so 0.5 means no shift. With the default
// scale of -0.25 a sample moves by at most 0.25 * 0.1 = 0.025 of the image on each axis.
const char* const LensFragment = POST_HEADER R"(uniform sampler2D texture1;
uniform float scale;
uniform float uvScale;
uniform float offsetX;
uniform float offsetY;
void main()
{
    vec2 n = texture2D(texture1, vUV * uvScale + vec2(offsetX, offsetY)).xy * 2.0 - 1.0;
    gl_FragColor = texture2D(texture0, vUV + n * scale * 0.1);
}
)";
// The field is a normal-map-like image; (127, 127) moves nothing.
const char* const DistortionFragment = POST_HEADER R"(uniform sampler2D texture1;
uniform float scale;
void main()
{
    vec2 d = texture2D(texture1, vUV).xy - vec2(127.0 / 255.0);
    gl_FragColor = texture2D(texture0, vUV + d * scale);
}
)";
// The blur grows with the distance of the stored depth from focus, on both sides of it. With the
// defaults a depth of 0.7 gives k = 0.3, so the result is 70 percent sharp and 30 percent blurred;
// the clamp stops mix from going past either image.
const char* const DepthOfFieldFragment = POST_HEADER POST_CROSS R"(uniform sampler2D depthTexture;
uniform float scale;
uniform float focus;
uniform float blurOffsetX;
uniform float blurOffsetY;
void main()
{
    float k = clamp(abs(texture2D(depthTexture, vUV).r - focus) * scale, 0.0, 1.0);
    gl_FragColor = mix(texture2D(texture0, vUV), cross5(vec2(blurOffsetX, blurOffsetY)), k);
}
)";
// With centre 0.5 and scale -0.01, a pixel at x = 0.9 has a step of -0.004 and reads 0.9, 0.896,
// 0.892 and 0.888. The step shrinks to nothing at the centre, which therefore stays sharp.
const char* const RadialBlurFragment = POST_HEADER POST_RADIAL R"(uniform vec2 center;
uniform float scale;
void main() { gl_FragColor = radial(center, scale); }
)";
// Sharp within circleRayIn, fully blurred beyond circleRayOut and eased in between: with the
// defaults 0.1 and 0.3, a distance of 0.2 gives k = 0.5. circleRayIn must be the smaller, as GLSL
// leaves smoothstep undefined otherwise. Distances are in texture coordinates, so the circle
// becomes an ellipse on an image that is not square.
const char* const RadialCircleBlurFragment = POST_HEADER POST_RADIAL R"(uniform vec2 center;
uniform float scale;
uniform float circleRayIn;
uniform float circleRayOut;
void main()
{
    float k = smoothstep(circleRayIn, circleRayOut, distance(vUV, center));
    gl_FragColor = mix(texture2D(texture0, vUV), radial(center, scale), k);
}
)";
// Blurs first, then fades towards grey, then multiplies and last adds. The order counts: the added
// colour is not scaled by multiplyColor, so black comes out as exactly additiveColor.
const char* const MenuBackgroundFragment = POST_HEADER POST_RADIAL R"(uniform vec2 center;
uniform float scale;
uniform float desaturation;
uniform vec3 additiveColor;
uniform vec3 multiplyColor;
void main()
{
    vec4 c = radial(center, scale);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(c.rgb, vec3(grey), desaturation) * multiplyColor + additiveColor, c.a);
}
)";
// Three equal samples along one line through the pixel; zero offsets give a plain copy.
const char* const MotionBlurFragment = POST_HEADER R"(uniform float blurOffsetX;
uniform float blurOffsetY;
void main()
{
    vec2 o = vec2(blurOffsetX, blurOffsetY);
    gl_FragColor = (texture2D(texture0, vUV - o) + texture2D(texture0, vUV) + texture2D(texture0, vUV + o)) / 3.0;
}
)";
// A scale of 0 keeps the colours and 1, the default, leaves only brightness. The weights sum to 1,
// so greys and white pass unchanged.
const char* const DesaturateFragment = POST_HEADER R"(uniform float scale;
void main()
{
    vec4 c = texture2D(texture0, vUV);
    gl_FragColor = vec4(mix(c.rgb, vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), scale), c.a);
}
)";

// Stages of the down-sampled effects: a second coordinate set reads the down-sampled image.
const char* const StageVertex = R"(attribute vec4 position;
attribute vec2 texcoord0;
attribute vec2 texcoord1;
uniform mat4 WorldViewProjection;
varying vec2 vUV;
varying vec2 vUV1;
void main() { vUV = texcoord0; vUV1 = texcoord1; gl_Position = WorldViewProjection * position; }
)";
// Extends POST_HEADER, so stage programs still start with the precision line. The macros expand
// where they are used, which is why the #undef lines can only follow the last program.
#define STAGE_HEADER POST_HEADER "uniform sampler2D texture1;\nvarying vec2 vUV1;\n"
// Samples texture1 with the first coordinate set, while the combining stages below read it through
// vUV1.
const char* const StageSecondFragment = STAGE_HEADER "void main() { gl_FragColor = texture2D(texture1, vUV); }\n";
// Thermal vision: the scene's brightness with its blurred copy, as heat; dual-screen devices add
// scan lines that move with the random value.
#define INFRA_BODY                                                                                   \
    "uniform float random;\nuniform float infraLinesFactor;\nfloat heat()\n{\n"                        \
    "    vec3 c = 0.5 * (texture2D(texture0, vUV).rgb + texture2D(texture1, vUV1).rgb);\n"              \
    "    return dot(c, vec3(0.299, 0.587, 0.114)) + infraLinesFactor * 0.1 * sin(gl_FragCoord.y + random);\n}\n"
// The result is grey and opaque. With infraLinesFactor at its default of 0 the sine term drops
// out; at 1 it shifts the brightness by at most 0.1 either way.
const char* const InfraFragment = STAGE_HEADER INFRA_BODY "void main() { gl_FragColor = vec4(vec3(heat()), 1.0); }\n";
// Shares heat() with the normal version and flips only the result: 0.3 becomes 0.7.
const char* const InfraInvertedFragment =
    STAGE_HEADER INFRA_BODY "void main() { gl_FragColor = vec4(vec3(1.0 - heat()), 1.0); }\n";
// The flash of a nuke: the scene washes out towards its brightened blur.
const char* const NukeFragment = STAGE_HEADER R"(uniform float effectFactor;
void main()
{
    vec4 c = texture2D(texture0, vUV);
    gl_FragColor = vec4(mix(c.rgb, texture2D(texture1, vUV1).rgb * 0.5 + 0.5, effectFactor), c.a);
}
)";
// The cut-off is fixed at 0.5 here, unlike in the single-pass bloom. A blurred channel of 0.8 adds
// 0.3 * bloomFactor.
const char* const BloomStageFragment = STAGE_HEADER R"(uniform float bloomFactor;
void main()
{
    vec4 c = texture2D(texture0, vUV);
    gl_FragColor = vec4(c.rgb + max(texture2D(texture1, vUV1).rgb - 0.5, 0.0) * bloomFactor, c.a);
}
)";

#undef INFRA_BODY
#undef STAGE_HEADER
#undef POST_HEADER
#undef POST_CROSS
#undef POST_RADIAL

// One row of the single-pass table. Fragment is a path listed in PostEffectShaders, not GLSL
// source.
struct Kind {
    const char* Name;
    const char* Fragment;
    std::vector<Param> Params; // after "texture0"
};

} // namespace

// Pairs of relative path and source text. The tables in PostEffectsDatabase repeat these paths as
// plain strings, so a renamed file has to be changed in both places.
std::vector<std::pair<std::string, std::string>> PostEffectShaders()
{
    return {
        {"PostEffect/Post.vert", Vertex},
        {"PostEffect/Copy.frag", CopyFragment},
        {"PostEffect/Photo.frag", PhotoFragment},
        {"PostEffect/Bloom.frag", BloomFragment},
        {"PostEffect/Blur.frag", BlurFragment},
        {"PostEffect/Cross.frag", CrossFragment},
        {"PostEffect/Filter.frag", FilterFragment},
        {"PostEffect/Flash.frag", FlashFragment},
        {"PostEffect/Lens.frag", LensFragment},
        {"PostEffect/Distortion.frag", DistortionFragment},
        {"PostEffect/DepthOfField.frag", DepthOfFieldFragment},
        {"PostEffect/RadialBlur.frag", RadialBlurFragment},
        {"PostEffect/RadialCircleBlur.frag", RadialCircleBlurFragment},
        {"PostEffect/MenuBackground.frag", MenuBackgroundFragment},
        {"PostEffect/MotionBlur.frag", MotionBlurFragment},
        {"PostEffect/Desaturate.frag", DesaturateFragment},
        {"PostEffect/Stage.vert", StageVertex},
        {"PostEffect/StageSecond.frag", StageSecondFragment},
        {"PostEffect/Infra.frag", InfraFragment},
        {"PostEffect/InfraInverted.frag", InfraInvertedFragment},
        {"PostEffect/Nuke.frag", NukeFragment},
        {"PostEffect/BloomStage.frag", BloomStageFragment},
    };
}

// Emits one effect per table row in table order, the single-pass kinds first and the stages after
// them. The numbers in the tables are the defaults stored with the parameters.
Database PostEffectsDatabase()
{
    const std::vector<Param> blurOffsets = {FloatsParam("blurOffsetX", {0.002f}), FloatsParam("blurOffsetY", {0.0025f})};
    // Takes the first list by value and returns the extended copy, so the shared blurOffsets stays
    // as it was. The first list's parameters come first, and that order becomes their indices.
    auto with = [](std::vector<Param> a, std::vector<Param> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Row order within a parameter list sets the indices after texture0: in "DepthOfField"
    // depthTexture is 1, scale 2, focus 3 and the blur offsets 4 and 5. The number of values also
    // picks the type, so it must match the uniform, as three values do for a vec3. The "Filter"
    // defaults weigh only the middle pixel by 1 and so reproduce the image.
    const std::vector<Kind> kinds = {
        {"Null", "PostEffect/Copy.frag", {}},
        {"Freeze", "PostEffect/Copy.frag", {}},
        {"Photo", "PostEffect/Photo.frag", {FloatsParam("offsetX", {0.004f}), FloatsParam("offsetY", {0.005f})}},
        {"Bloom", "PostEffect/Bloom.frag",
         with(blurOffsets, {FloatsParam("threshold", {0.5f, 0.5f, 0.5f, 0.0f}), FloatsParam("bloomFactor", {1, 1, 1, 1})})},
        {"Blur", "PostEffect/Blur.frag", with(blurOffsets, {FloatsParam("scale", {0.2f})})},
        {"DOFBlur", "PostEffect/Cross.frag", blurOffsets},
        {"Filter", "PostEffect/Filter.frag",
         {FloatsParam("offsetX", {0.008f}), FloatsParam("offsetY", {0.01f}), FloatsParam("offset", {0.0f}),
          FloatsParam("weight0", {0, 0, 0}), FloatsParam("weight1", {0, 1, 0}), FloatsParam("weight2", {0, 0, 0})}},
        {"Flash", "PostEffect/Flash.frag", {FloatsParam("threshold", {0.0f})}},
        {"Lens", "PostEffect/Lens.frag",
         {SamplerParam("texture1"), FloatsParam("scale", {-0.25f}), FloatsParam("uvScale", {1.0f}),
          FloatsParam("offsetX", {0.03125f}), FloatsParam("offsetY", {0.1875f})}},
        {"Distortion", "PostEffect/Distortion.frag", {SamplerParam("texture1"), FloatsParam("scale", {-0.25f})}},
        {"DepthOfField", "PostEffect/DepthOfField.frag",
         with({SamplerParam("depthTexture"), FloatsParam("scale", {1.0f}), FloatsParam("focus", {1.0f})}, blurOffsets)},
        {"RadialBlur", "PostEffect/RadialBlur.frag", {FloatsParam("center", {0.5f, 0.5f}), FloatsParam("scale", {-0.01f})}},
        {"RadialCircleBlur", "PostEffect/RadialCircleBlur.frag",
         {FloatsParam("center", {0.5f, 0.5f}), FloatsParam("scale", {-0.01f}), FloatsParam("circleRayIn", {0.1f}),
          FloatsParam("circleRayOut", {0.3f})}},
        {"MenuBackground", "PostEffect/MenuBackground.frag",
         {FloatsParam("center", {0.25f, 0.3f}), FloatsParam("scale", {-0.004f}), FloatsParam("desaturation", {0.51f}),
          FloatsParam("additiveColor", {0.047f, 0.031f, 0.074f}), FloatsParam("multiplyColor", {1.473f, 1.195f, 0.933f})}},
        {"MotionBlur", "PostEffect/MotionBlur.frag", {FloatsParam("blurOffsetX", {0.001f}), FloatsParam("blurOffsetY", {0.0015f})}},
        {"Desaturate", "PostEffect/Desaturate.frag", {FloatsParam("scale", {1.0f})}},
    };
    Database db;
    for (const Kind& kind : kinds) {
        // The depth of field's blur lays the overlay, drawn over a clear of alpha 0, over the
        // scene: it blends by the overlay's alpha.
        unsigned const blend = std::strcmp(kind.Name, "DOFBlur") == 0 ? Blend : 0u;
        EffectSpec spec{kind.Name, "PostEffect/Post.vert", kind.Fragment, NoDepth | NoCulling | blend, {}, {}};
        // Goes in before the row's own parameters, which makes texture0 index 0 in each of these
        // effects.
        spec.Params.push_back(SamplerParam("texture0"));
        spec.Params.insert(spec.Params.end(), kind.Params.begin(), kind.Params.end());
        // Uniforms carry the parameters' names.
        for (std::size_t i = 0; i < spec.Params.size(); ++i) {
            const Param& p = spec.Params[i];
            // Type 13 is the 2D sampler set by SamplerParam. A cube sampler has type 15 and would
            // be bound as a plain uniform, so a table using one needs this test widened.
            const bool sampler = p.Type == 13;
            spec.Bindings.push_back(
                Bind(p.Name.c_str(), static_cast<std::uint32_t>(i), sampler ? static_cast<std::uint16_t>(TextureType) : 0));
        }
        db.Effects.push_back(MakeEffect(spec));
    }

    // The stages of the down-sampled effects.
    struct Stage {
        const char* Name;
        const char* Fragment;
        std::vector<Param> Params; // after "texture0" and "texture1"
        const char* Inverted;      // fragment of an "Inverted" technique, or null
    };
    // Rows with the same fragment and parameters differ only in name. InfraStage3 is the one row
    // with an inverted fragment, so it alone gains extra techniques below.
    const std::vector<Stage> stages = {
        {"DecimatedStage1", "PostEffect/Copy.frag", {}, nullptr},
        {"DecimatedStage2", "PostEffect/StageSecond.frag", {}, nullptr},
        {"InfraStage3", "PostEffect/Infra.frag", {FloatsParam("random", {0}), FloatsParam("infraLinesFactor", {0})},
         "PostEffect/InfraInverted.frag"},
        {"NukeStage3", "PostEffect/Nuke.frag", {FloatsParam("effectFactor", {0})}, nullptr},
        {"BloomStage1", "PostEffect/Copy.frag", {}, nullptr},
        {"BloomStage2", "PostEffect/StageSecond.frag", {}, nullptr},
        {"BloomStage3", "PostEffect/BloomStage.frag", {FloatsParam("bloomFactor", {1})}, nullptr},
        {"DepthStage1", "PostEffect/Copy.frag", {}, nullptr},
        {"DepthStage2", "PostEffect/StageSecond.frag", {}, nullptr},
        {"DepthStage3", "PostEffect/Copy.frag", {}, nullptr},
        {"DepthStageDepth1", "PostEffect/Copy.frag", {}, nullptr},
        {"DepthStageDepth2", "PostEffect/StageSecond.frag", {}, nullptr},
    };
    for (const Stage& stage : stages) {
        EffectSpec spec{stage.Name, "PostEffect/Stage.vert", stage.Fragment, NoDepth | NoCulling, {}, {}};
        // The two samplers hold positions 0 and 1 in each stage, so a stage's own parameters start
        // at 2: random is 2 and infraLinesFactor 3.
        spec.Params = {SamplerParam("texture0"), SamplerParam("texture1")};
        spec.Params.insert(spec.Params.end(), stage.Params.begin(), stage.Params.end());
        // Runs after the list is complete, because each binding stores the final position of its
        // parameter.
        for (std::size_t i = 0; i < spec.Params.size(); ++i) {
            const bool sampler = spec.Params[i].Type == 13;
            spec.Bindings.push_back(Bind(spec.Params[i].Name.c_str(), static_cast<std::uint32_t>(i),
                                         sampler ? static_cast<std::uint16_t>(TextureType) : 0));
        }
        Effect effect = MakeEffect(spec);
        if (stage.Inverted)
            for (Profile& profile : effect.Profiles) {
                // Techniques[0] is read next, which needs at least one technique.
                if (profile.Techniques.empty())
                    continue;
                // The low-quality techniques are the same programs under the names the
                // quality setting looks for.
                Technique normal = profile.Techniques[0];
                // Works on copies, not references: the push_back calls below may reallocate
                // Techniques and leave a reference to its first element dangling.
                Technique inverted = normal;
                // Profile 0 has no fragment program and must stay without one, so there the
                // inverted technique equals the normal one.
                if (inverted.Passes[0].FragmentProgram)
                    inverted.Passes[0].FragmentProgram = std::string(stage.Inverted);
                // The strstr test picks the inverted copy for "Inverted" and "Low_Inverted" and
                // the normal one for "Low". Together with the "Default" technique from MakeEffect
                // the profile ends up with four.
                for (const char* name : {"Inverted", "Low", "Low_Inverted"}) {
                    Technique t = std::strstr(name, "Inverted") ? inverted : normal;
                    t.Name = name;
                    profile.Techniques.push_back(t);
                }
            }
        db.Effects.push_back(effect);
    }
    return db;
}

} // namespace vntools::lsdb
