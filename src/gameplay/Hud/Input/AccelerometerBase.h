#pragma once
// The latest acceleration sample and the one at the last update: a sharp change between them
// is a shake of the device. Samples come from the platform through moved() on the main thread;
// nothing feeds them on this platform, so the device reads as still.
class AccelerometerBase {
public:
    AccelerometerBase() = default;
    virtual ~AccelerometerBase() = default;
    virtual void moved(float x, float y, float z);
    void clear();
    void update(int ms);

    float m_x = 0, m_y = 0, m_z = 0;
    float m_previousX = 0, m_previousY = 0, m_previousZ = 0;
};

class AccelerometerWin32 : public AccelerometerBase {
public:
    // Feeds the resting sample of the device held wide or upright.
    void setWide(bool wide);
    bool IsWide() const { return m_wide; }

private:
    bool m_wide = false;
};
