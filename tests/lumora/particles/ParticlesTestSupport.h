#pragma once
// What the particle tests share.

namespace particlestest {

inline constexpr float kPi = 3.1415927f;

} // namespace particlestest
