#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BankFixture.h"
#include "support/AudexTestSupport.h"
#include "support/CaseName.h"

using namespace audex;
using namespace banktest;

namespace {

std::vector<int16_t> Slice(std::vector<int16_t> const& v, size_t from, size_t count)
{
    return std::vector<int16_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count));
}

bool AllEqual(std::vector<int16_t> const& v, size_t from, size_t to, int16_t value)
{
    for (size_t i = from; i < to; ++i)
        if (v[i] != value)
            return false;
    return true;
}

TEST(NativePlayback, FirstDecodeStartsStateZeroWithoutFadeAndTheTrackEnds)
{
    vntools::NativeBankSpec spec = StatePerSegment({{Ramp(120, 1000), {}}, {Level(50, 200), {}}}, 1);
    spec.playlists[0].loopCount = 1;
    spec.groups[0].loopCount = 1;
    Bank bank(spec);
    DecoderNativeCursor* c = bank.Cursor();
    ASSERT_EQ(c->GetTrackParams().numChannels, 1);
    EXPECT_EQ(c->GetTrackParams().samplingRate, 8000);
    EXPECT_EQ(c->GetTrackParams().numSamples, 0);
    std::vector<int16_t> out = Take(c, 300);
    EXPECT_EQ(out, Ramp(120, 1000));
    EXPECT_FALSE(c->HasData());
    EXPECT_TRUE(Take(c, 10).empty());
}

TEST(NativePlayback, LoopCountRepeatsFromTheEntryCueThenTheNextElementFollows)
{
    vntools::NativeBankSpec spec;
    spec.sampleRate = 8000;
    spec.segments = {{Ramp(60, 1000), {10, 39}}, {Ramp(20, 5000), {}}};
    spec.states = {{"only", 0}};
    spec.playlists = {{0, 1}};
    spec.groups = {{0, 0, 0, 1, -1}};
    // The first pass starts at frame 0 (entry point 1), the repeats at the entry cue.
    spec.elements = {{0, 0, 0, 1, 0, 3, 1}, {0, 0, 1, 0, 0, 1, 1}};
    Bank bank(spec);
    std::vector<int16_t> out = Take(bank.Cursor(), 500);
    std::vector<int16_t> expected = Slice(Ramp(60, 1000), 0, 40);
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 10; f <= 39; ++f)
            expected.push_back(static_cast<int16_t>(1000 + f));
    for (int16_t v : Ramp(20, 5000))
        expected.push_back(v);
    EXPECT_EQ(out, expected);
}

TEST(NativePlayback, ExitPointLetsTheLastPassRunToTheEndUnderTheNextElement)
{
    vntools::NativeBankSpec spec;
    spec.sampleRate = 8000;
    spec.segments = {{Level(100, 1000), {0, 59}}, {Level(80, 300), {}}};
    spec.states = {{"only", 0}};
    spec.playlists = {{0, 1}};
    spec.groups = {{0, 0, 0, 1, -1}};
    spec.elements = {{0, 0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 1}};
    Bank bank(spec);
    std::vector<int16_t> out = Take(bank.Cursor(), 400);
    // The second segment starts at the exit cue (frame 59) while the first plays to its end.
    ASSERT_EQ(out.size(), 59u + 80u);
    EXPECT_TRUE(AllEqual(out, 0, 59, 1000));
    EXPECT_TRUE(AllEqual(out, 59, 100, 1300));
    EXPECT_TRUE(AllEqual(out, 100, 139, 300));
}

TEST(NativePlayback, ImmediateRuleSwitchesAtTheNextDecode)
{
    vntools::BankRule now;  // syncPoint 0, no fades
    Bank bank(StatePerSegment({{Level(200, 1000), {}}, {Level(200, -2000), {}}}, 0, {now}));
    DecoderNativeCursor* c = bank.Cursor();
    EXPECT_TRUE(AllEqual(Take(c, 100), 0, 100, 1000));
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> after = Take(c, 100);
    EXPECT_TRUE(AllEqual(after, 0, 100, -2000));
    EXPECT_EQ(c->SubDecoder()->CurrentState(), 1);
    EXPECT_EQ(c->SubDecoder()->ActiveSegments(), 1);
}

