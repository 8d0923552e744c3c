// Track applicator value mechanics: decoding of every key encoding, interpolation, blends,
// additions, deltas and handled values, and the writes into scene nodes and lights.
#include "AnimationFixture.h"
#include "support/CaseName.h"
#include "lumora/collada/animation/PropertyTracks.h"
#include "lumora/collada/animation/SceneNodeTracks.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/driver/CLight.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace animtest {
namespace {

using namespace lumora::collada::animation_track;
using V3 = std::array<float, 3>;
using Q = std::array<float, 4>;

// An accessor over hand-made keys, defaults and quantisation.
struct Hand {
    // Key times and values stay here as raw bytes so that they last as long as the accessor filled
    // from them.
    HandKeys Keys;
    std::vector<float> Scale, Offset;
    std::string Defaults;
    // Points into the vectors and the string above, so it is valid only while this object stays
    // alive and in place; the accessor of a copied Hand would still point into the source's
    // buffers.
    SAnimationAccessor A;

    // The stride is the size in bytes of one key's value: 12 for three floats, 6 for three shorts,
    // 3 for three bytes, 4 when a track stores a single float.
    Hand(std::string times, std::string values, std::uint32_t stride, std::int32_t encoding = EKT_MILLISECONDS_S32)
    {
        // The bytes move into the members before fill describes them, so the sampler is set up
        // from storage that outlives the constructor's arguments.
        Keys.Times = std::move(times);
        Keys.Values = std::move(values);
        Keys.fill(A.samplers[0], encoding, 1, stride);
        A.samplerCount = 1;
    }
    // Pointers are taken from the members after the move, since the parameters die on return. The
    // count comes from the scales alone, so the offsets need at least as many entries.
    Hand& quantized(std::vector<float> scale, std::vector<float> offset)
    {
        Scale = std::move(scale);
        Offset = std::move(offset);
        A.scale = Scale.data();
        A.offset = Offset.data();
        A.quantCount = static_cast<std::uint32_t>(Scale.size());
        return *this;
    }
    Hand& defaults(std::string bytes)
    {
        // A short string may keep its bytes inside the string object itself, so the address has to
        // be taken from the member and not from the parameter.
        Defaults = std::move(bytes);
        A.defaults = reinterpret_cast<const std::uint8_t*>(Defaults.data());
        A.defaultBytes = static_cast<std::uint32_t>(Defaults.size());
        return *this;
    }
};

// T and N must match what the track writes, because the call gets only the bare pointer and no
// size. The array starts at zero, so a component the track leaves out reads as 0.
template <class T, std::size_t N>
std::array<T, N> Get(const IAnimationTrackEx& track, const SAnimationAccessor& a, int key)
{
    std::array<T, N> out{};
    track.getKeyBasedValue(a, key, out.data());
    return out;
}

// Checks only as many components as the list holds, so got must have at least that many. The
// tolerance is absolute.
void ExpectNear(const float* got, std::initializer_list<float> want, float tolerance = 1e-6f)
{
    int i = 0;
    for (float w : want) {
        EXPECT_NEAR(got[i], w, tolerance) << "component " << i;
        ++i;
    }
}

TEST(TrackValue, KeysDecodeByEncoding)
{
    // float: as stored; short and char: offset + q x scale per component (0xFF counts as -1).
    Hand f(Bytes<std::int32_t>({0, 100}), Bytes<float>({1.5f, -2.0f, 3.0f, 4.0f, 5.0f, 6.0f}), 12);
    // An assertion and not an expectation: decoding keys that do not fit the track's layout could
    // read past the buffers.
    ASSERT_TRUE(f.A.check(CSceneNodePositionEx<float>::getInstance().getKeyLayout()));
    // Key 1 starts one stride, 12 bytes, into the values and so yields the second triple.
    EXPECT_EQ((Get<float, 3>(CSceneNodePositionEx<float>::getInstance(), f.A, 1)), (V3{4.0f, 5.0f, 6.0f}));

    Hand s(Bytes<std::int32_t>({0}), Bytes<std::int16_t>({-2, 3, 32767}), 6);
    s.quantized({0.5f, 2.0f, 1.0f}, {1.0f, -1.0f, 0.0f});
    ASSERT_TRUE(s.A.check(CSceneNodePositionEx<std::int16_t>::getInstance().getKeyLayout()));
    // x is 1 + -2 x 0.5 = 0 and y is -1 + 3 x 2 = 5. These scales and offsets are exact in binary,
    // so the results can be compared for equality.
    EXPECT_EQ((Get<float, 3>(CSceneNodePositionEx<std::int16_t>::getInstance(), s.A, 0)), (V3{0.0f, 5.0f, 32767.0f}));

    Hand c(Bytes<std::int32_t>({0}), Bytes<std::uint8_t>({0xFF, 0x80, 0x7F}), 3);
    c.quantized({1.0f, 0.5f, 2.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(c.A.check(CSceneNodeScaleEx<std::int8_t>::getInstance().getKeyLayout()));
    // The bytes are read as signed: 0x80 is -128 and gives -64 at scale 0.5, and 0x7F is 127 and
    // gives 1 + 127 x 2 = 255.
    EXPECT_EQ((Get<float, 3>(CSceneNodeScaleEx<std::int8_t>::getInstance(), c.A, 0)), (V3{-1.0f, -64.0f, 255.0f}));

    // Rotations decode all four components, each with its own scale and offset.
    Hand q16(Bytes<std::int32_t>({0}), Bytes<std::int16_t>({100, -100, 0, 1000}), 8);
    q16.quantized({0.001f, 0.001f, 0.5f, 0.001f}, {0.0f, 0.5f, 0.25f, 0.0f});
    const Q r16 = Get<float, 4>(CSceneNodeQuaternionEx<std::int16_t>::getInstance(), q16.A, 0);
    // y is 0.5 + -100 x 0.001 = 0.4. The scale 0.001 has no exact float form, hence the tolerance.
    ExpectNear(r16.data(), {0.1f, 0.4f, 0.25f, 1.0f});
    Hand q8(Bytes<std::int32_t>({0}), Bytes<std::uint8_t>({0xFF, 1, 0, 0x81}), 4);
    q8.quantized({0.5f, 0.5f, 0.5f, -0.01f}, {0.0f, 0.0f, 0.0f, 0.0f});
    const Q r8 = Get<float, 4>(CSceneNodeQuaternionEx<std::int8_t>::getInstance(), q8.A, 0);
    // The last byte, 0x81, is -127, which times -0.01 gives 1.27. A component above 1 shows that
    // decoding a key does not normalise the rotation.
    ExpectNear(r8.data(), {-0.5f, 0.5f, 0.0f, 1.27f});
}

TEST(TrackValue, SingleComponentTakesTheRestFromTheDefaults)
{
    Hand y(Bytes<std::int32_t>({0, 100}), Bytes<float>({5.0f, 9.0f}), 4);
    y.defaults(Bytes<float>({1.0f, 2.0f, 3.0f}));
    const auto& track = CSceneNodePositionYEx<float>::getInstance();
    ASSERT_TRUE(y.A.check(track.getKeyLayout()));
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    // Values found neither in the keys nor in the defaults, so a component kept from the node
    // would show up in the comparison.
    node->setPosition(core::vector3df(-7.0f, -8.0f, -9.0f));
    // Converted to the interface type first: targets travel as untyped pointers, as in the
    // handlers, and a base's address may differ from that of the whole object.
    scene::ISceneNode* target = node.get();
    track.applyKeyBasedValue(y.A, 0, target, nullptr);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.0f, 5.0f, 3.0f)) << "the node's x and z are not kept";
    // A quarter of the way from 5 to 9 gives y = 6; x and z come from the defaults again, and the
    // default y of 2 is never used.
    track.applyValue(y.A, 25.0f, target, nullptr, true);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.0f, 6.0f, 3.0f));

    // A quantised single component uses the first scale and offset.
    Hand z(Bytes<std::int32_t>({0}), Bytes<std::int16_t>({10}), 2);
    z.defaults(Bytes<float>({1.0f, 2.0f, 3.0f})).quantized({0.5f}, {1.0f});
    // Although z is the third component, its scale and offset are entry 0: 1 + 10 x 0.5 = 6.
    EXPECT_EQ((Get<float, 3>(CSceneNodeScaleZEx<std::int16_t>::getInstance(), z.A, 0)), (V3{1.0f, 2.0f, 6.0f}));
}

