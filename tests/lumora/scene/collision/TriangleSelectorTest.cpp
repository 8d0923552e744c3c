// Flat and meta triangle selectors over generated meshes: box and line query tables, truncated
// arrays, nodes that move (baked or followed) and rotate, and the position layouts a mesh may
// use, including broken ones that must not be read past their buffers.
#include "lumora/scene/collision/CMetaTriangleSelector.h"
#include "lumora/scene/collision/CTriangleSelector.h"
#include "lumora/scene/collision/GridMesh.h"
#include "lumora/scene/collision/SelectorTestSupport.h"
#include "lumora/scene/node/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace lumora;
using core::aabbox3df;
using core::line3df;
using core::matrix4;
using core::triangle3df;
using core::vector3df;
using scene::CMetaTriangleSelector;
using scene::CTriangleSelector;
using scene::ITriangleSelector;
using namespace selectortest;

namespace {

using SelectorPtr = boost::intrusive_ptr<CTriangleSelector>;

// 4 x 4 flat cells of size 1 from the origin: triangle 2k is the half of cell k next to its
// (x, z) corner, 2k + 1 the half next to (x + 1, z + 1); cell k = 4 z + x.
SelectorPtr gridSelector(const scene::ISceneNode* node = nullptr, bool bake = false)
{
    return new CTriangleSelector(makeGridMesh(4, 4, 1.0f, false), node, bake);
}

// Returns the hits as positions in the selector's own full list, in the order the query wrote
// them. The full list is read through the same node transform, so the expected numbers stay the
// same when the node moves or turns. A hit that is not in the list appears as -1. The size must
// not be negative here, because it also sizes the vector.
std::vector<int> boxQuery(const ITriangleSelector& s, const aabbox3df& box, int size = 64)
{
    std::vector<triangle3df> out(static_cast<std::size_t>(size));
    int n = -1;
    s.getTriangles(out.data(), size, n, box, nullptr);
    return indicesIn(allTriangles(s), out.data(), n);
}

// Same mapping as boxQuery, for the segment overload of getTriangles.
std::vector<int> lineQuery(const ITriangleSelector& s, const line3df& line, int size = 64)
{
    std::vector<triangle3df> out(static_cast<std::size_t>(size));
    int n = -1;
    s.getTriangles(out.data(), size, n, line, nullptr);
    return indicesIn(allTriangles(s), out.data(), n);
}

// Half-open: range(0, 3) gives 0, 1, 2, and equal bounds give an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i < last; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST(TriangleSelector, ReadsEveryTriangleOfTheGridInIndexOrder)
{
    SelectorPtr s = gridSelector();
    // 4 x 4 cells with two halves each.
    ASSERT_EQ(s->getTriangleCount(), 32);
    const std::vector<triangle3df> all = allTriangles(*s);
    EXPECT_EQ(all[0], triangle3df({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Triangle 31 is 2 * 15 + 1, the second half of cell 15, which lies at x = 3, z = 3.
    EXPECT_EQ(all[31], triangle3df({4, 0, 3}, {3, 0, 4}, {4, 0, 4}));
}

TEST(TriangleSelector, BoxQueriesReturnTrianglesWhoseBoundsTouchTheBox)
{
    struct Case {
        const char* what;
        aabbox3df box;
        std::vector<int> expected;
    };
    // The test is bounds against bounds, with touching counted as a hit. The first box ends at
    // (0.4, 0.4), where x + z = 0.8 is still short of the diagonal at 1, so it lies wholly over
    // triangle 0; triangle 1 is reported because its bounds fill the same cell. For the same
    // reason the box that meets the grid at the origin finds both halves. The plane has no
    // thickness, so a gap of 0.001 above it is enough to find nothing.
    const std::vector<Case> cases = {
        {"inside one cell: both halves by their bounds", {0.2f, -1, 0.2f, 0.4f, 1, 0.4f}, {0, 1}},
        {"touching the grid's +X face", {4, -1, 0, 5, 1, 4}, {6, 7, 14, 15, 22, 23, 30, 31}},
        {"touching the plane from above", {0, 0, 0, 4, 1, 4}, range(0, 32)},
        {"above the plane", {0, 0.001f, 0, 4, 1, 4}, {}},
        {"touching one corner", {-1, -1, -1, 0, 0, 0}, {0, 1}},
        {"far away", {10, 10, 10, 11, 11, 11}, {}},
    };
    SelectorPtr s = gridSelector();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boxQuery(*s, c.box), c.expected);
    }
}

TEST(TriangleSelector, LineQueriesReturnTrianglesTheSegmentCrosses)
{
    struct Case {
        const char* what;
        line3df line;
        std::vector<int> expected;
    };
    // Here the exact triangle counts, not its bounds. The slanted segment reaches y = 0 halfway,
    // at x = 1.7, z = 0.1, which is in cell 1 on the near side of its diagonal, hence triangle 2.
    // At (1, 1) six triangles meet: one half each of cells 0 and 5, and both halves of cells 1 and
    // 4, whose diagonals end there. Both ends of the segment are exclusive, so one that merely
    // starts or stops on the surface misses, as does one lying in the plane.
    const std::vector<Case> cases = {
        {"down through one half", {0.25f, 1, 0.25f, 0.25f, -1, 0.25f}, {0}},
        {"up through the other half", {0.75f, -1, 0.75f, 0.75f, 1, 0.75f}, {1}},
        {"through the shared edge", {0.5f, 1, 0.5f, 0.5f, -1, 0.5f}, {0, 1}},
        {"slanted, crossing in the next cell", {1.2f, 1, 0.1f, 2.2f, -1, 0.1f}, {2}},
        {"through a corner of six triangles", {1, 1, 1, 1, -1, 1}, {1, 2, 3, 8, 9, 10}},
        {"zero length on the surface", {0.25f, 0, 0.25f, 0.25f, 0, 0.25f}, {}},
        {"lying in the plane", {0.25f, 0, 0.25f, 3.5f, 0, 0.25f}, {}},
        {"ending on the surface", {0.25f, 1, 0.25f, 0.25f, 0, 0.25f}, {}},
        {"starting on the surface", {0.25f, 0, 0.25f, 0.25f, -1, 0.25f}, {}},
        {"stopping short", {0.25f, 1, 0.25f, 0.25f, 0.5f, 0.25f}, {}},
        {"beside the grid", {5, 1, 5, 5, -1, 5}, {}},
    };
    SelectorPtr s = gridSelector();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lineQuery(*s, c.line), c.expected);
    }
}

