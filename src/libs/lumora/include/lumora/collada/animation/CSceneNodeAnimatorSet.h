#pragma once
// The animation-set player: plays one library of an animation set on the tree it is bound to.
// Each frame it advances its timeline by the frame time (events crossed are reported by the
// base), finds every track's value at the new time and either applies it to the track's
// target or writes it into a packed value block for a blender.
//
// Packed blocks: with slot a of b, track t's value goes to byte b * offset(t) + a * size(t),
// offsets and sizes being those of the tree's cookie. (0, 1) is the plain pose; a blender asks
// its n children for slots 0 .. n - 1 of n and finds their values of a track side by side.
//
// Key data comes per animation segment (streamed blocks); the player holds the block of the last
// evaluated time and binds its accessors (the checked views of each animation's keys) once per segment,
// so a frame only indexes arrays. Tracks whose current library supplies nothing, whose target
// is unbound, or which the cookie's filter disables are left as they are.
#include "lumora/collada/animation/CAnimationBlock.h"
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CTimelineController.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"
#include "lumora/collada/animation/SAnimationAccessor.h"

#include <vector>

namespace lumora::collada {

class CAnimationTrackHandlers;

// A timeline without steps: update(t) places the time at t modulo the range length (0 for an
// empty range).
class CNoTimelineController : public CTimelineController {
public:
    void update(float timeMs) override;
};

class CSceneNodeAnimatorSet : public ISceneNodeAnimator {
public:
    // Interpolation mode that snaps to the nearer key outside the middle half of an interval
    // of a shared key-time array.
    static constexpr E_INTERPOLATION_MODE EIM_SNAP = static_cast<E_INTERPOLATION_MODE>(3);

    explicit CSceneNodeAnimatorSet(const boost::intrusive_ptr<CAnimationSet>& set);
    // A one-library set of the database, compiled with the default mismatch behaviour.
    explicit CSceneNodeAnimatorSet(const CColladaDatabase& database);
    ~CSceneNodeAnimatorSet() override;

    // A null controller installs a CNoTimelineController; the controller takes the current
    // library's range or clips.
    void setTimelineCtrl(const boost::intrusive_ptr<scene::ITimelineController>& controller) override;
    boost::intrusive_ptr<CAnimationSet>& getAnimationSet() override { return AnimationSet; }
    void onBindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void onUnbindEx(scene::ISceneNode* node, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    void computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block,
                                int slot, int slotCount) override;
    void applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie) override;
    using ISceneNodeAnimator::applyAnimationValues;
    using ISceneNodeAnimator::computeAnimationValues;
    int getTargetCount() const override;
    const char* getTargetID(int track) const override;
    int getTrackType(int track) const override;
    // One track of the current library at a time, without moving the timeline and without
    // cookie or filter.
    void getAnimationValue(int track, float timeMs, void* out) override;
    using ISceneNodeAnimator::getAnimationValue;

    // Selects the library to play; an index outside the libraries is refused (logged).
    virtual void setCurrentAnimation(int library);
    int getCurrentAnimation() const { return CurrentAnimation; }
    virtual int getAnimationCount() const;
    // The values at secondMs into the block, without moving the timeline.
    virtual void getAnimationValues(float firstMs, float secondMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                    void* block, int slot, int slotCount);

    // Of the library's clip when it has clips, else of the library in the set (0 without one).
    float getAnimationStart(int library, int clip) const;
    float getAnimationEnd(int library, int clip) const;
    float getAnimationLength(int library, int clip) const;

    const boost::intrusive_ptr<CAnimationFilter>& getFilter() const { return Filter; }
    const std::vector<int>& getKeyHints() const { return KeyHints; }
    int getBindingRow() const { return BindingRow; }

