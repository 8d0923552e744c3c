#pragma once
// The codes a failed online request ends with, as the error boxes show them: the player service's
// and the lobby server's own (the lobby's from 16384 up), and those the game's online side gives
// its own failures (negative). Then the online session's sub-states, which the menus read and
// set some of.
namespace online::OnlineError {
enum : int {
    NONE = 0,
    // A request had no answer in time, or the lobby's connection was never made: never shown.
    REQUEST_TIMED_OUT = 41,
    // A login (or a password reminder) asked with no user name, or a login with no password.
    NO_USER_NAME = 46,
    NO_PASSWORD = 47,
    // The service refused a login or a password reminder.
    SERVICE_REFUSED = 67,
    // The room search had no answer in time (a notice).
    ROOM_SEARCH_TIMED_OUT = 63,
    // The room refused the player or is gone (a notice).
    ROOM_REFUSED = 504,
    // The player service's network codes, 911 to 914.
    SERVICE_NETWORK_FIRST = 911,
    REPLY_TIMED_OUT = 911,
    PROFILE_PART_MISSING = 914,
    SERVICE_NETWORK_LAST = 914,
    // The player service's network failure outside that run.
    SERVICE_NETWORK_OTHER = 10000,
    // The lobby server's codes.
    LOBBY_NOT_SHOWN = 16385,
    LOBBY_ROOM_REFUSED = 16398,
    HOST_LOST = 16399,
    START_REFUSED = 16416,
    AUTOMATCH_WAITING = 16433,
    LOBBY_REPLY_TIMED_OUT = 16434,
    LOBBY_GONE = 16464,
    // The game's own.
    SHOWN_BEFORE = -1,
    NO_CONNECTION = -2,
    // The online profile's failures, -984 to -981: a request that failed after its retries, a
    // store upload during a match, and a part that cannot be sent.
    PROFILE_FIRST = -984,
    PROFILE_REQUEST_FAILED = -984,
    STORE_UPLOAD_IN_MATCH = -983,
    PART_NOT_SENDABLE = -981,
    PROFILE_LAST = -981,
    LOGIN_UNAVAILABLE = -985,
    AUTOMATCH_TIMED_OUT = -996,
    GAME_TOO_OLD = -997,
    SESSION_ENDED = -9999,
};

constexpr bool IsServiceNetwork(int code)
{
    return code >= SERVICE_NETWORK_FIRST && code <= SERVICE_NETWORK_LAST;
}

// The codes a match keeps for the gameplay's error check instead of showing them at once.
constexpr bool KeptDuringMatch(int code)
{
    return (code >= PROFILE_FIRST && code <= PROFILE_LAST) || IsServiceNetwork(code) || code == LOBBY_GONE;
}

// The codes shown as a notice (the message box) rather than as an error.
constexpr bool IsNotice(int code)
{
    return code == HOST_LOST || code == ROOM_REFUSED || code == LOBBY_ROOM_REFUSED || code == ROOM_SEARCH_TIMED_OUT ||
           code == AUTOMATCH_TIMED_OUT;
}
} // namespace online::OnlineError

namespace online::OnlineSubState {
enum : int {
    IDLE = 0,
    // The service's configuration is in; nobody is logged in.
    SERVICE_READY = 1,
    // A leaderboard reply came in: ranks around the player or a page.
    LEADERBOARD_RANKS = 4,
    LEADERBOARD_PAGE = 5,
    // A login step or a friend refresh is under way.
    BUSY = 8,
    IN_ROOM = 9,
    ROOM_LIST = 10,
    // The lobby announced the game's launch; then the host's address came and the link joins it.
    GAME_ANNOUNCED = 11,
    JOINING_HOST = 12,
    LOBBY_ERROR = 14,
    SERVICE_ERROR = 15,
    LEFT_ROOM = 17,
    START_REFUSED = 20,
};

// Idle, a login step under way, or an error: no room or game the session could go back to (a
// change does not keep them as the previous sub-state; a lobby error there ends the session).
constexpr bool IsOutsideSession(int state)
{
    return state == IDLE || state == BUSY || state == LOBBY_ERROR || state == SERVICE_ERROR;
}
} // namespace online::OnlineSubState