TEST(NativePlayback, ExitCueRuleWaitsAndStartsTheNewSegmentInsideTheBlock)
{
    vntools::BankRule atExit;
    atExit.syncPoint = 6;
    Bank bank(StatePerSegment({{Level(200, 1000), {20, 150}}, {Level(200, -2000), {}}}, 0, {atExit}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 100);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 100);
    ASSERT_EQ(out.size(), 100u);
    // Play began at the entry cue, so the old segment is at frame 120: it plays through its exit
    // cue (frame 150) and the new one starts there, 30 frames into the block, after silence.
    EXPECT_TRUE(AllEqual(out, 0, 30, 1000));
    EXPECT_EQ(out[30], 1000 - 2000);
    EXPECT_TRUE(AllEqual(out, 31, 100, -2000));
    Take(c, 10);
    EXPECT_EQ(c->SubDecoder()->ActiveSegments(), 1);
}

TEST(NativePlayback, SamePositionRuleCrossFadesBetweenParallelSegments)
{
    vntools::BankRule crossFade;
    crossFade.positionMode = 1;
    crossFade.fadeInDuration = 0.01f;  // 80 frames
    crossFade.fadeInEnd = 0.01f;
    crossFade.fadeOutDuration = 0.01f;
    Bank bank(StatePerSegment({{Level(400, 8000), {}}, {Level(400, 16000), {}}}, 0, {crossFade}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 100);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 200);
    ASSERT_EQ(out.size(), 200u);
    EXPECT_NEAR(out[0], 8000, 200);
    EXPECT_NEAR(out[40], 12000, 300);
    for (size_t i = 1; i < 80; ++i)
        EXPECT_GE(out[i], out[i - 1] - 1) << i;
    EXPECT_TRUE(AllEqual(out, 82, 200, 16000));
    // The new segment went on from the old one's frame.
    EXPECT_EQ(c->SubDecoder()->Current().samplePosition, 300);
}

TEST(NativePlayback, FadeOutStartsItsOffsetAfterTheExitCueAndEndsTheOldSegment)
{
    vntools::BankRule fadeAfterExit;
    fadeAfterExit.syncPoint = 6;
    fadeAfterExit.exitPoint = 1;
    fadeAfterExit.fadeOutDuration = 0.01f;  // 80 frames
    fadeAfterExit.fadeOutOffset = 0.005f;   // 40 frames after the exit cue
    Bank bank(StatePerSegment({{Level(400, 1000), {0, 100}}, {Level(400, 0), {}}}, 0, {fadeAfterExit}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 50);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 200);
    ASSERT_EQ(out.size(), 200u);
    // Block frame 0 is segment frame 50: the exit cue is at 50, the fade from 90 to 170.
    EXPECT_TRUE(AllEqual(out, 0, 91, 1000));
    EXPECT_NEAR(out[130], 500, 10);
    EXPECT_LT(out[169], 30);
    EXPECT_TRUE(AllEqual(out, 170, 200, 0));
    for (size_t i = 91; i < 170; ++i)
        EXPECT_LE(out[i], out[i - 1]) << i;
    Take(c, 10);
    EXPECT_EQ(c->SubDecoder()->ActiveSegments(), 1);
}

