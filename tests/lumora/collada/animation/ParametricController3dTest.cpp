// Three-dimensional blend spaces: the cell grid over the volumes, the clips and weights at
// points (against barycentric coordinates solved here), ties on shared faces, flat volumes,
// and records that do not fit their data.
#include "../file/DatabaseFixture.h"
#include "lumora/collada/animation/CParametricController3d.h"

#include <gtest/gtest.h>

namespace {

using namespace lumora;
using namespace lumora::collada;
using core::vector3df;
using core::vector4df;

// Checks three-dimensional blend spaces against barycentric coordinates solved independently here.
// Det is the scalar triple product, computed in double, and Bary divides such determinants to get
// the four coordinates of a point. The tests add tetrahedra with addVolume, call setup() where the
// cell grid is wanted, and compare what getAnimationWeights returns with the expected clips and
// weights. The last test instead writes malformed controller blocks into database files and builds
// controllers from them.
double Det(const vector3df& a, const vector3df& b, const vector3df& c)
{
    return double(a.X) * (double(b.Y) * c.Z - double(b.Z) * c.Y) - double(a.Y) * (double(b.X) * c.Z - double(b.Z) * c.X) +
           double(a.Z) * (double(b.X) * c.Y - double(b.Y) * c.X);
}

// Cramer's rule on p - v3 = l0 (v0 - v3) + l1 (v1 - v3) + l2 (v2 - v3).
vector4df Bary(const vector3df& p, const vector3df v[4])
{
    const vector3df e0 = v[0] - v[3], e1 = v[1] - v[3], e2 = v[2] - v[3], r = p - v[3];
    // A flat tetrahedron would make this zero and the divisions below meaningless, so v must span
    // a volume.
    const double d = Det(e0, e1, e2);
    // For p = (0.1, 0.2, 0.3) in Unit, d is -1 and the numerator of l0 is -0.4, so l0 = 0.4; l1
    // and l2 come to 0.1 and 0.2, which leaves 0.3 for the last corner.
    const double l0 = Det(r, e1, e2) / d, l1 = Det(e0, r, e2) / d, l2 = Det(e0, e1, r) / d;
    return vector4df(float(l0), float(l1), float(l2), float(1.0 - l0 - l1 - l2));
}

// With the origin first, the coordinates of (x, y, z) are 1 - x - y - z, x, y and z in that order.
const vector3df Unit[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(Controller3d, ASingleTetrahedronGetsTwoCellsPerAxis)
{
    CParametricController3d c;
    EXPECT_EQ(c.getType(), EPCT_3D);
    const int animations[4] = {0, 1, 2, 3}, clips[4] = {0, 0, 0, 0};
    c.addVolume(animations, clips, Unit, VolumeDefaultWeights);
    c.setup();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(c.getGrid().getCellCount(axis), 2);
    EXPECT_EQ(c.getGrid().getCellSize(), vector3df(0.5f, 0.5f, 0.5f));
    struct Case {
        vector3df Point;
        int Count;
    };
    // The cells include their minimum but not their maximum. So (0, 0, 0) answers 4 and (1, 0, 0)
    // answers 0, although both are corners of the tetrahedron. The point at 0.9 has a coordinate
    // sum of 2.7, beyond the slanted face where the sum is 1.
    const Case cases[] = {
        {{0.25f, 0.25f, 0.25f}, 4}, {{0.9f, 0.9f, 0.9f}, 0}, // in the box, in no volume
        {{1.0f, 0.0f, 0.0f}, 0},                             // on the maximum face: outside the cells
        {{-0.01f, 0.1f, 0.1f}, 0},                           // below the minimum
        {{0.1f, 0.2f, 0.3f}, 4},   {{0.0f, 0.0f, 0.0f}, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Point.X << ", " << k.Point.Y << ", " << k.Point.Z);
        // The -7 entries are markers: a query without an answer must return 0 and leave the
        // caller's array as it was.
        SAnimationWeight out[4] = {{-7, -7, -7.0f}, {-7, -7, -7.0f}, {-7, -7, -7.0f}, {-7, -7, -7.0f}};
        ASSERT_EQ(c.getAnimationWeights(k.Point, out), k.Count);
        if (k.Count == 0) {
            EXPECT_EQ(out[0].Animation, -7) << "left untouched";
            continue;
        }
        const vector4df b = Bary(k.Point, Unit);
        // At the default weights a vertex gives its full weight to its own clip, so the expected
        // weights are the coordinates themselves.
        const float want[4] = {b.X, b.Y, b.Z, b.W};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i].Animation, i);
            EXPECT_NEAR(out[i].Weight, want[i], 1e-5f);
        }
    }
}

