/*
 * Fires named events when playback passes their keys on a track. The constructor reads key times
 * and names from the file into two parallel lists; each update finds the keys inside the time step
 * by search and calls the callback once per name. Times arrive in milliseconds, while keys may be
 * stored in frames and are converted by kFrameMs. The longer onUpdate() handles looping and
 * remembers where the last step ended.
 */
#include "lumora/collada/animation/CEventsManager.h"

#include "lumora/collada/animation/SAnimationAccessor.h"
#include "lumora/collada/file/File.h"
#include "lumora/os/Printer.h"

#include <cstring>

namespace lumora::collada {

// Has the parameters fire() passes to a callback, so it can stand in for one and log what nobody
// handles.
void FxEchoNotHandledEvents(const STriggeredEvent& event, void* /*userData*/)
{
    os::Printer::log("Warning - Event not handled : See collada::CSceneNodeAnimator::setEventsCallback",
                     ELL_INFORMATION);
    os::Printer::log(event.name ? event.name : "", ELL_INFORMATION);
}

CEventsManager::CEventsManager(const res::File& file, const SAnimationEventTable* track)
{
    if (!track)
        return;
    // Set before the early return, because the other methods test the encoding and
    // getEventTimeFromEventName() also reads ListCount.
    Encoding = track->KeyTimeEncoding;
    ListCount = track->NameListCount;
    if (!knownEncoding() || track->TimeCount <= 0)
        return;
    const std::uint32_t size = keyTimeSize(Encoding);
    const std::span<const std::uint8_t> times =
        file.get(track->Times, static_cast<std::int64_t>(track->TimeCount) * size);
    if (times.empty()) {
        os::Printer::logf(ELL_ERROR, "Animation event track of %d keys lies outside its database", track->TimeCount);
        return;
    }
    Keys.resize(static_cast<std::size_t>(track->TimeCount));
    for (std::size_t k = 0; k < Keys.size(); ++k) {
        const std::uint8_t* p = times.data() + k * size;
        // Each stored width is widened into Keys, so later code handles one type; millisecond keys
        // take the default branch.
        switch (Encoding) {
        case EKT_FRAMES_U8: Keys[k] = *p; break;
        case EKT_FRAMES_U16: Keys[k] = SAnimationAccessor::timeAt<std::uint16_t>(p, 0); break;
        default: Keys[k] = SAnimationAccessor::timeAt<std::int32_t>(p, 0); break;
        }
    }
    // A list per key; keys without one (or with one outside the image) carry no names.
    Names.resize(Keys.size());
    const std::span<const SAnimationEventNames> lists = file.get(track->NameLists, track->NameListCount);
    if (track->NameListCount > 0 && lists.empty())
        os::Printer::logf(ELL_ERROR, "Animation event names of %d keys lie outside their database",
                          track->NameListCount);
    for (std::size_t k = 0; k < Keys.size() && k < lists.size(); ++k) {
        const std::span<const res::String> names = file.get(lists[k].Names, lists[k].Count);
        if (lists[k].Count > 0 && names.empty())
            os::Printer::logf(ELL_ERROR, "Animation event names of key %d lie outside their database",
                              static_cast<int>(k));
        // Only pointers are kept, so the text behind them must outlive this manager.
        for (const res::String& s : names)
            if (const char* text = file.text(s))
                Names[k].push_back(text);
    }
}

float CEventsManager::keyTimeMs(int k) const
{
    const float key = static_cast<float>(Keys[static_cast<std::size_t>(k)]);
    return Encoding == EKT_MILLISECONDS_S32 ? key : key * kFrameMs;
}

// Binary search for the first key strictly later than x; the number of keys means there is none.
// Keys must be in ascending order. For keys 0, 10, 20 and a limit of 10 it returns 2.
int CEventsManager::firstKeyAfter(float x) const
{
    // Frame keys compare in frames, as the key search does.
    const float limit = Encoding == EKT_MILLISECONDS_S32 ? x : x / kFrameMs;
    int lo = 0;
    int hi = static_cast<int>(Keys.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (static_cast<float>(Keys[static_cast<std::size_t>(mid)]) > limit)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Callback must be set, which both onUpdate() versions check. Elapsed is how long before endMs the
// key was passed.
void CEventsManager::fire(int first, int last, float endMs) const
{
    for (int k = first < 0 ? 0 : first; k <= last && k < static_cast<int>(Keys.size()); ++k) {
        const float elapsed = endMs - keyTimeMs(k);
        for (const char* name : Names[static_cast<std::size_t>(k)])
            Callback(STriggeredEvent{elapsed, name}, UserData);
    }
}

void CEventsManager::onUpdate(float fromMs, float toMs, float rangeStartMs, float rangeEndMs)
{
    if (fromMs == toMs || !Callback)
        return;
    if (!knownEncoding()) {
        LastFired = 0;
        return;
    }
    // Keys at the start time itself are included: the lower limit is one millisecond earlier.
    int first = firstKeyAfter(fromMs - 1.0f);
    const int last = lastKeyUpTo(toMs);
    // Only a step that continues the previous one could meet the key that ended it again.
    if (first == LastFired && fromMs == LastTo)
        first = LastFired + 1;
    if (fromMs <= toMs) {
        fire(first, last, toMs);
    } else {
        // A step that wraps is fired in two parts, and the first gets an end time carried past the
        // range end. In a range of 0 to 1000, a step from 900 to 100 ends at 1100, so a key at 950
        // reports 150 ms elapsed.
        fire(first, lastKeyUpTo(rangeEndMs), toMs - rangeStartMs + rangeEndMs);
        fire(firstKeyAfter(rangeStartMs - 1.0f), last, toMs);
    }
    // Stored for the next step: if this one ends on a key at 100 and the next starts at 100, the
    // inclusive lower limit would find that key again, and these two values let it be skipped.
    LastFired = last;
    LastTo = toMs;
}

// Keys exactly at fromMs are left out, so this version needs no memory of the previous step; it
// does not handle wrapping.
void CEventsManager::onUpdate(float fromMs, float toMs)
{
    if (!Callback || !knownEncoding())
        return;
    fire(firstKeyAfter(fromMs), lastKeyUpTo(toMs), toMs);
}

// When several keys carry the name, the last one wins. Returns milliseconds, -1 if the name is not
// found, and 0 for an unknown encoding.
int CEventsManager::getEventTimeFromEventName(const char* name) const
{
    if (!knownEncoding())
        return 0;
    if (ListCount <= 0 || !name)
        return -1;
    int found = -1;
    for (std::size_t k = 0; k < Keys.size(); ++k)
        for (const char* n : Names[k])
            if (std::strcmp(n, name) == 0)
                found = static_cast<int>(k);
    if (found < 0)
        return -1;
    if (Encoding == EKT_MILLISECONDS_S32)
        return Keys[static_cast<std::size_t>(found)];
    return static_cast<int>(static_cast<float>(Keys[static_cast<std::size_t>(found)]) * kFrameMs);
}

} // namespace lumora::collada
