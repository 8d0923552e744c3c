// Key-frame search: plain, hinted and through the cookie, over every key-time encoding.
#include "AnimationFixture.h"
#include "lumora/collada/animation/SceneNodeTracks.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace animtest {
namespace {

// Outputs are preset to this before a call, so a later comparison shows whether the search wrote
// them. A computed fraction lies in 0 to 1 and can never equal it by accident.
constexpr float kUntouched = -7.0f;

// Packs key numbers into the raw byte layout a sampler reads: one byte a key for U8 frames, two
// for U16, and four for any other encoding. The casts narrow without a check, so key lists for U8
// must stay at or below 255; 300 would be stored as 44.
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

// One row of the search table: a one-sampler track, the time asked for, and the expected answer.
// The keys member only refers to its backing array, which lives as long as the row it was written
// in; the copies gtest makes stay valid because the table has static storage.
struct SearchCase {
    const char* name;
    std::int32_t encoding;
    std::initializer_list<std::int32_t> keys;
    // 1 blends between keys, 0 holds the earlier key until the next one.
    std::int32_t interpolation;
    float time;
    int key;
    float ratio; // kUntouched: not written
    // True in the rows where the caller has to blend key and key + 1 by the fraction. It is false
    // for a held key, an exact hit, and a time outside the keys, and then key alone gives the
    // value.
    bool result;
};

// Frame keys are compared in whole milliseconds, truncated: frames 1, 2, 3, 5 and 6 stand at 33,
// 66, 100, 166 and 200. So 99.5 ms lies 33.5 into the 34 ms between frames 2 and 3, and 183 ms
// lies 17 into the 34 between frames 5 and 6. In the large U16 row the expected fraction puts
// frame 60000 at 1999999 ms and frame 65535 at 2184500 ms, giving 100001 / 184501. Of keys at one
// time the last wins, as 100 ms giving key 2 shows. The extreme row spans 4294967295 ms, more than
// a signed 32-bit difference can hold.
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

// Builds a fresh one-sampler accessor for each row, so the plain and the hinted test start from
// the same untouched state.
class KeyFrameSearch : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        const SearchCase& c = GetParam();
        // The packed bytes must be in place before fill, which sets the sampler up over them; the
        // key count used by the tests comes from there.
        Keys.Times = Times(c.encoding, c.keys);
        Keys.fill(Accessor.samplers[0], c.encoding, c.interpolation, 4);
        Accessor.samplerCount = 1;
    }

    // Owns the key bytes that the accessor's sampler points into, so it has to live as long as the
    // accessor is searched.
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
    // The exact comparison is sound here because the sentinel is copied, never computed.
    if (c.ratio == kUntouched) {
        EXPECT_EQ(ratio, kUntouched) << "the fraction is written only when it is computed";
    } else {
        // The table's fraction is worked out by a different expression than the search uses, so a
        // few units of rounding are allowed.
        EXPECT_FLOAT_EQ(ratio, c.ratio);
    }
}

// A hint may only change how fast the key is found, never which key. The plain search on the same
// accessor is the reference, so this test needs no expected values of its own.
TEST_P(KeyFrameSearch, EveryHintGivesThePlainAnswer)
{
    const SearchCase& c = GetParam();
    int plainKey = -1;
    float plainRatio = kUntouched;
    const bool plain = Accessor.search(0, c.time, plainKey, plainRatio);
    const int last = static_cast<int>(Accessor.samplers[0].keyCount) - 1;
    // Covers hints below 0, past the last key, on the answer and next to it. For one-key rows last
    // is 0, so last - 1 is itself an invalid hint and has to be coped with.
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

// gtest needs a unique name for each parameter, so two rows of the table must not share a name.
INSTANTIATE_TEST_SUITE_P(Cases, KeyFrameSearch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// Forward playback over a long track: the hinted search follows with the previous key as hint
// and always agrees with the binary search.
TEST(KeyFrameSearchWalk, HintedSearchFollowsPlaybackBothWays)
{
    std::vector<std::uint16_t> frames;
    // Yields frames 1, 2, 4, 7, 8, 10, 13 and so on: strictly rising, with gaps of 1, 2 and 3
    // frames in turn, so a search that assumed even spacing would miss. The last key is frame 398,
    // at about 13267 ms.
    for (int i = 0; i < 200; ++i)
        frames.push_back(static_cast<std::uint16_t>(i * 2 + (i % 3 == 0 ? 1 : 0)));
    HandKeys keys;
    keys.Times = Bytes(frames);
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_FRAMES_U16, 1, 4);
    a.samplerCount = 1;
    int hint = 0;
    // Positive steps start before the first key and negative ones after the last. At 70 and 150 ms
    // a step, a single step can pass over several keys. The hint is not reset between passes: the
    // 70 ms pass ends far beyond the track, so the next one starts at -50 ms with the last key as
    // its hint.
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
            // Feeds the answer back as a player would, so on backward passes the hint is at or
            // ahead of the key sought.
            hint = key;
        }
    }
}

