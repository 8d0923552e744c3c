/*
 * Checks the camera node's projection, view and frustum, its event handling, its part in a managed
 * scene, its attributes, and the tracker that aims itself. The matrix tests use free-standing
 * cameras from makeCamera and compare against values worked out by hand. Tests that need a scene
 * use ManagedCamera, whose manager writes registrations to a Journal instead of queueing them.
 * View and frustum are read only after recalculateMatrices or onRegisterSceneNode has run, while
 * the projection can be read straight after a parameter is set.
 */
#include "lumora/scene/node/NodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/camera/CCameraTargetTrackerSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

using CameraPtr = boost::intrusive_ptr<CCameraSceneNode>;

// No scene traversal visits a free-standing camera, so its absolute position is brought up to date
// here, before a test builds matrices from it.
CameraPtr makeCamera(const core::vector3df& position, const core::vector3df& target, bool infinite = false)
{
    CameraPtr camera(new CCameraSceneNode(-1, position, target, infinite));
    camera->updateAbsolutePosition(false);
    return camera;
}

core::vector3df transformed(const core::matrix4& m, const core::vector3df& p)
{
    core::vector3df out;
    m.transformVect(out, p);
    return out;
}

// The tolerance is absolute, so checks on coordinates around 100 pass a wider one than the
// default.
void expectNear(const core::vector3df& actual, const core::vector3df& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// M0 to M15 are the elements of the 16-element matrix that may be nonzero; the test requires the
// other ten to be exactly zero.
struct ProjectionCase {
    const char* Name;
    bool Orthogonal;
    bool Infinite;
    float M0, M5, M10, M11, M14, M15;
};

class ProjectionTable : public testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionTable, ProjectionElements)
{
    const ProjectionCase& c = GetParam();
    auto camera = makeCamera({0, 0, 0}, {0, 0, 100}, c.Infinite);
    if (c.Orthogonal) {
        // This only switches the camera to orthogonal with a matrix set by hand. The setMAG call
        // that follows makes the camera compute its own projection, which is what the table
        // describes.
        camera->setProjectionMatrix(core::matrix4(), true);
        camera->setMAG(10.0f);
    }
    const core::matrix4& m = camera->getProjectionMatrix();
    EXPECT_NEAR(m[0], c.M0, 1e-5f);
    EXPECT_NEAR(m[5], c.M5, 1e-5f);
    EXPECT_NEAR(m[10], c.M10, 1e-5f);
    EXPECT_NEAR(m[11], c.M11, 1e-5f);
    EXPECT_NEAR(m[14], c.M14, 1e-4f);
    EXPECT_NEAR(m[15], c.M15, 1e-6f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m[i], 0.0f) << i;
    // No row of the table is an identity matrix, so the matrix must not claim to be one.
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
}

// h = 1 / tan(36 degrees)
constexpr float H = 1.37638192f;

// The rows use the default near 1, far 3000 and ratio 4/3. Perspective depth is -(far + near) /
// (far - near) = -3001/2999 and -2 far near / (far - near) = -6000/2999; as far grows without
// bound these tend to -1 and -2. With magnification 10 the orthographic view is 20 high and 20 *
// 4/3 wide, so M5 is 2/20 = 0.1 and M0 is 0.075. M11 = 0 with M15 = 1 means no perspective divide.
const ProjectionCase ProjectionCases[] = {
    {"perspective", false, false, H / (4.0f / 3.0f), H, -3001.0f / 2999.0f, -1.0f, -6000.0f / 2999.0f, 0.0f},
    {"far_to_infinity", false, true, H / (4.0f / 3.0f), H, -1.0f, -1.0f, -2.0f, 0.0f},
    {"orthographic_mag_10", true, false, 2.0f / (20.0f * 4.0f / 3.0f), 0.1f, 2.0f / (1.0f - 3000.0f), 0.0f,
     3001.0f / (1.0f - 3000.0f), 1.0f},
};

// The generator labels each instance with its row's Name, so a failure shows the row instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Camera, ProjectionTable, testing::ValuesIn(ProjectionCases),
                         [](const testing::TestParamInfo<ProjectionCase>& info) { return vntest::CaseName(info.param.Name); });

