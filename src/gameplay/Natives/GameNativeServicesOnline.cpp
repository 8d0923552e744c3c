// The online answers of the game's native services: the online-service manager's components,
// the avatar lists and profile requests the application keeps, and the store's prices.
#include "Natives/GameNativeServices.h"

#include "App/Application.h"
#include "App/iZul.h"
#include "Data/GameSettings.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/MultiplayerProfileManager.h"

#include "online/service/VNQuorixOnlineProfile.h"
#include "vnwebtools/store/LocalStoreMP.h"
#include "vnwebtools/tracking/TrackingLog.h"

#include <strings.h>

namespace {

// These small accessors fetch the singletons on every use and may return null. The methods below
// test the result instead of storing it, so they also work before the online services exist or
// after they are gone.
QuorixManager* Manager()
{
    return QuorixManager::Singleton;
}

OnlineServices* Services()
{
    return OnlineServices::s_instance;
}

AvatarsManager* AvatarLists()
{
    return Services() ? &Services()->Avatars() : nullptr;
}

online::VNQuorixUserFriendXp* Friends()
{
    return Manager() ? Manager()->FriendComponent() : nullptr;
}

// Null when there is no application yet or when it is not an iZul; prices then come out as -1 and
// promotions as false.
LocalStoreMP* Store()
{
    iZul* game = dynamic_cast<iZul*>(Application::s_instance);
    return game ? game->GetLocalStore() : nullptr;
}

online::VNQuorixOnlineProfile* Storage()
{
    return Manager() ? Manager()->OnlineProfileComponent() : nullptr;
}

// Must pass before a plain number is cast to the store's category enum. CATEGORY_COUNT itself is
// already out of range.
bool ValidStoreCategory(int category)
{
    return category >= 0 && category < ItemsTrackingIds::CATEGORY_COUNT;
}

} // namespace

// A true answer also proves that the manager exists; HeldProfileOf depends on this when it reads
// the manager's user name.
bool GameNativeServices::IsOnline()
{
    return Manager() && Manager()->IsLoggedIn();
}

// 0 stands for "no manager".
int GameNativeServices::GetRequiredVersion()
{
    return Manager() ? QuorixManager::VersionStrToNumber(Manager()->m_minGameVersion.c_str()) : 0;
}

void GameNativeServices::SendArmoryParts(bool withStore)
{
    online::VNQuorixOnlineProfile* storage = Storage();
    if (!storage)
        return;
    // "armo" has to stay first, because the call without the store sends keys[0] alone. The count
    // of 2 below must follow the array if a key is added.
    int const keys[] = {online::VNQuorixOnlineProfile::Key("armo"), online::VNQuorixOnlineProfile::Key("stor")};
    if (withStore)
        storage->SendProfileData(keys, 2);
    else
        storage->SendProfileData(keys[0]);
}

// A key is made of exactly four characters: "armo" is sent, while "arm", a longer text or null is
// dropped without a report.
void GameNativeServices::SendProfilePart(char const* part)
{
    online::VNQuorixOnlineProfile* storage = Storage();
    if (storage && part && std::strlen(part) == 4)
        storage->SendProfileData(online::VNQuorixOnlineProfile::Key(part));
}

int GameNativeServices::GetOnlineCountryIndex()
{
    online::VNQuorixUser* user = Manager() ? Manager()->UserComponent() : nullptr;
    return user ? QuorixManager::GetCountryIndex(user->getCountry()) : -1;
}

bool GameNativeServices::HasFriendsList()
{
    return IsOnline() && Friends() != nullptr;
}

// Unlike HasFriendsList, this doesn't ask whether the player is logged in.
int GameNativeServices::GetFriendCount()
{
    return Friends() ? Friends()->GetFriendsCount() : 0;
}

// A null name marks a missing entry and is tested before anything is written, so a false result
// leaves the output as it was.
bool GameNativeServices::GetFriend(int index, NativeFriend& out)
{
    online::VNQuorixUserFriendXp* friends = Friends();
    char const* name = friends ? friends->GetName(index) : nullptr;
    if (!name)
        return false;
    out.name = name;
    out.state = friends->GetState(index);
    char const* game = friends->GetCurrentGame(index);
    // The game name may be null, and a std::string must not be assigned from a null pointer.
    out.currentGame = game ? game : "";
    out.rank = friends->GetRank(index);
    out.rankIcon = friends->GetRankIcon(index);
    return true;
}

void GameNativeServices::RequestFriends()
{
    if (Manager() && IsOnline())
        Manager()->RefreshFriendList();
}

// True when the service's call returns 0 or more. It says nothing about the other player's answer.
bool GameNativeServices::SendFriendRequest(std::string const& name)
{
    online::VNQuorixUserFriendXp* friends = IsOnline() ? Friends() : nullptr;
    // Asked by the account's name, with no message: sent as an id, the service finds nobody.
    return friends && !name.empty() && friends->sendAddUserFriend(name.c_str(), nullptr, false) >= 0;
}

void GameNativeServices::SendOnlineMessage(std::string const& name, int type)
{
    online::VNQuorixMessage* messages = Manager() && IsOnline() ? Manager()->MessageComponent() : nullptr;
    if (messages && !name.empty())
        messages->SendOnlineMessage(name.c_str(), type, "", "", -1, false);
}

// Passes the names on as an array of C strings. The pointers borrow from the caller's strings and
// are good only for this call. An empty list arrives as a count of 0, with no name to keep.
void GameNativeServices::ClearAvatarsExcept(int list, std::vector<std::string> const& names)
{
    AvatarsManager* avatars = AvatarLists();
    if (!avatars)
        return;
    std::vector<char const*> kept;
    kept.reserve(names.size());
    for (std::string const& name : names)
        kept.push_back(name.c_str());
    avatars->ClearListExcept(list, kept.data(), static_cast<int>(kept.size()));
}

