// On Mesa, the mission's load as the player sees it: the loading screen carries the mission's
// title, objective, situation and engagement and its button's "Loading", then "Next" once the
// level waits; after the start the mission-start intro shows where, who and when for its time
// and goes. Heard on the sound engine's capture sink: the briefing's music and, after a while,
// the level's briefing voice while the level loads; both stop as play starts.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMenuScreen.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/AppMenuEnvironment.h"
#include "App/LoadingState.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include "audex/core/AudexEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace samplebriefing {

namespace sample = vntools::sample;
using sampletest::SampleGame;

TEST(SampleBriefingMesa, TheLoadingScreenShowsTheBriefingThenNextAndTheIntroShowsForItsTime)
{
    struct Seen {
        std::string why;
        std::map<std::string, std::string> loading, waiting, intro;
        int objectivePixels = 0, situationPixels = 0, introPixels = 0;
        bool introBeforeStart = true;
        int introFirstFrame = -1, introGoneAfterMs = -1;
        bool introBack = false;
        std::string checkpointFrame;
        bool checkpointWhileLoading = true;
    } seen;
    char const* const loadingPaths[] = {"briefing_title.lbl_sub", "lbltxt_objectives", "lbltxt_situation",
                                        "lbltxt_engagement", "btn_loading.lbl"};
    char const* const introPaths[] = {"txtTitle.lbl", "txtPosition.lbl", "txtPerso.lbl", "txtTime.lbl"};
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        if (!gameplay || !game.RunUntil(SampleGame::kMenu, 6)) {
            seen.why = "no menu";
            return;
        }
        gameplay->SetWorldToLoadWithChapterSection(0, 0, false);
        if (!game.RunUntil(SampleGame::kLoading, 4)) {
            seen.why = "no loading";
            return;
        }
        auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(SampleGame::kLoading));
        MenuBase* screen = nullptr;
        bool shown = false;
        for (int i = 0; i < 60 && !shown; ++i) {
            game.Frame();
            screen = sampletest::MenuScreen("menu_LOADING");
            shown = screen && screen->IsVisible() && sampletest::HasMesaFrame() &&
                    sampletest::ScreenText(screen, "btn_loading.lbl") == sample::kMatchLoadingText;
        }
        if (!shown) {
            seen.why = "the loading screen did not show with its button's text";
            return;
        }
        // A frame more: the one read back shows what the texts say.
        game.Frame();
        for (char const* path : loadingPaths)
            seen.loading[path] = sampletest::ScreenText(screen, path);
        seen.objectivePixels = sampletest::StageLabelPixels(220, 220, 740, 244);
        seen.situationPixels = sampletest::StageLabelPixels(220, 270, 740, 294);
        MenuBase* checkpoint = sampletest::MenuScreen("menu_checkpoint");
        seen.checkpointWhileLoading = !checkpoint || checkpoint->IsVisible();
        for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
            game.Frame();
        if (!loading.IsLoaded()) {
            seen.why = "not loaded";
            return;
        }
        game.Frame();
        for (char const* path : loadingPaths)
            seen.waiting[path] = sampletest::ScreenText(screen, path);
        if (checkpoint) {
            vecta::CharacterHandle const clip = checkpoint->getCharacter();
            seen.checkpointFrame =
                clip.getCurrentFrame() == clip.getFrameIdFromLabel("showNoFadeIn") ? "showNoFadeIn" : "another";
        }
        MenuBase* intro = sampletest::MenuScreen("menu_MissionStart");
        seen.introBeforeStart = intro && intro->IsVisible();
        AppMenuEnvironment().StartLevel();
        if (!game.RunUntil(SampleGame::kPlay, 4) || !intro) {
            seen.why = intro ? "not played" : "no intro screen";
            return;
        }
        int const started = game.now;
        for (int frame = 0; frame < 200 && seen.introGoneAfterMs < 0; ++frame) {
            game.Frame();
            bool const visible = intro->IsVisible();
            if (visible && seen.introFirstFrame < 0) {
                seen.introFirstFrame = frame;
                // A frame more to draw it.
                game.Frame();
                for (char const* path : introPaths)
                    seen.intro[path] = sampletest::ScreenText(intro, path);
                seen.introPixels = sampletest::StageLabelPixels(sample::kIntroPanel[0], sample::kIntroPanel[1], sample::kIntroPanel[2],
                                               sample::kIntroPanel[3]);
            }
            if (!visible && seen.introFirstFrame >= 0)
                seen.introGoneAfterMs = game.now - started;
        }
        for (int i = 0; i < 60; ++i) {
            game.Frame();
            seen.introBack = seen.introBack || intro->IsVisible();
        }
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.loading["briefing_title.lbl_sub"], "Three Rooms");
    EXPECT_EQ(seen.loading["lbltxt_objectives"], "Take out the guard in the second room");
    EXPECT_EQ(seen.loading["lbltxt_situation"], "Night. The outpost is guarded.");
    EXPECT_EQ(seen.loading["lbltxt_engagement"], "Clear the outpost");
    EXPECT_EQ(seen.loading["btn_loading.lbl"], sample::kMatchLoadingText);
    EXPECT_GT(seen.objectivePixels, 20) << "the objective is drawn";
    EXPECT_GT(seen.situationPixels, 20) << "the situation is drawn";
    // Loaded, the level waits: the same texts, the button's now "Next".
    EXPECT_EQ(seen.waiting["lbltxt_situation"], seen.loading["lbltxt_situation"]);
    EXPECT_EQ(seen.waiting["btn_loading.lbl"], sample::kLoadingNextText);
    EXPECT_EQ(seen.checkpointFrame, "showNoFadeIn") << "the load sends the checkpoint screen to its frame";
    EXPECT_FALSE(seen.checkpointWhileLoading) << "a mission's first load shows no checkpoint screen";
    EXPECT_FALSE(seen.introBeforeStart);
    // The intro shows once play starts, with its lines, and goes after its time.
    EXPECT_GE(seen.introFirstFrame, 0);
    EXPECT_LE(seen.introFirstFrame, 3);
    EXPECT_EQ(seen.intro["txtTitle.lbl"], "Three Rooms");
    EXPECT_EQ(seen.intro["txtPosition.lbl"], "The outpost");
    EXPECT_EQ(seen.intro["txtPerso.lbl"], "Scout");
    EXPECT_EQ(seen.intro["txtTime.lbl"], "02:00");
    EXPECT_GT(seen.introPixels, 40) << "the intro's lines are drawn";
    EXPECT_GE(seen.introGoneAfterMs, sample::kIntroMs);
    EXPECT_LE(seen.introGoneAfterMs, sample::kIntroMs + 8 * SampleGame::kFrameMs);
    EXPECT_FALSE(seen.introBack) << "the intro shows once";
}

