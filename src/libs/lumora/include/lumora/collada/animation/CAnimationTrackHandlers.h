#pragma once
// Per-track handlers of a bound tree: a caller that wants to see a track's value instead of
// having it written into the target registers a handler function for the track. The animators
// then pass the value they would have applied to the handler, with the track's applicator,
// target, applicator info, handling type and the table's user value.
//
// The handling type picks the value. Type 0: the plain value at the current time. Any other
// type: a value the applicator makes from the values at the previous and the new time
// (getHandledValue, two bits per component), e.g. the motion of a node over the frame.
//
// The table's filter holds the tracks served by that handling step (a handler and a non-zero
// type); the tree cookie reads it to split its track lists. Every change bumps a revision the
// cookie watches, so the lists follow handlers set after the table was given to the cookie.
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/IAnimationTrackEx.h"
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::collada {

class CAnimationTreeCookie;

class CAnimationTrackHandlers : public IReferenceCounted {
public:
    // The value points at a buffer of the applicator's getValueSize() bytes, valid for the call.
    using Handler = void (*)(const IAnimationTrackEx* applicator, void* target, const CApplicatorInfo* info,
                             SAnimationTrackHandlingType handling, const void* value, void* userValue);

    // Largest value a handler is given; a cookie lists value sizes as single bytes.
    static constexpr int MaxValueSize = 256;

    // A table for every track of the cookie, without handlers.
    explicit CAnimationTrackHandlers(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie);

    // A null handler removes the track's handler. Tracks outside the cookie are ignored.
    void setHandler(int track, Handler handler, SAnimationTrackHandlingType handling = 0);
    Handler getHandler(int track) const
    {
        return track >= 0 && static_cast<std::size_t>(track) < Handlers.size()
                   ? Handlers[static_cast<std::size_t>(track)]
                   : nullptr;
    }
    SAnimationTrackHandlingType getHandlingType(int track) const
    {
        return track >= 0 && static_cast<std::size_t>(track) < Types.size() ? Types[static_cast<std::size_t>(track)]
                                                                             : 0;
    }
    // A handler with a non-zero type: its value comes from the handling step.
    bool isHandled(int track) const { return getHandler(track) && getHandlingType(track) != 0; }

    void setUserValue(void* value) { UserValue = value; }
    void* getUserValue() const { return UserValue; }

    // The tracks served by the handling step.
    const CAnimationFilter& getFilter() const { return *Filter; }
    std::uint32_t getRevision() const { return Revision; }
    int getTrackCount() const { return static_cast<int>(Handlers.size()); }

private:
    std::vector<Handler> Handlers;
    std::vector<SAnimationTrackHandlingType> Types;
    void* UserValue = nullptr;
    boost::intrusive_ptr<CAnimationFilter> Filter;
    std::uint32_t Revision = 0;
};

} // namespace lumora::collada
