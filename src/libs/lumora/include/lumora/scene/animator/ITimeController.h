#pragma once
// Keeps the current time of an animation and decides how it advances; shared by the
// animators it drives.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::scene {

class ITimeController : public virtual IReferenceCounted {
public:
    virtual void update(float /*delta*/) {}
    // Whether advancing by delta would cross the end of the range.
    virtual bool willReachClipEnd(float /*delta*/) { return false; }
    ~ITimeController() override = default;

    float getCurrentTime() const { return CurrentTime; }

protected:
    float CurrentTime = 0.0f;
};

} // namespace lumora::scene