// Frames of the capture (32 kHz) measured at a time.
constexpr std::size_t kBriefingWindow = 512;
constexpr unsigned kBriefingWaitMs = 20000;
constexpr int kSlowLoadFrameMs = 250;
// The music's fade as play starts, and a limit far longer than it, even on a late sound thread.
constexpr int kBriefingFadeMs = 500;
constexpr int kBriefingFadeLimitS = 8;

// The engine's emitter of one of the briefing's sounds (the sound's id is its user data).
audex::EmitterHandle BriefingEmitter(audex::AudexEngine* engine, int sound)
{
    audex::EmitterHandle handles[64];
    int const n = engine ? engine->GetAllEmitters(handles, 64) : 0;
    for (int i = 0; i < n && i < 64; ++i)
        if (engine->GetUserData(handles[i]).value == static_cast<std::uint32_t>(sound))
            return handles[i];
    return {};
}

// An emitter's status once asked to stop or fade out, until the engine's update has taken it
// (playing, its fade not done, not to play on).
constexpr int kFadingOutStatus = 33;

double BriefingToneAt(std::vector<int16_t> const& s, std::size_t first, double hz)
{
    return sampletest::TonePower(s, first, kBriefingWindow, hz);
}

bool BriefingToneHeard(std::vector<int16_t> const& s, std::size_t at, double hz, std::initializer_list<double> beside)
{
    return sampletest::ToneHeard(s, at, kBriefingWindow, hz, beside);
}

bool BriefingMusicHeard(std::vector<int16_t> const& s, std::size_t at)
{
    return BriefingToneHeard(s, at, sample::kBriefingMusicTone, {0.6, 0.75, 1.3, 1.45});
}

bool BriefingVoiceHeard(std::vector<int16_t> const& s, std::size_t at)
{
    return BriefingToneHeard(s, at, sample::kBriefingVoiceTone, {0.8, 0.9, 1.1, 1.2});
}

