// The terrain: fields loaded from generated grey-scale height maps (patch counts, level caps,
// 16- or 32-bit indices, mirrored columns, smoothing, normals), height interpolation, the
// distance thresholds and the level of each patch by distance, the change limits, stitched
// borders between patches of different detail, the per-frame index list, attributes, copies
// and refused input.
#include "lumora/scene/special/DrawnNodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/terrain/CTerrainSceneNode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace drawntest;
using lumora::video::SVertexStream;

namespace {

// Loads terrains from small generated images and compares their vertices, indices and patch levels
// with values worked out in the tests. A terrain keeps two vertex sets: the loaded field in its
// own space, and a drawn copy that takes transformations and texture scales. Registering the node
// with a camera runs the level pass, which picks a detail level for each patch by squared
// distance, and then the index pass, which writes the visible patches' triangles. Vertices are
// numbered row by row, x * size + z, and much of the index arithmetic here depends on that.
constexpr std::uint32_t TexturedMask = (1u << video::EVA_TEXCOORD0) | (1u << video::EVA_TEXCOORD1) |
                                       (1u << video::EVA_NORMAL) | (1u << video::EVA_COLOR0);

class Terrain : public ::testing::Test, public SceneFixture {
protected:
    // The terrain is attached to the root, and nothing is loaded yet. With 17-vertex patches a
    // patch has 16 cells a side, so level k leaves 16 >> k of them.
    boost::intrusive_ptr<CTerrainSceneNode> make(int maxLOD = 4, E_TERRAIN_PATCH_SIZE patch = ETPS_17,
                                                 std::uint32_t mask = TexturedMask)
    {
        boost::intrusive_ptr<CTerrainSceneNode> t(new CTerrainSceneNode(nullptr, -1, mask, maxLOD, patch));
        Manager->getRootSceneNode()->addChild(t);
        return t;
    }
    // The image is square and is served from memory as "field.tga", the name that the file name
    // checks expect. The colour given here becomes the vertex colour.
    static bool load(CTerrainSceneNode& t, int size, const std::function<int(int, int)>& grey, int smooth = 0)
    {
        return t.loadHeightMap(memoryFile(greyTga(size, size, grey), "field.tga"), video::SColor(255, 1, 2, 3), smooth);
    }
    // Copies a whole vertex attribute out of a buffer. T has to match the stream's element type,
    // as the mapped memory is read as T.
    template <class T>
    static std::vector<T> read(const CMeshBuffer& buffer, video::E_VERTEX_ATTRIBUTE attribute)
    {
        const SVertexStream* s = buffer.getVertexStreams()->getStream(attribute);
        SVertexStream::SMapBuffer<const T> map(*s, video::EBRMA_READ);
        std::vector<T> out;
        for (std::uint32_t i = 0; i < buffer.getVertexStreams()->getVertexCount(); ++i)
            out.push_back(map[i]);
        return out;
    }
    // The field as loaded, which transformations must leave alone.
    static std::vector<core::vector3df> loaded(const CTerrainSceneNode& t)
    {
        return read<core::vector3df>(*t.getMesh()->getMeshBuffer(0), video::EVA_POSITION);
    }
    // The copy that is drawn, in world space.
    static std::vector<core::vector3df> drawn(const CTerrainSceneNode& t)
    {
        return read<core::vector3df>(*t.getRenderBuffer(), video::EVA_POSITION);
    }
};

// One image size and patch size with the expected layout. Patches share their border vertices, so
// the count per side is (size - 1) / (patch - 1): 256 / 16 = 16 for 257, and 8 / 16 = 0 for a
// field smaller than its patch.
struct FieldCase {
    const char* name;
    int size;
    E_TERRAIN_PATCH_SIZE patch;
    int maxLOD;
    int patchCount;
    // A patch of 16 cells can be halved four times, so a wish for 17 levels becomes 4; 64 cells
    // allow 6. A wish below the cap is kept, as with 2 levels for a patch of 8 cells.
    int cappedLOD;
    // The width follows the vertex count: 257 * 257 = 66049 is too many for 16 bits, while 129 *
    // 129 = 16641 fits.
    video::E_INDEX_TYPE indexType;
};

class TerrainField : public Terrain, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(TerrainField, PatchCountLevelCapAndIndexWidth)
{
    const FieldCase& c = GetParam();
    boost::intrusive_ptr<CTerrainSceneNode> t = make(c.maxLOD, c.patch);
    ASSERT_TRUE(load(*t, c.size, [](int x, int z) { return (x + z) % 7; }));
    const STerrainData& d = t->getTerrainData();
    EXPECT_EQ(d.Size, c.size);
    EXPECT_EQ(d.PatchCount, c.patchCount);
    EXPECT_EQ(d.Patches.size(), std::size_t(c.patchCount * c.patchCount));
    EXPECT_EQ(d.MaxLOD, c.cappedLOD);
    EXPECT_EQ(d.LODDistanceThreshold.size(), std::size_t(c.cappedLOD));
    const video::CPrimitiveStream& p = t->getRenderBuffer()->getPrimitiveStream();
    EXPECT_EQ(p.IndexType, c.indexType);
    const std::uint32_t step = c.patch - 1;
    // Room for every patch at full detail, six indices a cell: size 129 gives 64 * 16 * 16 * 6 =
    // 98304. The frame's own count can then drop without a new buffer.
    EXPECT_EQ(p.IndexCount, std::uint32_t(c.patchCount * c.patchCount) * step * step * 6u);
    EXPECT_EQ(p.IndexBuffer->getSize(), p.IndexCount * (c.indexType == video::EIT_32BIT ? 4u : 2u));
    EXPECT_EQ(p.VertexEnd, std::uint32_t(c.size * c.size));
    EXPECT_EQ(t->getRenderBuffer()->getVertexStreams()->getVertexCount(), std::uint32_t(c.size * c.size));
    EXPECT_EQ(t->getHeightMapFileName(), "field.tga");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TerrainField,
    ::testing::Values(FieldCase{"field257Patch17CapsLevelsAt4", 257, ETPS_17, 17, 16, 4, video::EIT_32BIT},
                      FieldCase{"field129Has16BitIndices", 129, ETPS_17, 17, 8, 4, video::EIT_16BIT},
                      FieldCase{"field33Patch9KeepsSmallerLevel", 33, ETPS_9, 2, 4, 2, video::EIT_16BIT},
                      FieldCase{"field65OnePatch65", 65, ETPS_65, 10, 1, 6, video::EIT_16BIT},
                      FieldCase{"fieldSmallerThanAPatchHasNone", 9, ETPS_17, 4, 0, 4, video::EIT_16BIT}),
    ByName());

TEST_F(Terrain, HeightsAreLuminanceWithColumnsMirrored)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    // Distinct heights: column c, row r of the image has grey 3c + 5r (at most 3*16 + 5*16).
    ASSERT_TRUE(load(*t, 17, [](int c, int r) { return 3 * c + 5 * r; }));
    const std::vector<core::vector3df> p = loaded(*t);
    ASSERT_EQ(p.size(), 17u * 17u);
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z) {
            // x picks the row of 17 vertices and z the place within it.
            const core::vector3df& v = p[std::size_t(x) * 17 + z];
            EXPECT_EQ(v.X, float(x));
            EXPECT_EQ(v.Z, float(z));
            // The first vertex row reads the last image column.
            EXPECT_NEAR(v.Y, 3.0f * (16 - x) + 5.0f * z, 1e-3f) << x << "," << z;
        }
    const std::vector<core::vector2df> uv = read<core::vector2df>(*t->getMesh()->getMeshBuffer(0), video::EVA_TEXCOORD0);
    // The first coordinate falls with x because the columns are mirrored, and the second grows
    // with z: vertex (0, 0) has (1, 0) and the last vertex has (0, 1).
    EXPECT_EQ(uv[0], core::vector2df(1.0f, 0.0f));
    EXPECT_EQ(uv[16 * 17 + 16], core::vector2df(0.0f, 1.0f));
    const std::vector<video::SColor> colours =
        read<video::SColor>(*t->getMesh()->getMeshBuffer(0), video::EVA_COLOR0);
    EXPECT_EQ(colours[100], video::SColor(255, 1, 2, 3));
    // The drawn copy is the loaded field in world space (no transformation yet).
    const std::vector<core::vector3df> world = drawn(*t);
    for (std::size_t i = 0; i < p.size(); ++i)
        ASSERT_LT(world[i].getDistanceFrom(p[i]), 1e-4f) << i;
    // The top is the brightest grey, 3 * 16 + 5 * 16 = 128.
    EXPECT_EQ(t->getBoundingBox(), core::aabbox3df(0, 0, 0, 16, 128, 16));
}

