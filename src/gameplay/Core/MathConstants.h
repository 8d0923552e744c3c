#pragma once
// Angle constants of the game, in single precision (every literal the game used for them rounds
// to these same floats).

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kQuarterTurn = 0.5f * kPi;
inline constexpr float kDegToRad = kPi / 180.0f;
