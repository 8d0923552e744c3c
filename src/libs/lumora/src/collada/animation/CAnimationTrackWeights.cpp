/*
 * Stores a blend weight per track and sorts the tracks into three filters: first input alone,
 * second input alone, or a real blend of both. Every weight change goes through setFilters, which
 * keeps the filters in step with the weights. Weights can be set for all tracks, for one, or for
 * those picked by target, channel type or both.
 */
#include "lumora/collada/animation/CAnimationTrackWeights.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"

#include <algorithm>

namespace lumora::collada {

CAnimationTrackWeights::CAnimationTrackWeights(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    init(animator ? animator->getCookie() : boost::intrusive_ptr<CAnimationTreeCookie>());
}

CAnimationTrackWeights::CAnimationTrackWeights(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    init(cookie);
}

void CAnimationTrackWeights::init(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    // Held weakly, so the weights don't keep the cookie alive; setWhere therefore checks that it
    // still exists.
    Cookie = IWeakReferencePtr<CAnimationTreeCookie>(cookie.get());
    Blending = new CAnimationFilter(cookie);
    FirstInput = new CAnimationFilter(cookie);
    SecondInput = new CAnimationFilter(cookie);
    Weights.assign(static_cast<std::size_t>(cookie ? cookie->getTrackCount() : 0), 1.0f);
    // Has to follow the sizing of Weights, which its loop runs over. It puts each track in
    // FirstInput and takes it out of the other two filters.
    setWeight(1.0f);
}

void CAnimationTrackWeights::setFilters(int track, float weight)
{
    // Exact compares: only a weight of exactly 1 or 0 takes one input alone.
    const bool first = weight == 1.0f;
    // A track ends up in exactly one filter: 1 goes to FirstInput, 0 to SecondInput, and 0.25 or
    // even 0.999 to Blending.
    const bool second = weight == 0.0f;
    if (first)
        FirstInput->enableAnimation(track);
    else
        FirstInput->disableAnimation(track);
    if (second)
        SecondInput->enableAnimation(track);
    else
        SecondInput->disableAnimation(track);
    if (!first && !second)
        Blending->enableAnimation(track);
    else
        Blending->disableAnimation(track);
}

void CAnimationTrackWeights::setWeight(float weight)
{
    for (std::size_t t = 0; t < Weights.size(); ++t) {
        Weights[t] = weight;
        setFilters(static_cast<int>(t), weight);
    }
}

void CAnimationTrackWeights::setWeight(int track, float weight)
{
    if (track < 0 || track >= getTrackCount())
        return;
    Weights[static_cast<std::size_t>(track)] = weight;
    setFilters(track, weight);
}

void CAnimationTrackWeights::setWhere(void* target, bool byTarget, bool byType, SChannel::Type type, float weight)
{
    const CAnimationTreeCookie* cookie = Cookie.get();
    if (!cookie)
        return;
    const CAnimationSet* set = cookie->getAnimationSet().get();
    const int count = std::min(getTrackCount(), cookie->getTrackCount());
    for (int t = 0; t < count; ++t) {
        // A null target matches no track here, so tracks that have no bound target are not picked
        // by accident.
        if (byTarget && (!target || cookie->getTarget(t) != target))
            continue;
        if (byType && (!set || t >= set->getTrackCount() || set->getTrackKind(t) != type))
            continue;
        Weights[static_cast<std::size_t>(t)] = weight;
        setFilters(t, weight);
    }
}

void CAnimationTrackWeights::setWeight(void* target, float weight)
{
    // The type 0 is a filler: byType is false, so it is not compared.
    setWhere(target, true, false, 0, weight);
}

void CAnimationTrackWeights::setWeightOfType(SChannel::Type type, float weight)
{
    setWhere(nullptr, false, true, type, weight);
}

void CAnimationTrackWeights::setWeight(void* target, SChannel::Type type, float weight)
{
    setWhere(target, true, true, type, weight);
}

} // namespace lumora::collada
