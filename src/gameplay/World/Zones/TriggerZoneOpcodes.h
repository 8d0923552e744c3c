#pragma once
// The instructions a trigger zone answers itself before the game object's set. Values are
// the level files'.

namespace TriggerZoneOp {
enum : int {
    TRIGGER = 125, // the zone's own trigger index when valid, else bit 0
    TRIGGER_BIT_0 = 126,
    TRIGGER_BIT_7 = 133,
    TRIGGER_INDEX = 161, // the zone's trigger index whatever it is
    SHOW_ACTION_BUTTONS = 293,
    HIDE_ACTION_BUTTONS = 294,
    USER_FOLLOWS_TARGET = 375,
    USER_STOPS_FOLLOWING = 376,
    USER_FOLLOWS_ZONE = 377,
    USER_STOPS_FOLLOWING_ON_FLOOR = 378,
    KILL_CHARACTERS_IN_ZONE = 380,
    UPDATE_MATCH_SENSORS = 484,
};
} // namespace TriggerZoneOp
