// The choice of the shared track applicator that plays an animation record.
#include "lumora/collada/animation/CFloatEx.h"
#include "lumora/collada/animation/CTextureTransformEx.h"
#include "lumora/collada/animation/CVisibilityEx.h"
#include "lumora/collada/animation/CWeightEx.h"
#include "lumora/collada/animation/PropertyTracks.h"
#include "lumora/collada/animation/SceneNodeTracks.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/File.h"

namespace lumora::collada {

using namespace animation_track;

namespace {

// K is the component type of the stored keys. The caller passes kinds 1 to 13 only, which is why
// the default can stand for 13. The result points to a shared instance that the caller must not
// delete.
template <class K>
const CAnimationTrackEx* transformMember(SChannel::Type kind)
{
    switch (kind) {
    case 1: return &CSceneNodePositionEx<K>::getInstance();
    case 2: return &CSceneNodePositionXEx<K>::getInstance();
    case 3: return &CSceneNodePositionYEx<K>::getInstance();
    case 4: return &CSceneNodePositionZEx<K>::getInstance();
    case 5: return &CSceneNodeQuaternionEx<K>::getInstance();
    case 6:
    case 7:
    case 8:
    case 9: return &CSceneNodeQuaternionAngleEx<K>::getInstance();
    case 10: return &CSceneNodeScaleEx<K>::getInstance();
    case 11: return &CSceneNodeScaleXEx<K>::getInstance();
    case 12: return &CSceneNodeScaleYEx<K>::getInstance();
    default: return &CSceneNodeScaleZEx<K>::getInstance();
    }
}

// Float parameters of C components (1 to 4) animated by one key component: m = 0 the whole
// value, m = 1 to 4 component m - 1.
template <int C, int M>
const CAnimationTrackEx* floatParameterEntry()
{
    // A one-component parameter has no separate members, so M = 1 means its whole value too. The
    // constexpr branches keep impossible pairs from being instantiated: C = 2 with M = 3 gives
    // null.
    if constexpr (M == 0 || (C == 1 && M == 1))
        return &CMaterialParamEx<float, C, -1>::getInstance();
    else if constexpr (C > 1 && M - 1 < C)
        return &CMaterialParamEx<float, C, M - 1>::getInstance();
    else
        return nullptr;
}

// Turns a run-time m into the compile-time argument that floatParameterEntry needs, for one row of
// the table.
template <int C>
struct FloatParameterRow {
    static const CAnimationTrackEx* get(int m)
    {
        switch (m) {
        case 0: return floatParameterEntry<C, 0>();
        case 1: return floatParameterEntry<C, 1>();
        case 2: return floatParameterEntry<C, 2>();
        case 3: return floatParameterEntry<C, 3>();
        default: return floatParameterEntry<C, 4>();
        }
    }
};

// The 4 x 5 table of single-component float parameter members, built on first use.
const CAnimationTrackEx* animatorsEx(int components, int m)
{
    // A local static is initialised once even if several threads arrive together; later calls just
    // index it.
    static const auto table = [] {
        std::array<const CAnimationTrackEx*, 20> t{};
        for (int i = 0; i < 5; ++i) {
            t[static_cast<std::size_t>(0 * 5 + i)] = FloatParameterRow<1>::get(i);
            t[static_cast<std::size_t>(1 * 5 + i)] = FloatParameterRow<2>::get(i);
            t[static_cast<std::size_t>(2 * 5 + i)] = FloatParameterRow<3>::get(i);
            t[static_cast<std::size_t>(3 * 5 + i)] = FloatParameterRow<4>::get(i);
        }
        return t;
    }();
    // The component count can come straight from the file, so it is bounded before it forms an
    // index. A pair inside the table may still give null, such as 3 components with m = 4.
    if (components < 1 || components > 4 || m < 0 || m > 4)
        return nullptr;
    // Rows go by component count and columns by m: 3 components with m = 2 gives entry 2 * 5 + 2 =
    // 12, the second component of a three-float parameter.
    return table[static_cast<std::size_t>((components - 1) * 5 + m)];
}

// A mask with one of the lowest four bits set names one component, so 4 (bit 2) gives 3. Any other
// mask, such as 3 or 15, gives 0, the whole value.
int maskIndex(std::uint32_t mask)
{
    switch (mask) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 0;
    }
}

// The first sampler's value kind and component count make the choice. Several components drive the
// whole parameter; a single one needs the default values to tell which part of it is animated.
const CAnimationTrackEx* materialMember(const res::File& file, const SAnimation& animation)
{
    const SAnimationSampler* sampler = file.get(animation.Samplers);
    if (!sampler)
        return nullptr;
    const SDefaultValues* defaults = file.get(animation.Defaults);
    if (sampler->ValueKind == 6) {
        switch (sampler->Components) {
        case 2: return &CMaterialParamEx<float, 2, -1>::getInstance();
        case 3: return &CMaterialParamEx<float, 3, -1>::getInstance();
        case 4: return &CMaterialParamEx<float, 4, -1>::getInstance();
        case 1:
            // Without defaults a single float is taken to be a one-component parameter.
            if (!defaults)
                return animatorsEx(1, 0);
            return animatorsEx(defaults->ComponentCount, maskIndex(defaults->ComponentMask));
        default: return nullptr;
        }
    }
    if (sampler->ValueKind == 1) {
        switch (sampler->Components) {
        case 3: return &CMaterialParamEx<std::uint8_t, 3, -1>::getInstance();
        case 4: return &CMaterialParamEx<std::uint8_t, 4, -1>::getInstance();
        case 1:
            // A lone byte needs defaults of at least two components. The applicators chosen below
            // work on four components whatever the exact count is, and the mask picks the one to
            // animate: mask 4 selects component 2.
            if (!defaults || defaults->ComponentCount < 2)
                return nullptr;
            switch (defaults->ComponentMask) {
            case 1: return &CMaterialParamEx<std::uint8_t, 4, 0>::getInstance();
            case 2: return &CMaterialParamEx<std::uint8_t, 4, 1>::getInstance();
            case 4: return &CMaterialParamEx<std::uint8_t, 4, 2>::getInstance();
            case 8: return &CMaterialParamEx<std::uint8_t, 4, 3>::getInstance();
            case 15: return &CMaterialParamEx<std::uint8_t, 4, -1>::getInstance();
            default: return nullptr;
            }
        default: return nullptr;
        }
    }
    return nullptr;
}

} // namespace

