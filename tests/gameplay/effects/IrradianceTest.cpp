// Level irradiance: files written by the project's writer loaded whole or refused, the grid and
// nearest-volume rules, the fade to the default light, and the shader constants of a point.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Effects/IrradianceManager.h"
#include "Effects/IrradianceShaderHelper.h"

#include "vntools/LevelIrradianceWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using lumora::core::aabbox3d;
using lumora::core::vector3d;
namespace vt = vntools;

namespace {

// One volume over (lo, 0, 0)-(hi, 8, 8) whose every point in set s is ambient red[s].
vt::LevelIrradianceVolume Volume(int id, float lo, float hi, float spacing, std::vector<float> red)
{
    // Only the fields that differ are set, and min y and z keep the writer's defaults. The box and
    // spacing have to be in place before the sets are built, because levelPointsFor() takes the
    // point count from them.
    vt::LevelIrradianceVolume v;
    v.id = id;
    v.min[0] = lo;
    v.max[0] = hi;
    v.max[1] = v.max[2] = 8;
    v.spacing = spacing;
    for (std::size_t s = 0; s < red.size(); ++s) {
        vt::LevelIrradianceSet set;
        set.number = static_cast<std::int32_t>(s);
        set.points.assign(static_cast<std::size_t>(vt::levelPointsFor(v)), vt::levelAmbientPoint(red[s], 0, 0));
        v.sets.push_back(set);
    }
    return v;
}

// The bytes are taken by value, so the copy outlives the two stream objects that read it. The data
// is read as little-endian, and the result tells whether the manager accepted it.
bool Load(IrradianceManager& m, std::vector<unsigned char> bytes)
{
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream stream(buffer, DataStream::kLittleEndian);
    return m.Load(stream);
}

// The ambient red level of a point (coefficient 0 over 2 sqrt(pi)).
float Red(IrradiancePoint const& p)
{
    return p.GetCoefficient(0, 0) / (2.0f * std::sqrt(3.14159265f));
}

// Compares bit by bit with no tolerance, peak direction included. It serves where a point must
// have been copied and not recomputed.
bool SameBytes(IrradiancePoint const& a, IrradiancePoint const& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LevelIrradiance, EmptyVersion2FileLeavesTheBuiltInLight)
{
    IrradianceManager m;
    IrradiancePoint const builtIn = m.GetDefaultPoint();
    vt::LevelIrradianceFile file;
    file.version = 2;
    ASSERT_TRUE(Load(m, vt::writeLevelIrradianceFile(file)));
    EXPECT_EQ(m.GetVolumeCount(), 0u);
    // With no volume loaded the position does not matter: any query returns the default point.
    EXPECT_TRUE(SameBytes(m.GetPoint({1, 2, 3}), builtIn));
    // 3.5449078 is 2 sqrt(pi), the scale Red() divides out, so the first part of the sum is an
    // ambient level of 0.6.
    EXPECT_NEAR(builtIn.GetCoefficient(0, 0), 3.5449078f * 0.6f + 0.834096f * 0.4f, 1e-6f);
    EXPECT_NEAR(builtIn.GetCoefficient(2, 4), 3.2304401f * 0.35f, 1e-6f);
}

TEST(LevelIrradiance, FarPositionsGetTheFilesDefaultPointExactly)
{
    vt::LevelIrradianceFile file;
    file.version = 3;
    file.defaultPoint = vt::levelAmbientPoint(0.25f, 0.5f, 0.75f);
    // The 27 floats before this one are nine coefficients for three channels, so index 27 is the x
    // of the peak direction.
    file.defaultPoint[27] = 3.0f; // a peak direction of no unit length stays as it is
    file.volumes = {Volume(7, 0, 8, 4, {1.0f})};
    IrradianceManager m;
    ASSERT_TRUE(Load(m, vt::writeLevelIrradianceFile(file)));
    // The box ends at x = 8, so this is 500 units away. The default must come back as a plain
    // copy: blending would renormalise the peak direction and turn the 3 into 1.
    IrradiancePoint const far = m.GetPoint({508, 4, 4});
    EXPECT_TRUE(SameBytes(far, m.GetDefaultPoint()));
    EXPECT_FLOAT_EQ(far.GetPeakDirection().X, 3.0f);
    EXPECT_NEAR(Red(far), 0.25f, 1e-6f);
    ASSERT_NE(m.GetVolume(7), nullptr);
    // 8 / 4 = 2 cells need 3 points along an axis, and 3 * 3 * 3 = 27.
    EXPECT_EQ(m.GetVolume(7)->GetPointCount(), 27);
}

TEST(LevelIrradiance, SingleSetFilesIgnoreTheSecondSet)
{
    vt::LevelIrradianceFile file;
    file.version = 4;
    file.volumes = {Volume(1, 0, 8, 4, {0.5f})};
    IrradianceManager m;
    ASSERT_TRUE(Load(m, vt::writeLevelIrradianceFile(file)));
    // With a factor of 0.5, blending towards a missing second set would change the level; a file
    // with one set has to ignore the factor.
    m.SetFactor(0.5f);
    EXPECT_NEAR(Red(m.GetPoint({4, 4, 4})), 0.5f, 1e-6f);

    file.version = 5;
    file.volumes = {Volume(1, 0, 8, 4, {0.2f, 0.6f})};
    // Clear() drops the volumes but leaves the factor at 0.5, which the next expectation relies
    // on: 0.2 + 0.5 * (0.6 - 0.2) = 0.4.
    m.Clear();
    ASSERT_TRUE(Load(m, vt::writeLevelIrradianceFile(file)));
    EXPECT_NEAR(Red(m.GetPoint({4, 4, 4})), 0.4f, 1e-6f) << "halfway between the two sets";
}

TEST(LevelIrradiance, GridCountsComeFromBoxAndSpacing)
{
    IrradianceVolume even(0, aabbox3d<float>(0, 0, 0, 8, 8, 8), 4);
    EXPECT_EQ(even.GetCountX(), 3);
    EXPECT_EQ(even.GetPointCount(), 27);
    // 10 / 4 = 2.5 cells are rounded up to 3, giving 4 columns. The last one stands at 12, outside
    // the box, so that the whole box is covered.
    IrradianceVolume beyond(0, aabbox3d<float>(0, 0, 0, 10, 10, 10), 4);
    EXPECT_EQ(beyond.GetCountX(), 4);
    EXPECT_EQ(beyond.GetPointPosition(3, 0, 0).X, 12.0f);
    // A spacing of 0 means one point in the middle of the box instead of a division by zero.
    IrradianceVolume single(0, aabbox3d<float>(0, 0, 0, 10, 2, 4), 0);
    EXPECT_EQ(single.GetPointCount(), 1);
    EXPECT_EQ(single.GetPointPosition(0, 0, 0), vector3d<float>(5, 1, 2));

    // x = 8 samples grid column 2 alone: the + 1 corner clamps to it.
    even.CreatePoints(0);
    // The red level equals the column number, so the level sampled back is the fractional column:
    // x = 6 lies at 6 / 4 = 1.5.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) {
                IrradiancePoint p;
                p.FromAmbiantLight({float(x), 0, 0});
                even.SetPoint(x, y, z, 0, p);
            }
    EXPECT_NEAR(Red(even.GetLinearPoint({8, 3, 5}, 0, 0, 0)), 2.0f, 1e-5f);
    EXPECT_NEAR(Red(even.GetLinearPoint({6, 3, 5}, 0, 0, 0)), 1.5f, 1e-5f);
    // A coordinate that is not a number samples the first column; one past the ends clamps.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        float red;
    };
    // Turning a NaN or an infinite float into an integer is undefined in C++, so the coordinate
    // has to be limited before a column index is made from it.
    for (Case c : {Case{nan, 0.0f}, Case{-inf, 0.0f}, Case{inf, 2.0f}})
        EXPECT_NEAR(Red(even.GetLinearPoint({c.x, 3, 5}, 0, 0, 0)), c.red, 1e-5f) << c.x;
    // The light varies along x only, so bad y and z values must not spoil the result of the good
    // one.
    EXPECT_NEAR(Red(even.GetLinearPoint({6, nan, nan}, 0, 0, 0)), 1.5f, 1e-5f);
}

