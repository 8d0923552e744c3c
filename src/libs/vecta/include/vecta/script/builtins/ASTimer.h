#pragma once
// The timer behind "setInterval": it calls a function again and again, each time the interval
// of the root's advance time has passed, with `this` and extra arguments fixed when it was
// made. It fires at most once per advance (a long frame catches nothing up later). The timer
// object itself is the interval's identity, handed back to "clearInterval".
#include "vecta/core/Array.h"
#include "vecta/script/object/ASFunction.h"

namespace vecta {

class ASTimer : public ASObject {
public:
    static constexpr int kClassId = 39;

    // Listed on the call's root; the extra arguments are the call's from firstExtra on.
    ASTimer(ASValue const& thisValue, ASValue const& function, double intervalMs, FunctionCall const& call,
            int firstExtra);
    ~ASTimer() override;
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    void advance(float seconds) override;
    // Leaves the root's list; the object lives on while referred to.
    void clear();
    void clearRefs(int mark) override;
    void markReferences() override;

    float getInterval() const { return mInterval; }

private:
    float mInterval;
    float mElapsed = 0.0f;
    ASValue mThis;
    ASValue mFunction;
    array<ASValue> mArguments;
};

} // namespace vecta