TEST(TriangleSelector, SmallArraysTakeTheFirstResultsAndNothingBeyond)
{
    SelectorPtr s = gridSelector();
    // Encloses the whole grid, so a truncated box query must give the same leading triangles as
    // the unfiltered one.
    const aabbox3df everything(-1, -1, -1, 5, 1, 5);
    const line3df diagonal(1, 1, 1, 1, -1, 1);
    const std::vector<int> crossed = lineQuery(*s, diagonal);
    // The largest array below takes 3 results; fewer crossings would leave nothing to truncate and
    // would put the end of the expected range past the end of crossed.
    ASSERT_GT(crossed.size(), 3u);
    // Lies outside the grid, whose coordinates run from 0 to 4, so no real result can be mistaken
    // for it.
    const triangle3df sentinel({9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    // Zero and negative sizes both mean no room: nothing is written and the count is 0.
    for (int size : {-1, 0, 1, 3}) {
        SCOPED_TRACE(size);
        std::vector<triangle3df> out(8, sentinel);
        const std::size_t expected = size > 0 ? static_cast<std::size_t>(size) : 0u;
        // 0 asks for the full list, 1 uses the box and 2 the line, so the three overloads obey one
        // truncation rule.
        for (int query = 0; query < 3; ++query) {
            std::fill(out.begin(), out.end(), sentinel);
            // Starts at a value that is no valid count, so a query that leaves it unset fails.
            int n = -1;
            std::vector<int> want;
            if (query == 0) {
                s->getTriangles(out.data(), size, n, nullptr);
                want = range(0, static_cast<int>(expected));
            } else if (query == 1) {
                s->getTriangles(out.data(), size, n, everything, nullptr);
                want = range(0, static_cast<int>(expected));
            } else {
                s->getTriangles(out.data(), size, n, diagonal, nullptr);
                want.assign(crossed.begin(), crossed.begin() + static_cast<long>(expected));
            }
            // Must stop the test on a mismatch, since n decides how many entries are read next.
            ASSERT_EQ(n, static_cast<int>(expected));
            EXPECT_EQ(indicesIn(allTriangles(*s), out.data(), n), want);
            // The entry just after the last permitted one must still be untouched. The vector has
            // 8 entries, so index 3 exists even for the largest size.
            EXPECT_EQ(out[expected], sentinel);
        }
    }
}

TEST(TriangleSelector, TransformArgumentMovesWrittenPointsAfterTheNode)
{
    auto node = nodetest::makeNode("n");
    node->setPosition({10, 0, 0});
    node->updateAbsolutePosition(false);
    SelectorPtr s = gridSelector(node.get());
    matrix4 lift;
    lift.setTranslation({0, 5, 0});
    triangle3df out[2];
    int n = 0;
    // The box is given where the node stands, before the lift. The surface is at y = 0 there and
    // at y = 5 in the output, so a box reaching from -1 to 1 finds it only if the extra matrix is
    // kept out of the search. Both halves of cell 0 are hit by their bounds.
    s->getTriangles(out, 2, n, aabbox3df(10.2f, -1, 0.2f, 10.4f, 1, 0.4f), &lift);
    ASSERT_EQ(n, 2);
    // Node first, then lift: corner (0, 0, 0) goes to (10, 0, 0) and then to (10, 5, 0).
    EXPECT_EQ(out[0], triangle3df({10, 5, 0}, {10, 5, 1}, {11, 5, 0}));
    // The exact line test leaves one of the two halves, with the same placement as before.
    s->getTriangles(out, 2, n, line3df(10.25f, 1, 0.25f, 10.25f, -1, 0.25f), &lift);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], triangle3df({10, 5, 0}, {10, 5, 1}, {11, 5, 0}));
    s->getTriangles(out, 1, n, &lift);
    EXPECT_EQ(out[0], triangle3df({10, 5, 0}, {10, 5, 1}, {11, 5, 0}));
}

