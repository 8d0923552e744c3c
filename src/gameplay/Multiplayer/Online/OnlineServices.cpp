/*
 * Builds the online services in dependency order, connects them and takes them down in reverse.
 * The manager reports back through hooks: avatar replies go to the avatar lists, a logout empties
 * them, and a completed login fetches the player's picture and sends a leaderboard entry. Update
 * drives the manager and the profile requests, while UpdateAvatars drives the lists and has to be
 * called as well. Scores and profile parts are sent only while the manager is logged in.
 */
#include "Multiplayer/Online/OnlineServices.h"

#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Online/OnlineServiceHosts.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/MultiplayerProfileManager.h"
#include "Profiles/PlayerProfileOnline.h"

#include "vnwebtools/store/LocalStoreMP.h"

OnlineServices* OnlineServices::s_instance = nullptr;

OnlineServices::OnlineServices(GameSettings& settings, unsigned gameId)
    : m_settings(settings), m_hosts(std::make_unique<OnlineServiceHosts>(settings))
{
    // The hosts exist before everything else because the manager, the avatar lists and the profile
    // requests are all built on them. One object fills both host roles of the manager.
    m_manager = std::make_unique<QuorixManager>(gameId, QuorixServiceHosts{m_hosts.get(), m_hosts.get()});
    m_avatars = std::make_unique<AvatarsManager>(*m_hosts);
    m_avatars->Init();
    // Until this call the hosts treat the avatar lists as absent, so Init runs before any request
    // can reach the lists through them.
    m_hosts->SetAvatars(m_avatars.get());
    m_profiles = std::make_unique<MultiplayerProfileManager>(*m_hosts);
    // The hooks capture this, so they must not outlive the object; the destructor replaces them
    // before it frees what they use. A failure is passed on without the request's id.
    m_manager->m_hooks.avatarReply = [this](int id, bool success) {
        if (success)
            m_avatars->OnRequestSuccess(id);
        else
            m_avatars->OnRequestFailure();
    };
    // Going offline forgets every picture and every queued request.
    m_manager->m_hooks.loggedOut = [this] {
        m_settings.SetOnlineProfileActive(false);
        m_avatars->UnloadAll();
        for (int list = 0; list < AvatarsManager::kListCount; ++list)
            m_avatars->ClearRequests(list);
    };
    m_manager->m_hooks.invalidateOnlineProfile = [this] {
        if (PlayerProfileOnline* online = m_settings.GetPlayerProfileOnline())
            online->InvalidateProfile();
    };
    m_manager->m_hooks.loginCompleted = [this] { OnLoginCompleted(); };
    // The first instance stays the shared one. A second leaves the pointer alone, and the
    // destructor clears it only if it is its own.
    if (!s_instance)
        s_instance = this;
}

OnlineServices::~OnlineServices()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The profile requests and the avatar lists use the manager's components: they go first,
    // and the manager's last words reach only the settings.
    m_manager->m_hooks = QuorixManager::Hooks();
    m_manager->m_hooks.loggedOut = [this] { m_settings.SetOnlineProfileActive(false); };
    m_profiles.reset();
    // The hosts hold a raw pointer to the lists. Clearing it first means that a late avatar call
    // finds null instead of freed memory.
    m_hosts->SetAvatars(nullptr);
    m_avatars.reset();
    m_manager.reset();
    // Last, since the objects released above were built on the hosts. Their destructor switches
    // the online profile off once more, so the settings must still exist.
    m_hosts.reset();
}

void OnlineServices::Update(int dt)
{
    // The manager goes first, so the profile requests run against the state it has just reached in
    // this tick.
    m_manager->Update(dt);
    m_profiles->Update(dt);
}

void OnlineServices::UpdateAvatars(int dt)
{
    m_avatars->Update(dt);
}

