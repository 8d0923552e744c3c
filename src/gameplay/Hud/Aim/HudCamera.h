#pragma once
// The arithmetic that turns the HUD's sticks into movement and view angles: the move vector
// (never faster than a full stick, slower in iron sight), the camera input of the camera and
// sprint sticks, the drift of the pitch back to its rest angle when the view is left alone,
// and the ranges level scripts confine pitch and yaw to (a centre and a half-range, blended
// back to the centre on a recentring request). Angles are radians; times milliseconds.
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

class HudCamera {
public:
    static constexpr float kFrameMs = 33.333332f;
    // The single-precision value just below 0.4.
    static constexpr float kIronSightMoveScale = 0.39999998f;
    static constexpr float kGyroStickScale = 0.0625f;
    static constexpr float kRestPitch = -0.10471976f;
    static constexpr float kRestPitchIronSight = -0.1308997f;
    static constexpr float kRecenterSpeed = 430.0f;
    static constexpr float kRecenterSpeedFast = 2250.0f;
    static constexpr int kRecenterDelay = 3000;
    static constexpr int kAutoAimDelay = 200;
    static constexpr int kDefaultBlendTime = 500;

    struct Constraint {
        // -1: unconstrained.
        float halfRange = -1.0f;
        float centre = 0.0f;
        bool recentring = false;
        int blendTime = kDefaultBlendTime;
    };

    struct MoveInput {
        lumora::core::vector2df stick{0, 0};
        bool ironSight = false;
        bool joystickActive = true;
        bool invertX = false;
        bool invertZ = false;
    };
    // (x, 0, -y) of the stick, at most unit length.
    static lumora::core::vector3df MoveVector(MoveInput const& in);

    // The camera input (pitch, yaw) of the sticks: each stick gives (y, x); the gyroscope's aim
    // slows the sticks; inverted Y flips the pitch.
    struct StickInput {
        lumora::core::vector2df sprint{0, 0};
        bool sprintTouched = false;
        lumora::core::vector2df camera{0, 0};
        lumora::core::vector2df camera2{0, 0};
        lumora::core::vector2df camera3{0, 0};
        bool gyroAim = false;
        bool invertY = false;
    };
    // x = pitch, y = yaw.
    static lumora::core::vector2df CameraInput(StickInput const& in);

    // The pitch input that moves the pitch towards its rest angle this frame, never past it.
    static float RecenterStep(float pitch, int ms, bool fast, bool ironSight);

    // One frame of a constrained angle: `delta` is the input to add (already scaled), `offset`
    // the rotation of the object the character rides on, lo/hi the limits the range widens.
    // stickTouched ends a recentring once the angle is back in range.
    static float Constrain(float angle, float delta, Constraint& c, float offset, bool stickTouched, int ms, float& lo,
                           float& hi);

    // Wraps into [-pi, pi] by whole turns.
    static float WrapPi(float angle);
};
