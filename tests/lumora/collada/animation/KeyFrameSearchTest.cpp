// Key-frame search: plain, hinted and through the cookie, over every key-time encoding.
#include "AnimationFixture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace animtest {
namespace {

constexpr float kUntouched = -7.0f;

std::string Times(std::int32_t encoding, std::initializer_list<std::int32_t> keys)
{
    std::string out;
    for (std::int32_t k : keys) {
        if (encoding == EKT_FRAMES_U8)
            out += Bytes<std::uint8_t>({static_cast<std::uint8_t>(k)});
        else if (encoding == EKT_FRAMES_U16)
            out += Bytes<std::uint16_t>({static_cast<std::uint16_t>(k)});
        else
            out += Bytes<std::int32_t>({k});
    }
    return out;
}

struct SearchCase {
    const char* name;
    std::int32_t encoding;
    std::initializer_list<std::int32_t> keys;
    std::int32_t interpolation;
    float time;
    int key;
    float ratio; // kUntouched: not written
    bool result;
};

const SearchCase kCases[] = {
    {"one_key_before", EKT_MILLISECONDS_S32, {100}, 1, 0.0f, 0, kUntouched, false},
    {"one_key_at", EKT_MILLISECONDS_S32, {100}, 1, 100.0f, 0, kUntouched, false},
    {"one_key_after", EKT_FRAMES_U8, {3}, 1, 5000.0f, 0, kUntouched, false},
    {"frames_16ms", EKT_FRAMES_U8, {0, 1}, 1, 16.0f, 0, 16.0f / 33.0f, true},
    {"frames_16_5ms", EKT_FRAMES_U16, {0, 1}, 1, 16.5f, 0, 0.5f, true},
    {"frames_33_1ms_next_key_holds", EKT_FRAMES_U8, {0, 1}, 1, 33.1f, 1, 1.0f, false},
    {"frames_33_2ms_next_key_holds", EKT_FRAMES_U16, {0, 1}, 1, 33.2f, 1, 1.0f, false},
    {"frames_exact_key_time", EKT_FRAMES_U8, {0, 1}, 1, kFrameMs, 1, kUntouched, false},
    {"frame_3_is_100ms", EKT_FRAMES_U8, {0, 1, 2, 3, 4, 5, 6}, 1, 100.0f, 3, kUntouched, false},
    {"frames_truncated_boundaries", EKT_FRAMES_U8, {0, 1, 2, 3, 4, 5, 6}, 1, 99.5f, 2, 33.5f / 34.0f, true},
    {"frames_200ms", EKT_FRAMES_U16, {0, 1, 2, 3, 4, 5, 6}, 1, 183.0f, 5, 17.0f / 34.0f, true},
    {"hold_sampler", EKT_FRAMES_U8, {0, 1, 2}, 0, 40.0f, 1, kUntouched, false},
    {"hold_sampler_ms", EKT_MILLISECONDS_S32, {0, 100, 200}, 0, 199.0f, 1, kUntouched, false},
    {"before_first_key", EKT_MILLISECONDS_S32, {100, 200}, 1, 50.0f, 0, 0.0f, false},
    {"after_last_key", EKT_MILLISECONDS_S32, {100, 200, 300}, 1, 301.0f, 2, kUntouched, false},
    {"at_last_key", EKT_FRAMES_U16, {0, 10}, 1, 400.0f, 1, kUntouched, false},
    {"ms_duplicate_keys", EKT_MILLISECONDS_S32, {0, 100, 100, 200}, 1, 100.0f, 2, kUntouched, false},
    {"ms_between", EKT_MILLISECONDS_S32, {0, 100, 100, 200}, 1, 150.0f, 2, 0.5f, true},
    {"ms_negative_times", EKT_MILLISECONDS_S32, {-200, -100, 0}, 1, -150.0f, 0, 0.5f, true},
    {"ms_extreme_times", EKT_MILLISECONDS_S32, {-2147483647 - 1, 2147483647}, 1, 0.0f, 0,
     2147483648.0f / 4294967295.0f, true},
    {"u16_large_frames", EKT_FRAMES_U16, {0, 60000, 65535}, 1, 2100000.0f, 1, 100001.0f / 184501.0f,
     true},
};

class KeyFrameSearch : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        const SearchCase& c = GetParam();
        Keys.Times = Times(c.encoding, c.keys);
        Keys.fill(Accessor.samplers[0], c.encoding, c.interpolation, 4);
        Accessor.samplerCount = 1;
    }

    HandKeys Keys;
    SAnimationAccessor Accessor;
};

TEST_P(KeyFrameSearch, PlainSearchAnswers)
{
    const SearchCase& c = GetParam();
    int key = -1;
    float ratio = kUntouched;
    const bool result = Accessor.search(0, c.time, key, ratio);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(result, c.result);
    if (c.ratio == kUntouched) {
        EXPECT_EQ(ratio, kUntouched) << "the fraction is written only when it is computed";
    } else {
        EXPECT_FLOAT_EQ(ratio, c.ratio);
    }
}