TEST(TrackValue, RotationByAngleUsesTheDefaultAxis)
{
    const float pi = 3.14159265f;
    Hand h(Bytes<std::int32_t>({0, 100}), Bytes<float>({0.0f, pi}), 4);
    // The keys hold only angles in radians; the three default floats are the axis, here z.
    h.defaults(Bytes<float>({0.0f, 0.0f, 1.0f}));
    const auto& track = CSceneNodeQuaternionAngleEx<float>::getInstance();
    ASSERT_TRUE(h.A.check(track.getKeyLayout()));
    Q q{};
    track.getKeyBasedValue(h.A, 0, 1, 0.5f, q.data());
    // Halfway between 0 and pi the angle is pi/2, and a quaternion stores the sine and cosine of
    // half the angle, hence pi/4.
    ExpectNear(q.data(), {0.0f, 0.0f, std::sin(pi / 4), std::cos(pi / 4)});
    EXPECT_EQ(track.getType(), 64);
}

TEST(TrackValue, RotationInterpolationTakesTheShortArc)
{
    const float h = std::sqrt(0.5f);
    // q1 = -(rotation of 90 degrees about z): the same rotation, negative dot product.
    Hand neg(Bytes<std::int32_t>({0, 100}), Bytes<float>({0, 0, 0, 1, 0, 0, -h, -h}), 16);
    const auto& track = CSceneNodeQuaternionEx<float>::getInstance();
    Q q{};
    track.getKeyBasedValue(neg.A, 0, 1, 0.5f, q.data());
    // Halfway to 90 degrees is 45 degrees, whose half angle is pi/8.
    const float s = std::sin(3.14159265f / 8), c = std::cos(3.14159265f / 8);
    // Both signs describe the same rotation, but the comparison is by component: the minus signs
    // require the first key to be flipped towards the second, not the second towards the first.
    ExpectNear(q.data(), {0.0f, 0.0f, -s, -c});

    // Nearly equal keys: normalised linear interpolation.
    Hand near(Bytes<std::int32_t>({0, 100}), Bytes<float>({0, 0, 0, 1, 0, 0, 0.1f, 0.995f}), 16);
    track.getKeyBasedValue(near.A, 0, 1, 0.5f, q.data());
    // The plain midpoint is (0, 0, 0.05, 0.9975), which is slightly shorter than 1 and is
    // therefore divided by its length.
    const float len = std::sqrt(0.05f * 0.05f + 0.9975f * 0.9975f);
    ExpectNear(q.data(), {0.0f, 0.0f, 0.05f / len, 0.9975f / len});
}

