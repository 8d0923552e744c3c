#pragma once
// An online player profile as the profile storage sees it: tagged parts turned into bytes and
// back. Either the settings' own online profile or one of its own for another player's download.
#include "Profiles/PlayerProfileOnline.h"

#include <online/service/VNQuorixOnlineProfile.h>

#include <memory>

class OnlineProfileParts : public online::VNQuorixProfileParts {
public:
    explicit OnlineProfileParts(PlayerProfileOnline& profile) : m_profile(&profile) {}
    // A profile of its own, linked to no device profile.
    OnlineProfileParts();

    PlayerProfileOnline& Profile() const { return *m_profile; }

    bool IsProfilePartValid(int key) const override { return m_profile->IsProfilePartValid(key); }
    bool IsProfilePartLatestVersion(int key) const override { return m_profile->IsProfilePartLatestVersion(key); }
    bool IsProfilePartUpToDate(int key) const override { return m_profile->IsProfilePartUpToDate(key); }
    int Serialize(unsigned char* buffer, int size, int key) const override;
    bool Deserialize(unsigned char const* bytes, int length, int key) override;
    void InvalidateProfilePart(int key) override { m_profile->InvalidateProfilePart(key); }
    void ValidateProfilePart(int key) override { m_profile->ValidateProfilePart(key); }
    void OnPlayerProfilePartSavedSuccessfully(int key) override { m_profile->OnPlayerProfilePartSavedSuccessfully(key); }
    void UpdateLastOnlineDate() override { m_profile->UpdateLastOnlineDate(); }
    bool IsProfileValid() const override { return m_profile->IsProfileValid(); }
    int GetMatchDate(int slot) const override;
    void Invalidate() override { m_profile->InvalidateProfile(); }

private:
    std::unique_ptr<PlayerProfileOnline> m_owned;
    PlayerProfileOnline* m_profile;
};
