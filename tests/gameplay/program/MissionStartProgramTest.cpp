// The mission's start as a player sees it in the program's window: while "Three Rooms" loads,
// the briefing picture shows left and right of the loading panel; after Start the intro panel
// comes up over the level with its lines, and goes after its time, not to come back. The picture
// and the soldiers' model come from the data set's archives. Heard from the program's sound
// output, streamed to a file: the briefing's music and voice while it loads, gone after Start.
#include "gameplay/program/ProgramSound.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vntest::missionstart {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using programuse::IntroPanelShown;

int const kStart[4] = {330, 440, 630, 520};

// The picture's two halves beside the panel, at the panel's middle height.
bool BriefingShown(WindowPicture const& s)
{
    int const y = WindowPicture::Y((sample::kLoadingPanel[1] + sample::kLoadingPanel[3]) / 2);
    return CloseColour(s.At(WindowPicture::X(sample::kLoadingPanel[0] / 2), y), sample::kBriefingLeftColour, 12) &&
           CloseColour(s.At(WindowPicture::X((sample::kLoadingPanel[2] + sample::kMenuStageWidth) / 2), y),
                       sample::kBriefingRightColour, 12);
}

// The intro's panel near its four corners, and its lines' text inside.
bool IntroShown(WindowPicture const& s)
{
    int const(&p)[4] = sample::kIntroPanel;
    for (int x : {p[0] + 6, p[2] - 6})
        for (int y : {p[1] + 6, p[3] - 6})
            if (!CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 6))
                return false;
    return s.HasText(p[0] + 20, p[1] + 16, p[2] - 20, p[1] + 60);
}

// The files a data set keeps in its archives, left out of the program's data folder: the
// briefing picture (a texture) in "data/DATA_2", the soldier's and the rifle's models in
// "data/DATA_4". Empty when every one is packed; else what is wrong.
std::string LooseArchivedFiles(std::string const& dataFolder)
{
    namespace fs = std::filesystem;
    std::string wrong;
    for (char const* archive : {"data/DATA_2", "data/DATA_4"})
        if (!fs::exists(fs::path(dataFolder) / archive))
            wrong += std::string(" no ") + archive;
    sample::SampleData const data = sample::MakeSampleData();
    int packed = 0;
    for (auto const& f : data.files) {
        std::string const& dvd = f.resource.dvdName;
        if (!dvd.ends_with(".tga") && !dvd.ends_with("/soldier.lsdb") && !dvd.ends_with("/rifle.lsdb"))
            continue;
        ++packed;
        for (std::string const& name : {vntools::gamedata::StoredName(dvd, f.storage), dvd})
            if (fs::exists(fs::path(dataFolder) / name))
                wrong += " loose " + name;
    }
    if (packed < 3)
        wrong += " only " + std::to_string(packed) + " archived files in the sample";
    return wrong;
}

// Soldiers in view: pixels of their colour.
int SoldierPixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = 0; y < WindowPicture::kHeight; y += 2)
        for (int x = 0; x < WindowPicture::kWidth; x += 2)
            n += CloseColour(s.At(x, y), sample::kSoldierColour, 10) ? 1 : 0;
    return n;
}

TEST(MissionStartProgram, TheBriefingPictureShowsWhileLoadingAndTheIntroShowsForItsTimeAfterStart)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MainMenuShown, MissionListShown)) << "Play did not show the list of missions";
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MissionListShown, [](WindowPicture const& s) { return !MissionListShown(s); }, 120s, 45s))
        << "\"Three Rooms\" did not leave the list of missions";
    // Loading, then loaded: the picture stays around the panel until Start.
    ASSERT_TRUE(window.WaitFor(60s, BriefingShown)) << "the briefing picture did not show\n" << window.ConsoleTail();
    window.Show("briefing-loading");
    // The picture is read from the texture archive: the data folder holds no copy of it.
    EXPECT_EQ(LooseArchivedFiles(window.Root() + "/app/native/data"), "");
    ASSERT_TRUE(window.WaitFor(60s, [](WindowPicture const& s) { return s.HasButton(kStart); }))
        << "the mission did not load\n" << window.ConsoleTail();
    EXPECT_TRUE(BriefingShown(window.Read())) << "the picture went before Start";
    EXPECT_FALSE(IntroPanelShown(window.Read())) << "the intro came before Start";
    window.TapIn(kStart);
    auto const started = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.WaitFor(20s, IntroShown)) << "the intro did not show\n" << window.ConsoleTail();
    window.Show("mission-intro");
    EXPECT_FALSE(BriefingShown(window.Read())) << "the picture stayed over the level";
    EXPECT_FALSE(window.Read().HasButton(kStart));
    // Its second of game time: the program's frames may be slow, so game time lags real time.
    ASSERT_TRUE(window.WaitFor(30s, [](WindowPicture const& s) { return !IntroPanelShown(s); }))
        << "the intro did not go\n" << window.ConsoleTail();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    window.Show("mission-play");
    // The soldiers seen through both doorways (the guard in room b stands behind the wall),
    // their model read from the model archive: some 60 of every fourth pixel.
    EXPECT_GT(SoldierPixels(window.Read()), 30) << "no soldier in view";
    for (int i = 0; i < 6; ++i) {
        window.Run(250ms);
        EXPECT_FALSE(IntroPanelShown(window.Read())) << "the intro came back";
    }
    EXPECT_EQ(window.Stop(), 0);
}