// With no keys the search must still give key 0 and false, with a hint or without one, and leave
// the fraction alone.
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
    // Set again, as the 0 left by the first call would hide a hinted search that wrote nothing.
    key = 5;
    EXPECT_FALSE(a.search(0, 100.0f, key, ratio, 3));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ratio, kUntouched);
}

// An encoding the search doesn't know makes it return false before writing either output, so a
// caller must preset key and fraction if it goes on to use them.
TEST(KeyFrameSearchEdges, UnknownEncodingLeavesTheOutputs)
{
    HandKeys keys;
    keys.Times = Times(EKT_MILLISECONDS_S32, {0, 100});
    SAnimationAccessor a;
    // The bytes are packed as 32-bit milliseconds but labelled with encoding 2, which has no key
    // reader.
    keys.fill(a.samplers[0], 2, 1, 4);
    a.samplerCount = 1;
    int key = 9;
    float ratio = kUntouched;
    EXPECT_FALSE(a.findKeyFrameNo(0, 50.0f, key, ratio));
    EXPECT_FALSE(a.findKeyFrameNo(0, 50.0f, key, ratio, 0));
    EXPECT_EQ(key, 9);
    EXPECT_EQ(ratio, kUntouched);
}

// Every ordered comparison with NaN is false, so the key found depends on the path the search
// takes. The one thing required is an index within the three keys, since callers go on to read a
// value with it.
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
        // The result is left unchecked on purpose: for NaN neither answer is promised.
        a.search(0, std::numeric_limits<float>::quiet_NaN(), key, ratio, hint);
        EXPECT_GE(key, 0);
        EXPECT_LE(key, 2);
    }
}

// The steps build on each other and their order matters: fill the cookie by a search, answer from
// it with the key data gone, move to a new time, then switch the cookie off and reset it.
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
    // Frames 1 and 2 stand at 33 and 66 ms, so 50 ms is 17 / 33 of the way.
    EXPECT_FLOAT_EQ(ratio, (50.0f - 33.0f) / 33.0f);
    EXPECT_EQ(cookie.lastTime, 50.0f);

    // The key data goes: only a search would notice.
    a.samplers[0].times = nullptr;
    // Fresh sentinels, so the values checked below can only have come out of the cookie.
    int again = -1;
    float againRatio = kUntouched;
    EXPECT_TRUE(a.findKeyFrameNo(0, 50.0f, again, againRatio));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(againRatio, ratio);

    // A new time searches again; an unknown encoding then keeps the previous answer.
    a.samplers[0].times = reinterpret_cast<const std::uint8_t*>(keys.Times.data());
    a.samplers[0].encoding = 7;
    // The cookie's time moves to 10 even though no key was found for it, and the result, key and
    // fraction remain those of the 50 ms search.
    EXPECT_TRUE(a.findKeyFrameNo(0, 10.0f, again, againRatio));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(cookie.lastTime, 10.0f);

    // A disabled cookie is left alone.
    a.samplers[0].encoding = EKT_FRAMES_U8;
    cookie.enabled = 0;
    // 80 ms is past the last key at 66 ms, so the answer is key 2 without blending. It comes from
    // a real search, and the cookie's time stays at 10.
    EXPECT_FALSE(a.findKeyFrameNo(0, 80.0f, again, againRatio));
    EXPECT_EQ(again, 2);
    EXPECT_EQ(cookie.lastTime, 10.0f);
    cookie.reset();
    // NaN compares equal to no time, not even to itself, so after a reset no lookup can match the
    // cookie by time.
    EXPECT_TRUE(std::isnan(cookie.lastTime));
}

