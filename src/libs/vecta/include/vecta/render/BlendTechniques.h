#pragma once
// The techniques of the Flash effect ("_1_-_Default-fx" of "vecta_effects.lsdb"): the program
// and blending of each, the parameters they read and the technique each blend mode draws with.
// Only data, so that the renderer compiles it and the project's effect writer writes the effect
// file from it, and the two cannot drift apart. Program inputs carry the engine's names
// ("position", "texcoord0", "color", "WorldViewProjection").

namespace vecta::blend {

inline constexpr char const* kEffectFile = "vecta_effects.lsdb";
inline constexpr char const* kEffectName = "_1_-_Default-fx";

// Numbered as the engine's blend factors.
enum Factor : unsigned char {
    kZero = 0,
    kOne = 1,
    kSrcColor = 2,
    kOneMinusSrcColor = 3,
    kSrcAlpha = 4,
    kOneMinusSrcAlpha = 5,
    kDstColor = 6,
};

// What a parameter holds, which fixes its type in the effect file.
enum class Kind { kTexture, kDiffuseColor, kFloat, kFloat4, kMatrix, kSampler };

enum Parameter {
    kTextureParameter,
    kDiffuseParameter,
    kAdditiveParameter,
    kBlurSizeParameter,
    kColorMatrixParameter,
    kColorOffsetParameter,
    // Overlay mixes with what lies below: a copy of the target under the viewport, read by
    // window position within the rectangle (x, y, width, height).
    kBackdropParameter,
    kBackdropRectParameter,
    kParameterCount
};

struct ParameterInfo {
    char const* name;   // the effect's parameter
    char const* symbol; // the program's uniform
    Kind kind;
};

// The texture comes first: it is the effect's first parameter of the texture type.
inline constexpr ParameterInfo kParameters[kParameterCount] = {
    {"texture", "uTexture", Kind::kTexture},
    {"diffuse", "uDiffuse", Kind::kDiffuseColor},
    {"additive-color", "uAdditive", Kind::kFloat4},
    {"blur-size", "uBlurSize", Kind::kFloat},
    {"color-matrix", "uColorMatrix", Kind::kMatrix},
    {"color-matrix2", "uColorOffset", Kind::kFloat4},
    {"backdrop", "uBackdrop", Kind::kSampler},
    {"backdrop-rect", "uBackdropRect", Kind::kFloat4},
};

inline constexpr char const kVertexProgram[] = R"(attribute vec4 position;
attribute vec2 texcoord0;
attribute vec4 color;
uniform mat4 WorldViewProjection;
varying vec2 vUV;
varying vec4 vColor;
void main()
{
    gl_Position = WorldViewProjection * position;
    vUV = texcoord0;
    vColor = color;
}
)";

// Vertex colour times texture; an alpha texture is a luminance map, which the diffuse term turns
// into white with the map as alpha. The additive colour of the colour transform comes last.
#define VECTA_BLEND_SHADE                                                                          \
    "precision mediump float;\n"                                                                   \
    "uniform sampler2D uTexture;\n"                                                                \
    "uniform vec4 uDiffuse;\n"                                                                     \
    "uniform vec4 uAdditive;\n"                                                                    \
    "varying vec2 vUV;\n"                                                                          \
    "varying vec4 vColor;\n"                                                                       \
    "vec4 shade()\n"                                                                               \
    "{\n"                                                                                          \
    "    vec4 t = texture2D(uTexture, vUV);\n"                                                     \
    "    vec4 c = mix(t, vec4(1.0, 1.0, 1.0, t.r), uDiffuse.r) * vColor + uAdditive;\n"            \
    "    return clamp(c, 0.0, 1.0);\n"                                                             \
    "}\n"

#define VECTA_BLEND_PREMULTIPLIED                                                                  \
    VECTA_BLEND_SHADE "void main() { vec4 c = shade(); gl_FragColor = vec4(c.rgb * c.a, c.a); }\n"

// Effect passes read a premultiplied target; the blur step is one texel of it along one axis.
#define VECTA_BLEND_BLUR(step)                                                                     \
    "precision mediump float;\n"                                                                   \
    "uniform sampler2D uTexture;\n"                                                                \
    "uniform float uBlurSize;\n"                                                                   \
    "varying vec2 vUV;\n"                                                                          \
    "void main()\n"                                                                                \
    "{\n"                                                                                          \
    "    vec2 d = " step ";\n"                                                                     \
    "    vec4 sum = texture2D(uTexture, vUV) * 0.2270270;\n"                                       \
    "    sum += (texture2D(uTexture, vUV + d) + texture2D(uTexture, vUV - d)) * 0.1945946;\n"      \
    "    sum += (texture2D(uTexture, vUV + d * 2.0) + texture2D(uTexture, vUV - d * 2.0)) * 0.1216216;\n" \
    "    sum += (texture2D(uTexture, vUV + d * 3.0) + texture2D(uTexture, vUV - d * 3.0)) * 0.0540541;\n" \
    "    sum += (texture2D(uTexture, vUV + d * 4.0) + texture2D(uTexture, vUV - d * 4.0)) * 0.0162162;\n" \
    "    gl_FragColor = sum;\n"                                                                    \
    "}\n"

