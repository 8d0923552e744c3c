// The choice of applicator per animation record, binding accessors to generated databases,
// and the float, weight, visibility and texture-transform tracks played from them.
#include "AnimationFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/animation/CFloatEx.h"
#include "lumora/collada/animation/CTextureTransformEx.h"
#include "lumora/collada/animation/CVisibilityEx.h"
#include "lumora/collada/animation/CWeightEx.h"
#include "lumora/collada/animation/PropertyTracks.h"
#include "lumora/collada/animation/SceneNodeTracks.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "vntools/LsdbSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace animtest {
namespace {

using namespace lumora::collada::animation_track;
using Db = vntools::lsdb::Database;
using Anim = vntools::lsdb::Animation;

// Builds the smallest record the tests need: an id to look it up by, a fixed target and the
// channel kind. The other fields keep the defaults of the Animation type, and the tests overwrite
// just those they are about.
Anim Make(const std::string& id, int kind)
{
    Anim a;
    a.Id = id;
    a.Target = "target";
    a.ChannelKind = kind;
    return a;
}

// Takes the record by value, so a case can wrap a fresh Make() or an existing record without
// changing the source. In the table below, code 0 selects the int8 applicator, 1 the int16 one, 2
// the float one, and 3 selects none. Four scales and offsets are given whatever the channel needs.
Anim Quantized(Anim a, std::int32_t code)
{
    a.Quantized = true;
    a.QuantEncoding = code;
    a.Scales = {1, 1, 1, 1};
    a.Offsets = {0, 0, 0, 0};
    return a;
}

// Kind 114 is the one whose applicator depends on value kind, component count and defaults
// together. An empty count means the record has no defaults at all, and the mask is then dropped.
// When there is a count, the default bytes are four floats regardless of it and of the value kind,
// so a case such as count 5 differs from a valid one only in the numbers under test.
Anim Material(const std::string& id, std::int32_t valueKind, std::int32_t components, std::optional<int> count,
              std::uint32_t mask)
{
    Anim a = Make(id, 114);
    a.Parameter = "param";
    a.ValueKind = valueKind;
    a.Components = components;
    if (count) {
        a.HasDefaults = true;
        a.DefaultCount = *count;
        a.DefaultMask = mask;
        a.DefaultBytes = Bytes<float>({1, 2, 3, 4});
    }
    return a;
}

// One record and the applicator it must select. The applicators are shared instances, so the
// expected one is identified by its address; a null pointer means that the record must select
// nothing.
struct ChoiceCase {
    const char* name;
    Anim animation;
    const CAnimationTrackEx* expected;
};

std::vector<ChoiceCase> ChoiceCases()
{
    using Pf = CSceneNodePositionEx<float>;
    // In the material rows the last template argument is the component that the mask singles out,
    // or -1 for the whole value. Count 3 with mask 2 has only bit 1 set and gives <float, 3, 1>;
    // mask 15 covers all components and gives -1; count 2 with mask 4 names bit 2, beyond the two
    // components, and gives nothing. For bytes, mask 8 with count 4 gives component 3, while mask
    // 3, which sets two bits of four, gives nothing.
    return {
        {"position_float_without_record", Make("a", 1), &Pf::getInstance()},
        {"position_float_code_2", Quantized(Make("a", 1), 2), &Pf::getInstance()},
        {"position_short", Quantized(Make("a", 1), 1), &CSceneNodePositionEx<std::int16_t>::getInstance()},
        {"position_char", Quantized(Make("a", 1), 0), &CSceneNodePositionEx<std::int8_t>::getInstance()},
        {"position_code_3", Quantized(Make("a", 1), 3), nullptr},
        {"position_y_short", Quantized(Make("a", 3), 1), &CSceneNodePositionYEx<std::int16_t>::getInstance()},
        {"position_z", Make("a", 4), &CSceneNodePositionZEx<float>::getInstance()},
        {"rotation_char", Quantized(Make("a", 5), 0), &CSceneNodeQuaternionEx<std::int8_t>::getInstance()},
        {"rotation_angle_6", Make("a", 6), &CSceneNodeQuaternionAngleEx<float>::getInstance()},
        {"rotation_angle_9_short", Quantized(Make("a", 9), 1), &CSceneNodeQuaternionAngleEx<std::int16_t>::getInstance()},
        {"scale", Make("a", 10), &CSceneNodeScaleEx<float>::getInstance()},
        {"scale_x_char", Quantized(Make("a", 11), 0), &CSceneNodeScaleXEx<std::int8_t>::getInstance()},
        {"scale_z", Make("a", 13), &CSceneNodeScaleZEx<float>::getInstance()},
        {"camera_fov", Make("a", 14), &CCameraSceneNodeFovyEx::getInstance()},
        {"camera_fov_ignores_record", Quantized(Make("a", 14), 1), &CCameraSceneNodeFovyEx::getInstance()},
        {"camera_mag", Make("a", 15), &CCameraSceneNodeMagyEx::getInstance()},
        {"camera_near", Make("a", 16), &CCameraSceneNodeZNearEx::getInstance()},
        {"camera_far", Make("a", 17), &CCameraSceneNodeZFarEx::getInstance()},
        {"weight", Make("a", 18), &CWeightEx::s_Instance},
        {"light_colour", Make("a", 19), &CLightColorEx::getInstance()},
        {"light_intensity_ignores_record", Quantized(Make("a", 20), 1), &CLightIntensityEx::getInstance()},
        {"visibility", Make("a", 24), &CVisibilityEx::s_Instance},
        {"float_32", Make("a", 32), &CFloatEx::s_Instance},
        {"float_98", Make("a", 98), &CFloatEx::s_Instance},
        {"emitter_direction", Make("a", 37), &CEmitter3dParamEx::getInstance()},
        {"emitter_pivot", Make("a", 90), &CEmitter3dParamEx::getInstance()},
        {"emitter_x", Make("a", 60), &CEmitter3dParamXEx::getInstance()},
        {"emitter_y", Make("a", 92), &CEmitter3dParamYEx::getInstance()},
        {"emitter_z", Make("a", 81), &CEmitter3dParamZEx::getInstance()},
        {"texture_115", Make("a", 115), &CTextureTransformEx::Instance},
        {"texture_119", Make("a", 119), &CTextureTransformEx::Instance},
        {"none_21", Make("a", 21), nullptr},
        {"none_30", Make("a", 30), nullptr},
        {"none_113", Make("a", 113), nullptr},
        {"none_0", Make("a", 0), nullptr},
        {"none_120", Make("a", 120), nullptr},
        {"none_negative", Make("a", -5), nullptr},
        {"none_lowest", Make("a", std::numeric_limits<std::int32_t>::min()), nullptr},
        {"material_float2", Material("a", 6, 2, {}, 0), &CMaterialParamEx<float, 2, -1>::getInstance()},
        {"material_float4", Material("a", 6, 4, 4, 1), &CMaterialParamEx<float, 4, -1>::getInstance()},
        {"material_one_without_defaults", Material("a", 6, 1, {}, 0), &CMaterialParamEx<float, 1, -1>::getInstance()},
        {"material_count3_mask2", Material("a", 6, 1, 3, 2), &CMaterialParamEx<float, 3, 1>::getInstance()},
        {"material_count3_mask15", Material("a", 6, 1, 3, 15), &CMaterialParamEx<float, 3, -1>::getInstance()},
        {"material_count2_mask4", Material("a", 6, 1, 2, 4), nullptr},
        {"material_count1_mask1", Material("a", 6, 1, 1, 1), &CMaterialParamEx<float, 1, -1>::getInstance()},
        {"material_count1_mask2", Material("a", 6, 1, 1, 2), nullptr},
        {"material_count5", Material("a", 6, 1, 5, 1), nullptr},
        {"material_count0", Material("a", 6, 1, 0, 1), nullptr},
        {"material_float5", Material("a", 6, 5, {}, 0), nullptr},
        {"material_bytes3", Material("a", 1, 3, {}, 0), &CMaterialParamEx<std::uint8_t, 3, -1>::getInstance()},
        {"material_bytes4", Material("a", 1, 4, {}, 0), &CMaterialParamEx<std::uint8_t, 4, -1>::getInstance()},
        {"material_byte_mask15", Material("a", 1, 1, 4, 15), &CMaterialParamEx<std::uint8_t, 4, -1>::getInstance()},
        {"material_byte_mask8", Material("a", 1, 1, 4, 8), &CMaterialParamEx<std::uint8_t, 4, 3>::getInstance()},
        {"material_byte_mask3", Material("a", 1, 1, 4, 3), nullptr},
        {"material_byte_count1", Material("a", 1, 1, 1, 1), nullptr},
        {"material_byte_without_defaults", Material("a", 1, 1, {}, 0), nullptr},
        {"material_bytes2", Material("a", 1, 2, {}, 0), nullptr},
        {"material_kind_3", Material("a", 3, 4, {}, 0), nullptr},
    };
}

class TrackChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The database holds the record alone, with no segment and so no key arrays: the choice has to
// come from the record's fields. Loading must succeed even for records that select nothing,
// because the refusal is expected from the lookup and not from the loader.
TEST_P(TrackChoice, KindEncodingAndLayoutSelectTheMember)
{
    Db db;
    db.Animations = {GetParam().animation};
    LoadedDatabase loaded(db);
    ASSERT_TRUE(loaded.Ok);
    EXPECT_EQ(loaded.track("a"), GetParam().expected);
}

// The name column becomes the test name, so each row needs its own; GoogleTest rejects duplicate
// names within a suite.
INSTANTIATE_TEST_SUITE_P(Cases, TrackChoice, ::testing::ValuesIn(ChoiceCases()),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The image itself is valid and holds a playable record, which the last expectation confirms by
// asking that record's track for its type. The null result can therefore only come from the null
// record.
TEST(TrackChoiceEdges, NullRecordGivesNoTrack)
{
    Db db;
    db.Animations = {Make("a", 1)};
    LoadedDatabase loaded(db);
    ASSERT_TRUE(loaded.Ok);
    EXPECT_EQ(CColladaDatabase::getAnimationTrackEx(loaded.Image, nullptr), nullptr);
    EXPECT_EQ(loaded.track("a")->getType(), 7);
}

// ---- key data in a segment

Db WithKeys(std::vector<Anim> animations, std::vector<std::string> arrays)
{
    Db db;
    db.Animations = std::move(animations);
    // The size is read before the vector is moved into the segment. A record that leaves its array
    // indexes alone takes array 0 as its key times and array 1 as its values, so callers must list
    // the arrays in that order.
    const auto count = static_cast<std::int32_t>(arrays.size());
    db.Segments = {{0, 1000, count, std::move(arrays)}};
    return db;
}

// Runs the whole path: generate a database, load it, bind an accessor, pick the track and apply it
// to a real scene node, then compare the node's position with one computed here independently. The
// times run from -10 to 396 in steps of 7, which covers the stretch before the first key, both
// intervals and the stretch after the last key.
TEST(TrackBinding, GeneratedPositionTrackPlaysAtSampledTimes)
{
    // Key times in frames (0, 3, 9), positions along x, y and z.
    Anim a = Make("pos", 1);
    // The times are stored as 16-bit frame numbers, so the accessor has to convert them: frame 3
    // lies at 100 ms, the boundary used in the expected values below.
    a.KeyTimeEncoding = EKT_FRAMES_U16;
    LoadedDatabase loaded(WithKeys({a}, {Bytes<std::uint16_t>({0, 3, 9}),
                                         Bytes<float>({0, 0, 0, 10, 20, 30, 70, 20, -30})}));
    ASSERT_TRUE(loaded.Ok);
    ASSERT_NE(loaded.Data, nullptr);
    SAnimationAccessor accessor;
    ASSERT_TRUE(loaded.bind(accessor, "pos"));
    const CAnimationTrackEx* track = loaded.track("pos");
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    scene::ISceneNode* target = node.get();
    // One hint serves the whole run, so each result must be right whatever the previous, earlier
    // time left in it.
    int hint = 0;
    for (float t = -10.0f; t < 400.0f; t += 7.0f) {
        track->applyValue(accessor, t, target, nullptr, hint, true);
        // The value a reader of the keys expects: fractions on whole-millisecond key times.
        const float end = static_cast<float>(static_cast<int>(9 * kFrameMs));
        // Outside the keys the position is held at the first or last key and not extrapolated.
        core::vector3df want;
        if (t <= 0.0f) {
            want = core::vector3df(0, 0, 0);
        } else if (t < 100.0f) {
            // The first key is the origin, so scaling the second key is enough: at 60 ms the
            // fraction is 0.6 and the position (6, 12, 18).
            want = core::vector3df(10, 20, 30) * (t / 100.0f);
        } else if (t < end) {
            const float r = (t - 100.0f) / (end - 100.0f);
            // Y is 20 at both keys and must stay there while X rises and Z falls: halfway, r is
            // 0.5 and the position is (40, 20, 0).
            want = core::vector3df(10 + 60 * r, 20, 30 - 60 * r);
        } else {
            want = core::vector3df(70, 20, -30);
        }
        const core::vector3df got = node->getPosition();
        ASSERT_NEAR(got.X, want.X, 1e-4f) << "time " << t;
        ASSERT_NEAR(got.Y, want.Y, 1e-4f) << "time " << t;
        ASSERT_NEAR(got.Z, want.Z, 1e-4f) << "time " << t;
    }
}

// A named edit that turns a database which binds into one that must be refused. The edit works in
// place on the generator's description, before the image is built from it.
struct BindCase {
    const char* name;
    std::function<void(Db&)> damage;
};

// Each edit is measured against three keys of three floats, 36 bytes in array 1. Cutting the array
// to 20 bytes loses the later keys; a stride of 16 makes the last key end at 2 * 16 + 12 = 44; an
// offset of 40 starts beyond the end. The index cases try a value just out of reach, a negative
// one and the largest 32-bit one, since there are only arrays 0 and 1.
const BindCase kBindCases[] = {
    {"value_array_too_short", [](Db& d) { d.Segments[0].Arrays[1].resize(20); }},
    {"value_stride_past_the_end", [](Db& d) { d.Animations[0].KeyStride = 16; }},
    {"value_offset_past_the_end", [](Db& d) { d.Animations[0].ValueOffset = 40; }},
    {"time_array_index_out_of_range", [](Db& d) { d.Animations[0].KeyTimeArray = 7; }},
    {"value_array_index_negative", [](Db& d) { d.Animations[0].ValueArray = -1; }},
    {"value_array_index_huge", [](Db& d) { d.Animations[0].ValueArray = 0x7FFFFFFF; }},
    {"quantised_without_scales", [](Db& d) {
         // Three shorts per key need less room than three floats, so the value array is still long
         // enough and the missing scales are the only reason left to refuse.
         d.Animations[0] = Quantized(d.Animations[0], 1);
         d.Animations[0].Scales.clear();
     }},
    {"single_component_without_defaults", [](Db& d) { d.Animations[0].ChannelKind = 3; }},
    {"defaults_without_values", [](Db& d) {
         // The record claims to have defaults but carries no bytes for them, which is a different
         // fault from having no defaults, as in the case above.
         d.Animations[0].ChannelKind = 2;
         d.Animations[0].HasDefaults = true;
         d.Animations[0].DefaultBytes.clear();
     }},
    {"more_arrays_than_the_block_lists", [](Db& d) { d.Segments[0].Kind = 1; }},
};

class TrackBindingRefuses : public ::testing::TestWithParam<BindCase> {};

// A damaged record must still load and still select a track; it is the bind that has to refuse it.
// That separates the three stages, so a case that fails earlier shows up at an assertion and does
// not pass by accident.
TEST_P(TrackBindingRefuses, DamagedRecordsAreLoggedAndHoldNoKeys)
{
    Anim a = Make("pos", 1);
    Db db = WithKeys({a}, {Bytes<std::int32_t>({0, 100, 200}), Bytes<float>({0, 0, 0, 1, 1, 1, 2, 2, 2})});
    {
        // Binding the unedited database first proves that the refusal further down is caused by
        // the edit and not by a mistake in the common setup.
        LoadedDatabase intact(db);
        SAnimationAccessor accessor;
        ASSERT_TRUE(intact.bind(accessor, "pos")) << "the undamaged database binds";
    }
    GetParam().damage(db);
    LoadedDatabase loaded(db);
    ASSERT_TRUE(loaded.Ok);
    const CAnimationTrackEx* track = loaded.track("pos");
    ASSERT_NE(track, nullptr);
    // The capture starts after loading and track selection, so the single error counted below
    // belongs to the bind alone.
    lsdbtest::LogCapture log;
    SAnimationAccessor accessor;
    EXPECT_FALSE(accessor.bind(loaded.Image, loaded.animation("pos"), loaded.Data, *track));
    EXPECT_EQ(log->at(ELL_ERROR).size(), 1u);
    EXPECT_EQ(accessor.samplerCount, 0);
    // The value 5 occurs nowhere in the keys, so finding it afterwards shows that the output was
    // not written.
    float out[3] = {5, 5, 5};
    track->getValue(accessor, 50.0f, out, true);
    EXPECT_EQ(out[0], 5.0f) << "an unbound accessor gives no value";
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackBindingRefuses, ::testing::ValuesIn(kBindCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The record and its keys are valid here; what varies is the pointer handed to bind: null key
// data, a null record, then key data from the wrong place.
TEST(TrackBinding, MissingKeyDataOrRecordIsRefused)
{
    LoadedDatabase loaded(WithKeys({Make("pos", 1)}, {Bytes<std::int32_t>({0}), Bytes<float>({1, 2, 3})}));
    ASSERT_TRUE(loaded.Ok);
    lsdbtest::LogCapture log;
    SAnimationAccessor accessor;
    const CAnimationTrackEx& track = *loaded.track("pos");
    EXPECT_FALSE(accessor.bind(loaded.Image, loaded.animation("pos"), nullptr, track));
    EXPECT_FALSE(accessor.bind(loaded.Image, nullptr, loaded.Data, track));
    // The address of the accessor, a local object, serves as a non-null pointer that lies outside
    // the loaded key data. It is not a real SAnimationData, so bind has to reject it by its
    // address.
    const SAnimationData* outside = reinterpret_cast<const SAnimationData*>(&accessor);
    EXPECT_FALSE(accessor.bind(loaded.Image, loaded.animation("pos"), outside, track));
    EXPECT_EQ(log->at(ELL_ERROR).size(), 3u);
    // The same accessor binds once the arguments are right, so earlier refusals leave nothing
    // behind that blocks it. The errors are counted before this call.
    EXPECT_TRUE(accessor.bind(loaded.Image, loaded.animation("pos"), loaded.Data, track));
}

// ---- float, weight and visibility tracks

TEST(FloatTracks, InterpolateBlendAndWrite)
{
    // The sampler is filled by hand, without a database or bind, so samplerCount has to be set
    // here as well. The keys are 10 at 0 ms and 20 at 100 ms.
    const CFloatEx& f = CFloatEx::s_Instance;
    HandKeys keys{Bytes<std::int32_t>({0, 100}), Bytes<float>({10.0f, 20.0f})};
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_MILLISECONDS_S32, 1, 4);
    a.samplerCount = 1;
    float target = 0;
    // This call names the two keys and the fraction directly: 10 + 0.25 * 10 = 12.5. The weight
    // track below is given a time instead, and finds 50 ms halfway, at 15.
    f.applyKeyBasedValue(a, 0, 1, 0.25f, &target, nullptr);
    EXPECT_EQ(target, 12.5f);
    CWeightEx::s_Instance.applyValue(a, 50.0f, &target, nullptr, true);
    EXPECT_EQ(target, 15.0f);
    const float values[2] = {2.0f, 4.0f};
    const float weights[2] = {0.25f, 0.25f};
    float out = -1;
    // The weights add up to 0.5 on purpose: 2 * 0.25 + 4 * 0.25 = 1.5, whereas dividing by the sum
    // of the weights would give 3.
    f.getBlendedValue(values, weights, 2, &out);
    EXPECT_EQ(out, 1.5f) << "not normalised";
    const float single = 0.5f;
    f.getBlendedValue(values, &single, 1, &out);
    EXPECT_EQ(out, 1.0f) << "a float track weighs a single value too";
    // With no contributors the output is still written: it goes from the 1 of the previous call to
    // 0.
    f.getBlendedValue(values, weights, 0, &out);
    EXPECT_EQ(out, 0.0f);
    f.applyBlendedValue(values, weights, 2, &target, nullptr);
    EXPECT_EQ(target, 1.5f);
    // Starting from 3 tells the outcomes apart: overwriting would leave 1.5 and accumulating 4.5,
    // so 3 can only mean that the target was left alone.
    target = 3;
    f.applyAddedValue(values, weights, 2, &target, nullptr);
    EXPECT_EQ(target, 3.0f) << "adding floats into a target does nothing";
    f.getIdentityValue(&out);
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(f.getType(), 57);
}

// The float keys 0 and 1 must act as a switch even with interpolation on: a time between them
// shows the node hidden until the second key is reached.
TEST(VisibilityTrack, KeysSwitchWithoutInterpolation)
{
    const CVisibilityEx& v = CVisibilityEx::s_Instance;
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    scene::ISceneNode* target = node.get();
    HandKeys keys{Bytes<std::uint8_t>({0, 10}), Bytes<float>({0.0f, 1.0f})};
    for (int interpolation : {1, 0}) {
        SAnimationAccessor a;
        keys.fill(a.samplers[0], EKT_FRAMES_U8, interpolation, 4);
        a.samplerCount = 1;
        // Frame 10 falls at about 333.33 ms. With interpolation on, the key time is cut to whole
        // milliseconds and the switch comes at 333; with it off, the fraction is kept.
        const float switchAt = interpolation ? 333.0f : 10 * kFrameMs;
        // The value from nextafter is the largest float below the switch time, so together with
        // the switch time itself it pins the boundary to the exact float, with the key's own time
        // counted as visible.
        for (float t : {0.0f, 100.0f, 332.9f, std::nextafter(switchAt, 0.0f), switchAt, 400.0f}) {
            v.applyValue(a, t, target, nullptr, true);
            EXPECT_EQ(node->isVisible(), t >= switchAt) << "time " << t << " interpolation " << interpolation;
        }
    }
    // Thresholds: visible from 1.0 on, NaN hides.
    HandKeys levels{Bytes<std::int32_t>({0, 1, 2, 3}), Bytes<float>({0.999f, 1.0f, 2.0f, NAN})};
    SAnimationAccessor a;
    levels.fill(a.samplers[0], EKT_MILLISECONDS_S32, 1, 4);
    a.samplerCount = 1;
    const std::int32_t expected[4] = {0, 1, 1, 0};
    // The keys are read by index here, so each threshold is checked without any time lookup. The
    // -1 is neither valid answer and would reveal an output that was not written.
    for (int k = 0; k < 4; ++k) {
        std::int32_t out = -1;
        v.getKeyBasedValue(a, k, &out);
        EXPECT_EQ(out, expected[k]) << "key " << k;
    }
}

// Blending acts like a logical "and" over the contributors that have weight, and adding like an
// "or". For hidden and shown at 0.5 each, blending gives 0 and adding gives 1. The empty cases
// follow the same logic: an "and" over nothing shows, an "or" over nothing hides.
TEST(VisibilityTrack, BlendHidesAndAddShows)
{
    const CVisibilityEx& v = CVisibilityEx::s_Instance;
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    scene::ISceneNode* target = node.get();
    const std::int32_t hiddenShown[2] = {0, 1};
    const std::int32_t hidden[2] = {0, 0};
    const float zeroOne[2] = {0.0f, 1.0f};
    const float halves[2] = {0.5f, 0.5f};
    std::int32_t out = -1;
    v.getBlendedValue(hiddenShown, zeroOne, 2, &out);
    EXPECT_EQ(out, 1) << "a hidden contributor of weight 0 is ignored";
    v.getBlendedValue(hiddenShown, halves, 2, &out);
    EXPECT_EQ(out, 0);
    v.getAddedValue(hiddenShown, halves, 2, &out);
    EXPECT_EQ(out, 1);
    v.getAddedValue(hidden, halves, 2, &out);
    EXPECT_EQ(out, 0);
    v.applyBlendedValue(hiddenShown, zeroOne, 0, target, nullptr);
    EXPECT_TRUE(node->isVisible()) << "blending nothing shows";
    v.applyAddedValue(hiddenShown, zeroOne, 0, target, nullptr);
    EXPECT_FALSE(node->isVisible()) << "adding nothing hides";
    // From the second apply call on, each one must reverse the state left by the one before, so a
    // call that did nothing would fail its expectation. The last one leaves the node hidden, which
    // the snapshot read below relies on.
    v.applyAddedValue(hiddenShown, halves, 2, target, nullptr);
    EXPECT_TRUE(node->isVisible());
    v.applyBlendedValue(hiddenShown, halves, 2, target, nullptr);
    EXPECT_FALSE(node->isVisible());

    // A snapshot read writes the whole word, so that it blends as a word later.
    std::int32_t snapshot = 0x7F7F7F7F;
    // Every byte of the word is preset to 0x7F, so a write of a single byte would leave 0x7F7F7F00
    // or similar and not 0.
    v.retrieveValue(target, &snapshot);
    EXPECT_EQ(snapshot, 0);
    node->setVisible(true);
    v.retrieveValue(target, &snapshot);
    EXPECT_EQ(snapshot, 1);
    v.getIdentityValue(&out);
    EXPECT_EQ(out, 1);
}

// ---- texture transform

TEST(TextureTransform, MatrixFromTheValue)
{
    using M = CTextureTransformEx;
    // The value holds five floats: two offsets, a rotation in degrees and two scales. Zero
    // offsets, no rotation and scales of 1 must give the identity exactly, hence the comparison
    // without tolerance.
    const auto identity = M::getMatrix({0, 0, 0, 1, 1});
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], want[i]) << "element " << i;
    EXPECT_FLOAT_EQ(M::getMatrix({0.25f, 0, 0, 1, 1})[8], 0.25f);
    EXPECT_FLOAT_EQ(M::getMatrix({0.25f, 0, 0, 1, 1})[9], 0.0f);
    // The rotation turns about the centre of the texture, not its corner, which is why element 8
    // becomes 1. The centre (0.5, 0.5) maps to 0 * 0.5 - 1 * 0.5 + 1 = 0.5 and 1 * 0.5 + 0 * 0.5 +
    // 0 = 0.5, so it stays in place. The tolerance allows for the rounding of sine and cosine at
    // 90 degrees.
    const auto turned = M::getMatrix({0, 0, 90, 1, 1});
    EXPECT_NEAR(turned[0], 0.0f, 1e-5f);
    EXPECT_NEAR(turned[1], 1.0f, 1e-5f);
    EXPECT_NEAR(turned[4], -1.0f, 1e-5f);
    EXPECT_NEAR(turned[5], 0.0f, 1e-5f);
    EXPECT_NEAR(turned[8], 1.0f, 1e-5f);
    EXPECT_NEAR(turned[9], 0.0f, 1e-5f);
    // Scaling keeps the centre too: 2 * 0.5 - 0.5 = 0.5, which is where the -0.5 in element 8
    // comes from.
    const auto scaled = M::getMatrix({0, 0, 0, 2, 1});
    EXPECT_EQ(scaled[0], 2.0f);
    EXPECT_EQ(scaled[8], -0.5f);
}

TEST(TextureTransform, BlendAveragesScalesAndLeavesInputs)
{
    const CTextureTransformEx& t = CTextureTransformEx::Instance;
    using Value = CTextureTransformEx::Value;
    Value values[2] = {{0, 0, 0, 2, 2}, {1, 0, 90, 4, 1}};
    // The inputs are not const, so an implementation that weighted them in place would compile;
    // the copy is there to detect it after both calls.
    const Value copy[2] = {values[0], values[1]};
    const float one = 1.0f;
    Value out{};
    t.getBlendedValue(values, &one, 1, out.data());
    EXPECT_EQ(out, (Value{0, 0, 0, 2, 2})) << "a single value of weight 1 is itself";
    const float halves[2] = {0.5f, 0.5f};
    // Each component is a plain weighted sum, scales and degrees included: rotation 0 and 90 give
    // 45, scales 2 and 4 give 3, scales 2 and 1 give 1.5. Adding is expected to give the same
    // result as blending.
    t.getBlendedValue(values, halves, 2, out.data());
    EXPECT_EQ(out, (Value{0.5f, 0, 45, 3, 1.5f}));
    t.getAddedValue(values, halves, 2, out.data());
    EXPECT_EQ(out, (Value{0.5f, 0, 45, 3, 1.5f}));
    EXPECT_EQ(values[0], copy[0]) << "inputs are not scaled in place";
    EXPECT_EQ(values[1], copy[1]);
    t.getIdentityValue(out.data());
    EXPECT_EQ(out, (Value{0, 0, 0, 1, 1}));
    Value untouched = {7, 7, 7, 7, 7};
    // With no target there is nothing to read, and the caller's buffer must keep its contents.
    t.retrieveValue(nullptr, untouched.data());
    EXPECT_EQ(untouched, (Value{7, 7, 7, 7, 7}));
}

// Each sampler has its own time encoding, key count and channel, so key indexes and fractions
// found for one must not be reused for another. The defaults for components 1 and 2 are replaced
// by the samplers; 0, 3 and 4 come through unchanged.
TEST(TextureTransform, SamplersAnimateTheirOwnComponents)
{
    // Sampler 0 drives offset V (116) on frame keys; sampler 1 rotation (117) on millisecond
    // keys of other times and count; defaults fill the rest.
    Anim a = Make("uv", 116);
    a.KeyTimeEncoding = EKT_FRAMES_U8;
    // A key of this sampler is one float, so successive values lie 4 bytes apart.
    a.KeyStride = 4;
    a.HasDefaults = true;
    a.DefaultBytes = Bytes<float>({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    vntools::lsdb::Animation::Sampler rotation;
    rotation.KeyTimeEncoding = EKT_MILLISECONDS_S32;
    rotation.KeyTimeArray = 2;
    rotation.ValueArray = 3;
    rotation.ChannelKind = 117;
    vntools::lsdb::Animation::Sampler ignored = rotation;
    // Kind 24 is the visibility channel and drives no texture component. This third sampler still
    // counts towards samplerCount, but must neither make the bind fail nor disturb the result.
    ignored.ChannelKind = 24;
    a.MoreSamplers = {rotation, ignored};
    LoadedDatabase loaded(WithKeys({a}, {Bytes<std::uint8_t>({0, 3, 6}), Bytes<float>({0.0f, 1.0f, 0.5f}),
                                         Bytes<std::int32_t>({0, 50, 150, 250}), Bytes<float>({0, 10, 20, 90})}));
    ASSERT_TRUE(loaded.Ok);
    EXPECT_EQ(loaded.track("uv"), &CTextureTransformEx::Instance);
    SAnimationAccessor accessor;
    ASSERT_TRUE(loaded.bind(accessor, "uv"));
    ASSERT_EQ(accessor.samplerCount, 3);
    using Value = CTextureTransformEx::Value;
    Value out{};
    // At 25 ms the offset is a quarter of the way from frame 0 to frame 3 (100 ms), giving 0.25,
    // and the rotation is halfway from 0 to 50 ms, giving 5.
    CTextureTransformEx::getValueEx(accessor, 25.0f, out, true);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 5.0f);
    EXPECT_EQ(out[0], 0.1f);
    EXPECT_EQ(out[3], 0.4f);
    EXPECT_EQ(out[4], 0.5f);

    // The first sampler sits exactly on a key: the second still interpolates on its own.
    CTextureTransformEx::getValueEx(accessor, 100.0f, out, true);
    // Frame 3 is exactly 100 ms, so the offset is the key value 1. For the rotation, 100 ms is
    // halfway between the keys at 50 and 150, so 10 and 20 give 15.
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 15.0f);
    // 300 ms is past the last key of both samplers, 200 and 250 ms, so each holds its own last
    // value.
    CTextureTransformEx::getValueEx(accessor, 300.0f, out, true);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 90.0f);
    // Without interpolation the rotation stays at the key of 50 ms, the last one reached, and
    // gives 10 where the same time gave 15 before.
    CTextureTransformEx::getValueEx(accessor, 100.0f, out, false);
    EXPECT_EQ(out[2], 10.0f) << "the caller's switch still holds";

