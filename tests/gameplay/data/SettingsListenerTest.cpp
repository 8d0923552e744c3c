/*
 * Checks the traffic between the settings and their listeners in both directions. Announcements go
 * out to each living listener, while a question goes through them until one has an answer, and the
 * settings fall back on their own value when none has. A Recorder takes part from its construction
 * to its destruction, so the scopes in these tests decide who hears and who answers. The last test
 * follows the volume sliders to the sound manager, which is found through
 * SoundManager::s_instance.
 */
#include "gameplay/data/SettingsFixture.h"

#include "Data/Language.h"
#include "Data/SettingsListener.h"

#include "vnf/app/App.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;
using gametest::SettingsFixture;

// Writes down every announcement as a line and gives the answers it is handed.
class Recorder : public SettingsListener {
public:
    void OnLanguageChosen(int language) override { heard.push_back("language " + std::to_string(language)); }
    void OnVolumeChanged(Slider slider, float volume, bool atOnce) override
    {
        // Adding 0.5 before the cast rounds to the nearest percent, so a product that lands just
        // below 47 still prints as 47 instead of being cut to 46.
        heard.push_back(std::string(slider == Slider::Music ? "music " : "effects ") +
                        std::to_string(static_cast<int>(volume * 100.0f + 0.5f)) + (atOnce ? " at once" : " faded"));
    }
    void OnShowDebugInfoChosen(bool on) override { heard.push_back(on ? "debug on" : "debug off"); }
    std::optional<bool> ShowsDebugInfo() const override { return debugInfo; }
    std::optional<bool> IsMatchRunning() const override { return match; }
    std::optional<int> DeviceLanguage() const override { return device; }
    std::optional<std::string> SaveFolder() const override { return folder; }

    std::vector<std::string> heard;
    std::optional<bool> debugInfo;
    std::optional<bool> match;
    std::optional<int> device;
    std::optional<std::string> folder;
};

TEST(SettingsListener, AnnouncementsReachTheListenersOfTheMomentAndAQuestionTakesTheFirstAnswer)
{
    Recorder first;
    // Held in an optional so that reset() can destroy this listener in the middle of the test
    // while the first lives on.
    std::optional<Recorder> second(std::in_place);
    SettingsListener::ForEach([](SettingsListener& l) { l.OnLanguageChosen(3); });
    EXPECT_EQ(first.heard, std::vector<std::string>{"language 3"});
    EXPECT_EQ(second->heard, std::vector<std::string>{"language 3"});

    // An empty optional means "no answer" and passes the question on; the value 2 set below on the
    // first listener then hides the second's 5.
    auto device = [] { return SettingsListener::Ask<int>([](SettingsListener const& l) { return l.DeviceLanguage(); }); };
    EXPECT_EQ(device(), std::nullopt);
    second->device = 5;
    EXPECT_EQ(device(), 5) << "the first listener has no answer: the second's counts";
    first.device = 2;
    EXPECT_EQ(device(), 2);

    second.reset();
    first.device.reset();
    SettingsListener::ForEach([](SettingsListener& l) { l.OnShowDebugInfoChosen(true); });
    EXPECT_EQ(first.heard, (std::vector<std::string>{"language 3", "debug on"}));
    EXPECT_EQ(device(), std::nullopt) << "a listener gone answers nothing";
}

class GameSettingsListening : public SettingsFixture {};

// What a change of the settings announces, in order.
struct AnnouncedCase {
    char const* name;
    std::function<void(GameSettings&)> change;
    std::vector<std::string> heard;
};

