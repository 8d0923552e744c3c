#include "Multiplayer/Online/OnlineServices.h"

#include "Data/GameSettings.h"
#include "Multiplayer/Online/OnlineServiceHosts.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/MultiplayerProfileManager.h"

OnlineServices::OnlineServices(GameSettings& settings, unsigned gameId)
    : m_hosts(std::make_unique<OnlineServiceHosts>(settings))
{
    m_manager = std::make_unique<QuorixManager>(gameId, QuorixServiceHosts{m_hosts.get(), m_hosts.get()});
    m_avatars = std::make_unique<AvatarsManager>(*m_hosts);
    m_avatars->Init();
    m_hosts->SetAvatars(m_avatars.get());
    m_profiles = std::make_unique<MultiplayerProfileManager>(*m_hosts);
    m_manager->m_hooks.avatarReply = [this](int id, bool success) {
        if (success)
            m_avatars->OnRequestSuccess(id);
        else
            m_avatars->OnRequestFailure();
    };
    m_manager->m_hooks.loggedOut = [&settings] { settings.SetOnlineProfileActive(false); };
    // The account's profile is in: the player's own picture follows when it is not there yet.
    m_manager->m_hooks.loginCompleted = [this] {
        char const* name = m_manager->m_userName;
        if (!m_avatars->IsAvatarDownloaded(AvatarsManager::kOwn, name))
            m_avatars->LoadAvatar(AvatarsManager::kOwn, name);
    };
}

OnlineServices::~OnlineServices()
{
    // The profile requests and the avatar lists use the manager's components: they go first.
    m_profiles.reset();
    m_hosts->SetAvatars(nullptr);
    m_avatars.reset();
    m_manager.reset();
    m_hosts.reset();
}

void OnlineServices::Update(int dt)
{
    m_manager->Update(dt);
    m_profiles->Update(dt);
}

void OnlineServices::UpdateAvatars(int dt)
{
    m_avatars->Update(dt);
}