// Key times with keys at one time and at one whole millisecond, values for a position track,
// and a playback path over them: forwards at 60 and 24 frames a second, backwards, by jumps, in
// loops, a few units around every key's time both ways, and forwards from inside each interval
// to exactly the next key's time.
struct PlaybackPath {
    // Accessors filled from this point into its bytes, so the path must outlive them.
    HandKeys Hand;
    // Times to ask for, in milliseconds and in playing order. The order matters, because each
    // answer becomes the next hint.
    std::vector<float> Times;

    // Takes the generator by reference and advances it, so successive paths differ while a fixed
    // seed keeps a run repeatable.
    PlaybackPath(std::int32_t encoding, std::mt19937& random)
    {
        std::vector<std::int32_t> keys;
        // Millisecond keys are signed and start below 0 to cover negative times; frame keys are
        // unsigned and start at 0.
        std::int32_t at = encoding == EKT_MILLISECONDS_S32 ? -500 : 0;
        // A gap can be 0, which gives keys at the same time. With at most 3 frames between 60 keys
        // the last frame is at most 177, so the same path also fits the U8 encoding.
        for (int k = 0; k < 60; ++k) {
            keys.push_back(at);
            at += encoding == EKT_MILLISECONDS_S32 ? static_cast<std::int32_t>(random() % 90)
                                                   : static_cast<std::int32_t>(random() % 4);
        }
        // The member Times hides the packing function of the same name, hence the qualified call.
        for (std::int32_t k : keys)
            Hand.Times += animtest::Times(encoding, {k});
        std::vector<float> values;
        // Three floats for each key, between -300 and about 440.
        for (std::size_t i = 0; i < keys.size() * 3; ++i)
            values.push_back(static_cast<float>(random() % 2000) * 0.37f - 300.0f);
        Hand.Values = Bytes(values);

        const float scale = encoding == EKT_MILLISECONDS_S32 ? 1.0f : kFrameMs;
        const float first = static_cast<float>(keys.front()) * scale - 100.0f;
        // Both first and the end reach 100 ms beyond the keys, so times before the first key and
        // after the last are asked for as well.
        const float span = static_cast<float>(keys.back()) * scale + 100.0f - first;
        for (int i = 0; i < 2000; ++i)
            Times.push_back(first + static_cast<float>(i) * (i < 1000 ? 1000.0f / 60.0f : 1000.0f / 24.0f));
        // Walks down from the end in steps too small to skip much. A thousand of them cover about
        // 7300 ms, more than the longest span of 177 frames plus 200 ms, about 6100 ms, so the
        // walk passes below the first key.
        for (int i = 0; i < 1000; ++i)
            Times.push_back(first + span - static_cast<float>(i) * 7.3f);
        std::uniform_real_distribution<float> anywhere(first, first + span);
        for (int i = 0; i < 1000; ++i)
            Times.push_back(anywhere(random));
        // At each restart the time drops from the end to the start while the hint still names one
        // of the last keys.
        for (int loop = 0; loop < 3; ++loop)
            for (float t = first; t < first + span; t += 11.0f)
                Times.push_back(t);
        const float up = std::numeric_limits<float>::infinity();
        // Visits the neighbouring floats of each key time, where an interval test that is off by
        // one unit would pick the wrong key. After six steps down, the first loop covers 6 units
        // below to 5 above and leaves t at 6 above; the second comes back from there to 5 below.
        for (std::int32_t k : keys) {
            float t = static_cast<float>(k) * scale;
            for (int i = 0; i < 6; ++i)
                t = std::nextafter(t, -up);
            for (int i = 0; i < 12; ++i, t = std::nextafter(t, up))
                Times.push_back(t);
            for (int i = 0; i < 12; ++i, t = std::nextafter(t, -up))
                Times.push_back(t);
        }
        // Starting inside an interval makes it the remembered one, and the step to exactly its end
        // must then leave it. Keys at the same time give an empty interval, and both times
        // coincide.
        for (std::size_t k = 1; k < keys.size(); ++k) {
            const float before = static_cast<float>(keys[k - 1]) * scale;
            const float at = static_cast<float>(keys[k]) * scale;
            Times.push_back(before + (at - before) * 0.5f);
            Times.push_back(at);
        }
    }
};

