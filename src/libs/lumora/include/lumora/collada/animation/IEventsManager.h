#pragma once
// Named events on an animation's time axis (footsteps, sounds, effect triggers), fired by an
// animator from the interval each time step has just played.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::collada {

// One fired event: how long ago (ms, at the end of the step) its time was passed, and its name.
struct STriggeredEvent {
    float elapsed;
    const char* name;
};

using EventsCallback = void (*)(const STriggeredEvent& event, void* userData);

// The callback an animator starts with: it reports that nobody handles events.
void FxEchoNotHandledEvents(const STriggeredEvent& event, void* userData);

class IEventsManager : public virtual IReferenceCounted {
public:
    ~IEventsManager() override = default;

    // Fires the events whose time lies in (from, to].
    virtual void onUpdate(float fromMs, float toMs) = 0;
    // Fires the events of one time step of a timeline playing rangeStart .. rangeEnd; from > to
    // means the step wrapped past the range end.
    virtual void onUpdate(float fromMs, float toMs, float rangeStartMs, float rangeEndMs) = 0;
    // The time (whole ms) of the last key that carries the event; -1 when none does.
    virtual int getEventTimeFromEventName(const char* name) const = 0;
};

} // namespace lumora::collada
