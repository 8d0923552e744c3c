/*
 * Binds decoded animation keys to a scene node's transform by assembling types at compile time.
 * Each mixin picks an interpreter for the key format, a blender for the value's width, a target
 * that reads and writes the node, and a type number; CMember turns that bundle and a value type
 * into a usable applicator. The structs hold no data of their own, so a new key format or target
 * needs only another mixin and alias.
 */
#pragma once
// Track applicators that drive a scene node's position, rotation and scale, for keys stored as
// floats, 16-bit or 8-bit quantised integers (K = float, std::int16_t, std::int8_t). A member
// that animates one component writes the whole value, the other components coming from the
// animation's default value (not from the node).
#include "lumora/collada/animation/CApplyValueEx.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/vector3d.h"

namespace lumora::collada::animation_track {

// Targets: a lumora::scene::ISceneNode.
struct SSceneNodePosition {
    static constexpr bool kReadable = true;
    // The node arrives as void*, so the compiler cannot catch a pointer to another kind of object;
    // the caller has to pair the track with the right target.
    static void set(void* node, const CApplicatorInfo*, const std::array<float, 3>& v);
    static void get(const void* node, std::array<float, 3>& out);
};
struct SSceneNodeRotation {
    static constexpr bool kReadable = true;
    // Takes four floats, the full quaternion, even for tracks whose keys go through the angle
    // interpreter.
    static void set(void* node, const CApplicatorInfo*, const std::array<float, 4>& v);
    static void get(const void* node, std::array<float, 4>& out);
};
struct SSceneNodeScale {
    static constexpr bool kReadable = true;
    static void set(void* node, const CApplicatorInfo*, const std::array<float, 3>& v);
    static void get(const void* node, std::array<float, 3>& out);
};

inline constexpr int kPositionType = 7;
inline constexpr int kScaleType = 56;
inline constexpr int kRotationType = 64;

template <class K>
struct CSceneNodePositionMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterWhole<K, 3, Blender>;
    using Target = SSceneNodePosition;
    static constexpr int Type = kPositionType;
};
// C is the zero-based index of the animated component, 0 to 2. The blender stays three wide
// because a whole vector is produced: with C = 1, a default of (1, 2, 3) and a key decoding to 5,
// the node gets (1, 5, 3).
template <class K, int C>
struct CSceneNodePositionComponentMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterComponent<K, 3, C, Blender>;
    using Target = SSceneNodePosition;
    // Same number as the whole-vector mixin, so Type alone does not tell which component a track
    // animates.
    static constexpr int Type = kPositionType;
};
template <class K>
struct CSceneNodeQuaternionMixin {
    using Blender = CBlenderQuaternion;
    using Interpreter = CInterpreterQuaternion<K>;
    using Target = SSceneNodeRotation;
    static constexpr int Type = kRotationType;
};
// Differs from the plain quaternion mixin only in its interpreter; blending still works on
// quaternions, not on angles.
template <class K>
struct CSceneNodeQuaternionAngleMixin {
    using Blender = CBlenderQuaternion;
    using Interpreter = CInterpreterQuaternionAngle<K>;
    using Target = SSceneNodeRotation;
    static constexpr int Type = kRotationType;
};
template <class K>
struct CSceneNodeScaleMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterWhole<K, 3, Blender>;
    using Target = SSceneNodeScale;
    static constexpr int Type = kScaleType;
};
// The default value matters here: with (1, 1, 1), an X key of 2 gives (2, 1, 1), while a default
// of zero would flatten the other two axes.
template <class K, int C>
struct CSceneNodeScaleComponentMixin {
    using Blender = CBlenderFloat<3>;
    using Interpreter = CInterpreterComponent<K, 3, C, Blender>;
    using Target = SSceneNodeScale;
    static constexpr int Type = kScaleType;
};

template <class K>
using CSceneNodePositionEx = CMember<core::vector3df, CSceneNodePositionMixin<K>>;
// The X, Y and Z aliases differ only in the index passed as C, which must match the axis in the
// name.
template <class K>
using CSceneNodePositionXEx = CMember<core::vector3df, CSceneNodePositionComponentMixin<K, 0>>;
template <class K>
using CSceneNodePositionYEx = CMember<core::vector3df, CSceneNodePositionComponentMixin<K, 1>>;
template <class K>
using CSceneNodePositionZEx = CMember<core::vector3df, CSceneNodePositionComponentMixin<K, 2>>;
template <class K>
using CSceneNodeQuaternionEx = CMember<core::quaternion, CSceneNodeQuaternionMixin<K>>;
template <class K>
using CSceneNodeQuaternionAngleEx = CMember<core::quaternion, CSceneNodeQuaternionAngleMixin<K>>;
template <class K>
using CSceneNodeScaleEx = CMember<core::vector3df, CSceneNodeScaleMixin<K>>;
template <class K>
using CSceneNodeScaleXEx = CMember<core::vector3df, CSceneNodeScaleComponentMixin<K, 0>>;
template <class K>
using CSceneNodeScaleYEx = CMember<core::vector3df, CSceneNodeScaleComponentMixin<K, 1>>;
template <class K>
using CSceneNodeScaleZEx = CMember<core::vector3df, CSceneNodeScaleComponentMixin<K, 2>>;

} // namespace lumora::collada::animation_track