// The remembered interval answers hinted searches without reading key times: along the path,
// with now and then a hint from elsewhere, its answers are the full hinted search's, fraction
// bits included, for every key-time encoding.
TEST(KeyFrameSearchRemembered, AgreesWithTheFullSearchEverywhere)
{
    std::mt19937 random(68);
    for (std::int32_t encoding : {EKT_FRAMES_U8, EKT_FRAMES_U16, EKT_MILLISECONDS_S32}) {
        for (std::int32_t interpolation : {1, 0}) {
            // Declared outside the accessors so that the bytes they point into outlive them.
            const PlaybackPath path(encoding, random);
            SAnimationAccessor a;
            path.Hand.fill(a.samplers[0], encoding, interpolation, 12);
            a.samplerCount = 1;
            const SAnimationAccessor reference = a; // searched without remembering
            int hint = 0;
            for (std::size_t i = 0; i < path.Times.size(); ++i) {
                const float time = path.Times[i];
                // Hints run from -5 to 64 for 60 keys, so some are invalid at either end. In
                // between, the hint is the previous answer.
                if (i % 97 == 0)
                    hint = static_cast<int>(random() % 70) - 5;
                int key = -1, fullKey = -1;
                float ratio = kUntouched, fullRatio = kUntouched;
                const bool fast = a.findKeyFrameNo(0, time, key, ratio, hint);
                const bool full = reference.search(0, time, fullKey, fullRatio, hint);
                ASSERT_EQ(key, fullKey) << "encoding " << encoding << " time " << time << " hint " << hint;
                ASSERT_EQ(fast, full) << "encoding " << encoding << " time " << time << " hint " << hint;
                // Compares bits, not values, which also tells 0 from -0. Both calls get the same
                // hint, so the fraction has to agree even when the result is false, including when
                // neither call wrote it.
                ASSERT_EQ(std::memcmp(&ratio, &fullRatio, sizeof(float)), 0)
                    << "encoding " << encoding << " time " << time << " hint " << hint;
                hint = key;
            }
        }
    }
}

// A track evaluated with a hint answers inside the remembered interval inline: its values and
// hints are those of the full search followed by the key-based value, bit for bit.
TEST(KeyFrameSearchRemembered, TrackValuesAgreeWithTheFullSearch)
{
    using animation_track::CSceneNodePositionEx;
    const IAnimationTrackEx& track = CSceneNodePositionEx<float>::getInstance();
    std::mt19937 random(1968);
    for (std::int32_t encoding : {EKT_FRAMES_U8, EKT_FRAMES_U16, EKT_MILLISECONDS_S32}) {
        // The sampler itself is set to blend throughout; this flag belongs to the call, and when
        // false the earlier key's value must be used unblended even though the search returns
        // true.
        for (bool interpolate : {true, false}) {
            const PlaybackPath path(encoding, random);
            SAnimationAccessor a;
            path.Hand.fill(a.samplers[0], encoding, 1, 12);
            a.samplerCount = 1;
            const SAnimationAccessor reference = a;
            // getValue updates its hint in place, so each side keeps its own; sharing one would
            // hide a difference in the keys found.
            int hint = 0, fullHint = 0;
            for (std::size_t i = 0; i < path.Times.size(); ++i) {
                const float time = path.Times[i];
                if (i % 89 == 0)
                    hint = fullHint = static_cast<int>(random() % 70) - 5;
                float value[3] = {kUntouched, kUntouched, kUntouched};
                float full[3] = {kUntouched, kUntouched, kUntouched};
                track.getValue(a, time, value, hint, interpolate);
                int key = 0;
                float ratio = 0.0f;
                // Spells out what getValue has to amount to: search, then blend two keys only if
                // the search asks for it, the caller allows it and a next key exists. Otherwise
                // the value is that of the one key found.
                if (reference.search(0, time, key, ratio, fullHint) && interpolate &&
                    key + 1 < static_cast<int>(reference.samplers[0].keyCount))
                    track.getKeyBasedValue(reference, key, key + 1, ratio, full);
                else
                    track.getKeyBasedValue(reference, key, full);
                fullHint = key;
                ASSERT_EQ(hint, fullHint) << "encoding " << encoding << " time " << time;
                ASSERT_EQ(std::memcmp(value, full, sizeof(value)), 0) << "encoding " << encoding << " time " << time;
            }
        }
    }
}

