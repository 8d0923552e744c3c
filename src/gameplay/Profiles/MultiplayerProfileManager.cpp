/*
 * Gathers the profile parts a menu asks for about another player, one download stage at a time,
 * and reports the outcome to that menu. m_required holds the parts wanted and m_available those
 * already here; DownloadMissingPart starts the first stage that lacks something: user id, stored
 * parts, avatar, then user info. Update polls the running stage and the service's callbacks push
 * it on, until everything is there or RequestFailed ends the request. The player's own profile is
 * reported at once, without a download.
 */
#include "Profiles/MultiplayerProfileManager.h"

#include "Profiles/ProfileRequestHost.h"

#include <online/service/QuorixFunctionIds.h>

#include <cstring>

MultiplayerProfileManager* MultiplayerProfileManager::s_instance = nullptr;

namespace {

using P = PlayerProfileBase;

struct PartBit {
    int key;
    int bit;
};

// Request order of the parts, with their bits.
constexpr PartBit kParts[] = {
    {P::kKeyPfil, 1},   {P::kKeyStor, 2},   {P::kKeyMsts, 4},    {P::kKeyPsts, 8},
    {P::kKeyPst2, 16},  {P::kKeyArmo, 32},  {P::kKeyHhds, 64},   {P::kKeyHdt1, 128},
    {P::kKeyHdt2, 256}, {P::kKeyHdt3, 512}, {P::kKeyHdt4, 1024}, {P::kKeyHdt5, 2048},
};
constexpr int kPartBits = 4095;
constexpr int kFunctionUserId = online::QuorixFunction::GET_USER_UID;
constexpr int kFunctionUserInfo = online::QuorixFunction::GET_USER_INFO;

bool IsDetailMask(int mask)
{
    return mask == 128 || mask == 256 || mask == 512 || mask == 1024 || mask == 2048;
}

} // namespace

MultiplayerProfileManager::MultiplayerProfileManager(ProfileRequestHost& host) : m_host(host)
{
    s_instance = this;
}

// The user was created with a pointer to this manager, so it must not outlive it. The instance
// pointer is cleared only if no later manager has taken it over.
MultiplayerProfileManager::~MultiplayerProfileManager()
{
    if (m_host.HasUser())
        m_host.DestroyUser();
    if (s_instance == this)
        s_instance = nullptr;
}

bool MultiplayerProfileManager::IsOther(char const* name) const
{
    char const* own = m_host.OwnName();
    return name && *name && m_host.IsOnline() && !(own && std::strcmp(name, own) == 0);
}

char const* MultiplayerProfileManager::PlayerInfoMenu(char const* name) const
{
    return IsOther(name) ? "menu_friendProfile" : "menu_multiplayerlocal";
}

// Wanting 68 (4 + 64) with just 4 available leaves 64, so a part is missing.
bool MultiplayerProfileManager::IsPlayerProfilePartMissing() const
{
    return (m_required & kPartBits & ~m_available) != 0;
}

int MultiplayerProfileManager::GetCountryIndex() const
{
    return m_host.HasUser() ? m_host.UserCountryIndex() : -1;
}

// The name and the available parts are kept, so a later request for the same player can be
// answered from them.
void MultiplayerProfileManager::CancelRequest()
{
    m_inProgress = false;
    m_required = 0;
}

void MultiplayerProfileManager::RequestPlayerProfile(char const* name, int mask)
{
    if (!IsOther(name)) {
        SendCallback(m_host.OwnProfile(), mask, name);
        return;
    }
    // Names are compared as the service keeps them: at most 15 characters.
    char wanted[kNameChars + 1] = {};
    std::strncpy(wanted, name, kNameChars);
    // Parts of the previous player must not count for the new one, so everything gathered is
    // dropped before the name is replaced; for the same name it is reused.
    if (std::strcmp(wanted, m_name) != 0) {
        CancelRequest();
        if (m_host.HasUser())
            m_host.DestroyUser();
        m_host.ClearAvatarList(kViewedProfileList);
        m_profile.InvalidateProfile();
        m_available = 0;
    }
    std::memcpy(m_name, wanted, sizeof m_name);
    m_required = mask;
    if (IsRequestCompleted()) {
        SendCallback(&m_profile, mask, m_name);
        m_inProgress = false;
    } else {
        DownloadMissingPart();
    }
}

void MultiplayerProfileManager::DownloadMissingPart()
{
    if (IsPlayerProfilePartMissing()) {
        if (!m_host.HasUser())
            m_host.CreateUser(this, m_host.OwnUserId());
        // Storage is asked by user id, not by name, so the id is looked up first; OnRequestSuccess
        // then calls this method again.
        if (m_host.LookedUpUserId().empty()) {
            m_inProgress = true;
            m_host.SendGetUserUID(m_name);
        } else {
            int keys[sizeof kParts / sizeof kParts[0]];
            int count = 0;
            for (PartBit const& part : kParts) {
                if (m_required & part.bit)
                    keys[count++] = part.key;
            }
            if (!m_host.IsStorageBusy()) {
                m_inProgress = true;
                std::string const id = m_host.LookedUpUserId();
                m_host.GetProfileData(keys, count, id.c_str());
            }
        }
    } else if (IsPartRequired(kAvatar) && !IsPartAvailable(kAvatar)) {
        m_inProgress = true;
        if (m_host.AvatarQueueSize() <= kAvatarQueueLimit) {
            bool const other = IsOther(m_name);
            m_host.LoadAvatar(other ? kViewedProfileList : kOwnList, other ? m_name : m_host.OwnName());
        }
    } else if (IsPartRequired(kUserInfo) && !IsPartAvailable(kUserInfo)) {
        m_inProgress = true;
        if (!m_host.HasUser())
            m_host.CreateUser(this, m_host.OwnUserId());
        m_host.SendGetUserInfo(m_name);
    }
    // Each stage gets the full time limit, since the clock starts again with it.
    m_elapsed = 0;
}

