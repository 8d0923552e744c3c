#pragma once
// Players' avatar pictures for the menus: five lists of textures and a ring of queued requests,
// run one at a time against the online user component: first the player's avatar information,
// then, when he has a picture, its download. A request without an answer for 15 seconds is
// dropped. Main thread only; each list guards its own vector.
#include "Profiles/Avatars.h"

#include <online/service/QuorixFunctionIds.h>

#include <memory>

class AvatarsManager {
public:
    enum AvatarList { kOwn, kViewedProfile, kLeaderboard, kFriends, kMatchPlayers, kListCount };
    static constexpr int kRingSlots = 20;
    static constexpr int kNameChars = 15;
    static constexpr int kRequestTimeoutMs = 15000;
    enum {
        kRequestInfo = online::QuorixFunction::GET_USER_AVATAR,
        kRequestDownload = online::QuorixFunction::DOWNLOAD_USER_AVATAR,
    };

    explicit AvatarsManager(AvatarsHost& host);
    virtual ~AvatarsManager();

    void Init();
    virtual void Update(int ms);
    void LoadAvatar(int list, char const* name);
    void AddAvatar(int list, char const* data, char const* name);
    bool IsAvatarDownloaded(int list, char const* name) const;
    void RemoveAvatar(int list, char const* name);
    void ClearListExcept(int list, char const* const* names, int count);
    void ClearRequests(int list);
    void ClearList(int list);
    void UnloadAll();
    void UnloadAvatars(int list);
    // "avatar_" + list segment + player name + "." + extension; the default texture otherwise.
    Avatars::Texture GetTexture(char const* name);
    Avatars::Texture GetDefaultTexture() const { return m_default; }
    int GetQueueSize() const { return (m_tail - m_head + kRingSlots) % kRingSlots; }
    void OnRequestSuccess(int id);
    void OnRequestFailure() { m_state = kIdle; }
    void InitAvatarsList(int, int) {}

    Avatars* GetList(int list) const { return list >= 0 && list < kListCount ? m_lists[list].get() : nullptr; }
    int GetState() const { return m_state; }

private:
    enum State { kIdle, kInfoRequested, kInfoReceived, kDownloadRequested, kDownloadReceived };
    struct Request {
        char name[kNameChars + 1] = {};
        int list = -1;
    };

    AvatarsHost& m_host;
    Request m_ring[kRingSlots];
    int m_head = 0;
    int m_tail = 0;
    int m_state = kIdle;
    std::unique_ptr<Avatars> m_lists[kListCount];
    Avatars::Texture m_default;
    int m_currentList = -1;
    int m_timer = kRequestTimeoutMs;
};
