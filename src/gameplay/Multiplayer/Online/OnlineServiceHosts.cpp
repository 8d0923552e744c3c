/*
 * Answers several host interfaces by forwarding to the manager's components, the avatar lists
 * given to SetAvatars, or the application's hooks. These are looked up when a call arrives and may
 * be absent; the call then does nothing or returns a fallback chosen for its callers. Two user
 * components take part: m_lookup, owned here from CreateUser to DestroyUser, resolves names and
 * ids, while the manager's own one fetches avatars. Downloaded profiles are created here and read
 * back here.
 */
#include "Multiplayer/Online/OnlineServiceHosts.h"

#include "Data/GameSettings.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"

#include <online/service/VNQuorixLogin.h>

// The settings must already hold an online profile, since the pointer is dereferenced here.
// m_ownParts keeps only a pointer to it, so the profile has to outlive this object; m_empty gets a
// profile of its own.
OnlineServiceHosts::OnlineServiceHosts(GameSettings& settings)
    : m_settings(settings), m_ownParts(*settings.GetPlayerProfileOnline())
{
}

OnlineServiceHosts::~OnlineServiceHosts()
{
    // Undoes the switch made in CompleteLogin. The settings are held by reference and must still
    // be alive at this point.
    m_settings.SetOnlineProfileActive(false);
}

QuorixManager* OnlineServiceHosts::Manager()
{
    return QuorixManager::Singleton;
}

// Without a manager this is null, and so is Storage(), so callers need a single null test before
// using a component.
online::VNQuorixUser* OnlineServiceHosts::ManagerUser()
{
    return Manager() ? Manager()->UserComponent() : nullptr;
}

online::VNQuorixOnlineProfile* OnlineServiceHosts::Storage()
{
    return Manager() ? Manager()->OnlineProfileComponent() : nullptr;
}

void OnlineServiceHosts::RefreshLeaderboardMenu()
{
    InvokeMenu("menu_multiplayerleaderboard", "CallbackLeaderboardRefresh", nullptr);
}

void OnlineServiceHosts::RefreshPlayerStats()
{
    MenuCommand("menu_multiplayerlocal", "MPRefreshPlayerStats", "vnlive");
}

bool OnlineServiceHosts::IsAvatarListSet(int list)
{
    // False covers two cases: no avatar lists attached yet, and a list that GetList does not have.
    return m_avatars && m_avatars->GetList(list) != nullptr;
}

void OnlineServiceHosts::InitAvatarsList(int list, int count)
{
    if (m_avatars)
        m_avatars->InitAvatarsList(list, count);
}

std::unique_ptr<online::VNQuorixProfileParts> OnlineServiceHosts::CreateProfile()
{
    // DownloadedProfile casts the storage's downloads back to OnlineProfileParts, so this must go
    // on creating that type.
    return std::make_unique<OnlineProfileParts>();
}

char const* OnlineServiceHosts::GetOwnUserId()
{
    // The pointer leads into the manager's own string, so copy it if it must outlast a change of
    // user or the manager. Without a manager the result is empty here, but null in OwnUserId.
    return Manager() ? Manager()->m_userId.c_str() : "";
}

bool OnlineServiceHosts::HasWorldSynchronizer()
{
    // Calling an empty std::function throws, which is why the hook is tested before it is called,
    // here and in the methods below.
    return m_hooks.hasWorldSynchronizer && m_hooks.hasWorldSynchronizer();
}

void OnlineServiceHosts::ScoreUploadSuccess()
{
    if (m_hooks.scoreUploadSuccess)
        m_hooks.scoreUploadSuccess();
}

void OnlineServiceHosts::OnMPNetworkError(int code)
{
    if (Manager())
        Manager()->OnMPNetworkError(code);
}

void OnlineServiceHosts::CompleteLogin()
{
    // Switched first, so that whatever runs inside the manager's CompleteLogin already gets the
    // online profile from the settings.
    m_settings.SetOnlineProfileActive(true);
    if (Manager())
        Manager()->CompleteLogin();
}

