#pragma once
// The steps of the walk after construction that the scene builder also takes in line, on the
// commonest record of a large scene (CSceneNode::walkKnownLeaf), and the group's own walks.
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"

#include <bit>
#include <cassert>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace lumora::collada::leafwalk {

// A position whose matrix (the identity's values moved by it) holds ordinary values only: each
// coordinate finite and none -0.
inline bool ordinaryPosition(const core::vector3df& p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_castps_si128(_mm_setr_ps(p.X, p.Y, p.Z, 0.0f));
    const __m128i exponent = _mm_set1_epi32(0x7F800000), negativeZero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i bad =
        _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(v, exponent), exponent), _mm_cmpeq_epi32(v, negativeZero));
    return _mm_movemask_epi8(bad) == 0;
#else
    const auto bad = [](float v) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        return static_cast<unsigned>((bits & 0x7F800000u) == 0x7F800000u) | static_cast<unsigned>(bits == 0x80000000u);
    };
    return (bad(p.X) | bad(p.Y) | bad(p.Z)) == 0;
#endif
}

// The step of the walk on a node not passed yet: false when the walk leaves it and its subtree
// as they are (hidden and skipped when hidden, or not animated).
inline bool walkMoves(std::uint32_t flags)
{
    return !((flags & scene::ISceneNode::EF_SKIP_WHEN_HIDDEN) != 0 && !scene::isEffectivelyVisible(flags)) &&
           (flags & scene::ISceneNode::EF_ANIMATION_ENABLED) != 0;
}

// Whether the six edges of a box are finite.
inline bool edgesFinite(const core::aabbox3df& box)
{
    static_assert(sizeof(core::aabbox3df) == 6 * sizeof(float));
    const float* edges = &box.MinEdge.X;
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128i low = _mm_castps_si128(_mm_loadu_ps(edges)), high = _mm_castps_si128(_mm_loadu_ps(edges + 2));
    const __m128i notFinite = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(low, exponent), exponent),
                                           _mm_cmpeq_epi32(_mm_and_si128(high, exponent), exponent));
    return _mm_movemask_epi8(notFinite) == 0;
#else
    for (int i = 0; i < 6; ++i)
        if ((std::bit_cast<std::uint32_t>(edges[i]) & 0x7F800000u) == 0x7F800000u)
            return false;
    return true;
#endif
}

#if defined(__SSE2__)
// gatherInParent(box, local, rest, first) for a rest matrix that is the identity's values moved
// by t, an ordinary position (finite, none -0), for a local box whose six edges are finite
// (edgesFinite): each lane's products with the zeros off the diagonal are zeros, and adding
// zeros to a sum that is not -0 (a sum with an addend other than -0 never is) leaves it as it
// is, so each edge is t plus that axis's pick alone.
[[gnu::always_inline]] inline void gatherMovedFinite(core::aabbox3df& box, const core::aabbox3df& local, __m128 t,
                                                     bool& first)
{
    const float* edges = &local.MinEdge.X;
    // (min X, min Y, min Z, max X) and (min Z, max X, max Y, max Z) moved down a lane.
    const __m128 low = _mm_loadu_ps(edges);
    const __m128 high = _mm_loadu_ps(edges + 2);
    const __m128 localMax = _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 2, 1));
    // As gatherInParent: min_ps(b, a) and max_ps(b, a), a the minimum edge, b the maximum.
    __m128 lo = _mm_add_ps(t, _mm_min_ps(localMax, low));
    __m128 hi = _mm_add_ps(t, _mm_max_ps(localMax, low));
    if (!first) {
        const float* at = &box.MinEdge.X;
        const __m128 edgeMin = _mm_loadu_ps(at);
        const __m128 edgeHigh = _mm_loadu_ps(at + 2);
        const __m128 edgeMax = _mm_shuffle_ps(edgeHigh, edgeHigh, _MM_SHUFFLE(3, 3, 2, 1));
        const __m128 newMax = _mm_max_ps(lo, _mm_max_ps(hi, edgeMax));
        const __m128 newMin = _mm_min_ps(lo, _mm_min_ps(hi, edgeMin));
        lo = newMin;
        hi = newMax;
    }
    // The minimum edge (its fourth lane falls on the maximum edge's X, written next), then the
    // maximum edge's three.
    float* out = &box.MinEdge.X;
    _mm_storeu_ps(out, lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(out + 3), hi);
    _mm_store_ss(out + 5, _mm_movehl_ps(hi, hi));
    first = false;
}

// gatherMovedFinite when the local box's edges are all finite; false, with nothing done, for a
// box with an edge not finite.
[[gnu::always_inline]] inline bool gatherMoved(core::aabbox3df& box, const core::aabbox3df& local, __m128 t, bool& first)
{
    if (!edgesFinite(local))
        return false;
    gatherMovedFinite(box, local, t, first);
    return true;
}
#endif

} // namespace lumora::collada::leafwalk

namespace lumora::collada {

[[gnu::always_inline]] inline bool CSceneNode::walkKnownLeaf(core::aabbox3df& rootBox, bool first, bool rootIdentity,
                                                             const core::aabbox3df& childBox)
{
#if defined(__SSE2__)
    using namespace leafwalk;
    // walkLeafAsAttachedToRoot's common case on a group of one mesh node: a group that only
    // moves, to an ordinary place, under a root whose world holds the identity's values (or its
    // hint). Both worlds are the group's rest matrix, written from the position.
    if (!walkMoves(Flags) || keepsRelativeMatrix() || !unturnedUnscaled() || !ordinaryPosition(Position) ||
        !(hasFlag(EF_TRANSFORM_CHANGED) || Parent->hasFlag(EF_TRANSFORM_CHANGED)) ||
        !(rootIdentity || Parent->getAbsoluteTransformation().getDefinitelyIdentityMatrix()))
        return false;
    assert(!Children.empty() && &Children.front() == &Children.back());
    setIdentityMoved(AbsoluteTransformation, Position);
    // Marked moved while its children are walked, and no longer once they are.
    Flags = (Flags & ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED | EF_TRANSFORM_CHANGED)) | EF_BOX_STALE;
    auto& mesh = static_cast<CMeshSceneNode&>(Children.front());
    if (walkMoves(mesh.Flags)) {
        setIdentityMoved(mesh.AbsoluteTransformation, Position);
        mesh.Flags = (mesh.Flags | EF_BOX_STALE) & ~static_cast<std::uint32_t>(EF_TRANSFORM_CHANGED);
    } else {
        mesh.writeRestWorld();
    }
    Box = childBox;
    gatherMovedFinite(rootBox, childBox, _mm_setr_ps(Position.X, Position.Y, Position.Z, 1.0f), first);
    return true;
#else
    (void)rootBox;
    (void)first;
    (void)rootIdentity;
    (void)childBox;
    return false;
#endif
}

} // namespace lumora::collada
