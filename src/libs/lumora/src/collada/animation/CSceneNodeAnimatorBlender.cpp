/*
 * Mixes the values of several child animators, track by track, according to their weights.
 * evaluateChildren lets each weighted child write into its own slot of a scratch area, and
 * forEachTrack then combines the slots of each usable track into a caller's block, a target or a
 * track handler. With a single weighted child the call is passed straight to it. Length, track
 * count, names and types are taken from the first child, so the children are expected to share one
 * track layout.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"

#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/core/CProcessBufferHeap.h"

namespace lumora::collada {

void CSceneNodeAnimatorBlender::addAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    Children.push_back(animator);
    // Weights are resized with the list so that index i means the same child in both. A new child
    // starts at weight 0 and adds nothing until setWeight is called for it.
    resizeWeights(static_cast<int>(Children.size()));
}

int CSceneNodeAnimatorBlender::getWeightIndex(const ISceneNodeAnimator* animator) const
{
    for (std::size_t i = 0; i < Children.size(); ++i)
        if (Children[i].get() == animator)
            return static_cast<int>(i);
    // No valid index is negative, so callers must test for this before passing the result to
    // setWeight, which does not check its index.
    return -2;
}

float CSceneNodeAnimatorBlender::getLength() const
{
    return Children.empty() || !Children[0] ? 0.0f : Children[0]->getLength();
}

boost::intrusive_ptr<CAnimationSet>& CSceneNodeAnimatorBlender::getAnimationSet()
{
    // Without children there is no set; callers get an empty reference.
    static boost::intrusive_ptr<CAnimationSet> none;
    if (Children.empty() || !Children[0]) {
        // The object is shared and handed out by non-const reference, so a caller may have
        // assigned to it; clearing it each time keeps the result empty.
        none.reset();
        return none;
    }
    return Children[0]->getAnimationSet();
}

int CSceneNodeAnimatorBlender::getMaxStackedAnimator() const
{
    // Counts the value sets that can be live at once: one for each child here, plus those of the
    // deepest child while it evaluates its own. Three children, the deepest reporting 2, give 5.
    int deepest = 0;
    for (const auto& child : Children)
        if (child && child->getMaxStackedAnimator() > deepest)
            deepest = child->getMaxStackedAnimator();
    return static_cast<int>(Children.size()) + deepest;
}

int CSceneNodeAnimatorBlender::getTargetCount() const
{
    if (Children.empty() || !Children[0])
        return 0;
    return Children[0]->getTargetCount();
}

const char* CSceneNodeAnimatorBlender::getTargetID(int track) const
{
    return Children.empty() || !Children[0] ? nullptr : Children[0]->getTargetID(track);
}

int CSceneNodeAnimatorBlender::getTrackType(int track) const
{
    return Children.empty() || !Children[0] ? 0 : Children[0]->getTrackType(track);
}

void CSceneNodeAnimatorBlender::onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    Cookie = cookie;
    for (auto& child : Children)
        if (child)
            child->onBindEx(node, cookie);
}

void CSceneNodeAnimatorBlender::onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    for (auto& child : Children)
        if (child)
            child->onUnbindEx(node, cookie);
}

void CSceneNodeAnimatorBlender::animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
    cookie->compile();
    applyAnimationValues(step, cookie);
}

ISceneNodeAnimator* CSceneNodeAnimatorBlender::firstActive() const
{
    // The callers use this when NonZeroCount is 1, so the first weighted child is also the only
    // one.
    for (std::size_t i = 0; i < Children.size(); ++i)
        if (Weights[i] != 0.0f)
            return Children[i].get();
    return nullptr;
}

int CSceneNodeAnimatorBlender::evaluateChildren(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                std::uint8_t* block)
{
    // Weighted children are packed into consecutive slots, and n is the slot count they use to lay
    // out their values. Weights 0, 0.3, 0, 0.9 give n = 2 and active weights 0.3 and 0.9,
    // normalized to 0.25 and 0.75. A child at weight 0 is not called, so it does not receive this
    // step.
    const int n = NonZeroCount;
    int k = 0;
    for (std::size_t i = 0; i < Children.size() && k < n; ++i) {
        if (Weights[i] == 0.0f || !Children[i])
            continue;
        ActiveWeights[static_cast<std::size_t>(k)] = Weights[i];
        Children[i]->computeAnimationValues(step, cookie, block, k, n);
        ++k;
    }
    // Additive blending keeps the raw weights, because there each child contributes its own amount
    // rather than a share of one.
    if (!isAdditive())
        normalizeWeights();
    return k;
}

template <class Visit>
void CSceneNodeAnimatorBlender::forEachTrack(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie, Visit&& visit)
{
    const boost::intrusive_ptr<CAnimationTargets>& list = cookie->getCurrentTargets();
    boost::intrusive_ptr<CAnimationSet>& set = getAnimationSet();
    if (!list || !set)
        return;
    const CAnimationFilter* filter = cookie->getFilter().get();
    // The track number indexes both the set and the cookie, so the smaller count is the limit.
    const int tracks = std::min(set->getTrackCount(), cookie->getTrackCount());
    for (std::uint16_t t : list->get()) {
        if (t >= tracks)
            continue;
        void* target = cookie->getTarget(t);
        if (!target)
            continue;
        // A filter with no words restricts nothing; without that test an empty filter would be
        // asked about each track.
        if (filter && !filter->getWords().empty() && !filter->isEnabled(t))
            continue;
        const CAnimationTrackEx* track = set->getAnimationTrackEx(t);
        if (track)
            visit(static_cast<int>(t), *track, target);
    }
}

void CSceneNodeAnimatorBlender::computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                       void* block, int slot, int slotCount)
{
    if (NonZeroCount == 0 || !cookie || !block)
        return;
    if (NonZeroCount == 1) {
        // The only active child passes through unscaled.
        if (ISceneNodeAnimator* child = firstActive())
            child->computeAnimationValues(step, cookie, block, slot, slotCount);
        return;
    }
    auto* out = static_cast<std::uint8_t*>(block);
    // The caller's block holds slotCount complete value sets, and the children's values start
    // right after them. With a value size of 40 and 3 slots that is byte 120, so the block must
    // have room for the nested sets too.
    std::uint8_t* values = out + static_cast<std::size_t>(cookie->getValueSize()) * static_cast<std::size_t>(slotCount);
    const int k = evaluateChildren(step, cookie, values);
    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    forEachTrack(cookie, [&](int t, const CAnimationTrackEx& track, void*) {
        // The k values of one track lie side by side: with k = 2 and a track offset of 12, they
        // start at byte 24.
        const std::uint8_t* in = values + static_cast<std::size_t>(k) * offsets[t];
        std::uint8_t* result = out + static_cast<std::size_t>(slotCount) * offsets[t] +
                               static_cast<std::size_t>(slot) * sizes[t];
        if (isAdditive())
            track.getAddedValue(in, ActiveWeights.data(), k, result);
        else
            track.getBlendedValue(in, ActiveWeights.data(), k, result);
    });
}

void CSceneNodeAnimatorBlender::applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (NonZeroCount == 0 || !cookie)
        return;
    // A lone weight of 0.4 has the same effect as 1.0, and no scratch memory is needed.
    if (NonZeroCount == 1) {
        if (ISceneNodeAnimator* child = firstActive())
            child->applyAnimationValues(step, cookie);
        return;
    }
    const int size = cookie->getStackedValueSize();
    if (size <= 0)
        return;
    core::SScopedProcessArray<std::uint8_t> scratch(size);
    // Without scratch memory the children are not called, so they do not take this step either.
    if (!scratch.get())
        return;
    const int k = evaluateChildren(step, cookie, scratch.get());
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    // Held for the walk: a handler may replace the cookie's table.
    const boost::intrusive_ptr<CAnimationTrackHandlers> handlers = cookie->getTrackHandlers();
    forEachTrack(cookie, [&](int t, const CAnimationTrackEx& track, void* target) {
        const std::uint8_t* in = scratch.get() + static_cast<std::size_t>(k) * offsets[t];
        if (const CAnimationTrackHandlers::Handler handler = handlers ? handlers->getHandler(t) : nullptr) {
            // The combined value goes to the handler instead of the target.
            if (track.getValueSize() > CAnimationTrackHandlers::MaxValueSize)
                return;
            alignas(16) std::uint8_t value[CAnimationTrackHandlers::MaxValueSize];
            if (isAdditive())
                track.getAddedValue(in, ActiveWeights.data(), k, value);
            else
                track.getBlendedValue(in, ActiveWeights.data(), k, value);
            handler(&track, target, cookie->getInfo(t), handlers->getHandlingType(t), value,
                    handlers->getUserValue());
            return;
        }
        if (isAdditive())
            track.applyAddedValue(in, ActiveWeights.data(), k, target, cookie->getInfo(t));
        else
            track.applyBlendedValue(in, ActiveWeights.data(), k, target, cookie->getInfo(t));
    });
}

} // namespace lumora::collada
