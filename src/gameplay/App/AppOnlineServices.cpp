/*
 * Joins the online services to the running game through callbacks. Connect stores them in the
 * online manager, the service hosts and WorldSynchronizer, then starts the avatar list, which
 * needs the texture callbacks in place. From then on control comes from the online side, and the
 * callbacks look up menus, gameplay state and link when they are called, because these come and
 * go. Downloaded image bytes become engine textures here, and the start flags kept in Application
 * become one status for the login menu. The services, settings and store captured by the callbacks
 * must outlive them.
 */
#include "App/AppOnlineServices.h"

#include "App/Application.h"
#include "App/GameplayState.h"
#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Multiplayer/Online/OnlineServiceHosts.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/PlayerProfileLocal.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"

#include "lumora/io/CMemoryReadFile.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/front/RuzoDA.h"
#include "vnwebtools/store/LocalStoreMP.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

lumora::video::IVideoDriver* Driver()
{
    return Application::s_instance ? Application::s_instance->GetDriver() : nullptr;
}

MenuBase* Menu(char const* name)
{
    MenuManager* menus = MenuManager::s_instance;
    // A missing manager and a null name both give null, so callers have a single case to handle.
    return menus && name ? menus->GetMenuByName(name, MenuManager::kAllMovies) : nullptr;
}

std::string Text(int id)
{
    StringMgr* strings = StringMgr::Get();
    char const* text = strings ? strings->GetString(id) : nullptr;
    // A missing table or text becomes an empty string, because a std::string must not be built
    // from a null pointer.
    return text ? text : "";
}

