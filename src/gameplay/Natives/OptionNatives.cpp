/*
 * Answers the calls that options, music and debug screens make from script: sounds, texts, screen
 * size, device questions, post effects, version notices and developer switches. A native wraps the
 * call in NativeArgs with a signature and does its work only if that tests true; otherwise no
 * result is set. It reaches the game through GetNativeServices and puts any answer back through
 * args. Settings may be absent and are checked for null, and the natives that change them save in
 * the same call.
 */
#include "Natives/OptionNatives.h"

#include <cstdio>
#include <cstring>

#include "Data/GameSettings.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Sound/SoundManager.h"
#include "vecta/script/object/ASObject.h"

namespace {

constexpr int kOptionsSample = 659;
constexpr int kWifiAlertText = 327851;

// Does nothing when there is no sound manager. With loop true the sample goes on until something
// stops it, so NativePlayOptionsSFX pairs its start with a Stop of the same id.
void PlayOnce(int id, bool loop)
{
    if (SoundManager* sounds = GetNativeServices().GetSounds())
        sounds->PlayEx(id, nullptr, loop, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
}

void SaveSettings(GameSettings& settings)
{
    settings.SaveSettings();
}

// A developer switch: what reading it answers and what setting it does.
struct DebugSwitch {
    char const* name;
    // Plain function pointers: the lambdas in kSwitches convert to them because they capture
    // nothing, so a switch gets all it needs from its arguments or GetNativeServices.
    bool (*read)(GameSettings&);
    void (*write)(GameSettings&, bool);
};

// Some switches have no settings field behind them. Dismemberment reads true and VisualDebug false
// whatever is written, as their write does nothing. BloomEffect turns post effect 3 of the
// services on and off and leaves the settings alone, so the save in NativeSetDebug has nothing new
// to store for it.
DebugSwitch const kSwitches[] = {
    {"GodMode", [](GameSettings& s) { return s.IsInGodMode(); }, [](GameSettings& s, bool v) { s.m_godMode = v; }},
    {"Dismemberment", [](GameSettings&) { return true; }, [](GameSettings&, bool) {}},
    {"ShowFps", [](GameSettings& s) { return s.IsShowFPS(); }, [](GameSettings& s, bool v) { s.m_showFps = v; }},
    {"BloomEffect",
     [](GameSettings&) {
         NativeServices& services = GetNativeServices();
         return services.HasPostEffects() && services.IsEffectActive(3);
     },
     [](GameSettings&, bool v) {
         NativeServices& services = GetNativeServices();
         if (!services.HasPostEffects())
             return;
         if (v)
             services.ActivateEffect(3, 0);
         else
             services.DesactivateEffect(3);
     }},
    {"DebugInfo", [](GameSettings& s) { return s.IsShowDebugInfo(); },
     [](GameSettings& s, bool v) { s.SetShowDebugInfo(v); }},
    {"VisualDebug", [](GameSettings&) { return false; }, [](GameSettings&, bool) {}},
    {"Alpha01", [](GameSettings& s) { return s.ShowAlpha01Server(); },
     [](GameSettings& s, bool v) { s.m_alpha01Server = v; }},
    {"UnlockAll", [](GameSettings& s) { return s.m_unlockAll; }, [](GameSettings& s, bool v) { s.m_unlockAll = v; }},
    {"AllLevels", [](GameSettings& s) { return s.m_allLevels; }, [](GameSettings& s, bool v) { s.m_allLevels = v; }},
    {"HUDvisibility", [](GameSettings& s) { return s.IsHUDvisible(); },
     [](GameSettings& s, bool v) { s.m_hudVisible = v; }},
    {"StatsX50", [](GameSettings& s) { return s.m_statsX50; }, [](GameSettings& s, bool v) { s.m_statsX50 = v; }},
};

// Switch names are exact: another letter case is no switch.
DebugSwitch const* FindSwitch(std::string const& name)
{
    for (DebugSwitch const& s : kSwitches) {
        if (name == s.name)
            return &s;
    }
    return nullptr;
}

} // namespace

void NativePlaySound(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (args && args.Int(0) != -1)
        PlayOnce(args.Int(0), false);
}

void NativeStopSound(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    // An id of -1 stands for no sound, as in NativePlaySound, and is kept from the sound manager.
    if (!args || args.Int(0) == -1)
        return;
    if (SoundManager* sounds = GetNativeServices().GetSounds())
        sounds->Stop(args.Int(0), 400);
}

void NativePlayOptionsSFX(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "b");
    if (!args)
        return;
    if (args.Bool(0)) {
        PlayOnce(kOptionsSample, true);
    } else if (SoundManager* sounds = GetNativeServices().GetSounds()) {
        sounds->Stop(kOptionsSample, 250);
    }
}

