/*
 * Turns single parts of the account's profile into upload bytes and back, and passes confirmed
 * values to the device profile. Serialize and Deserialize work on memory buffers through the base
 * class's keyed save and load, and settle a part's state only after success.
 * OnPlayerProfilePartSavedSuccessfully then picks, by key, the change handlers that copy values
 * into the local profile.
 */
#include "Profiles/PlayerProfileOnline.h"

#include "Core/Sys.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Profiles/PlayerProfileLocal.h"

#include <cstring>

// The local profile is not deleted here, so it must outlive this object.
PlayerProfileOnline::PlayerProfileOnline(PlayerProfileLocal* local) : m_local(local)
{
    SetCredits(kStartCredits);
}

PlayerProfileOnline::~PlayerProfileOnline() = default;

int PlayerProfileOnline::Serialize(char* buffer, int size, int key)
{
    BufferStream bytes(2, 0, nullptr);
    DataStream s(bytes, DataStream::kLittleEndian);
    PlayerProfileBase::SavePlayerProfile(s, key);
    int const length = bytes.Size();
    // The part is written to a growing buffer first, so its length is known before the caller's
    // memory is touched.
    if (!buffer || length > size) {
        sys::println("profile: part %08x (%d bytes) does not fit an upload buffer of %d", unsigned(key), length,
                     size);
        return 0;
    }
    bytes.Seek(0, 0);
    std::memcpy(buffer, bytes.GetPtr(), std::size_t(length));
    ValidateProfilePart(key);
    return length;
}

int PlayerProfileOnline::Deserialize(char const* data, int size, int key)
{
    if (!data || size < 0)
        size = 0;
    BufferStream bytes(1, size, const_cast<char*>(data));
    DataStream s(bytes, DataStream::kLittleEndian);
    if (!PlayerProfileBase::LoadPlayerProfile(s, key))
        return 0;
    // The service holds parts of this layout only; the download counts as current.
    ValidateProfilePart(key);
    MarkPartCurrent(key);
    return 1;
}

void PlayerProfileOnline::OnPlayerProfilePartSavedSuccessfully(int key)
{
    // Experience and veteran rank share one part, so both are copied; keys other than these two
    // copy nothing.
    if (key == kKeyPfil) {
        OnXpValueChanged();
        OnVeteranValueChanged();
    } else if (key == kKeyStor) {
        OnCreditValueChanged();
    }
}

void PlayerProfileOnline::OnCreditValueChanged()
{
    if (m_local)
        m_local->SetOnlineCredits(GetTotalCredits());
}

void PlayerProfileOnline::OnXpValueChanged()
{
    if (m_local)
        m_local->SetOnlineXp(GetXp());
}

void PlayerProfileOnline::OnVeteranValueChanged()
{
    if (m_local)
        m_local->SetOnlineVeteranRank(GetVeteranRank());
}

void PlayerProfileOnline::InvalidateProfilePart(int key)
{
    PlayerProfileBase::InvalidateProfilePart(key);
    if (key == kKeyStor)
        SetCredits(kStartCredits);
}