// Applying with a hint writes what evaluating with a hint gives, bit for bit, whether the
// remembered interval or a search answers, for both tracks of a node's position.
TEST(KeyFrameSearchRemembered, AppliedValuesAreTheEvaluatedOnes)
{
    using animation_track::CSceneNodePositionEx;
    const IAnimationTrackEx& track = CSceneNodePositionEx<float>::getInstance();
    std::mt19937 random(2068);
    for (std::int32_t encoding : {EKT_FRAMES_U8, EKT_FRAMES_U16, EKT_MILLISECONDS_S32}) {
        for (bool interpolate : {true, false}) {
            const PlaybackPath path(encoding, random);
            SAnimationAccessor applied;
            path.Hand.fill(applied.samplers[0], encoding, 1, 12);
            applied.samplerCount = 1;
            // Copied before either is used, so each accessor remembers intervals on its own and
            // neither profits from the other's searches.
            SAnimationAccessor evaluated = applied;
            boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
            // A plain pointer to the node owned by the intrusive_ptr above, valid only within this
            // scope.
            scene::ISceneNode* target = node.get();
            int appliedHint = 0, evaluatedHint = 0;
            for (std::size_t i = 0; i < path.Times.size(); ++i) {
                const float time = path.Times[i];
                if (i % 83 == 0)
                    appliedHint = evaluatedHint = static_cast<int>(random() % 70) - 5;
                float value[3] = {kUntouched, kUntouched, kUntouched};
                track.getValue(evaluated, time, value, evaluatedHint, interpolate);
                // Overwrites the last position before each call; otherwise an apply that wrote
                // nothing could pass on the value left from the previous time.
                node->setPosition(core::vector3df(kUntouched, kUntouched, kUntouched));
                track.applyValue(applied, time, target, nullptr, appliedHint, interpolate);
                const core::vector3df got = node->getPosition();
                const float written[3] = {got.X, got.Y, got.Z};
                ASSERT_EQ(appliedHint, evaluatedHint) << "encoding " << encoding << " time " << time;
                ASSERT_EQ(std::memcmp(written, value, sizeof(value)), 0)
                    << "encoding " << encoding << " time " << time;
            }
        }
    }
}

// Several steps down at once are the single steps one after another, across 0, denormals,
// negatives, the largest floats and infinity.
TEST(KeyFrameSearchRemembered, StepsDownAreSingleStepsInARow)
{
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Chosen around the places where a float's bit pattern does not simply count down: both zeros,
    // the smallest denormals and the ends of the range. Five steps down from 3 * tiny, for
    // example, pass through 0 and end at -2 * tiny.
    const float cases[] = {0.0f,  -0.0f,        tiny,   2 * tiny, 3 * tiny, 4 * tiny,
                           -tiny, 1.0f,         -1.0f,  kFrameMs, 3 * kFrameMs, 1e-38f,
                           big,   -big,         std::numeric_limits<float>::infinity()};
    for (const float x : cases) {
        for (std::uint32_t n : {0u, 1u, 3u, 5u}) {
            float chained = x;
            // For n = 0 nothing runs, so the stepped form must return x with its bits unchanged,
            // the sign of -0 included.
            for (std::uint32_t i = 0; i < n; ++i)
                chained = SAnimationAccessor::nextDown(chained);
            const float stepped = SAnimationAccessor::nextDown(x, n);
            EXPECT_EQ(std::memcmp(&chained, &stepped, sizeof(float)), 0) << "x " << x << " n " << n;
        }
    }
}

// A fresh accessor, assigned as binding does first, remembers no interval.
// Playback patterns over keys spanning [first, last]: forwards at 60 per second, backwards in
// uneven steps, looping (the time wrapping to the start three times) and random times.
enum class Playback { Forward, Backward, Looping, Random };

// Needs last > first, as the looping case divides by the span. The other patterns run up to 50 ms
// beyond the keys on both sides, while looping stays from first up to but not including last.
std::vector<float> playbackTimes(Playback kind, float first, float last, std::mt19937& random)
{
    std::vector<float> times;
    const float span = last - first;
    switch (kind) {
    case Playback::Forward:
        for (float t = first - 50.0f; t < last + 50.0f; t += 1000.0f / 60.0f)
            times.push_back(t);
        break;
    case Playback::Backward:
        for (float t = last + 50.0f; t > first - 50.0f; t -= 7.3f)
            times.push_back(t);
        break;
    case Playback::Looping:
        // Enough frames for about three passes: with a span of 90 ms, 90 / 16.67 truncates to 5,
        // giving 18 frames, and the last one, at 283.3 ms, wraps to 13.3 ms after first.
        for (int frame = 0; frame < 3 * static_cast<int>(span / (1000.0f / 60.0f)) + 3; ++frame)
            times.push_back(first + std::fmod(static_cast<float>(frame) * (1000.0f / 60.0f), span));
        break;
    case Playback::Random: {
        std::uniform_real_distribution<float> anywhere(first - 50.0f, last + 50.0f);
        for (int i = 0; i < 2000; ++i)
            times.push_back(anywhere(random));
        break;
    }
    }
    return times;
}