TEST(TriangleSelector, BakedSelectorsKeepThePlaceFollowingOnesMove)
{
    auto node = nodetest::makeNode("n");
    node->setPosition({10, 0, 0});
    node->updateAbsolutePosition(false);
    // Both selectors have to be made between the two moves: baking captures the transform of this
    // moment, x = 10, while the other selector reads the node again when it is queried.
    SelectorPtr baked = gridSelector(node.get(), true);
    SelectorPtr live = gridSelector(node.get(), false);
    node->setPosition({20, 0, 0});
    node->updateAbsolutePosition(false);

    const line3df atTen(10.25f, 1, 0.25f, 10.25f, -1, 0.25f);
    const line3df atTwenty(20.25f, 1, 0.25f, 20.25f, -1, 0.25f);
    // Each selector is tried at both places, so a baked one that also followed the node, or a live
    // one that also kept its old place, would be noticed.
    EXPECT_EQ(lineQuery(*baked, atTen), std::vector<int>{0});
    EXPECT_EQ(lineQuery(*baked, atTwenty), std::vector<int>{});
    EXPECT_EQ(lineQuery(*live, atTen), std::vector<int>{});
    EXPECT_EQ(lineQuery(*live, atTwenty), std::vector<int>{0});
    EXPECT_EQ(allTriangles(*baked)[0], triangle3df({10, 0, 0}, {10, 0, 1}, {11, 0, 0}));
    EXPECT_EQ(allTriangles(*live)[0], triangle3df({20, 0, 0}, {20, 0, 1}, {21, 0, 0}));
}

// A box near a cell edge under a 45 degree turn: its local box must cover the whole turned box,
// which the two extreme corners alone do not.
TEST(TriangleSelector, RotatedNodeBoxQueryCoversTheTurnedBox)
{
    // Both directions are needed. The two extreme corners of the box land on one local axis after
    // the turn, along x for one sign and along z for the other, and using them alone goes wrong
    // just when they miss the z extent.
    for (float angle : {0.78539816f, -0.78539816f}) {
        SCOPED_TRACE(angle);
        auto node = nodetest::makeNode("n");
        node->setRotation(core::quaternion(0.0f, angle, 0.0f));
        node->updateAbsolutePosition(false);
        SelectorPtr s = gridSelector(node.get());
        // A point in cell 0, 0.02 short of its border with cell 4 at z = 1, given in local space
        // and then carried to where the node puts it.
        vector3df centre(0.5f, 0, 0.98f);
        node->getAbsoluteTransformation().transformVect(centre);
        // Half the side of a square whose half diagonal is 0.05. Seen from the node, the turned
        // box reaches from z = 0.93 to z = 1.03 and so crosses the border.
        const float e = 0.05f / 1.41421356f;
        const aabbox3df box(centre - vector3df(e, 0.1f, e), centre + vector3df(e, 0.1f, e));
        // Cells 0 and 4, both halves each; missing 8 and 9 would mean the local box is too small.
        EXPECT_EQ(boxQuery(*s, box), (std::vector<int>{0, 1, 8, 9}));
        // Line queries use the node's inverse as well.
        vector3df top(0.25f, 1, 0.25f), bottom(0.25f, -1, 0.25f);
        node->getAbsoluteTransformation().transformVect(top);
        node->getAbsoluteTransformation().transformVect(bottom);
        // The turned segment is the local one through (0.25, 0.25), which lies in triangle 0.
        EXPECT_EQ(lineQuery(*s, line3df(top, bottom)), std::vector<int>{0});
    }
}

