#pragma once
// What an animator learns when it is bound to a tree: for every track of its animation set the
// object the track animates (a node, camera, light, morph weight, material or particle
// parameter), looked up once by name, with an optional applicator info, and three lists of
// track indexes telling the animators which tracks each pass processes.
//
// The cookie keeps raw target pointers: the tree keeps the targets alive, and a cookie lives no
// longer than the binding (the next bind makes a new one). Filters and weight tables refer to
// it through weak pointers, which resolve to null once it is gone.
//
// The lists are rebuilt by compile() only after the filter or the handlers changed.
#include "lumora/collada/animation/CApplicatorInfo.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/IWeakReference.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumora::collada {

class CAnimationSet;
class CAnimationFilter;
class CAnimationTrackHandlers;
class IAnimationTargetRoot;
class ISceneNodeAnimator;

// Track indexes in ascending order.
class CAnimationTargets : public IReferenceCounted {
public:
    explicit CAnimationTargets(std::size_t capacity = 0) { Tracks.reserve(capacity); }
    // Every track i below trackCount whose bit (bit i % 32 of word i / 32) is set.
    void set(const std::vector<std::uint32_t>& bits, int trackCount);
    const std::vector<std::uint16_t>& get() const { return Tracks; }
    std::size_t size() const { return Tracks.size(); }
    std::uint16_t operator[](std::size_t i) const { return Tracks[i]; }

private:
    std::vector<std::uint16_t> Tracks;
};

class CAnimationTreeCookie : public IReferenceCounted, public IWeakReferenced {
public:
    enum E_PASS : std::int32_t {
        EP_NONE = 0,
        EP_HANDLED = 1, // applying handled values
        EP_VALUES = 2,  // applying values
    };

    // Binds every track of the animator's set under root (which may be null: nothing binds).
    CAnimationTreeCookie(IAnimationTargetRoot* root, const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    // The same for a set alone; stackedAnimators multiplies the scratch value size.
    CAnimationTreeCookie(IAnimationTargetRoot* root, const boost::intrusive_ptr<CAnimationSet>& set,
                         int stackedAnimators);
    ~CAnimationTreeCookie() override;
    CAnimationTreeCookie(const CAnimationTreeCookie&) = delete;
    CAnimationTreeCookie& operator=(const CAnimationTreeCookie&) = delete;

    void unbind() {}
    // The cookie keeps its own copy of info.
    void setTarget(int track, void* target, const animation_track::CApplicatorInfo* info);
    void compile();

    // Storing a different filter (or clearing one) marks the lists for rebuilding.
    void setFilter(const boost::intrusive_ptr<CAnimationFilter>& filter);
    const boost::intrusive_ptr<CAnimationFilter>& getFilter() const { return Filter; }
    // The per-track handlers, or null. The lists follow later changes of the table too.
    void setTrackHandlers(const boost::intrusive_ptr<CAnimationTrackHandlers>& handlers);
    const boost::intrusive_ptr<CAnimationTrackHandlers>& getTrackHandlers() const { return TrackHandlers; }
    bool isDirty() const;

    // The list of the current pass: handled tracks while applying handled values, unhandled
    // ones while applying values when there are handlers, else every enabled track.
    const boost::intrusive_ptr<CAnimationTargets>& getCurrentTargets() const
    {
        if (Pass == EP_HANDLED)
            return HandledTargets;
        if (Pass == EP_VALUES && TrackHandlers)
            return UnhandledTargets;
        return AllTargets;
    }
    const boost::intrusive_ptr<CAnimationTargets>& getAllTargets() const { return AllTargets; }
    const boost::intrusive_ptr<CAnimationTargets>& getHandledTargets() const { return HandledTargets; }
    const boost::intrusive_ptr<CAnimationTargets>& getUnhandledTargets() const { return UnhandledTargets; }
    std::int32_t getPass() const { return Pass; }
    void setPass(std::int32_t pass) { Pass = pass; }

    int getTrackCount() const { return static_cast<int>(Targets.size()); }
    void* getTarget(int track) const { return Targets[static_cast<std::size_t>(track)]; }
    const animation_track::CApplicatorInfo* getInfo(int track) const
    {
        return Infos[static_cast<std::size_t>(track)].get();
    }
    const std::uint8_t* getTrackValueSizes() const { return TrackValueSizes; }
    const std::uint16_t* getTrackValueOffsets() const { return TrackValueOffsets; }
    int getValueSize() const { return ValueSize; }
    int getStackedValueSize() const { return StackedValueSize; }
    const boost::intrusive_ptr<CAnimationSet>& getAnimationSet() const { return AnimationSet; }

private:
    void bind(IAnimationTargetRoot* root);

    const std::uint8_t* TrackValueSizes = nullptr;
    const std::uint16_t* TrackValueOffsets = nullptr;
    std::int32_t ValueSize = 0;
    std::vector<void*> Targets;
    std::vector<std::unique_ptr<animation_track::CApplicatorInfo>> Infos;
    std::int32_t StackedValueSize = 0;
    boost::intrusive_ptr<CAnimationFilter> Filter;
    boost::intrusive_ptr<CAnimationTrackHandlers> TrackHandlers;
    std::uint32_t HandlersRevision = 0; // of TrackHandlers when the lists were built
    std::uint8_t Dirty = 1;
    boost::intrusive_ptr<CAnimationTargets> AllTargets;
    boost::intrusive_ptr<CAnimationTargets> HandledTargets;
    boost::intrusive_ptr<CAnimationTargets> UnhandledTargets;
    boost::intrusive_ptr<CAnimationSet> AnimationSet;
    std::int32_t Pass = EP_NONE;
};

} // namespace lumora::collada
