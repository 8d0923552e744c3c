#pragma once
// The player's multiplayer profile kept on the player service one tagged part at a time: uploads
// of the own parts (queued, last in first out), the login download that fetches and repairs the
// own profile, downloads of other players' parts by user id or name, two retries per request and
// a final failure for the game. The profile itself and the game around it are reached through
// the two interfaces below, so the client stays below the game.
#include "online/service/VNQuorixWebComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace online {

// A profile of tagged parts (four-letter keys read as little-endian 32-bit numbers).
class VNQuorixProfileParts {
public:
    virtual ~VNQuorixProfileParts() = default;
    virtual bool IsProfilePartValid(int key) const = 0;
    virtual bool IsProfilePartLatestVersion(int key) const = 0;
    // False when the stored part's version is below the current one.
    virtual bool IsProfilePartUpToDate(int key) const = 0;
    // The part's bytes into buffer; the count written, 0 when it does not fit or is unknown.
    virtual int Serialize(unsigned char* buffer, int size, int key) const = 0;
    virtual bool Deserialize(unsigned char const* bytes, int length, int key) = 0;
    // Back to the part's default content, not valid.
    virtual void InvalidateProfilePart(int key) = 0;
    virtual void ValidateProfilePart(int key) = 0;
    virtual void OnPlayerProfilePartSavedSuccessfully(int key) = 0;
    virtual void UpdateLastOnlineDate() = 0;
    virtual bool IsProfileValid() const = 0;
    // The date of match-history slot 0..4; 0 for an empty slot.
    virtual int GetMatchDate(int slot) const = 0;
    // Every part invalid.
    virtual void Invalidate() = 0;
};

// What the storage needs of the game.
class VNQuorixOnlineProfileHost {
public:
    virtual VNQuorixProfileParts* GetOwnProfile() = 0;
    virtual std::unique_ptr<VNQuorixProfileParts> CreateProfile() = 0;
    // The player's own user id as stored at login.
    virtual char const* GetOwnUserId() = 0;
    virtual bool HasWorldSynchronizer() = 0;
    virtual void ScoreUploadSuccess() = 0;
    virtual void OnMPNetworkError(int code) = 0;
    virtual void CompleteLogin() = 0;
    virtual void UnlockFreeItems() = 0;

protected:
    ~VNQuorixOnlineProfileHost() = default;
};

class VNQuorixOnlineProfile : public VNQuorixWebComponent {
public:
    static constexpr int kRetries = 2;
    static constexpr int kReplyWaitMs = 10000;
    static constexpr int kRequestWidth = 1023;
    static constexpr int kUserIdWidth = 127;
    static constexpr int kNameWidth = 31;
    static constexpr int kPartBytes = 4096;

    explicit VNQuorixOnlineProfile(VNQuorixOnlineProfileHost& host);
    ~VNQuorixOnlineProfile() override;

    // "pfil" as a key.
    static int Key(char const* letters);
    static std::string KeyText(int key);

    void SendProfileDataRequest(int key);
    void GetProfileDataRequest(int key, char const* userId);
    void SendProfileData(int const* keys, int count);
    void SendProfileData(int key);
    void GetMyProfileData();
    void GetProfileData(int key, char const* userId) { GetProfileData(&key, 1, userId); }
    void GetProfileData(int const* keys, int count, char const* userId);
    void GetProfileDataFromUsername(int key, char const* name) { GetProfileDataFromUsername(&key, 1, name); }
    void GetProfileDataFromUsername(int const* keys, int count, char const* name);
    void SendIAPData();
    virtual void Update(int dt);
    void Cancel() override;
    void OnError();
    void ProcessRecoverableError(int code);
    void LoadingProfileLoging();

    bool IsLoadingOwnProfile() const { return m_ownLoading; }
    bool IsBusy() const { return m_ownLoading || m_purchaseUpload || m_pending; }
    VNQuorixProfileParts* GetDownloadedProfile() { return m_downloaded.get(); }
    char const* GetTargetUserId() const { return m_target.c_str(); }

    int OnUpdateSuccess(int functionId) override;
    int OnUpdateFailure(int functionId) override;

private:
    using VNQuorixWebComponent::Update;
    int PopQueue();
    void Append(int key);
    bool Send(std::string const& text);
    void OnUploaded();
    void OnDownloaded();

    VNQuorixOnlineProfileHost& m_host;
    bool m_ownLoading = false;
    bool m_purchaseUpload = false;
    int m_retry = 0;
    bool m_pending = false;
    int m_elapsed = -1;
    int m_kind = 0;
    std::unique_ptr<VNQuorixProfileParts> m_downloaded;
    std::vector<int> m_deferred;
    std::vector<int> m_queue;
    std::string m_target;
    std::string m_lookupName;
    std::string m_requestText;
    int m_lastUploaded = -1;
    // The part the request in flight asks for; a reply naming another is refused.
    int m_requestKey = -1;
};

} // namespace online
