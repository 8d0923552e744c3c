#pragma once
// The opcodes a vehicle answers in its state machine's script instructions before the
// character's own; the values are those the level files store.

namespace VehicleOp {
enum : int {
    ENABLE_SOUND = 114,
    STOP_SOUND = 115,
    STOP_SHOOT_SOUND = 116,
    START_AUTO_FIRE = 117,     // every 100 ms
    LOCK_ENGINE_PITCH = 118,   // arg not 0: locked
    SET_SPEED_PERCENT = 119,   // of the top speed
    SET_BRAKE_PERCENT = 120,
};
} // namespace VehicleOp
