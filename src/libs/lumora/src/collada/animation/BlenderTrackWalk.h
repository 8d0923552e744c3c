#pragma once
// The track walk of the track and synchronized blenders: every track in the cookie's list of
// the current pass that the applicator set knows, that has a target and that the cookie's
// filter (when it has words) enables.
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"

#include <algorithm>

namespace lumora::collada::detail {

template <class Visit>
void forEachBlendedTrack(const CAnimationTargets* list, const CAnimationTreeCookie& cookie, const CAnimationSet* set,
                         Visit&& visit)
{
    if (!list || !set)
        return;
    const CAnimationFilter* filter = cookie.getFilter().get();
    const int tracks = std::min(set->getTrackCount(), cookie.getTrackCount());
    for (std::uint16_t t : list->get()) {
        if (t >= tracks)
            continue;
        void* target = cookie.getTarget(t);
        if (!target)
            continue;
        if (filter && !filter->getWords().empty() && !filter->isEnabled(t))
            continue;
        if (const CAnimationTrackEx* track = set->getAnimationTrackEx(t))
            visit(static_cast<int>(t), *track, target);
    }
}

} // namespace lumora::collada::detail

namespace lumora::collada::detail {

// Combines the k values of every walked track (at values + k x offset) with the weights into
// slot a of b at out.
inline void combineTracks(const CAnimationTargets* list, const CAnimationTreeCookie& cookie, const CAnimationSet* set,
                          const std::uint8_t* values, const float* weights, int k, bool additive, std::uint8_t* out,
                          int a, int b)
{
    const std::uint8_t* sizes = cookie.getTrackValueSizes();
    const std::uint16_t* offsets = cookie.getTrackValueOffsets();
    forEachBlendedTrack(list, cookie, set, [&](int t, const CAnimationTrackEx& track, void*) {
        const std::uint8_t* in = values + static_cast<std::size_t>(k) * offsets[t];
        std::uint8_t* result =
            out + static_cast<std::size_t>(b) * offsets[t] + static_cast<std::size_t>(a) * sizes[t];
        if (additive)
            track.getAddedValue(in, weights, k, result);
        else
            track.getBlendedValue(in, weights, k, result);
    });
}

// The same combination handed straight to every walked track's target.
inline void applyCombinedTracks(const CAnimationTargets* list, const CAnimationTreeCookie& cookie,
                                const CAnimationSet* set, const std::uint8_t* values, const float* weights, int k,
                                bool additive)
{
    const std::uint16_t* offsets = cookie.getTrackValueOffsets();
    forEachBlendedTrack(list, cookie, set, [&](int t, const CAnimationTrackEx& track, void* target) {
        const std::uint8_t* in = values + static_cast<std::size_t>(k) * offsets[t];
        if (additive)
            track.applyAddedValue(in, weights, k, target, cookie.getInfo(t));
        else
            track.applyBlendedValue(in, weights, k, target, cookie.getInfo(t));
    });
}

} // namespace lumora::collada::detail
