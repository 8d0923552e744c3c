#pragma once
// The running game's answers to the online service: the menus it calls (boxes, commands, methods,
// the login menu's status), the string tables, avatar textures made from downloaded image bytes,
// the local profile's cached picture, the store and the leaderboard. The online side declares
// these as hooks; the application fills them once, after it made the online services.
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

class GameSettings;
class LocalStoreMP;
class OnlineServices;
namespace lumora::video {
class IVideoDriver;
}

class AppOnlineServices {
public:
    using Texture = boost::intrusive_ptr<lumora::video::ITexture>;

    static constexpr char const* kDefaultAvatar = "avatar_default_hd_tga";
    static constexpr char const* kDefaultAvatarAlpha = "avatar_default_hd_alpha_tga";

    // Fills the hooks of the manager and of the game's hosts; store may be null.
    static void Connect(OnlineServices& online, GameSettings& settings, LocalStoreMP* store);

    // A texture named name from an image file's bytes (any format the engine reads), taking the
    // alpha texture of mask. A texture of that name made before is replaced (a new picture of the
    // same player). Null, logged, when the bytes are no image. The bytes stay the caller's.
    static Texture LoadAvatarTexture(lumora::video::IVideoDriver* driver, char const* name,
                                     unsigned char const* bytes, int size, Texture const& mask);
    // The default avatar with its alpha texture; null when the data has none.
    static Texture DefaultAvatarTexture(lumora::video::IVideoDriver* driver);
    // The login menu's "connectionStatus" once the account's profile is in: 3 hosting and 2
    // joining a match started automatically, 4 on the way to the store, 1 otherwise. Hosting
    // sends the room's invitation; the automatic start and the store's way are used up.
    static int LoginMenuStep(OnlineServices& online);
};