// A unit cube cut into five tetrahedra, each with its own clips and mixed vertex weights;
// points everywhere in it, with and without cells.
TEST(Controller3d, WeightsAreTheVertexBlendsMixedByBarycentricCoordinates)
{
    // Corner i sits at x + 2y + 4z = i, for example corner 5 at (1, 0, 1).
    const vector3df c[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // The first four tetrahedra cut off corners 0, 3, 5 and 6; the last is the middle piece
    // between them.
    const int tets[5][4] = {{0, 1, 2, 4}, {1, 2, 3, 7}, {1, 4, 5, 7}, {2, 4, 6, 7}, {1, 2, 4, 7}};
    // Row i holds the shares of vertex i in the volume's four clips. The rows sum to 1, so a blend
    // of them does too.
    const vector4df mixed[4] = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.25f, 0.75f}, {0, 0, 0, 1}};
    const vector3df points[] = {{0.1f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.2f}, {0.8f, 0.1f, 0.7f}, {0.2f, 0.8f, 0.9f},
                                {0.5f, 0.5f, 0.5f}, {0.3f, 0.6f, 0.2f}, {0.95f, 0.05f, 0.9f}, {0.4f, 0.4f, 0.9f},
                                {0.99f, 0.99f, 0.99f}, {1.5f, 0.5f, 0.5f}};
    for (bool cells : {false, true}) {
        CParametricController3d ctl;
        for (int t = 0; t < 5; ++t) {
            // Numbering by ten lets an answer identify both volume and slot: animation 23 is slot
            // 3 of volume 2.
            const int animations[4] = {10 * t, 10 * t + 1, 10 * t + 2, 10 * t + 3}, clips[4] = {t, t, t, t};
            const vector3df v[4] = {c[tets[t][0]], c[tets[t][1]], c[tets[t][2]], c[tets[t][3]]};
            ctl.addVolume(animations, clips, v, t % 2 ? mixed : VolumeDefaultWeights);
        }
        if (cells)
            ctl.setup();
        EXPECT_EQ(ctl.getGrid().hasCells(), cells);
        for (const vector3df& p : points) {
            SCOPED_TRACE(testing::Message() << "cells " << cells << " at " << p.X << ", " << p.Y << ", " << p.Z);
            int want = -1;
            vector4df b;
            for (int t = 0; t < 5 && want < 0; ++t) {
                const vector3df v[4] = {c[tets[t][0]], c[tets[t][1]], c[tets[t][2]], c[tets[t][3]]};
                b = Bary(p, v);
                // The small negative tolerance keeps a point on a face from being lost to
                // rounding. Taking the first match gives ties to the lower volume, the same rule
                // the controller follows.
                if (b.X >= -1e-6f && b.Y >= -1e-6f && b.Z >= -1e-6f && b.W >= -1e-6f)
                    want = t;
            }
            SAnimationWeight out[4];
            const int n = ctl.getAnimationWeights(p, out);
            if (want < 0) {
                EXPECT_EQ(n, 0);
                continue;
            }
            ASSERT_EQ(n, 4);
            const vector4df* W = want % 2 ? mixed : VolumeDefaultWeights;
            // Slot k collects component k of the four rows. With mixed weights and coordinates of
            // 0.25 each, the slots get 0.125, 0.375, 0.0625 and 0.4375.
            const vector4df mix = W[0] * b.X + W[1] * b.Y + W[2] * b.Z + W[3] * b.W;
            const float m[4] = {mix.X, mix.Y, mix.Z, mix.W};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(out[k].Animation, 10 * want + k);
                EXPECT_EQ(out[k].Clip, want);
                EXPECT_NEAR(out[k].Weight, m[k], 1e-4f);
            }
        }
    }
}