TEST_F(GameSettingsListening, EachChangeOfAnAppliedOptionIsAnnounced)
{
    gd::SaveGameValues saved;
    saved.language = 2;
    saved.sfxVolume = 31;
    saved.musicVolume = 47;
    saved.deviceText = GameSettings::kDeviceText;
    AnnouncedCase const cases[] = {
        {"effects slider", [](GameSettings& s) { s.SetSfxVolume(0.25f); }, {"effects 25 at once"}},
        {"music slider", [](GameSettings& s) { s.SetMusicVolume(0.5f); }, {"music 50 at once"}},
        {"debug line", [](GameSettings& s) { s.SetShowDebugInfo(true); }, {"debug on"}},
        {"a toggle the program reads where it needs it", [](GameSettings& s) { s.ToggleRadar(); }, {}},
        {"a saved game", [this, saved](GameSettings& s) {
             // The save has to be on disk before LoadSettings runs. Loaded volumes are announced
             // as faded, while the slider cases above expect "at once".
             WriteSave(gd::SaveGameFile(saved, 68));
             ASSERT_TRUE(s.LoadSettings());
         }, {"language 2", "effects 31 faded", "music 47 faded"}},
        {"no saved game: the device's language", [](GameSettings& s) { EXPECT_FALSE(s.LoadSettings()); }, {"language 0"}},
    };
    for (AnnouncedCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's folder. Without this removal the last case would find the
        // save written by the one before it, and its expected failure to load would not happen.
        std::remove(SaveFile().c_str());
        GameSettings settings(SaveFolder());
        // Created after the settings, so the recorder hears what the change announces and nothing
        // from their construction.
        Recorder recorder;
        c.change(settings);
        EXPECT_EQ(recorder.heard, c.heard);
    }
}

TEST_F(GameSettingsListening, WhatTheSettingsAskTheListenersAnswer)
{
    GameSettings settings(SaveFolder());
    settings.m_godMode = true;
    {
        Recorder recorder;
        // The recorder is present but all its answers are still empty, so the settings' own values
        // count: debug info off, god mode as set above, and the program's save path.
        EXPECT_FALSE(settings.IsShowDebugInfo());
        EXPECT_TRUE(settings.IsInGodMode());
        EXPECT_EQ(GameSettings::DefaultSaveFolder(), std::string(vnf::m_savePath));

        recorder.debugInfo = true;
        recorder.match = true;
        recorder.folder = "/somewhere/saves/";
        EXPECT_TRUE(settings.IsShowDebugInfo());
        EXPECT_FALSE(settings.IsInGodMode()) << "no god mode in a match";
        EXPECT_EQ(GameSettings::DefaultSaveFolder(), "/somewhere/saves/");
        EXPECT_EQ(GameSettings().GetSaveFolder(), "/somewhere/saves/");
        recorder.folder = "";
        EXPECT_EQ(GameSettings::DefaultSaveFolder(), std::string(vnf::m_savePath)) << "an empty folder is none";

        recorder.device = LANGUAGE_IT;
        // No save was written, so the load reports false, yet it still sets the language, here the
        // one the listener names as the device's.
        EXPECT_FALSE(settings.LoadSettings());
        EXPECT_EQ(settings.m_language, LANGUAGE_IT);
    }
    EXPECT_TRUE(settings.IsInGodMode()) << "the listener went with its answer";
}

TEST_F(GameSettingsListening, TheSlidersReachOnlyTheSoundManagerTheGamePlaysThrough)
{
    GameSettings settings(SaveFolder());
    {
        // The constructor of RecordingSound points s_instance at the new object, which takes the
        // place of the fixture's mSound.
        gametest::RecordingSound other;  // now the one the game plays through
        settings.SetSfxVolume(0.3f);
        ASSERT_EQ(other.volumes.size(), 1u);
        EXPECT_EQ(other.volumes[0].mask, SoundManager::kSFXVolumeSliderMask);
        EXPECT_FLOAT_EQ(other.volumes[0].gain, 0.3f);
        EXPECT_TRUE(other.volumes[0].immediate);
        EXPECT_TRUE(mSound.volumes.empty());
    }
    // The end of the scope destroyed the other manager, but that does not bring mSound back: it
    // has to be put in place by hand below before it receives a volume.
    settings.SetMusicVolume(0.6f);
    EXPECT_TRUE(mSound.volumes.empty()) << "without a sound manager in use nothing takes the slider";
    SoundManager::s_instance = &mSound;
    settings.SetMusicVolume(0.6f);
    ASSERT_EQ(mSound.volumes.size(), 1u);
    EXPECT_EQ(mSound.volumes[0].mask, SoundManager::kBGMVolumeSliderMask);
}

} // namespace