// Repeats the smoothing by hand on the raw heights and compares. The result depends on the
// visiting order, because each average already uses the new values of the two neighbours visited
// before it.
TEST_F(Terrain, SmoothingAveragesInPlaceAndNeverMovesTheBorder)
{
    auto grey = [](int c, int r) { return (c * 37 + r * 91) % 200; };
    boost::intrusive_ptr<CTerrainSceneNode> plain = make();
    ASSERT_TRUE(load(*plain, 17, grey, 0));
    std::vector<core::vector3df> expected = loaded(*plain);
    // Two runs, to match the smoothing argument of 2 passed to load below.
    for (int run = 0; run < 2; ++run)
        for (int x = 1; x < 16; ++x)
            for (int z = 1; z < 16; ++z) {
                const int i = x * 17 + z;
                // i - 1 and i + 1 are the neighbours along z, i - 17 and i + 17 those along x.
                // Starting at 1 and stopping at 15 keeps all four inside the field.
                expected[i].Y = 0.25f * (expected[i - 1].Y + expected[i + 1].Y + expected[i - 17].Y + expected[i + 17].Y);
            }
    boost::intrusive_ptr<CTerrainSceneNode> smooth = make();
    ASSERT_TRUE(load(*smooth, 17, grey, 2));
    const std::vector<core::vector3df> got = loaded(*smooth);
    const std::vector<core::vector3df> raw = loaded(*plain);
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z) {
            const std::size_t i = std::size_t(x) * 17 + z;
            EXPECT_NEAR(got[i].Y, expected[i].Y, 1e-3f) << x << "," << z;
            if (x == 0 || z == 0 || x == 16 || z == 16) {
                // Border heights must be exactly equal, not just near, since no arithmetic may
                // touch them.
                EXPECT_EQ(got[i].Y, raw[i].Y) << "border " << x << "," << z;
            }
        }
}

