#pragma once
// The track walk of the track and synchronized blenders: every track in the cookie's list of
// the current pass that the applicator set knows, that has a target and that the cookie's
// filter (when it has words) enables.
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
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

// Hands one value of track t to the track's handler when the table has one, else writes it
// into the target.
inline void applyTrackValue(const CAnimationTrackHandlers* handlers, const CAnimationTreeCookie& cookie, int t,
                            const CAnimationTrackEx& track, void* target, const void* value)
{
    if (const CAnimationTrackHandlers::Handler handler = handlers ? handlers->getHandler(t) : nullptr) {
        handler(&track, target, cookie.getInfo(t), handlers->getHandlingType(t), value, handlers->getUserValue());
        return;
    }
    track.applyValue(value, target, cookie.getInfo(t));
}

// Combines count values of track t with the weights and hands the result to the track's
// handler when the table has one, else applies the combination to the target.
inline void applyCombinedValue(const CAnimationTrackHandlers* handlers, const CAnimationTreeCookie& cookie, int t,
                               const CAnimationTrackEx& track, void* target, const std::uint8_t* values,
                               const float* weights, int count, bool additive)
{
    if (const CAnimationTrackHandlers::Handler handler = handlers ? handlers->getHandler(t) : nullptr) {
        if (track.getValueSize() > CAnimationTrackHandlers::MaxValueSize)
            return;
        alignas(16) std::uint8_t value[CAnimationTrackHandlers::MaxValueSize];
        if (additive)
            track.getAddedValue(values, weights, count, value);
        else
            track.getBlendedValue(values, weights, count, value);
        handler(&track, target, cookie.getInfo(t), handlers->getHandlingType(t), value, handlers->getUserValue());
        return;
    }
    if (additive)
        track.applyAddedValue(values, weights, count, target, cookie.getInfo(t));
    else
        track.applyBlendedValue(values, weights, count, target, cookie.getInfo(t));
}

// The same combination handed to every walked track's handler or target.
inline void applyCombinedTracks(const CAnimationTargets* list, const CAnimationTreeCookie& cookie,
                                const CAnimationSet* set, const std::uint8_t* values, const float* weights, int k,
                                bool additive)
{
    // Held for the walk: a handler may replace the cookie's table.
    const boost::intrusive_ptr<CAnimationTrackHandlers> handlers = cookie.getTrackHandlers();
    const std::uint16_t* offsets = cookie.getTrackValueOffsets();
    forEachBlendedTrack(list, cookie, set, [&](int t, const CAnimationTrackEx& track, void* target) {
        applyCombinedValue(handlers.get(), cookie, t, track, target, values + static_cast<std::size_t>(k) * offsets[t],
                           weights, k, additive);
    });
}

} // namespace lumora::collada::detail