    // Evaluation at an absolute time; the timeline does not move.
    void computeAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block,
                                  int slot, int slotCount);
    void applyAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie);
    // The same walk leaving out the tracks the handling step serves (a handler with a non-zero
    // handling type).
    void computeAnimationNoHandlingValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                            void* block, int slot, int slotCount);

    // Track handling (only with the cookie's track handlers). The handled tracks' values at the
    // times the handled value is made of go into scratch, each track's side by side: after a
    // step, the values at the new and the previous time (2), or, across the range end, at the
    // end, the previous time, the new time and the range start (4). The step form moves the
    // timeline. The answer is the number of values per track. scratch holds 4 x the tree's
    // total value size.
    int prepareAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* scratch);
    int prepareAnimationHandlingValues(float firstMs, float secondMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                       void* scratch);
    // The handled tracks' handled values into the block (slot of slotCount). The values they are
    // made of go to the thread's scratch memory, not to the caller's block.
    void computeAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block,
                                        int slot, int slotCount);
    void computeAnimationHandlingValues(float firstMs, float secondMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                        void* block, int slot, int slotCount);
    // The handled tracks' handled values to their handler functions.
    void applyAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie);
    // The key data covering the time for the current library and clip; null when none.
    const SAnimationData* getAnimationData(float timeMs);

protected:
    void init(const boost::intrusive_ptr<CAnimationSet>& set);

private:
    // The start (or end) of a clip of a library, or of the whole library when it has no clips.
    float getAnimationBound(int library, int clip, bool end) const;

    struct SSearch {
        bool shared = false; // one search serves every track (two-array key data)
        bool sharedHints = false; // the library's animations share key times: track 0's hint serves all
        int key = 0;
        float ratio = 0.0f;
        bool interpolate = false;
    };
    // Prepares an evaluation at time: key data, accessors, the shared search.
    bool prepare(float timeMs, SSearch& search);
    void bindAccessors(const SAnimationData* data);
    void releaseBlock();
    const SAnimationClip* currentClip() const;
    // Visits the tracks of the cookie's current list that have a target, pass the filter and
    // have a binding in the current library.
    template <class Visit>
    void walk(boost::intrusive_ptr<CAnimationTreeCookie>& cookie, const CAnimationFilter* filter, Visit&& visit);
    // Track t's value at the prepared search into out (size bytes); out keeps its bytes when the
    // track has no value there.
    void trackValue(int t, const CAnimationSet::SBinding& binding, const SSearch& search, float timeMs,
                    std::size_t size, void* out);
    void computeValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block, int slot,
                       int slotCount, const CAnimationFilter* filter, const CAnimationTrackHandlers* skipHandled);
    // With handlers, the walk after the handling step: tracks with a handler of type 0 pass
    // their value to it, those of another type are left to the handling step.
    void applyValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                     const CAnimationTrackHandlers* handlers);
    template <class Prepare, class Emit>
    void handle(boost::intrusive_ptr<CAnimationTreeCookie>& cookie, bool stepTime, float step, Prepare&& prepareValues,
                Emit&& emit);

    boost::intrusive_ptr<CAnimationSet> AnimationSet;
    std::vector<int> KeyHints;
    int BindingRow = 0;
    int CurrentAnimation = 0;
    boost::intrusive_ptr<CAnimationFilter> Filter;

    // The streamed block of the current library's key data, from the device's streaming
    // service; without one the player holds the segment itself.
    boost::intrusive_ptr<CAnimationBlock> StreamedBlock;
    // The held segment of the current library and its key data.
    const SAnimationSegment* HeldSegment = nullptr;
    const SAnimationData* HeldData = nullptr;
    int HeldLibrary = -1;
    // Accessors of the current library's animations over HeldData, by track; BoundData is the
    // data they were bound to.
    std::vector<SAnimationAccessor> Accessors;
    SAnimationAccessor FirstAccessor; // the library's first animation record
    const SAnimationData* BoundData = nullptr;
    int BoundLibrary = -1;
    SAnimationAccessorCookie SearchCookie;
};

} // namespace lumora::collada