void GameNativeServices::ClearAvatarRequests(int list)
{
    if (AvatarsManager* avatars = AvatarLists())
        avatars->ClearRequests(list);
}

bool GameNativeServices::IsAvatarDownloaded(int list, std::string const& name)
{
    return AvatarLists() && AvatarLists()->IsAvatarDownloaded(list, name.c_str());
}

void GameNativeServices::LoadAvatar(int list, std::string const& name)
{
    if (AvatarsManager* avatars = AvatarLists())
        avatars->LoadAvatar(list, name.c_str());
}

void GameNativeServices::AddAvatar(int list, std::string const& data, std::string const& name)
{
    if (AvatarsManager* avatars = AvatarLists())
        avatars->AddAvatar(list, data.c_str(), name.c_str());
}

// Decides for GetPlayerProfile and GetPlayerCountryIndex whether the held profile belongs to the
// asked name. Case is ignored, so "Wolf" matches a held "WOLF". The logged-in player's own name
// gives null even when the manager holds it.
MultiplayerProfileManager* GameNativeServices::HeldProfileOf(std::string const& name)
{
    // Another player's profile only while online, for the player the profile manager holds.
    OnlineServices* services = Services();
    // The order matters: IsOnline has to come before the manager's user name is read, because it
    // is what rules out a missing manager.
    if (services && !name.empty() && IsOnline() && strcasecmp(name.c_str(), Manager()->m_userName) != 0 &&
        strcasecmp(name.c_str(), services->ProfileRequests().GetName()) == 0)
        return &services->ProfileRequests();
    return nullptr;
}

// The base class answers for every name that is not held, which includes the player's own.
PlayerProfileBase* GameNativeServices::GetPlayerProfile(std::string const& name)
{
    if (MultiplayerProfileManager* held = HeldProfileOf(name))
        return &held->GetProfile();
    return NativeServices::GetPlayerProfile(name);
}

// -1 also for the player himself, since HeldProfileOf excludes him.
int GameNativeServices::GetPlayerCountryIndex(std::string const& name)
{
    MultiplayerProfileManager const* held = HeldProfileOf(name);
    return held ? held->GetCountryIndex() : -1;
}

// Only starts the request. GetPlayerProfile returns the other player's profile once the request
// manager goes by that name, and the base class's answer until then.
void GameNativeServices::RequestPlayerProfile(std::string const& name, int mask)
{
    if (OnlineServices* services = Services())
        services->ProfileRequests().RequestPlayerProfile(name.c_str(), mask);
}

void GameNativeServices::CancelPlayerProfileRequest()
{
    if (OnlineServices* services = Services())
        services->ProfileRequests().CancelRequest();
}

// -1 means the count is unknown, offline for instance, as opposed to a real count of 0.
int GameNativeServices::GetPlayersOnline()
{
    online::VNQuorixUser* user = Manager() && IsOnline() ? Manager()->UserComponent() : nullptr;
    return user ? user->getOnlineUserCount() : -1;
}

int GameNativeServices::GetMessageCount()
{
    online::VNQuorixMessage* messages = Manager() && IsOnline() ? Manager()->MessageComponent() : nullptr;
    return messages ? messages->getMsgCount(-1, 1) : -1;
}

std::vector<std::string> GameNativeServices::GetNewsItems()
{
    std::vector<std::string> items;
    if (!Manager())
        return items;
    // GetRSSChannel ends the loop by returning null, so the channels are walked from 0 without
    // asking for their number. The descriptions are copied, channel after channel, and the list
    // stays valid whatever the channels do later.
    for (int i = 0; channel const* c = Manager()->GetRSSChannel(i); ++i)
        for (item const& entry : c->m_items)
            items.push_back(entry.m_description);
    return items;
}

// Sends the question only; the rows are picked up separately with GetLeaderboard. Offline nothing
// is sent.
void GameNativeServices::RequestLeaderboard(bool aroundPlayer)
{
    online::VNQuorixGravlinLeaderboard* board = Manager() && IsOnline() ? Manager()->LeaderboardComponent() : nullptr;
    if (!board)
        return;
    if (aroundPlayer)
        board->customSendRankGetAroundPlayer(5);
    else
        board->customSendRankGet(10);
}

// Returns a copy, so the caller's rows don't change under it. Being online is not required here,
// only the component.
std::vector<online::VNQuorixGravlinLeaderboard::Entry> GameNativeServices::GetLeaderboard()
{
    online::VNQuorixGravlinLeaderboard* board = Manager() ? Manager()->LeaderboardComponent() : nullptr;
    return board ? board->GetEntries() : std::vector<online::VNQuorixGravlinLeaderboard::Entry>();
}

// -1 means no store or an unknown category. The item number is not checked here but left to the
// store. The single-player purchases come through here with category 12.
int GameNativeServices::GetStorePrice(int category, int item)
{
    LocalStoreMP* store = Store();
    if (!store || !ValidStoreCategory(category))
        return -1;
    return store->GetPrice(ItemsTrackingIds::eItemCategories(category), item);
}

bool GameNativeServices::IsStorePromo(int category, int item)
{
    LocalStoreMP* store = Store();
    return store && ValidStoreCategory(category) && store->IsPromo(ItemsTrackingIds::eItemCategories(category), item);
}

bool GameNativeServices::IsStoreSourceTrusted()
{
    return Store() && Store()->IsSourceTrusted();
}

// The online state is taken at the moment of this call and goes into the log entry with the price.
void GameNativeServices::TrackItemPurchase(int trackingId, int price)
{
    if (TrackingLog* log = TrackingLog::GetInstance())
        log->AddEntryItemPurchase(trackingId, price, IsOnline());
}

