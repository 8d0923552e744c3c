/*
 * Carries the options between GameSettings and the movie's widgets, one small handler for each
 * command name. Find looks a name up in kEntries and returns the handler for the caller to run.
 * Display handlers read the settings and go through ShowOnOff, ShowSlider or ShowButton, toggles
 * call a flip method on the settings, and slider handlers go the other way through ReadSlider. No
 * state is kept here: the settings are fetched on each call, and handlers that need them do
 * nothing while they are null.
 */
#include "Menus/MenuOptionCommands.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include "Data/GameSettings.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

namespace MenuOptionCommands {
namespace {

GameSettings* Settings()
{
    return MenuCommandEnv().GetSettings();
}

// An empty parent handle makes the search start outside any given clip; SetBtnImage and ShowButton
// use that for paths that come from the movie.
vecta::CharacterHandle Under(MenuBase& menu, char const* path, vecta::CharacterHandle const& parent)
{
    return menu.getOwner()->find(path, parent);
}

void ShowOnOff(MenuBase& menu, char const* widget, bool on)
{
    vecta::CharacterHandle c = Under(menu, widget, menu.getCharacter());
    if (!c.isValid())
        return;
    vecta::ASValue isOn = ClipMember::Get(c, "isOn");
    vecta::CharacterHandle onOff = Under(menu, "onOff", c);
    // Everything is checked before the first write, so the "isOn" value and the visible frame
    // change together or not at all.
    if (!onOff.isValid() || !isOn.isBool())
        return;
    ClipMember::Set(c, "isOn", vecta::ASValue(on));
    onOff.gotoAndStop(on ? "On" : "Off");
}

vecta::CharacterHandle SliderBar(MenuBase& menu, char const* slider)
{
    vecta::CharacterHandle s = Under(menu, slider, menu.getCharacter());
    // A missing slider gives an empty handle; searching on with it as parent would no longer be
    // tied to this slider.
    return s.isValid() ? Under(menu, "sliderBar", s) : vecta::CharacterHandle();
}

void ShowSlider(MenuBase& menu, char const* slider, int hundredths)
{
    vecta::CharacterHandle bar = SliderBar(menu, slider);
    double current = 0;
    // The old value is read only to learn that it is a number and is then dropped. The option
    // counts in hundredths, so 75 is shown as 0.75.
    if (ClipMember::GetNumber(bar, "ajustBarValue", current))
        ClipMember::Set(bar, "ajustBarValue", vecta::ASValue(static_cast<double>(static_cast<float>(hundredths) / 100.0f)));
}

// The setter gets the bar's fraction as it stands, 0.75 for a bar at three quarters, while
// ShowSlider takes 75 for the same position. Scaling is therefore left to the setter, and scaling
// here too would apply it twice.
template <void (GameSettings::*Setter)(float)>
void ReadSlider(MenuBase& menu, char const* slider)
{
    vecta::ASValue value = ClipMember::Get(SliderBar(menu, slider), "ajustBarValue");
    if (value.isNumber() && Settings())
        (Settings()->*Setter)(static_cast<float>(value.toNumber()));
}

// These frames are lower case, "on" and "off", unlike the "On" and "Off" of ShowOnOff, so the two
// helpers can't be swapped.
void ShowButton(MenuBase& menu, char const* path, bool on)
{
    vecta::CharacterHandle b = Under(menu, path, vecta::CharacterHandle());
    if (b.isValid())
        Under(menu, "txtbox", b).gotoAndStop(on ? "on" : "off");
}

// Only the option changes. The widget on screen is not redrawn from here.
template <void (GameSettings::*Flip)()>
void Toggle(MenuBase&, char const*)
{
    if (GameSettings* s = Settings())
        (s->*Flip)();
}

// The option is fixed by the table entry, and the command's argument is the path of the button
// that shows it.
template <bool GameSettings::*Option>
void Button(MenuBase& menu, char const* argument)
{
    if (GameSettings* s = Settings())
        ShowButton(menu, argument, s->*Option);
}

void SetGyroscopicAvailable(MenuBase& menu, char const*)
{
    bool const gyro = MenuCommandEnv().HasGyroscope();
    // One answer is stored under four names, set on whichever menu sent the command.
    for (char const* name : {"isGyroAvailable", "isGyroscopeAndroid", "isGyroscopeAndroidIGM", "isGyroscopeAndroidMulti"})
        ClipMember::Set(menu.getCharacter(), name, vecta::ASValue(gyro));
}

void InitializeGyroscope(MenuBase&, char const* argument)
{
    GameSettings* s = Settings();
    if (!s || !MenuCommandEnv().HasGyroscope())
        return;
    bool const wanted = std::strcmp(argument, "0") != 0;
    // The settings offer a flip here, so it is called only when the wanted state differs: "1" with
    // aiming already on changes nothing. Every text except "0" asks for on, the empty one
    // included.
    if (wanted != s->m_gyroAiming)
        s->ToggleGyroscopicAiming();
}

// The argument is a clip path and a frame label parted by the first '|': "hud.fire|pressed" sends
// the clip "hud.fire" to the frame "pressed". Without a bar nothing happens.
void SetBtnImage(MenuBase& menu, char const* argument)
{
    char const* bar = std::strchr(argument, '|');
    if (!bar)
        return;
    std::string path(argument, static_cast<std::size_t>(bar - argument));
    // Paths are at most 63 characters; a longer one names no clip.
    if (path.size() > 63)
        return;
    Under(menu, path.c_str(), vecta::CharacterHandle()).gotoAndStop(bar + 1);
}

void SwitchControl(MenuBase&, char const* argument)
{
    // The movie counts schemes from 1 and the settings from 0, so "2" stores 1. SetControlsDisplay
    // adds the 1 back.
    if (GameSettings* s = Settings())
        s->UpdateSavedControlScheme(std::atoi(argument) - 1);
}

void CustomizeInterface(MenuBase&, char const*)
{
    MenuCommandEnv().ToggleHudCustomMode();
}

void ResetInterface(MenuBase& menu, char const*)
{
    menu.getOwner()->resetFocus(0);
    MenuCommandEnv().ResetHudPositions();
}

void InterfaceSaved(MenuBase& menu, char const*)
{
    // Goes through the menu's command path to toggle the layout mode, then stores the positions.
    // The null argument is fine because CustomizeInterface ignores it.
    menu.OnFSCommand("CustomizeInterface", nullptr);
    MenuCommandEnv().SaveHudPositions();
}

void SetGyroWidgets(MenuBase& menu)
{
    GameSettings* s = Settings();
    bool const gyro = MenuCommandEnv().HasGyroscope();
    ClipMember::Set(menu.getCharacter(), "isGyroscopic", vecta::ASValue(gyro));
    // Without a gyroscope the widget shows off even if the saved option is on; the option itself
    // is kept. Missing settings show off as well.
    ShowOnOff(menu, "OnOffGyroscopeAim", s && s->m_gyroAiming && gyro);
}

void SetControlsDisplay(MenuBase& menu, char const*)
{
    GameSettings* s = Settings();
    if (!s)
        return;
    vecta::CharacterHandle schemes = Under(menu, "controlsSchemesMenu", menu.getCharacter());
    double current = 0;
    if (schemes.isValid() && ClipMember::GetNumber(schemes, "currentPos", current)) {
        // Scheme 0 becomes position 1 and the frame "Pos1". The label has room for every int: at
        // most 3 letters, 11 characters and the end mark, 15 of 16 bytes.
        int const position = s->m_controlScheme + 1;
        ClipMember::Set(schemes, "currentPos", vecta::ASValue(position));
        char label[16];
        std::snprintf(label, sizeof label, "Pos%i", position);
        Under(menu, "mc_content", schemes).gotoAndStop(label);
    }
    ShowOnOff(menu, "InvertAxisOption", s->m_invertedYAxis);
    ShowSlider(menu, "sensitivitySlider", s->m_cameraSpeed);
    SetGyroWidgets(menu);
}

void SetGyroscopeDisplay(MenuBase& menu, char const*)
{
    if (GameSettings* s = Settings())
        ShowSlider(menu, "gyroSensitivitySlider", s->m_gyroCameraSpeed);
    // Stands outside the settings test, so the gyroscope widgets are set even when there are no
    // settings.
    SetGyroWidgets(menu);
}

void StartGyroscopicCalibration(MenuBase& menu, char const*)
{
    ClipMember::Set(menu.getCharacter(), "isCalibrating", vecta::ASValue(false));
}

void ResetGyroscopicCalibration(MenuBase&, char const*) {}

void SetAdvancedDisplay(MenuBase& menu, char const*)
{
    GameSettings* s = Settings();
    if (!s)
        return;
    // Pairs each widget with the option it shows. The names don't always agree: "OnOffCrossair"
    // shows m_hitMark and "OnOffBlood" shows m_dismemberment.
    struct {
        char const* widget;
        bool value;
    } const widgets[] = {
        {"OnOffAimAssist", s->m_autoAim},     {"OnOffObjArrow", s->m_objectiveArrow},
        {"OnOffCrossair", s->m_hitMark},      {"OnOffAutoGrenade", s->m_autoAimGrenade},
        {"OnOffBlood", s->m_dismemberment},   {"OnOffMuteKillSounds", s->m_muteKillSignAudio},
        {"OnOffRadar", s->m_radar},           {"OnOffLefty", s->m_leftHanded},
        {"OnOffHints", s->m_hints},           {"OnOffResetCamera", s->m_camRecenter},
    };
    for (auto const& w : widgets)
        ShowOnOff(menu, w.widget, w.value);
}

void SetSoundsDisplay(MenuBase& menu, char const*)
{
    if (GameSettings* s = Settings()) {
        ShowSlider(menu, "sliderMusic", s->m_musicVolume);
        ShowSlider(menu, "sliderSounds", s->m_sfxVolume);
    }
}

// Reads the same clip that SetSoundsDisplay fills, so a renamed slider must be changed in both.
void AdjustMusicVolume(MenuBase& menu, char const*)
{
    ReadSlider<&GameSettings::SetMusicVolume>(menu, "sliderMusic");
}

void AdjustSoundsVolume(MenuBase& menu, char const*)
{
    ReadSlider<&GameSettings::SetSfxVolume>(menu, "sliderSounds");
}

void AdjustControlsSensitivity(MenuBase& menu, char const*)
{
    ReadSlider<&GameSettings::SetCameraSpeed>(menu, "sensitivitySlider");
}

void AdjustGyroSensitivity(MenuBase& menu, char const*)
{
    ReadSlider<&GameSettings::SetGyroCameraSpeed>(menu, "gyroSensitivitySlider");
}

struct Entry {
    char const* name;
    Action action;
};

// Names are compared letter by letter, so a spelling such as "ToogleCamRecenter" is part of the
// command and has to stay as the movie sends it.
Entry const kEntries[] = {
    {"SetGyroscopicAvailable", SetGyroscopicAvailable},
    {"InitializeGyroscope", InitializeGyroscope},
    {"SetBtnImage", SetBtnImage},
    {"SwitchControl", SwitchControl},
    {"CustomizeInterface", CustomizeInterface},
    {"ResetInterface", ResetInterface},
    {"InterfaceSaved", InterfaceSaved},
    {"ToggleInvertYAxis", Toggle<&GameSettings::ToggleInvertedYAxis>},
    {"ToggleAutoAim", Toggle<&GameSettings::ToggleAutoAim>},
    {"ToggleAutoAimGrenade", Toggle<&GameSettings::ToggleAutoAimGrenade>},
    {"ToggleMuteKillSignAudio", Toggle<&GameSettings::ToggleMuteKillSignAudio>},
    {"ToggleBlood", Toggle<&GameSettings::ToggleBloodState>},
    {"ToggleRadar", Toggle<&GameSettings::ToggleRadar>},
    {"ToggleLeftHandedMode", Toggle<&GameSettings::ToggleLeftHandedMode>},
    {"ToggleObjectiveArrow", Toggle<&GameSettings::ToggleObjectiveArrow>},
    {"ToggleHitMark", Toggle<&GameSettings::ToggleHitMark>},
    {"ToggleHints", Toggle<&GameSettings::ToggleHints>},
    {"ToggleGyroscopicAiming", Toggle<&GameSettings::ToggleGyroscopicAiming>},
    {"ToogleCamRecenter", Toggle<&GameSettings::ToogleCamRecenter>},
    {"SetAutoAimButton", Button<&GameSettings::m_autoAim>},
    {"SetObjectiveArrowButton", Button<&GameSettings::m_objectiveArrow>},
    {"SetControlsDisplay", SetControlsDisplay},
    {"SetGyroscopeDisplay", SetGyroscopeDisplay},
    {"StartGyroscopicCalibration", StartGyroscopicCalibration},
    {"ResetGyroscopicCalibration", ResetGyroscopicCalibration},
    {"SetAdvancedDisplay", SetAdvancedDisplay},
    {"SetSoundsDisplay", SetSoundsDisplay},
    {"AdjustMusicVolume", AdjustMusicVolume},
    {"AdjustSoundsVolume", AdjustSoundsVolume},
    {"AdjustControlsSensitivity", AdjustControlsSensitivity},
    {"AdjustGyroSensitivity", AdjustGyroSensitivity},
    {"SetBloodButton", Button<&GameSettings::m_dismemberment>},
    {"SetAutoAimGrenadeButton", Button<&GameSettings::m_autoAimGrenade>},
};

} // namespace

// Searches from the top and returns the first exact match, case included. A null command is never
// passed to strcmp and gives null.
Action Find(char const* command)
{
    for (Entry const& e : kEntries) {
        if (command && std::strcmp(e.name, command) == 0)
            return e.action;
    }
    return nullptr;
}

} // namespace MenuOptionCommands
