// Level-of-detail selectors: level choice with hysteresis, the checked constructors, the stored
// form, and the projected-area outline table against a brute-force convex hull.
#include "lumora/io/IWriteFile.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/lod/CProjectionBasedLODSelector.h"
#include "lumora/scene/lod/CRangedBasedLODSelector.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::scene;

namespace {

using CameraPtr = boost::intrusive_ptr<CCameraSceneNode>;

// The matrices are computed last because they depend on the position and the up vector; the
// projected area is calculated from them.
CameraPtr makeCamera(const core::vector3df& position, const core::vector3df& target,
                     const core::vector3df& up = {0.0f, 1.0f, 0.0f})
{
    CameraPtr camera(new CCameraSceneNode(-1, position, target, false));
    camera->setUpVector(up);
    camera->updateAbsolutePosition(false);
    camera->recalculateMatrices();
    return camera;
}

// Collects written bytes in memory. Seeking is refused and the position is the byte count, so the
// content is exactly what was written, in order.
class MemoryWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* b = static_cast<const unsigned char*>(buffer);
        Bytes.insert(Bytes.end(), b, b + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "memory"; }
    const char* getFullPath() const override { return "memory"; }
    std::vector<unsigned char> Bytes;
};

// Half size 1 around the origin, so each side is 2 long and the faces lie at -1 and 1.
const core::aabbox3df UnitBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

struct RangeCase {
    const char* Name;
    float Distance;
    std::uint32_t Current;
    std::uint32_t Expected;
};

class RangedSelection : public testing::TestWithParam<RangeCase> {};

TEST_P(RangedSelection, HysteresisOnlyTowardsFinerLevels)
{
    const RangeCase& c = GetParam();
    const float thresholds[] = {10.0f, 20.0f};
    const float hysteresis[] = {1.0f, 1.0f};
    boost::intrusive_ptr<CRangedBasedLODSelector> selector(new CRangedBasedLODSelector(thresholds, hysteresis, 2));
    // The eye on the x axis, c.Distance from the box's face at x = 1.
    CameraPtr camera = makeCamera({1.0f + c.Distance, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(selector->selectLOD(camera, UnitBox, c.Current), c.Expected);
}

// Going finer needs a distance below threshold minus margin; otherwise the plain threshold
// applies. At 9.5, level 1 is kept because 9.5 is not below 10 - 1 = 9, while level 0 is kept
// because 9.5 is below 10. A first choice, ~0u, counts as coming from the coarsest side: 19.5 is
// not below 20 - 1 = 19, so the answer is 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RangedSelection,
    testing::Values(RangeCase{"near_from_coarsest", 5.0f, 2, 0}, RangeCase{"inside_margin_from_1", 9.5f, 1, 1},
                    RangeCase{"inside_margin_from_0", 9.5f, 0, 0}, RangeCase{"far", 25.0f, 0, 2},
                    RangeCase{"far_first_choice", 25.0f, ~0u, 2}, RangeCase{"margin_first_choice", 19.5f, ~0u, 2},
                    RangeCase{"mid", 15.0f, 2, 1}, RangeCase{"mid_from_finer", 15.0f, 0, 1}),
    [](const testing::TestParamInfo<RangeCase>& i) { return vntest::CaseName(i.param.Name); });

TEST(RangedSelector, InsideTheBoxAndWithoutCamera)
{
    const float thresholds[] = {10.0f, 20.0f};
    const float hysteresis[] = {1.0f, 1.0f};
    CRangedBasedLODSelector selector(thresholds, hysteresis, 2);
    CameraPtr inside = makeCamera({0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(selector.selectLOD(inside, UnitBox, ~0u), 0u) << "distance 0 is below any positive threshold";
    EXPECT_EQ(selector.selectLOD(nullptr, UnitBox, 0), 2u) << "no camera: infinitely far";
    // One more level than thresholds; the last one has no upper limit.
    EXPECT_EQ(selector.getLODCount(), 3u);
    EXPECT_EQ(selector.getType(), 0x676E6172u);
    // Negative start values show whether both outputs are written.
    float nearD = -1.0f;
    float farD = -1.0f;
    // The range runs from the previous threshold, or 0 for the first level, to the level's own
    // one; the margins are not part of it.
    selector.getRange(0, nearD, farD);
    EXPECT_EQ(nearD, 0.0f);
    EXPECT_EQ(farD, 10.0f);
    selector.getRange(1, nearD, farD);
    EXPECT_EQ(nearD, 10.0f);
    EXPECT_EQ(farD, 20.0f);
}

struct CheckCase {
    const char* Name;
    std::vector<float> Thresholds;
    std::vector<float> Hysteresis;
    std::uint32_t RangedLevels;
    std::uint32_t ProjectionLevels;
};

class CheckedConstructor : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckedConstructor, KeepsOnlyValidArrays)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(CRangedBasedLODSelector(c.Thresholds, c.Hysteresis).getLODCount(), c.RangedLevels);
    EXPECT_EQ(CProjectionBasedLODSelector(c.Thresholds, c.Hysteresis).getLODCount(), c.ProjectionLevels);
}

// Arrays that are refused leave the selector with no thresholds, hence one level. The two classes
// differ in their rules: the range selector refuses a threshold of 0 and one equal to its margin,
// such as 20 with 20, where no distance could ever be below the difference. The projection
// selector takes both, but refuses an area of 4294967296. Arrays of different length and values
// that are not numbers are refused by both.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckedConstructor,
    testing::Values(CheckCase{"valid", {10.0f, 20.0f}, {1.0f, 1.0f}, 3, 3},
                    CheckCase{"zero_threshold", {0.0f, 20.0f}, {-1.0f, 1.0f}, 1, 3},
                    CheckCase{"threshold_equals_hysteresis", {10.0f, 20.0f}, {1.0f, 20.0f}, 1, 3},
                    CheckCase{"size_mismatch", {10.0f, 20.0f}, {1.0f}, 1, 1},
                    CheckCase{"area_at_limit", {4294967296.0f}, {0.0f}, 2, 1},
                    CheckCase{"not_a_number", {std::nanf("")}, {0.0f}, 1, 1},
                    CheckCase{"empty", {}, {}, 1, 1}),
    [](const testing::TestParamInfo<CheckCase>& i) { return vntest::CaseName(i.param.Name); });

