#pragma once
// The device's timer object. It holds no state: every CTimer forwards to the process-wide
// os::Timer, so all of them show the same time.
#include "lumora/core/ITimer.h"

namespace lumora {

class CTimer : public ITimer {
public:
    std::uint32_t getRealTime() const override;
    std::uint32_t getTime() const override;
    void setTime(std::uint32_t time) override;
    void stop() override;
    void start() override;
    void setSpeed(float speed = 1.0f) override;
    float getSpeed() const override;
    bool isStopped() const override;
    void tick() override;
};

} // namespace lumora
