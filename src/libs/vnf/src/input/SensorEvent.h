#pragma once
// Stick, accelerometer and gyroscope changes all travel as one sensor event record.
#include "vnf/events/CoreEvent.h"
#include "vnf/input/InputDevice.h"

namespace vnf {

// Posts a sensor event from `device`; `index` is the stick, 0 for the other sensors.
inline void PostSensorEvent(InputDevice& device, InputEventType type, int index, float x, float y,
                            float z)
{
    GamepadSensorEvent e;
    e.type = static_cast<uint16_t>(type);
    e.index = index;
    e.x = x;
    e.y = y;
    e.z = z;
    device.Post(e);
}

} // namespace vnf
