/*
 * Feeds the avatar lists from the online service. LoadAvatar queues a name, Update takes one
 * request at a time through the states, and OnRequestSuccess only marks that a reply has come; the
 * next Update reads it from the host and stores the result. Init must run first, since it creates
 * the lists and fetches the default texture. A list that does not exist makes GetList return null,
 * which the methods here treat as nothing to do.
 */
#include "Profiles/AvatarsManager.h"

#include <cstring>
#include <string>

namespace {

struct ListInfo {
    char const* prefix;
    char const* method;
    char const* path;
    char const* segment; // in texture names the menus ask for
};

// Rows follow the order of AvatarList. The empty method of the second row means that a picture
// added there is not announced to a menu.
constexpr ListInfo kLists[AvatarsManager::kListCount] = {
    {"avatar_mc", "avatarTopHubLoaded", "top_hub", "mc_"},
    {"avatar_player", "", "", "player_"},
    {"avatar_ldbrd", "avatarLoaded", "", "ldbrd_"},
    {"avatar_friends", "avatarFriendLoaded", "multiplayerFriends", "friend_"},
    {"avatar_scbrd", "avatarLoaded", "", "scrbrd_"},
};

} // namespace

AvatarsManager::AvatarsManager(AvatarsHost& host) : m_host(host) {}

AvatarsManager::~AvatarsManager()
{
    for (int i = 0; i < kListCount; ++i)
        UnloadAvatars(i);
    m_default.reset();
}

void AvatarsManager::Init()
{
    m_default = m_host.DefaultTexture();
    for (int i = 0; i < kListCount; ++i) {
        // Lists that already exist keep their avatars when Init runs again; only those removed by
        // UnloadAvatars, or not yet made, are created.
        if (!m_lists[i])
            m_lists[i] = std::make_unique<Avatars>(m_host, kLists[i].prefix, kLists[i].method, kLists[i].path);
    }
    m_head = m_tail = 0;
    m_state = kIdle;
    m_timer = kRequestTimeoutMs;
}

void AvatarsManager::LoadAvatar(int list, char const* name)
{
    Avatars* avatars = GetList(list);
    // Equal head and tail mean an empty ring, so one slot stays free and at most 19 requests wait.
    // Beyond that a request is dropped silently.
    if (GetQueueSize() >= kRingSlots - 1 || !avatars || !name || !*name)
        return;
    // The check ignores the list: a name already waiting for one list is not queued for another.
    // Names count as equal when their first 15 characters agree.
    for (int i = m_head; i != m_tail; i = (i + 1) % kRingSlots) {
        if (std::strncmp(m_ring[i].name, name, kNameChars) == 0)
            return;
    }
    if (avatars->IsAvatarDownloaded(name))
        return;
    Request& r = m_ring[m_tail];
    std::memset(r.name, 0, sizeof r.name);
    // Copies at most 15 characters; the zeroed sixteenth byte ends the string.
    std::strncpy(r.name, name, kNameChars);
    r.list = list;
    m_tail = (m_tail + 1) % kRingSlots;
}

void AvatarsManager::Update(int ms)
{
    // While the service is not ready the timer stands still too, and the queue waits.
    if (!m_host.IsServiceReady())
        return;
    Avatars* current = GetList(m_currentList);
    switch (m_state) {
    case kIdle:
        if (m_head != m_tail) {
            Request const r = m_ring[m_head];
            m_head = (m_head + 1) % kRingSlots;
            m_currentList = r.list;
            current = GetList(r.list);
            // The avatar may have been added since the request was queued. The request is then
            // dropped without a send, and the next one waits for the next Update.
            if (current && !current->IsAvatarDownloaded(r.name)) {
                m_host.SendGetUserAvatar(r.name);
                m_state = kInfoRequested;
                m_timer = kRequestTimeoutMs;
            }
        }
        break;
    case kInfoReceived: {
        char const* reference = m_host.AvatarReference();
        if (reference && *reference) {
            m_host.SendDownloadUserAvatar(reference);
            m_state = kDownloadRequested;
            m_timer = kRequestTimeoutMs;
        } else {
            // No picture: the player shows the default avatar.
            if (current)
                current->AddAvatar(m_host.OtherUserName(), m_default);
            if (m_currentList == kOwn)
                m_host.SetCachedAvatar(nullptr);
            m_state = kIdle;
        }
        break;
    }
    case kDownloadReceived:
        m_state = kIdle;
        if (current) {
            if (m_currentList == kOwn)
                m_host.SetCachedAvatar(m_host.UserAvatarData());
            current->AddAvatar(m_host.OtherUserName(), m_host.UserAvatarData(), m_default);
        }
        break;
    default:
        break;
    }
    // Runs down in idle too, which does no harm because each send sets it afresh. The Update that
    // sends already subtracts its own time: with ms = 33 a new request has 14967 left.
    m_timer -= ms;
    if (m_state != kIdle && m_timer <= 0)
        m_state = kIdle;
}

