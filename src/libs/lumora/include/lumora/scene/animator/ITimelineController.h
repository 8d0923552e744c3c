#pragma once
// A time controller that plays clips of a timeline within a range. Concrete controllers live
// with the animation code; they call the clip-end callback when playback crosses the end of
// the range.
#include "lumora/scene/animator/ITimeController.h"

namespace lumora::scene {

class ITimelineController : public ITimeController {
public:
    using ClipEndCallback = void (*)(ITimelineController* controller, void* userData);

    virtual void jumpTo(float time) { CurrentTime = time; }
    virtual bool setClip(int index) = 0;
    virtual bool setClip(const char* name) = 0;
    virtual int getClipIndex(const char* name) const = 0;
    virtual int getClipCount() const = 0;
    virtual float getClipStart(int index) const = 0;
    virtual float getClipEnd(int index) const = 0;
    virtual float getClipLength(int index) const = 0;
    virtual float getCurrentClipStart() const = 0;
    virtual float getCurrentClipEnd() const = 0;
    virtual float getCurrentClipLength() const = 0;
    virtual int getCurrentClipIndex() const = 0;
    virtual const char* getClipName(int index) const = 0;
    virtual void setLoop(bool loop) = 0;
    virtual bool getLoop() const { return false; }
    virtual void setScale(float /*scale*/) {}
    virtual float getScale() const { return 1.0f; }
    virtual void setRange(float start, float end, bool jump) = 0;

    void setClipEndCallback(ClipEndCallback callback, void* userData)
    {
        ClipEnd = callback;
        ClipEndUserData = userData;
    }
    float getRangeStart() const { return RangeStart; }
    float getRangeEnd() const { return RangeEnd; }

protected:
    ClipEndCallback ClipEnd = nullptr;
    void* ClipEndUserData = nullptr;
    float RangeStart = 0.0f;
    float RangeEnd = 0.0f;
};

} // namespace lumora::scene
