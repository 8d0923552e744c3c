// The application's small services: resource paths, the device language, the web portal
// link, match auto-start data and fixed platform answers.
#include "App/Application.h"

#include "Core/Sys.h"
#include "Data/FileSystemVnf.h"
#include "Data/ResourcePath.h"
#include "Data/StringMgr.h"
#include "InGame/Gameplay.h"

#include "vnf/app/App.h"

#include <cstdlib>
#include <cstring>

char const* Application::GetResourcePath(char const* name, bool)
{
    return resources::GetResourcePath(name);
}

char const* Application::GetResourcePath(int id, bool)
{
    return resources::GetResourcePath(id);
}

bool Application::IsSoftObfuscatedRes(char const* name)
{
    return resources::IsSoftObfuscatedRes(name);
}

// Only the first two letters count, so "fr_CA" gives LANGUAGE_FR and "pt_PT" gives LANGUAGE_BR. A
// null, shorter or unlisted code ends in English.
TypeLanguage Application::LanguageFromCode(char const* code)
{
    static constexpr struct {
        char const* code;
        TypeLanguage language;
    } kCodes[] = {{"en", LANGUAGE_EN}, {"fr", LANGUAGE_FR}, {"de", LANGUAGE_DE},
                  {"es", LANGUAGE_SP}, {"it", LANGUAGE_IT}, {"ja", LANGUAGE_JP},
                  {"ko", LANGUAGE_KO}, {"zh", LANGUAGE_CN}, {"pt", LANGUAGE_BR}};
    // Russian is never chosen from the platform's language.
    for (auto const& c : kCodes)
        if (code && std::strncmp(code, c.code, 2) == 0)
            return c.language;
    return LANGUAGE_EN;
}

// The buffer starts zeroed and its last byte is set to zero again after the call, so at most nine
// characters are read as the code.
std::string Application::ReadDeviceLanguageCode() const
{
    char code[10] = {};
    vnf::GetDeviceLanguage(code);
    code[sizeof code - 1] = '\0';
    return code;
}

TypeLanguage Application::GetDeviceLanguage()
{
    return s_instance ? LanguageFromCode(s_instance->ReadDeviceLanguageCode().c_str()) : LANGUAGE_EN;
}

void Application::SettingsLink::OnLanguageChosen(int language)
{
    if (!Running() || language < 0 || language >= LANGUAGE_COUNT)
        return;
    // A language the data has no table for keeps the texts already in use.
    int const before = m_app.GetStringMgr()->getCurrentLanguage();
    // The previous language is loaded again only when the new one fails, and its number is
    // range-checked before the cast.
    if (!m_app.LoadLanguage(TypeLanguage(language)) && before >= 0 && before < LANGUAGE_COUNT)
        m_app.LoadLanguage(TypeLanguage(before));
}

void Application::SettingsLink::OnShowDebugInfoChosen(bool on)
{
    if (Running())
        m_app.SetShowDebugInfo(on);
}

// An empty optional means the application is not running, which callers can tell apart from a
// plain false.
std::optional<bool> Application::SettingsLink::ShowsDebugInfo() const
{
    return Running() ? std::optional<bool>(m_app.IsShowDebugInfo()) : std::nullopt;
}

std::optional<int> Application::SettingsLink::DeviceLanguage() const
{
    return Running() ? std::optional<int>(GetDeviceLanguage()) : std::nullopt;
}

// An empty saves path is treated like a missing file system: no folder is reported.
std::optional<std::string> Application::SettingsLink::SaveFolder() const
{
    FileSystemVnf const* files = m_app.GetFileSystem();
    if (!Running() || !files || !files->SavesPath()[0])
        return std::nullopt;
    return std::string(files->SavesPath());
}

std::optional<DeviceProfile const*> Application::SettingsLink::RunningDeviceProfile() const
{
    return Running() ? std::optional<DeviceProfile const*>(&m_app.GetDeviceProfile()) : std::nullopt;
}


// The table is indexed by the TypeLanguage value, so its order must follow that enum: index 1
// yields "lg=FR". A language out of range gives an empty string.
std::string Application::GoToVNLive()
{
    static char const* const kCodes[LANGUAGE_COUNT] = {"EN", "FR", "DE", "IT", "ES", "JA", "KO", "CN", "BR", "EN"};
    int const language = m_stringMgr->getCurrentLanguage();
    if (language < 0 || language >= LANGUAGE_COUNT)
        return {};
    // Only fixed parts and the language code: nothing from outside reaches the address.
    std::string const url = std::string("/vnliveweb/index/index?lg=") + kCodes[language] + "&VGI=60412";
    sys::println("web portal: %s", url.c_str());
    return url;
}

// s_roomName owns a strdup copy, hence the free before each replacement; a null name just clears
// it.
void Application::SetRoomName(char const* name)
{
    std::free(s_roomName);
    s_roomName = name ? strdup(name) : nullptr;
}

// The room and flags are stored before QuitToMenu, so they are already in place when a running
// level is asked to leave.
void Application::StartAutoStartGame(bool host, char const* room)
{
    SetRoomName(room);
    s_autoStartGame = true;
    s_autoStartGameHost = host;
    if (Gameplay::s_instance)
        Gameplay::s_instance->QuitToMenu();
}

// Kind 1 hosts; any other value starts as a non-host.
void autoStartGame(int kind, char const* room)
{
    Application::StartAutoStartGame(kind == 1, room);
}

// Only the flags are reset; the room name stays until the next SetRoomName.
void Application::StopAutoStartGame()
{
    s_autoStartGame = false;
    s_autoStartGameHost = false;
}

// Types 0 to 3 map to the single bits 1, 2, 4 and 8; types 4 and 5 and anything out of range give
// 0.
int Application::ConvertVNFOrientationEventTypeToVNFOriention(int type)
{
    static constexpr int kOrientations[] = {1, 2, 4, 8, 0, 0};
    return type >= 0 && type < 6 ? kOrientations[type] : 0;
}