TEST(Camera, DefaultsOfANewCamera)
{
    auto camera = makeCamera({0, 0, 0}, {0, 0, 100});
    EXPECT_EQ(camera->getType(), ESNT_CAMERA);
    // The literal pins the numeric value too, so renumbering the enumerator fails here even when
    // getType still returns it.
    EXPECT_EQ(camera->getType(), 0x5F6D6163u);
    EXPECT_FLOAT_EQ(camera->getFOV(), 1.2566371f);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 4.0f / 3.0f);
    EXPECT_EQ(camera->getNearValue(), 1.0f);
    EXPECT_EQ(camera->getFarValue(), 3000.0f);
    expectNear(camera->getUpVector(), {0, 1, 0});
    EXPECT_FALSE(camera->isOrthogonal());
    EXPECT_EQ(camera->getMAG(), 1.0f);
    EXPECT_TRUE(camera->isInputReceiverEnabled());
    // No matrices have been calculated yet; the view tests below see this turn true after
    // recalculateMatrices.
    EXPECT_FALSE(camera->isViewAreaComputed());
    EXPECT_FALSE(camera->getTargetNode());
    EXPECT_FALSE(camera->clone());
    // Until the frustum is calculated its box holds no points: the minimum starts at the largest
    // float, which any real point would lower.
    EXPECT_EQ(camera->getViewFrustum().BoundingBox.MinEdge.X, std::numeric_limits<float>::max());
    // A camera keeps culling off whatever mode is requested.
    camera->setAutomaticCulling(nullptr, EAC_FRUSTUM_BOX);
    EXPECT_EQ(camera->getAutomaticCulling(), EAC_OFF);
}

TEST(Camera, ViewLooksDownNegativeZAtTheTarget)
{
    auto camera = makeCamera({0, 0, 0}, {0, 0, 100});
    camera->recalculateMatrices();
    // The target lies 100 units ahead, and ahead is negative Z in view space.
    expectNear(transformed(camera->getViewMatrix(), {0, 0, 100}), {0, 0, -100});
    // Right-handed: world +X (on the left when looking down +Z with Y up) maps to view -X.
    expectNear(transformed(camera->getViewMatrix(), {1, 0, 0}), {-1, 0, 0});
    EXPECT_TRUE(camera->isViewAreaComputed());
}

TEST(Camera, ViewOfAMovedCameraPutsItsPositionAtTheOrigin)
{
    auto camera = makeCamera({10, 5, -3}, {10, 5, 20});
    camera->recalculateMatrices();
    expectNear(transformed(camera->getViewMatrix(), {10, 5, -3}), {0, 0, 0});
    // This point is 10 units ahead of the camera, from z = -3 to z = 7, hence -10 in view space.
    expectNear(transformed(camera->getViewMatrix(), {10, 5, 7}), {0, 0, -10});
    // The inverse view takes view space back to the world.
    expectNear(transformed(camera->getInverseViewMatrix(), {0, 0, -10}), {10, 5, 7});
}

TEST(Camera, LookingStraightDownGivesAUsableView)
{
    // The view direction is parallel to the default up vector (0, 1, 0). Their cross product is
    // zero, so the camera has to find its x axis another way.
    auto camera = makeCamera({0, 50, 0}, {0, 0, 0});
    camera->recalculateMatrices();
    const core::matrix4& v = camera->getViewMatrix();
    // Normalising a zero-length axis by division would show up here as NaN or infinity.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(v[i])) << i;
    expectNear(transformed(v, {0, 0, 0}), {0, 0, -50});
    // The x axis is not degenerate.
    const float xLength = std::sqrt(v[0] * v[0] + v[4] * v[4] + v[8] * v[8]);
    EXPECT_NEAR(xLength, 1.0f, 1e-5f);
}

TEST(Camera, TargetAtThePositionGivesZeroAxes)
{
    // With target and position equal the view direction is zero, and so is each axis derived from
    // it. The position is away from the origin so that the translation elements 12 to 14 are
    // tested as well.
    auto camera = makeCamera({1, 2, 3}, {1, 2, 3});
    camera->recalculateMatrices();
    const core::matrix4& v = camera->getViewMatrix();
    // Stops before element 15, the only one that stays nonzero.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(v[i], 0.0f) << i;
    EXPECT_EQ(v[15], 1.0f);
    // No inverse: it stays a copy of the view.
    EXPECT_EQ(camera->getInverseViewMatrix(), v);
}

