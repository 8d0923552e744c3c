#pragma once
// Fires the event track of one animation: each time step hands it the interval just played,
// and the callback receives every event whose key lies in it, with the time since the key.
//
// The track is read from the database image once, at construction: key times and name lists
// that do not lie inside the image are refused (logged) and leave the track without keys, so
// updates never read outside it. Names point into the image, which the animator keeps alive.
//
// A key reached at the end of one step does not fire again at the start of the next step when
// that step starts where the previous one ended. A step that starts somewhere else (the second
// half of a wrap, from the range start, or a step after a jump) fires a key at its start time.
#include "lumora/collada/animation/IEventsManager.h"
#include "lumora/collada/file/SAnimation.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace lumora::res {
class File;
}

namespace lumora::collada {

class CEventsManager : public IEventsManager {
public:
    CEventsManager(const res::File& file, const SAnimationEventTable* track);
    ~CEventsManager() override = default;

    void onUpdate(float fromMs, float toMs) override;
    void onUpdate(float fromMs, float toMs, float rangeStartMs, float rangeEndMs) override;
    int getEventTimeFromEventName(const char* name) const override;

    // A null callback turns firing off.
    void setCallback(EventsCallback callback, void* userData)
    {
        Callback = callback;
        UserData = userData;
    }
    EventsCallback getCallback() const { return Callback; }
    void* getUserData() const { return UserData; }
    int getKeyCount() const { return static_cast<int>(Keys.size()); }
    int getLastFiredKey() const { return LastFired; }

private:
    bool knownEncoding() const
    {
        return Encoding == EKT_FRAMES_U8 || Encoding == EKT_FRAMES_U16 || Encoding == EKT_MILLISECONDS_S32;
    }
    float keyTimeMs(int k) const;
    // Index of the first key after x (ms), or the key count.
    int firstKeyAfter(float x) const;
    int lastKeyUpTo(float x) const { return firstKeyAfter(x) - 1; }
    void fire(int first, int last, float endMs) const;

    EventsCallback Callback = FxEchoNotHandledEvents;
    void* UserData = nullptr;
    int LastFired = -1;
    float LastTo = std::numeric_limits<float>::quiet_NaN(); // equals no time
    std::int32_t Encoding = 0;
    std::int32_t ListCount = 0;
    std::vector<std::int32_t> Keys; // frame numbers or milliseconds, as stored
    std::vector<std::vector<const char*>> Names; // per key
};

} // namespace lumora::collada