TEST(LevelIrradiance, NearVolumesBlendAndFarOnesFadeToTheDefault)
{
    vt::LevelIrradianceFile file;
    file.version = 5;
    file.defaultPoint = vt::levelAmbientPoint(1.0f, 0, 0);
    // The gaps are chosen for the queries below: the boxes end at x = 10, 770 and 1070, and the
    // default is a red of 1 that no volume has.
    file.volumes = {Volume(1, 0, 10, 5, {0.0f}), Volume(2, 760, 770, 5, {0.5f}), Volume(3, 1060, 1070, 5, {0.9f})};
    IrradianceManager m;
    ASSERT_TRUE(Load(m, vt::writeLevelIrradianceFile(file)));
    EXPECT_NEAR(Red(m.GetPoint({5, 8.5f, 5})), 0.0f, 1e-6f) << "half a unit above the top is inside";
    // 300 from the first, 450 from the second: 0.4 of the way to the second.
    EXPECT_NEAR(Red(m.GetPoint({310, 5, 5})), 0.4f * 0.5f, 1e-5f);
    // A query reorders the volumes, so an index is good only until the next GetPoint();
    // GetVolume() finds one by its id instead.
    EXPECT_EQ(m.GetVolumeAt(0).GetId(), 1) << "the volume found moves to the front";

    // 450 from the third, 750 from the second: halfway from the third's set 0 to the default.
    EXPECT_NEAR(Red(m.GetPoint({1520, 5, 5})), 0.5f * (0.9f + 1.0f), 1e-5f);
    EXPECT_EQ(m.GetVolumeAt(0).GetId(), 3);
}

