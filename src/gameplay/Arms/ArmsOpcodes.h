#pragma once
// The instructions and conditions the first-person arms answer themselves; the rest go to
// the owner character or to the game object. Values are the level files'.

namespace ArmsOp {
enum : int {
    FACE_TARGET = 77,
    FOLLOWED_VEHICLE_EXPLODES = 194,
    WARP_TO_TARGET = 197,
    START_CUTSCENE_HUD = 210,
    START_CUTSCENE = 211,
    END_CUTSCENE = 212,
    START_CUTSCENE_UNMARKED = 213,
    QUICK_TIME_TAP = 214,
    RESTORE_CUTSCENE_WEAPON = 239,
    ONLINE_TROPHY = 259,
    SHOW_KNIFE = 468,
    SHOW_KNIFE_RIGHT = 469,
    KILL_CAM = 486,
    KILL_CAM_RESET = 487,
    KILL_CAM_FOV = 488,
    KILL_CAM_ZOOM_IN = 489,
    KILL_CAM_HOLD = 490,
    KILL_CAM_ZOOM_OUT = 491,
    KILL_CAM_SPEED = 492,
    DEATH_VIEW = 493,
};
} // namespace ArmsOp

namespace ArmsCond {
enum : int {
    ANIMATION_DONE = 20,
    THIRD_WEAPON_PENDING = 243,
    WEAPON_ARMS_STATE = 257,
    SHOULD_INTERACT = 259,
    KILL_CAM_RUNNING = 323,
};
} // namespace ArmsCond
