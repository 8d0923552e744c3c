#pragma once
// One button's state over a frame in one 16-bit word: bit 15 down now, bit 14 down when the
// frame began, bits 0-13 the number of presses during the frame.
#include <cstdint>

namespace vnf {

class SimpleButton {
public:
    bool IsDown() const { return (mState & kDown) != 0; }
    bool IsUp() const { return !IsDown(); }
    bool WasDown() const { return (mState & kWasDown) != 0; }
    bool WasUp() const { return !WasDown(); }
    int GetDownCount() const { return mState & kCountMask; }
    // Releases during the frame.
    int GetUpCount() const { return GetDownCount() + (WasDown() ? 1 : 0) - (IsDown() ? 1 : 0); }
    bool WasPressed() const { return GetDownCount() != 0 && WasUp(); }
    bool WasReleased() const { return GetUpCount() != 0 && WasDown(); }

    void UpdateFrame(bool down);
    void ResetFrame() { mState = IsDown() ? static_cast<uint16_t>(kDown | kWasDown) : 0; }

    uint16_t GetState() const { return mState; }

private:
    static constexpr uint16_t kDown = 0x8000;
    static constexpr uint16_t kWasDown = 0x4000;
    static constexpr uint16_t kCountMask = 0x3FFF;

    uint16_t mState = 0;
};

} // namespace vnf