struct TrackKind {
    const char* name;
    const IAnimationTrackEx& track;
    std::uint32_t keyBytes; // one key's stored bytes
    bool quantized;         // 16-bit keys with scale and offset
};

// Every kind of key reading a hinted evaluation can take inside the remembered interval (whole
// values, one component with the others from the default, rotations by the rotation blend,
// angles about the default axis; float and quantised keys) samples, for each playback pattern,
// bit for bit what the full hinted search and the key-based value give, hints included.
TEST(KeyFrameSearchRemembered, SampledValuesAreTheSearchedOnesForEveryPlayback)
{
    using namespace animation_track;
    // The byte counts are components times their size: three floats or three 16-bit numbers for a
    // position, one float for its y, four floats for a rotation, and one 16-bit number for an
    // angle.
    const TrackKind kinds[] = {
        {"position", CSceneNodePositionEx<float>::getInstance(), 12, false},
        {"position_16bit", CSceneNodePositionEx<std::int16_t>::getInstance(), 6, true},
        {"position_y", CSceneNodePositionYEx<float>::getInstance(), 4, false},
        {"rotation", CSceneNodeQuaternionEx<float>::getInstance(), 16, false},
        {"angle_16bit", CSceneNodeQuaternionAngleEx<std::int16_t>::getInstance(), 2, true},
    };
    const float scale[4] = {0.01f, -0.02f, 0.5f, 0.001f};
    const float offset[4] = {1.0f, -3.0f, 0.25f, 0.0f};
    // Serves as the unstored components for the y track and as the axis for the angle track. The
    // first three numbers form a unit vector, since 0.36 + 0.64 = 1.
    const float defaults[4] = {0.6f, 0.0f, 0.8f, 0.0f};
    std::mt19937 random(6868);
    for (std::int32_t encoding : {EKT_FRAMES_U8, EKT_FRAMES_U16, EKT_MILLISECONDS_S32}) {
        for (const TrackKind& kind : kinds) {
            HandKeys hand;
            // Frame keys begin at 1, so frame 0 lies before the first key. Gaps are at least 1
            // here, so no two keys share a time, and at most 5, so the last of 40 keys is at most
            // frame 196 and fits U8.
            std::int32_t at = encoding == EKT_MILLISECONDS_S32 ? 0 : 1;
            std::vector<std::int32_t> keys;
            for (int k = 0; k < 40; ++k) {
                keys.push_back(at);
                hand.Times += Times(encoding, {at});
                at += encoding == EKT_MILLISECONDS_S32 ? 1 + static_cast<std::int32_t>(random() % 120)
                                                       : 1 + static_cast<std::int32_t>(random() % 5);
            }
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (kind.quantized) {
                    // The subtraction is unsigned and wraps for small draws; the cast to 16 bits
                    // brings it back, so a draw of 100 is stored as -29900.
                    for (std::uint32_t i = 0; i < kind.keyBytes / 2; ++i)
                        hand.Values += Bytes<std::int16_t>({static_cast<std::int16_t>(random() % 60000 - 30000)});
                } else {
                    std::vector<float> v;
                    for (std::uint32_t i = 0; i < kind.keyBytes / 4; ++i)
                        v.push_back(static_cast<float>(random() % 2000) * 0.37f - 300.0f);
                    // Only the rotation kind has 16-byte keys. They are scaled to length 1, as the
                    // rotation blend works on unit quaternions.
                    if (kind.keyBytes == 16) { // unit rotations
                        const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                        for (float& e : v)
                            e /= n;
                    }
                    hand.Values += Bytes(v);
                }
            }
            SAnimationAccessor a;
            hand.fill(a.samplers[0], encoding, 1, kind.keyBytes);
            a.samplerCount = 1;
            a.scale = scale;
            a.offset = offset;
            a.quantCount = 4;
            a.defaults = reinterpret_cast<const std::uint8_t*>(defaults);
            a.defaultBytes = sizeof(defaults);
            // Stops here if the sampler, defaults and scales don't fit the track's key layout,
            // since the reads below rely on that match.
            ASSERT_TRUE(a.check(static_cast<const CAnimationTrackEx&>(kind.track).getKeyLayout())) << kind.name;
            const float unit = encoding == EKT_MILLISECONDS_S32 ? 1.0f : kFrameMs;
            const float first = static_cast<float>(keys.front()) * unit;
            const float last = static_cast<float>(keys.back()) * unit;
            for (Playback playback : {Playback::Forward, Playback::Backward, Playback::Looping, Playback::Random}) {
                for (bool interpolate : {true, false}) {
                    // The accessor a is only copied, never searched, so every pattern starts with
                    // nothing remembered.
                    SAnimationAccessor sampled = a;
                    const SAnimationAccessor reference = a; // searched in full, never remembering
                    int hint = 0, fullHint = 0;
                    // Room for a rotation. Kinds that give three components leave the fourth at
                    // the sentinel, and as all four are compared, a stray write on one side shows
                    // up.
                    float value[4], full[4];
                    for (float time : playbackTimes(playback, first, last, random)) {
                        std::fill(std::begin(value), std::end(value), kUntouched);
                        std::fill(std::begin(full), std::end(full), kUntouched);
                        kind.track.getValue(sampled, time, value, hint, interpolate);
                        int key = 0;
                        float ratio = 0.0f;
                        if (reference.search(0, time, key, ratio, fullHint) && interpolate &&
                            key + 1 < static_cast<int>(keys.size()))
                            kind.track.getKeyBasedValue(reference, key, key + 1, ratio, full);
                        else
                            kind.track.getKeyBasedValue(reference, key, full);
                        fullHint = key;
                        const std::string where = std::string(kind.name) + " encoding " + std::to_string(encoding) +
                                                  " playback " + std::to_string(static_cast<int>(playback)) +
                                                  " time " + std::to_string(time);
                        ASSERT_EQ(hint, fullHint) << where;
                        ASSERT_EQ(std::memcmp(value, full, sizeof(value)), 0) << where;
                    }
                }
            }
        }
    }
}