TEST(TrackValue, BlendsAreWeightedSumsAndSingleValuesPassThrough)
{
    const auto& vec = CEmitter3dParamEx::getInstance();
    const V3 values[2] = {{2, 4, 6}, {8, 8, 8}};
    V3 out{};
    const float one[1] = {0.3f};
    vec.getBlendedValue(values, one, 1, out.data());
    EXPECT_EQ(out, values[0]) << "count 1 ignores its weight";
    const float w[2] = {0.5f, 0.25f};
    vec.getBlendedValue(values, w, 2, out.data());
    // x is 0.5 x 2 + 0.25 x 8 = 3. The weights sum to 0.75, so dividing by that sum would give 4
    // instead.
    EXPECT_EQ(out, (V3{3, 4, 5})) << "not renormalised";
    // For vectors adding is the same weighted sum as blending; the two differ for rotations, as
    // the quaternions below show.
    vec.getAddedValue(values, w, 2, out.data());
    EXPECT_EQ(out, (V3{3, 4, 5}));

    const auto& rot = CSceneNodeQuaternionEx<float>::getInstance();
    const float h = std::sqrt(0.5f);
    // Components run x, y, z, w: 90 degrees about z, then 90 degrees about x.
    const Q quats[2] = {{0, 0, h, h}, {h, 0, 0, h}};
    Q q{};
    rot.getBlendedValue(quats, one, 1, q.data());
    EXPECT_EQ(q, quats[0]);

    // Added: the first rotation (weight 1) composed with half of the second's angle.
    const float added[2] = {1.0f, 0.5f};
    rot.getAddedValue(quats, added, 2, q.data());
    const float s = std::sin(3.14159265f / 8), c = std::cos(3.14159265f / 8);
    // Half of the second rotation's 90 degrees is 45 degrees about x, written with the half angle
    // pi/8.
    const Q r = {s, 0, 0, c};
    const Q a = quats[0];
    // The quaternion product a times r, with the first rotation on the left. The order matters:
    // with the factors swapped, y would change its sign.
    ExpectNear(q.data(), {a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1],
                          a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0],
                          a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3],
                          a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2]});

    // Identities: an additive zero for vectors (scale too), no rotation for rotations.
    V3 id{1, 1, 1};
    // The array starts at ones, the usual neutral scale, so the zeros must have been written by
    // the call.
    CSceneNodeScaleEx<float>::getInstance().getIdentityValue(id.data());
    EXPECT_EQ(id, (V3{0, 0, 0}));
    rot.getIdentityValue(q.data());
    EXPECT_EQ(q, (Q{0, 0, 0, 1}));
}