TEST(Camera, FrustumPlanesPointOutwardAndContainTheView)
{
    auto camera = makeCamera({0, 0, 0}, {0, 0, 100});
    // With ratio 1 and a 90 degree field of view, the half width and half height at a distance
    // equal that distance. At far 100 the corners therefore lie at 100 in X and Y.
    camera->setAspectRatio(1.0f);
    camera->setFOV(3.14159265f / 2.0f);
    camera->setFarValue(100.0f);
    camera->recalculateMatrices();
    const SViewFrustum& f = camera->getViewFrustum();

    // A plane holds the points where Normal · p + D = 0, with the normal pointing out of the
    // frustum. For the far plane, z = 100 gives 100 - 100 = 0, and the inner point z = 50 gives
    // -50, which is behind it.
    struct PlaneCase {
        SViewFrustum::E_PLANE Plane;
        core::vector3df Normal;
        float D;
    };
    // Each side plane is tilted by 45 degrees, so both nonzero parts of its unit normal have
    // length sqrt(0.5).
    const float s = std::sqrt(0.5f);
    const PlaneCase planes[] = {
        {SViewFrustum::VF_FAR_PLANE, {0, 0, 1}, -100.0f},
        {SViewFrustum::VF_NEAR_PLANE, {0, 0, -1}, 1.0f},
        // Looking down +Z, view-space right is world -X.
        {SViewFrustum::VF_LEFT_PLANE, {s, 0, -s}, 0.0f},
        {SViewFrustum::VF_RIGHT_PLANE, {-s, 0, -s}, 0.0f},
        {SViewFrustum::VF_BOTTOM_PLANE, {0, -s, -s}, 0.0f},
        {SViewFrustum::VF_TOP_PLANE, {0, s, -s}, 0.0f},
    };
    for (const PlaneCase& c : planes) {
        SCOPED_TRACE(c.Plane);
        expectNear(f.Planes[c.Plane].Normal, c.Normal, 1e-3f);
        EXPECT_NEAR(f.Planes[c.Plane].D, c.D, 1e-2f);
        // A point well inside lies behind every plane.
        EXPECT_LT(f.Planes[c.Plane].getDistanceTo({0, 0, 50}), 0.0f);
    }
    // The left corner is at world +X for the same reason as the left plane's normal.
    expectNear(f.getFarCorner(SViewFrustum::VF_TOP_PLANE, SViewFrustum::VF_LEFT_PLANE), {100, 100, 100}, 1e-2f);
    // The box starts at z = 0 and not at the near distance 1, because it includes the camera
    // position.
    expectNear(f.BoundingBox.MinEdge, {-100, -100, 0}, 1e-2f);
    expectNear(f.BoundingBox.MaxEdge, {100, 100, 100}, 1e-2f);
    expectNear(f.CameraPosition, {0, 0, 0});
}

TEST(Camera, ProjectionSetByHandStaysUntilAParameterChanges)
{
    auto camera = makeCamera({0, 0, 0}, {0, 0, 1});
    core::matrix4 m;
    m[0] = 7.0f;
    camera->setProjectionMatrix(m, true);
    EXPECT_TRUE(camera->isOrthogonal());
    EXPECT_EQ(camera->getProjectionMatrix(), m);
    // Recalculating must leave a projection set by hand alone; only a parameter setter replaces
    // it.
    camera->recalculateMatrices();
    EXPECT_EQ(camera->getProjectionMatrix(), m);

    // The new projection is computed from the parameters and drops the matrix set above. Element 5
    // is 1 / MAG, here 1/2.
    camera->setMAG(2.0f);
    EXPECT_FLOAT_EQ(camera->getProjectionMatrix()[5], 0.5f);
    EXPECT_FLOAT_EQ(camera->getProjectionMatrix()[15], 1.0f);
}

// Logs an event only when it is actually handed over. TakesEvents decides whether the camera
// should offer one, and Consumes is the answer that ends or continues the search.
class EventAnimator : public RecordingAnimator {
public:
    EventAnimator(Journal* journal, const char* name, bool takesEvents, bool consumes)
        : RecordingAnimator(journal, name), TakesEvents(takesEvents), Consumes(consumes)
    {
    }
    bool isEventReceiverEnabled() const override { return TakesEvents; }
    bool OnEvent(const vnf::CoreEvent&) override
    {
        Log->add("event " + Name);
        return Consumes;
    }
    bool TakesEvents;
    bool Consumes;
};

TEST(Camera, EventsGoToTheAnimatorsThatTakeThemUntilOneConsumes)
{
    // Declared before the camera, so the journal outlives the animators that hold a pointer to it.
    Journal log;
    auto camera = makeCamera({0, 0, 0}, {0, 0, 1});
    // This one would consume the event if it were asked, so a camera that ignored
    // isEventReceiverEnabled would stop here and fail the test.
    camera->addAnimator(new EventAnimator(&log, "deaf", false, true));
    camera->addAnimator(new EventAnimator(&log, "passes", true, false));
    camera->addAnimator(new EventAnimator(&log, "eats", true, true));
    // Takes events as well, but must not be reached once the animator before it has consumed the
    // event.
    camera->addAnimator(new EventAnimator(&log, "late", true, true));
    // Drops anything logged during setup, leaving only the event lines to compare.
    log.Lines.clear();
    EXPECT_TRUE(camera->OnEvent(vnf::CoreEvent{}));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"event passes", "event eats"}));

    log.Lines.clear();
    // With the receiver off, the camera reports the event as not handled and asks no animator.
    camera->setInputReceiverEnabled(false);
    EXPECT_FALSE(camera->OnEvent(vnf::CoreEvent{}));
    EXPECT_TRUE(log.Lines.empty());
}

