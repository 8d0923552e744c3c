/*
 * Freezes a pose and plays it back as if it were an animation. Binding keeps the cookie and sizes
 * a byte buffer from it, captureFrame reads the current values of the bound targets into that
 * buffer, and the compute and apply methods hand those bytes out again, whatever the step.
 * Positions in the buffer come from the track offsets of the cookie kept at binding. Until a
 * capture follows the latest binding, compute and apply return without writing anything.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"

#include "lumora/collada/animation/CAnimationTreeCookie.h"

#include <algorithm>
#include <cstring>

namespace lumora::collada {

CSceneNodeAnimatorSnapShot::CSceneNodeAnimatorSnapShot(const boost::intrusive_ptr<CAnimationSet>& set)
    : CSceneNodeAnimatorSet(set)
{
}

CSceneNodeAnimatorSnapShot::~CSceneNodeAnimatorSnapShot()
{
    SnapShotCookie = nullptr;
}

void CSceneNodeAnimatorSnapShot::onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    CSceneNodeAnimatorSet::onBindEx(node, cookie);
    SnapShotCookie = cookie;
    // Has to follow the assignment above, since the buffer is sized from the stored cookie. A pose
    // captured under an earlier binding is dropped here.
    prepareForCapture();
}

void CSceneNodeAnimatorSnapShot::onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    CSceneNodeAnimatorSet::onUnbindEx(node, cookie);
    // Pose and Captured stay as they are; the null cookie is enough to make capturing, computing
    // and applying return early until the next bind.
    SnapShotCookie = nullptr;
}

void CSceneNodeAnimatorSnapShot::prepareForCapture()
{
    // The clamp matters because a negative size cast to size_t would ask for a huge buffer.
    Pose.assign(SnapShotCookie ? static_cast<std::size_t>(std::max(0, SnapShotCookie->getValueSize())) : 0, 0);
    Captured = false;
}

bool CSceneNodeAnimatorSnapShot::captureFrame()
{
    if (!SnapShotCookie)
        return false;
    const boost::intrusive_ptr<CAnimationSet> set = getAnimationSet();
    const std::uint16_t* offsets = SnapShotCookie->getTrackValueOffsets();
    const std::uint8_t* sizes = SnapShotCookie->getTrackValueSizes();
    const int count = std::min(SnapShotCookie->getTrackCount(), set->getTrackCount());
    for (int t = 0; t < count; ++t) {
        void* target = SnapShotCookie->getTarget(t);
        // A track without a target, or whose bytes would run past the buffer, keeps what Pose held
        // before: zeros after prepareForCapture, or the previous capture.
        if (!target || static_cast<std::size_t>(offsets[t]) + sizes[t] > Pose.size())
            continue;
        set->getAnimationTrackEx(t)->retrieveValue(target, Pose.data() + offsets[t]);
    }
    Captured = true;
    return true;
}

void CSceneNodeAnimatorSnapShot::computeAnimationValues(float /*step*/,
                                                        boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                        void* block, int slot, int slotCount)
{
    if (!cookie || !block || !SnapShotCookie || !Captured)
        return;
    const boost::intrusive_ptr<CAnimationTargets>& list = cookie->getCurrentTargets();
    if (!list)
        return;
    const std::uint16_t* offsets = SnapShotCookie->getTrackValueOffsets();
    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    const int count = std::min(cookie->getTrackCount(), SnapShotCookie->getTrackCount());
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (std::uint16_t t : list->get()) {
        if (t >= count || !cookie->getTarget(t) || static_cast<std::size_t>(offsets[t]) + sizes[t] > Pose.size())
            continue;
        // Slots of one track lie side by side, so a track starts at slotCount times its offset.
        // Offset 16, size 12 and slot 2 of 3 give 48 + 24 = byte 72.
        std::memcpy(bytes + static_cast<std::size_t>(slotCount) * offsets[t] + static_cast<std::size_t>(slot) * sizes[t],
                    Pose.data() + offsets[t], sizes[t]);
    }
}

void CSceneNodeAnimatorSnapShot::applyAnimationValues(float /*step*/, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie || !SnapShotCookie || !Captured)
        return;
    const boost::intrusive_ptr<CAnimationSet> set = getAnimationSet();
    const boost::intrusive_ptr<CAnimationTargets>& list = cookie->getCurrentTargets();
    if (!list)
        return;
    const std::uint16_t* offsets = SnapShotCookie->getTrackValueOffsets();
    const std::uint8_t* sizes = SnapShotCookie->getTrackValueSizes();
    const int count = std::min({cookie->getTrackCount(), SnapShotCookie->getTrackCount(), set->getTrackCount()});
    for (std::uint16_t t : list->get()) {
        void* target = t < count ? cookie->getTarget(t) : nullptr;
        if (!target || static_cast<std::size_t>(offsets[t]) + sizes[t] > Pose.size())
            continue;
        set->getAnimationTrackEx(t)->applyValue(Pose.data() + offsets[t], target, cookie->getInfo(t));
    }
}

} // namespace lumora::collada
