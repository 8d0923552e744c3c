#pragma once
// Fetches another player's online profile for the menus: the parts a screen needs, his avatar and
// his user information, then tells the waiting menu to read them, or that the request failed.
// The player's own profile is answered at once. Downloaded parts stay with the name, so a later
// request for the same player that needs nothing new is answered at once. Main thread only.
#include "Profiles/PlayerProfileBase.h"

#include "online/service/VNQuorixWebComponent.h"

class ProfileRequestHost;

class MultiplayerProfileManager : public online::VNQuorixObserver {
public:
    enum Bits {
        kPfil = 1, kStor = 2, kMsts = 4, kPsts = 8, kPst2 = 16, kArmo = 32, kHhds = 64, kHdt1 = 128,
        kAvatar = 4096, kUserInfo = 8192
    };
    enum Masks { kPlayerInfo = 12317, kHistoryHeaders = 4032, kChallenges = 28 };
    static constexpr int kNameChars = 15;
    static constexpr int kTimeoutMs = 60000;
    static constexpr int kFailedText = 327795;
    static constexpr int kViewedProfileList = 1;
    static constexpr int kOwnList = 0;
    static constexpr int kAvatarQueueLimit = 19;

    static MultiplayerProfileManager* s_instance;

    explicit MultiplayerProfileManager(ProfileRequestHost& host);
    virtual ~MultiplayerProfileManager();

    void RequestPlayerProfile(char const* name, int mask);
    void CancelRequest();
    void Update(int ms);
    PlayerProfileBase& GetProfile() { return m_profile; }
    char const* GetName() const { return m_name; }
    // The requested player's country as the game indexes countries (his user information's);
    // -1 without a user component or before his information arrived.
    int GetCountryIndex() const;

    bool IsRequestCompleted() const { return (m_required & ~m_available) == 0; }
    bool IsPartRequired(int bits) const { return (m_required & bits) == bits; }
    bool IsPartAvailable(int bits) const { return (m_available & bits) == bits; }
    bool IsPlayerProfilePartMissing() const;
    bool IsInProgress() const { return m_inProgress; }

    void DownloadMissingPart();
    void SendCallback(PlayerProfileBase* profile, int mask, char const* name);
    void RequestFailed(char const* name);

    void OnNetworkError() override;
    void OnRequestTimeout(int functionId) override;
    void OnRequestSuccess(int functionId, char* data, int length) override;
    void OnRequestFailure(int functionId, int errorCode) override;

private:
    bool IsOther(char const* name) const;
    char const* PlayerInfoMenu(char const* name) const;

    ProfileRequestHost& m_host;
    char m_name[kNameChars + 1] = {};
    int m_required = 0;
    int m_available = 0;
    bool m_inProgress = false;
    PlayerProfileBase m_profile;
    int m_elapsed = 0;
};