// printf with the user name for the first two "%s" of a text from the tables; other
// conversions are not taken from data.
std::string WithUserName(std::string const& format, char const* user)
{
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // With the user Ann, "%s plays, 100%" becomes "Ann plays, 100%": the last "%" has no
        // character after it and is copied as it is. A "%d" or a third "%s" is copied too. The
        // name goes straight to the output, so a "%s" inside it is not replaced again.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 2) {
            out += user;
            ++used;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

AppOnlineServices::Texture AppOnlineServices::LoadAvatarTexture(lumora::video::IVideoDriver* driver, char const* name,
                                                                unsigned char const* bytes, int size,
                                                                Texture const& mask)
{
    // Everything is checked before the texture manager is touched, so a bad call leaves the old
    // picture in place.
    if (!driver || !driver->getTextureManager() || !name || !bytes || size <= 0)
        return nullptr;
    lumora::video::CTextureManager& textures = *driver->getTextureManager();
    // A new picture of the same player must not come back as the old texture of its name: that
    // one goes, or, while something still draws it, the new one takes a name of its own.
    std::string key = name;
    if (Texture old = textures.getTexture(textures.getTextureId(name))) {
        // One counter serves all names, so a new key never repeats an earlier suffix: if the old
        // textures of Ann and then Bob cannot be removed, the new ones are Ann#1 and Bob#2.
        static unsigned s_renamed = 0;
        if (!textures.removeTexture(old.get()))
            key.append("#").append(std::to_string(++s_renamed));
    }
    // The engine reads the file only while making the texture; the bytes are copied so that the
    // read file never points at the caller's buffer afterwards.
    std::vector<unsigned char> copy(bytes, bytes + size);
    // Loaders that know their format by its first bytes take it first; the file's name makes a
    // picture without such a mark (a TGA, the service's usual form) readable as well.
    std::string const fileName = key + ".tga";
    // The file reads from the memory of copy, which therefore has to live until getTexture has
    // returned.
    auto file = lumora::io::createMemoryReadFile(copy.data(), static_cast<long>(copy.size()), fileName.c_str(), false);
    // The texture is registered under key, without the ".tga" that only the file carries, so the
    // lookup by plain name above can find it next time.
    Texture texture = textures.getTexture(file, key.c_str(), false);
    if (!texture) {
        sys::println("avatars: %s is no image the engine reads", name);
        return nullptr;
    }
    // The mask is optional; without one, or without its alpha texture, the picture is returned as
    // it was loaded.
    if (mask && mask->getAlphaTexture())
        texture->setAlphaTexture(mask->getAlphaTexture(), 0);
    return texture;
}

AppOnlineServices::Texture AppOnlineServices::DefaultAvatarTexture(lumora::video::IVideoDriver* driver)
{
    if (!driver || !driver->getTextureManager())
        return nullptr;
    lumora::video::CTextureManager& textures = *driver->getTextureManager();
    Texture texture = textures.getTexture(kDefaultAvatar, nullptr);
    if (!texture)
        return nullptr;
    // A missing alpha texture is no failure: the picture is then returned without it.
    if (Texture alpha = textures.getTexture(kDefaultAvatarAlpha, nullptr))
        texture->setAlphaTexture(alpha, 0);
    return texture;
}

int AppOnlineServices::LoginMenuStep(OnlineServices& online)
{
    int status = 1;
    // The automatic start comes before the store. With both flags set this call gives 3 or 2 and
    // leaves the store flag for the next one.
    if (Application::s_autoStartGame) {
        status = Application::s_autoStartGameHost ? 3 : 2;
        QuorixManager& manager = online.Manager();
        online::VNQuorixMessage* message = manager.MessageComponent();
        // Only the host invites, and only with a message component and a room name; the status is
        // 3 even when no invitation could be sent.
        if (Application::s_autoStartGameHost && message && Application::s_roomName) {
            std::string const title = Text(328000);
            std::string const body = WithUserName(Text(327784), manager.m_userName);
            message->SendOnlineMessage(Application::s_roomName, 8, title.c_str(), body.c_str(), -1, false);
        }
        // Comes last in this branch, after the host flag and the room name have been read.
        Application::StopAutoStartGame();
    } else if (Application::s_gotoOnlineIAP) {
        status = 4;
        Application::s_gotoOnlineIAP = false;
    }
    // The flags are used up by now even if the login menu is not found, so the return value is
    // then the only trace of the step.
    if (MenuBase* login = Menu("menu_multiplayeronlinelogin"))
        login->SetIntVarInCurrMenu("connectionStatus", status);
    return status;
}

void AppOnlineServices::Connect(OnlineServices& online, GameSettings& settings, LocalStoreMP* store)
{
    online.SetStore(store);
    // Captures the services by reference and drops the returned status, which the login menu has
    // already received as a variable.
    online.m_loginMenuStep = [&online] { LoginMenuStep(online); };

    QuorixManager::Hooks& manager = online.Manager().m_hooks;
    manager.showBox = [](char const* name, int code) {
        MenuBase* box = Menu(name);
        if (!box) {
            sys::println("online: no box %s for code %d", name ? name : "", code);
            return;
        }
        // The manager is not tested again, since Menu finds a box only when there is one. The box
        // goes on the stack before it is told the error.
        MenuManager::s_instance->PushMenu(box, MenuManager::kAllMovies);
        box->DisplayError(code);
    };
    manager.showMessageMP = [](int code) { MenuBase::ShowErrorBox(code); };
    manager.menuCommand = [](char const* command) {
        MenuManager* menus = MenuManager::s_instance;
        // The command goes to whichever menu is on top of the current movie when the call arrives,
        // and is dropped if there is none.
        if (MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr)
            top->OnFSCommand(command, "");
    };
    // The device's profile remembers the account (its name and country) for the hub offline.
    manager.onlineIdentity = [&settings](int32_t country, char const* name) {
        if (PlayerProfileLocal* local = settings.GetPlayerProfileLocal())
            local->SetOnlineIdentity(country, name);
    };
    manager.friendNames = [&online] {
        std::vector<std::string> names;
        // Friends whose name is null are skipped, so the list can be shorter than GetFriendsCount
        // and its positions are not friend indices.
        if (online::VNQuorixUserFriendXp* friends = online.Manager().FriendComponent())
            for (int i = 0; i < friends->GetFriendsCount(); ++i)
                if (char const* name = friends->GetName(i))
                    names.emplace_back(name);
        return names;
    };
    manager.matchSettingsText = [&settings] {
        // Zeroed first, so the result is an empty string if nothing is written. The size passed
        // along limits the text to this buffer.
        char text[64] = {};
        settings.GetMatchSettings().WriteToGameParam(text, sizeof text);
        return std::string(text);
    };
    manager.matchRunning = [] { return GameplayState::s_instance && GameplayState::s_instance->HasWorldSynchronizer(); };
    // The lobby's push with the match host's address opens the online link: the room's
    // master hosts there, the others join it.
    manager.startNetCommunication = [](char const* address, int port, bool host) {
        // The cast keeps the low 16 bits, so the port has to be within 0 to 65535; 65536 would
        // arrive as 0.
        if (Application* app = Application::s_instance)
            app->StartNetCommunication(Application::kConnectionOnline, host, address, static_cast<unsigned short>(port));
    };
    manager.hostWithClients = [] {
        Application* app = Application::s_instance;
        CWlanIPhone* link = app ? app->GetComms() : nullptr;
        return link && link->m_host && link->CountNumDevices() > 0;
    };
    manager.minimumVersion = [](int32_t number) { Application::s_minimumVersion = number; };
    manager.scoreUploadFailed = [] {
        // The failure can be reported when the match is already over; without a synchronizer it is
        // dropped.
        auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
        if (WorldSynchronizer* sync = gameplay ? gameplay->GetWorldSynchronizer() : nullptr)
            sync->ScoreUploadFailure();
    };

    // A match's scores go up while logged in.
    WorldSynchronizer::s_uploadOnlineScore = [](bool matchEnded, bool withStatistics, bool onlineLink) {
        // Either of the first two flags is enough: a call with false and true still passes true
        // on. The hook is a static of the class and captures nothing, so it finds the services at
        // the time of the call.
        if (OnlineServices* services = OnlineServices::s_instance)
            services->SendMatchScore(matchEnded || withStatistics, onlineLink);
    };
    WorldSynchronizer::s_uploadProfilePart = [](int partKey) {
        if (OnlineServices* services = OnlineServices::s_instance)
            services->SendProfilePart(partKey);
    };
    manager.kickOutPlayer = [](std::string const& name) {
        if (GameplayState::s_instance)
            GameplayState::s_instance->KickOutPlayerMP(name.c_str());
    };
    manager.hostChanged = [](bool thisPlayerHosts, char const* hostName) {
        auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
        if (GameplayHud* hud = gameplay ? gameplay->GetHud() : nullptr)
            hud->ShowHostMessage(thisPlayerHosts, hostName);
    };
    manager.refreshLobby = [] {
        MenuBase* lobby = Menu("menu_matchLobby");
        // A hidden lobby is left alone; only a visible one has its movie method called.
        if (lobby && lobby->IsVisible())
            lobby->getCharacter().invokeMethod("RefreshMatchLobby", nullptr, 0);
    };

    OnlineServiceHosts::Hooks& hosts = online.Hosts().GetHooks();
    // Takes the callback as it stands now, so this must come after matchRunning is set above.
    // Replacing that one later would not change the hosts' hook.
    hosts.hasWorldSynchronizer = manager.matchRunning;
    // The store pointer is captured as given to Connect, null included, so the test is made on
    // each call.
    hosts.unlockFreeItems = [store] {
        if (store)
            store->UnlockFreeItems();
    };
    hosts.invokeMenu = [](char const* name, char const* method, char const* arg) {
        MenuBase* menu = Menu(name);
        if (!menu || !method)
            return;
        vecta::ASValue value(arg ? arg : "");
        // A null arg calls the method with no argument at all, while an empty string is passed as
        // one empty argument.
        menu->getCharacter().invokeMethod(method, arg ? &value : nullptr, arg ? 1 : 0);
    };
    hosts.menuCommand = [](char const* name, char const* command, char const* arg) {
        if (MenuBase* menu = Menu(name))
            menu->OnFSCommand(command, arg ? arg : "");
    };
    hosts.getString = [](int id) { return Text(id); };
    // The driver is looked up on each call. Without one LoadAvatarTexture returns null, and the
    // hook's caller has to expect that.
    hosts.loadTexture = [](char const* name, unsigned char const* bytes, int size, Texture const& mask) {
        return LoadAvatarTexture(Driver(), name, bytes, size, mask);
    };
    hosts.defaultTexture = [] { return DefaultAvatarTexture(Driver()); };
    // The current menu's root, or the character at the path under it.
    hosts.notifyMenu = [](char const* path, char const* method, char const* name) {
        MenuManager* menus = MenuManager::s_instance;
        MenuManager::MenuInfo* info = menus ? menus->GetMenuInfo(MenuManager::kCurrentMovie) : nullptr;
        // The method must be named, but path and name may be null: a null path means the root, a
        // null name becomes an empty argument.
        if (!info || !info->m_zirazuZI || !method || !*method)
            return;
        vecta::RuzoDA& player = *info->m_zirazuZI;
        vecta::RuzoDA::State* state = player.getCurrentState();
        if (!state)
            return;
        vecta::CharacterHandle target = state->getCharacter();
        // The search starts from the root taken above. A path that leads nowhere gives an invalid
        // handle, and the call ends without an error.
        if (path && *path)
            target = player.find(path, target);
        if (!target.isValid())
            return;
        vecta::ASValue value(name ? name : "");
        // One argument is always passed here, unlike invokeMenu, which leaves it out when null.
        target.invokeMethod(method, &value, 1);
    };
    hosts.setCachedAvatar = [&settings](char const* data) {
        if (PlayerProfileLocal* local = settings.GetPlayerProfileLocal()) {
            // The settings are saved at once, so the picture is kept from this moment. Without a
            // local profile nothing is stored or saved.
            local->SetOnlineAvatarData(data);
            settings.SaveSettings();
        }
    };
    // The default picture exists only now that the textures can be made.
    online.Avatars().Init();
}