struct HandledCase {
    const char* name;
    // How many values the track is told it has; the array passed always holds four.
    int n;
    // Two bits per component, x lowest: 0 takes the reference value, 1 the motion, 2 and 3 leave
    // the component as it was.
    std::uint8_t handling;
    V3 expected;
};

class TrackHandled : public ::testing::TestWithParam<HandledCase> {};

TEST_P(TrackHandled, ComponentsFollowTheirCodes)
{
    const HandledCase& c = GetParam();
    const V3 values[4] = {{10, 20, 30}, {1, 2, 3}, {100, 200, 300}, {50, 60, 70}};
    // The -1 marks components that were not written, which is what a kept component expects.
    V3 out{-1, -1, -1};
    CSceneNodePositionEx<float>::getInstance().getHandledValue(values, c.n, c.handling, out.data());
    EXPECT_EQ(out, c.expected);
}

// With two values motion is the first minus the second, x 10 - 1 = 9, and the reference is the
// second, y 2. With four, the third minus the fourth is added, x 9 + 50 = 59, and the reference is
// the fourth. A count of 3 uses the four-value forms, so it reads the fourth entry too and the
// array must have one.
const HandledCase kHandled[] = {
    {"x_motion_y_reference_z_kept", 2, 1 | 0 << 2 | 2 << 4, {9, 2, -1}},
    {"all_motion_four_values", 4, 1 | 1 << 2 | 1 << 4, {59, 158, 257}},
    {"all_reference_four_values", 4, 0, {50, 60, 70}},
    {"code_3_keeps", 2, 3 | 3 << 2 | 3 << 4, {-1, -1, -1}},
    {"n_3_uses_four_value_forms", 3, 1, {59, 60, 70}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrackHandled, ::testing::ValuesIn(kHandled),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(TrackValue, DeltaAddsTheSecondPairOnlyForFourValues)
{
    const V3 values[4] = {{10, 20, 30}, {1, 2, 3}, {100, 200, 300}, {50, 60, 70}};
    const auto& track = CSceneNodePositionEx<float>::getInstance();
    V3 out{};
    track.getDeltaValue(values, 2, out.data());
    EXPECT_EQ(out, (V3{9, 18, 27}));
    track.getDeltaValue(values, 4, out.data());
    EXPECT_EQ(out, (V3{59, 158, 257}));
    // Three values count as two here, unlike in getHandledValue, where three use the four-value
    // form.
    track.getDeltaValue(values, 3, out.data());
    EXPECT_EQ(out, (V3{9, 18, 27}));
    // Filled with sevens so that any write by the call would be seen.
    Q q{7, 7, 7, 7};
    CSceneNodeQuaternionEx<float>::getInstance().getDeltaValue(values, 2, q.data());
    EXPECT_EQ(q, (Q{7, 7, 7, 7})) << "rotations have no delta";
}

TEST(TrackValue, ColourBytesBlendInFloatAndTruncate)
{
    using B3 = std::array<std::uint8_t, 3>;
    const B3 values[2] = {{200, 0, 0}, {101, 0, 0}};
    const float w[2] = {0.5f, 0.5f};
    B3 out{};
    CLightColorEx::getInstance().getBlendedValue(values, w, 2, out.data());
    EXPECT_EQ(out, (B3{150, 0, 0})) << "150.5 truncated";
    const float big[2] = {1.0f, 1.0f};
    CLightColorEx::getInstance().getBlendedValue(values, big, 2, out.data());
    // 200 + 101 = 301 keeps only its low byte, 45.
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(301 & 0xFF)) << "sums are not clamped";
    CLightColorEx::getInstance().getDeltaValue(values, 2, out.data());
    EXPECT_EQ(out[0], 99);
    const B3 wrap[2] = {{1, 0, 0}, {3, 0, 0}};
    CLightColorEx::getInstance().getDeltaValue(wrap, 2, out.data());
    // 1 - 3 = -2, which is 254 in an unsigned byte.
    EXPECT_EQ(out[0], 254) << "differences wrap modulo 256";

    // Interpolated bytes truncate too.
    Hand keys(Bytes<std::int32_t>({0, 100}), Bytes<std::uint8_t>({0, 10, 255, 255, 21, 0}), 3);
    ASSERT_TRUE(keys.A.check(CLightColorEx::getInstance().getKeyLayout()));
    CLightColorEx::getInstance().getKeyBasedValue(keys.A, 0, 1, 0.5f, out.data());
    // The midpoints are 127.5, 15.5 and 127.5; rounding to nearest would give 128 and 16.
    EXPECT_EQ(out, (B3{127, 15, 127}));
}

TEST(TrackValue, LightColourRoundTripsEveryByte)
{
    // The pointer owns the light for the whole test; the reference below only borrows it.
    boost::intrusive_ptr<video::CLight> held = video::CLight::allocate();
    video::CLight& light = *held;
    const auto& track = CLightColorEx::getInstance();
    const std::array<std::uint8_t, 3> key = {255, 128, 0};
    track.applyValue(key.data(), &light, nullptr);
    // Each byte is divided by 255, and alpha is 1 although the key has only three components.
    EXPECT_EQ(light.getDiffuseColor(), video::SColorf(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    // Runs through all 256 values in red and, reversed, in green. Reading back has to undo the
    // division by 255 exactly; cutting off a product that lands just below a whole number would
    // return one less.
    for (int b = 0; b < 256; ++b) {
        const std::array<std::uint8_t, 3> v = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(255 - b), 7};
        track.applyValue(v.data(), &light, nullptr);
        std::array<std::uint8_t, 3> back{};
        track.retrieveValue(&light, back.data());
        ASSERT_EQ(back, v) << "byte " << b;
    }
    const float intensity = 2.5f;
    CLightIntensityEx::getInstance().applyValue(&intensity, &light, nullptr);
    EXPECT_EQ(light.getIntensity(), 2.5f);
}

TEST(TrackValue, CameraProjectionValuesAreWrittenAndRead)
{
    boost::intrusive_ptr<scene::CCameraSceneNode> camera(
        new scene::CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1)));
    scene::ICameraSceneNode* target = camera.get();
    // One pair of keys serves several camera tracks, each reading a single float: 0.5 at time 0,
    // 1.5 at 100, and so 1.0 at 50.
    HandKeys keys{Bytes<std::int32_t>({0, 100}), Bytes<float>({0.5f, 1.5f})};
    SAnimationAccessor a;
    keys.fill(a.samplers[0], EKT_MILLISECONDS_S32, 1, 4);
    a.samplerCount = 1;
    CCameraSceneNodeFovyEx::getInstance().applyValue(a, 50.0f, target, nullptr, true);
    EXPECT_EQ(camera->getFOV(), 1.0f);
    CCameraSceneNodeMagyEx::getInstance().applyValue(a, 100.0f, target, nullptr, true);
    EXPECT_EQ(camera->getMAG(), 1.5f);
    CCameraSceneNodeZNearEx::getInstance().applyValue(a, 0.0f, target, nullptr, true);
    EXPECT_EQ(camera->getNearValue(), 0.5f);
    const float far = 500.0f;
    // This form takes a finished value instead of an accessor and a time, so no keys are involved.
    CCameraSceneNodeZFarEx::getInstance().applyValue(&far, target, nullptr);
    EXPECT_EQ(camera->getFarValue(), 500.0f);
    float back = 0;
    CCameraSceneNodeFovyEx::getInstance().retrieveValue(target, &back);
    // Still the first value written, so the later writes of the other projection values did not
    // disturb it.
    EXPECT_EQ(back, 1.0f);
    CCameraSceneNodeMagyEx::getInstance().retrieveValue(target, &back);
    EXPECT_EQ(back, 1.5f);
}