// The interval's one-comparison test answers as hint == key and from <= time < until do, for
// times around its ends, of either sign, infinite and NaN, and for hints near the key.
TEST(KeyFrameSearchRemembered, TheIntervalTestIsTheComparisons)
{
    const float up = std::numeric_limits<float>::infinity();
    // Includes a tiny positive start, ends one unit scale apart and far apart, and {5, 5}, an
    // empty interval that must hold no time at all.
    const float ends[][2] = {{0x1p-64f, 33.0f}, {33.333336f, 66.0f}, {1.0f, 1.5f}, {5.0f, 5.0f}, {1e6f, 2e6f}};
    for (const auto& end : ends) {
        for (std::int32_t key : {0, 1, 7, 1000000}) {
            SAnimationKeyInterval interval;
            interval.set(key, end[0], end[1]);
            std::vector<float> times = {0.0f, -0.0f, -end[0], up, -up, std::numeric_limits<float>::quiet_NaN(),
                                        -std::numeric_limits<float>::quiet_NaN(), 0x1p-140f};
            // Adds the seven floats from 3 units below to 3 above each end, because the start
            // belongs to the interval and the end does not.
            for (float e : {end[0], end[1]}) {
                float t = e;
                for (int i = 0; i < 3; ++i)
                    t = std::nextafter(t, -up);
                for (int i = 0; i < 7; ++i, t = std::nextafter(t, up))
                    times.push_back(t);
            }
            times.push_back((end[0] + end[1]) * 0.5f);
            for (float time : times) {
                // A hint next to the key, or at the extremes -1 and 0x7fffffff, must be refused
                // even when the time lies inside.
                for (std::int32_t hint : {key - 1, key, key + 1, key + 2, -1, 0x7fffffff}) {
                    // For a NaN time both comparisons are false, so the expected answer is false
                    // whatever the hint.
                    const bool expected = hint == key && end[0] <= time && time < end[1];
                    EXPECT_EQ(interval.holds(hint, time), expected)
                        << "key " << key << " hint " << hint << " time " << time << " from " << end[0];
                }
            }
        }
    }
}

