/*
 * Sorts a stick's position into one of eight directions and posts stick changes as sensor events.
 */
#include "vnf/input/AnalogicStick.h"

#include "vnf/input/InputDevice.h"

#include "SensorEvent.h"

namespace vnf {

int AnalogicStick::GetGlobalDirection() const
{
    constexpr float kDeadZone = 0.1f;
    bool const right = mX > kDeadZone;
    bool const left = mX < -kDeadZone;
    bool const up = mY > kDeadZone;
    bool const down = mY < -kDeadZone;
    // Directions count clockwise from up: (0.5, 0.5) gives 1, (0.5, 0) gives 2, and both axes
    // inside the dead zone give -1.
    if (right)
        return up ? 1 : down ? 3 : 2;
    if (left)
        return down ? 5 : up ? 7 : 6;
    if (up)
        return 0;
    if (down)
        return 4;
    return -1;
}

void AnalogicStick::RaiseChangedEvent(InputDevice* device, int index, float x, float y)
{
    if (device)
        PostSensorEvent(*device, IET_GAMEPAD_SENSOR_STICK_CHANGED, index, x, y, 0.0f);
}

} // namespace vnf
