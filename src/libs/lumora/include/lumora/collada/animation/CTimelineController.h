#pragma once
// The clock of a database animator: the current time in milliseconds, the range being played,
// a playback scale, looping, and optionally the clip library of the animation, from which the
// range is chosen by clip index or name.
//
// A step that leaves the range wraps (loop) or parks the time on the bound it crossed. The
// end callback runs once per wrapping step, and once when a non-looping timeline first reaches
// a bound (until jumpTo or setClip). During the callback the time is still the one before the
// step.
//
// The clip library is read from a database image once, when attached: its records are checked
// then, and the controller keeps the names (pointers into the image, which the animator's
// database keeps alive) and the times.
#include "lumora/collada/file/SAnimation.h"
#include "lumora/scene/animator/ITimelineController.h"

#include <vector>

namespace lumora::res {
class File;
}

namespace lumora::collada {

class CTimelineController : public scene::ITimelineController {
public:
    CTimelineController() = default;
    ~CTimelineController() override = default;

    void update(float dtMs) override;
    bool willReachClipEnd(float dtMs) override;
    void jumpTo(float timeMs) override;
    // Without a clip library the clip is 0 and the range stays. An index outside the library
    // is refused (logged, false) and changes nothing.
    bool setClip(int index) override;
    // False, with one logged line, when no clip has that name (case ignored).
    bool setClip(const char* name) override;
    // 0 without a library; -1 (logged) when no clip has the name.
    int getClipIndex(const char* name) const override;
    int getClipCount() const override;
    float getClipStart(int index) const override;
    float getClipEnd(int index) const override;
    float getClipLength(int index) const override;
    float getCurrentClipStart() const override;
    float getCurrentClipEnd() const override;
    float getCurrentClipLength() const override;
    int getCurrentClipIndex() const override { return CurrentClip; }
    // "" without a library or for an index outside it.
    const char* getClipName(int index) const override;
    void setLoop(bool loop) override { Loop = loop; }
    bool getLoop() const override { return Loop; }
    void setScale(float scale) override { Scale = scale; }
    float getScale() const override { return Scale; }
    // With a clip library attached the range stays that of the current clip.
    void setRange(float start, float end, bool jump) override;

    // Attaches the clip library `clips` of `file` (selecting clip 0 when it has any, else
    // setting the range to 0 .. 1 and keeping the empty library attached); null detaches it.
    // A library whose records do not lie in the image is refused (logged) and attaches as empty.
    void setAnimationClips(const res::File* file, const res::vector<SAnimationClip>* clips);
    bool hasAnimationClips() const { return ClipsAttached; }
    void init(float start, float end)
    {
        RangeStart = start;
        RangeEnd = end;
    }

    float getLastStep() const { return LastStep; }
    bool isEndReached() const { return EndReached; }

protected:
    struct SClip {
        const char* Name;
        float Start;
        float End;
    };

    bool validClip(int index) const { return index >= 0 && index < static_cast<int>(Clips.size()); }

    bool Loop = true;
    float LastStep = 0.0f;
    float Scale = 1.0f;
    bool ClipsAttached = false;
    std::vector<SClip> Clips;
    int CurrentClip = 0;
    bool EndReached = false;
};

} // namespace lumora::collada
