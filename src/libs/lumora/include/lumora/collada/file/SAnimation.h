#pragma once
// Animation records of a scene database: animations with their samplers, default-value and
// quantisation records and channels; key data blocks, segments, clips, the event table and the
// parametric animation sets.
#include "lumora/collada/file/Ref.h"
#include "lumora/collada/file/SOnDemandPointer.h"

#include <cstddef>
#include <cstdint>

namespace lumora::collada {

using res::Ref;
using res::String;

// Key-time encodings.
enum E_KEY_TIME_ENCODING : std::int32_t {
    EKT_FRAMES_U8 = 1,
    EKT_FRAMES_U16 = 3,
    EKT_MILLISECONDS_S32 = 4,
};

// Bytes per key time of an encoding; 0 for an unknown one.
inline std::uint32_t keyTimeSize(std::int32_t encoding)
{
    switch (encoding) {
    case EKT_FRAMES_U8: return 1;
    case EKT_FRAMES_U16: return 2;
    case EKT_MILLISECONDS_S32: return 4;
    default: return 0;
    }
}

struct SAnimationSampler {
    std::int32_t Interpolation; // 0: hold each key
    std::int32_t KeyTimeEncoding;
    std::uint32_t Unused8;
    std::int32_t KeyTimeArray; // index in the key data block
    std::int32_t ValueKind;    // material parameters: 1 byte colours, 6 floats
    std::int32_t Components;   // 1 to 4
    std::int32_t ValueArray;
    std::uint16_t ValueOffset; // of the first component inside a key
    std::uint16_t KeyStride;

    // Byte position of key k's first component inside the value array.
    std::uint32_t keyOffset(std::uint32_t k) const { return ValueOffset + k * KeyStride; }
};
static_assert(sizeof(SAnimationSampler) == 32 && offsetof(SAnimationSampler, ValueOffset) == 28);

struct SDefaultValues {
    std::uint32_t ComponentMask; // 1, 2, 4, 8 or 15
    std::int32_t ComponentCount;
    Ref<std::uint8_t> Values; // floats, or bytes for colours
};
static_assert(sizeof(SDefaultValues) == 12);

struct SQuantization {
    std::int32_t Encoding; // 0 s8, 1 s16, 2 float
    Ref<float> Scale;
    Ref<float> Offset;
};
static_assert(sizeof(SQuantization) == 12);

struct SChannel {
    // Channel kinds (1 to 119); the applicators give each its meaning.
    using Type = std::int32_t;

    std::uint32_t Unused0;
    String Target;
    Type Kind;
    // Material-parameter kinds: the parameter's name (a String); others: a u8 sub-index in the
    // first byte.
    std::uint32_t Sub;

    std::uint8_t subIndex() const { return static_cast<std::uint8_t>(Sub & 0xFFu); }
    String parameter() const { return String{Sub}; }
};
static_assert(sizeof(SChannel) == 16);

struct SAnimation {
    String Id;
    std::uint32_t Unused4;
    Ref<SAnimationSampler> Samplers; // readers use the first
    std::int32_t SamplerCount;       // the texture transform reads them all
    Ref<SChannel> Channel;           // one per sampler
    std::uint32_t RuntimeTrack;
    Ref<SDefaultValues> Defaults;
    Ref<SQuantization> Quantization; // none: float values
};
static_assert(sizeof(SAnimation) == 32 && offsetof(SAnimation, Channel) == 16 &&
              offsetof(SAnimation, Quantization) == 28);

struct SAnimationArray {
    std::uint32_t Size; // bytes
    Ref<std::uint8_t> Data;
};

// Key data block (an on-demand block's data). Array k's descriptor follows at 4 + 8k.
struct SAnimationData {
    std::int32_t Kind; // players use kind 2
    SAnimationArray Arrays[1];
};
static_assert(offsetof(SAnimationData, Arrays) == 4);

struct SAnimationSegment {
    std::int32_t FirstTime;
    std::int32_t EndTime;
    res::onDemandPointer<SAnimationData> Data;
};
static_assert(sizeof(SAnimationSegment) == 28);

struct SAnimationClip {
    String Name;
    std::int32_t Start;
    std::int32_t End;
};
static_assert(sizeof(SAnimationClip) == 12);

struct SAnimationEventNames {
    std::int32_t Count;
    Ref<String> Names;
};

struct SAnimationEventTable {
    std::int32_t KeyTimeEncoding;
    std::uint32_t Unused4;
    std::int32_t TimeCount;
    Ref<std::uint8_t> Times;
    std::int32_t NameListCount;
    Ref<SAnimationEventNames> NameLists;
};
static_assert(sizeof(SAnimationEventTable) == 24);

namespace parametric_animation_set {

struct SLibrary {
    String Name;
    String File;
};

struct SClip {
    std::uint32_t Unused0;
    String Library;
    String Clip;
};
static_assert(sizeof(SClip) == 12);

struct STrackWeight {
    String Node;
    float Weight;
};

struct STrackWeightTable {
    String Name;
    std::int32_t Count;
    Ref<STrackWeight> Weights;
};
static_assert(sizeof(STrackWeightTable) == 12);

struct SParametricController {
    String Id;
    std::int32_t Kind; // 0 two-dimensional, 1 three-dimensional
    std::uint32_t Words[4];
    Ref<std::uint8_t> Block;
};
static_assert(sizeof(SParametricController) == 28 && offsetof(SParametricController, Block) == 24);

struct SBlender;

struct SAnimator {
    std::uint32_t Unused0;
    std::int32_t Kind; // 0 player, 1 snapshot, 2 blender
    std::int32_t InterpolationMode;
    float TimeScale;
    Ref<SBlender> Blender;
};
static_assert(sizeof(SAnimator) == 20);

struct SBlender {
    std::uint32_t Additive;
    std::int32_t Kind; // 0 plain, 1 synchronized, 2 per track
    Ref<String> Name;  // a word holding the name reference
    std::int32_t ChildCount;
    Ref<SAnimator> Children;
};
static_assert(sizeof(SBlender) == 20);

struct SAnimationTree {
    String Name;
    SAnimator Root;
};
static_assert(sizeof(SAnimationTree) == 24);

struct SParametricAnimationSet {
    String Id;
    res::vector<SLibrary> Libraries;
    res::vector<SClip> Clips;
    res::vector<STrackWeightTable> TrackWeights;
    res::vector<SParametricController> Controllers;
    res::vector<SAnimationTree> Trees;
};
static_assert(sizeof(SParametricAnimationSet) == 44);

} // namespace parametric_animation_set

using parametric_animation_set::SParametricAnimationSet;

} // namespace lumora::collada