TEST_P(KeyFrameSearch, EveryHintGivesThePlainAnswer)
{
    const SearchCase& c = GetParam();
    int plainKey = -1;
    float plainRatio = kUntouched;
    const bool plain = Accessor.search(0, c.time, plainKey, plainRatio);
    const int last = static_cast<int>(Accessor.samplers[0].keyCount) - 1;
    for (int hint : {-100, -1, 0, 1, 2, 3, last - 1, last, last + 1, 1000}) {
        int key = -1;
        float ratio = kUntouched;
        const bool hinted = Accessor.search(0, c.time, key, ratio, hint);
        EXPECT_EQ(key, plainKey) << "hint " << hint;
        EXPECT_EQ(hinted, plain) << "hint " << hint;
        // At a time equal to the next key's the hinted interval test may pass through the
        // fraction 1 on the way to the same key; only an interpolation's fraction must agree.
        if (plain) {
            EXPECT_EQ(ratio, plainRatio) << "hint " << hint;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyFrameSearch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// Forward playback over a long track: the hinted search follows with the previous key as hint
// and always agrees with the binary search.
TEST(KeyFrameSearchWalk, HintedSearchFollowsPlaybackBothWays)
{
    std::vector<std::uint16_t> frames;
    for (int i = 0; i < 200; ++i)
        frames.push_back(static_cast<std::uint16_t>(i * 2 + (i % 3 == 0 ? 1 : 0)));
    HandKeys keys;
    keys.Times = Bytes(frames);
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_FRAMES_U16, 1, 4);
    a.samplerCount = 1;
    int hint = 0;
    for (float step : {16.0f, 70.0f, 150.0f, -20.0f, -90.0f}) {
        float time = step > 0 ? -50.0f : 14000.0f;
        for (int i = 0; i < 400; ++i, time += step) {
            int key = -1, plainKey = -1;
            float ratio = kUntouched, plainRatio = kUntouched;
            const bool hinted = a.search(0, time, key, ratio, hint);
            const bool plain = a.search(0, time, plainKey, plainRatio);
            ASSERT_EQ(key, plainKey) << "time " << time;
            ASSERT_EQ(hinted, plain) << "time " << time;
            if (plain) {
                ASSERT_EQ(ratio, plainRatio) << "time " << time;
            }
            hint = key;
        }
    }
}

TEST(KeyFrameSearchEdges, NoKeysGiveKeyZeroWithoutReading)
{
    SAnimationAccessor a;
    a.samplers[0].encoding = EKT_FRAMES_U16;
    a.samplers[0].interpolation = 1;
    a.samplerCount = 1; // no times: a read would fault under the sanitizer
    int key = 5;
    float ratio = kUntouched;
    EXPECT_FALSE(a.search(0, 100.0f, key, ratio));
    EXPECT_EQ(key, 0);
    key = 5;
    EXPECT_FALSE(a.search(0, 100.0f, key, ratio, 3));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ratio, kUntouched);
}

TEST(KeyFrameSearchEdges, UnknownEncodingLeavesTheOutputs)
{
    HandKeys keys;
    keys.Times = Times(EKT_MILLISECONDS_S32, {0, 100});
    SAnimationAccessor a;
    keys.fill(a.samplers[0], 2, 1, 4);
    a.samplerCount = 1;
    int key = 9;
    float ratio = kUntouched;
    EXPECT_FALSE(a.findKeyFrameNo(0, 50.0f, key, ratio));
    EXPECT_FALSE(a.findKeyFrameNo(0, 50.0f, key, ratio, 0));
    EXPECT_EQ(key, 9);
    EXPECT_EQ(ratio, kUntouched);
}

TEST(KeyFrameSearchEdges, NanTimeFindsAKeyInRange)
{
    HandKeys keys;
    keys.Times = Times(EKT_FRAMES_U8, {0, 5, 9});
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_FRAMES_U8, 1, 4);
    a.samplerCount = 1;
    for (int hint : {0, 1, 2}) {
        int key = -1;
        float ratio = kUntouched;
        a.search(0, std::numeric_limits<float>::quiet_NaN(), key, ratio, hint);
        EXPECT_GE(key, 0);
        EXPECT_LE(key, 2);
    }
}

TEST(KeyFrameSearchCookie, SameTimeReusesTheAnswerWithoutReadingKeys)
{
    HandKeys keys;
    keys.Times = Times(EKT_FRAMES_U8, {0, 1, 2});
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_FRAMES_U8, 1, 4);
    a.samplerCount = 1;
    SAnimationAccessorCookie cookie;
    cookie.enabled = 1;
    a.cookie = &cookie;

    int key = -1;
    float ratio = kUntouched;
    EXPECT_TRUE(a.findKeyFrameNo(0, 50.0f, key, ratio, 0));
    EXPECT_EQ(key, 1);
    EXPECT_FLOAT_EQ(ratio, (50.0f - 33.0f) / 33.0f);
    EXPECT_EQ(cookie.lastTime, 50.0f);

    // The key data goes: only a search would notice.
    a.samplers[0].times = nullptr;
    int again = -1;
    float againRatio = kUntouched;
    EXPECT_TRUE(a.findKeyFrameNo(0, 50.0f, again, againRatio));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(againRatio, ratio);

    // A new time searches again; an unknown encoding then keeps the previous answer.
    a.samplers[0].times = reinterpret_cast<const std::uint8_t*>(keys.Times.data());
    a.samplers[0].encoding = 7;
    EXPECT_TRUE(a.findKeyFrameNo(0, 10.0f, again, againRatio));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(cookie.lastTime, 10.0f);

    // A disabled cookie is left alone.
    a.samplers[0].encoding = EKT_FRAMES_U8;
    cookie.enabled = 0;
    EXPECT_FALSE(a.findKeyFrameNo(0, 80.0f, again, againRatio));
    EXPECT_EQ(again, 2);
    EXPECT_EQ(cookie.lastTime, 10.0f);
    cookie.reset();
    EXPECT_TRUE(std::isnan(cookie.lastTime));
}

} // namespace
} // namespace animtest
