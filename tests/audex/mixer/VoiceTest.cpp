/*
 * Drives a single DriverCallbackSourceInterface by hand: blocks are uploaded, Play is called, and
 * FillBuffer pulls frames into an integer mix that is compared with exact values. Steps and gains
 * are 14-bit fixed point, so 16384 means one source frame per output frame, or full volume. The
 * fixture sets the static rate, period and listener that voices read, and frees the shared work
 * buffer after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audex/mixer/DriverCallbackInterface.h"
#include "audex/mixer/DriverCallbackSourceInterface.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Voice : ::testing::Test {
    Voice()
    {
        MinibusDataGeneratorInterface::s_driverSampleRate = 32000;
        MinibusDataGeneratorInterface::s_driverCallbackPeriod = 524;  // 1024 frames at 32 kHz
        DriverCallbackSourceInterface::Set3DParameters(DefaultListener(), Audex3DGeneralParameters{});
    }
    ~Voice() override
    {
        MixBuffer& work = DriverCallbackInterface::GetWorkBuffer(0);
        AudexFree(work.memory);
        // The work buffer is static, so the record is cleared along with its memory; otherwise the
        // next test would find a pointer to freed memory.
        work = MixBuffer{};
    }
    std::unique_ptr<DriverCallbackSourceInterface> Make(int channels, int rate, int buffers = 3)
    {
        TrackParams t{channels, rate, 16, 0};
        auto v = std::make_unique<DriverCallbackSourceInterface>(&t, &buffers, 1);
        v->Init();
        return v;
    }
};
} // namespace

TEST_F(Voice, StereoAtStepOneIsBitExactFromTheFirstCall)
{
    auto v = Make(2, 32000);
    std::vector<int16_t> pcm = test::Sine16(2, 32000, 1000, 2048, 30000);
    // The most negative sample has no positive counterpart in 16 bits, so it shows whether unity
    // gain really returns the input unchanged.
    pcm[1] = -32768;
    // Sizes are in bytes: 4096 bytes are 1024 stereo frames, exactly one FillBuffer call, so the
    // second call starts on the second block.
    v->UploadData(pcm.data(), 4096);
    v->UploadData(pcm.data() + 2048, 4096);
    v->Play();
    std::vector<int> mix(2048, 0);
    v->FillBuffer(mix.data(), 1024);
    EXPECT_EQ(v->GetStep(), 16384);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(mix[i], pcm[i]) << i;
    std::fill(mix.begin(), mix.end(), 0);
    v->FillBuffer(mix.data(), 1024);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(mix[i], pcm[2048 + i]) << i;
}

TEST_F(Voice, PlayAfterPauseRampsOverThreeMillisecondsAt44100)
{
    auto v = Make(2, 44100);
    // Three milliseconds at the track's own rate: 44100 x 0.003 = 132.3, cut to 132.
    EXPECT_EQ(v->GetRampLength(), 132);
    std::vector<int16_t> pcm(44100 * 2, 1000);
    v->UploadData(pcm.data(), static_cast<int>(pcm.size() * 2));
    v->Play();
    std::vector<int> mix(2048, 0);
    v->FillBuffer(mix.data(), 1024);  // first call: gains set at once
    EXPECT_EQ(v->GetStep(), 16384 * 44100 / 32000);
    v->Pause();
    v->Play();
    std::fill(mix.begin(), mix.end(), 0);
    v->FillBuffer(mix.data(), 1024);
    int left = 0, right = 0;
    v->GetAppliedGains(left, right);
    // The gain grows by 16384 / 132 = 124 for each output frame. After 132 frames it stands at
    // 16368, because the division was truncated, and it stays there for the rest of this call; the
    // next call brings it to 16384.
    EXPECT_EQ(left, 124 * 132);
    EXPECT_EQ(mix[0], (124 * 1000) >> 14);
    // Frame 65 has taken 66 steps, since the first step applies to frame 0 already. The input is
    // constant, so resampling does not affect the figures.
    EXPECT_EQ(mix[2 * 65], (124 * 66 * 1000) >> 14);
    EXPECT_EQ(mix[2 * 500], (16368 * 1000) >> 14);
    v->FillBuffer(mix.data(), 1024);
    v->GetAppliedGains(left, right);
    EXPECT_EQ(left, 16384);
}

TEST_F(Voice, LimitsOfStepAndPitch)
{
    test::LogCapture log;
    auto v = Make(1, 32000);
    // The period is 524 / 16384 s, about 32 ms. With the 2 percent margin, a step of 7.66 covers a
    // quarter of a second of source in one period.
    EXPECT_NEAR(v->GetMaxStep(), 0.25f / (524.0f / 16384.0f * 1.02f), 1e-4f);
    EXPECT_NEAR(v->GetMaxStep(), 7.66f, 0.01f);
    v->SetPitch(0.0f);
    EXPECT_TRUE(log.Contains("Limiting a too low user pitch at 0.00"));
    // Zero is raised to the smallest pitch that 14-bit fixed point can express.
    EXPECT_FLOAT_EQ(v->GetPitch(), 1.0f / 16384.0f);
    v->SetPitch(100.0f);
    EXPECT_TRUE(log.Contains("Clamping a too high user pitch"));
    EXPECT_NEAR(v->GetPitch(), v->GetMaxUserPitch(), 1e-3f);
    v->SetGain(2.0f);
    EXPECT_EQ(v->GetGain(), 1.0f);
    v->SetGain(-1.0f);
    EXPECT_EQ(v->GetGain(), 0.0f);
}

TEST_F(Voice, MonoAtTheListenerSoundsEquallyOnBothSides)
{
    auto v = Make(1, 32000);
    std::vector<int16_t> pcm(2048, 16384);
    v->UploadData(pcm.data(), 4096);
    v->Play();
    std::vector<int> mix(512, 0);
    v->FillBuffer(mix.data(), 256);
    // A mono voice is panned, and at the listener each side gets 11585 / 16384 of the sample; an
    // input of 16384 makes the result equal to the gain itself.
    EXPECT_EQ(mix[0], 11585);
    EXPECT_EQ(mix[1], 11585);
}

TEST_F(Voice, RunningDryFadesOutAndReadsAsStopped)
{
    auto v = Make(2, 32000);
    std::vector<int16_t> pcm(2 * 300, 8000);
    v->UploadData(pcm.data(), 1200);
    v->Play();
    std::vector<int> mix(2048, 0);
    v->FillBuffer(mix.data(), 1024);
    // 300 frames: the last 96 (3 ms at 32 kHz) fade towards 0, nothing after them.
    EXPECT_EQ(mix[2 * 100], 8000);
    // The fade covers frames 204 to 299, so the last frame is almost silent and the cut to zero
    // makes no click.
    EXPECT_LT(mix[2 * 299], 8000 / 10);
    EXPECT_EQ(mix[2 * 300], 0);
    EXPECT_EQ(v->GetState(), 3);
}

TEST_F(Voice, UploadsRespectTheRingAndTheErrorState)
{
    test::LogCapture log;
    auto v = Make(2, 32000, 2);
    short block[4] = {};
    v->UploadData(block, 0);
    EXPECT_TRUE(v->NeedData());
    v->UploadData(block, 8);
    v->UploadData(block, 8);
    EXPECT_FALSE(v->NeedData());
    v->UploadData(block, 8);
    EXPECT_TRUE(log.Contains("Trying to upload to source 1, but no buffer free"));
    // Stop empties the ring, so both slots are free again and the byte offset returns to 0.
    v->Stop();
    EXPECT_TRUE(v->NeedData());
    EXPECT_EQ(v->GetByteOffset(), 0);

    // A voice without buffers is in the error state: Play cannot leave it, and NeedData stays
    // false so that nobody tries to feed it.
    auto none = Make(2, 32000, 0);
    EXPECT_EQ(none->GetState(), -1);
    none->Play();
    EXPECT_EQ(none->GetState(), -1);
    EXPECT_FALSE(none->NeedData());
}

TEST_F(Voice, FreeDisposableDataKeepsTheMarginAndAccountsForWhatItCuts)
{
    // Four blocks of 2048 stereo frames, 512 frames played: 30720 bytes queued. About three mix
    // calls after the read position stay: 3 x 4 bytes x (1026 + 1) = 12324.
    int const keep = 3 * 4 * ((((32000 * 524 + 32000) >> 14) + 1) + 1);
    ASSERT_EQ(keep, 12324);
    struct Case {
        int ask, buffers, bytes;
    };
    // 30720 - 12324 = 18396 bytes may go. A request for 10000 takes the newest block of 8192 and
    // 1808 bytes of the next. A request for 20000 takes two whole blocks and 2012 bytes of a
    // third, which is cut but not counted as freed.
    Case const cases[] = {
        {10000, 1, 10000},          // the newest block goes whole, the next is cut
        {20000, 2, 30720 - keep},   // stops at the margin
        {0, 0, 0},
    };
    std::vector<int16_t> pcm(2 * 8192, 1);
    for (Case const& c : cases) {
        auto v = Make(2, 32000, 4);
        for (int i = 0; i < 4; ++i)
            v->UploadData(pcm.data() + i * 4096, 8192);
        v->Play();
        std::vector<int> mix(2 * 512, 0);
        v->FillBuffer(mix.data(), 512);
        int buffers = -1, bytes = -1;
        v->FreeDisposableData(c.ask, buffers, bytes);
        EXPECT_EQ(buffers, c.buffers) << c.ask;
        EXPECT_EQ(bytes, c.bytes) << c.ask;
        // Freed slots can take new data at once; nothing inside the margin can go any more.
        if (c.buffers > 0) {
            EXPECT_TRUE(v->NeedData());
        }
        // A request larger than the queue collects whatever the first one left: 8396 bytes after
        // 10000, nothing after 20000.
        v->FreeDisposableData(1 << 20, buffers, bytes);
        EXPECT_EQ(bytes, c.ask == 0 ? 30720 - keep : (30720 - keep) - c.bytes) << c.ask;
    }
}