// Kinds up to 13 are chosen by kind and key storage, the others by kind alone, except 114, which
// also looks at the sampler and defaults. Null means that no applicator fits or a needed record
// could not be read.
const CAnimationTrackEx* CColladaDatabase::getAnimationTrackEx(const res::File& file, const SAnimation* animation)
{
    if (!animation)
        return nullptr;
    const SChannel* channel = file.get(animation->Channel);
    if (!channel)
        return nullptr;
    const SChannel::Type kind = channel->Kind;
    // The upper limit matters further down, where every kind from 115 on is taken as a texture
    // transform.
    if (kind < 1 || kind > 119)
        return nullptr;
    if (kind <= 13) {
        // Without a quantisation record the keys are floats, so the code starts at 2. A record
        // that cannot be read gives null, because the storage type is then unknown.
        std::int32_t code = 2;
        if (animation->Quantization) {
            const SQuantization* q = file.get(animation->Quantization);
            if (!q)
                return nullptr;
            code = q->Encoding;
        }
        switch (code) {
        case 2: return transformMember<float>(kind);
        case 1: return transformMember<std::int16_t>(kind);
        case 0: return transformMember<std::int8_t>(kind);
        default: return nullptr;
        }
    }
    switch (kind) {
#if __has_include("lumora/scene/camera/ICameraSceneNode.h")
    // Without the camera header these kinds reach the end of the function and give null.
    case 14: return &CCameraSceneNodeFovyEx::getInstance();
    case 15: return &CCameraSceneNodeMagyEx::getInstance();
    case 16: return &CCameraSceneNodeZNearEx::getInstance();
    case 17: return &CCameraSceneNodeZFarEx::getInstance();
#endif
    case 18: return &CWeightEx::s_Instance;
    case 19: return &CLightColorEx::getInstance();
    case 20: return &CLightIntensityEx::getInstance();
    case 24: return &CVisibilityEx::s_Instance;
    // Most of these kinds are followed by their X, Y and Z kinds: 59 is the whole value and 60, 61
    // and 62 its axes. Kinds 37 and 43 have no such followers.
    case 37: case 43: case 59: case 63: case 67: case 74: case 78: case 90:
        return &CEmitter3dParamEx::getInstance();
    case 60: case 64: case 68: case 75: case 79: case 91:
        return &CEmitter3dParamXEx::getInstance();
    case 61: case 65: case 69: case 76: case 80: case 92:
        return &CEmitter3dParamYEx::getInstance();
    case 62: case 66: case 70: case 77: case 81: case 93:
        return &CEmitter3dParamZEx::getInstance();
    case 114: return materialMember(file, *animation);
    default: break;
    }
    if (kind >= 115)
        return &CTextureTransformEx::Instance;
    // The gaps between these ranges are kinds handled above or kinds without an applicator, such
    // as 21 or 100, which give null.
    if ((kind >= 32 && kind <= 36) || (kind >= 38 && kind <= 42) || (kind >= 44 && kind <= 58) ||
        (kind >= 71 && kind <= 73) || (kind >= 82 && kind <= 89) || (kind >= 94 && kind <= 98))
        return &CFloatEx::s_Instance;
    return nullptr;
}

} // namespace lumora::collada
