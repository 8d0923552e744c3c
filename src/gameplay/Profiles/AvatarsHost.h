#pragma once
// What the avatar lists need of the game: the online user component's avatar requests and
// replies, turning image bytes into a texture, telling the current Flash menu, and the device
// profile's cached copy of the player's own picture. Tests script their own.
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

class AvatarsHost {
public:
    using Texture = boost::intrusive_ptr<lumora::video::ITexture>;

    virtual ~AvatarsHost() = default;

    // Online, logged in, with a user component to ask.
    virtual bool IsServiceReady() const = 0;
    virtual void SendGetUserAvatar(char const* name) = 0;
    virtual void SendDownloadUserAvatar(char const* reference) = 0;
    // The last reply: the avatar reference (empty for none), the user it describes, the data.
    virtual char const* AvatarReference() const = 0;
    virtual char const* OtherUserName() const = 0;
    virtual char const* UserAvatarData() const = 0;
    // The device profile's cached copy of the player's own avatar; null clears it.
    virtual void SetCachedAvatar(char const* data) = 0;

    // A texture named name from an image file's bytes, taking the alpha texture of mask; null
    // when the bytes are no image. The bytes are the caller's again once this returns.
    virtual Texture LoadTexture(char const* name, unsigned char const* bytes, int size, Texture const& mask) = 0;
    virtual Texture DefaultTexture() = 0;
    // The current menu's root, or the character at path under it, gets method(name).
    virtual void NotifyMenu(char const* path, char const* method, char const* name) = 0;
};
