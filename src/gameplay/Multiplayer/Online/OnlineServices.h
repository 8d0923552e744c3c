#pragma once
// What the application keeps of the online service for the whole run: the game's hosts over its
// settings, the online-service manager (and its singleton), the avatar lists and the profile
// requests of the menus. Made at start-up, updated each frame, gone before the settings.
#include <functional>
#include <memory>

class AvatarsManager;
class GameSettings;
class LocalStoreMP;
class MultiplayerProfileManager;
class OnlineServiceHosts;
class QuorixManager;

class OnlineServices {
public:
    // The one the application made; null before and after.
    static OnlineServices* s_instance;

    // gameId: the game's identifier on the player service (0: the shipped configuration's).
    explicit OnlineServices(GameSettings& settings, unsigned gameId = 0);
    ~OnlineServices();
    OnlineServices(OnlineServices const&) = delete;
    OnlineServices& operator=(OnlineServices const&) = delete;

    // Before the state machine: the manager, then the profile requests.
    void Update(int dt);
    // After drawing.
    void UpdateAvatars(int dt);

    OnlineServiceHosts& Hosts() { return *m_hosts; }
    QuorixManager& Manager() { return *m_manager; }
    AvatarsManager& Avatars() { return *m_avatars; }
    MultiplayerProfileManager& ProfileRequests() { return *m_profiles; }

    // The store whose price list a completed login refreshes; may be null.
    void SetStore(LocalStoreMP* store) { m_store = store; }
    // The menus' step of a completed login (the login menu's status, the invitation of a match
    // started automatically); the application fills it.
    std::function<void()> m_loginMenuStep;

    // The player's own leaderboard entry from the online profile; false when nothing went out.
    bool SendLeaderboardEntry();
    // The player's scores of a match while logged in: over an online link the leaderboard entry,
    // then the profile's statistics, file and store parts (with the match statistics when asked);
    // false when nothing went out.
    bool SendMatchScore(bool withMatchStatistics, bool onlineLink);
    // One profile part (its key) to the profile storage; false while logged out.
    bool SendProfilePart(int partKey);
    // The steps of a completed login: the login menu's status (and the invitation of a match
    // started automatically), the store's price list, the player's picture, the leaderboard.
    void OnLoginCompleted();

private:
    GameSettings& m_settings;
    std::unique_ptr<OnlineServiceHosts> m_hosts;
    std::unique_ptr<QuorixManager> m_manager;
    std::unique_ptr<AvatarsManager> m_avatars;
    std::unique_ptr<MultiplayerProfileManager> m_profiles;
    LocalStoreMP* m_store = nullptr;
};