    // Keys given by index are clamped to each sampler's own keys.
    Value keyed{};
    CTextureTransformEx::Instance.getKeyBasedValue(accessor, 3, keyed.data());
    EXPECT_EQ(keyed[1], 0.5f) << "sampler 0 has three keys";
    EXPECT_EQ(keyed[2], 90.0f);
}

// Defaults and key arrays are supplied, so the sampler count is the field under test: none,
// negative, and nine. The record still has to load; the refusal belongs to bind.
TEST(TextureTransform, BadSamplerCountsAreRefused)
{
    for (std::int32_t count : {0, -1, 9}) {
        Anim a = Make("uv", 115);
        a.HasDefaults = true;
        a.DefaultBytes = Bytes<float>({0, 0, 0, 1, 1});
        a.SamplerCount = count;
        LoadedDatabase loaded(WithKeys({a}, {Bytes<std::int32_t>({0}), Bytes<float>({1})}));
        ASSERT_TRUE(loaded.Ok);
        lsdbtest::LogCapture log;
        SAnimationAccessor accessor;
        EXPECT_FALSE(loaded.bind(accessor, "uv")) << "count " << count;
    }
}

} // namespace
} // namespace animtest

namespace animtest {
namespace {

// The fuzz seed's animations all find a track and bind, so the seed reaches every evaluation.
TEST(TrackBinding, SampleAnimationsAllBind)
{
    // An animation added to this shared sample must select a track and bind, or this test fails.
    const Db sample = vntools::lsdb::AnimationDatabase();
    LoadedDatabase loaded(sample);
    ASSERT_TRUE(loaded.Ok);
    for (const Anim& a : sample.Animations) {
        // A fresh accessor for each record keeps one bind from affecting the next, and the
        // non-fatal check lets the loop go on and report every id that fails.
        SAnimationAccessor accessor;
        EXPECT_TRUE(loaded.bind(accessor, a.Id)) << a.Id;
    }
}

} // namespace
} // namespace animtest
