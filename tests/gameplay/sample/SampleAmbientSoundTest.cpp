// Room a's ambient sound object as the player hears it through the sound engine's capture sink:
// silent from the start, outside its ring; the hum's tone heard once the player stands beside it,
// again and again with the replay delay's silence between; silent once he walks off again. Room
// a's chorus of six: more than may sound at once, the lowest priority's farthest kept silent.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleHeardMission.h"

#include "Characters/Character.h"
#include "Level/AmbientSound.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "audex/core/AudexEngine.h"
#include "support/AudexTestSupport.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

namespace {

namespace sample = vntools::sample;

constexpr unsigned kAmbienceGenerousMs = 20000;
// Frames of the capture (32 kHz) measured at a time, a step of half of it.
constexpr std::size_t kAmbienceWindow = 512;

class SampleAmbience : public sampletest::HeardSampleMission {
protected:
    // Game frames, each followed by some output, until the capture is `frames` frames longer.
    std::vector<int16_t> Play(std::size_t frames)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAmbienceGenerousMs);
        std::size_t const end = mSink.Samples().size() / 2 + frames;
        while (std::chrono::steady_clock::now() < until && mSink.Samples().size() / 2 < end) {
            mGame->Frame();
            if (mWatchHum)
                LookAtHum();
            mSink.WaitForFrames(mSink.FrameCount() + 256, kAmbienceGenerousMs);
        }
        return mSink.Samples();
    }
    // Per window from frame `from` on: whether the hum's tone is heard in it.
    static std::vector<bool> Hum(std::vector<int16_t> const& s, std::size_t from)
    {
        std::vector<bool> heard;
        for (std::size_t at = from; at + kAmbienceWindow <= s.size() / 2; at += kAmbienceWindow / 2)
            heard.push_back(sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kAmbientTone, {0.6, 0.75, 1.3, 1.5}));
        return heard;
    }
    // Game frames until the sound engine's update thread, late on a loaded machine, has taken
    // what the game asked of every emitter (no play, fade or pause waits for its step), then a
    // tenth of a second more for what the device held already. False when it never did.
    bool Settle()
    {
        audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
        auto const taken = [engine] {
            audex::EmitterHandle handles[64];
            int const n = engine ? engine->GetAllEmitters(handles, 64) : 0;
            for (int i = 0; i < n && i < 64; ++i) {
                int const status = engine->GetStatus(handles[i]);
                bool const asked = status == kFadingIn || status == kFadingOut ||
                                   (status == kStopped && engine->IsPlaying(handles[i]));
                if (asked)
                    return false;
            }
            return true;
        };
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAmbienceGenerousMs);
        bool settled = taken();
        while (!settled && std::chrono::steady_clock::now() < until) {
            Play(256);
            settled = taken();
        }
        Play(3200);
        return settled;
    }
    // An emitter's status: fading in, fading out (or asked to stop or pause), stopped.
    static constexpr int kFadingIn = 17;
    static constexpr int kFadingOut = 33;
    static constexpr int kStopped = 4;
    static constexpr int kPlaying = 1;
    // The hum's emitter as a game frame of Play left it, while watched: the capture's length
    // then, whether it plays or is asked to, and its status (0 when there is none).
    struct Look {
        std::size_t frame;
        bool playing;
        int status;
    };
    bool mWatchHum = false;
    std::vector<Look> mLooks;
    void LookAtHum()
    {
        audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
        audex::EmitterHandle handles[64];
        int const n = engine ? engine->GetAllEmitters(handles, 64) : 0;
        Look look{static_cast<std::size_t>(mSink.FrameCount()), false, 0};
        for (int i = 0; i < n && i < 64; ++i)
            if (engine->GetUserData(handles[i]).value == static_cast<std::uint32_t>(sample::kAmbientSound)) {
                look.playing = engine->IsPlaying(handles[i]);
                look.status = engine->GetStatus(handles[i]);
                break;
            }
        mLooks.push_back(look);
    }
    void MovePlayer(Character& player, float x, float z)
    {
        player.SetPosition(Character::vec3(x, 0.0f, z));
        player.InitRoom();
        player.m_world->GetScene().Draw();
    }

};

// Runs of windows heard: their count, and the longest stretch of silence between two of them.
struct Runs {
    int count = 0;
    std::size_t longestGap = 0;  // in windows
};
Runs RunsOf(std::vector<bool> const& heard)
{
    Runs r;
    std::size_t gap = 0;
    bool inRun = false;
    for (bool h : heard) {
        if (h && !inRun) {
            if (r.count > 0)
                r.longestGap = std::max(r.longestGap, gap);
            ++r.count;
        }
        gap = h ? 0 : gap + 1;
        inRun = h;
    }
    return r;
}

