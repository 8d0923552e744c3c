#pragma once
// A set of enabled tracks of an animator tree: bit t (bit t % 32 of word t / 32) stands for
// track t of the tree's animation set. Tree cookies, players, blenders and weight tables
// combine filters with set, merge, intersect and inverse; callers build one from a bound
// animator, clear it and enable the tracks they want.
//
// A filter reaches its tree cookie through a weak reference, for the per-target and per-kind
// operations; once the cookie is gone those do nothing. The word count is fixed at
// construction, and bits past the last track always stay clear.
#include "lumora/collada/file/SAnimation.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/IWeakReference.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::collada {

class CAnimationTreeCookie;
class ISceneNodeAnimator;

class CAnimationFilter : public IReferenceCounted {
public:
    // The filter of the cookie the animator is bound with (none: a filter of no track).
    explicit CAnimationFilter(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    // Every track of the cookie enabled.
    explicit CAnimationFilter(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie);
    explicit CAnimationFilter(const CAnimationTreeCookie* cookie);
    CAnimationFilter(const CAnimationFilter& other);
    CAnimationFilter& operator=(const CAnimationFilter&) = delete;

    // ---- whole filter ----
    void enableAnimation();
    void disableAnimation();
    void set(const CAnimationFilter& other);
    void merge(const CAnimationFilter& other);
    void intersect(const CAnimationFilter& other);
    void inverse();
    bool isNull() const;

    // ---- per track; indices at or past the track count are ignored ----
    void enableAnimation(int track) { setBit(track, true); }
    void disableAnimation(int track) { setBit(track, false); }
    // Every track bound to target in the cookie.
    void enableAnimation(void* target) { setWhere(target, false, 0, true); }
    void disableAnimation(void* target) { setWhere(target, false, 0, false); }
    // Every track whose channel has that kind.
    void enableAnimationOfType(SChannel::Type type) { setWhere(nullptr, true, type, true, false); }
    void disableAnimationOfType(SChannel::Type type) { setWhere(nullptr, true, type, false, false); }
    // Every track bound to target whose channel has that kind.
    void enableAnimation(void* target, SChannel::Type type) { setWhere(target, true, type, true); }
    void disableAnimation(void* target, SChannel::Type type) { setWhere(target, true, type, false); }

    bool isEnabled(int track) const
    {
        const auto t = static_cast<std::uint32_t>(track);
        return track >= 0 && track < TrackCount && ((Words[t >> 5] >> (t & 31)) & 1u) != 0;
    }
    // The cookie's track count; 0 once the cookie is gone (the bits stay).
    int getTrackCount() const { return Cookie ? TrackCount : 0; }
    // max(1, (track count + 31) / 32) words.
    const std::vector<std::uint32_t>& getWords() const { return Words; }
    const std::vector<std::uint32_t>& getBits() const { return Words; }
    CAnimationTreeCookie* getCookie() const { return Cookie.get(); }

private:
    void init(const CAnimationTreeCookie* cookie);
    void setBit(int track, bool on);
    // Clears the bits past the last track.
    void maskLast();
    void setWhere(void* target, bool byType, SChannel::Type type, bool on, bool byTarget = true);
    std::size_t usedWords() const { return static_cast<std::size_t>(TrackCount + 31) / 32; }

    std::vector<std::uint32_t> Words;
    IWeakReferencePtr<CAnimationTreeCookie> Cookie;
    int TrackCount = 0;
};

} // namespace lumora::collada