using programsound::Captured;
using programsound::FileTone;
using programsound::kRate;
using programsound::kWindow;
using programsound::SoundFileSamples;

struct Heard {
    double musicHz = 0.0, voiceHz = 0.0;
    bool Music(std::vector<std::int16_t> const& s, std::size_t at) const
    {
        return sampletest::ToneHeard(s, at, kWindow, musicHz, {0.6, 0.75, 1.3, 1.45});
    }
    bool Voice(std::vector<std::int16_t> const& s, std::size_t at) const
    {
        return sampletest::ToneHeard(s, at, kWindow, voiceHz, {0.8, 0.9, 1.1, 1.2});
    }
    // The first window from `from` in which the voice is heard; npos if none.
    std::size_t FirstVoice(std::vector<std::int16_t> const& s, std::size_t from) const
    {
        for (std::size_t at = from; at + kWindow <= s.size() / 2; at += kWindow / 2)
            if (Voice(s, at))
                return at;
        return std::string::npos;
    }
};

// For a failure's message: what was heard from a frame on.
std::string Listened(Heard const& heard, std::vector<std::int16_t> const& s, std::size_t from)
{
    int windows = 0, music = 0, voice = 0;
    for (std::size_t at = from; at + kWindow <= s.size() / 2; at += kWindow / 2, ++windows) {
        music += heard.Music(s, at) ? 1 : 0;
        voice += heard.Voice(s, at) ? 1 : 0;
    }
    return std::to_string(s.size() / 2 - std::min(from, s.size() / 2)) + " frames from " + std::to_string(from) + ": music in " +
           std::to_string(music) + " of " + std::to_string(windows) + " windows, voice in " + std::to_string(voice) + " (" +
           std::to_string(heard.musicHz) + " Hz, " + std::to_string(heard.voiceHz) + " Hz)";
}