TEST(TrackValue, NodeTransformsAreWrittenAndReadWhole)
{
    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    scene::ISceneNode* target = node.get();
    const V3 p = {1, 2, 3}, s = {2, 2, 2};
    const Q r = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    // The value passed is already decoded, so the key type no longer matters: the byte variant
    // takes the same three floats as the float variant.
    CSceneNodePositionEx<std::int8_t>::getInstance().applyValue(p.data(), target, nullptr);
    // A track that animates only x still writes all three components when it is given a whole
    // value.
    CSceneNodeScaleXEx<float>::getInstance().applyValue(s.data(), target, nullptr);
    CSceneNodeQuaternionAngleEx<std::int16_t>::getInstance().applyValue(r.data(), target, nullptr);
    V3 back{};
    Q rb{};
    CSceneNodePositionEx<float>::getInstance().retrieveValue(target, back.data());
    EXPECT_EQ(back, p);
    CSceneNodeScaleEx<float>::getInstance().retrieveValue(target, back.data());
    EXPECT_EQ(back, s);
    CSceneNodeQuaternionEx<float>::getInstance().retrieveValue(target, rb.data());
    EXPECT_EQ(rb, r);
    EXPECT_EQ(CSceneNodePositionXEx<std::int8_t>::getInstance().getType(), 7);
    EXPECT_EQ(CSceneNodeScaleEx<std::int16_t>::getInstance().getType(), 56);
    EXPECT_EQ(CSceneNodeQuaternionEx<float>::getInstance().getValueSize(), 16);
    // The size is that of the full decoded value, three floats, and not of the single float stored
    // per key.
    EXPECT_EQ(CSceneNodeScaleYEx<float>::getInstance().getValueSize(), 12);
}