// A reply counts only in the state that waits for it, so one that arrives while idle, after a
// timeout for instance, changes nothing.
void AvatarsManager::OnRequestSuccess(int id)
{
    if (id == kRequestInfo && m_state == kInfoRequested)
        m_state = kInfoReceived;
    else if (id == kRequestDownload && m_state == kDownloadRequested)
        m_state = kDownloadReceived;
}

void AvatarsManager::AddAvatar(int list, char const* data, char const* name)
{
    Avatars* avatars = GetList(list);
    if (avatars && name && *name && !avatars->IsAvatarDownloaded(name))
        avatars->AddAvatar(name, data, m_default);
}

bool AvatarsManager::IsAvatarDownloaded(int list, char const* name) const
{
    Avatars* avatars = GetList(list);
    return avatars && avatars->IsAvatarDownloaded(name);
}

void AvatarsManager::RemoveAvatar(int list, char const* name)
{
    if (Avatars* avatars = GetList(list))
        avatars->RemoveAvatar(name);
}

void AvatarsManager::ClearListExcept(int list, char const* const* names, int count)
{
    if (Avatars* avatars = GetList(list))
        avatars->ClearAvatarsExcept(names, count);
}

void AvatarsManager::ClearRequests(int list)
{
    // Removal does not keep the order of the queue. With lists 0, 1, 0 in slots 0-2, clearing list
    // 0 moves slot 2 into slot 0, finds list 0 there again, moves slot 1 into it, and ends with
    // one request, for list 1. A request already sent is no longer in the ring and goes on.
    int i = m_head;
    while (i != m_tail) {
        if (m_ring[i].list == list) {
            // The last queued request fills the slot; look at this slot again.
            m_tail = (m_tail - 1 + kRingSlots) % kRingSlots;
            m_ring[i] = m_ring[m_tail];
        } else {
            i = (i + 1) % kRingSlots;
        }
    }
}

void AvatarsManager::ClearList(int list)
{
    if (Avatars* avatars = GetList(list))
        avatars->ClearAvatars();
    ClearRequests(list);
}

void AvatarsManager::UnloadAll()
{
    for (int i = 0; i < kListCount; ++i) {
        if (Avatars* avatars = GetList(i))
            avatars->ClearAvatars();
    }
    // The answer still awaited will now be ignored. Queued requests stay, and the list objects
    // remain usable, unlike after UnloadAvatars.
    m_state = kIdle;
    m_timer = kRequestTimeoutMs;
}

void AvatarsManager::UnloadAvatars(int list)
{
    if (list >= 0 && list < kListCount)
        m_lists[list].reset();
}

Avatars::Texture AvatarsManager::GetTexture(char const* name)
{
    if (!name)
        return m_default;
    std::string const text = name;
    std::size_t const first = text.find('_');
    if (first == std::string::npos || text.compare(0, first + 1, "avatar_") != 0)
        return m_default;
    std::size_t const second = text.find('_', first + 1);
    if (second == std::string::npos)
        return m_default;
    // The segment keeps its closing underscore to match the table. For "avatar_friend_Bob.png" the
    // underscores are at 6 and 13, the segment is "friend_", the dot is at 17 and the player is
    // "Bob". Further underscores belong to the player's name, but the first dot ends it; without a
    // dot the name is empty.
    std::string const segment = text.substr(first + 1, second - first);
    for (int i = 0; i < kListCount; ++i) {
        if (segment != kLists[i].segment)
            continue;
        std::size_t const dot = text.find('.', second + 1);
        std::string const player = dot == std::string::npos ? std::string() : text.substr(second + 1, dot - second - 1);
        Avatars* avatars = GetList(i);
        return avatars ? avatars->GetAvatarTexture(player.c_str(), m_default) : m_default;
    }
    return m_default;
}
