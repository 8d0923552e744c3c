#pragma once
// The framework's model of an input device: arrays of buttons, sticks, cursors and touch pads
// owned by the device's owner, whose per-frame state the game queries. A device raises an
// event by posting it; at dispatch the event manager hands it to the device's PreSendEvent,
// which updates the device's state and decides whether receivers see it.
#include "vnf/events/CoreEvent.h"
#include "vnf/input/AnalogicStick.h"
#include "vnf/input/Cursor.h"
#include "vnf/input/Rtti.h"
#include "vnf/input/SimpleButton.h"
#include "vnf/input/TouchPad.h"

#include <atomic>
#include <cstdint>

namespace vnf {

class InputManager;

// Prints the out-of-range diagnostic for one element type (once per process per type).
void ReportInputIndexOutOfRange(std::atomic<bool>& reported, char const* file, int line);

class InputDevice {
public:
    // A view of elements that belong to the device's owner.
    template <class T>
    class InputPrimitiveArray {
    public:
        void Set(unsigned count, T* elements)
        {
            mNum = elements ? count : 0;
            mElements = elements;
        }
        unsigned GetCount() const { return mNum; }
        // The element, or null (with a one-time diagnostic) when idx is out of range.
        T* operator[](unsigned idx) const
        {
            if (idx >= mNum) {
                static std::atomic<bool> reported{false};
                ReportInputIndexOutOfRange(reported, __FILE__, __LINE__);
                return nullptr;
            }
            return &mElements[idx];
        }

    private:
        unsigned mNum = 0;
        T* mElements = nullptr;
    };

    struct Vector3 {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    static Rtti const sRtti;

    InputDevice() = default;
    virtual ~InputDevice() = default;
    InputDevice(InputDevice const&) = delete;
    InputDevice& operator=(InputDevice const&) = delete;

    virtual Rtti const* GetRtti() const { return &sRtti; }
    virtual void ResetFrame();
    virtual void* GetExtension() { return nullptr; }
    // Updates the device from one of its events at dispatch; false keeps it from receivers.
    virtual bool PreSendEvent(CoreEvent& event) { return true; }

    // The owner, or the application's input manager when none was set.
    InputManager* GetInputManager() const;
    void SetInputManager(InputManager* manager) { mInputManager = manager; }
    void SetUpdated();

    void UpdateButton(unsigned index, bool down);
    void UpdateCursor(unsigned index, bool inside, int x, int y);

    InputPrimitiveArray<SimpleButton>& Buttons() { return mButtons; }
    InputPrimitiveArray<AnalogicStick>& Sticks() { return mSticks; }
    InputPrimitiveArray<Cursor>& Cursors() { return mCursors; }
    InputPrimitiveArray<TouchPad>& TouchPads() { return mTouchPads; }
    InputPrimitiveArray<SimpleButton> const& Buttons() const { return mButtons; }
    InputPrimitiveArray<AnalogicStick> const& Sticks() const { return mSticks; }
    InputPrimitiveArray<Cursor> const& Cursors() const { return mCursors; }
    InputPrimitiveArray<TouchPad> const& TouchPads() const { return mTouchPads; }

    Vector3 const& GetAccelerometer() const { return mAccelerometer; }
    Vector3 const& GetGyroscope() const { return mGyroscope; }

    // Stamps this device as source and the time, and posts the event to the application's
    // event manager.
    void Post(InputEvent& event);

protected:
    InputPrimitiveArray<SimpleButton> mButtons;
    InputPrimitiveArray<AnalogicStick> mSticks;
    InputPrimitiveArray<Cursor> mCursors;
    InputPrimitiveArray<TouchPad> mTouchPads;
    Vector3 mAccelerometer;
    Vector3 mGyroscope;
    InputManager* mInputManager = nullptr;
};

} // namespace vnf