TEST(LevelIrradiance, DamagedFilesAreRefusedWhole)
{
    vt::LevelIrradianceFile good;
    good.volumes = {Volume(1, 0, 8, 4, {0.5f})};
    std::vector<unsigned char> const bytes = vt::writeLevelIrradianceFile(good);
    struct Case {
        char const* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", {bytes.begin(), bytes.end() - 1}});
    cases.push_back({"cut in the header", {bytes.begin(), bytes.begin() + 6}});
    // Starts from a fresh copy of the good file, applies one change and writes it out, so a case
    // has a single thing wrong with it.
    auto variant = [&](char const* name, auto change) {
        vt::LevelIrradianceFile f = good;
        change(f);
        cases.push_back({name, vt::writeLevelIrradianceFile(f)});
    };
    variant("wrong magic", [](vt::LevelIrradianceFile& f) { std::memcpy(f.magic, "MIhS", 4); });
    variant("version 1", [](vt::LevelIrradianceFile& f) { f.version = 1; });
    std::vector<unsigned char> negative = bytes;
    // The count is stored little-endian from byte 140, so its top byte is at 143. Setting it to
    // 0xFF turns 1 into 0xFF000001, a negative 32-bit number.
    negative[140 + 3] = 0xFF; // the volume count's top byte
    cases.push_back({"negative count", negative});
    // A positive count that the remaining bytes cannot hold, as the file has data for one volume.
    variant("huge count", [](vt::LevelIrradianceFile& f) { f.count = 0x7FFFFFFF; });
    variant("negative spacing", [](vt::LevelIrradianceFile& f) { f.volumes[0].spacing = -4; });
    // Comparisons with NaN are false, so a test for max < min alone would let this box through.
    variant("not a number", [](vt::LevelIrradianceFile& f) {
        f.volumes[0].max[1] = std::numeric_limits<float>::quiet_NaN();
    });
    variant("inside-out box", [](vt::LevelIrradianceFile& f) { f.volumes[0].min[2] = 20; });
    // 8 / 1e-30 is 8e30 cells, far beyond what an integer count can hold.
    variant("tiny spacing", [](vt::LevelIrradianceFile& f) { f.volumes[0].spacing = 1e-30f; });
    variant("no set", [](vt::LevelIrradianceFile& f) { f.volumes[0].setCount = 0; });
    variant("more sets than bytes", [](vt::LevelIrradianceFile& f) { f.volumes[0].setCount = 1 << 20; });
    // The grid has 3 points along x, 211191088 / 4 + 1 = 52797773 along y and 1 along z. Times the
    // set count that is about 1.7e17 points, and at 28 floats or more a point the size in bytes
    // passes 2^63, so a wrapped product must not look small enough to fit.
    variant("sets times points past 2^63", [](vt::LevelIrradianceFile& f) {
        f.volumes[0].max[1] = 211191088.0f;
        f.volumes[0].max[2] = 0.0f;
        f.volumes[0].setCount = 1082130432;
    });
    // The first volume is complete and the fault shows only in the second, so what was already
    // read has to be given up too.
    variant("second volume short", [](vt::LevelIrradianceFile& f) {
        f.volumes.push_back(f.volumes[0]);
        f.volumes[1].sets[0].points.pop_back();
    });
    // A refused file must leave the manager as it was: no volumes, and the built-in default light
    // unchanged to the last bit.
    for (Case const& c : cases) {
        IrradianceManager m;
        IrradiancePoint const builtIn = m.GetDefaultPoint();
        EXPECT_FALSE(Load(m, c.bytes)) << c.name;
        EXPECT_EQ(m.GetVolumeCount(), 0u) << c.name;
        EXPECT_TRUE(SameBytes(m.GetPoint({4, 4, 4}), builtIn)) << c.name;
    }
}

TEST(IrradiancePoints, AmbientLightIsTheSameFromEveryDirection)
{
    IrradiancePoint p;
    p.FromAmbiantLight({0.3f, 0.3f, 0.3f});
    // The directions are of unit length, the last one slanted: 0.36 + 0.64 = 1.
    for (vector3d<float> n : {vector3d<float>(0, 1, 0), {1, 0, 0}, {0, 0, -1}, {0.6f, 0, 0.8f}}) {
        vector3d<float> c;
        IrradianceShaderHelper::EvalDiffuse(p, n, c);
        EXPECT_NEAR(c.X, 0.3f, 1e-6f);
        EXPECT_NEAR(c.Z, 0.3f, 1e-6f);
    }
}

TEST(IrradiancePoints, DiffuseAlongZTakesTheMirroredLinearTerm)
{
    IrradiancePoint p;
    p.Clear();
    // The coefficients get the distinct values 1 to 9, so using the wrong one changes the result.
    for (int k = 0; k < 9; ++k)
        p.SetCoefficientAllChannel(k, {float(k + 1), 0, 0});
    IrradianceShaderHelper::Parameters c;
    IrradianceShaderHelper::GetParameters(p, c);
    vector3d<float> colour;
    IrradianceShaderHelper::EvalDiffuse(p, {0, 0, 1}, colour);
    // With x = y = 0 only the constant, the linear z and the squared z terms are left. The linear
    // one is subtracted because the shader constants take z mirrored.
    EXPECT_NEAR(colour.X, c.cAr.W - c.cAr.Z + c.cBr.Z, 1e-5f);
    const float sqrtPi = std::sqrt(3.14159265f);
    // Coefficient 3 holds 4, which gives about -1.303; coefficient 8 below holds 9 and gives about
    // 1.229.
    EXPECT_NEAR(c.cAr.X, -std::sqrt(3.0f) / (3 * sqrtPi) * 4, 1e-5f);
    EXPECT_NEAR(c.cC.X, std::sqrt(15.0f) / (16 * sqrtPi) * 9, 1e-5f);
}

TEST(IrradiancePoints, LerpRenormalisesThePeakDirectionButCopiesAtTheEnds)
{
    IrradiancePoint a, b, out;
    a.Clear();
    b.Clear();
    a.SetPeakDirection({1, 0, 0});
    b.SetPeakDirection({0, 1, 0});
    // Halfway the plain blend is (0.5, 0.5, 0), only 0.707 long; scaled back to unit length it
    // becomes (0.707, 0.707, 0).
    out.Lerp(a, b, 0.5f);
    EXPECT_NEAR(out.GetPeakDirection().X, 0.70710678f, 1e-6f);
    EXPECT_NEAR(out.GetPeakDirection().Y, 0.70710678f, 1e-6f);
    b.SetPeakDirection({-1, 0, 0});
    out.Lerp(a, b, 0.5f);
    // The blend has length 0 here, so it must stay zero instead of being divided into NaNs.
    EXPECT_EQ(out.GetPeakDirection(), vector3d<float>(0, 0, 0)) << "opposite directions cancel";
    // Not of unit length on purpose: at a factor of 1 the point is copied, so the 3 survives.
    b.SetPeakDirection({3, 0, 0});
    out.Lerp(a, b, 1.0f);
    EXPECT_TRUE(SameBytes(out, b));
}

} // namespace