void OnlineServiceHosts::UnlockFreeItems()
{
    if (m_hooks.unlockFreeItems)
        m_hooks.unlockFreeItems();
}

bool OnlineServiceHosts::IsOnline() const
{
    return Manager() && Manager()->IsLoggedIn();
}

char const* OnlineServiceHosts::OwnName() const
{
    return Manager() ? Manager()->m_userName : "";
}

PlayerProfileBase* OnlineServiceHosts::OwnProfile() const
{
    return m_settings.GetPlayerProfile();
}

// Starts a fresh lookup, replacing an earlier one if there is any. The observer is registered
// before a request can go out, and an empty or null id leaves the new user without a UID.
void OnlineServiceHosts::CreateUser(online::VNQuorixObserver* observer, char const* ownUserId)
{
    m_lookup = std::make_unique<online::VNQuorixUser>();
    m_lookup->RegisterObserver(observer);
    if (ownUserId && *ownUserId)
        m_lookup->SetUID(ownUserId);
    // An id remembered for the previous player would otherwise win over this lookup's reply in
    // LookedUpUserId.
    m_lookedUp.clear();
}

void OnlineServiceHosts::DestroyUser()
{
    m_lookup.reset();
    m_lookedUp.clear();
}

void OnlineServiceHosts::UpdateUser(int)
{
    // The user component takes no time step, so the elapsed time is not passed on.
    if (m_lookup)
        m_lookup->Update();
}

std::string OnlineServiceHosts::LookedUpUserId() const
{
    // An id stored through SetLookedUpUserId takes precedence: with "42" stored, the answer is
    // "42" even if the lookup replied "17". With nothing stored and no lookup user, the result is
    // the empty string.
    if (!m_lookedUp.empty() || !m_lookup)
        return m_lookedUp;
    return m_lookup->getLookedUpUserId();
}

char const* OnlineServiceHosts::OwnUserId() const
{
    return Manager() ? Manager()->m_userId.c_str() : nullptr;
}

void OnlineServiceHosts::SendGetUserUID(char const* name)
{
    // Goes through m_lookup, so a request made before CreateUser or after DestroyUser is dropped
    // without notice.
    if (m_lookup)
        m_lookup->sendGetUserUID(name, false);
}

void OnlineServiceHosts::SendGetUserInfo(char const* name)
{
    if (m_lookup)
        m_lookup->sendGetUserInfo(name, false);
}

char const* OnlineServiceHosts::OtherUserName() const
{
    // The lookups of this host's own user component answer first; the manager's otherwise.
    if (m_lookup && *m_lookup->getOtherUserName())
        return m_lookup->getOtherUserName();
    // Reached when there is no lookup user or its name is empty. An empty result therefore means
    // that neither component names another player.
    online::VNQuorixUser const* user = ManagerUser();
    return user ? user->getOtherUserName() : "";
}

int OnlineServiceHosts::UserCountryIndex() const
{
    // Gives -1 while no lookup user exists, which keeps "no country known" apart from index 0.
    return m_lookup ? QuorixManager::GetCountryIndex(m_lookup->getCountry()) : -1;
}

bool OnlineServiceHosts::IsStorageBusy() const
{
    online::VNQuorixOnlineProfile const* storage = Storage();
    // A missing storage reports busy, so a caller that waits for it to be free does not start a
    // request that GetProfileData would drop.
    return storage == nullptr || storage->IsBusy();
}

void OnlineServiceHosts::GetProfileData(int const* keys, int count, char const* userId)
{
    if (online::VNQuorixOnlineProfile* storage = Storage())
        storage->GetProfileData(keys, count, userId);
}

PlayerProfileBase const& OnlineServiceHosts::DownloadedProfile() const
{
    online::VNQuorixOnlineProfile* storage = Storage();
    // Every downloaded profile is one this host created.
    auto const* parts = storage ? static_cast<OnlineProfileParts const*>(storage->GetDownloadedProfile()) : nullptr;
    // The cast keeps null as null, so a missing storage and a storage without a download both end
    // at m_empty. The caller gets a valid reference in either case.
    return parts ? parts->Profile() : m_empty.Profile();
}

