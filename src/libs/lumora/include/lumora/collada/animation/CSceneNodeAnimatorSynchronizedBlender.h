#pragma once
// A blender of several clips of one animation set that describe the same cyclic motion at
// different speeds or styles (walk and run cycles), kept in step. The blender owns its
// players and runs one timeline of its own whose position is a phase between 0 and 1 of the
// blended cycle; every player is sampled at that phase of its clip.
//
// The blended cycle lasts the weighted length: the sum over the players of weight x clip
// length, so it speeds up or slows down smoothly as weights move between a short and a long
// clip. The timeline rescales its time whenever that length changes, which keeps the phase.
// A weighted length of 0 gives phase 0.
#include "lumora/collada/animation/CSceneNodeAnimatorBlenderBase.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/CTimelineController.h"

#include <vector>

namespace lumora::collada {

class CSceneNodeAnimatorSynchronizedBlender;

// The blender's timeline: a range of [0, weighted length] whose time is rescaled before each
// step so that the phase survives a change of the length. It does not keep its blender alive;
// once the blender is gone it steps as a plain timeline.
class CSynchronizedBlenderTimelineController : public CTimelineController {
public:
    explicit CSynchronizedBlenderTimelineController(CSceneNodeAnimatorSynchronizedBlender* blender)
        : Blender(blender)
    {
    }

    void update(float step) override;
    bool willReachClipEnd(float step) override;

    // The current time over the range end; 0 when the range is empty.
    float getPhase() const;
    CSceneNodeAnimatorSynchronizedBlender* getBlender() const { return Blender; }

private:
    friend class CSceneNodeAnimatorSynchronizedBlender;
    // Takes the blender's weighted length as the range, keeping the phase.
    void rescale();

    CSceneNodeAnimatorSynchronizedBlender* Blender;
};

class CSceneNodeAnimatorSynchronizedBlender : public ISceneNodeAnimator, public CSceneNodeAnimatorBlenderBase {
public:
    explicit CSceneNodeAnimatorSynchronizedBlender(const boost::intrusive_ptr<CAnimationSet>& set);
    ~CSceneNodeAnimatorSynchronizedBlender() override;
    CSceneNodeAnimatorSynchronizedBlender(const CSceneNodeAnimatorSynchronizedBlender&) = delete;
    CSceneNodeAnimatorSynchronizedBlender& operator=(const CSceneNodeAnimatorSynchronizedBlender&) = delete;

    // Grows with new players on the blender's set at weight 0, or shrinks, dropping the last
    // players' share of the weighted length. Set the count before binding: new players are
    // not bound.
    void setAnimatorCount(int count);
    int getAnimatorCount() const { return static_cast<int>(Animators.size()); }
    const boost::intrusive_ptr<CSceneNodeAnimatorSet>& getAnimator(int index) const
    {
        return Animators[static_cast<std::size_t>(index)];
    }

    // Weights are set with the base's setWeight; the weighted length follows them. index must
    // be below the animator count.
    void setCurrentAnimation(int index, int animation, int clip);
    int getCurrentAnimation(int index) const;
    void getCurrentAnimation(int index, int& animation, int& clip) const;
    int getCurrentAnimationClip(int index) const;
    // The weighted length of the blended cycle, in ms. Summed afresh from the weights and the
    // players' clips, so it follows every change (also one made on a player directly) and
    // keeps no rounding residue: a cycle whose weights all return to 0 has length 0 exactly.
    float getAnimationLength() const;

    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return AnimationSet; }
    void onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override;
    int getMaxStackedAnimator() const override { return static_cast<int>(Animators.size()); }
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    using ISceneNodeAnimator::applyAnimationValues;
    using ISceneNodeAnimator::computeAnimationValues;
    int getTargetCount() const override;
    const char* getTargetID(int track) const override;
    int getTrackType(int track) const override;
    void getAnimationValue(int, float, void*) override {}
    using ISceneNodeAnimator::getAnimationValue;

private:
    // End minus start of the current clip of player index's timeline.
    float clipLength(int index) const;
    CSceneNodeAnimatorSet* firstActive() const;
    // Steps the blender's timeline and samples every active player at the phase into block,
    // slot k of the non-zero count; the active weights follow, normalised unless additive.
    // The count of players that wrote.
    int evaluateAnimators(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, std::uint8_t* block);
    const CAnimationSet* applicatorSet() const;

    boost::intrusive_ptr<CAnimationSet> AnimationSet;
    std::vector<boost::intrusive_ptr<CSceneNodeAnimatorSet>> Animators;
    // The timeline made at construction (also held by the base); cut loose at destruction.
    boost::intrusive_ptr<CSynchronizedBlenderTimelineController> Controller;
};

} // namespace lumora::collada
