#pragma once
// Track applicators that drive targets other than a node's transformation: a camera's
// projection values, a light's intensity and colour, a vector parameter of a particle emitter
// and a parameter of a material. Their keys are floats (or colour bytes) whatever the
// animation's quantisation record says.
#include "lumora/collada/animation/CApplyValueEx.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"
#include "lumora/video/image/SColor.h"

namespace lumora::video {
class CLight;
class CMaterial;
} // namespace lumora::video

namespace lumora::collada::animation_track {

// ---- cameras: a lumora::scene::ICameraSceneNode (magnification: a CCameraSceneNode)
struct SCameraSceneNodeFovy {
    static constexpr bool kReadable = true;
    static void set(void* camera, const CApplicatorInfo*, const std::array<float, 1>& v);
    static void get(const void* camera, std::array<float, 1>& out);
};
struct SCameraSceneNodeMagy {
    static constexpr bool kReadable = true;
    static void set(void* camera, const CApplicatorInfo*, const std::array<float, 1>& v);
    static void get(const void* camera, std::array<float, 1>& out);
};
struct SCameraSceneNodeZNear {
    static constexpr bool kReadable = true;
    static void set(void* camera, const CApplicatorInfo*, const std::array<float, 1>& v);
    static void get(const void* camera, std::array<float, 1>& out);
};
struct SCameraSceneNodeZFar {
    static constexpr bool kReadable = true;
    static void set(void* camera, const CApplicatorInfo*, const std::array<float, 1>& v);
    static void get(const void* camera, std::array<float, 1>& out);
};

// ---- lights: a video::CLight
struct SLightIntensity {
    static constexpr bool kReadable = true;
    static void set(void* light, const CApplicatorInfo*, const std::array<float, 1>& v);
    static void get(const void* light, std::array<float, 1>& out);
};
// Diffuse colour (b0 / 255, b1 / 255, b2 / 255, 1); read back as trunc(255 x component),
// which gives back every byte written.
struct SLightColor {
    static constexpr bool kReadable = true;
    static void set(void* light, const CApplicatorInfo*, const std::array<std::uint8_t, 3>& v);
    static void get(const void* light, std::array<std::uint8_t, 3>& out);
};

// ---- particle emitters: the address of a vector3d<float> parameter
struct SEmitter3dParam {
    static constexpr bool kReadable = true;
    static void set(void* parameter, const CApplicatorInfo*, const std::array<float, 3>& v)
    {
        std::memcpy(parameter, v.data(), 12);
    }
    static void get(const void* parameter, std::array<float, 3>& out) { std::memcpy(out.data(), parameter, 12); }
};

// ---- materials: a video::CMaterial, with a CMaterialApplicatorInfo naming the parameter.
// Written through setParameterCvt (its refusal leaves the material alone); never read.
void setMaterialParameter(void* material, const CApplicatorInfo* info, float v);
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector2d<float>& v);
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector3d<float>& v);
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector4d<float>& v);
void setMaterialParameter(void* material, const CApplicatorInfo* info, video::SColor v);

template <class E, int N>
struct SMaterialSetParam {
    static constexpr bool kReadable = false;
    static void set(void* material, const CApplicatorInfo* info, const std::array<E, N>& v)
    {
        if constexpr (std::is_same_v<E, float>) {
            if constexpr (N == 1)
                setMaterialParameter(material, info, v[0]);
            else if constexpr (N == 2)
                setMaterialParameter(material, info, core::vector2d<float>(v[0], v[1]));
            else if constexpr (N == 3)
                setMaterialParameter(material, info, core::vector3d<float>(v[0], v[1], v[2]));
            else
                setMaterialParameter(material, info, core::vector4d<float>(v[0], v[1], v[2], v[3]));
        } else {
            // Bytes in memory order; a three-byte colour is opaque.
            const std::uint32_t alpha = N == 4 ? v[N - 1] : 255u;
            setMaterialParameter(material, info,
                                 video::SColor(std::uint32_t{v[0]} | std::uint32_t{v[1]} << 8 |
                                               std::uint32_t{v[2]} << 16 | alpha << 24));
        }
    }
    static void get(const void*, std::array<E, N>&) {}
};

// ---- mixins and members

// One float written through the target's setter.
template <class T>
struct CScalarMixin {
    using Blender = CBlenderFloat<1>;
    using Interpreter = CInterpreterWhole<float, 1, Blender>;
    using Target = T;
    static constexpr int Type = IAnimationTrackEx::DefaultType;
};
using CCameraSceneNodeFovyEx = CMember<float, CScalarMixin<SCameraSceneNodeFovy>>;
using CCameraSceneNodeMagyEx = CMember<float, CScalarMixin<SCameraSceneNodeMagy>>;
using CCameraSceneNodeZNearEx = CMember<float, CScalarMixin<SCameraSceneNodeZNear>>;
using CCameraSceneNodeZFarEx = CMember<float, CScalarMixin<SCameraSceneNodeZFar>>;
using CLightIntensityEx = CMember<float, CScalarMixin<SLightIntensity>>;

struct CLightColorMixin {
    using Blender = CBlenderByte<3>;
    using Interpreter = CInterpreterWhole<std::uint8_t, 3, Blender>;
    using Target = SLightColor;
    static constexpr int Type = IAnimationTrackEx::DefaultType;
};
using CLightColorEx = CMember<core::vector3df, CLightColorMixin>;

struct CEmitter3dParamMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterWhole<float, 3, Blender>;
    using Target = SEmitter3dParam;
    static constexpr int Type = IAnimationTrackEx::DefaultType;
};
template <int C>
struct CEmitter3dParamComponentMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterComponent<float, 3, C, Blender>;
    using Target = SEmitter3dParam;
    static constexpr int Type = IAnimationTrackEx::DefaultType;
};
using CEmitter3dParamEx = CMember<core::vector3df, CEmitter3dParamMixin>;
using CEmitter3dParamXEx = CMember<core::vector3df, CEmitter3dParamComponentMixin<0>>;
using CEmitter3dParamYEx = CMember<core::vector3df, CEmitter3dParamComponentMixin<1>>;
using CEmitter3dParamZEx = CMember<core::vector3df, CEmitter3dParamComponentMixin<2>>;

// Material parameters of N elements E (float, or colour bytes); C = -1 animates the whole value.
template <class E, int N, int C>
struct CMaterialParamMixin {
    using Blender = std::conditional_t<std::is_same_v<E, float>, CBlenderFloat<N>, CBlenderByte<N>>;
    using Interpreter = std::conditional_t<C < 0, CInterpreterWhole<E, N, Blender>,
                                           CInterpreterComponent<E, N, (C < 0 ? 0 : C), Blender>>;
    using Target = SMaterialSetParam<E, N>;
    static constexpr int Type = IAnimationTrackEx::DefaultType;
};
template <class E, int N, int C>
using CMaterialParamEx = CMember<std::array<E, N>, CMaterialParamMixin<E, N, C>>;

} // namespace lumora::collada::animation_track