TEST(TriangleSelector, NodeWithoutInverseAnswersNothing)
{
    auto node = nodetest::makeNode("n");
    // Scaling by zero collapses the mesh to a point and leaves a matrix that cannot be inverted,
    // so a query cannot be taken into local space.
    node->setScale({0, 0, 0});
    node->updateAbsolutePosition(false);
    SelectorPtr s = gridSelector(node.get());
    // The box and the line below both contain the origin, where the collapsed mesh sits, so the
    // empty answers do not come from missing it.
    EXPECT_EQ(boxQuery(*s, aabbox3df(-10, -10, -10, 10, 10, 10)), std::vector<int>{});
    EXPECT_EQ(lineQuery(*s, line3df(0, 1, 0, 0, -1, 0)), std::vector<int>{});
    // The count comes from the stored triangles and does not depend on the transform.
    EXPECT_EQ(s->getTriangleCount(), 32);
}

TEST(TriangleSelector, EmptySelectorsAnswerNothing)
{
    // Three ways to have no triangles: a null source, bounds alone, and a mesh without buffers.
    // The second shows that a bounding box is not turned into triangles, although the queries
    // below run straight through it.
    const std::vector<SelectorPtr> empties = {
        new CTriangleSelector(nullptr, false),
        new CTriangleSelector(aabbox3df(-5, -5, -5, 5, 5, 5), nullptr, false),
        new CTriangleSelector(meshOf({}), nullptr, false),
    };
    for (const SelectorPtr& s : empties) {
        EXPECT_EQ(s->getTriangleCount(), 0);
        EXPECT_EQ(boxQuery(*s, aabbox3df(-5, -5, -5, 5, 5, 5)), std::vector<int>{});
        EXPECT_EQ(lineQuery(*s, line3df(0, 5, 0, 0, -5, 0)), std::vector<int>{});
    }
}

TEST(TriangleSelector, PositionLayoutsAreReadByValue)
{
    using namespace lumora::video;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        std::uint16_t components, stride;
        std::vector<triangle3df> expected;
    };
    const triangle3df plain({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    // Each row has unindexed vertices packed without gaps, so the stride in bytes is the component
    // size times the component count. Integers become floats of the same value, without scaling to
    // 0..1. Values near the type limits expose a wrong sign or width: 255 read as a signed byte
    // would be -1, and -70000 does not fit in 16 bits. Two to four components are accepted; with
    // four, the 99 is neither stored nor used as a divisor.
    const std::vector<Case> cases = {
        {"signed bytes", bytesOf(std::vector<std::int8_t>{-1, 2, -3, 4, 5, 6, 7, 8, -128}), EVAVT_BYTE, 3, 3,
         {triangle3df({-1, 2, -3}, {4, 5, 6}, {7, 8, -128})}},
        {"unsigned bytes", bytesOf(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 255}), EVAVT_UBYTE, 3, 3,
         {triangle3df({1, 2, 3}, {4, 5, 6}, {7, 8, 255})}},
        {"signed shorts", bytesOf(std::vector<std::int16_t>{-300, 2, 3, 4, 5, 6, 7, 8, 9}), EVAVT_SHORT, 3, 6,
         {triangle3df({-300, 2, 3}, {4, 5, 6}, {7, 8, 9})}},
        {"unsigned shorts", bytesOf(std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 65535}), EVAVT_USHORT, 3, 6,
         {triangle3df({1, 2, 3}, {4, 5, 6}, {7, 8, 65535})}},
        {"signed ints", bytesOf(std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, -70000}), EVAVT_INT, 3, 12,
         {triangle3df({1, 2, 3}, {4, 5, 6}, {7, 8, -70000})}},
        {"unsigned ints", bytesOf(std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}), EVAVT_UINT, 3, 12, {plain}},
        {"two floats lie in z = 0", bytesOf(std::vector<float>{1, 2, 3, 4, 5, 6}), EVAVT_FLOAT, 2, 8,
         {triangle3df({1, 2, 0}, {3, 4, 0}, {5, 6, 0})}},
        {"four floats drop w", bytesOf(std::vector<float>{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}), EVAVT_FLOAT, 4, 16,
         {plain}},
        {"one component gives nothing", bytesOf(std::vector<float>{1, 2, 3}), EVAVT_FLOAT, 1, 4, {}},
        {"five components give nothing", bytesOf(std::vector<float>(15, 1.0f)), EVAVT_FLOAT, 5, 20, {}},
        {"no value type gives nothing", bytesOf(std::vector<float>(9, 1.0f)), EVAVT_NONE, 3, 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty index list makes the three vertices one triangle in stored order; the index
        // type has no effect then.
        SelectorPtr s(new CTriangleSelector(
            meshOf({makeBuffer(c.bytes, c.type, c.components, c.stride, 0, {}, EIT_16BIT, 3)}), nullptr, false));
        EXPECT_EQ(allTriangles(*s), c.expected);
    }
}

