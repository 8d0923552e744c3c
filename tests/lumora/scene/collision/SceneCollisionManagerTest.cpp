/*
 * Tests how points become pixels and pixels become rays, how rays pick nodes by their boxes, and
 * how segments and moving ellipsoids meet triangles. Scene supplies the common ground: a null
 * driver whose pushed render target sets the viewport, and a manager that hands out the collision
 * object under test. Picking adds three nodes in a row along +Z, while the triangle tests wrap
 * small floors and walls in a selector. Transforms and camera matrices must be brought up to date
 * before a query, so the helpers do that. Outputs are often preset to odd values to reveal whether
 * a call wrote them.
 */
#include "GridMesh.h"

#include "lumora/scene/node/NodeTestSupport.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/collision/CSceneCollisionManager.h"
#include "lumora/scene/collision/CTriangleSelector.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::scene;
using core::line3df;
using core::triangle3df;
using core::vector2d;
using core::vector3df;

namespace {

// Gives the driver a viewport of a chosen size and nothing more; binding can be empty because the
// null driver draws nothing.
struct SizedTarget : video::IRenderTarget {
    SizedTarget(video::IVideoDriver* driver, int width, int height)
        : IRenderTarget(driver, core::dimension2d<int>(width, height), static_cast<video::E_ANTIALIASING_SETTING>(0))
    {
    }
    void bind() override {}
    void unbind() override {}
};

// Compares each axis separately, so the tolerance limits the error per coordinate and not the
// distance between the points.
void expectNear(const vector3df& actual, const vector3df& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// A scene over the null driver with a viewport of the given size and an active camera.
struct Scene {
    // The member initialisers have already built the driver and manager when this body runs, so it
    // only has to add the viewport and fetch the collision object.
    explicit Scene(int width = 640, int height = 480)
    {
        Driver->pushRenderTarget(new SizedTarget(Driver.get(), width, height));
        Collision = Manager->getSceneCollisionManager();
    }
    // Empties the scene graph while the manager and the driver still exist; both are released only
    // after this body has run.
    ~Scene() { Manager->clear(); }

    // Adds a camera that is ready for queries and makes it the active one, which is what lets
    // tests pass a null camera. The projection is chosen before the recalculation, and the
    // absolute position is updated before the matrices that depend on it. The id of -1 has all
    // bits set, so it passes any nonzero id mask.
    boost::intrusive_ptr<CCameraSceneNode> addCamera(const vector3df& position, const vector3df& target,
                                                     bool orthogonal = false)
    {
        boost::intrusive_ptr<CCameraSceneNode> camera(new CCameraSceneNode(-1, position, target));
        Manager->getRootSceneNode()->addChild(camera);
        if (orthogonal) {
            camera->setProjectionMatrix(core::matrix4(), true);
            camera->setMAG(10.0f);
        }
        camera->updateAbsolutePosition(false);
        camera->recalculateMatrices();
        camera->recalculateViewArea();
        Manager->setActiveCamera(camera);
        return camera;
    }

    boost::intrusive_ptr<video::IVideoDriver> Driver{new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    // Its initialiser uses Driver, so it must stay declared after it. The reverse order of
    // destruction also releases this reference first.
    boost::intrusive_ptr<CSceneManager> Manager{new CSceneManager(Driver, nullptr, nullptr, nullptr, nullptr, nullptr)};
    // Borrowed from the manager and not owned, so it is valid only while Manager lives.
    ISceneCollisionManager* Collision = nullptr;
};

// ---- screen positions ----

struct ProjectionCase {
    // Every case is viewed from a camera at the origin that looks along +Z.
    const char* name;
    int width, height;
    vector3df point;
    vector2d<int> expected;
};

class ScreenPosition : public testing::TestWithParam<ProjectionCase> {};

TEST_P(ScreenPosition, LandsOnThePixel)
{
    const ProjectionCase& c = GetParam();
    Scene scene(c.width, c.height);
    scene.addCamera({0, 0, 0}, {0, 0, 100});
    const vector2d<int> p = scene.Collision->getScreenCoordinatesFrom3DPosition(c.point, nullptr);
    EXPECT_EQ(p.X, c.expected.X);
    EXPECT_EQ(p.Y, c.expected.Y);
}

// A point behind the camera gives (-10000, -10000), which differs from the (-1000, -1000) returned
// without a camera. In the last case x is hugely negative, which lies to the right on the screen,
// hence the largest int; y has no offset and stays at 240. Converting such a float to int directly
// would be undefined, so the limit has to be applied first.
const ProjectionCase ProjectionCases[] = {
    {"centre", 640, 480, {0, 0, 50}, {320, 240}},
    {"odd_viewport_drops_the_remainder", 641, 481, {0, 0, 50}, {320, 240}},
    // In the camera plane W is 0 and the divisor becomes 1.
    {"camera_plane_divides_by_one", 640, 480, {0, 0, 0}, {320, 240}},
    {"behind_the_camera", 640, 480, {0, 0, -0.01f}, {-10000, -10000}},
    // Very near the camera plane the pixel runs far outside any int: it saturates.
    {"huge_offset_saturates", 640, 480, {-1e30f, 0, 1e-3f}, {std::numeric_limits<int>::max(), 240}},
};
INSTANTIATE_TEST_SUITE_P(Collision, ScreenPosition, testing::ValuesIn(ProjectionCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(ScreenPosition, RightAndUpOfTheAxisGoRightAndUpOnTheScreen)
{
    Scene scene;
    scene.addCamera({0, 0, 0}, {0, 0, 100});
    // The camera looks along +Z with +Y up, so +X is to the left on the screen.
    const vector2d<int> left = scene.Collision->getScreenCoordinatesFrom3DPosition({5, 0, 50}, nullptr);
    // Pixel rows count downwards from the top, so a point above the axis gets a y below 240.
    const vector2d<int> up = scene.Collision->getScreenCoordinatesFrom3DPosition({0, 5, 50}, nullptr);
    EXPECT_LT(left.X, 320);
    EXPECT_EQ(left.Y, 240);
    EXPECT_EQ(up.X, 320);
    EXPECT_LT(up.Y, 240);
}

TEST(ScreenPosition, WithoutCameraOrManagerTheSentinel)
{
    Scene scene;
    // No camera has been added yet, so the null argument has no active camera to fall back on.
    EXPECT_EQ(scene.Collision->getScreenCoordinatesFrom3DPosition({0, 0, 5}, nullptr), vector2d<int>(-1000, -1000));
    CSceneCollisionManager lone(nullptr, scene.Driver);
    auto camera = scene.addCamera({0, 0, 0}, {0, 0, 1});
    // The camera is passed explicitly here and below, which leaves the absent manager, and then
    // the absent driver, as the sole reason for the sentinel.
    EXPECT_EQ(lone.getScreenCoordinatesFrom3DPosition({0, 0, 5}, camera), vector2d<int>(-1000, -1000));
    CSceneCollisionManager noDriver(scene.Manager.get(), nullptr);
    EXPECT_EQ(noDriver.getScreenCoordinatesFrom3DPosition({0, 0, 5}, camera), vector2d<int>(-1000, -1000));
}

// ---- rays ----

TEST(PixelRay, PerspectiveRaysStartAtTheCameraAndProjectBackToTheirPixel)
{
    Scene scene;
    scene.addCamera({1, 2, 3}, {1, 2, 100});
    // The centre, a pixel up and left of it, and one down and right of it, so a flipped or swapped
    // axis would show.
    for (const vector2d<int> pixel : {vector2d<int>(320, 240), vector2d<int>(10, 20), vector2d<int>(600, 400)}) {
        const line3df ray = scene.Collision->getRayFromScreenCoordinates(pixel, nullptr);
        expectNear(ray.start, {1, 2, 3});
        // A point along the ray lands on the same pixel (within rounding).
        const vector3df mid = ray.start + (ray.end - ray.start) * 0.01f;
        // The point lies one percent along the ray because the start itself would not do: it is in
        // the camera plane, where every pixel's ray projects to the centre.
        const vector2d<int> back = scene.Collision->getScreenCoordinatesFrom3DPosition(mid, nullptr);
        EXPECT_NEAR(back.X, pixel.X, 1) << pixel.X;
        EXPECT_NEAR(back.Y, pixel.Y, 1) << pixel.Y;
    }
    const line3df centre = scene.Collision->getRayFromScreenCoordinates({320, 240}, nullptr);
    EXPECT_NEAR(centre.end.X, 1.0f, 1e-2f);
    EXPECT_NEAR(centre.end.Y, 2.0f, 1e-2f);
    // The ray ends 3000 units ahead of the camera at z 3. The tolerance is wider than elsewhere
    // because small errors in direction grow over that length.
    EXPECT_NEAR(centre.end.Z, 3.0f + 3000.0f, 1.0f);
}

TEST(PixelRay, OrthogonalRaysAreParallelAndShiftedByThePixel)
{
    Scene scene;
    scene.addCamera({0, 0, 0}, {0, 0, 100}, true);
    const line3df a = scene.Collision->getRayFromScreenCoordinates({320, 240}, nullptr);
    // This pixel is a quarter of the viewport to the right of the centre and a quarter above it,
    // so the start must move on both axes.
    const line3df b = scene.Collision->getRayFromScreenCoordinates({480, 120}, nullptr);
    expectNear(a.start, {0, 0, 0});
    // Equal differences between end and start mean the same direction and length; only the origin
    // of the ray depends on the pixel.
    expectNear(b.end - b.start, a.end - a.start, 1e-2f);
    EXPECT_GT(std::fabs(b.start.X - a.start.X), 1.0f);
    EXPECT_GT(std::fabs(b.start.Y - a.start.Y), 1.0f);
}

TEST(PixelRay, ZeroSegmentWithoutCameraManagerOrViewport)
{
    Scene scene;
    EXPECT_EQ(scene.Collision->getRayFromScreenCoordinates({1, 1}, nullptr), line3df(0, 0, 0, 0, 0, 0));
    CSceneCollisionManager lone(nullptr, scene.Driver);
    auto camera = scene.addCamera({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(lone.getRayFromScreenCoordinates({1, 1}, camera), line3df(0, 0, 0, 0, 0, 0));
    // An empty viewport has no pixels: no division by zero, the zero segment.
    Scene empty(0, 0);
    auto c2 = empty.addCamera({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(empty.Collision->getRayFromScreenCoordinates({1, 1}, c2), line3df(0, 0, 0, 0, 0, 0));
    // Mask 0 accepts any id and the camera is itself in the graph, yet an empty viewport picks
    // nothing.
    EXPECT_FALSE(empty.Collision->getSceneNodeFromScreenCoordinatesBB({1, 1}, 0, false));
}

// ---- picking ----

struct PickScene : Scene {
    // The ids 1, 2 and 4 are single bits, so a mask can select any combination of the three nodes.
    // A position is relative to the parent: child is placed at 10 under far at 20, which makes 30.
    PickScene()
    {
        Near = add("near", Manager->getRootSceneNode(), 1, {0, 0, 10});
        Far = add("far", Manager->getRootSceneNode(), 2, {0, 0, 20});
        Child = add("child", Far.get(), 4, {0, 0, 10}); // at z 30
    }
    boost::intrusive_ptr<nodetest::TestNode> add(const char* name, ISceneNode* parent, int id, const vector3df& at)
    {
        auto node = nodetest::makeNode(name, nullptr, id);
        node->setPosition(at);
        parent->addChild(node);
        // Done after the node has its parent, since the absolute position is built on the
        // parent's.
        node->updateAbsolutePosition(true);
        return node;
    }
    // Shoots a ray from the origin through all three nodes and returns the name of the one picked,
    // or "null". The transforms are refreshed first because tests change nodes after the
    // constructor has run. Without a start node the search covers the whole scene.
    std::string pick(int mask, bool skipDebug, const boost::intrusive_ptr<ISceneNode>& start = nullptr)
    {
        Manager->getRootSceneNode()->updateAbsolutePosition(true);
        const auto hit = Collision->getSceneNodeFromRayBB(line3df(0, 0, 0, 0, 0, 100), mask, skipDebug, start);
        return nodetest::nameOf(hit.get());
    }
    boost::intrusive_ptr<nodetest::TestNode> Near, Far, Child;
};

TEST(Picking, TheNearestBoxOnTheRayWins)
{
    PickScene s;
    EXPECT_EQ(s.pick(0, false), "near");
    // Only descendants of the start node are candidates.
    EXPECT_EQ(s.pick(0, false, s.Far), "child");
    // The start node itself is not a candidate: above, far at z 20 was passed over for child at z
    // 30, and here child has no descendants to offer.
    EXPECT_EQ(s.pick(0, false, s.Child), "null");
}

struct MaskCase {
    const char* name;
    int mask;
    const char* expected;
};

class PickingMask : public testing::TestWithParam<MaskCase> {};

TEST_P(PickingMask, IdMaskSelectsCandidates)
{
    PickScene s;
    EXPECT_EQ(s.pick(GetParam().mask, false), GetParam().expected);
}

// A node is a candidate when its id shares a bit with the mask. Mask 6 is 2 + 4 and admits both
// far and child; far wins because z 20 comes before z 30. Mask 8 shares no bit with 1, 2 or 4.
const MaskCase MaskCases[] = {
    {"zero_accepts_all", 0, "near"},
    {"far_only", 2, "far"},
    // A filtered parent is no candidate but its children are.
    {"child_under_filtered_parent", 4, "child"},
    {"far_or_child", 6, "far"},
    {"none_matches", 8, "null"},
};
INSTANTIATE_TEST_SUITE_P(Collision, PickingMask, testing::ValuesIn(MaskCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(Picking, InvisibleSubtreesAreNeverPicked)
{
    PickScene s;
    s.Near->setVisible(false);
    EXPECT_EQ(s.pick(0, false), "far");
    // Child is still marked visible, but hiding its parent removes it as well, so nothing is left
    // on the ray.
    s.Far->setVisible(false);
    EXPECT_EQ(s.pick(0, false), "null");
}

TEST(Picking, DebugObjectsAreSkippedOnRequestButTheirChildrenAreNot)
{
    PickScene s;
    // With near out of the way, far is the first box on the ray and its debug flag decides the
    // result.
    s.Near->setVisible(false);
    s.Far->setIsDebugObject(true);
    EXPECT_EQ(s.pick(0, false), "far");
    EXPECT_EQ(s.pick(0, true), "child");
}

TEST(Picking, ASingularNodeAndItsSubtreeAreNeverPicked)
{
    PickScene s;
    s.Near->setVisible(false);
    // A zero scale leaves a transform without an inverse, so the ray cannot be brought into the
    // node's own space. Child inherits that transform and drops out too, although its own scale is
    // normal.
    s.Far->setScale({0, 0, 0});
    EXPECT_EQ(s.pick(0, false), "null");
}

TEST(Picking, FromTheCameraAndFromAPixel)
{
    PickScene s;
    auto camera = s.addCamera({0, 0, 0}, {0, 0, 100});
    EXPECT_EQ(nodetest::nameOf(s.Collision->getSceneNodeFromCameraBB(camera, 0, false).get()), "near");
    // Mask 2 shuts out near, whose id is 1, so the view ray goes on to far.
    EXPECT_EQ(nodetest::nameOf(s.Collision->getSceneNodeFromCameraBB(camera, 2, false).get()), "far");
    EXPECT_FALSE(s.Collision->getSceneNodeFromCameraBB(nullptr, 0, false));
    // The camera's own box holds every ray it casts; an id outside the mask keeps it out.
    camera->setID(0);
    // Mask 7 is 1 + 2 + 4: all three nodes remain candidates, while the camera's new id 0 shares
    // no bit with it.
    EXPECT_EQ(nodetest::nameOf(s.Collision->getSceneNodeFromScreenCoordinatesBB({320, 240}, 7, false).get()), "near");
    // A ray through the corner of the viewport leaves the axis on which the nodes stand and misses
    // them all.
    EXPECT_EQ(nodetest::nameOf(s.Collision->getSceneNodeFromScreenCoordinatesBB({5, 5}, 7, false).get()), "null");
}

TEST(Picking, WithoutManagerOrStartNothing)
{
    // Without a manager there is no root to replace the null start node, so the search must end
    // before it touches the graph.
    CSceneCollisionManager lone(nullptr, nullptr);
    EXPECT_FALSE(lone.getSceneNodeFromRayBB(line3df(0, 0, 0, 0, 0, 1), 0, false, nullptr));
    EXPECT_FALSE(lone.getSceneNodeFromScreenCoordinatesBB({0, 0}, 0, false));
}

// ---- triangles ----

boost::intrusive_ptr<ITriangleSelector> selectorOf(const std::vector<triangle3df>& triangles)
{
    // Corners and triangles keep their order, so the facing built into the shapes below survives,
    // and a test can decide which triangle the selector lists first.
    std::vector<float> xyz;
    for (const triangle3df& t : triangles)
        for (const vector3df* p : {&t.pointA, &t.pointB, &t.pointC})
            xyz.insert(xyz.end(), {p->X, p->Y, p->Z});
    return new CTriangleSelector(selectortest::meshOf({selectortest::makeFloatBuffer(xyz, {})}), nullptr, false);
}

// Two triangles covering [-10, 10] x [-10, 10] at height y, facing up.
std::vector<triangle3df> floorAt(float y, float size = 10.0f)
{
    // Seen from above, the two halves share the diagonal from (-size, size) to (size, -size). The
    // cross product of AB and AC points to +Y in both; swapping two corners would turn that half
    // downwards.
    return {triangle3df({-size, y, -size}, {-size, y, size}, {size, y, -size}),
            triangle3df({size, y, -size}, {-size, y, size}, {size, y, size})};
}

// A wall in the plane x = at facing -X, from y -10 to 10 and z -10 to 10.
std::vector<triangle3df> wallAt(float at)
{
    // Here AB runs along +Z and AC along +Y, so their cross product points to -X, towards the
    // origin for a positive position.
    return {triangle3df({at, -10, -10}, {at, -10, 10}, {at, 10, -10}),
            triangle3df({at, -10, 10}, {at, 10, 10}, {at, 10, -10})};
}

std::vector<triangle3df> joined(std::vector<triangle3df> a, const std::vector<triangle3df>& b)
{
    // The triangles of a stay ahead of those of b, which matters to a test where the order of two
    // hits is the point.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SegmentCase {
    const char* name;
    line3df segment;
    bool hit;
    vector3df point;
};

class SegmentHit : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentHit, FirstPointOnTheTriangles)
{
    const SegmentCase& c = GetParam();
    Scene scene;
    // Two floors: the hit must be the one nearer to the segment's start.
    auto selector = selectorOf(joined(floorAt(0.0f), floorAt(-5.0f)));
    // Far from any expected hit, so that a miss can be shown to leave the output untouched.
    vector3df point(99, 99, 99);
    triangle3df triangle;
    EXPECT_EQ(scene.Collision->getCollisionPoint(c.segment, selector, point, triangle), c.hit);
    if (c.hit) {
        expectNear(point, c.point);
        // Each floor lies at a single height, so one corner's y is enough to tell which floor the
        // returned triangle belongs to.
        EXPECT_FLOAT_EQ(triangle.pointA.Y, c.point.Y);
    } else {
        EXPECT_EQ(point, vector3df(99, 99, 99));
    }
}

// The slanted segment falls from y 4 to -4 while x goes from 0 to 4, so it meets the floor
// halfway, at x 2. The hit from below shows that a triangle's facing does not matter here. The
// outer edge at x = 10 counts as inside, but the segment's own end point does not: reaching the
// floor only there is no hit.
const SegmentCase SegmentCases[] = {
    {"straight_down", line3df(1, 5, 2, 1, -20, 2), true, {1, 0, 2}},
    {"from_below_hits_the_lower_floor_first", line3df(1, -20, 2, 1, 5, 2), true, {1, -5, 2}},
    {"slanted", line3df(0, 4, 0, 4, -4, 0), true, {2, 0, 0}},
    {"grazes_the_edge", line3df(10, 5, 0, 10, -1, 0), true, {10, 0, 0}},
    {"ends_exactly_on_the_floor", line3df(1, 5, 2, 1, 0, 2), false, {}},
    {"misses_beside", line3df(11, 5, 0, 11, -20, 0), false, {}},
    {"parallel_above", line3df(-5, 1, 0, 5, 1, 0), false, {}},
};
INSTANTIATE_TEST_SUITE_P(Collision, SegmentHit, testing::ValuesIn(SegmentCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// A large floor met nearer than a small one below it, its corners all farther from the start
// than the small floor's hit, which the list gives first: the large floor's point is the hit.
TEST(SegmentHit, ALargeTriangleMetNearerThanAllItsCornersWinsOverASmallerOneFoundFirst)
{
    Scene scene;
    // The start is 5 above the large floor and 10 above the small one, while the large floor's
    // corners are over 1,400 units away. Skipping triangles by the distance of their corners would
    // keep the small floor and return the wrong point.
    auto selector = selectorOf(joined(floorAt(-5.0f, 1.0f), floorAt(0.0f, 1000.0f)));
    vector3df point;
    triangle3df triangle;
    ASSERT_TRUE(scene.Collision->getCollisionPoint(line3df(0.5f, 5, 0.25f, 0.5f, -20, 0.25f), selector, point, triangle));
    expectNear(point, {0.5f, 0, 0.25f});
    EXPECT_FLOAT_EQ(triangle.pointA.Y, 0.0f);
}

TEST(SegmentHit, WithoutSelectorOrTrianglesFalse)
{
    Scene scene;
    vector3df point(7, 7, 7);
    triangle3df triangle;
    EXPECT_FALSE(scene.Collision->getCollisionPoint(line3df(0, 1, 0, 0, -1, 0), nullptr, point, triangle));
    // A selector without triangles behaves like no selector at all: the result is false and the
    // point keeps its value.
    EXPECT_FALSE(scene.Collision->getCollisionPoint(line3df(0, 1, 0, 0, -1, 0), selectorOf({}), point, triangle));
    EXPECT_EQ(point, vector3df(7, 7, 7));
}

// ---- ellipsoid ----

// Counts the box queries of a wrapped selector: one per slide step.
class CountingSelector : public ITriangleSelector {
public:
    // Shares ownership of the wrapped selector, so a caller can pass a temporary.
    explicit CountingSelector(boost::intrusive_ptr<ITriangleSelector> inner) : Inner(std::move(inner)) {}
    int getTriangleCount() const override { return Inner->getTriangleCount(); }
    void getTriangles(triangle3df* t, int size, int& count, const core::matrix4* m) const override
    {
        Inner->getTriangles(t, size, count, m);
    }
    void getTriangles(triangle3df* t, int size, int& count, const core::aabbox3df& box,
                      const core::matrix4* m) const override
    {
        // Counted in the box overload alone; queries without a shape or with a line are passed on
        // uncounted.
        ++Queries;
        Inner->getTriangles(t, size, count, box, m);
    }
    void getTriangles(triangle3df* t, int size, int& count, const line3df& line,
                      const core::matrix4* m) const override
    {
        Inner->getTriangles(t, size, count, line, m);
    }
    boost::intrusive_ptr<ITriangleSelector> Inner;
    // Mutable because getTriangles is const. It keeps counting across calls, so a test sets it
    // back to zero before measuring again.
    mutable int Queries = 0;
};

struct EllipsoidCase {
    const char* name;
    std::vector<triangle3df> level;
    vector3df position, radius, velocity, gravity;
    float standOff;
    vector3df expected;
    float tolerance;
    bool falling;
    bool touches; // the triangle output is written
};

class Ellipsoid : public testing::TestWithParam<EllipsoidCase> {};

TEST_P(Ellipsoid, ComesToRest)
{
    const EllipsoidCase& c = GetParam();
    Scene scene;
    const triangle3df untouched({9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    triangle3df triangle = untouched;
    // Starts as the opposite of the expected value, so a call that failed to write it could not
    // pass.
    bool falling = !c.falling;
    const vector3df result = scene.Collision->getCollisionResultPosition(
        selectorOf(c.level), c.position, c.radius, c.velocity, triangle, falling, c.standOff, c.gravity);
    expectNear(result, c.expected, c.tolerance);
    EXPECT_EQ(falling, c.falling);
    // The output is compared with its preset value, so this shows whether a contact was reported,
    // not which triangle it was.
    EXPECT_EQ(triangle != untouched, c.touches);
}

// Landing starts at height 2.5 and gravity asks for 1.5, but the vertical radius of 2 stops the
// centre at 2. The stand-off is measured in units of the radius: 0.1 times 2 adds 0.2, which gives
// 2.2. At the wall, x would reach 8 but stops at 5 - 1 = 4. Falling tells whether gravity moved
// the ellipsoid without contact, so the still case is not falling although it hangs above the
// floor.
const EllipsoidCase EllipsoidCases[] = {
    {"still", floorAt(0), {0, 5, 0}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0}, 0.0f, {0, 5, 0}, 1e-5f, false, false},
    {"falls_freely_by_the_whole_step", floorAt(0), {0, 10, 0}, {1, 2, 1}, {0, 0, 0}, {0, -1, 0}, 0.0f,
     {0, 9, 0}, 1e-4f, true, false},
    {"lands_on_the_floor", floorAt(0), {0, 2.5f, 0}, {1, 2, 1}, {0, 0, 0}, {0, -1, 0}, 0.0f, {0, 2, 0}, 1e-3f,
     false, true},
    {"stand_off_keeps_it_above", floorAt(0), {0, 2.5f, 0}, {1, 2, 1}, {0, 0, 0}, {0, -1, 0}, 0.1f, {0, 2.2f, 0},
     1e-3f, false, true},
    {"walks_on_the_floor", floorAt(0), {0, 2.0f, 0}, {1, 2, 1}, {3, 0, 0}, {0, -0.5f, 0}, 0.0f, {3, 2, 0}, 1e-2f,
     false, true},
    // Moving diagonally into the wall at x 5: x stops a radius short, z goes on sliding.
    {"slides_along_a_wall", wallAt(5), {0, 0, 0}, {1, 1, 1}, {8, 0, 4}, {0, 0, 0}, 0.0f, {4, 0, 4}, 1e-2f, false,
     true},
};
INSTANTIATE_TEST_SUITE_P(Collision, Ellipsoid, testing::ValuesIn(EllipsoidCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(Ellipsoid, NoSelectorOrZeroRadiusLeavesEverythingAlone)
{
    Scene scene;
    const triangle3df untouched({9, 9, 9}, {9, 9, 9}, {9, 9, 9});
    // Each axis is zeroed in turn, because one zero radius is enough to make scaling the space to
    // a unit sphere impossible.
    for (const vector3df radius : {vector3df(0, 1, 1), vector3df(1, 0, 1), vector3df(1, 1, 0)}) {
        triangle3df triangle = untouched;
        bool falling = true;
        EXPECT_EQ(scene.Collision->getCollisionResultPosition(selectorOf(floorAt(0)), {1, 2, 3}, radius, {5, 5, 5},
                                                              triangle, falling, 0.0f, {0, -1, 0}),
                  vector3df(1, 2, 3));
        // Unlike the still case above, which sets falling to false, this early return leaves the
        // caller's value as it was.
        EXPECT_TRUE(falling);
        EXPECT_EQ(triangle, untouched);
    }
    bool falling = true;
    triangle3df triangle = untouched;
    EXPECT_EQ(scene.Collision->getCollisionResultPosition(nullptr, {1, 2, 3}, {1, 1, 1}, {5, 5, 5}, triangle, falling,
                                                          0.0f, {0, -1, 0}),
              vector3df(1, 2, 3));
    EXPECT_TRUE(falling);
}

TEST(Ellipsoid, AStandOffLargerThanTheContactDistanceKeepsTheBasePoint)
{
    Scene scene;
    triangle3df triangle;
    bool falling = true;
    // The floor is 0.5 below the ellipsoid; a stand-off of 2 leaves it where it starts.
    const vector3df result = scene.Collision->getCollisionResultPosition(
        selectorOf(floorAt(0)), {0, 2.5f, 0}, {1, 2, 1}, {0, -3, 0}, triangle, falling, 2.0f, {0, 0, 0});
    expectNear(result, {0, 2.5f, 0});
    // With zero gravity there is nothing to fall by, so the flag is cleared whatever the height.
    EXPECT_FALSE(falling);
}

TEST(Ellipsoid, SixStepsAtMostPerPassAndNeverThroughTheWalls)
{
    Scene scene;
    // A narrow box corner: floor, two walls and a ceiling, hit hard at a slant.
    std::vector<triangle3df> level = joined(floorAt(0), wallAt(3));
    // The ceiling faces down.
    level.push_back(triangle3df({-10, 4, -10}, {10, 4, -10}, {-10, 4, 10}));
    level.push_back(triangle3df({10, 4, -10}, {10, 4, 10}, {-10, 4, 10}));
    boost::intrusive_ptr<CountingSelector> counting(new CountingSelector(selectorOf(level)));
    triangle3df triangle;
    bool falling = true;
    const vector3df result = scene.Collision->getCollisionResultPosition(
        counting, {0, 2, 0}, {1, 1, 1}, {40, 30, 7}, triangle, falling, 0.0f, {0, 0, 0});
    EXPECT_LE(counting->Queries, 6);
    // A second query proves that the motion went on sliding after the first contact.
    EXPECT_GE(counting->Queries, 2);
    EXPECT_LE(result.X, 2.0f + 1e-3f);
    EXPECT_LE(result.Y, 3.0f + 1e-3f);
    EXPECT_GE(result.Y, 1.0f - 1e-3f);

    counting->Queries = 0;
    scene.Collision->getCollisionResultPosition(counting, {0, 2, 0}, {1, 1, 1}, {40, 30, 7}, triangle, falling, 0.0f,
                                                {0, -1, 0});
    // Gravity adds a second pass after the one for velocity, each with its own limit of six steps.
    EXPECT_LE(counting->Queries, 12);
}

struct RootCase {
    const char* name;
    float a, b, c, maxRoot;
    bool found;
    float root;
};

class LowestRoot : public testing::TestWithParam<RootCase> {};

TEST_P(LowestRoot, SmallestRootInsideTheInterval)
{
    const RootCase& c = GetParam();
    // No found root can be negative, so -1 still being there afterwards proves that a failed
    // search wrote nothing.
    float root = -1.0f;
    EXPECT_EQ(CSceneCollisionManager::getLowestRoot(c.a, c.b, c.c, c.maxRoot, &root), c.found);
    if (c.found) {
        EXPECT_FLOAT_EQ(root, c.root);
    } else {
        EXPECT_EQ(root, -1.0f);
    }
}

// The first, third and fourth cases all solve x² - 3x + 2 = 0 and differ only in the limit: 5
// admits the root 1, while 0.5 and exactly 1 do not. In the last case x - 1 = 0 does have a
// solution, but with a at zero the equation is not quadratic and is reported as having no root.
const RootCase RootCases[] = {
    {"both_inside_takes_the_smaller", 1, -3, 2, 5, true, 1},      // roots 1 and 2
    {"smaller_negative_takes_the_larger", 1, -1, -2, 5, true, 2}, // roots -1 and 2
    {"beyond_the_limit", 1, -3, 2, 0.5f, false, 0},
    {"limit_is_open", 1, -3, 2, 1, false, 0},
    {"no_real_root", 1, 0, 1, 5, false, 0},
    {"zero_a", 0, 1, -1, 5, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Collision, LowestRoot, testing::ValuesIn(RootCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(SceneManager, HandsOutOneCollisionManager)
{
    Scene scene;
    ASSERT_NE(scene.Collision, nullptr);
    // Asking again must return the same object, since Scene and its tests hold on to the pointer
    // from the first request.
    EXPECT_EQ(scene.Manager->getSceneCollisionManager(), scene.Collision);
}

} // namespace
