#pragma once
// Holds one captured pose of the tracks of its tree: captureFrame() reads every bound target's
// current value (node positions, rotations, scales and the other animated properties) into a
// pose block; from then on the snapshot gives that pose back unchanged, to a blender that asks
// for values and to the targets when it applies itself. Time, the current animation and the
// queries stay the player's (they evaluate the set, not the pose).
//
// Unbound, or before the first capture, the snapshot computes and applies nothing: the pose
// block is cleared at bind and marked empty until captured.
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"

#include <vector>

namespace lumora::collada {

class CSceneNodeAnimatorSnapShot : public CSceneNodeAnimatorSet {
public:
    explicit CSceneNodeAnimatorSnapShot(const boost::intrusive_ptr<CAnimationSet>& set);
    ~CSceneNodeAnimatorSnapShot() override;

    void onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    // The captured pose into the block; the step is not used.
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override;
    // The captured pose onto the targets; the step is not used.
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    using CSceneNodeAnimatorSet::applyAnimationValues;
    using CSceneNodeAnimatorSet::computeAnimationValues;

    // A pose block of the bound tree's size (cleared, not captured).
    void prepareForCapture();
    // Reads the bound targets into the pose block; false while unbound.
    bool captureFrame();
    bool isCaptured() const { return Captured; }
    const std::vector<std::uint8_t>& getPose() const { return Pose; }

private:
    std::vector<std::uint8_t> Pose;
    boost::intrusive_ptr<CAnimationTreeCookie> SnapShotCookie;
    bool Captured = false;
};

} // namespace lumora::collada