TEST(TrackValue, NoKeysOrForeignCookieKeysGiveNoValue)
{
    const auto& track = CSceneNodePositionEx<float>::getInstance();
    Hand none(std::string(), std::string(), 12);
    ASSERT_TRUE(none.A.check(track.getKeyLayout())) << "no keys read nothing";
    // The nines stand for untouched output: without a key to read, the call must leave the
    // caller's buffer as it is.
    V3 out{9, 9, 9};
    int hint = 0;
    track.getValue(none.A, 50.0f, out.data(), true);
    track.getValue(none.A, 50.0f, out.data(), hint, true);
    EXPECT_EQ(out, (V3{9, 9, 9}));

    // A cookie filled by an animation with more keys names key 5: no value, no overread.
    Hand two(Bytes<std::int32_t>({0, 100}), Bytes<float>({1, 1, 1, 2, 2, 2}), 12);
    SAnimationAccessorCookie cookie;
    cookie.enabled = 1;
    cookie.lastTime = 50.0f;
    cookie.keyIndex = 5;
    cookie.interpolate = 1;
    // With the cookie attached, its key index is used instead of a search by time; the indices set
    // here decide the results below.
    two.A.cookie = &cookie;
    track.getValue(two.A, 50.0f, out.data(), true);
    EXPECT_EQ(out, (V3{9, 9, 9}));
    // Its last key cannot interpolate towards a next one.
    cookie.keyIndex = 1;
    // Key 1 is the last of two, so its value 2 is held even though the cookie asks for
    // interpolation. A search at time 50 would have given 1.5.
    track.getValue(two.A, 50.0f, out.data(), hint, true);
    EXPECT_EQ(out, (V3{2, 2, 2}));
    EXPECT_EQ(hint, 1);
}

TEST(TrackValue, HintFollowsTheKeyUsed)
{
    const auto& track = CSceneNodeScaleEx<float>::getInstance();
    Hand h(Bytes<std::uint8_t>({0, 1, 2, 3}), Bytes<float>({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}), 12, EKT_FRAMES_U8);
    V3 out{};
    // Deliberately the wrong key for the first time asked: a hint is only a starting guess, and
    // the call replaces it with the key it used.
    int hint = 3;
    track.getValue(h.A, 16.5f, out.data(), hint, true);
    // An exact half at 16.5 means that the gap between the first two frame keys counts as 33
    // milliseconds.
    EXPECT_EQ(out, (V3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(hint, 0);
    track.getValue(h.A, 33.2f, out.data(), hint, true);
    EXPECT_EQ(out, (V3{1, 1, 1})) << "just before a frame key the later key holds";
    EXPECT_EQ(hint, 1);
    // Time steps back while the hint still names key 1, so the search must also find earlier keys.
    // Without interpolation key 0 holds until the next key.
    track.getValue(h.A, 16.5f, out.data(), hint, false);
    EXPECT_EQ(out, (V3{0, 0, 0})) << "interpolation switched off by the caller";
}

} // namespace
} // namespace animtest