// Index widths are taken from the stream, and counts, indices and offsets that reach past a
// buffer drop what they cannot back instead of reading beyond it.
TEST(TriangleSelector, IndicesAndCountsStayInsideTheirBuffers)
{
    using namespace lumora::video;
    // Four corners: 0 at the origin, 1 at +X, 2 at +Z, 3 at both. Indices 0, 2, 1 give first, and
    // 1, 2, 3 give second.
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const triangle3df first({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const triangle3df second({1, 0, 0}, {0, 0, 1}, {1, 0, 1});
    struct Case {
        const char* what;
        std::vector<unsigned char> indices;
        E_INDEX_TYPE type;
        std::uint32_t count;
        std::uint32_t vertexOffset;
        E_PRIMITIVE_TYPE primitive;
        std::vector<triangle3df> expected;
    };
    // A bad index costs just its own triangle: in 0, 2, 9 the 9 exceeds the last vertex, 3, yet 1,
    // 2, 3 is kept. Oversized counts are cut to what is stored, so 600 with six indices still
    // gives two triangles. Unindexed counts are cut to the four vertices and then to whole
    // triangles: both 4 and 9 leave one triangle from vertices 0, 1, 2. The offset of 1000 lies
    // beyond the 48 bytes of vertex data.
    const std::vector<Case> cases = {
        {"8-bit", bytesOf(std::vector<std::uint8_t>{0, 2, 1, 1, 2, 3}), EIT_8BIT, 6, 0, EPT_TRIANGLES, {first, second}},
        {"16-bit", bytesOf(std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3}), EIT_16BIT, 6, 0, EPT_TRIANGLES,
         {first, second}},
        {"32-bit", bytesOf(std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}), EIT_32BIT, 6, 0, EPT_TRIANGLES,
         {first, second}},
        {"an index past the vertices", bytesOf(std::vector<std::uint16_t>{0, 2, 9, 1, 2, 3}), EIT_16BIT, 6, 0,
         EPT_TRIANGLES, {second}},
        {"a count past the indices", bytesOf(std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3}), EIT_16BIT, 600, 0,
         EPT_TRIANGLES, {first, second}},
        {"a vertex offset past the buffer", bytesOf(std::vector<std::uint16_t>{0, 2, 1}), EIT_16BIT, 3, 1000,
         EPT_TRIANGLES, {}},
        {"unindexed, count not a multiple of 3", {}, EIT_16BIT, 4, 0, EPT_TRIANGLES,
         {triangle3df({0, 0, 0}, {1, 0, 0}, {0, 0, 1})}},
        {"unindexed, count past the vertices", {}, EIT_16BIT, 9, 0, EPT_TRIANGLES,
         {triangle3df({0, 0, 0}, {1, 0, 0}, {0, 0, 1})}},
        {"a strip gives nothing", bytesOf(std::vector<std::uint16_t>{0, 2, 1, 3}), EIT_16BIT, 4, 0,
         EPT_TRIANGLE_STRIP, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectorPtr s(new CTriangleSelector(
            meshOf({makeBuffer(bytesOf(square), EVAVT_FLOAT, 3, 12, c.vertexOffset, c.indices, c.type, c.count,
                               c.primitive)}),
            nullptr, false));
        EXPECT_EQ(allTriangles(*s), c.expected);
    }
}

