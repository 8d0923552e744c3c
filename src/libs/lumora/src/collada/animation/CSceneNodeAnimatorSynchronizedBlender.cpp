/*
 * Blends several clip players in step, so that clips of different length pass the same fraction of
 * their cycle at the same moment. The blender's own timeline spans the weighted sum of the clip
 * lengths; an update rescales it to the current weights, then moves it, and the phases before and
 * after become a time interval inside each active player's clip. With several non-zero weights,
 * evaluateAnimators fills one slot per active player and the track helpers combine the slots into
 * the caller's block or onto the targets. With one non-zero weight, that player runs directly on
 * its own timeline.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorSynchronizedBlender.h"

#include "BlenderTrackWalk.h"
#include "lumora/core/CProcessBufferHeap.h"

namespace lumora::collada {

namespace {

// A range end of 0 (no weighted length) would divide by 0 and hand NaN times to the players.
float phaseOf(const scene::ITimelineController& timeline)
{
    const float end = timeline.getRangeEnd();
    return end != 0.0f ? timeline.getCurrentTime() / end : 0.0f;
}

} // namespace

// Stretches the range to the blender's present length while keeping the phase. With end 2, time
// 0.5 and a new length of 4, the time becomes 0.5 * 4 / 2 = 1, still a quarter of the cycle. A
// length of 0 puts the time at 0, and the phase starts over from there.
void CSynchronizedBlenderTimelineController::rescale()
{
    if (!Blender)
        return;
    const float end = RangeEnd;
    const float time = CurrentTime;
    const float length = Blender->getAnimationLength();
    setRange(0.0f, length, false);
    CurrentTime = end != 0.0f ? time * length / end : 0.0f;
}

void CSynchronizedBlenderTimelineController::update(float step)
{
    rescale();
    CTimelineController::update(step);
}

bool CSynchronizedBlenderTimelineController::willReachClipEnd(float step)
{
    // The answer has to refer to the same range the next update will use. Rescaling again there
    // changes nothing as long as the length is the same.
    rescale();
    return CTimelineController::willReachClipEnd(step);
}

float CSynchronizedBlenderTimelineController::getPhase() const
{
    return phaseOf(*this);
}

CSceneNodeAnimatorSynchronizedBlender::CSceneNodeAnimatorSynchronizedBlender(
    const boost::intrusive_ptr<CAnimationSet>& set)
    : AnimationSet(set), Controller(new CSynchronizedBlenderTimelineController(this))
{
    setTimelineCtrl(Controller);
}

CSceneNodeAnimatorSynchronizedBlender::~CSceneNodeAnimatorSynchronizedBlender()
{
    for (auto& animator : Animators)
        animator = nullptr;
    Animators.clear();
    Animators.shrink_to_fit();
    AnimationSet = nullptr;
    ActiveWeights.clear();
    ActiveWeights.shrink_to_fit();
    Weights.clear();
    Weights.shrink_to_fit();
    NonZeroCount = 0;
    // Whoever still holds the timeline must not reach a blender that is gone.
    Controller->Blender = nullptr;
    Controller = nullptr;
}

void CSceneNodeAnimatorSynchronizedBlender::setAnimatorCount(int count)
{
    const int n = count > 0 ? count : 0;
    const int m = getAnimatorCount();
    if (n == m)
        return;
    // Dropped players lose their weight while their index is still valid, so this has to come
    // before the resizing.
    for (int j = m - 1; j >= n; --j)
        setWeight(j, 0.0f);
    Animators.resize(static_cast<std::size_t>(n));
    resizeWeights(n);
    for (int i = m; i < n; ++i)
        Animators[static_cast<std::size_t>(i)] = new CSceneNodeAnimatorSet(AnimationSet);
}

float CSceneNodeAnimatorSynchronizedBlender::clipLength(int index) const
{
    // The index is not checked; callers keep it below getAnimatorCount(). A player without a
    // timeline counts as length 0.
    const CSceneNodeAnimatorSet* animator = Animators[static_cast<std::size_t>(index)].get();
    const scene::ITimelineController* timeline = animator ? animator->getTimelineCtrl().get() : nullptr;
    return timeline ? timeline->getCurrentClipEnd() - timeline->getCurrentClipStart() : 0.0f;
}

// The weights are used as they stand: 0.25 and 0.75 on clips of length 1 and 2 give 0.25 + 1.5 =
// 1.75.
float CSceneNodeAnimatorSynchronizedBlender::getAnimationLength() const
{
    float length = 0.0f;
    for (int j = 0; j < getAnimatorCount(); ++j)
        if (Weights[static_cast<std::size_t>(j)] != 0.0f)
            length += Weights[static_cast<std::size_t>(j)] * clipLength(j);
    return length;
}

void CSceneNodeAnimatorSynchronizedBlender::setCurrentAnimation(int index, int animation, int clip)
{
    CSceneNodeAnimatorSet* animator = Animators[static_cast<std::size_t>(index)].get();
    if (!animator)
        return;
    // The animation comes first: selecting it also picks a clip, which would replace one set
    // earlier.
    animator->setCurrentAnimation(animation);
    if (const auto& timeline = animator->getTimelineCtrl())
        timeline->setClip(clip);
}

int CSceneNodeAnimatorSynchronizedBlender::getCurrentAnimation(int index) const
{
    const CSceneNodeAnimatorSet* animator = Animators[static_cast<std::size_t>(index)].get();
    return animator ? animator->getCurrentAnimation() : 0;
}

int CSceneNodeAnimatorSynchronizedBlender::getCurrentAnimationClip(int index) const
{
    const CSceneNodeAnimatorSet* animator = Animators[static_cast<std::size_t>(index)].get();
    const scene::ITimelineController* timeline = animator ? animator->getTimelineCtrl().get() : nullptr;
    return timeline ? timeline->getCurrentClipIndex() : 0;
}

void CSceneNodeAnimatorSynchronizedBlender::getCurrentAnimation(int index, int& animation, int& clip) const
{
    animation = getCurrentAnimation(index);
    clip = getCurrentAnimationClip(index);
}

// Player 0 stands in for the others, which works because setAnimatorCount builds them all from the
// same set. Without players the result is null and the target count 0.
const CAnimationSet* CSceneNodeAnimatorSynchronizedBlender::applicatorSet() const
{
    return Animators.empty() || !Animators[0] ? nullptr : Animators[0]->getAnimationSet().get();
}

int CSceneNodeAnimatorSynchronizedBlender::getTargetCount() const
{
    const CAnimationSet* set = applicatorSet();
    return set ? set->getTrackCount() : 0;
}

const char* CSceneNodeAnimatorSynchronizedBlender::getTargetID(int track) const
{
    return Animators.empty() || !Animators[0] ? nullptr : Animators[0]->getTargetID(track);
}

int CSceneNodeAnimatorSynchronizedBlender::getTrackType(int track) const
{
    return Animators.empty() || !Animators[0] ? 0 : Animators[0]->getTrackType(track);
}

void CSceneNodeAnimatorSynchronizedBlender::onBindEx(scene::ISceneNode* node,
                                                     boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    Cookie = cookie;
    // The players share one cookie, so a track has the same offset and size whichever slot its
    // value lands in.
    for (auto& animator : Animators)
        if (animator)
            animator->onBindEx(node, cookie);
}

void CSceneNodeAnimatorSynchronizedBlender::onUnbindEx(scene::ISceneNode* node,
                                                       boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    for (auto& animator : Animators)
        if (animator)
            animator->onUnbindEx(node, cookie);
}

void CSceneNodeAnimatorSynchronizedBlender::animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
    cookie->compile();
    applyAnimationValues(step, cookie);
}

CSceneNodeAnimatorSet* CSceneNodeAnimatorSynchronizedBlender::firstActive() const
{
    for (std::size_t j = 0; j < Animators.size(); ++j)
        if (Weights[j] != 0.0f)
            return Animators[j].get();
    return nullptr;
}

int CSceneNodeAnimatorSynchronizedBlender::evaluateAnimators(float step,
                                                             boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                             std::uint8_t* block)
{
    float from = 0.0f;
    float to = 0.0f;
    if (const boost::intrusive_ptr<scene::ITimelineController> timeline = getTimelineCtrl()) {
        // A step past the cycle's end starts the players' interval at their clip start.
        from = timeline->willReachClipEnd(step) ? 0.0f : phaseOf(*timeline);
        // Only now may the time move: the test and the phase above describe the cycle before this
        // step.
        timeline->update(step);
        to = phaseOf(*timeline);
    }
    // Fixed before the loop because it is the slot count on which each player's position in the
    // block depends.
    const int n = NonZeroCount;
    int k = 0;
    for (std::size_t j = 0; j < Animators.size() && k < n; ++j) {
        if (Weights[j] == 0.0f || !Animators[j])
            continue;
        CSceneNodeAnimatorSet& animator = *Animators[j];
        const scene::ITimelineController* timeline = animator.getTimelineCtrl().get();
        const float start = timeline ? timeline->getCurrentClipStart() : 0.0f;
        // The clip's own length: the player's length is that of the clip chosen with its
        // animation, not of one chosen afterwards.
        const float length = clipLength(static_cast<int>(j));
        // For phases 0.25 to 0.5, a clip starting at 2 with length 4 is asked for the interval 3
        // to 4, while one starting at 0 with length 1 gets 0.25 to 0.5.
        animator.getAnimationValues(start + from * length, start + to * length, cookie, block, k, n);
        // Packed like the slots: weights 0, 0.3 and 0.7 put 0.3 at index 0 and 0.7 at index 1, so
        // weight and slot can be paired by index.
        ActiveWeights[static_cast<std::size_t>(k)] = Weights[j];
        ++k;
    }
    if (!isAdditive())
        normalizeWeights();
    return k;
}

void CSceneNodeAnimatorSynchronizedBlender::computeAnimationValues(float step,
                                                                   boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                                   void* block, int slot, int slotCount)
{
    if (NonZeroCount == 0 || !cookie || !block)
        return;
    if (NonZeroCount == 1) {
        // The only active player runs on its own timeline; the cycle does not move.
        if (CSceneNodeAnimatorSet* animator = firstActive())
            animator->computeAnimationValues(step, cookie, block, slot, slotCount);
        return;
    }
    auto* out = static_cast<std::uint8_t*>(block);
    // The players' slots go behind the caller's own, so the block must have room for both. With a
    // value size of 40, slotCount 2 and three active players, they take bytes 80 to 199.
    std::uint8_t* values = out + static_cast<std::size_t>(cookie->getValueSize()) * static_cast<std::size_t>(slotCount);
    // Keeps the cookie alive while the players run, since they receive it by mutable reference.
    const boost::intrusive_ptr<CAnimationTreeCookie> hold = cookie;
    const int k = evaluateAnimators(step, cookie, values);
    detail::combineTracks(cookie->getCurrentTargets().get(), *cookie, applicatorSet(), values, ActiveWeights.data(), k,
                          isAdditive(), out, slot, slotCount);
}

void CSceneNodeAnimatorSynchronizedBlender::applyAnimationValues(float step,
                                                                 boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (NonZeroCount == 0 || !cookie)
        return;
    if (NonZeroCount == 1) {
        if (CSceneNodeAnimatorSet* animator = firstActive())
            animator->applyAnimationValues(step, cookie);
        return;
    }
    // Every active player writes one slot of the scratch block.
    const int size = cookie->getStackedValueSize();
    // Three active players with 40 bytes of values need 120 bytes; if the stacked size is smaller,
    // nothing is applied, because the players would write past the scratch block.
    if (size <= 0 || size < NonZeroCount * cookie->getValueSize())
        return;
    core::SScopedProcessArray<std::uint8_t> scratch(size);
    if (!scratch.get())
        return;
    const boost::intrusive_ptr<CAnimationTreeCookie> hold = cookie;
    const int k = evaluateAnimators(step, cookie, scratch.get());
    detail::applyCombinedTracks(cookie->getCurrentTargets().get(), *cookie, applicatorSet(), scratch.get(),
                                ActiveWeights.data(), k, isAdditive());
}

} // namespace lumora::collada