TEST_F(Terrain, NormalsPointUpOnFlatAndSlopedGround)
{
    boost::intrusive_ptr<CTerrainSceneNode> flat = make();
    ASSERT_TRUE(load(*flat, 17, [](int, int) { return 40; }));
    for (const core::vector3df& n : read<core::vector3df>(*flat->getMesh()->getMeshBuffer(0), video::EVA_NORMAL))
        ASSERT_EQ(n, core::vector3df(0, 1, 0));

    // Height rises by 2 per vertex row: x grows as the image column falls.
    boost::intrusive_ptr<CTerrainSceneNode> slope = make();
    ASSERT_TRUE(load(*slope, 17, [](int c, int) { return 2 * (16 - c); }));
    // The height is 2x, so the normal points along (-2, 1, 0), whose length is the square root of
    // 5. It has to hold at the edge vertices too, where some neighbours are missing.
    const float k = 1.0f / std::sqrt(5.0f);
    const std::vector<core::vector3df> normals = read<core::vector3df>(*slope->getMesh()->getMeshBuffer(0), video::EVA_NORMAL);
    for (std::size_t i = 0; i < normals.size(); ++i) {
        EXPECT_NEAR(normals[i].X, -2.0f * k, 1e-5f) << i;
        EXPECT_NEAR(normals[i].Y, k, 1e-5f) << i;
        EXPECT_NEAR(normals[i].Z, 0.0f, 1e-5f) << i;
    }
}

TEST_F(Terrain, HeightQueriesInterpolateOverTheTwoTrianglesOfACell)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    // Vertex (x, z) has height x + 10 z, except vertex (1, 1), raised to 40 (a bump).
    ASSERT_TRUE(load(*t, 17, [](int c, int r) { return (16 - c == 1 && r == 1) ? 40 : (16 - c) + 10 * r; }));
    // Traced through cell (0, 0): (0.75, 0.25) gives 39 * 0.25 + 0.75 = 10.5, (0.25, 0.75) gives
    // 7.5 + 7.5 = 15, and the middle gives 15 + 5 = 20. The bump makes the two triangles differ,
    // so picking the wrong one shows. In the plane cell the answer is 5.5 + 72.5 = 78.
    struct Q {
        float x, z, height;
    };
    // Cell (0, 0): a = 0, b = h(1, 0) = 1, c = h(0, 1) = 10, d = h(1, 1) = 40.
    const Q queries[] = {
        {0.0f, 0.0f, 0.0f},
        {0.75f, 0.25f, 0.0f + (40.0f - 1.0f) * 0.25f + 1.0f * 0.75f},   // dx > dz
        {0.25f, 0.75f, 0.0f + (40.0f - 10.0f) * 0.25f + 10.0f * 0.75f}, // dx <= dz
        {0.5f, 0.5f, 0.0f + (40.0f - 10.0f) * 0.5f + 10.0f * 0.5f},     // on the diagonal
        {5.5f, 7.25f, 5.5f + 72.5f},                                    // a plane cell
    };
    for (const Q& q : queries)
        EXPECT_NEAR(t->getHeight(q.x, q.z), q.height, 1e-4f) << q.x << "," << q.z;
    // The last row and column, outside, and not-a-number are all off the field.
    for (const Q& q : {Q{16.0f, 3.0f, 0}, Q{3.0f, 16.0f, 0}, Q{-0.01f, 3.0f, 0}, Q{3.0f, 1e30f, 0}, Q{NAN, 1.0f, 0}})
        EXPECT_FLOAT_EQ(t->getHeight(q.x, q.z), -999999.9f) << q.x << "," << q.z;

    // Position and scale: the query point is mapped back into the field.
    t->setScale(core::vector3df(2.0f, 3.0f, 4.0f));
    t->setPosition(core::vector3df(100.0f, 7.0f, -50.0f));
    // The point (111, -21) maps back to (5.5, 7.25), where the field is 78 high; scale and
    // position turn that into 3 * 78 + 7 = 241.
    EXPECT_NEAR(t->getHeight(100.0f + 2.0f * 5.5f, -50.0f + 4.0f * 7.25f), 7.0f + 3.0f * 78.0f, 1e-3f);
}