TEST(LODSelector, SerializeWritesRawFloatsWithoutHeader)
{
    const float thresholds[] = {1.0f, 2.0f, 3.0f};
    const float hysteresis[] = {0.5f, -0.25f, 0.0f};
    MemoryWriteFile file;
    CRangedBasedLODSelector(thresholds, hysteresis, 3).serialize(&file);
    // Three thresholds, then three margins, 4 bytes each. No count is stored, so a reader has to
    // know it from elsewhere.
    ASSERT_EQ(file.Bytes.size(), 24u);
    // 1.0f is 0x3F800000, stored little-endian; -0.25f is 0xBE800000.
    EXPECT_EQ(file.Bytes[0], 0x00);
    EXPECT_EQ(file.Bytes[3], 0x3F);
    // Float 4 is the second margin, -0.25f; byte 3 of it is the highest, with the sign bit.
    EXPECT_EQ(file.Bytes[4 * 4 + 3], 0xBE);
    EXPECT_EQ(file.Bytes[4 * 4 + 2], 0x80);
    MemoryWriteFile projection;
    CProjectionBasedLODSelector(thresholds, hysteresis, 3).serialize(&projection);
    // Both selector types share one stored form, so the bytes do not tell which of them wrote it.
    EXPECT_EQ(projection.Bytes, file.Bytes);
    // A null file must be tolerated.
    CProjectionBasedLODSelector(thresholds, hysteresis, 3).serialize(nullptr);
}

// A projection selector whose area is given directly: the camera is placed so that the box covers
// a known area, found by searching the distance.
float areaAt(float distance)
{
    // On the z axis, so that distance is measured from the box face at z = -1.
    CameraPtr camera = makeCamera({0.0f, 0.0f, -1.0f - distance}, {0.0f, 0.0f, 0.0f});
    return CProjectionBasedLODSelector::calcProjectionArea(*camera, UnitBox);
}