void NativePlayOptionsMusic(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "b");
    if (args)
        GetNativeServices().SetAmbientMusic(args.Bool(0));
}

void NativePlaySong(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().SetMusicPlayButtonVisible(true);
}

void NativePauseSong(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().SetMusicPlayButtonVisible(false);
}

void NativeGoToNextPlayList(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().ChangeMusicPlaylist(true);
}

void NativeGoToPreviousPlayList(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().ChangeMusicPlaylist(false);
}

void NativeGoToNextSong(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}

void NativeGoToPreviousSong(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}

void NativeExitApp(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
}

void NativeGetString(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (!args)
        return;
    char const* text = GetNativeServices().GetText(args.Int(0));
    args.SetText(MenuManager::FormatUnicodeText(text ? text : "").c_str());
}

// Puts 1.0.0 in for the first %v, cuts the text, then removes the first %r with its neighbours.
// "Version %v %r" becomes "Version 1.0.0 %r" and then "Version 1.0.0", as the blank before the
// marker goes with it. A null text gives an empty one.
std::string ResolveVersionText(char const* text)
{
    // Both steps keep to 511 characters, as the screens' text buffers do.
    constexpr std::size_t kMax = 511;
    std::string first = text ? text : "";
    std::size_t v = first.find("%v");
    if (v != std::string::npos)
        first = first.substr(0, v) + "1.0.0" + first.substr(v + 2);
    // The cut must follow the version, which makes the text longer by three characters. After it
    // the text can only shrink, so the second step needs no cut of its own.
    if (first.size() > kMax)
        first.resize(kMax);
    std::size_t r = first.find("%r");
    if (r != std::string::npos) {
        // At the start of the text there is no character before the marker, and r - 1 would wrap
        // round.
        std::size_t from = r > 0 ? r - 1 : r;
        // The character after the marker goes too if there is one: in "A(%r)B" r is 2, so from is
        // 1 and to is 5, leaving "AB". In "A %r" to stops at 4, the end.
        std::size_t to = r + 2 < first.size() ? r + 3 : r + 2;
        first.erase(from, to - from);
    }
    return first;
}

void NativeGetVersionText(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    if (!args)
        return;
    char const* text = GetNativeServices().GetText(args.Int(0));
    args.SetText(ResolveVersionText(text).c_str());
}

void NativeGetWidth(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().GetScreenWidth());
}

void NativeGetHeight(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().GetScreenHeight());
}

void NativeGetViewPort(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (!args)
        return;
    vecta::ASObject* o = args.NewObject();
    o->setMember("width", vecta::ASValue(static_cast<double>(GetNativeServices().GetScreenWidth())));
    o->setMember("height", vecta::ASValue(static_cast<double>(GetNativeServices().GetScreenHeight())));
    args.SetObject(o);
}

void NativeIsXperiaPlay(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().IsXperiaPlay());
}

void NativeSwapButtons(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().IsSwapButtons());
}

void NativeIsHTCDevice(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().IsHTCDevice());
}

void NativeIsKorean(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(0);
}

void NativeIsAndroid(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetBool(false);
}

void NativeShouldShowAskReview(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetBool(false);
}

void NativeIsMPEnable(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetBool(true);
}

// Keeps the difference of two angles on the short way round: 3.0 against -3.0 gives 6.0, which
// becomes 6.0 - 6.2831855, about -0.283. A single turn is enough when both angles lie within
// -pi..pi, since their difference is then at most two pi; a difference beyond three pi would stay
// out of range.
float WrapGyroAngle(float difference)
{
    double d = difference;
    if (d > 3.141592653589793)
        return difference - 6.2831855f;
    if (d < -3.141592653589793)
        return difference + 6.2831855f;
    return difference;
}

