#pragma once
// The error codes a match raises of its own (negative, beside the online side's in
// online/OnlineCodes.h): the gameplay state's error check shows them in the error box.
namespace MatchError {
enum : int {
    NONE = 0,
    // The lobby's owner kicked this device's player out.
    KICKED = -989,
    // Idle in the armory for too long in an online match.
    ARMORY_IDLE = -990,
    // Posted by the match code beside the settings mismatch; nothing here posts it yet.
    POSTED = -992,
    // The host's weapon tuning was made for other animations than this device's.
    WEAPON_SETTINGS_MISMATCH = -993,
    // The connection to the host was lost after the host said it leaves.
    HOST_LEFT = -995,
    // The transport lost the Wi-Fi connection.
    WIFI_LOST = -999,
};
} // namespace MatchError