// A scene manager on the null driver that records what nodes register.
class RegisterRecorder : public CSceneManager {
public:
    RegisterRecorder(const boost::intrusive_ptr<video::IVideoDriver>& driver, Journal* journal)
        : CSceneManager(driver, nullptr, nullptr, nullptr, nullptr, nullptr), Log(journal)
    {
    }
    // Logs the node's name, pass and layer, ignores the other arguments and never calls the base
    // class, so nothing is queued for drawing. Returning true tells the node that it was accepted.
    bool registerNode(ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>&, void*,
                      E_SCENE_NODE_RENDER_PASS pass, const core::vector3df*, int layer) override
    {
        Log->add("register " + nameOf(node) + " pass " + std::to_string(pass) + " layer " + std::to_string(layer));
        return true;
    }
    // Not owned; the journal has to outlive the manager.
    Journal* Log;
};

// Log and Driver must stay declared before Manager, which is constructed from both. The camera
// starts outside the scene, so each test chooses what to set up before adding it to Root.
struct ManagedCamera {
    Journal Log;
    boost::intrusive_ptr<video::IVideoDriver> Driver{new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    boost::intrusive_ptr<RegisterRecorder> Manager{new RegisterRecorder(Driver, &Log)};
    boost::intrusive_ptr<TestNode> Root = makeNode("root");
    CameraPtr Camera = makeCamera({0, 0, 0}, {0, 0, 1});

    ManagedCamera()
    {
        Camera->setName("camera");
        // Root gets the manager before any child is added, so a camera joins a scene that is
        // already managed.
        Root->setSceneManager(Manager.get());
    }
};

TEST(Camera, OnlyTheActiveCameraRegistersInTheCameraPass)
{
    ManagedCamera m;
    m.Root->addChild(m.Camera);
    // An inactive camera still succeeds and calculates its view, but leaves no entry in the log.
    EXPECT_TRUE(m.Camera->onRegisterSceneNode(nullptr));
    EXPECT_TRUE(m.Log.Lines.empty());
    EXPECT_TRUE(m.Camera->isViewAreaComputed());

    m.Manager->setActiveCamera(m.Camera);
    m.Camera->onRegisterSceneNode(nullptr);
    // The layer is the largest signed 32-bit integer.
    EXPECT_EQ(m.Log.Lines, (std::vector<std::string>{"register camera pass 0 layer 2147483647"}));
}

TEST(Camera, RenderHandsProjectionAndViewToTheDriver)
{
    ManagedCamera m;
    m.Root->addChild(m.Camera);
    m.Camera->setPosition({0, 0, 5});
    // The view is built from the absolute position, so this must come between setPosition and
    // recalculateMatrices; otherwise the view would belong to the old position.
    m.Camera->updateAbsolutePosition(false);
    m.Camera->recalculateMatrices();
    m.Camera->render(nullptr);
    EXPECT_EQ(m.Driver->getTransform(video::ETS_VIEW), m.Camera->getViewMatrix());
    EXPECT_EQ(m.Driver->getTransform(video::ETS_PROJECTION), m.Camera->getProjectionMatrix());

    // Without a scene manager there is no driver to draw with.
    auto lone = makeCamera({0, 0, 0}, {0, 0, 1});
    // There is nothing to compare here; the call just has to return without touching a driver.
    lone->render(nullptr);
}

// Supplies dimensions only. Binding does nothing, as no test draws into it.
struct SizedTarget : video::IRenderTarget {
    SizedTarget(video::IVideoDriver* driver, int width, int height)
        : IRenderTarget(driver, core::dimension2d<int>(width, height), static_cast<video::E_ANTIALIASING_SETTING>(0))
    {
    }
    void bind() override {}
    void unbind() override {}
};

TEST(Camera, JoiningASceneTakesTheRenderTargetRatio)
{
    ManagedCamera m;
    // Pushed before addChild, so that it is the current render target at the moment the camera
    // joins.
    m.Driver->pushRenderTarget(new SizedTarget(m.Driver.get(), 640, 480));
    m.Root->addChild(m.Camera);
    EXPECT_FLOAT_EQ(m.Camera->getAspectRatio(), 640.0f / 480.0f);
}

TEST(Camera, RemovingTheActiveCameraLeavesNoActiveCamera)
{
    ManagedCamera m;
    m.Root->addChild(m.Camera);
    m.Manager->setActiveCamera(m.Camera);
    // The fixture still holds a reference, so the camera object survives. The manager's active
    // camera is cleared by the removal itself, not by the camera's destruction.
    m.Camera->remove();
    EXPECT_FALSE(m.Manager->getActiveCamera());
    EXPECT_TRUE(m.Root->getChildren().empty());
}

TEST(Camera, AttributesRoundTripExceptTheAspectRatio)
{
    auto camera = makeCamera({1, 2, 3}, {4, 5, 6});
    // This and the setters below choose values that differ from the defaults, so a value that was
    // not restored cannot pass unnoticed.
    camera->setUpVector({0, 0, 1});
    camera->setFOV(0.5f);
    camera->setAspectRatio(2.0f);
    camera->setNearValue(0.25f);
    camera->setFarValue(500.0f);
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    camera->serializeAttributes(attributes.get(), nullptr);
    // The ratio is written out, yet reading it back is not expected to change the copy, which
    // keeps its default 4/3 below.
    EXPECT_FLOAT_EQ(attributes->getFloat("Aspect"), 2.0f);

    auto copy = makeCamera({0, 0, 0}, {0, 0, 1});
    copy->deserializeAttributes(attributes.get(), nullptr);
    expectNear(copy->getTarget(), {4, 5, 6});
    expectNear(copy->getUpVector(), {0, 0, 1});
    EXPECT_FLOAT_EQ(copy->getFOV(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getNearValue(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getFarValue(), 500.0f);
    EXPECT_FLOAT_EQ(copy->getAspectRatio(), 4.0f / 3.0f);
    // No update is called on the copy, so deserializing has to refresh the absolute position as
    // well.
    expectNear(copy->getAbsolutePosition(), {1, 2, 3});
}

// Gives the test direct access to the inherited TargetNode, so a target can be assigned without
// going through a scene.
class TrackerWithTarget : public CCameraTargetTrackerSceneNode {
public:
    using CCameraTargetTrackerSceneNode::CCameraTargetTrackerSceneNode;
    void track(const boost::intrusive_ptr<ISceneNode>& node) { TargetNode = node; }
};

TEST(Camera, TrackerWithoutTargetLooksDownItsLocalNegativeZ)
{
    boost::intrusive_ptr<CCameraTargetTrackerSceneNode> tracker(
        new CCameraTargetTrackerSceneNode(-1, {0, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(tracker->getType(), ESNT_CAMERA_TARGET_TRACKER);
    tracker->setPosition({1, 0, 0});
    tracker->setRotation(core::quaternion(0.0f, 3.14159265f / 2.0f, 0.0f));
    tracker->updateAbsolutePosition(false);
    // Registering is what moves the target. It ends up 100 units along the turned axis from the
    // position, so X is 1 - 100 = -99.
    tracker->onRegisterSceneNode(nullptr);
    // Local -Z turned 90 degrees about Y is world -X.
    expectNear(tracker->getTarget(), {-99, 0, 0}, 1e-3f);
}

TEST(Camera, TrackerLooksAtItsTargetNode)
{
    boost::intrusive_ptr<TrackerWithTarget> tracker(new TrackerWithTarget(-1, {0, 0, 0}, {0, 0, 0}));
    auto target = makeNode("target");
    target->setPosition({3, 4, 5});
    // The tracker follows the node's place in the world, so the absolute position must be current
    // before the tracker registers.
    target->updateAbsolutePosition(false);
    tracker->track(target);
    EXPECT_EQ(tracker->getTargetNode().get(), target.get());
    tracker->onRegisterSceneNode(nullptr);
    expectNear(tracker->getTarget(), {3, 4, 5});
    // The same registration also rebuilt the view. A point looked at lies on the view axis, so X
    // and Y vanish, and Z is minus the distance, about -7.07 here (the square root of 9 + 16 +
    // 25).
    core::vector3df inView = transformed(tracker->getViewMatrix(), {3, 4, 5});
    EXPECT_NEAR(inView.X, 0.0f, 1e-4f);
    EXPECT_NEAR(inView.Y, 0.0f, 1e-4f);
    EXPECT_LT(inView.Z, 0.0f);
}

} // namespace