TEST_F(SampleAmbience, RoomAsHumIsHeardBesideItReplayedAfterItsDelayAndNotFromAfar)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    auto* hum = dynamic_cast<AmbientSound*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kAmbientSoundName));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(hum, nullptr) << "no ambient sound object in room a";
    EXPECT_EQ(hum->GetAmbientSoundId(), sample::kAmbientSound);
    float const ring = static_cast<float>(sample::kAmbientListenRadius) / 100.0f;
    EXPECT_FLOAT_EQ(hum->GetListenRadiusMaxSq(), ring * ring);

    // A second and a half at the start: the ring is far off.
    constexpr std::size_t kSecond = 32000;
    std::size_t from = Play(kSecond / 2).size() / 2;
    std::vector<int16_t> s = Play(3 * kSecond / 2);
    EXPECT_EQ(RunsOf(Hum(s, from)).count, 0) << "the hum is heard from the start";
    EXPECT_FALSE(hum->IsRegistered());

    // Beside it: the hum comes, plays, is silent for the replay delay and comes again.
    auto const& at = sample::kAmbientSoundPosition;
    MovePlayer(*player, static_cast<float>(at[0] - 60), static_cast<float>(at[2] - 60));
    from = s.size() / 2;
    mWatchHum = true;
    s = Play(3 * kSecond);
    Play(kSecond / 4);  // the looks at a replay heard at the very end
    mWatchHum = false;
    Runs const near = RunsOf(Hum(s, from));
    EXPECT_TRUE(hum->IsRegistered());
    EXPECT_GE(near.count, 3) << "the hum is not heard again and again beside it";
    // The silence between plays: at least the least replay delay (less the windows that straddle
    // an edge); at most the longest, the next play's 100 ms fade in, a few frames the game takes
    // to see that a play ended, and the engine's two waits: it sees the end at its next step
    // after it, and takes the game's replay at its next step after the ask. A late update
    // thread makes each wait as long as its steps, so they are judged by the steps it took
    // here: 300 ms for the waits and the game's frames, or what they were measured to take when
    // more; and each replay must be taken within one step of its ask.
    auto const windows = [](int ms) { return static_cast<std::size_t>(ms) * 32 / (kAmbienceWindow / 2); };
    EXPECT_GE(near.longestGap + 2, windows(sample::kAmbientReplayMs[0])) << "no replay delay between the plays";
    std::vector<bool> const heard = Hum(s, from);
    auto const frameOf = [from](std::size_t window) { return from + window * (kAmbienceWindow / 2); };
    // The engine's step: from the look that first shows a replay taken (fading in) to the one
    // that first shows its fade done, as the fade ends at the step after the one that took it;
    // and the most frames between two looks, what a look may lag a step by. A fade no look saw
    // was shorter than a look's lag.
    std::size_t step = 0, lag = 0;
    for (std::size_t i = 1; i < mLooks.size(); ++i) {
        lag = std::max(lag, mLooks[i].frame - mLooks[i - 1].frame);
        if (mLooks[i].status == kFadingIn && mLooks[i - 1].status != kFadingIn)
            for (std::size_t j = i + 1; j < mLooks.size(); ++j)
                if (mLooks[j].status != kFadingIn) {
                    step = std::max(step, mLooks[j].frame - mLooks[i].frame);
                    break;
                }
    }
    if (step == 0)
        step = lag;
    int gaps = 0;
    for (std::size_t w = 1; w < heard.size(); ++w) {
        if (!(heard[w - 1] && !heard[w]))
            continue;
        std::size_t next = w;
        while (next < heard.size() && !heard[next])
            ++next;
        if (next == heard.size())
            break;
        ++gaps;
        // The play ended within the last window heard; the looks after it: the engine showing
        // the end, the game's ask, the engine taking it.
        std::size_t const end = frameOf(w - 1) + kAmbienceWindow / 2;
        auto const after = [&](std::size_t at, auto const& pred) {
            auto it = std::find_if(mLooks.begin(), mLooks.end(), [&](Look const& l) { return l.frame > at && pred(l); });
            return it == mLooks.end() ? std::size_t(0) : it->frame;
        };
        std::size_t const seen = after(frameOf(w - 1), [](Look const& l) { return !l.playing; });
        std::size_t const asked = seen ? after(seen, [](Look const& l) { return l.playing; }) : 0;
        std::size_t const taken =
            asked ? after(asked - 1, [](Look const& l) { return l.status == kFadingIn || l.status == kPlaying; }) : 0;
        ASSERT_TRUE(seen && asked && taken) << "replay " << gaps << ": the engine never showed its end (" << seen
                                            << "), the game's ask (" << asked << ") and its start (" << taken << ")";
        // In milliseconds: the engine's wait to see the end, the game's wait (its delay and the
        // few frames it takes to see the end and to ask), the engine's wait to take the ask.
        auto const ms = [](std::size_t frames) { return static_cast<int>((frames + 31) / 32); };
        int const seeing = ms(seen > end ? seen - end : 0), waiting = ms(asked - seen), taking = ms(taken - asked);
        int const frames = ms(3 * lag);
        std::ostringstream what;
        what << "replay " << gaps << ": " << (next - w) << " windows of silence; the engine saw the end after " << seeing
             << " ms, the game asked after " << waiting << " ms, the engine took it after " << taking
             << " ms; its step " << ms(step) << " ms, a game frame up to " << ms(lag) << " ms";
        EXPECT_LE(taken - asked, step + 2 * lag) << what.str() << ": not taken at the engine's next step";
        EXPECT_LE(waiting, sample::kAmbientReplayMs[1] + frames) << what.str() << ": the game waits past its delay";
        EXPECT_LE(next - w, windows(sample::kAmbientReplayMs[1] + 100 + std::max(300, seeing + taking + frames)))
            << what.str();
        // And no more silence than those waits and the fade in (two windows straddle its edges).
        EXPECT_LE(next - w, windows(seeing + waiting + taking + 100) + 2) << what.str() << ": heard later than taken";
    }
    EXPECT_GE(gaps, 2);

    // Back at the start: it stops (a tenth of a second's fade) and stays silent.
    MovePlayer(*player, static_cast<float>(sample::kPlayerStart[0]), static_cast<float>(sample::kPlayerStart[2]));
    from = Play(kSecond / 4).size() / 2;
    s = Play(3 * kSecond / 2);
    EXPECT_EQ(RunsOf(Hum(s, from)).count, 0) << "the hum is still heard from afar";
    EXPECT_FALSE(hum->IsRegistered());
}

