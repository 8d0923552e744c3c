// Irradiance volumes: sample arithmetic, the trilinear blend inside and around a grid, how the
// manager picks and mixes volumes in each mode, the seven shader constants against values
// computed here, and irradiance files good and damaged.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/irradiance/CIrradianceManager.h"
#include "vntools/IrradianceWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace lumora;
using namespace lumora::irradiance;

namespace {

using V3 = core::vector3d<float>;

// Element i holds base + i, so a result taken from the wrong element comes out wrong: ramp(1) has
// 5 in element 4.
CIrradiancePoint ramp(float base)
{
    CIrradiancePoint p;
    for (int i = 0; i < 27; ++i)
        p.Values[i] = base + static_cast<float>(i);
    return p;
}

// A volume over box whose every element is a linear function of the sample's position:
// element e at (x, y, z) is e + 2x + 3y + 5z (in world units). A trilinear blend of a linear
// field is the field itself.
std::unique_ptr<CIrradianceVolume> linearVolume(const core::aabbox3d<float>& box, float spacing, float blend)
{
    auto v = std::make_unique<CIrradianceVolume>(box, spacing, blend);
    for (int z = 0; z < v->getSizeZ(); ++z)
        for (int y = 0; y < v->getSizeY(); ++y)
            for (int x = 0; x < v->getSizeX(); ++x) {
                CIrradiancePoint p;
                const V3 at = box.MinEdge + V3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * spacing;
                for (int e = 0; e < 27; ++e)
                    p.Values[e] = static_cast<float>(e) + 2 * at.X + 3 * at.Y + 5 * at.Z;
                v->setPoint(x, y, z, p);
            }
    return v;
}

// The expected value for linearVolume, so this formula must stay equal to the one written there.
// Element 13 at (1, 2, 3) is 13 + 2 + 6 + 15 = 36.
float field(int e, const V3& p)
{
    return static_cast<float>(e) + 2 * p.X + 3 * p.Y + 5 * p.Z;
}

// Gives each sample the same plain colour, so a blend inside the box returns value at any position
// and a test sees only how volumes are weighted. The spacing is fixed at 1: a box of side 2 gets 3
// samples an axis, 27 in all.
std::unique_ptr<CIrradianceVolume> plainVolume(const core::aabbox3d<float>& box, float value, float blend)
{
    auto v = std::make_unique<CIrradianceVolume>(box, 1.0f, blend);
    CIrradiancePoint p;
    p.setPlainColor(V3(value, value, value));
    for (int z = 0; z < v->getSizeZ(); ++z)
        for (int y = 0; y < v->getSizeY(); ++y)
            for (int x = 0; x < v->getSizeX(); ++x)
                v->setPoint(x, y, z, p);
    return v;
}

} // namespace

TEST(IrradiancePoint, Arithmetic)
{
    const CIrradiancePoint a = ramp(1.0f);
    const CIrradiancePoint b = ramp(3.0f);
    CIrradiancePoint r;
    // a has 5 and b has 7 in element 4, so a quarter of the way is 5 + 0.25 * 2 = 5.5.
    r.lerp(a, b, 0.25f);
    EXPECT_FLOAT_EQ(r.Values[4], 5.5f);
    r.add(a, b);
    EXPECT_FLOAT_EQ(r.Values[26], 27.0f + 29.0f);
    r.modulate(a, b);
    EXPECT_FLOAT_EQ(r.Values[2], 3.0f * 5.0f);
    r = a;
    r += b;
    r *= 0.5f;
    EXPECT_FLOAT_EQ(r.Values[0], 2.0f);
    EXPECT_FLOAT_EQ((a * 2.0f).Values[10], 22.0f);

    r.setPlainColor(V3(1, 2, 3));
    EXPECT_EQ(r.get(0, 0), 1.0f);
    EXPECT_EQ(r.get(1, 0), 2.0f);
    EXPECT_EQ(r.get(2, 0), 3.0f);
    // r had no zero element before setPlainColor, so this zero shows that the call clears the
    // higher coefficients instead of leaving them.
    EXPECT_EQ(r.get(1, 4), 0.0f);
    r.setVerticalHemispheres(V3(4, 2, 0), V3(2, 2, 2));
    // h = (first - second) / 2; coefficient 2 = h + second, coefficient 0 = h.
    EXPECT_EQ(r.get(0, 0), 1.0f);
    EXPECT_EQ(r.get(0, 2), 3.0f);
    EXPECT_EQ(r.get(1, 0), 0.0f);
    // Blue has the darker first colour: h = (0 - 2) / 2 = -1 and coefficient 2 is -1 + 2 = 1, so h
    // must keep its sign.
    EXPECT_EQ(r.get(2, 2), 1.0f);
    r.setChannelCoefficient(2, 8, 7.0f);
    EXPECT_EQ(r.Values[26], 7.0f);
}

