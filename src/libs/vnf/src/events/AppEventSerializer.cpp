/*
 * Packs events into a byte stream and rebuilds them as queue cells. Both directions switch on the
 * type and must go through the same fields in the same order, because the stream carries no field
 * marks. What is only valid in one process is translated: a device pointer travels as its index in
 * the input manager, a screen position as normalized coordinates from the app. Without an app
 * these become index 0 on writing, a null source on reading, and a default point.
 */
#include "vnf/app/App.h"
#include "vnf/events/EventSerializer.h"
#include "vnf/input/Gamepad.h"
#include "vnf/input/InputManager.h"
#include "vnf/input/Keyboard.h"
#include "vnf/input/Mouse.h"

#include <cstring>

namespace vnf {

namespace {

InputManager* Inputs()
{
    App* app = App::GetInstance();
    return app ? app->GetInputMgr() : nullptr;
}

Point<float> Normalize(Point<short> p)
{
    App* app = App::GetInstance();
    return app ? app->ConvertPosScreenToNormalizedScreen(p) : Point<float>();
}

Point<short> Denormalize(float x, float y)
{
    App* app = App::GetInstance();
    return app ? app->ConvertPosNormalizedScreenToScreen({x, y}) : Point<short>();
}

// Clears the cell first, so that the bytes behind a record shorter than the cell are zero and not
// left over from an earlier event.
template <class T>
void Store(CoreEvent::DataType& cell, T const& event)
{
    static_assert(kFitsEventCell<T>);
    std::memset(cell.bytes, 0, sizeof(cell.bytes));
    std::memcpy(cell.bytes, &event, sizeof(T));
}

} // namespace

// The header goes out before the type is looked at, so on false the writer already holds it. The
// types handled here are those the EventManager constructor registers this serializer for; a new
// case belongs in both places and in Unserialize.
bool AppEventSerializer::Serialize(ByteArrayWriter& writer, CoreEvent const& event)
{
    writer.Write(event.type);
    writer.Write(event.flags);
    InputManager* inputs = Inputs();
    switch (event.type) {
    case AET_ORIENTATION:
        writer.Write(static_cast<OrientationEvent const&>(event).value);
        return true;
    case AET_SYSTEM:
        writer.Write(static_cast<SystemEvent const&>(event).value);
        return true;
    case IET_MOUSE_BTN_DOWN:
    case IET_MOUSE_BTN_UP:
    case IET_MOUSE_MOVED:
    case IET_MOUSE_WHEEL: {
        auto const& e = static_cast<MouseEvent const&>(event);
        writer.Write(static_cast<int32_t>(inputs ? inputs->GetMouseIndex(e.source) : 0));
        writer.Write(e.button);
        Point<float> p = Normalize(e.position);
        writer.Write(p.x);
        writer.Write(p.y);
        writer.Write(e.wheel);
        return true;
    }
    case IET_KEY_PRESSED:
    case IET_KEY_RELEASED: {
        auto const& e = static_cast<KeyboardEvent const&>(event);
        writer.Write(static_cast<int32_t>(inputs ? inputs->GetKeyboardIndex(e.source) : 0));
        // Cut to the 16 bits that Unserialize reads: 0x20AC arrives whole, 0x1F600 as 0xF600.
        writer.Write(static_cast<uint16_t>(static_cast<uint32_t>(e.character) & 0xFFFF));
        writer.Write(e.keyCode);
        writer.Write(e.modifiers);
        return true;
    }
    case IET_GAMEPAD_SENSOR_STICK_CHANGED:
    case IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED:
    case IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED: {
        auto const& e = static_cast<GamepadSensorEvent const&>(event);
        writer.Write(static_cast<int32_t>(inputs ? inputs->GetGamepadIndex(e.source) : 0));
        writer.Write(e.index);
        writer.Write(e.x);
        writer.Write(e.y);
        writer.Write(e.z);
        return true;
    }
    case IET_TOUCHPAD_BEGAN:
    case IET_TOUCHPAD_MOVED:
    case IET_TOUCHPAD_ENDED: {
        auto const& e = static_cast<TouchPadEvent const&>(event);
        writer.Write(static_cast<int32_t>(inputs ? inputs->GetGamepadIndex(e.source) : 0));
        writer.Write(e.pad);
        // Unserialize reads straight into touchId, so that field has to take four bytes from the
        // stream for the two sides to match.
        writer.Write(static_cast<int32_t>(e.touchId));
        Point<float> p = Normalize(e.position);
        writer.Write(p.x);
        writer.Write(p.y);
        return true;
    }
    default:
        return false;
    }
}

// Each case reads into a local event and stores it last, so a short record or an unknown type
// returns false with the cell untouched.
bool AppEventSerializer::Unserialize(CoreEvent::DataType& cell, ByteArrayReader& reader)
{
    uint16_t type = 0;
    uint16_t flags = 0;
    if (!reader.Read(type) || !reader.Read(flags))
        return false;
    InputManager* inputs = Inputs();
    switch (type) {
    case AET_ORIENTATION:
    case AET_SYSTEM: {
        // Both records are the header and one value.
        SystemEvent e;
        if (!reader.Read(e.value))
            return false;
        // The type from the header is what keeps the two apart once the value sits in the cell.
        e.type = type;
        e.flags = flags;
        Store(cell, e);
        return true;
    }
    case IET_MOUSE_BTN_DOWN:
    case IET_MOUSE_BTN_UP:
    case IET_MOUSE_MOVED:
    case IET_MOUSE_WHEEL: {
        MouseEvent e;
        int32_t index = 0;
        float x = 0, y = 0;
        // The chain stops at the first missing field, and its order mirrors Serialize: index,
        // button, x, y, wheel.
        if (!reader.Read(index) || !reader.Read(e.button) || !reader.Read(x) ||
            !reader.Read(y) || !reader.Read(e.wheel))
            return false;
        e.type = type;
        e.flags = flags;
        // A null source is allowed: EventManager::PreSendEvent then lets the event pass without
        // asking a device.
        e.source = inputs ? inputs->GetMouse(static_cast<unsigned>(index)) : nullptr;
        // Turned back by the app on the reading side, so the result follows its screen and not the
        // sender's.
        e.position = Denormalize(x, y);
        Store(cell, e);
        return true;
    }
    case IET_KEY_PRESSED:
    case IET_KEY_RELEASED: {
        KeyboardEvent e;
        int32_t index = 0;
        uint16_t character = 0;
        if (!reader.Read(index) || !reader.Read(character) || !reader.Read(e.keyCode) ||
            !reader.Read(e.modifiers))
            return false;
        e.type = type;
        e.flags = flags;
        e.source = inputs ? inputs->GetKeyboard(static_cast<unsigned>(index)) : nullptr;
        e.character = character;
        Store(cell, e);
        return true;
    }
    case IET_GAMEPAD_SENSOR_STICK_CHANGED:
    case IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED:
    case IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED: {
        GamepadSensorEvent e;
        int32_t index = 0;
        if (!reader.Read(index) || !reader.Read(e.index) || !reader.Read(e.x) ||
            !reader.Read(e.y) || !reader.Read(e.z))
            return false;
        e.type = type;
        e.flags = flags;
        e.source = inputs ? inputs->GetGamepad(static_cast<unsigned>(index)) : nullptr;
        Store(cell, e);
        return true;
    }
    case IET_TOUCHPAD_BEGAN:
    case IET_TOUCHPAD_MOVED:
    case IET_TOUCHPAD_ENDED: {
        TouchPadEvent e;
        int32_t index = 0;
        float x = 0, y = 0;
        if (!reader.Read(index) || !reader.Read(e.pad) || !reader.Read(e.touchId) ||
            !reader.Read(x) || !reader.Read(y))
            return false;
        e.type = type;
        e.flags = flags;
        e.source = inputs ? inputs->GetGamepad(static_cast<unsigned>(index)) : nullptr;
        e.position = Denormalize(x, y);
        Store(cell, e);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vnf