TEST_F(Terrain, TransformationMovesTheDrawnCopyOnly)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 17, [](int c, int r) { return c + r; }));
    const std::vector<core::vector3df> field = loaded(*t);
    t->setScale(core::vector3df(2.0f, 0.5f, 3.0f));
    t->setPosition(core::vector3df(10.0f, 20.0f, 30.0f));
    std::vector<core::vector3df> world = drawn(*t);
    // Scale is applied first and then the position, so the offset is not scaled.
    for (std::size_t i = 0; i < field.size(); ++i)
        ASSERT_LT(world[i].getDistanceFrom(field[i] * core::vector3df(2.0f, 0.5f, 3.0f) + core::vector3df(10.0f, 20.0f, 30.0f)),
                  1e-3f)
            << i;
    EXPECT_EQ(loaded(*t), field);

    // A half turn about y around the centre: the field's corners swap.
    const core::vector3df centre = t->getTerrainData().Center;
    t->setRotation(core::quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    world = drawn(*t);
    // Where vertex 0 lay before the turn: its height is 16, so it starts at (10, 28, 30).
    const core::vector3df first = field[0] * core::vector3df(2.0f, 0.5f, 3.0f) + core::vector3df(10.0f, 20.0f, 30.0f);
    // A half turn mirrors x and z through the centre and keeps y. Turning about the origin instead
    // would give other values.
    EXPECT_NEAR(world[0].X, 2.0f * centre.X - first.X, 1e-3f);
    EXPECT_NEAR(world[0].Y, first.Y, 1e-3f);
    EXPECT_NEAR(world[0].Z, 2.0f * centre.Z - first.Z, 1e-3f);
}

TEST_F(Terrain, DistanceThresholdsAndOverrides)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make(5);
    t->calculateDistanceThresholds();
    // The thresholds are squared distances: 17, 34, 68, 85 and 119 squared. The factors of 17 are
    // k + 1 + k / 2 in whole numbers, so 1, 2, 4, 5, 7 for levels 0 to 4.
    EXPECT_EQ(t->getTerrainData().LODDistanceThreshold, (std::vector<double>{289, 1156, 4624, 7225, 14161}));

    // A bad level is refused and changes nothing: later loads still compute thresholds.
    boost::intrusive_ptr<CTerrainSceneNode> fresh = make(4);
    // With four levels the valid ones are 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(fresh->overrideLODDistance(4, 10.0));
    EXPECT_FALSE(fresh->overrideLODDistance(-1, 10.0));
    ASSERT_TRUE(load(*fresh, 33, [](int, int) { return 0; }));
    EXPECT_EQ(fresh->getTerrainData().LODDistanceThreshold, (std::vector<double>{289, 1156, 4624, 7225}));

    // An override before any load fills the other levels with their defaults.
    EXPECT_TRUE(t->overrideLODDistance(0, 50.0));
    ASSERT_TRUE(load(*t, 33, [](int, int) { return 0; }));
    // The distance is given plainly and stored squared, 50 * 50 = 2500. Loading must neither
    // replace it nor disturb the other levels.
    EXPECT_EQ(t->getTerrainData().LODDistanceThreshold, (std::vector<double>{2500, 1156, 4624, 7225, 14161}));
    t->setScale(core::vector3df(2.0f, 1.0f, 2.0f));
    EXPECT_EQ(t->getTerrainData().LODDistanceThreshold[0], 2500.0) << "an override survives transformation";
}

