/*
 * Blends two animators with a separate weight for each track. Both write into a two-slot scratch
 * block, the first animator into slot 1 and the second into slot 0, and the slots are then mixed
 * track by track. Tracks that need only one animator can be passed on unmixed. One working filter,
 * rewritten and installed in the cookie between steps, decides which tracks a step touches, so the
 * order of steps matters and the caller's filter is put back at the end. If blending is not
 * possible, the second animator runs alone.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorTrackBlender.h"

#include "BlenderTrackWalk.h"
#include "lumora/core/CProcessBufferHeap.h"

#include <cstring>

namespace lumora::collada {

namespace {

// Copies slot `from` of the two-slot block of every track the cookie's filter enables into
// slot a of b of the result.
void copySlot(const CAnimationTreeCookie& cookie, const std::uint8_t* pair, int from, std::uint8_t* out, int a, int b)
{
    const CAnimationFilter* filter = cookie.getFilter().get();
    const std::uint8_t* sizes = cookie.getTrackValueSizes();
    const std::uint16_t* offsets = cookie.getTrackValueOffsets();
    for (int t = 0; t < cookie.getTrackCount(); ++t) {
        if (!cookie.getTarget(t) || (filter && !filter->isEnabled(t)))
            continue;
        // Both blocks keep the slots of a track together. For offset 12 and size 4, slot 1 of the
        // pair starts at 24 + 4 = 28, and slot 0 of 3 in the result at 36.
        std::memcpy(out + static_cast<std::size_t>(b) * offsets[t] + static_cast<std::size_t>(a) * sizes[t],
                    pair + 2u * offsets[t] + static_cast<std::size_t>(from) * sizes[t], sizes[t]);
    }
}

// What one evaluation holds on to: a child may replace any of these while it computes.
struct SHeld {
    boost::intrusive_ptr<CAnimationTreeCookie> Cookie;
    boost::intrusive_ptr<CAnimationFilter> Caller;
    boost::intrusive_ptr<CAnimationFilter> Working;
    boost::intrusive_ptr<CAnimationTrackWeights> Weights;
    boost::intrusive_ptr<ISceneNodeAnimator> First;
    boost::intrusive_ptr<ISceneNodeAnimator> Second;
};

} // namespace

CSceneNodeAnimatorTrackBlender::~CSceneNodeAnimatorTrackBlender()
{
    TrackWeights = nullptr;
    WorkingFilter = nullptr;
}

void CSceneNodeAnimatorTrackBlender::setAnimators(const boost::intrusive_ptr<ISceneNodeAnimator>& first,
                                                  const boost::intrusive_ptr<ISceneNodeAnimator>& second)
{
    // The order of the calls counts, as blending reads Children[0] as the first animator and
    // Children[1] as the second.
    addAnimator(first);
    addAnimator(second);
}

void CSceneNodeAnimatorTrackBlender::setTrackWeights(const boost::intrusive_ptr<CAnimationTrackWeights>& weights)
{
    TrackWeights = weights;
}

void CSceneNodeAnimatorTrackBlender::onBindEx(scene::ISceneNode* node,
                                              boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    CSceneNodeAnimatorBlender::onBindEx(node, cookie);
    // canBlend compares the filter's cookie with the one being evaluated, so each binding needs a
    // new filter. A null cookie leaves none, and blending is then refused.
    WorkingFilter = cookie ? new CAnimationFilter(cookie) : nullptr;
}

void CSceneNodeAnimatorTrackBlender::onUnbindEx(scene::ISceneNode* node,
                                                boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    CSceneNodeAnimatorBlender::onUnbindEx(node, cookie);
    WorkingFilter = nullptr;
}

// Tells whether both slots can be computed and mixed; on false the callers fall back to the second
// animator. The stacked size has to hold two slots, so 40 bytes of values need 80.
bool CSceneNodeAnimatorTrackBlender::canBlend(const CAnimationTreeCookie& cookie) const
{
    // Weights of another tree would be indexed past their end; a filter of another cookie
    // would steer the wrong tracks.
    return Children.size() >= 2 && Children[0] && Children[1] && TrackWeights &&
           TrackWeights->getTrackCount() == cookie.getTrackCount() && WorkingFilter &&
           WorkingFilter->getCookie() == &cookie && cookie.getValueSize() > 0 &&
           cookie.getStackedValueSize() >= 2 * cookie.getValueSize();
}

// Merges f with the optional filters, then cuts the result down to what the caller enables.
// Merging {1, 2} with {3, 4} under a caller that enables {2, 3} leaves {2, 3}; intersecting before
// merging would let track 4 back in. The working filter is overwritten each time, so a step sees
// only the set steered last.
void CSceneNodeAnimatorTrackBlender::steer(CAnimationTreeCookie& cookie, const CAnimationFilter* caller,
                                           const CAnimationFilter& f, const CAnimationFilter* more,
                                           const CAnimationFilter* also)
{
    WorkingFilter->set(f);
    if (more)
        WorkingFilter->merge(*more);
    if (also)
        WorkingFilter->merge(*also);
    if (caller)
        WorkingFilter->intersect(*caller);
    cookie.setFilter(WorkingFilter);
}

// Slot 0 is the second animator, slot 1 the first. With an active first weight of 1 and a track
// weight of 0.3, plain blending gives 0.7 and 0.3, so the second animator counts even if its own
// weight is 0. Additive mode gives slot 0 the second active weight instead, and the two need not
// sum to 1.
void CSceneNodeAnimatorTrackBlender::slotWeights(int t, float out[2]) const
{
    const float x = ActiveWeights[0] * TrackWeights->getWeight(t);
    out[0] = isAdditive() ? ActiveWeights[1] : 1.0f - x;
    out[1] = x;
}

void CSceneNodeAnimatorTrackBlender::combine(const CAnimationTrackEx& track, int t, const std::uint8_t* pair,
                                             void* out) const
{
    float w[2];
    slotWeights(t, w);
    if (isAdditive())
        track.getAddedValue(pair, w, 2, out);
    else
        track.getBlendedValue(pair, w, 2, out);
}

void CSceneNodeAnimatorTrackBlender::computeAnimationValues(float step,
                                                            boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                            void* block, int slot, int slotCount)
{
    if (NonZeroCount == 0 || !cookie || !block)
        return;
    const float w1 = Weights.size() >= 2 ? Weights[1] : 0.0f;
    if (w1 == 1.0f || !canBlend(*cookie)) {
        if (Children.size() >= 2 && Children[1])
            Children[1]->computeAnimationValues(step, cookie, block, slot, slotCount);
        return;
    }
    core::SScopedProcessArray<std::uint8_t> scratch(cookie->getStackedValueSize());
    if (!scratch.get())
        return;
    std::uint8_t* pair = scratch.get();
    auto* out = static_cast<std::uint8_t*>(block);
    const SHeld held{cookie, cookie->getFilter(), WorkingFilter, TrackWeights, Children[0], Children[1]};
    const CAnimationFilter* caller = held.Caller.get();
    const CAnimationFilter& blending = held.Weights->getBlendingFilter();
    const CAnimationFilter& firstOnly = held.Weights->getApplyFilter(0);
    const CAnimationFilter& secondOnly = held.Weights->getApplyFilter(1);
    // While the second animator takes part, tracks of weight 1 are blended like the others:
    // left out, they would leave the caller's slot holding whatever was there before.
    const CAnimationFilter* firstBlended = w1 != 0.0f ? &firstOnly : nullptr;

    steer(*cookie, caller, blending, &firstOnly);
    ActiveWeights[0] = Weights[0];
    held.First->computeAnimationValues(step, cookie, pair, 1, 2);
    // With a second weight of 0, the tracks that only the first animator supplies are finished
    // here and skip the mixing below.
    if (w1 == 0.0f) {
        steer(*cookie, caller, firstOnly);
        copySlot(*cookie, pair, 1, out, slot, slotCount);
    }
    steer(*cookie, caller, blending, &secondOnly, firstBlended);
    ActiveWeights[1] = w1;
    held.Second->computeAnimationValues(step, cookie, pair, 0, 2);
    // These tracks are copied as they are, since the first animator was not asked for them.
    steer(*cookie, caller, secondOnly);
    copySlot(*cookie, pair, 0, out, slot, slotCount);
    // Leaves the tracks for which both slots were requested. At active weights of 0.5 each, a
    // track of weight 1 takes 0.5 * 1 = 0.5 from the first animator and 0.5 from the second.
    steer(*cookie, caller, blending, firstBlended);
    // Waits until both active weights are stored, because slotWeights reads them in the mixing
    // that follows.
    if (!isAdditive())
        normalizeWeights();

    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    detail::forEachBlendedTrack(cookie->getCurrentTargets().get(), *cookie, held.First->getAnimationSet().get(),
                                [&](int t, const CAnimationTrackEx& track, void*) {
                                    combine(track, t, pair + 2u * offsets[t],
                                            out + static_cast<std::size_t>(slotCount) * offsets[t] +
                                                static_cast<std::size_t>(slot) * sizes[t]);
                                });
    // Otherwise the cookie would keep the working filter, and whatever the caller does next would
    // be limited to the mixed tracks.
    cookie->setFilter(held.Caller);
}

void CSceneNodeAnimatorTrackBlender::applyAnimationValues(float step,
                                                          boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (NonZeroCount == 0 || !cookie)
        return;
    const float w1 = Weights.size() >= 2 ? Weights[1] : 0.0f;
    // Additive blending does not take this way out at a second weight of 1, since the first
    // animator's value still has to be added.
    if ((w1 == 1.0f && !isAdditive()) || !canBlend(*cookie)) {
        if (Children.size() >= 2 && Children[1])
            Children[1]->applyAnimationValues(step, cookie);
        return;
    }
    core::SScopedProcessArray<std::uint8_t> scratch(cookie->getStackedValueSize());
    if (!scratch.get())
        return;
    std::uint8_t* pair = scratch.get();
    const SHeld held{cookie, cookie->getFilter(), WorkingFilter, TrackWeights, Children[0], Children[1]};
    const CAnimationFilter* caller = held.Caller.get();
    // The list of this pass is chosen once; the steps below only narrow the filter.
    const boost::intrusive_ptr<CAnimationTargets> list = cookie->getCurrentTargets();
    const CAnimationSet* set = held.First->getAnimationSet().get();
    const CAnimationFilter& blending = held.Weights->getBlendingFilter();
    const CAnimationFilter& firstOnly = held.Weights->getApplyFilter(0);
    const CAnimationFilter& secondOnly = held.Weights->getApplyFilter(1);
    const CAnimationFilter* firstBlended = w1 != 0.0f || isAdditive() ? &firstOnly : nullptr;
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    const std::uint8_t* sizes = cookie->getTrackValueSizes();

    // Held for the call: a handler may replace the cookie's table.
    const boost::intrusive_ptr<CAnimationTrackHandlers> handlers = cookie->getTrackHandlers();

    // Applies one slot unmixed. Which tracks it reaches depends on the filter steered just before
    // the call.
    auto applySlot = [&](int from) {
        detail::forEachBlendedTrack(list.get(), *cookie, set, [&](int t, const CAnimationTrackEx& track, void* target) {
            detail::applyTrackValue(handlers.get(), *cookie, t, track, target,
                                    pair + 2u * offsets[t] + static_cast<std::size_t>(from) * sizes[t]);
        });
    };

    steer(*cookie, caller, blending, &firstOnly);
    ActiveWeights[0] = Weights[0];
    held.First->computeAnimationValues(step, cookie, pair, 1, 2);
    if (w1 == 0.0f) {
        steer(*cookie, caller, firstOnly);
        applySlot(1);
    }
    // Additive mode has the second animator compute under the caller's own filter instead of a
    // merged one.
    if (isAdditive())
        cookie->setFilter(held.Caller);
    else
        steer(*cookie, caller, blending, &secondOnly, firstBlended);
    ActiveWeights[1] = w1;
    held.Second->computeAnimationValues(step, cookie, pair, 0, 2);
    steer(*cookie, caller, secondOnly);
    applySlot(0);
    steer(*cookie, caller, blending, firstBlended);
    if (!isAdditive())
        normalizeWeights();

    // The weights are worked out anew for each track, from the same pair of active weights and
    // that track's own weight.
    detail::forEachBlendedTrack(list.get(), *cookie, set, [&](int t, const CAnimationTrackEx& track, void* target) {
        float w[2];
        slotWeights(t, w);
        detail::applyCombinedValue(handlers.get(), *cookie, t, track, target, pair + 2u * offsets[t], w, 2,
                                   isAdditive());
    });
    cookie->setFilter(held.Caller);
}

} // namespace lumora::collada