TEST(TriangleSelector, BuffersFollowEachOtherInMeshOrder)
{
    auto a = makeFloatBuffer({0, 0, 0, 0, 0, 1, 1, 0, 0}, {});
    // Indices count from the start of their own buffer: 0 here means the vertex at x = 5, not the
    // first vertex of a.
    auto b = makeFloatBuffer({5, 0, 0, 5, 0, 1, 6, 0, 0}, {0, 1, 2});
    SelectorPtr s(new CTriangleSelector(meshOf({a, b}), nullptr, false));
    EXPECT_EQ(allTriangles(*s), (std::vector<triangle3df>{triangle3df({0, 0, 0}, {0, 0, 1}, {1, 0, 0}),
                                                          triangle3df({5, 0, 0}, {5, 0, 1}, {6, 0, 0})}));
}

TEST(MetaTriangleSelector, JoinsSelectorsInOrderAndSharesTheArray)
{
    SelectorPtr grid = gridSelector();
    auto node = nodetest::makeNode("n");
    node->setPosition({100, 0, 0});
    node->updateAbsolutePosition(false);
    SelectorPtr far = gridSelector(node.get());

    boost::intrusive_ptr<CMetaTriangleSelector> meta(new CMetaTriangleSelector);
    // Null is ignored; the count of 96 below has no share from it.
    meta->addTriangleSelector(nullptr);
    meta->addTriangleSelector(grid);
    // Adding a selector twice is allowed and makes two entries, each with its own reference and
    // its own triangles.
    meta->addTriangleSelector(grid);
    meta->addTriangleSelector(far);
    // The local pointer plus the two entries.
    EXPECT_EQ(grid->getReferenceCount(), 3);
    EXPECT_EQ(meta->getTriangleCount(), 96);

    std::vector<triangle3df> out(100);
    int n = 0;
    meta->getTriangles(out.data(), 100, n, line3df(0.25f, 1, 0.25f, 0.25f, -1, 0.25f), nullptr);
    // The line hits triangle 0 of the grid once per entry; the far selector adds none. The result
    // is the total over the entries, not the count of the last one.
    EXPECT_EQ(n, 2);
    meta->getTriangles(out.data(), 100, n, aabbox3df(-1000, -1, -1000, 1000, 1, 1000), nullptr);
    EXPECT_EQ(n, 96);
    // Entries follow each other in the order they were added: 0 to 31 and 32 to 63 are the grid
    // twice, so 64 is the first triangle of the far selector.
    EXPECT_EQ(out[64], triangle3df({100, 0, 0}, {100, 0, 1}, {101, 0, 0}));
    meta->getTriangles(out.data(), 40, n, nullptr);
    EXPECT_EQ(n, 40);
    // With room for 40, the first entry fills 32 places and the second gets the remaining 8,
    // starting over with its own first triangle.
    EXPECT_EQ(out[32], out[0]);

    // Takes out one entry per call, so a selector added twice has to be removed twice before the
    // answer becomes false.
    EXPECT_TRUE(meta->removeTriangleSelector(grid));
    EXPECT_EQ(meta->getTriangleCount(), 64);
    EXPECT_TRUE(meta->removeTriangleSelector(grid));
    EXPECT_FALSE(meta->removeTriangleSelector(grid));
    EXPECT_FALSE(meta->removeTriangleSelector(nullptr));
    // Both entries gave their reference back; the local pointer is what remains.
    EXPECT_EQ(grid->getReferenceCount(), 1);
    meta->getTriangles(out.data(), 100, n, nullptr);
    // The far selector has moved up to the front of the array.
    EXPECT_EQ(out[0], triangle3df({100, 0, 0}, {100, 0, 1}, {101, 0, 0}));
    meta->removeAllTriangleSelectors();
    EXPECT_EQ(meta->getTriangleCount(), 0);
    // Clearing releases the references as well as the entries.
    EXPECT_EQ(far->getReferenceCount(), 1);
}