TEST(NativePlayback, OverflowingMixIsClipped)
{
    vntools::BankRule atExitWithTail;
    atExitWithTail.syncPoint = 6;
    atExitWithTail.exitPoint = 1;
    for (int16_t level : {30000, -30000}) {
        Bank bank(StatePerSegment({{Level(200, level), {0, 99}}, {Level(200, level), {}}}, 0, {atExitWithTail}));
        DecoderNativeCursor* c = bank.Cursor();
        Take(c, 50);
        c->SetInteractiveMusicState("s1");
        std::vector<int16_t> out = Take(c, 100);
        // Old frames 100..199 play on under the new segment from offset 49.
        int16_t clipped = level > 0 ? 32767 : -32768;
        EXPECT_TRUE(AllEqual(out, 0, 49, level));
        EXPECT_TRUE(AllEqual(out, 50, 100, clipped)) << level;
    }
}

TEST(NativePlayback, AThirdChangeDuringACrossFadeSilencesTheOldestWithinOneBlock)
{
    vntools::BankRule slowFade;
    slowFade.fadeOutDuration = 1.0f;  // far longer than the test
    Bank bank(StatePerSegment({{Level(20000, 1000), {}}, {Level(20000, 100), {}}, {Level(20000, 10), {}}}, 0,
                              {slowFade}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 64);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> first = Take(c, 64);
    EXPECT_NEAR(first[0], 1100, 5);
    c->SetInteractiveMusicState("s2");
    std::vector<int16_t> dying = Take(c, 64);
    EXPECT_EQ(c->SubDecoder()->ActiveSegments(), 2);
    EXPECT_EQ(c->SubDecoder()->Dying().segment, -1);
    // The oldest segment ramps from its level to nothing inside that block.
    EXPECT_GT(dying[0], 1000);
    EXPECT_LT(dying[63], 200);
    std::vector<int16_t> next = Take(c, 64);
    for (int16_t v : next)
        EXPECT_LT(v, 120);
}

TEST(NativePlayback, ThreeQueuedChangesApplyOnePerDecodeInOrder)
{
    vntools::BankRule now;
    Bank bank(StatePerSegment({{Level(100, 1), {}}, {Level(100, 2), {}}, {Level(100, 3), {}}}, 0, {now}));
    DecoderNativeCursor* c = bank.Cursor();
    c->SetInteractiveMusicState("s2");
    EXPECT_EQ(Take(c, 4)[0], 3) << "a state queued before the first decode is entered instead of 0";
    c->SetInteractiveMusicState("s1");
    c->SetInteractiveMusicState("s0");
    c->SetInteractiveMusicState("s2");
    std::vector<int> heard;
    for (int i = 0; i < 4; ++i)
        heard.push_back(Take(c, 4)[0]);
    EXPECT_EQ(heard, (std::vector<int>{2, 1, 3, 3}));
}

TEST(NativePlayback, UnknownStateNamesChangeNothingAndPrintNothing)
{
    Bank bank(StatePerSegment({{Level(100, 7), {}}, {Level(100, 8), {}}}, 0, {vntools::BankRule{}}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 10);
    test::LogCapture log;
    c->SetInteractiveMusicState("nobody");
    c->SetInteractiveMusicState("");
    EXPECT_EQ(c->GetStateIndex(), -1);
    EXPECT_EQ(Take(c, 10)[0], 7);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(c->Seek(123), 0);
    c->SetLoop(true);
    EXPECT_EQ(Take(c, 10)[0], 7);
}

TEST(NativePlayback, SnapshotIntervalIsOneSecondOfOutput)
{
    vntools::NativeBankSpec spec = StatePerSegment({{Level(100, 7, 2), {}}}, 0, {}, 1, 2);
    spec.sampleRate = 32000;
    Bank bank(spec);
    EXPECT_EQ(bank.Cursor()->SnapshotInterval(), 128000);
}

TEST(NativePlayback, RewindLimitFollowsSnapshotsAndStateChanges)
{
    vntools::BankRule now;
    Bank bank(StatePerSegment({{Level(20000, 5), {}}, {Level(20000, 6), {}}}, 0, {now}));
    DecoderNativeCursor* c = bank.Cursor();
    int const interval = c->SnapshotInterval();  // 16000 bytes
    Take(c, 100);
    Take(c, 100);  // the second call snapshots
    EXPECT_EQ(c->GetRewindLimit(), 200);
    c->SetInteractiveMusicState("s1");
    Take(c, 100);  // applied in a call that took no snapshot
    EXPECT_EQ(c->GetRewindLimit(), 0);
    // Calls until the next snapshot; from then on the bytes since it.
    while (c->GetRewindLimit() == 0)
        Take(c, 500);
    int limit = c->GetRewindLimit();
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, interval);
    test::LogCapture log;
    c->Rewind(interval * 3);
    EXPECT_TRUE(log.Contains("Trying to rewind native decoder before oldest snapshot"));
    EXPECT_EQ(Take(c, 5)[0], 6);
}

struct RewindCase {
    std::string name;
    int formatTag;
    int channels;
};

class NativeRewind : public ::testing::TestWithParam<RewindCase> {};

// Decoding again after a rewind gives exactly what a cursor that never rewound gives.
TEST_P(NativeRewind, EqualsAFreshDecode)
{
    RewindCase const& p = GetParam();
    FixedDraws draws;
    vntools::NativeBankSpec spec = vntools::SampleBankSpec(p.formatTag, p.channels);
    // Ramps make every frame of every segment distinct.
    for (size_t i = 0; i < spec.segments.size(); ++i) {
        int frames = static_cast<int>(spec.segments[i].samples.size()) / p.channels;
        spec.segments[i].samples = Ramp(frames, static_cast<int16_t>(-9000 + 6000 * static_cast<int>(i)), p.channels);
    }
    spec.sampleRate = 1000;  // short snapshot interval: 2000 bytes per channel
    // Draws made after a rewind are new draws: only sequential groups replay the same picks.
    for (vntools::BankGroup& g : spec.groups)
        g.selectMode = 0;
    Bank bank(spec);
    int const chunk = 37;
    auto script = [&](DecoderNativeCursor* c, std::vector<int16_t>& all, int calls) {
        for (int i = 0; i < calls; ++i) {
            if (i == 5)
                c->SetInteractiveMusicState("fight");
            std::vector<int16_t> piece = Take(c, chunk);
            all.insert(all.end(), piece.begin(), piece.end());
        }
    };
    draws.next = 0;
    DecoderNativeCursor* fresh = bank.Cursor();
    std::vector<int16_t> reference;
    script(fresh, reference, 80);

    // Snapshots fall on calls 1, 28 and 55; the state changes on call 5.
    for (int rewindAt : {33, 47, 60, 79}) {
        draws.next = 0;
        DecoderNativeCursor* c = bank.Cursor();
        std::vector<int16_t> heard;
        script(c, heard, rewindAt);
        int limit = c->GetRewindLimit();
        ASSERT_GT(limit, 0) << rewindAt;
        // A second, shorter rewind after the first must land right too.
        for (int bytes : {limit, limit / 2 / (2 * p.channels) * (2 * p.channels)}) {
            c->Rewind(bytes);
            std::vector<int16_t> again;
            int frames = bytes / (2 * p.channels);
            while (static_cast<int>(again.size()) < frames * p.channels) {
                std::vector<int16_t> piece = Take(c, std::min(chunk, frames - static_cast<int>(again.size()) / p.channels));
                ASSERT_FALSE(piece.empty());
                again.insert(again.end(), piece.begin(), piece.end());
            }
            size_t end = heard.size();
            EXPECT_EQ(again, Slice(reference, end - again.size(), again.size())) << "rewind at " << rewindAt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Native, NativeRewind,
                         ::testing::Values(RewindCase{"Pcm", 1, 1}, RewindCase{"PcmStereo", 1, 2},
                                           RewindCase{"Ima", 17, 1}, RewindCase{"ImaStereo", 17, 2},
                                           RewindCase{"Ms", 2, 1}, RewindCase{"MsStereo", 2, 2}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

struct MidBlockCase {
    std::string name;
    int formatTag;
    int channels;
};

class NativeMidBlock : public ::testing::TestWithParam<MidBlockCase> {};

// A same-position change lands in the middle of an ADPCM block: the block is decoded and the
// frames before the position are skipped.
TEST_P(NativeMidBlock, StartsAtExactlyTheFrameReached)
{
    MidBlockCase const& p = GetParam();
    vntools::BankRule samePlace;
    samePlace.positionMode = 1;
    vntools::NativeBankSpec spec = StatePerSegment(
        {{Ramp(1000, -5000, p.channels), {}}, {Ramp(1000, 3000, p.channels), {}}}, 0, {samePlace}, p.formatTag,
        p.channels);
    vntools::NativeBankFile file = vntools::WriteNativeBank(spec);
    Bank bank(file.bytes);
    DecoderNativeCursor* c = bank.Cursor();
    int const reached = 173;  // inside the second block of 121 (IMA) or 116 (MS) frames
    EXPECT_EQ(Take(c, reached), Slice(file.decoded[0], 0, static_cast<size_t>(reached) * p.channels));
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> after = Take(c, 100);
    EXPECT_EQ(after, Slice(file.decoded[1], static_cast<size_t>(reached) * p.channels, 100u * p.channels));
}

INSTANTIATE_TEST_SUITE_P(Native, NativeMidBlock,
                         ::testing::Values(MidBlockCase{"Ima", 17, 1}, MidBlockCase{"ImaStereo", 17, 2},
                                           MidBlockCase{"Ms", 2, 1}, MidBlockCase{"MsStereo", 2, 2}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

struct BadBlockCase {
    std::string name;
    int formatTag;
    size_t headerByte;  // offset in the second block
    char value;
    size_t framesPerBlock;
    std::string message;
};

class NativeBadBlock : public ::testing::TestWithParam<BadBlockCase> {};

// A block header out of the tables' range plays as silence of the block's length, with a logged
// error and no read outside the tables: the segment keeps its timing and its length.
TEST_P(NativeBadBlock, PlaysAsSilenceOfTheBlocksLength)
{
    BadBlockCase const& p = GetParam();
    vntools::NativeBankSpec spec = StatePerSegment({{Ramp(300, 100), {}}}, 1, {}, p.formatTag, 1);
    spec.playlists[0].loopCount = 1;
    spec.groups[0].loopCount = 1;
    vntools::NativeBankFile file = vntools::WriteNativeBank(spec);
    std::string bytes = file.bytes;
    uint32_t audio = static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8;
    bytes[audio + 64 + p.headerByte] = p.value;
    std::vector<int16_t> expected = file.decoded[0];
    std::fill(expected.begin() + static_cast<long>(p.framesPerBlock),
              expected.begin() + static_cast<long>(2 * p.framesPerBlock), 0);
    test::LogCapture log;
    Bank bank(bytes);
    DecoderNativeCursor* c = bank.Cursor();
    std::vector<int16_t> out = Take(c, 400);
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(c->HasData());
    EXPECT_TRUE(log.Contains(p.message));
}

INSTANTIATE_TEST_SUITE_P(Native, NativeBadBlock,
                         ::testing::Values(BadBlockCase{"ImaStepIndex", 17, 2, 89, 121, "IMA ADPCM step index 89 out of range"},
                                           BadBlockCase{"MsPredictorIndex", 2, 0, 7, 116,
                                                        "MS-ADPCM predictor index 7 out of range"}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

TEST(NativePlayback, ResetStartsOverInStateZero)
{
    vntools::BankRule now;
    Bank bank(StatePerSegment({{Ramp(100, 10), {}}, {Ramp(100, 500), {}}}, 0, {now}));
    DecoderNativeCursor* c = bank.Cursor();
    std::vector<int16_t> first = Take(c, 30);
    c->SetInteractiveMusicState("s1");
    Take(c, 30);
    c->SetInteractiveMusicState("s1");
    c->Reset();
    EXPECT_EQ(c->GetStateIndex(), -1);
    EXPECT_EQ(Take(c, 30), first);
}

} // namespace

namespace {

// States are asked for on one thread while another decodes: every request is applied, one per
// decode call, in the order asked (the queue is the one member both threads touch).
TEST(NativePlayback, StatesAskedFromAnotherThreadAreAppliedInOrder)
{
    vntools::BankRule now;
    Bank bank(StatePerSegment({{Level(100, 1), {}}, {Level(100, 2), {}}}, 0, {now}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 4);
    int const requests = 200;
    std::atomic<bool> asked{false};
    std::thread asker([c, &asked] {
        for (int i = 0; i < requests; ++i)
            c->SetInteractiveMusicState(i % 2 ? "s0" : "s1");
        asked = true;
    });
    // Each request alternates the state, so each one applied changes the level heard. The loop
    // follows the asker's progress, however slowly it is scheduled: once it has queued everything,
    // one decode per request is enough to apply the rest.
    int changes = 0;
    int last = 1;  // state 0, heard before the asking began
    int afterAsked = 0;
    while (changes < requests && afterAsked <= requests) {
        bool allQueued = asked.load();
        std::vector<int16_t> piece = Take(c, 4);
        ASSERT_FALSE(piece.empty());
        if (piece[0] != last)
            ++changes;
        last = piece[0];
        if (allQueued)
            ++afterAsked;
        else
            std::this_thread::yield();
    }
    asker.join();
    Take(c, 4);
    EXPECT_EQ(changes, requests);
    EXPECT_EQ(c->GetStateIndex(), -1);
    EXPECT_EQ(last, 1) << "the last request was for the first state";
}

} // namespace

namespace {

// An element that plays its part before the entry cue starts early, so that its entry cue
// sounds together with the exit cue of the segment it follows: within a playlist, and when a
// rule that waits for the exit cue brings it in.
TEST(NativePlayback, AnElementWithALeadInStartsSoItsEntryCueMeetsTheExitCue)
{
    // Playlist A then B: A plays from its entry cue 10 to its exit cue 59; B's entry cue is 20,
    // so B starts at A's frame 39, 29 frames into the output.
    vntools::NativeBankSpec inList;
    inList.sampleRate = 8000;
    inList.segments = {{Level(100, 1000), {10, 59}}, {Ramp(80, 5000), {20}}};
    inList.states = {{"only", 0}};
    inList.playlists = {{0, 1}};
    inList.groups = {{0, 0, 0, 1, -1}};
    inList.elements = {{0, 0, 0, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1}};
    Bank list(inList);
    std::vector<int16_t> expected = Level(29, 1000);
    for (int f = 0; f < 80; ++f)
        expected.push_back(static_cast<int16_t>(5000 + f + (f <= 20 ? 1000 : 0)));
    EXPECT_EQ(Take(list.Cursor(), 500), expected);

    // State change at A's exit cue 150 to B, whose entry cue is 30: B starts at A's frame 120.
    vntools::BankRule atExit;
    atExit.syncPoint = 6;
    atExit.entryPoint = 1;
    vntools::NativeBankSpec byRule = StatePerSegment({{Level(200, 1000), {0, 150}}, {Ramp(100, 5000), {30}}}, 0, {atExit});
    byRule.elements[1].entryPoint = 1;
    Bank rule(byRule);
    DecoderNativeCursor* c = rule.Cursor();
    Take(c, 100);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 100);
    ASSERT_EQ(out.size(), 100u);
    EXPECT_TRUE(AllEqual(out, 0, 20, 1000));
    for (size_t i = 20; i < 100; ++i) {
        int16_t lead = static_cast<int16_t>(5000 + (i - 20));
        EXPECT_EQ(out[i], i <= 50 ? lead + 1000 : lead) << i;
    }
}

struct FadeOutCase {
    std::string name;
    int syncPoint;
    size_t fadeStart;  // output frame at which the old segment's ramp begins
};

class NativeFadeOut : public ::testing::TestWithParam<FadeOutCase> {};

// The old segment's fade-out is timed from the frame its rule's sync point names: at once, the
// segment start, its next cue, its next cue from the fourth on, or its exit cue, each followed
// by the rule's offset (40 frames); the ramp lasts 80 frames and the old segment then stops.
TEST_P(NativeFadeOut, StartsAtTheCueItsSyncPointNames)
{
    FadeOutCase const& p = GetParam();
    vntools::BankRule rule;
    rule.syncPoint = p.syncPoint;
    rule.exitPoint = 1;
    rule.fadeOutDuration = 0.01f;
    rule.fadeOutOffset = 0.005f;
    // Cues: entry 60, exit 300, further 150 and 250. The old segment plays from frame 0.
    vntools::NativeBankSpec spec =
        StatePerSegment({{Level(600, 1000), {60, 300, 150, 250}}, {Level(600, 0), {}}}, 0, {rule});
    spec.elements[0].entryPoint = 1;
    Bank bank(spec);
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 20);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 420);  // output frame k is old segment frame 20 + k
    ASSERT_EQ(out.size(), 420u);
    size_t const start = p.fadeStart;
    EXPECT_TRUE(AllEqual(out, 0, start + 1, 1000));
    EXPECT_NEAR(out[start + 40], 500, 10);
    for (size_t i = start + 1; i < start + 80; ++i)
        EXPECT_LE(out[i], out[i - 1]) << i;
    EXPECT_TRUE(AllEqual(out, start + 80, 420, 0));
}

INSTANTIATE_TEST_SUITE_P(Native, NativeFadeOut,
                         ::testing::Values(FadeOutCase{"AtOnce", 0, 40}, FadeOutCase{"FromTheStart", 2, 20},
                                           FadeOutCase{"NextCue", 4, 80}, FadeOutCase{"NextLaterCue", 5, 170},
                                           FadeOutCase{"ExitCue", 6, 320}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

} // namespace

namespace {

struct TailCase {
    std::string name;
    int formatTag;
};

class NativeLastPassTail : public ::testing::TestWithParam<TailCase> {};

// A repeated element whose last pass runs on to its last frame: the next element starts where
// the pass ends and the tail sounds under it, whatever the size of the decode calls (the pass
// may end anywhere inside one).
TEST_P(NativeLastPassTail, SoundsUnderTheNextElementWhateverTheCallSize)
{
    vntools::NativeBankSpec spec;
    spec.formatTag = GetParam().formatTag;
    spec.sampleRate = 8000;
    spec.blockBytesPerChannel = 64;
    spec.segments = {{Ramp(100, 1000), {10, 59}}, {Ramp(80, 5000), {}}};
    spec.states = {{"only", 0}};
    spec.playlists = {{0, 1}};
    spec.groups = {{0, 0, 0, 1, -1}};
    spec.elements = {{0, 0, 0, 0, 1, 3, 1}, {0, 0, 1, 0, 0, 1, 1}};
    vntools::NativeBankFile file = vntools::WriteNativeBank(spec);
    std::vector<int16_t> const& a = file.decoded[0];
    std::vector<int16_t> const& b = file.decoded[1];
    std::vector<int16_t> expected;
    for (int pass = 0; pass < 3; ++pass)
        expected.insert(expected.end(), a.begin() + 10, a.begin() + 60);
    for (size_t k = 0; k < 40; ++k)
        expected.push_back(static_cast<int16_t>(std::clamp(a[60 + k] + b[k], -32768, 32767)));
    expected.insert(expected.end(), b.begin() + 40, b.end());

    Bank bank(file.bytes);
    for (int chunk : {500, 64, 7, 1}) {
        DecoderNativeCursor* c = bank.Cursor();
        std::vector<int16_t> heard;
        for (int i = 0; i < 400 && c->HasData(); ++i) {
            std::vector<int16_t> piece = Take(c, chunk);
            heard.insert(heard.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(heard, expected) << "calls of " << chunk << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Native, NativeLastPassTail,
                         ::testing::Values(TailCase{"Pcm", 1}, TailCase{"Ima", 17}, TailCase{"Ms", 2}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

} // namespace

namespace {

// Elements with tails to their last frames overlap; when a third starts, the oldest tail is cut
// with a ramp of 256 frames, since no rule gives one.
TEST(NativePlayback, WithoutARuleTheOldestOfThreeTailsFadesOutOver256Frames)
{
    vntools::NativeBankSpec spec;
    spec.sampleRate = 8000;
    spec.segments = {{Level(1000, 1000), {0, 9}}, {Level(1000, 100), {0, 9}}, {Level(1200, 10), {}}};
    spec.states = {{"only", 0}};
    spec.playlists = {{0, 1}};
    spec.groups = {{0, 0, 0, 1, -1}};
    spec.elements = {{0, 0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 1}, {0, 0, 2, 0, 0, 1, 1}};
    Bank bank(spec);
    DecoderNativeCursor* c = bank.Cursor();
    std::vector<int16_t> out = Take(c, 1000);
    ASSERT_EQ(out.size(), 1000u);
    // B starts at A's exit cue (frame 9), C at B's (output frame 19), where A's ramp begins.
    EXPECT_TRUE(AllEqual(out, 0, 9, 1000));
    EXPECT_TRUE(AllEqual(out, 9, 19, 1100));
    EXPECT_EQ(out[19], 1110);
    EXPECT_NEAR(out[19 + 128], 610, 10);
    for (size_t i = 20; i < 19 + 256; ++i)
        EXPECT_LE(out[i], out[i - 1]) << i;
    EXPECT_TRUE(AllEqual(out, 19 + 256, 1000, 110));
}

} // namespace

namespace {

struct FadeInCase {
    std::string name;
    int syncPoint;
    size_t rampStart;  // output frame at which the new segment's ramp begins
};

class NativeFadeIn : public ::testing::TestWithParam<FadeInCase> {};

// The new segment's fade-in (40 frames) is complete 80 frames after the transition point: at
// once, or at the old segment's exit cue (280 frames into the block). It is silent before.
TEST_P(NativeFadeIn, EndsAtTheRulesFadeInEnd)
{
    FadeInCase const& p = GetParam();
    vntools::BankRule rule;
    rule.syncPoint = p.syncPoint;
    rule.fadeInDuration = 0.005f;
    rule.fadeInEnd = 0.01f;
    Bank bank(StatePerSegment({{Level(600, 0), {0, 300}}, {Level(600, 1000), {}}}, 0, {rule}));
    DecoderNativeCursor* c = bank.Cursor();
    Take(c, 20);
    c->SetInteractiveMusicState("s1");
    std::vector<int16_t> out = Take(c, 420);
    ASSERT_EQ(out.size(), 420u);
    size_t const start = p.rampStart;
    EXPECT_TRUE(AllEqual(out, 0, start + 1, 0));
    EXPECT_NEAR(out[start + 20], 500, 15);
    for (size_t i = start + 1; i < start + 40; ++i)
        EXPECT_GE(out[i], out[i - 1]) << i;
    EXPECT_TRUE(AllEqual(out, start + 40, 420, 1000));
}

INSTANTIATE_TEST_SUITE_P(Native, NativeFadeIn,
                         ::testing::Values(FadeInCase{"AtOnce", 0, 40}, FadeInCase{"AtTheExitCue", 6, 320}),
                         [](auto const& info) { return vntest::CaseName(info.param.name); });

} // namespace