// The remembered interval keeps its keys' value bytes, reading no byte past the value array:
// keys packed to its very end and keys interleaved with others' (the last one's bytes ending
// before its stride) sample what the full search gives over every interval, the last included.
TEST(KeyFrameSearchRemembered, KeyValuesAreReadWithinTheValueArray)
{
    using animation_track::CSceneNodePositionEx;
    const IAnimationTrackEx& track = CSceneNodePositionEx<float>::getInstance();
    const int count = 12;
    // Stride 12 packs the keys end to end; stride 20 leaves 8 bytes of other data between them.
    // The array is then 11 * 20 + 12 = 232 bytes, not 240, so copying a full stride for the last
    // key would run over its end.
    for (std::uint32_t stride : {12u, 20u}) {
        HandKeys hand;
        for (int k = 0; k < count; ++k)
            hand.Times += Times(EKT_FRAMES_U16, {3 * k + 1});
        // Exactly as long as the last key's bytes: a read past them is a sanitizer error.
        std::vector<std::uint8_t> values((count - 1) * stride + 12);
        // Fills the gaps between keys too, with a pattern that changes from word to word, so
        // reading at a wrong offset gives a different value.
        for (std::size_t i = 0; i + 4 <= values.size(); i += 4) {
            const float v = static_cast<float>(i % 23) * 1.7f - 9.0f;
            std::memcpy(values.data() + i, &v, 4);
        }
        SAnimationAccessor a;
        hand.fill(a.samplers[0], EKT_FRAMES_U16, 1, stride);
        // Must follow fill, which sets up the sampler's other fields; these two lines then point
        // it at the exactly sized array.
        a.samplers[0].values = values.data();
        a.samplers[0].valueBytes = static_cast<std::uint32_t>(values.size());
        a.samplerCount = 1;
        ASSERT_TRUE(a.check(static_cast<const CAnimationTrackEx&>(track).getKeyLayout()));
        const SAnimationAccessor reference = a;
        int hint = 0, fullHint = 0;
        // Keys stand at frames 1, 4, up to 34, about 100 ms apart, so each interval is sampled
        // several times. The loop runs to 1200 ms, past the last key at about 1133 ms.
        for (float time = 0.0f; time < 3.0f * count * kFrameMs; time += 1000.0f / 60.0f) {
            float value[3] = {kUntouched, kUntouched, kUntouched};
            float full[3] = {kUntouched, kUntouched, kUntouched};
            track.getValue(a, time, value, hint, true);
            int key = 0;
            float ratio = 0.0f;
            if (reference.search(0, time, key, ratio, fullHint) && key + 1 < count)
                track.getKeyBasedValue(reference, key, key + 1, ratio, full);
            else
                track.getKeyBasedValue(reference, key, full);
            fullHint = key;
            ASSERT_EQ(hint, fullHint) << "stride " << stride << " time " << time;
            ASSERT_EQ(std::memcmp(value, full, sizeof(value)), 0) << "stride " << stride << " time " << time;
        }
        // Times after the last key have no next key to bound an interval, so the one from key 10
        // to key 11 is still remembered here.
        EXPECT_EQ(a.interval.key(), count - 2) << "stride " << stride; // the last interval was remembered
    }
}

// Assigning a new accessor must drop the remembered interval, or a rebound sampler would be
// answered from the old sampler's keys.
TEST(KeyFrameSearchRemembered, AFreshAccessorRemembersNothing)
{
    HandKeys keys;
    keys.Times = Times(EKT_FRAMES_U8, {0, 10, 20});
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_FRAMES_U8, 1, 4);
    a.samplerCount = 1;
    int key = -1;
    float ratio = 0.0f;
    // 100 ms lies between frame 0 and frame 10, at 333 ms, so this search leaves the interval of
    // key 0 remembered.
    EXPECT_TRUE(a.findKeyFrameNo(0, 100.0f, key, ratio, 0));
    EXPECT_EQ(a.interval.key(), 0);
    a = SAnimationAccessor{};
    EXPECT_EQ(a.interval.key(), -1);
    // The hint -1 equals the key of an empty interval, so the bounds, not the key, have to refuse
    // it.
    EXPECT_FALSE(a.interval.holds(-1, 100.0f));
    EXPECT_FALSE(a.interval.from() <= 100.0f && 100.0f < a.interval.until());
}

} // namespace
} // namespace animtest