// Distance level of one patch as the pass computes it.
int expectedLevel(const STerrainData& d, const STerrainPatch& p, const core::vector3df& eye)
{
    // Left squared, because the thresholds are squared as well.
    const float distance = (eye.X - p.Center.X) * (eye.X - p.Center.X) + (eye.Y - p.Center.Y) * (eye.Y - p.Center.Y) +
                           (eye.Z - p.Center.Z) * (eye.Z - p.Center.Z);
    // Searches from the coarsest level down and takes the first threshold reached. A squared
    // distance of 1424 is below 4624 but not below 1156, so it gives level 1.
    for (int k = d.MaxLOD - 1; k >= 0; --k)
        if (distance >= d.LODDistanceThreshold[std::size_t(k)])
            return k;
    // Nearer than every threshold still means level 0, the finest.
    return 0;
}

TEST_F(Terrain, PatchLevelsFollowDistanceAndHiddenPatchesDrawNothing)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 257, [](int, int) { return 0; }));
    const core::vector3df eye(8.0f, 20.0f, 8.0f);
    boost::intrusive_ptr<CCameraSceneNode> cam = camera(eye, core::vector3df(200.0f, 0.0f, 200.0f));
    // A short far distance keeps the view box from covering the whole 256 by 256 field, so some
    // patches must be hidden.
    cam->setFarValue(120.0f);
    refresh(*cam);
    EXPECT_TRUE(t->onRegisterSceneNode(nullptr));

    const STerrainData& d = t->getTerrainData();
    // Visibility is tested against the box around the frustum, not its planes, so a patch outside
    // the planes but inside this box still counts as visible.
    const core::aabbox3df& view = cam->getViewFrustum().BoundingBox;
    std::set<int> levels;
    int hidden = 0;
    std::uint32_t indices = 0;
    for (const STerrainPatch& p : d.Patches) {
        if (!p.BoundingBox.intersectsWithBox(view)) {
            // -1 marks a hidden patch, which adds no indices.
            EXPECT_EQ(p.CurrentLOD, -1);
            ++hidden;
            continue;
        }
        EXPECT_EQ(p.CurrentLOD, expectedLevel(d, p, eye));
        levels.insert(p.CurrentLOD);
        // Cells per side at this level: 16 at level 0 gives 1536 indices, 2 at level 3 gives 24.
        const std::uint32_t s = 16u >> p.CurrentLOD;
        indices += s * s * 6u;
    }
    EXPECT_GT(hidden, 0) << "the far side lies outside the view box";
    EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3})) << "near patches fine, far ones coarse";
    // The sum ignores neighbours, so stitching may move indices to other vertices but must not
    // change how many there are.
    EXPECT_EQ(t->getIndexCount(), indices);
}

TEST_F(Terrain, SmallCameraMovesKeepLevelsUntilTheNodeChanges)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 129, [](int, int) { return 0; }));
    boost::intrusive_ptr<CCameraSceneNode> cam = camera({64, 30, -20}, {64, 0, 64});
    t->onRegisterSceneNode(nullptr);
    std::vector<int> first;
    t->getCurrentLODOfPatches(first);
    // A marker the LOD pass would overwrite.
    t->setCurrentLODOfPatches(3);

    // Position and target move together, which keeps the viewing direction fixed and leaves only
    // the movement to trigger a pass.
    struct Step {
        const char* what;
        core::vector3df position;
        core::vector3df target;
        bool recomputed;
    };
    const Step steps[] = {
        {"moved 9.9 along each axis", {73.9f, 39.9f, -10.1f}, {73.9f, 9.9f, 73.9f}, false},
        {"moved 10 along x", {74.0f, 30.0f, -20.0f}, {74.0f, 0.0f, 64.0f}, true},
    };
    // The first step is about 17 long in total yet changes nothing, so the limit of 10 holds for
    // each axis separately. The second step is exactly 10 from the start but less than 10 per axis
    // from the first step, so movement is measured from the camera of the last computed pass, not
    // of the last frame.
    for (const Step& s : steps) {
        t->setCurrentLODOfPatches(3);
        cam->setPosition(s.position);
        cam->setTarget(s.target);
        refresh(*cam);
        t->onRegisterSceneNode(nullptr);
        std::vector<int> now;
        t->getCurrentLODOfPatches(now);
        // Levels that are all still 3 mean that the pass was skipped.
        EXPECT_EQ(now != std::vector<int>(now.size(), 3), s.recomputed) << s.what;
    }
    // Turning by more than a degree, then a node change, each force a new pass.
    t->setCurrentLODOfPatches(3);
    // The camera stays at (74, 30, -20), so only its direction changes here.
    cam->setTarget({90.0f, 0.0f, 64.0f});
    refresh(*cam);
    t->onRegisterSceneNode(nullptr);
    std::vector<int> now;
    t->getCurrentLODOfPatches(now);
    EXPECT_NE(now, std::vector<int>(now.size(), 3)) << "turned";
    t->setCurrentLODOfPatches(3);
    t->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    // The marker is written again after the position is set, so that what is read back can only
    // come from the registration below. The camera has not moved since the last pass.
    t->setCurrentLODOfPatches(3);
    t->onRegisterSceneNode(nullptr);
    t->getCurrentLODOfPatches(now);
    EXPECT_NE(now, std::vector<int>(now.size(), 3)) << "node moved";
}

