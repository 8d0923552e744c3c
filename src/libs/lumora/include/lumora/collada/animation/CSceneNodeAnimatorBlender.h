#pragma once
// An animator that mixes its children's values of every track, one weight per child: a
// weighted average (normal blending) or layers added onto each other (additive). Children
// write into the packed value block right after their caller's, so nested blenders use the
// tree's scratch memory as a stack. All children play the same animation set, whose track
// applicators combine the values.
#include "lumora/collada/animation/CSceneNodeAnimatorBlenderBase.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::collada {

class CSceneNodeAnimatorBlender : public ISceneNodeAnimator, public CSceneNodeAnimatorBlenderBase {
public:
    CSceneNodeAnimatorBlender() = default;
    ~CSceneNodeAnimatorBlender() override = default;

    // Appends a child at weight 0: it takes no part until its weight is set.
    virtual void addAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    virtual void compile() {}

    const boost::intrusive_ptr<ISceneNodeAnimator>& getAnimator(int index) const
    {
        return Children[static_cast<std::size_t>(index)];
    }
    int getAnimatorCount() const { return static_cast<int>(Children.size()); }
    // The first child that is this animator, or -2.
    int getWeightIndex(const ISceneNodeAnimator* animator) const;

    float getLength() const override;
    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override;
    void onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override;
    int getMaxStackedAnimator() const override;
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    using ISceneNodeAnimator::applyAnimationValues;
    using ISceneNodeAnimator::computeAnimationValues;
    int getTargetCount() const override;
    const char* getTargetID(int track) const override;
    int getTrackType(int track) const override;
    void getAnimationValue(int, float, void*) override {}

protected:
    // Lets every child with a non-zero weight write slot k of n at block; the active weights
    // follow, normalised unless additive. The count of children that wrote.
    int evaluateChildren(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, std::uint8_t* block);
    ISceneNodeAnimator* firstActive() const;
    // Visits every track the cookie selects for this pass that has a target.
    template <class Visit>
    void forEachTrack(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie, Visit&& visit);

    std::vector<boost::intrusive_ptr<ISceneNodeAnimator>> Children;
};

} // namespace lumora::collada
