#pragma once
// An analog stick's last position, each axis -1 to 1.
namespace vnf {

class InputDevice;

class AnalogicStick {
public:
    void UpdateFrame(float x, float y)
    {
        mX = x;
        mY = y;
    }
    float GetX() const { return mX; }
    float GetY() const { return mY; }

    // Eight directions clockwise from 0 (up) to 7 (left and up); -1 inside the dead zone of
    // 0.1 on both axes.
    int GetGlobalDirection() const;

    // Posts a stick-changed event from `device` for stick `index`.
    static void RaiseChangedEvent(InputDevice* device, int index, float x, float y);

private:
    float mX = 0.0f;
    float mY = 0.0f;
};

} // namespace vnf
