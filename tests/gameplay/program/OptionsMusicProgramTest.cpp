// The level's music as a player hears it around the mission's menus, from the program's sound
// output streamed to a file: it plays in the mission, stands paused with the rest behind the
// pause menu, plays on in the pause menu's options ("HUD layout"), stands paused again back in
// the pause menu, and plays again on Resume.
#include "gameplay/program/ProgramSound.h"
#include "gameplay/program/ProgramUse.h"
#include "gameplay/sample/SampleCapture.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleMenus.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vntest::optionsmusic {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using programsound::Captured;
using programsound::kRate;

// Windows of an eighth of a second: fine enough to tell the chord's three notes apart.
constexpr std::size_t kWindow = 4096;

// A note of each of the music's chords (its three notes equally strong: the strongest of them),
// found from the chord's own samples as the sample's music bank has them.
std::vector<double> ChordNotes()
{
    std::vector<double> notes;
    for (int state = 0; state < 3; ++state) {
        std::vector<std::int16_t> const chord = sample::MusicChord(state);
        double best = 0.0, power = 0.0;
        for (double hz = 150.0; hz <= 600.0; hz += 0.5) {
            double const p = sampletest::TonePower(chord, 0, chord.size() / 2, hz, sample::kSoundRate, 1);
            if (p > power) {
                power = p;
                best = hz;
            }
        }
        notes.push_back(best);
    }
    return notes;
}

// The share of windows of the capture from frame `from` on in which one of the chords is heard:
// its note, well above the frequencies beside it and between the chord's notes.
double MusicShare(std::vector<std::int16_t> const& s, std::size_t from, std::vector<double> const& notes)
{
    int windows = 0, heard = 0;
    for (std::size_t at = from; at + kWindow <= s.size() / 2; at += kWindow, ++windows)
        for (double note : notes)
            if (sampletest::ToneHeard(s, at, kWindow, note, {0.9, 1.1, 1.35, 1.7})) {
                ++heard;
                break;
            }
    return windows ? double(heard) / windows : -1.0;
}

bool PauseMenuShown(WindowPicture const& s)
{
    return programuse::PauseMenuShown(s) && s.HasButton(sample::kPauseHudLayoutButton);
}

bool OptionsShown(WindowPicture const& s)
{
    return s.HasButton(sample::kHudLayoutEditButton) && s.HasButton(sample::kHudLayoutResetButton);
}

class OptionsMusicProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // What was heard over `span` from now on: the share of windows with music.
    double Listen(std::chrono::milliseconds span)
    {
        // What the output held back of the frames before now passes first.
        mWindow.Run(400ms);
        std::size_t const from = Captured(mCapture).size() / 2;
        mWindow.Run(span);
        return MusicShare(Captured(mCapture), from, mNotes);
    }

    ProgramWindow mWindow;
    std::string const mCapture = mWindow.Root() + "/sound.raw";
    std::vector<double> const mNotes = ChordNotes();
};

TEST_F(OptionsMusicProgram, TheLevelsMusicPlaysInThePauseMenusOptionsAndStandsPausedBackInThePauseMenu)
{
    for (double note : mNotes)
        ASSERT_GT(note, 150.0);
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, {{"VN_SOUND_CAPTURE", mCapture}}));
    ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show\n" << mWindow.ConsoleTail();
    double const playing = Listen(2s);
    std::printf("music in play: %.2f of the windows\n", playing);
    ASSERT_GT(playing, 0.6) << "the level's music does not play in the mission";

    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        mWindow.Key("Pause");
        paused = mWindow.WaitFor(10s, PauseMenuShown);
    }
    ASSERT_TRUE(paused) << "the menu key did not pause\n" << mWindow.ConsoleTail();
    double const inPause = Listen(1500ms);
    std::printf("music in the pause menu: %.2f\n", inPause);
    EXPECT_LT(inPause, 0.1) << "the music plays on behind the pause menu";

    ASSERT_TRUE(mWindow.TapInUntil(sample::kPauseHudLayoutButton, PauseMenuShown, OptionsShown))
        << "\"HUD layout\" did not show the options\n" << mWindow.ConsoleTail();
    double const inOptions = Listen(2s);
    std::printf("music in the options: %.2f\n", inOptions);
    EXPECT_GT(inOptions, 0.6) << "the options do not play the level's music";

    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    ASSERT_TRUE(mWindow.TapInUntil(back, OptionsShown, PauseMenuShown)) << "Back did not return to the pause menu\n"
                                                                       << mWindow.ConsoleTail();
    double const backInPause = Listen(1500ms);
    std::printf("music back in the pause menu: %.2f\n", backInPause);
    EXPECT_LT(backInPause, 0.1) << "the options' music plays on in the pause menu";

    ASSERT_TRUE(mWindow.TapInUntil(programuse::kPauseResume, PauseMenuShown,
                                   [](WindowPicture const& s) { return s.Valid() && !PauseMenuShown(s); }))
        << "Resume did not take the pause menu away\n" << mWindow.ConsoleTail();
    double const resumed = Listen(2s);
    std::printf("music after Resume: %.2f\n", resumed);
    EXPECT_GT(resumed, 0.6) << "the music did not come back with the game";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::optionsmusic