// A neighbour of the middle patch, the coarser level it gets, and the line of vertices the two
// share.
struct StitchCase {
    const char* name;
    int neighbourRow, neighbourColumn;
    int neighbourLOD;
    // The border of patch (1, 1) shared with the neighbour: vertices with this row or column.
    bool borderIsRow;
    int borderLine;
};

class TerrainStitch : public Terrain, public ::testing::WithParamInterface<StitchCase> {};

TEST_P(TerrainStitch, FinerPatchUsesTheCoarserNeighboursBorderVertices)
{
    const StitchCase& c = GetParam();
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 49, [](int, int) { return 0; }));
    ASSERT_EQ(t->getTerrainData().PatchCount, 3);
    t->setCurrentLODOfPatches(0);
    t->setLODOfPatch(c.neighbourRow, c.neighbourColumn, c.neighbourLOD);

    // Collects the distinct vertices of the shared line that a patch's triangles use. A set is
    // needed because adjoining triangles repeat vertices.
    auto border = [&](int row, int column) {
        std::vector<std::uint32_t> out;
        // -1 asks for the patch at its own current level. Only the first n entries count, as the
        // vector can be longer.
        const int n = t->getIndicesForPatch(out, row, column, -1);
        std::set<std::uint32_t> on;
        for (int i = 0; i < n; ++i) {
            // Undoes row * 49 + column: division gives the row, the remainder gives the column.
            const int line = c.borderIsRow ? int(out[i] / 49) : int(out[i] % 49);
            if (line == c.borderLine)
                on.insert(out[i]);
        }
        return on;
    };
    const std::set<std::uint32_t> fine = border(1, 1);
    const std::set<std::uint32_t> coarse = border(c.neighbourRow, c.neighbourColumn);
    // Equal sets leave no crack: the finer patch uses no border vertex that its neighbour skips.
    EXPECT_EQ(fine, coarse);
    // Cells plus one: at level 2 there are 16 >> 2 = 4 cells and so 5 vertices.
    EXPECT_EQ(coarse.size(), std::size_t(16 >> c.neighbourLOD) + 1);
    // The patch's other borders stay at full detail.
    t->setCurrentLODOfPatches(0);
    // With all patches back at level 0 the shared line is used in full, 16 cells and 17 vertices.
    EXPECT_EQ(border(1, 1).size(), 17u);
}

INSTANTIATE_TEST_SUITE_P(Borders, TerrainStitch,
                         ::testing::Values(StitchCase{"previousRowAtLevel2", 0, 1, 2, true, 16},
                                           StitchCase{"nextRowAtLevel1", 2, 1, 1, true, 32},
                                           StitchCase{"previousColumnAtLevel3", 1, 0, 3, false, 16},
                                           StitchCase{"nextColumnAtLevel2", 1, 2, 2, false, 32}),
                         ByName());