TEST(SampleBriefingMesa, TheBriefingsMusicAndVoicePlayWhileTheLevelLoadsAndStopAsPlayStarts)
{
    struct Heard {
        std::string why;
        int musicAfterMs = -1, voiceAfterMs = -1, loadedAfterMs = -1, fadeMs = -1;
        std::size_t started = 0;
        // The emitters' status once play has begun; the device's frame where the engine was
        // first seen done with the voice.
        int voiceAsked = -1, musicAsked = -1;
        int64_t voiceStopTaken = -1;
        bool voiceAtStart = false, voiceAfterStart = false, musicPlayingAtLimit = true;
        double musicBefore = 0.0, musicFading = 0.0, musicAfterFade = 0.0;
    } heard;
    audex::CaptureSink sink;
    audex::SetPcmDeviceFactory(sampletest::CaptureDevice, &sink);
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        if (!gameplay || !game.RunUntil(SampleGame::kMenu, 6)) {
            heard.why = "no menu";
            return;
        }
        gameplay->SetWorldToLoadWithChapterSection(0, 0, false);
        if (!game.RunUntil(SampleGame::kLoading, 4)) {
            heard.why = "no loading";
            return;
        }
        int const loadingFrom = game.now;
        auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(SampleGame::kLoading));
        std::size_t at = static_cast<std::size_t>(sink.FrameCount());
        // Frames of the loading screen until the voice came or a generous time passed. The
        // voice comes only while the level still loads, once the screen has been up 1.5 s: the
        // load's frames are a slow machine's. Each frame lasts as long on the device as on the
        // game's clock, so what the sound engine's own thread has started by then is heard by
        // then, however fast the frames themselves run.
        for (int frame = 0; frame < 240 && heard.voiceAfterMs < 0; ++frame) {
            int const frameMs = loading.IsLoaded() ? SampleGame::kFrameMs : kSlowLoadFrameMs;
            game.now += frameMs - SampleGame::kFrameMs;
            game.Frame();
            heard.loadedAfterMs = heard.loadedAfterMs < 0 && loading.IsLoaded() ? game.now - loadingFrom : heard.loadedAfterMs;
            sink.WaitForFrames(sink.FrameCount() + 32 * frameMs, kBriefingWaitMs);
            std::vector<int16_t> const s = sink.Samples();
            for (; at + kBriefingWindow <= s.size() / 2; at += kBriefingWindow / 2) {
                if (heard.musicAfterMs < 0 && BriefingMusicHeard(s, at))
                    heard.musicAfterMs = game.now - loadingFrom;
                if (heard.voiceAfterMs < 0 && BriefingVoiceHeard(s, at))
                    heard.voiceAfterMs = game.now - loadingFrom;
            }
            if (!game.In(SampleGame::kLoading)) {
                heard.why = "the loading screen went before the voice";
                return;
            }
        }
        for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
            game.Frame();
        if (heard.loadedAfterMs < 0 && loading.IsLoaded())
            heard.loadedAfterMs = game.now - loadingFrom;
        game.Frame();
        // The music's emitter, watched in the engine: its fade runs on the sound thread's own
        // steps (0.1 s at most each), which a late thread spreads over more of the device's time.
        audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
        audex::EmitterHandle const music = BriefingEmitter(engine, sample::kBriefingMusicSound);
        audex::EmitterHandle const voice = BriefingEmitter(engine, sample::kBriefingVoiceSound);
        if (music.GetId() == -1) {
            heard.why = "no briefing music emitter";
            return;
        }
        heard.voiceAtStart = engine->IsPlaying(voice);
        // Play starts: the state's focus stops the voice at once and fades the music out.
        std::size_t const before = static_cast<std::size_t>(sink.FrameCount());
        AppMenuEnvironment().StartLevel();
        if (!game.RunUntil(SampleGame::kPlay, 4)) {
            heard.why = "not played";
            return;
        }
        // Counted from where the device is once play has begun: on a loaded machine the frames
        // up to it take a while of the device's time.
        heard.started = static_cast<std::size_t>(sink.FrameCount());
        // Frames until the engine has ended the fade, within a generous time of the device's.
        // The game asks for the voice's stop and the music's fade at once; the engine's update
        // thread takes both at its next step, which a loaded machine makes late while the
        // output thread mixes on: the voice is counted from where the engine took its stop.
        auto const limit = static_cast<int64_t>(heard.started) + 32000 * kBriefingFadeLimitS;
        heard.voiceAsked = engine->IsPlaying(voice) ? engine->GetStatus(voice) : kFadingOutStatus;
        heard.musicAsked = engine->IsPlaying(music) ? engine->GetStatus(music) : kFadingOutStatus;
        auto const taken = [&] {
            int64_t const at = sink.FrameCount();
            if (heard.voiceStopTaken < 0 && !engine->IsPlaying(voice))
                heard.voiceStopTaken = at;
        };
        taken();
        while ((engine->IsPlaying(music) || heard.voiceStopTaken < 0) && sink.FrameCount() < limit) {
            game.Frame();
            taken();
            sink.WaitForFrames(sink.FrameCount() + 32 * SampleGame::kFrameMs, kBriefingWaitMs);
        }
        taken();
        // From there on only what the device held already, and the fragment being mixed.
        std::size_t const settle =
            heard.voiceStopTaken < 0 ? heard.started : static_cast<std::size_t>(heard.voiceStopTaken) + 32000 / 10;
        heard.musicPlayingAtLimit = engine->IsPlaying(music);
        // What the device held when the fade ended, and a fragment more, is still the fade.
        std::size_t const faded = static_cast<std::size_t>(sink.FrameCount()) + 32000 / 5;
        sink.WaitForFrames(static_cast<int64_t>(faded + 32000 / 2), kBriefingWaitMs);
        for (int i = 0; i < 30; ++i)
            game.Frame();
        std::vector<int16_t> const s = sink.Samples();
        // The music's level at its tone: before the start, where it first drops (part way down
        // if it fades, nothing if it stops at once), and the most after the fade.
        heard.musicBefore = BriefingToneAt(s, before - kBriefingWindow, sample::kBriefingMusicTone);
        heard.musicFading = heard.musicBefore;
        std::size_t fadeFrom = 0;
        for (std::size_t w = before; w < faded && w + kBriefingWindow <= s.size() / 2; w += kBriefingWindow / 2) {
            double const level = BriefingToneAt(s, w, sample::kBriefingMusicTone);
            if (fadeFrom == 0 && level < 0.95 * heard.musicBefore) {
                heard.musicFading = level;
                fadeFrom = w;
            }
            // The fade's steps take at least its length of the engine's time, so of real time.
            if (fadeFrom != 0 && level < 0.01 * heard.musicBefore) {
                heard.fadeMs = static_cast<int>((w - fadeFrom) * 1000 / 32000);
                break;
            }
        }
        heard.musicAfterFade = -1.0;
        for (std::size_t w = settle; w + kBriefingWindow <= s.size() / 2; w += kBriefingWindow / 2) {
            heard.voiceAfterStart = heard.voiceAfterStart || BriefingVoiceHeard(s, w);
            if (w >= faded)
                heard.musicAfterFade = std::max(heard.musicAfterFade, BriefingToneAt(s, w, sample::kBriefingMusicTone));
        }
    });
    audex::SetPcmDeviceFactory(nullptr, nullptr);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(heard.why, "");
    EXPECT_GE(heard.musicAfterMs, 0) << "the briefing's music while the level loads";
    EXPECT_LE(heard.musicAfterMs, 1000);
    ASSERT_GE(heard.voiceAfterMs, 0) << "the level's briefing voice while it loads";
    // The voice waits until the screen has been up 1.5 s, while the level loads.
    EXPECT_GE(heard.voiceAfterMs, 1500);
    EXPECT_GT(heard.loadedAfterMs, 1500 + kSlowLoadFrameMs) << "a load long enough for the voice";
    EXPECT_TRUE(heard.voiceAtStart) << "the voice plays on until play starts";
    ASSERT_GE(heard.voiceStopTaken, 0) << "the engine still plays the voice " << kBriefingFadeLimitS << " s after the start";
    // Both asked of the engine by the time play has begun.
    EXPECT_EQ(heard.voiceAsked, kFadingOutStatus) << "the voice is not stopped as play starts";
    EXPECT_EQ(heard.musicAsked, kFadingOutStatus) << "the music does not fade as play starts";
    EXPECT_FALSE(heard.voiceAfterStart) << "the voice stops as play starts (the engine took it "
                                        << (heard.voiceStopTaken - static_cast<int64_t>(heard.started)) * 1000 / 32000
                                        << " ms of the device's time after play began)";
    // The music fades out: lower a tenth of a second in, not gone; gone after its half second.
    EXPECT_LT(heard.musicFading, 0.95 * heard.musicBefore);
    EXPECT_GT(heard.musicFading, 0.1 * heard.musicBefore) << "the music fades, it does not stop at once";
    EXPECT_GE(heard.fadeMs, kBriefingFadeMs * 2 / 5) << "the music fades over its half second, it does not stop at once";
    EXPECT_FALSE(heard.musicPlayingAtLimit) << "the music still plays " << kBriefingFadeLimitS << " s after the start";
    EXPECT_GE(heard.musicAfterFade, 0.0) << "the capture reaches past the fade";
    EXPECT_LT(heard.musicAfterFade, 0.01 * heard.musicBefore) << "the music is gone after its fade";
}

} // namespace samplebriefing