void MultiplayerProfileManager::Update(int ms)
{
    if (!m_inProgress)
        return;
    m_elapsed += ms;
    if (m_elapsed > kTimeoutMs - 1) {
        RequestFailed(m_name);
        return;
    }
    if (m_host.HasUser())
        m_host.UpdateUser(ms);
    if (IsRequestCompleted()) {
        SendCallback(&m_profile, m_required, m_name);
        m_inProgress = false;
        return;
    }
    if (IsPlayerProfilePartMissing()) {
        if (!m_host.HasUser() || m_host.LookedUpUserId().empty() || m_host.IsStorageBusy())
            return;
        m_profile |= m_host.DownloadedProfile();
        m_host.SetLookedUpUserId(m_host.StorageTargetUserId());
        for (PartBit const& part : kParts) {
            // "stor" and "armo" are never shown for another player.
            if (part.bit != kStor && part.bit != kArmo && m_profile.IsProfilePartValid(part.key))
                m_available |= part.bit;
        }
        // Storage has finished, so a part still missing will not come. A request that requires
        // kStor or kArmo ends here too, as neither becomes available.
        if (IsPlayerProfilePartMissing()) {
            RequestFailed(m_name);
            return;
        }
        DownloadMissingPart();
        return;
    }
    if (IsPartRequired(kAvatar) && !IsPartAvailable(kAvatar)) {
        // Counted only once the picture (or the default for a player without one) is there.
        bool const other = IsOther(m_name);
        if (m_host.IsAvatarDownloaded(other ? kViewedProfileList : kOwnList, other ? m_name : m_host.OwnName())) {
            m_available |= kAvatar;
            DownloadMissingPart();
        }
        return;
    }
    if (IsPartRequired(kUserInfo) && !IsPartAvailable(kUserInfo)) {
        char const* other = m_host.OtherUserName();
        // The name is compared because the info held by the host may be another player's.
        if (other && std::strcmp(other, m_name) == 0) {
            m_available |= kUserInfo;
            DownloadMissingPart();
        }
    }
}

// The mask is matched as a whole, not bit by bit, to find the menu; a combination with no menu of
// its own counts as failed.
void MultiplayerProfileManager::SendCallback(PlayerProfileBase*, int mask, char const* name)
{
    if (mask == kPlayerInfo)
        m_host.InvokeMenu(PlayerInfoMenu(name), "SetPlayerInfo", nullptr);
    else if (mask == kHistoryHeaders || mask == kHhds)
        m_host.InvokeMenu("menu_matchHistory", "callbackFillMatchHistoryHeaders", nullptr);
    else if (IsDetailMask(mask))
        m_host.MenuCommand("menu_matchHistory", "PushMenu", "menu_scoreboard");
    else if (mask == kChallenges)
        m_host.InvokeMenu("menu_multiplayerChallenges", "callbackFillChallenges", nullptr);
    else
        RequestFailed(name);
}

// The menu is chosen from m_required, so CancelRequest, which clears it, must come last. A mask
// without a menu ends the request silently.
void MultiplayerProfileManager::RequestFailed(char const* name)
{
    std::string const text = m_host.GetString(kFailedText);
    if (m_required == kPlayerInfo)
        m_host.InvokeMenu(PlayerInfoMenu(name), "GetPlayerInfoFailed", text.c_str());
    else if (m_required == kHistoryHeaders || m_required == kHhds || IsDetailMask(m_required))
        m_host.InvokeMenu("menu_matchHistory", "GetMatchHistoryFailed", text.c_str());
    else if (m_required == kChallenges)
        m_host.InvokeMenu("menu_multiplayerChallenges", "GetPlayerInfoFailed", text.c_str());
    CancelRequest();
}

// A user id only opens the way to the stored parts, while user info is a part itself and is marked
// available. An answer of any other kind ends the request.
void MultiplayerProfileManager::OnRequestSuccess(int functionId, char*, int)
{
    if (functionId == kFunctionUserId) {
        DownloadMissingPart();
    } else if (functionId == kFunctionUserInfo) {
        m_available |= kUserInfo;
        DownloadMissingPart();
    } else {
        RequestFailed(m_name);
    }
}

// Failure, timeout and network error all end the whole request in the same way, without a retry;
// parts already gathered stay available.
void MultiplayerProfileManager::OnRequestFailure(int, int)
{
    RequestFailed(m_name);
}

void MultiplayerProfileManager::OnRequestTimeout(int)
{
    RequestFailed(m_name);
}

void MultiplayerProfileManager::OnNetworkError()
{
    RequestFailed(m_name);
}