// Bisection, relying on the area shrinking as the camera moves away: a result that is still too
// large moves the near end outwards. A hundred halvings are more than float precision can use. An
// area that no distance between 0.01 and 10000 gives would end at one of those limits, which the
// caller's check of the area detects.
float distanceForArea(float area)
{
    float lo = 0.01f;
    float hi = 10000.0f;
    for (int i = 0; i < 100; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (areaAt(mid) > area)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5f * (lo + hi);
}

struct ProjectionCase {
    const char* Name;
    float Area;
    std::uint32_t Current;
    std::uint32_t Expected;
};

class ProjectionSelection : public testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionSelection, LevelFromArea)
{
    const ProjectionCase& c = GetParam();
    const float thresholds[] = {0.5f, 0.1f};
    const float hysteresis[] = {0.0f, 0.05f};
    CProjectionBasedLODSelector selector(thresholds, hysteresis, 2);
    CameraPtr camera = makeCamera({0.0f, 0.0f, -1.0f - distanceForArea(c.Area)}, {0.0f, 0.0f, 0.0f});
    // Confirms that the search has really met the wanted area before the level is judged.
    ASSERT_NEAR(CProjectionBasedLODSelector::calcProjectionArea(*camera, UnitBox), c.Area, 1e-3f);
    EXPECT_EQ(selector.selectLOD(camera, UnitBox, c.Current), c.Expected);
}

// A larger area means a finer level, so thresholds fall and the margin is added instead of
// subtracted. Coming from level 2, level 1 needs more than 0.1 + 0.05 = 0.15, so 0.12 stays at 2
// while 0.3 moves to 1. Coming from level 0, the plain 0.1 applies and 0.12 gives 1. A first
// choice behaves like coming from the coarsest level.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectionSelection,
    testing::Values(ProjectionCase{"mid_area", 0.3f, 2, 1}, ProjectionCase{"small_area", 0.05f, 2, 2},
                    ProjectionCase{"large_area", 0.8f, 2, 0},
                    ProjectionCase{"inside_margin_from_coarser", 0.12f, 2, 2},
                    ProjectionCase{"inside_margin_from_finer", 0.12f, 0, 1},
                    ProjectionCase{"inside_margin_first_choice", 0.12f, ~0u, 2}),
    [](const testing::TestParamInfo<ProjectionCase>& i) { return vntest::CaseName(i.param.Name); });

TEST(ProjectionSelector, WithoutCameraOrFromInsideTheCoarsestLevel)
{
    const float thresholds[] = {0.5f, 0.1f};
    const float hysteresis[] = {0.0f, 0.0f};
    CProjectionBasedLODSelector selector(thresholds, hysteresis, 2);
    EXPECT_EQ(selector.selectLOD(nullptr, UnitBox, 2), 2u);
    CameraPtr inside = makeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // From inside the box there is no outline, and -1 stands for that.
    EXPECT_EQ(CProjectionBasedLODSelector::calcProjectionArea(*inside, UnitBox), -1.0f);
    // The value -1 is below both thresholds, so the coarsest level results. The range selector
    // does the opposite and answers 0 from inside.
    EXPECT_EQ(selector.selectLOD(inside, UnitBox, ~0u), 2u);
    CProjectionBasedLODSelector empty(std::vector<float>{}, std::vector<float>{});
    // Without thresholds, the single level 0 is also the coarsest.
    EXPECT_EQ(empty.selectLOD(inside, UnitBox, ~0u), 0u);
    EXPECT_EQ(selector.getType(), 0x6A6F7270u);
    float lower = 0.0f;
    float upper = 0.0f;
    selector.getProjectionArea(0, lower, upper);
    EXPECT_EQ(lower, 0.5f);
    // The finest level has no threshold above it, so its upper bound is the same limit that the
    // checked constructor refuses as a threshold.
    EXPECT_EQ(upper, 4294967296.0f);
    selector.getProjectionArea(1, lower, upper);
    EXPECT_EQ(lower, 0.1f);
    EXPECT_EQ(upper, 0.5f);
}