TEST(MissionStartProgram, TheBriefingsMusicAndVoiceAreHeardWhileLoadingAndStopWhenPlayStarts)
{
    // The tones the test listens for are the sample's sound files' own.
    Heard heard;
    heard.musicHz = FileTone("data/sounds/briefing_music.wav");
    heard.voiceHz = FileTone("data/sounds/briefing_voice.wav");
    ASSERT_GT(heard.musicHz, 0.0);
    ASSERT_GT(heard.voiceHz, 0.0);
    ASSERT_GT(std::abs(heard.musicHz / heard.voiceHz - 1.0), 0.3) << "the test tells the two apart";
    std::size_t const voiceFrames = SoundFileSamples("data/sounds/briefing_voice.wav").size() * kRate / sample::kSoundRate;

    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    std::string const capture = window.Root() + "/sound.raw";
    ASSERT_TRUE(window.Open(VN_PROGRAM, {{"VN_SOUND_CAPTURE", capture}})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MainMenuShown, MissionListShown)) << "Play did not show the list of missions";
    window.Run(1500ms);
    std::size_t const inMenu = Captured(capture).size() / 2;
    EXPECT_GT(inMenu, kRate) << "the program's sound goes to the file at the device's pace";
    // "Three Rooms" tapped, and the program then run in short slices, held while this test
    // listens, until the loading screen's music is heard: however late this test is to listen
    // on a loaded machine, the program has gone no further into its load than the music.
    std::size_t music = std::string::npos, scanned = Captured(capture).size() / 2;
    using Clock = std::chrono::steady_clock;
    Clock::time_point tappedAt{}, musicSeenAt{};
    for (auto const until = Clock::now() + 120s; music == std::string::npos && Clock::now() < until;) {
        if (MissionListShown(window.Read()) && (tappedAt == Clock::time_point{} || Clock::now() > tappedAt + 45s)) {
            window.TapIn(kPlayButton);
            tappedAt = Clock::now();
        }
        window.Run(30ms);
        window.Program()->Signal(SIGSTOP);
        std::vector<std::int16_t> const s = Captured(capture);
        for (; music == std::string::npos && scanned + kWindow <= s.size() / 2; scanned += kWindow / 2)
            if (heard.Music(s, scanned)) {
                music = scanned;
                musicSeenAt = Clock::now();
            }
        if (music == std::string::npos)
            window.Program()->Signal(SIGCONT);
    }
    if (music == std::string::npos)
        window.Program()->Signal(SIGCONT);
    ASSERT_NE(music, std::string::npos) << "no briefing music\n" << window.ConsoleTail();
    // The voice waits until the loading screen has been up 1.5 s, and the sample's level loads
    // quicker than that here: the program is held a while in its load, as a slow machine's
    // frame would take it.
    std::size_t const held = Captured(capture).size() / 2;
    std::this_thread::sleep_for(1700ms);
    window.Program()->Signal(SIGCONT);
    // Start as soon as the voice is heard and the level is loaded, while the voice still has
    // most of its length to play.
    std::size_t voice = std::string::npos;
    ASSERT_TRUE(window.WaitFor(60s, [&](WindowPicture const& s) {
        if (voice == std::string::npos)
            voice = heard.FirstVoice(Captured(capture), music);
        return voice != std::string::npos && s.HasButton(kStart);
    })) << "no voice or no Start: voice " << (voice != std::string::npos) << "; " << Listened(heard, Captured(capture), music)
        << "\n" << window.ConsoleTail();
    std::size_t const tapped = Captured(capture).size() / 2;
    window.TapIn(kStart);
    ASSERT_TRUE(window.WaitFor(20s, IntroShown)) << "the intro did not show\n" << window.ConsoleTail();
    std::size_t const intro = Captured(capture).size() / 2;
    // Two seconds of play heard: on a loaded machine the output may write slower than the clock.
    window.Run(2000ms);
    for (auto const until = std::chrono::steady_clock::now() + 30s;
         Captured(capture).size() / 2 < intro + 2 * kRate && std::chrono::steady_clock::now() < until;)
        window.Run(100ms);
    std::vector<std::int16_t> const s = Captured(capture);
    EXPECT_EQ(window.Stop(), 0);

    // Nothing of the briefing in the menus before it.
    int menuBriefing = 0;
    for (std::size_t at = kRate / 2; at + kWindow <= inMenu; at += kWindow / 2)
        menuBriefing += heard.Music(s, at) || heard.Voice(s, at) ? 1 : 0;
    EXPECT_EQ(menuBriefing, 0) << "the briefing heard in the menus";
    // The music from the loading screen up to Start, in nearly every window.
    std::size_t windows = 0, musicWindows = 0;
    for (std::size_t at = music; at + kWindow <= tapped; at += kWindow / 2, ++windows)
        musicWindows += heard.Music(s, at) ? 1 : 0;
    EXPECT_GT(windows, 0u);
    EXPECT_GE(musicWindows, windows * 9 / 10) << "the briefing's music while the level loads";
    // The voice not in the loading screen's first moments: after the hold, or, where the loaded
    // machine kept this test from holding the program before the screen's 1.5 s had passed,
    // 1.5 s after the music began. Told apart only when the music was heard within 1.5 s of the
    // tap: the screen's time counts from when the tap made it, and on a loaded machine its first
    // frame, which starts the music, may come after that time, the voice with it.
    ASSERT_NE(voice, std::string::npos);
    std::size_t musicBegan = music;
    for (std::size_t at = 0; at + kWindow <= music; at += kWindow / 2)
        if (heard.Music(s, at)) {
            musicBegan = at;
            break;
        }
    if (musicSeenAt - tappedAt < 1500ms) {
        EXPECT_GE(voice + 2 * kWindow, std::min(held, musicBegan + kRate * 3 / 2))
            << "the voice came before the loading screen had been up a while (voice at " << voice << ", held at " << held
            << ", the music from " << musicBegan << ")";
    } else {
        std::printf("the music was heard %lld ms after the tap: the voice's wait is not told apart\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(musicSeenAt - tappedAt).count()));
    }
    // After Start nothing of the briefing: the music gone after its half-second fade.
    std::size_t const quiet = intro + kRate * 7 / 10;
    ASSERT_LE(quiet + kRate, s.size() / 2);
    int after = 0;
    for (std::size_t at = quiet; at + kWindow <= s.size() / 2; at += kWindow / 2)
        after += heard.Music(s, at) || heard.Voice(s, at) ? 1 : 0;
    EXPECT_EQ(after, 0) << "the briefing heard after play began";
    // The voice cut off at Start, well before its end: told apart only when play began early
    // enough in it (a loaded machine may take the rest of its length to finish the load, or to
    // act on the tap: the intro seen is when play had begun at the latest).
    std::size_t lastVoice = voice;
    for (std::size_t at = voice; at + kWindow <= s.size() / 2; at += kWindow / 2)
        lastVoice = heard.Voice(s, at) ? at : lastVoice;
    if (intro + kRate < voice + voiceFrames) {
        EXPECT_GE(lastVoice + kWindow, tapped) << "the voice still played when Start was pressed";
        EXPECT_LT(lastVoice + kWindow + kRate / 2, voice + voiceFrames) << "the voice played to its end";
    } else {
        std::printf("play began after most of the voice had played: its cut is not told apart\n");
    }
}

} // namespace
} // namespace vntest::missionstart