TEST_F(Terrain, IndicesForOnePatch)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 33, [](int, int) { return 0; }));
    // Levels go in row by row, so patch (0, 0) is hidden, (0, 1) has level 1, (1, 0) level 2 and
    // (1, 1) level 3.
    t->setCurrentLODOfPatches(std::vector<int>{-1, 1, 2, 3});
    std::vector<std::uint32_t> out;
    EXPECT_EQ(t->getIndicesForPatch(out, 1, 1, 0), 1536);
    // The vector is sized for 17 * 17 cells, 1734 entries, while only 16 * 16 * 6 = 1536 are
    // filled. Callers have to use the returned count, not the size.
    EXPECT_EQ(out.size(), 17u * 17u * 6u);
    std::vector<int> levels;
    t->getCurrentLODOfPatches(levels);
    EXPECT_EQ(levels, (std::vector<int>{-1, 1, 2, 3})) << "asking at a level leaves the patches' own";
    // The first cell of patch (1, 1): rows and columns 16 and 17.
    const std::uint32_t i11 = 16 * 33 + 16, i21 = i11 + 1, i12 = i11 + 33, i22 = i12 + 1;
    // Two triangles split the cell along the diagonal from i11 to i22, the same split that the
    // height queries use. In numbers the indices are 577, 544, 578 and 578, 544, 545.
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + 6),
              (std::vector<std::uint32_t>{i12, i11, i22, i22, i11, i21}));
    // Level 1 halves the cells in both directions, which leaves a quarter of 1536, or 384.
    EXPECT_EQ(t->getIndicesForPatch(out, 0, 1, -1), 16 * 16 * 6 / 4);

    struct Bad {
        int row, column, lod, result;
    };
    // -1 reports a row, column or level out of range, where 4 equals the level count and -2 is
    // below the "own level" value. -2 is returned for a valid request on a hidden patch, here (0,
    // 0).
    for (const Bad& b : {Bad{2, 0, 0, -1}, Bad{0, -1, 0, -1}, Bad{0, 0, 4, -1}, Bad{0, 0, -2, -1}, Bad{0, 0, -1, -2}})
        EXPECT_EQ(t->getIndicesForPatch(out, b.row, b.column, b.lod), b.result) << b.row << " " << b.column << " " << b.lod;
    // Out-of-range patch access is ignored or answers the empty box.
    t->setLODOfPatch(5, 5, 0);
    // As with other empty boxes, the minimum lies above the maximum.
    EXPECT_GT(t->getBoundingBox(7, 0).MinEdge.X, t->getBoundingBox(7, 0).MaxEdge.X);
}

TEST_F(Terrain, IndexPassWritesTheVisiblePatchesIntoTheBuffer)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 33, [](int, int) { return 0; }));
    t->setCurrentLODOfPatches(std::vector<int>{0, -1, 1, 0});
    // Called directly, so the levels set above are used as they stand and no camera is needed.
    t->preRenderIndicesCalculations();
    EXPECT_EQ(t->getIndexCount(), 1536u + 384u + 1536u);
    std::vector<std::uint32_t> expected;
    // Patch 1 is hidden and leaves no gap: the others follow one another in patch order.
    for (int p : {0, 2, 3}) {
        std::vector<std::uint32_t> one;
        const int n = t->getIndicesForPatch(one, p / 2, p % 2, -1);
        expected.insert(expected.end(), one.begin(), one.begin() + n);
    }
    // Read as 16-bit, because 33 * 33 = 1089 vertices fit. A larger field could need 32-bit
    // indices, and this view would then be wrong.
    video::CPrimitiveStream::SMapBuffer<const std::uint16_t> map(t->getRenderBuffer()->getPrimitiveStream(),
                                                                 video::EBRMA_READ);
    ASSERT_TRUE(map.get());
    // Only the 3456 indices in use are compared; the buffer has room for 4 * 1536 = 6144.
    EXPECT_EQ(std::vector<std::uint32_t>(map.get(), map.get() + expected.size()), expected);
}

TEST_F(Terrain, TextureScalesRewriteTheDrawnCoordinates)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 17, [](int, int) { return 0; }));
    t->scaleTexture(4.0f, 0.0f);
    std::vector<core::vector2df> uv0 = read<core::vector2df>(*t->getRenderBuffer(), video::EVA_TEXCOORD0);
    std::vector<core::vector2df> uv1 = read<core::vector2df>(*t->getRenderBuffer(), video::EVA_TEXCOORD1);
    // A scale of 4 over 16 cells is 0.25 a cell, so vertex (3, 5) gets (0.25, 1.25). The first
    // coordinate still starts at 1 and falls, so larger scales take it below 0.
    EXPECT_EQ(uv0[3 * 17 + 5], core::vector2df(1.0f - 3 * 0.25f, 5 * 0.25f));
    EXPECT_EQ(uv1, uv0) << "scale 2 of 0 copies the first set";
    t->scaleTexture(4.0f, 8.0f);
    uv1 = read<core::vector2df>(*t->getRenderBuffer(), video::EVA_TEXCOORD1);
    // The second set has its own scale, 8 / 16 = 0.5 a cell, which gives (-0.5, 2.5).
    EXPECT_EQ(uv1[3 * 17 + 5], core::vector2df(1.0f - 3 * 0.5f, 5 * 0.5f));
    EXPECT_EQ(t->getTextureScale1(), 4.0f);
    // The loaded field keeps its own coordinates.
    EXPECT_EQ(read<core::vector2df>(*t->getMesh()->getMeshBuffer(0), video::EVA_TEXCOORD0)[17],
              core::vector2df(1.0f - 1.0f / 16.0f, 0.0f));
}

