// The octree selector: its tree (node counts, where boundary and straddling triangles go, meshes
// that cannot be split), the build message, truncated walks, and agreement with the flat
// selector on many random boxes and segments.
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/collision/GridMesh.h"
#include "lumora/scene/collision/SelectorTestSupport.h"
#include "lumora/scene/node/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumora;
using core::aabbox3df;
using core::line3df;
using core::triangle3df;
using core::vector3df;
using scene::COctTreeTriangleSelector;
using scene::CTriangleSelector;
using namespace selectortest;

namespace {

using OctPtr = boost::intrusive_ptr<COctTreeTriangleSelector>;

// Flattens each triangle into nine floats in corner order A, B, C. Shared corners are repeated, so
// a test keeps full control of coordinates, winding and triangle order.
boost::intrusive_ptr<CMesh> trianglesMesh(const std::vector<triangle3df>& triangles)
{
    std::vector<float> xyz;
    for (const triangle3df& t : triangles)
        for (const vector3df* p : {&t.pointA, &t.pointB, &t.pointC})
            xyz.insert(xyz.end(), {p->X, p->Y, p->Z});
    return meshOf({makeFloatBuffer(xyz, {})});
}

// The capacity given to the selector is also the size of the array, so a caller must pass more
// than it expects to find: a result that fills the array could have been cut short. Sorting
// removes the order of the tree walk, which lets results from different selectors be compared
// directly.
template <class Query>
std::vector<triangle3df> sortedResult(const scene::ITriangleSelector& s, int size, const Query& query)
{
    std::vector<triangle3df> out(static_cast<std::size_t>(size));
    // If a query left the count unwritten, -1 would turn into a huge size in the resize and throw
    // instead of passing as an empty result.
    int n = -1;
    s.getTriangles(out.data(), size, n, query, nullptr);
    out.resize(static_cast<std::size_t>(n));
    std::sort(out.begin(), out.end(), lessTriangle);
    return out;
}

// Walks the tree on its own to check what getNodeCount reports. The triangle total is added to and
// never reset here, so the caller must start it at zero. Missing children count as no nodes, and a
// null root gives 0.
int countNodes(const COctTreeTriangleSelector::SOctTreeNode* node, std::size_t& triangles)
{
    if (node == nullptr)
        return 0;
    triangles += node->Triangles.size();
    int n = 1;
    for (const auto* child : node->Children)
        n += countNodes(child, triangles);
    return n;
}

} // namespace