void OnlineServices::OnLoginCompleted()
{
    // The menu step and the store are both optional; login goes on without them.
    if (m_loginMenuStep)
        m_loginMenuStep();
    if (m_store)
        m_store->UpdatePriceList();
    // The account's profile is in: the player's own picture follows when it is not there yet.
    char const* name = m_manager->m_userName;
    if (!m_avatars->IsAvatarDownloaded(AvatarsManager::kOwn, name))
        m_avatars->LoadAvatar(AvatarsManager::kOwn, name);
    // The result is ignored: an entry that could not be sent does not hold up the login.
    SendLeaderboardEntry();
}

bool OnlineServices::SendLeaderboardEntry()
{
    online::VNQuorixGravlinLeaderboard* leaderboard = m_manager->LeaderboardComponent();
    PlayerProfileOnline const* profile = m_settings.GetPlayerProfileOnline();
    // Leaves before the trophies too, so a logged-out player unlocks none here.
    if (!leaderboard || !profile || !m_manager->IsLoggedIn())
        return false;
    // The win trophies are read from the same totals the entry carries.
    static constexpr int kWinTrophies[][2] = {{5, 25}, {25, 26}, {100, 27}, {500, 28}};
    int const wins = profile->GetTotalWins();
    // Each pair is the wins needed and the trophy id. With 30 wins, trophies 25 and 26 are
    // unlocked (30 >= 5 and 30 >= 25) and 27 is not (30 < 100). Passed thresholds are asked for
    // again on every call, and before sending, so a failed send does not cost a trophy.
    for (auto const& t : kWinTrophies)
        if (wins >= t[0])
            m_settings.UnlockTrophy(t[1]);
    online::VNQuorixGravlinLeaderboard::Entry entry;
    entry.matchesPlayed = profile->GetTotalMatchsCompleted();
    entry.kills = profile->GetTotalKills();
    entry.deaths = profile->GetDeaths();
    entry.headshots = profile->GetHeadshots();
    entry.veteranRank = profile->GetVeteranRank();
    entry.experience = profile->GetXp();
    entry.lifetimeExperience = profile->GetLifetimeXp();
    // Only a negative result is a failure; zero counts as sent.
    if (leaderboard->customSendScore(entry) < 0) {
        sys::println("online: the leaderboard entry was not sent");
        return false;
    }
    return true;
}

bool OnlineServices::SendMatchScore(bool withMatchStatistics, bool onlineLink)
{
    if (!m_manager->IsLoggedIn())
        return false;
    // This flag governs the leaderboard entry alone; the profile parts below go out either way.
    // The entry's result is dropped, so a true return says nothing about it.
    if (onlineLink)
        SendLeaderboardEntry();
    online::VNQuorixOnlineProfile* storage = m_manager->OnlineProfileComponent();
    if (!storage)
        return false;
    int const withStatistics[] = {
        online::VNQuorixOnlineProfile::Key("msts"), online::VNQuorixOnlineProfile::Key("psts"),
        online::VNQuorixOnlineProfile::Key("pst2"), online::VNQuorixOnlineProfile::Key("pfil"),
        online::VNQuorixOnlineProfile::Key("stor")};
    // Without the match statistics the same parts follow, the file first.
    int const withoutStatistics[] = {
        online::VNQuorixOnlineProfile::Key("pfil"), online::VNQuorixOnlineProfile::Key("psts"),
        online::VNQuorixOnlineProfile::Key("pst2"), online::VNQuorixOnlineProfile::Key("stor")};
    // The counts must match the array lengths: five keys with "msts", four without. Change them
    // together with the lists.
    if (withMatchStatistics)
        storage->SendProfileData(withStatistics, 5);
    else
        storage->SendProfileData(withoutStatistics, 4);
    return true;
}

bool OnlineServices::SendProfilePart(int partKey)
{
    // Being logged out yields null as well, so one test covers both cases. True means the part was
    // handed to the storage, not that it has been saved.
    online::VNQuorixOnlineProfile* storage = m_manager->IsLoggedIn() ? m_manager->OnlineProfileComponent() : nullptr;
    if (!storage)
        return false;
    storage->SendProfileData(partKey);
    return true;
}