TEST_F(Terrain, RefusedInputLeavesTheTerrainAsItWas)
{
    videotest::LogLines log;
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 33, [](int c, int) { return c; }));
    // A copy of the heights, to show that the failed loads below left the field intact.
    const std::vector<core::vector3df> before = loaded(*t);
    EXPECT_FALSE(t->loadHeightMap(nullptr, video::SColor(0), 0));
    std::string garbage = greyTga(17, 17, [](int, int) { return 1; });
    // Cuts the image to nothing, to part of the header, to the 18-byte TGA header alone, and to
    // half the file. The first case gets one stray byte, so its file is not empty.
    for (std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(18), garbage.size() / 2}) {
        // Cleared in each round, so the log check after the loop sees only what the last cut
        // wrote.
        log.clear();
        EXPECT_FALSE(t->loadHeightMap(memoryFile(garbage.substr(0, cut) + (cut == 0 ? "x" : ""), "bad.tga"),
                                      video::SColor(0), 0))
            << cut;
    }
    EXPECT_TRUE(log.contains("Unable to load heightmap.", ELL_INFORMATION));
    log.clear();
    // The image itself is valid here; it is refused for its size, as a single vertex has no cell.
    EXPECT_FALSE(load(*t, 1, [](int, int) { return 9; })) << "one vertex makes no field";
    EXPECT_FALSE(t->loadHeightMapRAW(memoryFile(garbage, "raw"), 16, video::SColor(0), 0));
    // Size, heights and file name must all survive, so a refused load may not record its own name
    // either.
    EXPECT_EQ(t->getTerrainData().Size, 33);
    EXPECT_EQ(loaded(*t), before);
    EXPECT_EQ(t->getHeightMapFileName(), "field.tga");
}

TEST_F(Terrain, AttributesAndDefaults)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    EXPECT_EQ(t->getType(), ESNT_TERRAIN);
    EXPECT_EQ(std::uint32_t(t->getType()), 0x72726574u);
    EXPECT_EQ(t->getMaterialCount(), 1u);
    EXPECT_FALSE(t->getMaterial(0)) << "no material until one is given to the mesh";
    EXPECT_EQ(t->getTerrainData().PatchCount, 0);
    // Before any load each point counts as off the field, so the query answers with the same
    // marker value as a point outside.
    EXPECT_EQ(t->getHeight(1.0f, 1.0f), -999999.9f);
    ASSERT_TRUE(load(*t, 17, [](int, int) { return 0; }));
    t->scaleTexture(3.0f, 5.0f);

    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    t->serializeAttributes(a.get(), nullptr);
    EXPECT_EQ(a->getString("Heightmap"), "field.tga");
    EXPECT_EQ(a->getFloat("TextureScale1"), 3.0f);
    EXPECT_EQ(a->getFloat("TextureScale2"), 5.0f);

    // A scale of 0 reads as 1; a height map that cannot be opened leaves the field.
    videotest::LogLines log;
    a->setAttribute("TextureScale1", 0.0f);
    a->setAttribute("Heightmap", "missing.tga");
    t->deserializeAttributes(a.get(), nullptr);
    EXPECT_EQ(t->getTextureScale1(), 1.0f);
    // The attribute was left alone, so 5 comes back from the serialized value.
    EXPECT_EQ(t->getTextureScale2(), 5.0f);
    EXPECT_TRUE(log.contains("could not open heightmap: missing.tga", ELL_INFORMATION));
    // The failed open is only logged; the size stays 17 and the terrain remains usable.
    EXPECT_EQ(t->getTerrainData().Size, 17);
}

TEST_F(Terrain, RegistersOnlyWithACameraAndDrawsWithItsMaterial)
{
    boost::intrusive_ptr<CTerrainSceneNode> t = make();
    ASSERT_TRUE(load(*t, 33, [](int, int) { return 0; }));
    // Registration still succeeds without a camera; only the level and index passes are skipped.
    EXPECT_TRUE(t->onRegisterSceneNode(nullptr));
    EXPECT_EQ(t->getIndexCount(), 0u) << "no camera, no pass";
    camera({16, 40, -30}, {16, 0, 16});
    // The same call now runs the passes, because the scene has a camera that looks at the field.
    t->onRegisterSceneNode(nullptr);
    EXPECT_GT(t->getIndexCount(), 0u);
    // Without a material there is nothing to draw with.
    t->render(reinterpret_cast<void*>(1));
}

} // namespace
