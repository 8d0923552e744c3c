#pragma once
// A blender of exactly two animators, track by track: a table of per-track weights says how
// much the first animator contributes to each track. Tracks of weight exactly 1 come from the
// first animator, tracks of weight exactly 0 from the second, and the rest are blended, so one
// animation can drive part of a skeleton while another drives the rest.
//
// The blender steers which tracks each animator computes by swapping the tree cookie's filter
// for a working filter of its own during an evaluation; the caller's filter is back in place
// when the call returns. Until both animators, both weights and the per-track weights are set,
// the second animator (when there is one) plays alone.
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTrackWeights.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"

namespace lumora::collada {

class CSceneNodeAnimatorTrackBlender : public CSceneNodeAnimatorBlender {
public:
    CSceneNodeAnimatorTrackBlender() = default;
    ~CSceneNodeAnimatorTrackBlender() override;

    // Children 0 and 1, both at weight 0 until set.
    void setAnimators(const boost::intrusive_ptr<ISceneNodeAnimator>& first,
                      const boost::intrusive_ptr<ISceneNodeAnimator>& second);
    // The table must be made for the cookie the blender is bound with; one of another tree
    // (another track count) is not used.
    void setTrackWeights(const boost::intrusive_ptr<CAnimationTrackWeights>& weights);
    const boost::intrusive_ptr<CAnimationTrackWeights>& getTrackWeights() const { return TrackWeights; }
    const boost::intrusive_ptr<CAnimationFilter>& getWorkingFilter() const { return WorkingFilter; }

    void onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                                int slotCount) override;
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    using CSceneNodeAnimatorBlender::applyAnimationValues;
    using CSceneNodeAnimatorBlender::computeAnimationValues;

private:
    // Whether the two animators can be blended with the per-track weights on this cookie.
    bool canBlend(const CAnimationTreeCookie& cookie) const;
    // Makes the working filter the union of f, more and also (the latter two when given),
    // limited to the caller's filter, and hands it to the cookie.
    void steer(CAnimationTreeCookie& cookie, const CAnimationFilter* caller, const CAnimationFilter& f,
               const CAnimationFilter* more = nullptr, const CAnimationFilter* also = nullptr);
    // The slot weights (second, first) of track t.
    void slotWeights(int t, float out[2]) const;
    // Combines the two values of track t at pair into out.
    void combine(const CAnimationTrackEx& track, int t, const std::uint8_t* pair, void* out) const;

    boost::intrusive_ptr<CAnimationTrackWeights> TrackWeights;
    boost::intrusive_ptr<CAnimationFilter> WorkingFilter;
};

} // namespace lumora::collada