// Room a's chorus: from its approach both near ones sound; beside it, with all six in earshot,
// the farther near one (the lowest priority's farthest) falls silent while the nearer one and
// the four others sound; back at the approach the four others go and the silenced one stays so
// (a lone paused sound is not resumed).
TEST_F(SampleAmbience, RoomAsChorusSilencesItsLowestPrioritysFarthestWhenSixAreInEarshot)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    std::vector<AmbientSound*> chorus;
    for (char const* name : sample::kChorusNames) {
        chorus.push_back(dynamic_cast<AmbientSound*>(world->GetGameObjectManager()->GetGameObjectByName(name)));
        ASSERT_NE(chorus.back(), nullptr) << name;
    }
    EXPECT_EQ(chorus[0]->GetAmbientPriority(), 0);
    EXPECT_EQ(chorus[2]->GetAmbientPriority(), 1);
    constexpr std::size_t kSecond = 32000;
    // Of the windows after `from`, those each tone is heard in.
    struct Heard {
        int far = 0, nearOne = 0, others = 0, windows = 0;
    };
    auto const heard = [](std::vector<int16_t> const& s, std::size_t from) {
        Heard h;
        for (std::size_t at = from; at + kAmbienceWindow <= s.size() / 2; at += kAmbienceWindow / 2) {
            std::initializer_list<double> const beside = {0.6, 0.75, 1.3, 1.5};
            h.far += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusFarTone, beside);
            h.nearOne += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusNearTone, beside);
            h.others += sampletest::ToneHeard(s, at, kAmbienceWindow, sample::kChorusTone, beside);
            ++h.windows;
        }
        return h;
    };
    std::size_t from = Play(kSecond / 2).size() / 2;
    std::vector<int16_t> s = Play(kSecond);
    Heard const start = heard(s, from);
    EXPECT_EQ(start.far + start.nearOne + start.others, 0) << "the chorus is heard from the start";

    struct Stand {
        char const* where;
        std::array<std::int32_t, 2> at;
        bool far, nearOne, others;
    };
    Stand const stands[] = {
        {"at the approach", sample::kChorusApproach, true, true, false},
        {"beside it", sample::kChorusListenAt, false, true, true},
        {"back at the approach", sample::kChorusApproach, false, true, false},
    };
    for (Stand const& st : stands) {
        MovePlayer(*player, static_cast<float>(st.at[0]), static_cast<float>(st.at[1]));
        Play(kSecond / 4);
        ASSERT_TRUE(Settle()) << st.where << ": the sound engine never took what the game asked";
        from = mSink.Samples().size() / 2;
        s = Play(kSecond);
        Heard const h = heard(s, from);
        ASSERT_GT(h.windows, 100) << st.where;
        // Heard: in nearly every window; not: in none.
        auto const check = [&](int n, bool expected, char const* which) {
            if (expected)
                EXPECT_GE(n * 10, h.windows * 9) << st.where << ": " << which << " heard in " << n << " of " << h.windows;
            else
                EXPECT_EQ(n, 0) << st.where << ": " << which << " heard in " << n << " of " << h.windows;
        };
        check(h.far, st.far, "the farther near one");
        check(h.nearOne, st.nearOne, "the nearer near one");
        check(h.others, st.others, "the four others");
    }
    EXPECT_TRUE(chorus[0]->IsRegistered());
    EXPECT_FALSE(chorus[2]->IsRegistered());
}

} // namespace
