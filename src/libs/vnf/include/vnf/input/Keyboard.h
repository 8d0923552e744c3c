#pragma once
// A keyboard of 96 keys indexed by key code, with the character of each key.
#include "vnf/input/InputDevice.h"

namespace vnf {

class Keyboard : public InputDevice {
public:
    static constexpr int kKeyCount = 96;
    static Rtti const sRtti;

    Keyboard();

    Rtti const* GetRtti() const override { return &sRtti; }
    bool PreSendEvent(CoreEvent& event) override;

    // The key's character (0 for keys without one and for codes outside 0 to 95).
    int GetCharacter(int key) const;
    // Bit 0: a shift key, bit 1: a control key, bit 2: an alt key is down.
    int GetModifiers();

    // Posts a key pressed or released event; codes outside 0 to 95 raise nothing.
    void RaiseButtonEvent(int key, bool down);

private:
    SimpleButton mKeys[kKeyCount];
    int32_t mCharacters[kKeyCount];
};

} // namespace vnf
