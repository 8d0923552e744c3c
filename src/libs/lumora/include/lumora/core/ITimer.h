#pragma once
// The engine device's timer: real time and the game's virtual time (see os::Timer).
#include "lumora/core/IReferenceCounted.h"

#include <cstdint>

namespace lumora {

class ITimer : public IReferenceCounted {
public:
    virtual std::uint32_t getRealTime() const = 0;
    virtual std::uint32_t getTime() const = 0;
    virtual void setTime(std::uint32_t time) = 0;
    virtual void stop() = 0;
    virtual void start() = 0;
    virtual void setSpeed(float speed = 1.0f) = 0;
    virtual float getSpeed() const = 0;
    virtual bool isStopped() const = 0;
    virtual void tick() = 0;
};

} // namespace lumora