std::string OnlineServiceHosts::StorageTargetUserId() const
{
    online::VNQuorixOnlineProfile const* storage = Storage();
    return storage ? storage->GetTargetUserId() : std::string();
}

int OnlineServiceHosts::AvatarQueueSize() const
{
    // Also serves GetAvatarRequestCount. Zero can mean an empty queue or no avatar lists attached.
    return m_avatars ? m_avatars->GetQueueSize() : 0;
}

void OnlineServiceHosts::LoadAvatar(int list, char const* name)
{
    if (m_avatars)
        m_avatars->LoadAvatar(list, name);
}

bool OnlineServiceHosts::IsAvatarDownloaded(int list, char const* name) const
{
    return m_avatars && m_avatars->IsAvatarDownloaded(list, name);
}

void OnlineServiceHosts::ClearAvatarList(int list)
{
    if (m_avatars)
        m_avatars->ClearList(list);
}

void OnlineServiceHosts::InvokeMenu(char const* menu, char const* method, char const* arg)
{
    if (m_hooks.invokeMenu)
        m_hooks.invokeMenu(menu, method, arg);
}

void OnlineServiceHosts::MenuCommand(char const* menu, char const* command, char const* arg)
{
    if (m_hooks.menuCommand)
        m_hooks.menuCommand(menu, command, arg);
}

std::string OnlineServiceHosts::GetString(int textId) const
{
    return m_hooks.getString ? m_hooks.getString(textId) : std::string();
}

bool OnlineServiceHosts::IsServiceReady() const
{
    // Stricter than IsOnline: the avatar requests below need the user component and are dropped
    // without it.
    return IsOnline() && ManagerUser() != nullptr;
}

void OnlineServiceHosts::SendGetUserAvatar(char const* name)
{
    // Uses the manager's user rather than m_lookup, so avatars can be fetched with no lookup in
    // progress. AvatarReference and UserAvatarData read the reply from this same component.
    if (online::VNQuorixUser* user = ManagerUser())
        user->sendGetUserAvatar(name, false);
}

void OnlineServiceHosts::SendDownloadUserAvatar(char const* reference)
{
    if (online::VNQuorixUser* user = ManagerUser())
        user->sendDownloadUserAvatar(reference);
}

char const* OnlineServiceHosts::AvatarReference() const
{
    online::VNQuorixUser const* user = ManagerUser();
    if (!user)
        return "";
    // A reply about another player names him; one about the player himself does not.
    return *user->getOtherUserName() ? user->getOtherUserAvatarKey() : user->getUserAvatarKey();
}

char const* OnlineServiceHosts::UserAvatarData() const
{
    online::VNQuorixUser const* user = ManagerUser();
    if (!user)
        return nullptr;
    // Makes the same choice as AvatarReference, by whether another player is named, so the key and
    // the data concern the same player. With no user the result is null here, not an empty string.
    return *user->getOtherUserName() ? user->getOtherUserAvatarData() : user->getUserAvatarData();
}

void OnlineServiceHosts::SetCachedAvatar(char const* data)
{
    if (m_hooks.setCachedAvatar)
        m_hooks.setCachedAvatar(data);
}

AvatarsHost::Texture OnlineServiceHosts::LoadTexture(char const* name, unsigned char const* bytes, int size,
                                                     Texture const& mask)
{
    // Without the hook the caller gets a default-constructed Texture, so it has to cope with one
    // that holds no picture.
    return m_hooks.loadTexture ? m_hooks.loadTexture(name, bytes, size, mask) : Texture();
}

AvatarsHost::Texture OnlineServiceHosts::DefaultTexture()
{
    return m_hooks.defaultTexture ? m_hooks.defaultTexture() : Texture();
}

void OnlineServiceHosts::NotifyMenu(char const* path, char const* method, char const* name)
{
    if (m_hooks.notifyMenu)
        m_hooks.notifyMenu(path, method, name);
}
