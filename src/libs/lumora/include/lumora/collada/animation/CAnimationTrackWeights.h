#pragma once
// One blend weight per track of an animator tree, with three track filters kept in step so a
// two-input blender sees at a glance which tracks come wholly from its first input (weight
// exactly 1), wholly from its second (exactly 0) and which it must blend (anything else).
// Every track is in exactly one of the three filters.
//
// The tree is reached through a weak reference to its cookie; once the cookie is gone the
// selective setters do nothing.
#include "lumora/collada/animation/CAnimationFilter.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::collada {

class CAnimationTrackWeights : public IReferenceCounted {
public:
    // The cookie the animator holds now.
    explicit CAnimationTrackWeights(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    explicit CAnimationTrackWeights(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie);

    // The first-input filter for input 0, the second-input filter otherwise.
    CAnimationFilter& getApplyFilter(int input) { return input == 0 ? *FirstInput : *SecondInput; }
    CAnimationFilter& getBlendingFilter() { return *Blending; }
    const boost::intrusive_ptr<CAnimationFilter>& getApplyFilterPtr(int input) const
    {
        return input == 0 ? FirstInput : SecondInput;
    }
    const boost::intrusive_ptr<CAnimationFilter>& getBlendingFilterPtr() const { return Blending; }

    // Puts the track in the one filter its weight chooses.
    void setFilters(int track, float weight);
    void setWeight(float weight);
    // Indices outside the tracks are ignored.
    void setWeight(int track, float weight);
    void setWeight(void* target, float weight);
    void setWeightOfType(SChannel::Type type, float weight);
    void setWeight(void* target, SChannel::Type type, float weight);

    float getWeight(int track) const { return Weights[static_cast<std::size_t>(track)]; }
    const std::vector<float>& getWeights() const { return Weights; }
    int getTrackCount() const { return static_cast<int>(Weights.size()); }

private:
    void init(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie);
    void setWhere(void* target, bool byTarget, bool byType, SChannel::Type type, float weight);

    std::vector<float> Weights;
    IWeakReferencePtr<CAnimationTreeCookie> Cookie;
    boost::intrusive_ptr<CAnimationFilter> Blending;
    boost::intrusive_ptr<CAnimationFilter> FirstInput;
    boost::intrusive_ptr<CAnimationFilter> SecondInput;
};

} // namespace lumora::collada
