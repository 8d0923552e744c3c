/*
 * Forwards the storage's calls to a PlayerProfileOnline, adapting pointer and result types;
 * m_profile points at either a borrowed profile or the one in m_owned.
 */
#include "Multiplayer/Online/OnlineProfileParts.h"

#include "Profiles/MatchHistoryMP.h"

// m_owned is declared before m_profile, so it is already built when get() is called here.
OnlineProfileParts::OnlineProfileParts()
    : m_owned(std::make_unique<PlayerProfileOnline>(nullptr)), m_profile(m_owned.get())
{
}

int OnlineProfileParts::Serialize(unsigned char* buffer, int size, int key) const
{
    return m_profile->Serialize(reinterpret_cast<char*>(buffer), size, key);
}

bool OnlineProfileParts::Deserialize(unsigned char const* bytes, int length, int key)
{
    // Exactly 1 counts as success; another result is reported as false.
    return m_profile->Deserialize(reinterpret_cast<char const*>(bytes), length, key) == 1;
}

int OnlineProfileParts::GetMatchDate(int slot) const
{
    return static_cast<int>(m_profile->GetMatchHistory().GetMatchDate(slot));
}