// Area of the convex hull of points (monotone chain).
float hullArea(std::vector<std::pair<float, float>> p)
{
    // The chain needs the points ordered by x and then by y, and the repeated point at the end
    // depends on this order too.
    std::sort(p.begin(), p.end());
    std::vector<std::pair<float, float>> h(2 * p.size());
    // Positive when the path o, a, b turns left, zero when the three points lie on one line.
    const auto cross = [](const std::pair<float, float>& o, const std::pair<float, float>& a,
                          const std::pair<float, float>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Dropping the middle point at zero as well removes points on an edge, so just true
        // corners remain, in counter-clockwise order.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // Builds the upper half on the way back. The bound t keeps this pass from removing corners of
    // the finished lower half. The index is unsigned, so the loop stops at 1 and reads i - 1.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The second pass ends on the starting point again, and the repeat is cut off.
    h.resize(k - 1);
    float area = 0.0f;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto& a = h[i];
        const auto& b = h[(i + 1) % h.size()];
        // Sums the cross products of neighbouring corners, which gives twice the area. For the
        // unit square the terms are 0, 1, 1 and 0, so the result is 0.5 * 2 = 1. The
        // counter-clockwise order makes it positive.
        area += a.first * b.second - b.first * a.second;
    }
    return 0.5f * area;
}

TEST(ProjectionSelector, OutlineAreaMatchesConvexHullFromAll26Regions)
{
    // Different extents on each axis and a centre away from the origin, so that swapped corners or
    // axes change the area.
    const core::aabbox3df box(-1.0f, -2.0f, -0.5f, 1.5f, 1.0f, 0.5f);
    int regions = 0;
    for (int ix = -1; ix <= 1; ++ix) {
        for (int iy = -1; iy <= 1; ++iy) {
            for (int iz = -1; iz <= 1; ++iz) {
                // The middle of the 3 x 3 x 3 positions lies inside the box and has no outline.
                if (ix == 0 && iy == 0 && iz == 0)
                    continue;
                ++regions;
                // A step of 6 clears the box on that axis, and a step of 0 stays within its
                // extent. The small offsets avoid views that are exactly symmetrical.
                const core::vector3df eye(ix * 6.0f + 0.1f, iy * 6.0f - 0.2f, iz * 6.0f + 0.05f);
                const core::vector3df target = box.getCenter();
                // Directly above or below, the view runs almost along y, so y cannot serve as the
                // up vector and z takes its place.
                const bool vertical = ix == 0 && iz == 0;
                CameraPtr camera = makeCamera(eye, target, vertical ? core::vector3df(0, 0, 1) : core::vector3df(0, 1, 0));
                const std::uint8_t* corners = nullptr;
                const std::uint32_t code = CProjectionBasedLODSelector::getRegionCode(eye, box);
                ASSERT_NE(CProjectionBasedLODSelector::getOutline(code, corners), 0u) << "region " << code;
                std::vector<std::pair<float, float>> points;
                // Projects the eight corners without using the outline. The hull does not depend
                // on their order, so this is an independent answer to compare with.
                for (std::uint32_t c = 0; c < 8; ++c) {
                    const core::vector3df corner = CProjectionBasedLODSelector::getCorner(box, c);
                    core::vector4d<float> v(corner.X, corner.Y, corner.Z, 1.0f);
                    camera->getViewMatrix().transformVect(v);
                    camera->getProjectionMatrix().transformVect(v);
                    // Dividing by W gives the screen position after perspective, the units in
                    // which the projected area is measured.
                    points.emplace_back(v.X / v.W, v.Y / v.W);
                }
                const float expected = hullArea(points);
                const float actual = CProjectionBasedLODSelector::calcProjectionArea(*camera, box);
                // Compares magnitudes, since the sign follows the direction in which the outline
                // runs. The tolerance is absolute up to an area of 1 and grows with the area
                // beyond that.
                EXPECT_NEAR(std::fabs(actual), expected, 1e-4f * std::max(1.0f, expected)) << "region " << code;
                EXPECT_GT(expected, 0.0f);
            }
        }
    }
    EXPECT_EQ(regions, 26);
    // Every code that is not one of the 26 regions has no outline.
    int outlined = 0;
    for (std::uint32_t code = 0; code < 64; ++code) {
        const std::uint8_t* corners = nullptr;
        outlined += CProjectionBasedLODSelector::getOutline(code, corners) != 0 ? 1 : 0;
    }
    // The other 38 of the 64 codes must give 0, including the code for a point inside the box.
    EXPECT_EQ(outlined, 26);
}

} // namespace