TEST(OctTreeTriangleSelector, SmallAndPointLikeMeshesBuildOneNode)
{
    LogCapture log;
    // 4 x 4 cells make 32 triangles, exactly the limit passed as 32, so the root keeps them all.
    // The last selector in this test lowers the limit to 31, and the same mesh then splits.
    OctPtr small(new COctTreeTriangleSelector(makeGridMesh(4, 4, 1.0f, false), nullptr, 32, false));
    EXPECT_EQ(small->getNodeCount(), 1);
    ASSERT_NE(small->getRootNode(), nullptr);
    EXPECT_EQ(small->getRootNode()->Triangles.size(), 32u);
    // The grid is built without hills, so the box has no height: y runs from 0 to 0.
    EXPECT_EQ(small->getRootNode()->Bounds, aabbox3df(0, 0, 0, 4, 0, 4));
    // Checked before further selectors are built, while the capture covers just this one build.
    ASSERT_EQ(log.Logger->Lines.size(), 1u);
    EXPECT_EQ(log.Logger->Lines[0].first, ELL_INFORMATION);
    EXPECT_NE(log.Logger->Lines[0].second.find("to create OctTreeTriangleSelector.(1 nodes, 32 polys)"),
              std::string::npos)
        << log.Logger->Lines[0].second;

    const triangle3df dot({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    // A hundred copies of one point are far over the limit of 2, but halving a box without extent
    // separates nothing. Splitting by count alone would recurse without end.
    OctPtr point(new COctTreeTriangleSelector(trianglesMesh(std::vector<triangle3df>(100, dot)), nullptr, 2, false));
    EXPECT_EQ(point->getNodeCount(), 1);
    EXPECT_EQ(point->getRootNode()->Triangles.size(), 100u);

    OctPtr split(new COctTreeTriangleSelector(makeGridMesh(4, 4, 1.0f, false), nullptr, 31, false));
    EXPECT_GT(split->getNodeCount(), 1);
}

TEST(OctTreeTriangleSelector, EmptyMeshBuildsNoTreeAndLogsNothing)
{
    LogCapture log;
    OctPtr s(new COctTreeTriangleSelector(meshOf({}), nullptr, 32, false));
    EXPECT_EQ(s->getRootNode(), nullptr);
    EXPECT_EQ(s->getNodeCount(), 0);
    EXPECT_TRUE(log.Logger->Lines.empty());
    triangle3df out[4];
    // Starting at -1 shows that the query itself writes the 0, even when there is no tree to walk.
    int n = -1;
    s->getTriangles(out, 4, n, aabbox3df(-9, -9, -9, 9, 9, 9), nullptr);
    EXPECT_EQ(n, 0);
    s->getTriangles(out, 4, n, line3df(0, 9, 0, 0, -9, 0), nullptr);
    EXPECT_EQ(n, 0);
}

// Bounds (0,0,0)-(2,2,2), centre (1,1,1): a triangle in the plane x = 1 fits octants 0 and 4
// and goes to 0; one across the centre stays in the root and is still found there.
TEST(OctTreeTriangleSelector, BoundaryTrianglesGoLowStraddlingOnesStay)
{
    // This triangle and the next one touch opposite corners of the box, which fixes the bounds at
    // 0 to 2 and the centre at 1 on each axis.
    const triangle3df nearCorner({0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0});
    const triangle3df farCorner({2, 2, 2}, {1.9f, 2, 2}, {2, 1.9f, 2});
    const triangle3df onPlane({1, 0.2f, 0.2f}, {1, 0.8f, 0.2f}, {1, 0.2f, 0.8f});
    // Its x runs from 0.5 to 1.5 across the centre plane, so no octant contains it whole.
    const triangle3df across({0.5f, 1.5f, 0.5f}, {1.5f, 1.5f, 0.5f}, {1.5f, 1.5f, 0.6f});
    // A limit of 1 with four triangles forces the root to split.
    OctPtr s(new COctTreeTriangleSelector(trianglesMesh({nearCorner, farCorner, onPlane, across}), nullptr, 1, false));
    const auto* root = s->getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Bounds, aabbox3df(0, 0, 0, 2, 2, 2));
    ASSERT_EQ(root->Triangles.size(), 1u);
    EXPECT_EQ(root->Triangles[0], across);
    // Octant 0 receives both nearCorner and onPlane, which is again over the limit and may split
    // further. That is why its own triangle list is not checked here; the total below accounts for
    // both.
    ASSERT_NE(root->Children[0], nullptr);
    ASSERT_NE(root->Children[7], nullptr);
    for (int i : {1, 2, 3, 4, 5, 6})
        EXPECT_EQ(root->Children[i], nullptr) << i;
    std::size_t held = 0;
    EXPECT_EQ(countNodes(root, held), s->getNodeCount());
    // One in the root, one in octant 7 and two in or below octant 0: nothing is lost and nothing
    // is stored twice.
    EXPECT_EQ(held, 4u);
    ASSERT_EQ(root->Children[7]->Triangles.size(), 1u);
    EXPECT_EQ(root->Children[7]->Triangles[0], farCorner);

    // Between the children's bounds: only the root's own triangle can be found.
    EXPECT_EQ(sortedResult(*s, 8, aabbox3df(1.2f, 1.4f, 0.4f, 1.3f, 1.6f, 0.7f)), std::vector<triangle3df>{across});
    // At x = 1.2 the triangle covers z from 0.5 to 0.57, so the segment at z = 0.52 goes through
    // its inside when it passes y = 1.5.
    EXPECT_EQ(sortedResult(*s, 8, line3df(1.2f, 1.0f, 0.52f, 1.2f, 1.8f, 0.52f)), std::vector<triangle3df>{across});
}

// Coordinates one step apart at a million: the centre rounds onto a face of the bounds, so one
// octant spans them all. The build must still end and find everything.
TEST(OctTreeTriangleSelector, BoundsTooNarrowToHalveStillBuild)
{
    // Near a million, neighbouring floats are 0.0625 apart. The midpoint has no float of its own
    // and rounds to a, which leaves the upper half as wide as the whole box.
    const float a = 1000000.0f, b = 1000000.0625f;
    std::vector<triangle3df> triangles;
    // Each triangle has corners at both a and b, whichever of them the third corner repeats, so
    // none fits a narrower box. Fifty of them stay over the limit of 4 at each attempt to split.
    for (int i = 0; i < 50; ++i)
        triangles.emplace_back(vector3df(a, 0, 0), vector3df(b, 0, 0), vector3df(i % 2 ? a : b, 0, 0));
    auto mesh = trianglesMesh(triangles);
    OctPtr s(new COctTreeTriangleSelector(mesh, nullptr, 4, false));
    std::size_t held = 0;
    EXPECT_EQ(countNodes(s->getRootNode(), held), s->getNodeCount());
    EXPECT_EQ(held, 50u);
    const aabbox3df box(a - 1, -1, -1, b + 1, 1, 1);
    EXPECT_EQ(sortedResult(*s, 64, box).size(), 50u);
}

TEST(OctTreeTriangleSelector, FullArrayEndsTheWalk)
{
    OctPtr s(new COctTreeTriangleSelector(makeGridMesh(16, 16, 1.0f, true), nullptr, 8, false));
    // The triangles must be spread over many nodes, otherwise the small arrays below would fill
    // within one node and the walk between nodes would go untested.
    ASSERT_GT(s->getNodeCount(), 8);
    const aabbox3df everything(-1, -5, -1, 17, 5, 17);
    std::vector<triangle3df> full(600);
    int total = 0;
    s->getTriangles(full.data(), 600, total, everything, nullptr);
    ASSERT_EQ(total, 512);
    const triangle3df sentinel({7, 7, 7}, {7, 7, 7}, {7, 7, 7});
    // The sizes run from no room at all to one short of the 512 triangles, so each of these
    // queries has to stop early.
    for (int size : {0, 1, 9, 100, 511}) {
        SCOPED_TRACE(size);
        std::vector<triangle3df> out(600, sentinel);
        int n = -1;
        s->getTriangles(out.data(), size, n, everything, nullptr);
        ASSERT_EQ(n, size);
        // A truncated result has to be the start of the full one, which also means that two walks
        // of the same tree give the same order.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + size, full.begin()));
        // The slot just past the given size must keep its sentinel. The array has 600 elements, so
        // this index is valid even for size 511.
        EXPECT_EQ(out[static_cast<std::size_t>(size)], sentinel);
    }
}

TEST(OctTreeTriangleSelector, FollowsItsNodeLikeTheFlatSelector)
{
    // The selectors get this node as a plain pointer. It is declared before them and therefore
    // outlives both.
    auto node = nodetest::makeNode("n");
    node->setPosition({3, 1, -2});
    node->setRotation(core::quaternion(0.3f, 0.7f, 0.1f));
    // Comes after position and rotation are set, so the absolute transform includes both before
    // the selectors are queried.
    node->updateAbsolutePosition(false);
    auto mesh = makeGridMesh(20, 20, 1.0f, true);
    OctPtr octree(new COctTreeTriangleSelector(mesh, node.get(), 4, false));
    boost::intrusive_ptr<CTriangleSelector> flat(new CTriangleSelector(mesh, node.get(), false));
    const aabbox3df box(5, -3, 2, 9, 3, 6);
    const line3df line(vector3df(4, 10, 3), vector3df(12, -10, 8));
    // Two empty results would also be equal, so the box must first be shown to hit something. The
    // capacity of 2000 is well above the mesh's 800 triangles, so nothing is cut off.
    ASSERT_FALSE(sortedResult(*flat, 2000, box).empty());
    EXPECT_EQ(sortedResult(*octree, 2000, box), sortedResult(*flat, 2000, box));
    EXPECT_EQ(sortedResult(*octree, 2000, line), sortedResult(*flat, 2000, line));
}

TEST(OctTreeTriangleSelector, AgreesWithTheFlatSelectorOnRandomQueries)
{
    // 100 x 100 cells: 20,000 triangles over hills.
    auto mesh = makeGridMesh(100, 100, 1.0f, true);
    OctPtr octree(new COctTreeTriangleSelector(mesh, nullptr, 32, false));
    boost::intrusive_ptr<CTriangleSelector> flat(new CTriangleSelector(mesh, nullptr, false));
    ASSERT_EQ(octree->getTriangleCount(), 20000);
    std::size_t held = 0;
    EXPECT_EQ(countNodes(octree->getRootNode(), held), octree->getNodeCount());
    EXPECT_EQ(held, 20000u);

    std::mt19937 rng(17);
    // Coordinates reach 5 units beyond the mesh on each side, so queries at and outside its border
    // occur too.
    std::uniform_real_distribution<float> coord(-5.0f, 105.0f), height(-3.0f, 3.0f), size(0.0f, 12.0f);
    // One pair of arrays for every query: fresh 20,000-triangle arrays per query cost more than
    // the queries.
    std::vector<triangle3df> fromTree(20000), fromFlat(20000);
    // The counts start at different values, so a query that wrote neither would not pass as
    // agreement. The result is returned as a bool because a fatal assertion needs a void function;
    // the loop asserts on it and can name the failing query.
    const auto same = [&](const auto& query, std::size_t& hits) {
        int a = -1, b = -2;
        octree->getTriangles(fromTree.data(), 20000, a, query, nullptr);
        flat->getTriangles(fromFlat.data(), 20000, b, query, nullptr);
        if (a != b)
            return false;
        // Only the first a entries belong to this query; those behind them are left over from
        // earlier ones and must stay out of the sort.
        std::sort(fromTree.begin(), fromTree.begin() + a, lessTriangle);
        std::sort(fromFlat.begin(), fromFlat.begin() + b, lessTriangle);
        hits += static_cast<std::size_t>(a);
        return std::equal(fromTree.begin(), fromTree.begin() + a, fromFlat.begin());
    };
    std::size_t boxHits = 0, lineHits = 0;
    for (int i = 0; i < 1000; ++i) {
        const vector3df p(coord(rng), height(rng), coord(rng));
        // The added sizes are never negative, so the second corner cannot fall below the first and
        // the box is never inverted.
        const aabbox3df box(p, p + vector3df(size(rng), size(rng) * 0.3f, size(rng)));
        ASSERT_TRUE(same(box, boxHits)) << "box " << i;

        const vector3df q(coord(rng), height(rng) * 2.0f, coord(rng));
        // Half the segments are short, the rest cross much of the mesh.
        const vector3df r = i % 2 ? q + vector3df(size(rng), height(rng) * 2.0f, size(rng))
                                  : vector3df(coord(rng), height(rng) * 2.0f, coord(rng));
        ASSERT_TRUE(same(line3df(q, r), lineHits)) << "segment " << i;
    }
    // The queries must have found something for the comparison to mean anything.
    EXPECT_GT(boxHits, 10000u);
    EXPECT_GT(lineHits, 300u);
}