TEST(Controller3d, APointOnASharedFaceGoesToTheLowerVolume)
{
    CParametricController3d ctl;
    const vector3df a[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const vector3df b[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}; // shares the face x + y + z = 1
    const int clips[4] = {0, 0, 0, 0}, first[4] = {1, 1, 1, 1}, second[4] = {2, 2, 2, 2};
    ctl.addVolume(first, clips, a, VolumeDefaultWeights);
    ctl.addVolume(second, clips, b, VolumeDefaultWeights);
    SAnimationWeight out[4];
    // The coordinates sum to 1, so this point lies on the shared face. The tie is tested here
    // without cells and again after setup().
    ASSERT_EQ(ctl.getAnimationWeights(vector3df(0.25f, 0.25f, 0.5f), out), 4);
    EXPECT_EQ(out[0].Animation, 1);
    ctl.setup();
    ASSERT_EQ(ctl.getAnimationWeights(vector3df(0.5f, 0.25f, 0.25f), out), 4);
    EXPECT_EQ(out[0].Animation, 1);
    // The sum is 1.5, past the shared face, which shows that the second volume can be reached
    // through the cells too.
    ASSERT_EQ(ctl.getAnimationWeights(vector3df(0.5f, 0.5f, 0.5f), out), 4);
    EXPECT_EQ(out[0].Animation, 2);
}

TEST(Controller3d, FlatVolumesGetNoCellsAndNoAnswer)
{
    lsdbtest::LogCapture log;
    CParametricController3d ctl;
    // The four points lie in the plane z = 0, so the box has no depth to divide into cells.
    const vector3df flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const int clips[4] = {0, 0, 0, 0};
    ctl.addVolume(clips, clips, flat, VolumeDefaultWeights);
    ctl.setup();
    EXPECT_FALSE(ctl.getGrid().hasCells());
    EXPECT_TRUE(log->has(ELL_WARNING, "no cells"));
    SAnimationWeight out[4];
    // The point lies within the square's outline, but a volume of zero size has no barycentric
    // coordinates to answer with.
    EXPECT_EQ(ctl.getAnimationWeights(vector3df(0.2f, 0.2f, 0.0f), out), 0);
}

class Controller3dRecordTest : public lsdbtest::CacheTest {};

TEST_F(Controller3dRecordTest, RecordsThatDoNotFitGiveAnEmptyBlendSpace)
{
    auto words = [](std::initializer_list<std::uint32_t> w) {
        std::string out;
        for (std::uint32_t v : w)
            out.append(reinterpret_cast<const char*>(&v), 4);
        return out;
    };
    // Thirteen words of grid: three cell counts, six bounds, the volume count, then the reference
    // to the volumes and two further words. Two words for the quads go in front of it.
    const std::string grid1 = words({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* Name;
        std::string Block;
    };
    // The blocks differ in what does not fit: a reference far past the data, zero cells, 1000 *
    // 1000 * 1000 cells, or 3 words where 15 are needed.
    const Case cases[] = {
        {"no block", ""},
        {"quads outside the file", words({2, 0x7ffffff0u}) + grid1},
        {"a grid without cells", words({0, 0}) + words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"cell counts too large", words({0, 0}) + words({1000, 1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"volumes outside the file", words({0, 0}) + words({1, 1, 1, 0, 0, 0, 0, 0, 0, 5, 0x7ffffff0u, 0, 0})},
        {"a short block", words({0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        vntools::lsdb::Database d;
        vntools::lsdb::ParametricSet set;
        set.Id = "reach";
        set.Controllers.push_back({"ctl3", 1, {}, c.Block});
        d.ParametricSets.push_back(set);
        const std::string name = std::string("v") + std::to_string(&c - cases) + ".lsdb";
        Write(name, d);
        CColladaDatabase db(name.c_str());
        // The database itself still loads; the block is judged when the controller is built from
        // it.
        ASSERT_TRUE(db.isLoaded());
        auto controllers = db.get(db.getParametricAnimationSet(0)->Controllers);
        ASSERT_EQ(controllers.size(), 1u);
        const SAnimationClipID ids[1] = {{0, 0}};
        // Clearing after the load means that an error found below was logged by the controller's
        // constructor.
        Log->Lines.clear();
        CParametricController3d ctl(db, controllers[0], ids, 1);
        EXPECT_FALSE(Log->at(ELL_ERROR).empty());
        // The id survives although the block is rejected, so an empty blend space can still be
        // identified.
        EXPECT_STREQ(ctl.getId(), "ctl3");
        EXPECT_EQ(ctl.getType(), EPCT_3D);
        EXPECT_TRUE(ctl.getParams().empty());
        SAnimationWeight out[4];
        EXPECT_EQ(ctl.getAnimationWeights(vector3df(0, 0, 0), out), 0);
    }
}

} // namespace
