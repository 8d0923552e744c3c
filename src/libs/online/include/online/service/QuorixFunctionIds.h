#pragma once
// The player service's function ids: a request carries one ("f|<id>|...") and its reply comes
// back to the observer with it. Each component has its own requests, so one number may name
// another request on another component (101: an avatar download on the user, a score on the
// custom leaderboard).
namespace QuorixFunction {
enum : int {
    SERVER_CONFIG = 1,
    REGISTER = 11,
    LOGIN = 15,
    SCORE_UPLOAD = 21,
    RETRIEVE_PASSWORD = 52,
    GET_USER_AVATAR = 70,
    GET_MESSAGE_COUNT = 74,
    GET_USER_INFO = 81,
    DOWNLOAD_USER_AVATAR = 101,
    GET_LOBBY_SERVER = 107,
    GET_INVITATION_LOBBY_SERVER = 108,
    HIGH_SCORE = 110,
    RANK_GET = 111,
    RANK_AROUND_PLAYER = 112,
    GET_ONLINE_USER_COUNT = 116,
    GET_PROMO_RSS = 204,
};
} // namespace QuorixFunction
