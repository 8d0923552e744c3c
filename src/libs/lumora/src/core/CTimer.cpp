/*
 * Exposes the static os::Timer through an object: each method passes straight through, so all
 * CTimer objects read and change one shared clock, and stopping it through one stops it for the
 * others.
 */
#include "lumora/core/CTimer.h"

#include "lumora/os/Timer.h"

namespace lumora {

std::uint32_t CTimer::getRealTime() const { return os::Timer::getRealTime(); }
std::uint32_t CTimer::getTime() const { return os::Timer::getTime(); }
void CTimer::setTime(std::uint32_t time) { os::Timer::setTime(time); }
void CTimer::stop() { os::Timer::stopTimer(); }
void CTimer::start() { os::Timer::startTimer(); }
void CTimer::setSpeed(float speed) { os::Timer::setSpeed(speed); }
float CTimer::getSpeed() const { return os::Timer::getSpeed(); }
bool CTimer::isStopped() const { return os::Timer::isStopped(); }
void CTimer::tick() { os::Timer::tick(); }

} // namespace lumora
