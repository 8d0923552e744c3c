#pragma once
// Framework events. Every event starts with a 16-bit type and 16-bit flags; input events add
// the raising device and a millisecond time stamp, then their payload. Queued events travel in
// 128-byte cells, so every record here must fit one (checked below at compile time). Sizes are
// those of this platform's records (sizeof), not fixed numbers: a pointer is 8 bytes here.
#include "vnf/app/Point.h"

#include <cstddef>
#include <cstdint>

namespace vnf {

class InputDevice;

enum AppEventType {
    AET_ORIENTATION = 100,
    AET_SYSTEM = 101,
    AET_DISPLAY = 102,
};

enum InputEventType {
    IET_MOUSE_BTN_DOWN = 200,
    IET_MOUSE_BTN_UP = 201,
    IET_MOUSE_MOVED = 202,
    IET_MOUSE_WHEEL = 203,
    IET_KEY_PRESSED = 204,
    IET_KEY_RELEASED = 205,
    IET_GAMEPAD_BUTTON_PRESSED = 206,
    IET_GAMEPAD_BUTTON_RELEASED = 207,
    IET_GAMEPAD_CURSOR_IN = 208,
    IET_GAMEPAD_CURSOR_MOVED = 209,
    IET_GAMEPAD_CURSOR_OUT = 210,
    IET_GAMEPAD_SENSOR_STICK_CHANGED = 211,
    IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED = 212,
    IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED = 213,
    IET_TOUCHPAD_BEGAN = 214,
    IET_TOUCHPAD_MOVED = 215,
    IET_TOUCHPAD_ENDED = 216,
};

struct CoreEvent {
    static constexpr uint16_t kFlagQueued = 2; // set by PostEvent

    // One queued event of any type.
    struct alignas(alignof(std::max_align_t)) DataType {
        unsigned char bytes[128];
    };

    uint16_t type = 0;
    uint16_t flags = 0;
};

// Application events: one 32-bit value after the header.
struct OrientationEvent : CoreEvent {
    int32_t value = 0; // orientation index 0 to 3
};

struct SystemEvent : CoreEvent {
    int32_t value = 0; // system code
};

// Not posted on this platform; carried so that the type is registered with its size.
struct DisplayEvent : CoreEvent {
    int32_t display = 0;
    int32_t data[16] = {};
};

struct InputEvent : CoreEvent {
    InputDevice* source = nullptr;
    uint64_t time = 0; // milliseconds
};

struct MouseEvent : InputEvent {
    int32_t button = 0;
    Point<short> position;
    float wheel = 0.0f;
};

struct KeyboardEvent : InputEvent {
    int32_t character = 0; // the key's character; the serializer keeps its low 16 bits
    int32_t keyCode = 0;
    int32_t modifiers = 0; // filled at dispatch
};

struct GamepadButtonEvent : InputEvent {
    int32_t button = 0;
};

struct GamepadCursorEvent : InputEvent {
    int32_t cursor = 0;
    int16_t x = 0;
    int16_t y = 0;
};

struct GamepadSensorEvent : InputEvent {
    int32_t index = 0; // stick, or 0 for accelerometer and gyroscope
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct TouchPadEvent : InputEvent {
    int32_t pad = 0;
    uint32_t touchId = 0;
    Point<short> position;
};

template <class T>
constexpr bool kFitsEventCell = sizeof(T) <= sizeof(CoreEvent::DataType) &&
                                alignof(T) <= alignof(CoreEvent::DataType);

static_assert(kFitsEventCell<OrientationEvent> && kFitsEventCell<SystemEvent> &&
                  kFitsEventCell<DisplayEvent> && kFitsEventCell<MouseEvent> &&
                  kFitsEventCell<KeyboardEvent> && kFitsEventCell<GamepadButtonEvent> &&
                  kFitsEventCell<GamepadCursorEvent> && kFitsEventCell<GamepadSensorEvent> &&
                  kFitsEventCell<TouchPadEvent>,
              "every framework event must fit a queue cell");

} // namespace vnf
