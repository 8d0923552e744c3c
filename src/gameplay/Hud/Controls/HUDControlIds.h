#pragma once
// The numbers a HUD layout and its controls' state machines store: control types, the
// conditions a control answers and the script instructions it runs. Values are the files'.

namespace HudControlType {
enum : int {
    SWF = 1, // 1, 3 and 4 are all plain Flash controls in the layouts
    RANDOM_ICONS = 2,
    SWF_3 = 3,
    SWF_4 = 4,
    THUMBSTICK = 5,
    THUMBSTICK_BASE = 6,
    THUMBSTICK_TIP = 7,
    TOUCH_PAD = 8,
    CLICKABLE = 9,
    RETICLE_TARGETTER = 10,
    DRAGGABLE = 11,
};
} // namespace HudControlType

namespace HudControlCond {
enum : int {
    OWN_ANIMATION_DONE = -1, // asks the control's own ANIMATION_DONE
    ANIMATION_DONE = 20,
    ACTIVE = 28,
    HAS_TOUCH = 356,
    TOUCH_IN_ZONE = 357,
    BUTTON_EVENT = 358,
    HUD_CONTROL_EVENT = 359,
    HUD_EVENT = 360,
    LONG_PRESS_TIME = 361,
    VALUE_A = 362,
    VALUE_B = 363,
    VALUE_C = 364,
    SPARE = 365,
    MOVED = 366,      // draggables: dragged past their threshold
    CLICKABLE = 367,  // draggables: free in every direction
    PLAY_APPEARING = 368,
    PLAY_DISAPPEARING = 369,
    STATE_TIME = 370,
    FIRST_CHILD_ACTIVE = 371,
    LINKED_ACTIVE = 372,
    GRENADE_NEAR = 375,
    FRAG_GRENADE_NEAR = 376,
    FLASH_GRENADE_NEAR = 377,
    BEGAN_ON_FINGER = 378, // touch pads
};
} // namespace HudControlCond

namespace HudControlOp {
enum : int {
    SET_BUTTON_EVENT = 0,
    RAISE_HUD_EVENT = 1,
    SET_CONTROL_EVENT = 2,
    PASS_TOUCH_TO_CHILD = 3,
    PASS_TOUCH_TO_LINKED = 4,
    PASS_TOUCH_TO_SOURCE = 5,
    REDISPATCH_TOUCH = 6,
    UNMAP_TOUCH = 7,
    MOVE_CHILD_TO_TOUCH = 8,
    MOVE_CHILDREN_TO_TOUCH = 9,
    RESET_CHILDREN_POSITIONS = 10,
    ACTIVATE_CHILD = 11,
    DEACTIVATE_CHILD = 12,
    ACTIVATE_CHILDREN = 13,
    DEACTIVATE_CHILDREN = 14,
    DEACTIVATE_LINKED = 16,
    SHOW_CHILD = 17,
    HIDE_CHILD = 18,
    SHOW_CHILDREN = 19,
    HIDE_CHILDREN = 20,
    SHOW_LINKED = 21,
    HIDE_LINKED = 22,
    PERFORM_SCRIPTS = 24,
    PERFORM_SCRIPT = 25,
    RESTART = 26,
    PUSH_LAYOUT = 34,
    POP_LAYOUT = 36,
    POP_ALL_LAYOUTS = 37,
    QUIT_TO_MENU = 48,
    RESTART_WORLD = 49,
    LOAD_WORLD = 51,
    ACTIVATE = 52,
    DEACTIVATE = 53,
    SHOW = 54,
    HIDE = 55,
    ACTIVATE_LINKED = 62,
    // Touch pads: their finger control
    ACTIVATE_FINGER = 39,
    DEACTIVATE_FINGER = 40,
    HIDE_FINGER = 41,
    SHOW_FINGER = 42,
    // Clickable objects take their target's screen point; draggables ignore it
    TARGET_SCREEN_POINT = 163,
};
} // namespace HudControlOp
