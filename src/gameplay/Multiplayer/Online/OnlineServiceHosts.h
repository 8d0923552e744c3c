#pragma once
// The game's side of the online profile storage, of fetching other players' profiles, of the
// leaderboard and of the avatar lists, answered from the settings' profiles and the online-service manager (reached
// through its singleton, which is created after these hosts). What belongs to the menus, the
// match, the store and the textures comes through hooks the application fills; an empty hook does
// nothing.
#include "Multiplayer/Online/OnlineProfileParts.h"
#include "Profiles/AvatarsHost.h"
#include "Profiles/ProfileRequestHost.h"

#include <online/service/VNQuorixGravlinLeaderboard.h>
#include <online/service/VNQuorixOnlineProfile.h>
#include <online/service/VNQuorixUser.h>

#include <functional>
#include <memory>
#include <string>

class AvatarsManager;
class GameSettings;
class QuorixManager;

class OnlineServiceHosts : public online::VNQuorixOnlineProfileHost,
                           public ProfileRequestHost,
                           public AvatarsHost,
                           public online::VNQuorixGameLeaderboardHost {
public:
    struct Hooks {
        std::function<bool()> hasWorldSynchronizer;
        std::function<void()> scoreUploadSuccess;
        std::function<void()> unlockFreeItems;
        std::function<void(char const* menu, char const* method, char const* arg)> invokeMenu;
        std::function<void(char const* menu, char const* command, char const* arg)> menuCommand;
        std::function<std::string(int textId)> getString;
        std::function<Texture(char const* name, unsigned char const* bytes, int size, Texture const& mask)> loadTexture;
        std::function<Texture()> defaultTexture;
        std::function<void(char const* path, char const* method, char const* name)> notifyMenu;
        std::function<void(char const* data)> setCachedAvatar;
    };

    explicit OnlineServiceHosts(GameSettings& settings);
    ~OnlineServiceHosts();
    OnlineServiceHosts(OnlineServiceHosts const&) = delete;
    OnlineServiceHosts& operator=(OnlineServiceHosts const&) = delete;

    // The avatar lists the requests use; null until the application has them.
    void SetAvatars(AvatarsManager* avatars) { m_avatars = avatars; }
    Hooks& GetHooks() { return m_hooks; }

    // The leaderboard (the score upload's success and the avatar lists are shared with the
    // others).
    void RefreshLeaderboardMenu() override;
    void RefreshPlayerStats() override;
    bool IsAvatarListSet(int list) override;
    void InitAvatarsList(int list, int count) override;
    int GetAvatarRequestCount() override { return AvatarQueueSize(); }

    // The online profile storage.
    online::VNQuorixProfileParts* GetOwnProfile() override { return &m_ownParts; }
    std::unique_ptr<online::VNQuorixProfileParts> CreateProfile() override;
    char const* GetOwnUserId() override;
    bool HasWorldSynchronizer() override;
    void ScoreUploadSuccess() override;
    void OnMPNetworkError(int code) override;
    // The account's profile has loaded: the settings answer with it from now on.
    void CompleteLogin() override;
    void UnlockFreeItems() override;

    // Other players' profiles.
    bool IsOnline() const override;
    char const* OwnName() const override;
    PlayerProfileBase* OwnProfile() const override;
    bool HasUser() const override { return m_lookup != nullptr; }
    void CreateUser(online::VNQuorixObserver* observer, char const* ownUserId) override;
    void DestroyUser() override;
    void UpdateUser(int ms) override;
    std::string LookedUpUserId() const override;
    void SetLookedUpUserId(std::string const& id) override { m_lookedUp = id; }
    char const* OwnUserId() const override;
    void SendGetUserUID(char const* name) override;
    void SendGetUserInfo(char const* name) override;
    char const* OtherUserName() const override;
    int UserCountryIndex() const override;
    bool IsStorageBusy() const override;
    void GetProfileData(int const* keys, int count, char const* userId) override;
    PlayerProfileBase const& DownloadedProfile() const override;
    std::string StorageTargetUserId() const override;
    int AvatarQueueSize() const override;
    void LoadAvatar(int list, char const* name) override;
    bool IsAvatarDownloaded(int list, char const* name) const override;
    void ClearAvatarList(int list) override;
    void InvokeMenu(char const* menu, char const* method, char const* arg) override;
    void MenuCommand(char const* menu, char const* command, char const* arg) override;
    std::string GetString(int textId) const override;

    // The avatar lists.
    bool IsServiceReady() const override;
    void SendGetUserAvatar(char const* name) override;
    void SendDownloadUserAvatar(char const* reference) override;
    char const* AvatarReference() const override;
    char const* UserAvatarData() const override;
    void SetCachedAvatar(char const* data) override;
    Texture LoadTexture(char const* name, unsigned char const* bytes, int size, Texture const& mask) override;
    Texture DefaultTexture() override;
    void NotifyMenu(char const* path, char const* method, char const* name) override;

private:
    static QuorixManager* Manager();
    static online::VNQuorixUser* ManagerUser();
    static online::VNQuorixOnlineProfile* Storage();

    GameSettings& m_settings;
    OnlineProfileParts m_ownParts;
    // Shown while no download has been read.
    OnlineProfileParts m_empty;
    std::unique_ptr<online::VNQuorixUser> m_lookup;
    std::string m_lookedUp;
    AvatarsManager* m_avatars = nullptr;
    Hooks m_hooks;
};