struct Technique {
    char const* name;
    char const* fragment;
    bool blend;
    Factor source, destination;
};

inline constexpr Technique kTechniques[] = {
    {"default", VECTA_BLEND_SHADE "void main() { gl_FragColor = shade(); }\n", true, kSrcAlpha, kOneMinusSrcAlpha},
    // The source is premultiplied.
    {"multiply", VECTA_BLEND_PREMULTIPLIED, true, kDstColor, kOneMinusSrcAlpha},
    {"screen", VECTA_BLEND_PREMULTIPLIED, true, kOne, kOneMinusSrcColor},
    // Mixes with its copy of the backdrop itself.
    {"overlay",
     VECTA_BLEND_SHADE "uniform sampler2D uBackdrop;\n"
                       "uniform vec4 uBackdropRect;\n"
                       "void main()\n"
                       "{\n"
                       "    vec4 s = shade();\n"
                       "    vec3 d = texture2D(uBackdrop, (gl_FragCoord.xy - uBackdropRect.xy) / uBackdropRect.zw).rgb;\n"
                       "    vec3 low = 2.0 * s.rgb * d;\n"
                       "    vec3 high = 1.0 - 2.0 * (1.0 - s.rgb) * (1.0 - d);\n"
                       "    vec3 o = mix(low, high, step(0.5, d));\n"
                       "    gl_FragColor = vec4(mix(d, o, s.a), 1.0);\n"
                       "}\n",
     false, kOne, kZero},
    // Effect targets hold premultiplied colour.
    {"default_premultiply", VECTA_BLEND_PREMULTIPLIED, true, kOne, kOneMinusSrcAlpha},
    {"demultiply",
     "precision mediump float;\n"
     "uniform sampler2D uTexture;\n"
     "varying vec2 vUV;\n"
     "void main() { gl_FragColor = texture2D(uTexture, vUV); }\n",
     true, kOne, kOneMinusSrcAlpha},
    {"blurh", VECTA_BLEND_BLUR("vec2(uBlurSize, 0.0)"), false, kOne, kZero},
    {"blurv", VECTA_BLEND_BLUR("vec2(0.0, uBlurSize)"), false, kOne, kZero},
    // The matrix (column k: the weights of input channel k) acts on the straight colour.
    {"color",
     "precision mediump float;\n"
     "uniform sampler2D uTexture;\n"
     "uniform mat4 uColorMatrix;\n"
     "uniform vec4 uColorOffset;\n"
     "varying vec2 vUV;\n"
     "void main()\n"
     "{\n"
     "    vec4 p = texture2D(uTexture, vUV);\n"
     "    vec4 c = p.a > 0.0 ? vec4(p.rgb / p.a, p.a) : vec4(0.0);\n"
     "    c = clamp(uColorMatrix * c + uColorOffset, 0.0, 1.0);\n"
     "    gl_FragColor = vec4(c.rgb * c.a, c.a);\n"
     "}\n",
     false, kOne, kZero},
};

#undef VECTA_BLEND_BLUR
#undef VECTA_BLEND_PREMULTIPLIED
#undef VECTA_BLEND_SHADE

inline constexpr int kTechniqueCount = static_cast<int>(sizeof kTechniques / sizeof kTechniques[0]);
inline constexpr int kBlendModeCount = 22;
// Blend modes without a technique (-1) draw as blend mode 0. Above the SWF's own modes: 15
// drawing into an effect target, 16 the final effect pass, 17 and 18 the blur passes, 19 the
// colour matrix, 20 a mask shape, 21 the debug drawing.
inline constexpr int kTechniqueOfBlendMode[kBlendModeCount] = {
    0, 0, -1, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1, 3, -1, 4, 5, 6, 7, 8, 0, 0,
};

// The technique of a blend mode (that of blend mode 0 for one without).
constexpr int techniqueOf(int blendMode)
{
    int const t = blendMode >= 0 && blendMode < kBlendModeCount ? kTechniqueOfBlendMode[blendMode] : -1;
    return t >= 0 ? t : kTechniqueOfBlendMode[0];
}

} // namespace vecta::blend
