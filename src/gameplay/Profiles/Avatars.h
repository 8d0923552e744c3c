#pragma once
// One named list of players' avatar textures (own avatar, viewed profile, leaderboard, friends,
// match players). A downloaded avatar is base64 text of an image file: it is decoded, made a
// texture named after the list and the player, stored, and announced to the current menu.
// Every operation on the list holds its lock.
#include "Profiles/AvatarsHost.h"

#include "vnf/thread/Mutex.h"

#include <string>
#include <vector>

struct AvatarData {
    std::string name;
    AvatarsHost::Texture texture;
};

class Avatars {
public:
    using Texture = AvatarsHost::Texture;
    static constexpr int kPrefixChars = 15;
    static constexpr int kMethodChars = 31;
    static constexpr int kPathChars = 39;

    Avatars(AvatarsHost& host, char const* prefix, char const* method, char const* path);

    int GetAvatarIndex(char const* name);
    bool IsAvatarDownloaded(char const* name) { return GetAvatarIndex(name) >= 0; }
    void AddAvatar(char const* name, Texture const& texture);
    // Downloaded data: the first character is skipped, the rest is base64 of an image file.
    void AddAvatar(char const* name, char const* data, Texture const& defaultTexture);
    Texture GetAvatarTexture(char const* name, Texture const& defaultTexture);
    void RemoveAvatar(char const* name);
    void ClearAvatars();
    void ClearAvatarsExcept(char const* const* names, int count);
    int Count();

    // Standard base64; characters outside the alphabet count as 0. A null text gives null and
    // length -1, an empty one a single zero byte and length 0. The caller frees out (delete[]).
    static void Base64_decode(char const* text, int length, char*& out, int& outLength);

private:
    int IndexLocked(char const* name) const;

    AvatarsHost& m_host;
    std::string m_prefix;
    std::string m_method;
    std::string m_path;
    std::vector<AvatarData> m_avatars;
    vnf::Mutex m_lock;
};