void NativeGetGyro(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "o");
    if (!args)
        return;
    vecta::ASObject* target = args.Object(0);
    float current[3] = {};
    float reference[3] = {};
    // Without angles the script gets false and its object is left as it was.
    if (!GetNativeServices().GetGyroAngles(current, reference)) {
        args.SetBool(false);
        return;
    }
    char const* names[3] = {"Pitch", "Roll", "Yaw"};
    for (int i = 0; target && i < 3; ++i)
        target->setMember(names[i], vecta::ASValue(static_cast<double>(WrapGyroAngle(current[i] - reference[i]))));
    args.SetBool(true);
}

void NativeTestWiFi(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|b");
    if (!args)
        return;
    // The argument is optional, so Has is asked before Bool; a call without it counts as false.
    bool ask = args.Has(0) && args.Bool(0);
    NativeServices& services = GetNativeServices();
    bool on = services.IsWifiEnabled(ask);
    if (!on) {
        char const* text = services.GetText(kWifiAlertText);
        services.ShowAlert("", text ? text : "", "OK");
    }
    args.SetBool(on);
}

void NativeCursor(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "**");
    if (!args)
        return;
    std::string text = args.Text(1);
    // Prints the second argument, at most 51 bytes of it; the first is not used.
    std::printf("%.51s\n", text.c_str());
}

void NativeReleaseUnusedTexture(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().ReleaseUnusedTextures();
}

void NativeNoMoreAskingForReview(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    GameSettings* settings = GetNativeServices().GetSettings();
    if (!args || !settings)
        return;
    settings->m_askForReview = false;
    SaveSettings(*settings);
}

void NativeUpdateAvailable(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    if (!args || !settings)
        return;
    int current = QuorixManager::VersionStrToNumber(services.GetVersion());
    int latest = services.GetRequiredVersion();
    // A reference, so that the assignments below change the settings that get saved and not a
    // local copy.
    int& announced = settings->m_lastNotifiedVersion;
    // Reports a required version once: with current 100, latest 120 and announced 0 this stores
    // 120 and answers true, and the next call finds announced equal to latest and answers false.
    if (current < latest && announced != latest) {
        announced = latest;
        SaveSettings(*settings);
        args.SetBool(true);
        return;
    }
    // A higher latest can get here only when the running version is new enough. It is still
    // recorded: with current 120, latest 120 and announced 100 the answer is false and 120 is
    // stored without a notice.
    if (latest > announced) {
        announced = latest;
        SaveSettings(*settings);
    }
    args.SetBool(false);
}

void NativeAppStoreUpdate(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().GoToAppStore();
}

void NativeSetPostEffectActive(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "b");
    NativeServices& services = GetNativeServices();
    if (!args || !services.HasPostEffectCapability())
        return;
    bool on = args.Bool(0);
    services.SetMenuPostEffect(on);
    // Turning on asks for effect 13 alone, but turning off asks for all effects to stop, not just
    // that one.
    if (on)
        services.ActivateEffect(13, 0);
    else
        services.DesactivateAllEffects();
}

void NativeSetInfraEffectInverted(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    if (!args)
        return;
    std::string mode = args.Text(0);
    NativeServices& services = GetNativeServices();
    // The three words are matched exactly; any other text leaves the effect as it is.
    if (mode == "on")
        services.SetInfraEffectInverted(true);
    else if (mode == "off")
        services.SetInfraEffectInverted(false);
    else if (mode == "toggle")
        services.ToggleInfraEffectInverted();
}

void NativeCloseHints(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().HideHudHint();
}

void NativeIsActiveDebug(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    GameSettings* settings = GetNativeServices().GetSettings();
    if (!args || !settings)
        return;
    // An unknown name sets no result at all rather than false.
    if (DebugSwitch const* s = FindSwitch(args.Text(0)))
        args.SetBool(s->read(*settings));
}

void NativeSetDebug(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "sb");
    GameSettings* settings = GetNativeServices().GetSettings();
    if (!args || !settings)
        return;
    if (DebugSwitch const* s = FindSwitch(args.Text(0)))
        s->write(*settings, args.Bool(1));
    // Reached for unknown names as well, so a call with good arguments saves the settings whether
    // or not a switch changed.
    SaveSettings(*settings);
}
