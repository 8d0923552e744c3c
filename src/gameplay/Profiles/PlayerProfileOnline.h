#pragma once
// The logged-in account's profile. Its parts live on the online profile service and travel one at
// a time: a part's bytes are its version byte and body, without the key. Downloads are outside
// input: a damaged part is refused with a logged line and keeps what it held. The profile is kept
// in memory only; confirmed uploads of experience, veteran rank and credits are copied into the
// device profile's cache of the online identity.
#include "Profiles/PlayerProfileBase.h"

class PlayerProfileLocal;

class PlayerProfileOnline : public PlayerProfileBase {
public:
    // local receives the confirmed values; null when there is none to keep up to date.
    explicit PlayerProfileOnline(PlayerProfileLocal* local);
    ~PlayerProfileOnline() override;

    // Never part of the saved game.
    bool LoadPlayerProfile(DataStream&) override { return true; }
    void SavePlayerProfile(DataStream&) override {}
    using PlayerProfileBase::LoadPlayerProfile;
    using PlayerProfileBase::SavePlayerProfile;

    void OnCreditValueChanged() override;
    void OnXpValueChanged() override;
    void OnVeteranValueChanged() override;
    void InvalidateProfilePart(int key) override;

    // Part key into buffer: the bytes written, or 0 (logged, part left as it was) when the part
    // does not fit in size bytes.
    int Serialize(char* buffer, int size, int key);
    // Part key from size bytes: 1, the part valid and current. 0 for a refused part, which keeps
    // its data and validity. No bytes at all keep the part's data and count as a download.
    int Deserialize(char const* data, int size, int key);
    void OnPlayerProfilePartSavedSuccessfully(int key);

private:
    PlayerProfileLocal* m_local;
};