TEST(IrradianceVolume, SizesAndDistance)
{
    CIrradianceVolume v(core::aabbox3d<float>(0, 0, 0, 4, 2.4f, 1), 1.0f, 1.0f);
    // An axis has one sample more than it has whole spacings: 4 gives 5, 1 gives 2, and 2.4 holds
    // two whole spacings and gives 3.
    EXPECT_EQ(v.getSizeX(), 5);
    EXPECT_EQ(v.getSizeY(), 3);
    EXPECT_EQ(v.getSizeZ(), 2);
    EXPECT_EQ(v.getPointCount(), 30);
    struct Case {
        V3 p;
        float distance;
    };
    // The distance runs to the nearest point of the box and is 0 inside or on its border. The last
    // case is 3 off in x and 6.4 - 2.4 = 4 off in y, so 5 in a straight line.
    for (const Case& c : {Case{{1, 1, 0.5f}, 0.0f}, Case{{4, 2.4f, 1}, 0.0f}, Case{{7, 1, 0.5f}, 3.0f},
                          Case{{-3, 6.4f, 0.5f}, 5.0f}}) {
        EXPECT_FLOAT_EQ(v.getDistance(c.p), c.distance) << c.p.X << " " << c.p.Y;
    }
}

TEST(IrradianceVolume, TrilinearSampleOfALinearField)
{
    const core::aabbox3d<float> box(-2, 0, 1, 2, 4, 3);
    auto v = linearVolume(box, 1.0f, 1.0f);
    struct Case {
        const char* name;
        V3 p;
        V3 expectedAt;
    };
    // Half a spacing below the grid the first cell's slope is carried on: at x = -2.5 element 0 is
    // -5 + 0 + 5 = 0, where the border sample would give 1. Farther out the position is clamped,
    // so x = 9 reads as x = 2.
    const Case cases[] = {
        {"a sample", {-1, 2, 2}, {-1, 2, 2}},
        {"between samples", {0.25f, 1.5f, 2.75f}, {0.25f, 1.5f, 2.75f}},
        {"on the maximum corner", {2, 4, 3}, {2, 4, 3}},
        {"half a spacing below the minimum extends the slope", {-2.5f, 0, 1}, {-2.5f, 0, 1}},
        {"beyond the maximum takes the border", {9, 4, 3}, {2, 4, 3}},
        {"far below the minimum takes the border", {-20, 0, 1}, {-2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CIrradiancePoint r = v->getLinearPoint(c.p);
        for (int e : {0, 13, 26})
            EXPECT_NEAR(r.Values[e], field(e, c.expectedAt), 1e-4f) << e;
    }
}

TEST(IrradianceManager, PicksAndMixesVolumesByMode)
{
    struct Case {
        const char* name;
        // As the cases use them, 1 turns on mixing, 2 or 4 beside it picks the weighted or the
        // two-volume way, and 8 lets volumes count that are near but do not hold the point.
        std::uint8_t flags;
        V3 p;
        // A near volume weighs 1 - distance / blend, not below 0: 0.5 from A gives 0.75. Weighted
        // at x = 3, both are 1 away and weigh 0.5, so red is 2; at x = -1 only A counts and its
        // 0.5 is kept undivided. Two-volume mode at x = 2.5 is 0.5 from A and 1.5 from B, a
        // quarter of the way from 1 to 3, so 1.5.
        float red; // coefficient 0 of red
    };
    // Volume A: value 1 over (0..2)^3, blend 2; volume B: value 3 over x 4..6, blend 2.
    const Case cases[] = {
        {"single: inside A", 8, {1, 1, 1}, 1.0f},
        {"single: near A fades to black", 8, {2.5f, 1, 1}, 0.75f},
        {"single: outside without near volumes is magenta", 0, {3, 1, 1}, 1.0f},
        {"single: far beyond the blend distance is black, never negative", 8, {3, 1, 1 + 40.0f}, 0.0f},
        {"weighted: inside A alone", 1 | 2 | 8, {1, 1, 1}, 1.0f},
        {"weighted: between A and B", 1 | 2 | 8, {3, 1, 1}, (1.0f * 0.5f + 3.0f * 0.5f) / 1.0f},
        {"weighted: a single near volume is summed, not divided", 1 | 2 | 8, {-1, 1, 1}, 0.5f},
        {"weighted: nothing around is black", 1 | 2 | 8, {30, 1, 1}, 0.0f},
        {"two volumes: inside B", 1 | 4 | 8, {5, 1, 1}, 3.0f},
        {"two volumes: mixed by distance", 1 | 4 | 8, {2.5f, 1, 1}, 1.0f + (3.0f - 1.0f) * 0.25f},
        {"blend without a mode is black", 1 | 8, {1, 1, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIrradianceManager m(nullptr);
        m.addVolume(plainVolume(core::aabbox3d<float>(0, 0, 0, 2, 2, 2), 1.0f, 2.0f));
        m.addVolume(plainVolume(core::aabbox3d<float>(4, 0, 0, 6, 2, 2), 3.0f, 2.0f));
        m.setFlags(c.flags);
        const CIrradiancePoint r = m.getPoint(c.p);
        EXPECT_NEAR(r.get(0, 0), c.red, 1e-5f);
        // The word in the case name switches on the green and blue checks, so renaming that case
        // would drop them without a failure.
        if (std::string(c.name).find("magenta") != std::string::npos) {
            EXPECT_EQ(r.get(1, 0), 0.0f);
            EXPECT_EQ(r.get(2, 0), 1.0f);
        }
    }
}

TEST(IrradianceManager, MoreThanTwoVolumesInTwoVolumeModeIsBlackWithAWarning)
{
    CIrradianceManager m(nullptr);
    for (float x : {0.0f, 4.0f, 8.0f})
        m.addVolume(plainVolume(core::aabbox3d<float>(x, 0, 0, x + 2, 2, 2), 1.0f, 5.0f));
    m.setFlags(1 | 4 | 8);
    videotest::LogLines log;
    // z = 3 puts the point 1 beyond the middle box, so no volume holds it. The outer two are
    // sqrt(3 * 3 + 1), about 3.2, away, so all three lie within the blend distance of 5.
    const CIrradiancePoint r = m.getPoint(V3(5, 1, 3));
    EXPECT_EQ(r.get(0, 0), 0.0f);
    EXPECT_TRUE(log.contains("Warning : can't modulate more than 2 volumes...", ELL_INFORMATION));
}

TEST(IrradianceManager, ShaderConstantsFromTheSample)
{
    CIrradianceManager m(nullptr);
    auto v = std::make_unique<CIrradianceVolume>(core::aabbox3d<float>(0, 0, 0, 1, 1, 1), 1.0f, 1.0f);
    CIrradiancePoint L;
    // Size grows and sign alternates with the index (0.1, -0.2, 0.3), so a swapped coefficient or
    // a lost sign in a shader constant changes the result.
    for (int i = 0; i < 27; ++i)
        L.Values[i] = 0.1f * static_cast<float>(i + 1) * (i % 2 == 0 ? 1.0f : -1.0f);
    // All eight corners hold L, so the trilinear blend gives L back and the constants can be
    // checked against L alone.
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                v->setPoint(x, y, z, L);
    m.addVolume(std::move(v));
    const SIrradianceParameters p = m.getParameters(V3(0.5f, 0.5f, 0.5f));
    const double pi = 3.14159265358979323846;
    const double r = std::sqrt(pi);
    const double c0 = 1 / (2 * r), c1 = std::sqrt(3.0) / (3 * r), c2 = std::sqrt(15.0) / (8 * r),
                 c3 = std::sqrt(5.0) / (16 * r), c4 = c2 / 2;
    auto l = [&](int k, int c) { return static_cast<double>(L.get(k, c)); };
    const core::vector4d<float>* a[3] = {&p.cAr, &p.cAg, &p.cAb};
    const core::vector4d<float>* b[3] = {&p.cBr, &p.cBg, &p.cBb};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(a[k]->X, -c1 * l(k, 3), 1e-5);
        EXPECT_NEAR(a[k]->Y, -c1 * l(k, 1), 1e-5);
        EXPECT_NEAR(a[k]->Z, c1 * l(k, 2), 1e-5);
        // Coefficient 6 belongs to 3z² - 1: its z² part goes into b's Z with 3 * c3, and its
        // constant part is taken off here with c3.
        EXPECT_NEAR(a[k]->W, c0 * l(k, 0) - c3 * l(k, 6), 1e-5);
        EXPECT_NEAR(b[k]->X, c2 * l(k, 4), 1e-5);
        EXPECT_NEAR(b[k]->Y, -c2 * l(k, 5), 1e-5);
        EXPECT_NEAR(b[k]->Z, 3 * c3 * l(k, 6), 1e-5);
        EXPECT_NEAR(b[k]->W, -c2 * l(k, 7), 1e-5);
    }
    EXPECT_NEAR(p.cC.X, c4 * l(0, 8), 1e-5);
    EXPECT_NEAR(p.cC.Y, c4 * l(1, 8), 1e-5);
    EXPECT_NEAR(p.cC.Z, c4 * l(2, 8), 1e-5);
}

namespace {

// The box holds 3 * 2 * 2 = 12 samples. With its minimum corner at 0 and a spacing of 1, grid
// indices equal positions, so the samples follow the same linear formula as field().
vntools::IrradianceFile goodFile()
{
    const float min[3] = {0, 0, 0};
    const float max[3] = {2, 1, 1};
    vntools::IrradianceFile f;
    f.volumes.push_back(vntools::makeIrradianceVolume(min, max, 1.0f, 0.5f, [](int x, int y, int z, int e) {
        return static_cast<float>(e) + 2 * static_cast<float>(x) + 3 * static_cast<float>(y) + 5 * static_cast<float>(z);
    }));
    return f;
}

} // namespace

TEST(IrradianceFile, AGoodFileLoadsItsVolumes)
{
    vntools::IrradianceFile f = goodFile();
    const float min[3] = {10, 0, 0};
    const float max[3] = {11, 1, 1};
    f.volumes.push_back(vntools::makeIrradianceVolume(min, max, 0.5f, 1.0f, [](int, int, int, int) { return 1.0f; }));
    const std::vector<unsigned char> bytes = vntools::writeIrradianceFile(f);
    CIrradianceManager m(nullptr);
    ASSERT_TRUE(m.loadFromMemory(bytes.data(), bytes.size(), "level.irr", V3(100, 0, 0)));
    ASSERT_EQ(m.getVolumeCount(), 2u);
    const CIrradianceVolume& v = *m.getVolumeAt(0);
    EXPECT_EQ(v.getBox(), core::aabbox3d<float>(100, 0, 0, 102, 1, 1)) << "the offset moves the corners";
    EXPECT_EQ(v.getSizeX(), 3);
    EXPECT_EQ(v.getBlendDistance(), 0.5f);
    EXPECT_EQ(v.getPoint(2, 1, 0).Values[7], 7.0f + 4.0f + 3.0f);
    EXPECT_EQ(m.getVolumeAt(1)->getPointCount(), 27);
    // Less the offset the point is (1.5, 0.5, 0.5), so element 0 is 3 + 1.5 + 2.5 = 7. The second
    // volume is 8.5 away and takes no part.
    const CIrradiancePoint r = m.getPoint(V3(101.5f, 0.5f, 0.5f));
    EXPECT_NEAR(r.Values[0], 2 * 1.5f + 3 * 0.5f + 5 * 0.5f, 1e-5f);
    // A second load adds to the first.
    ASSERT_TRUE(m.loadFromMemory(bytes.data(), bytes.size(), "again", V3(0, 0, 0)));
    EXPECT_EQ(m.getVolumeCount(), 4u);
    m.clear();
    EXPECT_EQ(m.getVolumeCount(), 0u);
}

TEST(IrradianceFile, DamagedFilesGiveAnErrorAndNoVolume)
{
    using FileDamage = std::function<void(vntools::IrradianceFile&)>;
    using ByteDamage = std::function<void(std::vector<unsigned char>&)>;
    // Damage is done either to the fields before writing or to the bytes after it. NaN has a case
    // of its own because ordered comparisons with it are false: a check for min > max alone would
    // let it through.
    struct Case {
        const char* name;
        FileDamage file;
        ByteDamage bytes;
        const char* message;
        E_LOG_LEVEL level;
    };
    const char* invalid = "ERROR: Irradiance Manager: The file f.irr is not a valid file for irradiance.\n*** IRRADIANCE "
                          "WILL NOT BE ENABLE. ***";
    const char* damaged = "ERROR: Irradiance Manager: The file f.irr has a damaged or truncated volume 0.\n*** "
                          "IRRADIANCE WILL NOT BE ENABLE. ***";
    const char* old = "WARNING: Irradiance Manager: The file f.irr is of a different version, please rebuild "
                      "irradiance.\n*** IRRADIANCE WILL NOT BE ENABLE. ***";
    const Case cases[] = {
        {"bad magic", [](vntools::IrradianceFile& f) { f.magic = 0x5368494Eu; }, nullptr, invalid, ELL_ERROR},
        {"old version", [](vntools::IrradianceFile& f) { f.version = 1; }, nullptr, old, ELL_WARNING},
        {"empty", nullptr, [](std::vector<unsigned char>& b) { b.clear(); }, invalid, ELL_ERROR},
        {"truncated header", nullptr, [](std::vector<unsigned char>& b) { b.resize(10); }, invalid, ELL_ERROR},
        {"truncated samples", nullptr, [](std::vector<unsigned char>& b) { b.resize(b.size() - 1); }, damaged,
         ELL_ERROR},
        {"zero spacing", [](vntools::IrradianceFile& f) { f.volumes[0].spacing = 0; }, nullptr, damaged, ELL_ERROR},
        {"negative spacing", [](vntools::IrradianceFile& f) { f.volumes[0].spacing = -1; }, nullptr, damaged,
         ELL_ERROR},
        {"NaN corner", [](vntools::IrradianceFile& f) { f.volumes[0].min[1] = NAN; }, nullptr, damaged, ELL_ERROR},
        {"box inside out", [](vntools::IrradianceFile& f) { f.volumes[0].min[0] = 5; }, nullptr, damaged, ELL_ERROR},
        {"huge implied sample count",
         [](vntools::IrradianceFile& f) {
             // 1e9 / 1e-3 is about 1e12 samples an axis and 1e36 in all, more than 64 bits can
             // count, so the size has to be refused before anything is allocated from it.
             f.volumes[0].max[0] = 1e9f;
             f.volumes[0].max[1] = 1e9f;
             f.volumes[0].max[2] = 1e9f;
             f.volumes[0].spacing = 1e-3f;
         },
         nullptr, damaged, ELL_ERROR},
        {"huge volume count", [](vntools::IrradianceFile& f) { f.count = 0x7FFFFFFF; }, nullptr,
         "ERROR: Irradiance Manager: The file f.irr has a damaged or truncated volume 1.\n*** IRRADIANCE WILL NOT BE "
         "ENABLE. ***",
         ELL_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vntools::IrradianceFile f = goodFile();
        // A null entry makes an empty std::function, which throws when called, so each one is
        // tested first.
        if (c.file)
            c.file(f);
        std::vector<unsigned char> bytes = vntools::writeIrradianceFile(f);
        if (c.bytes)
            c.bytes(bytes);
        CIrradianceManager m(nullptr);
        // A volume already present tells keeping from clearing: the count must stay 1. With the
        // huge volume count the error names volume 1, so volume 0 was read, yet it must not be
        // added either.
        m.addVolume(plainVolume(core::aabbox3d<float>(0, 0, 0, 1, 1, 1), 1.0f, 1.0f));
        videotest::LogLines log;
        EXPECT_FALSE(m.loadFromMemory(bytes.data(), bytes.size(), "f.irr", V3(0, 0, 0)));
        EXPECT_TRUE(log.contains(c.message, c.level));
        EXPECT_EQ(m.getVolumeCount(), 1u) << "the volumes loaded before stay; none is added";
    }
}

TEST(IrradianceFile, NoVolumesIsAnEmptyLevel)
{
    for (std::int32_t count : {0, -5}) {
        vntools::IrradianceFile f;
        // A negative count is taken like zero: the load succeeds and adds nothing.
        f.count = count;
        const std::vector<unsigned char> bytes = vntools::writeIrradianceFile(f);
        CIrradianceManager m(nullptr);
        EXPECT_TRUE(m.loadFromMemory(bytes.data(), bytes.size(), "f.irr", V3(0, 0, 0)));
        EXPECT_EQ(m.getVolumeCount(), 0u);
    }
    CIrradianceManager m(nullptr);
    EXPECT_FALSE(m.load("missing.irr")) << "no device, no file";
}
