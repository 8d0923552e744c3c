/*
 * Turns a running time into a looping position: with a range of 2 to 5, time 7 gives 3. An empty
 * range stays at its start.
 */
#include "Scene/Objects/CustomAnimators.h"

#include <cmath>

void CustomTimelineController::update(float time)
{
    float const start = getRangeStart();
    float const length = getRangeEnd() - start;
    jumpTo(length > 0.0f ? start + std::fmod(time, length) : start);
}
