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
