#pragma once
// The player service's function ids: a request carries one ("f|<id>|...") and its reply comes
// back to the observer with it. Each component has its own requests, so one number may name
// another request on another component (101: an avatar download on the user, a score on the
// custom leaderboard).
namespace online::QuorixFunction {
enum : int {
    // The server configuration
    SERVER_CONFIG = 1,
    // Login and session
    REGISTER = 11,
    LOGIN = 15,
    KEEP_ALIVE = 16,
    LOGOUT = 17,
    GET_APNS_INFO = 83,
    GET_PRODUCT_INFO = 95,
    GET_LOBBY_SERVER = 107,
    GET_INVITATION_LOBBY_SERVER = 108,
    // The user: account, state, store data, avatars, trophies, feeds
    CHANGE_USER_NAME = 14,
    CHANGE_PASSWORD = 50,
    CHANGE_EMAIL = 51,
    RETRIEVE_PASSWORD = 52,
    GET_COUNTRY = 53,
    CHANGE_COUNTRY = 54,
    GET_USED_APP = 57,
    GET_USER_UID = 58,
    GET_USER_GAME_LIST = 63,
    GET_USER_STATE = 64,
    GET_USER_STORE_DATA = 65,
    SET_USER_STORE_DATA = 66,
    GET_REPUTATION = 67,
    POINT_USER_REPUTATION = 68,
    GET_USER_BEST_SCORE = 69,
    GET_USER_AVATAR = 70,
    UPLOAD_USER_AVATAR = 71,
    DEL_USER_STORE_DATA = 72,
    GET_USER_INFO = 81,
    UPDATE_USER_INFO = 82,
    GET_TROPHY_ICON = 84,
    AWARD_TROPHY = 85,
    GET_GAME_TROPHY_LIST = 86,
    GET_USER_GAME_TROPHY_LIST = 87,
    GET_ADV_RSS = 88,
    GET_ADV_ATTACHMENT = 89,
    GET_GAME_ICON = 90,
    SET_USER_STATE = 97,
    GET_GENERAL_CONDITIONS = 98,
    GET_CHAT_WARNING = 99,
    DOWNLOAD_USER_AVATAR = 101,
    DEL_USER_AVATAR = 102,
    GET_USER_AVATAR_LIST = 103,
    APPLE_USER_INFO = 115,
    GET_ONLINE_USER_COUNT = 116,
    DELAYED_NOTIFICATION = 126,
    GET_PROMO_RSS = 204,
    GET_PROMO_ATTACHMENT = 205,
    GET_FIRST_PLAYED_GAME = 217,
    // Friends
    ADD_USER_FRIEND = 59,
    DEL_USER_FRIEND = 60,
    GET_USER_FRIENDS = 61,
    CONFIRM_USER_FRIEND = 62,
    GET_USER_FRIENDS_COUNT = 73,
    // Messages
    GET_MESSAGE_COUNT = 74,
    GET_MESSAGE_HEADER = 75,
    READ_MESSAGE = 76,
    SEND_ONLINE_MESSAGE = 77,
    DELETE_MESSAGE = 78,
    GET_MY_SENT_MESSAGE_COUNT = 91,
    GET_MY_SENT_MESSAGE_HEADER = 92,
    READ_MY_SENT_MESSAGE = 93,
    DEL_MY_SENT_MESSAGE = 94,
    // Leaderboards (the alternative table answers with its own ids)
    ALTERNATIVE_HIGH_SCORE = 0,
    ALTERNATIVE_RANK_GET = 12,
    ALTERNATIVE_RANK_AROUND_PLAYER = 13,
    SCORE_UPLOAD = 21,
    HIGH_SCORE = 110,
    RANK_GET = 111,
    RANK_AROUND_PLAYER = 112,
    // "g" requests (the custom leaderboard, the online profile's parts); their replies come
    // back as GameReply(id)
    CUSTOM_SCORE = 101,
    CUSTOM_RANK_GET = 112,
    CUSTOM_RANK_AROUND_PLAYER = 113,
    PROFILE_UPLOAD = 114,
    PROFILE_DOWNLOAD = 115,
};
constexpr int GameReply(int request) { return request + 500; }
} // namespace online::QuorixFunction
