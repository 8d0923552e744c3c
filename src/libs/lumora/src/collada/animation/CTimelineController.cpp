/*
 * Keeps a playback time within a range that is either set by hand or taken from a clip of an
 * attached library. update moves the time by the scaled step, then wraps or stops at the edge it
 * crosses and calls ClipEnd. setAnimationClips decides where the range comes from: with a library,
 * setClip copies the clip's bounds into RangeStart and RangeEnd, and setRange no longer changes
 * them.
 */
#include "lumora/collada/animation/CTimelineController.h"

#include "lumora/collada/file/File.h"
#include "lumora/os/Printer.h"
#include "vnf/text/String.h"

#include <cmath>

namespace lumora::collada {

void CTimelineController::update(float dtMs)
{
    const float d = dtMs * Scale;
    const float t = CurrentTime + d;
    float bound;
    float other;
    bool overshoot;
    // A negative scaled step plays backwards: bound is the edge being crossed, other the edge a
    // loop re-enters from. Landing exactly on an edge is not an overshoot.
    if (d < 0.0f) {
        LastStep = -d;
        bound = RangeStart;
        other = RangeEnd;
        overshoot = t < RangeStart;
    } else {
        LastStep = d;
        bound = RangeEnd;
        other = RangeStart;
        overshoot = t > RangeEnd;
    }
    if (!overshoot) {
        CurrentTime = t;
        return;
    }
    // The callback still sees the time before the step: the new one is stored after it.
    float next;
    if (Loop) {
        const float length = RangeEnd - RangeStart;
        // fmod keeps the sign of t - bound, so one formula serves both directions. In a range of 0
        // to 100, t = 230 gives 0 + 30 and t = -30 gives 100 - 30 = 70. Zero length is handled
        // apart because fmod by 0 yields NaN.
        const float r = length == 0.0f ? 0.0f : std::fmod(t - bound, length);
        next = other + r;
        if (ClipEnd)
            ClipEnd(this, ClipEndUserData);
    } else {
        // Without looping the callback runs once; EndReached then holds it back until jumpTo or
        // setClip clears it.
        if (!EndReached) {
            EndReached = true;
            if (ClipEnd)
                ClipEnd(this, ClipEndUserData);
        }
        next = bound;
    }
    CurrentTime = next;
}

// Makes the same strict test as update without moving the time. Keep the two in step, since an
// animator asks this before it updates.
bool CTimelineController::willReachClipEnd(float dtMs)
{
    const float d = dtMs * Scale;
    if (d < 0.0f)
        return CurrentTime + d < RangeStart;
    return CurrentTime + d > RangeEnd;
}

void CTimelineController::jumpTo(float timeMs)
{
    CurrentTime = timeMs;
    EndReached = false;
}

bool CTimelineController::setClip(int index)
{
    if (ClipsAttached) {
        // The index may come from game data: one outside the library would read past it.
        if (!validClip(index)) {
            os::Printer::logf(ELL_ERROR, "Animation clip index %d out of range (%d clips)", index,
                              static_cast<int>(Clips.size()));
            return false;
        }
        CurrentClip = index;
    } else {
        // Without a library any index is accepted and the getters return the present range, so the
        // bounds stay as they are and the time rewinds.
        CurrentClip = 0;
    }
    EndReached = false;
    RangeStart = getCurrentClipStart();
    RangeEnd = getCurrentClipEnd();
    CurrentTime = RangeStart;
    return true;
}

bool CTimelineController::setClip(const char* name)
{
    const int index = getClipIndex(name);
    return index >= 0 && setClip(index);
}

int CTimelineController::getClipIndex(const char* name) const
{
    if (!ClipsAttached)
        return 0;
    for (std::size_t i = 0; i < Clips.size(); ++i)
        if (name && Clips[i].Name && vnf::Stricmp(Clips[i].Name, name) == 0)
            return static_cast<int>(i);
    os::Printer::logf(ELL_ERROR, "Unknown animation clip: %s", name ? name : "(null)");
    return -1;
}

int CTimelineController::getClipCount() const
{
    return static_cast<int>(Clips.size());
}

// An index outside the library gives the present range start instead of reading past Clips.
float CTimelineController::getClipStart(int index) const
{
    return ClipsAttached && validClip(index) ? Clips[static_cast<std::size_t>(index)].Start : RangeStart;
}

float CTimelineController::getClipEnd(int index) const
{
    return ClipsAttached && validClip(index) ? Clips[static_cast<std::size_t>(index)].End : RangeEnd;
}

float CTimelineController::getClipLength(int index) const
{
    return getClipEnd(index) - getClipStart(index);
}

float CTimelineController::getCurrentClipStart() const
{
    return getClipStart(CurrentClip);
}

float CTimelineController::getCurrentClipEnd() const
{
    return getClipEnd(CurrentClip);
}

float CTimelineController::getCurrentClipLength() const
{
    return getClipLength(CurrentClip);
}

const char* CTimelineController::getClipName(int index) const
{
    if (!ClipsAttached || !validClip(index) || !Clips[static_cast<std::size_t>(index)].Name)
        return "";
    return Clips[static_cast<std::size_t>(index)].Name;
}

void CTimelineController::setRange(float start, float end, bool jump)
{
    if (!ClipsAttached) {
        RangeStart = start;
        RangeEnd = end;
    }
    // This also runs with a library attached, where it rewinds to the current range's start
    // although the passed bounds were ignored.
    if (jump)
        jumpTo(RangeStart);
}

void CTimelineController::setAnimationClips(const res::File* file, const res::vector<SAnimationClip>* clips)
{
    Clips.clear();
    // A non-null library counts as attached even when it yields no clips, in which case the range
    // becomes 0 to 1.
    ClipsAttached = clips != nullptr;
    if (clips && file && clips->Count > 0) {
        const std::span<const SAnimationClip> records = file->get(*clips);
        if (records.empty())
            os::Printer::logf(ELL_ERROR, "Animation clip library of %d clips lies outside its database",
                              clips->Count);
        Clips.reserve(records.size());
        for (const SAnimationClip& c : records)
            Clips.push_back({file->text(c.Name), static_cast<float>(c.Start), static_cast<float>(c.End)});
    }
    if (!Clips.empty()) {
        setClip(0);
    } else {
        RangeStart = 0.0f;
        RangeEnd = 1.0f;
    }
}

} // namespace lumora::collada
