// Cameras, lights and coronas built from database records.
#include "../file/DatabaseFixture.h"

#include "lumora/collada/node/CBillboardSceneNode.h"
#include "lumora/collada/node/CCameraFreeSceneNode.h"
#include "lumora/collada/node/CCameraSceneNode.h"
#include "lumora/collada/node/CCoronasSceneNode.h"
#include "lumora/collada/node/CLightSceneNode.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/io/CAttributes.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CNullDriver.h"
#include "support/CaseName.h"
#include "vnf/base/FourCC.h"

#include "lumora/scene/node/CEmptySceneNode.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace lsdbtest;
using core::vector3df;

namespace {

// Takes its argument by value, because normalize() works in place and callers pass temporaries or
// vectors they still need.
vector3df normalized(vector3df v)
{
    v.normalize();
    return v;
}

// Compares component by component, so a failure names the axis that is off. The tolerance is
// absolute, so with the default of 1e-4 large coordinates are held to the same error as unit
// vectors.
void expectNear(const vector3df& actual, const vector3df& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

class DatabaseNodes : public CacheTest {
protected:
    // Round-trips the description through "nodes.lsdb", so a test reads what the file loader
    // yields and not the structures it filled in. A failed load is reported with EXPECT, since
    // ASSERT needs a function returning void; the test then carries on with the unloaded database.
    CColladaDatabase load(const vntools::lsdb::Database& db)
    {
        Write("nodes.lsdb", db);
        CColladaDatabase out("nodes.lsdb");
        EXPECT_TRUE(out.isLoaded());
        return out;
    }
};

// ---- cameras ----

struct UpAxisCase {
    const char* name;
    std::uint32_t axis;
    vector3df up;
};

class CameraUpAxis : public DatabaseNodes, public testing::WithParamInterface<UpAxisCase> {};

TEST_P(CameraUpAxis, FollowsTheDatabase)
{
    vntools::lsdb::Database d;
    d.UpAxis = GetParam().axis;
    d.Cameras.push_back({"cam"});
    const CColladaDatabase db = load(d);
    boost::intrusive_ptr<CCameraSceneNode> camera(new CCameraSceneNode(db, *db.getCamera(0)));
    EXPECT_EQ(camera->getUpVector(), GetParam().up);
}

// Axis numbers 0, 1 and 2 pick X, Y and Z. 3 is the first number past them and must leave the
// camera's up vector at +Y, the same result as axis 1.
const UpAxisCase UpAxisCases[] = {
    {"x", 0, {1, 0, 0}},
    {"y", 1, {0, 1, 0}},
    {"z", 2, {0, 0, 1}},
    {"unknown_keeps_the_default", 3, {0, 1, 0}},
};
INSTANTIATE_TEST_SUITE_P(Camera, CameraUpAxis, testing::ValuesIn(UpAxisCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// Two records go in, one for each projection, and each is read through a different node class:
// index 0 by the camera with a target, index 1 by the free camera.
TEST_F(DatabaseNodes, CameraProjectionFromTheRecord)
{
    vntools::lsdb::Database d;
    vntools::lsdb::Camera perspective{"persp"};
    perspective.FieldOfView = 0.7f;
    perspective.AspectRatio = 1.5f;
    perspective.Near = 0.5f;
    perspective.Far = 800.0f;
    vntools::lsdb::Camera ortho{"ortho"};
    // Projection 1 makes the camera orthogonal and changes the meaning of FieldOfView: the 12 set
    // next comes back from getMAG(), while getFOV() keeps its default.
    ortho.Projection = 1;
    ortho.FieldOfView = 12.0f;
    d.Cameras = {perspective, ortho};
    const CColladaDatabase db = load(d);

    boost::intrusive_ptr<CCameraSceneNode> p(new CCameraSceneNode(db, *db.getCamera(0)));
    EXPECT_FALSE(p->isOrthogonal());
    EXPECT_FLOAT_EQ(p->getFOV(), 0.7f);
    EXPECT_FLOAT_EQ(p->getAspectRatio(), 1.5f);
    EXPECT_FLOAT_EQ(p->getNearValue(), 0.5f);
    EXPECT_FLOAT_EQ(p->getFarValue(), 800.0f);
    EXPECT_STREQ(p->getUID(), "persp");
    EXPECT_EQ(p->getID(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(p->getType()), vnf::FourCC("daec"));
    // Element 11 carries z into w. With -1 there, a point at z = -10 in view space gets w = 10, so
    // the later division by w shrinks distant things.
    EXPECT_EQ(p->getProjectionMatrix()[11], -1.0f);

    boost::intrusive_ptr<CCameraFreeSceneNode> o(new CCameraFreeSceneNode(db, *db.getCamera(1)));
    // The default angle is taken from a plain scene camera, so this test holds even if that
    // default changes. The temporary pointer lives until the end of the whole expression, so
    // getFOV() is read before the camera is released.
    const float defaultFov = boost::intrusive_ptr<scene::CCameraSceneNode>(
                                 new scene::CCameraSceneNode(0, {0, 0, 0}, {0, 0, 1}))
                                 ->getFOV();
    EXPECT_TRUE(o->isOrthogonal());
    EXPECT_FLOAT_EQ(o->getMAG(), 12.0f);
    EXPECT_FLOAT_EQ(o->getFOV(), defaultFov);
    // In an orthogonal projection w stays 1 at any depth, so element 15 is 1, where the
    // perspective matrix has its w term in element 11.
    EXPECT_EQ(o->getProjectionMatrix()[15], 1.0f);
    EXPECT_STREQ(o->getUID(), "ortho");
    // The type codes of the two camera classes differ only in the case of the last letter, "daec"
    // against "daeC", so compare them exactly.
    EXPECT_EQ(static_cast<std::uint32_t>(o->getType()), vnf::FourCC("daeC"));
}

// One placement of a free camera, with the target and up vector it must produce. The rotation is
// in radians because it goes straight into the quaternion's three-angle constructor.
struct FreeCameraCase {
    const char* name;
    vector3df position;
    vector3df rotationRadians;
    vector3df expectedTarget;
    vector3df expectedUp;
};

class FreeCamera : public DatabaseNodes, public testing::WithParamInterface<FreeCameraCase> {};

TEST_P(FreeCamera, TakesUpAndViewFromTheRecordTurnedByTheNode)
{
    const FreeCameraCase& c = GetParam();
    vntools::lsdb::Database d;
    d.Cameras.push_back({"cam"});
    const CColladaDatabase db = load(d);
    boost::intrusive_ptr<scene::CSceneManager> manager(
        new scene::CSceneManager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    boost::intrusive_ptr<CCameraFreeSceneNode> camera(new CCameraFreeSceneNode(db, *db.getCamera(0)));
    manager->getRootSceneNode()->addChild(camera);
    camera->setPosition(c.position);
    camera->setRotation(core::quaternion(c.rotationRadians.X, c.rotationRadians.Y, c.rotationRadians.Z));
    // The expected target and up vector depend on the node's position and rotation, so the
    // absolute transform is refreshed after both are set and before the camera registers. The
    // results are read after registration.
    camera->updateAbsolutePosition(false);
    camera->onRegisterSceneNode(nullptr);
    expectNear(camera->getTarget(), c.expectedTarget);
    expectNear(camera->getUpVector(), c.expectedUp);
    manager->clear();
}

const float HalfPi = std::numbers::pi_v<float> / 2.0f;
// The target lies along the turned view direction at a distance equal to the largest coordinate of
// the position, or 1 if that is not positive. For (10, 2, 3) the distance is 10, so the target is
// (10, 2, 3 - 10) = (10, 2, -7). For (-5, -6, -7) the largest is -5, so 1 is used and z becomes
// -8.
const FreeCameraCase FreeCameraCases[] = {
    {"origin", {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"moved_scales_the_view_by_the_largest_coordinate", {10, 2, 3}, {0, 0, 0}, {10, 2, -7}, {0, 1, 0}},
    {"negative_coordinates_use_one", {-5, -6, -7}, {0, 0, 0}, {-5, -6, -8}, {0, 1, 0}},
    // A quarter turn about X carries +Y onto +Z and -Z onto +Y.
    {"turned_about_x", {0, 0, 0}, {HalfPi, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
INSTANTIATE_TEST_SUITE_P(Camera, FreeCamera, testing::ValuesIn(FreeCameraCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// ---- lights ----

struct LightCase {
    const char* name;
    std::uint32_t type;
    // Three attenuation factors, then inner cone, outer cone and falloff. The list may stop early
    // or be empty; the values left out must then stay at the light's defaults.
    std::vector<float> parameters;
    video::E_LIGHT_TYPE expectedType;
    video::SColorf ambient, diffuse, specular;
    vector3df attenuation;
    float inner, outer, falloff;
};

class LightRecord : public DatabaseNodes, public testing::WithParamInterface<LightCase> {};

// Allows a small error per channel, as the expected values come from dividing bytes by 255. Alpha
// counts as well.
bool sameColour(const video::SColorf& a, const video::SColorf& b)
{
    return std::fabs(a.r - b.r) < 1e-6f && std::fabs(a.g - b.g) < 1e-6f && std::fabs(a.b - b.b) < 1e-6f
           && std::fabs(a.a - b.a) < 1e-6f;
}

TEST_P(LightRecord, FillsTheLightDescription)
{
    const LightCase& c = GetParam();
    vntools::lsdb::Database d;
    // The colour is given in bytes and the intensity as a separate float. The checks below expect
    // 2.5 back unchanged and the colours not multiplied by it.
    d.Lights.push_back({"lamp", c.type, {255, 128, 0, 200}, 2.5f, c.parameters});
    const CColladaDatabase db = load(d);
    boost::intrusive_ptr<CLightSceneNode> node(new CLightSceneNode(db, *db.getLight(0)));
    const video::CLight& light = *node->getLight();
    EXPECT_EQ(light.getType(), c.expectedType);
    EXPECT_TRUE(sameColour(light.getAmbientColor(), c.ambient));
    EXPECT_TRUE(sameColour(light.getDiffuseColor(), c.diffuse));
    EXPECT_TRUE(sameColour(light.getSpecularColor(), c.specular));
    EXPECT_FLOAT_EQ(light.getIntensity(), 2.5f);
    EXPECT_EQ(light.getAttenuation(), c.attenuation);
    EXPECT_FLOAT_EQ(light.getInnerConeAngle(), c.inner);
    EXPECT_FLOAT_EQ(light.getOuterConeAngle(), c.outer);
    EXPECT_FLOAT_EQ(light.getFalloff(), c.falloff);
    EXPECT_STREQ(node->getUID(), "lamp");
    // The light's id is the address of its record in the database, not an index, so it equals what
    // getLight(0) returns.
    EXPECT_EQ(node->getLightID(), db.getLight(0));
    // The numeric scene id is -1 here, whereas a camera built from the first camera record gets 0.
    EXPECT_EQ(node->getID(), -1);
    // A clone is a plain scene light without record or id.
    boost::intrusive_ptr<scene::ISceneNode> copy = node->clone();
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getUID(), "");
    EXPECT_EQ(dynamic_cast<CLightSceneNode*>(copy.get()), nullptr);
}

// The record's bytes 255, 128, 0, 200 as fractions of 255, about (1, 0.502, 0, 0.784).
const video::SColorf Record(1.0f, 128.0f / 255.0f, 0.0f, 200.0f / 255.0f);
const video::SColorf Zero(0, 0, 0, 0);
const video::SColorf DefaultAmbient(0, 0, 0, 1);
const video::SColorf DefaultDiffuse(1, 1, 1, 1);
const std::vector<float> Six{1, 0.5f, 0.25f, 10, 30, 2};
// The type decides where the single record colour goes. An ambient light takes it as ambient and
// has diffuse and specular set to zero; point, spot and directional lights take it as diffuse and
// specular and keep the default ambient. Attenuation is read for point and spot lights, the cone
// for spots alone, so the other rows expect (1, 0, 0) and 0, 45, 2.
const LightCase LightCases[] = {
    {"ambient", 0, {}, video::ELT_AMBIENT, Record, Zero, Zero, {1, 0, 0}, 0, 45, 2},
    {"point", 1, {1, 0.5f, 0.25f}, video::ELT_POINT, DefaultAmbient, Record, Record, {1, 0.5f, 0.25f}, 0, 45, 2},
    {"spot", 2, Six, video::ELT_SPOT, DefaultAmbient, Record, Record, {1, 0.5f, 0.25f}, 10, 30, 2},
    {"directional", 3, {}, video::ELT_DIRECTIONAL, DefaultAmbient, Record, Record, {1, 0, 0}, 0, 45, 2},
    // Unknown types keep the default point light but take specular colour and intensity.
    {"type_four", 4, Six, video::ELT_POINT, DefaultAmbient, DefaultDiffuse, Record, {1, 0, 0}, 0, 45, 2},
    // A point record without its parameter block keeps the default attenuation.
    {"point_without_parameters", 1, {}, video::ELT_POINT, DefaultAmbient, Record, Record, {1, 0, 0}, 0, 45, 2},
    // A spot record with only the attenuation keeps the default cone.
    {"spot_with_short_parameters", 2, {1, 0.5f, 0.25f}, video::ELT_SPOT, DefaultAmbient, Record, Record,
     {1, 0.5f, 0.25f}, 0, 45, 2},
};
INSTANTIATE_TEST_SUITE_P(Light, LightRecord, testing::ValuesIn(LightCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// A spot record sets both attenuation and cone, the inputs of the two lookup tables, so a freshly
// built node must report each table as needing a rebuild.
TEST_F(DatabaseNodes, SpotRecordsMarkBothTablesStale)
{
    vntools::lsdb::Database d;
    d.Lights.push_back({"spot", 2, {255, 255, 255, 255}, 1.0f, Six});
    const CColladaDatabase db = load(d);
    boost::intrusive_ptr<CLightSceneNode> node(new CLightSceneNode(db, *db.getLight(0)));
    EXPECT_TRUE(node->getLight()->isAttenuationLookupTableStale());
    EXPECT_TRUE(node->getLight()->isSpotLookupTableStale());
}

// ---- coronas ----

TEST_F(DatabaseNodes, CoronasFromTheRecord)
{
    vntools::lsdb::Database d;
    vntools::lsdb::Coronas record;
    record.Id = "glow";
    record.Name = std::string("sun glow");
    record.Width = 0.1f;
    record.Height = 0.0f;
    record.RotationPerDistance = 1.0f;
    record.BaseRotation = 0.5f;
    d.CoronasList.push_back(record);
    const CColladaDatabase db = load(d);
    // The cast gives the null pointer the type IDriverHost*, so the driver is built without a
    // host.
    boost::intrusive_ptr<video::IVideoDriver> driver(new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
    boost::intrusive_ptr<CCoronasSceneNode> node(new CCoronasSceneNode(db, driver.get(), *db.getCoronas(0), nullptr));
    EXPECT_STREQ(node->getName(), "sun glow");
    EXPECT_FLOAT_EQ(node->getWidth(), 0.1f);
    EXPECT_FLOAT_EQ(node->getHeight(), 0.0f); // only setSize replaces zeros
    EXPECT_FLOAT_EQ(node->getRotationPerDistance(), 1.0f);
    EXPECT_FLOAT_EQ(node->getBaseRotation(), 0.5f);
    EXPECT_EQ(node->getID(), -1);
    EXPECT_EQ(static_cast<std::uint32_t>(node->getType()), vnf::FourCC("cons"));
    EXPECT_FALSE(node->clone());
    // Vertices 0 and 1 share the edge at u = 1, vertices 2 and 3 the one at u = 0. The screen size
    // test below relies on this order when it takes the width from vertices 0 and 2 and the height
    // from 0 and 1.
    const float uv[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(node->getVertices()[i].Color, video::SColor(0xFFFFFFFFu));
        EXPECT_EQ(node->getVertices()[i].TexCoord[0], uv[i][0]);
        EXPECT_EQ(node->getVertices()[i].TexCoord[1], uv[i][1]);
    }
    // One interleaved stream set over the node's own vertices.
    const video::CVertexStreams& streams = *node->getVertexStreams();
    EXPECT_EQ(streams.getVertexCount(), 4u);
    const video::SVertexStream* position = streams.getStream(video::EVA_POSITION);
    ASSERT_NE(position, streams.getStreamsEnd());
    // Position and normal take 12 bytes each and the texture coordinates 8, which puts the colour
    // at offset 32; its 4 bytes bring the stride to 36. A change to the vertex layout must change
    // these numbers too.
    EXPECT_EQ(position->Stride, 36);
    EXPECT_EQ(streams.getStream(video::EVA_COLOR0)->Offset, 32u);
    const core::aabbox3df& box = node->getBoundingBox();
    // The box is inverted, with its minimum beyond its maximum on X, so it encloses nothing.
    EXPECT_GT(box.MinEdge.X, box.MaxEdge.X);
}

} // namespace

namespace {

// A scene manager on the null driver that records registrations.
class RecordingManager : public scene::CSceneManager {
public:
    explicit RecordingManager(const boost::intrusive_ptr<video::IVideoDriver>& driver)
        : CSceneManager(driver, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
    }
    // Stores the arguments and does not call the base class, so nothing is queued for drawing.
    // Returning true tells the caller that the node was accepted.
    bool registerNode(scene::ISceneNode*, const void*, const boost::intrusive_ptr<video::CMaterial>&, void* data,
                      scene::E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position, int layer) override
    {
        Filed.push_back({pass, data, position, layer});
        return true;
    }
    struct SFiled {
        scene::E_SCENE_NODE_RENDER_PASS Pass;
        void* Data;
        // Borrowed from the caller and not copied, so compare it with null but do not read through
        // it after registration.
        const core::vector3df* Position;
        int Layer;
    };
    std::vector<SFiled> Filed;
};

// A camera and a corona under one recording manager. The camera starts at the origin looking down
// -Z, and look() sets up a view and has the corona build its quad for it.
struct CoronaScene {
    CoronaScene()
    {
        camera = new scene::CCameraSceneNode(-1, {0, 0, 0}, {0, 0, -100});
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        corona = new CCoronasSceneNode(driver.get(), -1, {0, 0, 0}, nullptr, {0.1f, 0.05f}, video::SColor(0xFF0000FFu));
        manager->getRootSceneNode()->addChild(corona);
    }
    // The body runs before any member is released, so the nodes leave the scene while the driver
    // and the manager still exist.
    ~CoronaScene() { manager->clear(); }

    // The camera at eye looking at target, its matrices handed to the driver, the quad built.
    void look(const vector3df& eye, const vector3df& target, const vector3df& at)
    {
        // The order matters: the camera must be placed, registered and rendered before the corona
        // renders, because the quad is built for the current view. Rendering the corona first
        // would leave it with the quad of the view before.
        camera->setPosition(eye);
        camera->setTarget(target);
        camera->updateAbsolutePosition(false);
        camera->onRegisterSceneNode(nullptr);
        camera->render(nullptr);
        corona->setPosition(at);
        corona->updateAbsolutePosition(false);
        corona->render(nullptr);
    }
    // Normalised device coordinates of vertex i.
    core::vector2d<float> ndc(int i) const
    {
        // The vertices go straight into the view matrix without the corona's own transform,
        // because the quad is built in world space. Applying the node's matrix as well would move
        // it twice.
        const vector3df& p = corona->getVertices()[i].Position;
        core::vector4d<float> c(p.X, p.Y, p.Z, 1.0f);
        camera->getViewMatrix().transformVect(c);
        camera->getProjectionMatrix().transformVect(c);
        // The division by w gives coordinates from -1 to 1 inside the view. It needs w other than
        // zero, so the points tested lie in front of the camera and not in its plane.
        return {c.X / c.W, c.Y / c.W};
    }

    // Declared before the manager because the manager's initialiser uses it; members are
    // initialised in order of declaration, so swapping the two would pass an unset driver.
    boost::intrusive_ptr<video::IVideoDriver> driver{new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    boost::intrusive_ptr<RecordingManager> manager{new RecordingManager(driver)};
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<CCoronasSceneNode> corona;
};

TEST(Coronas, KeepOneScreenSizeOnTheirLineOfSight)
{
    struct Sample {
        float distance;
        float width, height;
        core::vector2d<float> centre, corona;
    };
    std::vector<Sample> samples;
    for (const float distance : {10.0f, 500.0f, 2000.0f}) {
        CoronaScene s;
        // x and y grow with the distance, so every sample lies in the same direction: (2, -1, -10)
        // at 10 units and (400, -200, -2000) at 2000. They must therefore project to the same
        // point on the screen.
        const vector3df at(0.2f * distance, -0.1f * distance, -distance);
        s.look({0, 0, 0}, {0, 0, -100}, at);
        const auto a = s.ndc(0), b = s.ndc(1), c = s.ndc(2), d = s.ndc(3);
        // The corona's own position is projected in the same way as the vertices, to check that
        // the middle of the quad covers it.
        core::vector4d<float> p(at.X, at.Y, at.Z, 1.0f);
        s.camera->getViewMatrix().transformVect(p);
        s.camera->getProjectionMatrix().transformVect(p);
        samples.push_back({distance, std::fabs(a.X - c.X), std::fabs(b.Y - a.Y),
                           {(a.X + b.X + c.X + d.X) / 4.0f, (a.Y + b.Y + c.Y + d.Y) / 4.0f},
                           {p.X / p.W, p.Y / p.W}});
    }
    // Each sample is compared with the one at 10 units, so size and place must hold over a
    // 200-fold change of distance.
    for (const Sample& s : samples) {
        EXPECT_NEAR(s.width, samples[0].width, 1e-3f) << s.distance;
        EXPECT_NEAR(s.height, samples[0].height, 1e-3f) << s.distance;
        EXPECT_NEAR(s.centre.X, s.corona.X, 1e-3f) << s.distance;
        EXPECT_NEAR(s.centre.Y, s.corona.Y, 1e-3f) << s.distance;
    }
    // Without this a quad collapsed to a point would pass, since its width of zero is also the
    // same at each distance.
    EXPECT_GT(samples[0].width, 0.01f);
}

TEST_F(DatabaseNodes, CoronasTurnByPiEveryFiftyUnitsAtOneTurnPerDistance)
{
    vntools::lsdb::Database d;
    vntools::lsdb::Coronas record;
    record.Id = "glow";
    record.Width = 0.1f;
    record.Height = 0.05f;
    record.RotationPerDistance = 1.0f;
    d.CoronasList.push_back(record);
    const CColladaDatabase db = load(d);
    // Offsets of vertex 0 from the quad's centre, in view space, at 50 and 100 units.
    std::vector<vector3df> offsets;
    for (const float distance : {50.0f, 100.0f}) {
        CoronaScene s;
        // The stock corona is taken out of the scene before its pointer is replaced; otherwise the
        // root would keep it alongside the one built from the record, which carries the rotation
        // under test.
        s.corona->remove();
        s.corona = new CCoronasSceneNode(db, s.driver.get(), *db.getCoronas(0), nullptr);
        s.manager->getRootSceneNode()->addChild(s.corona);
        s.look({0, 0, 0}, {0, 0, -100}, {0, 0, -distance});
        const CCoronasSceneNode::SVertex* v = s.corona->getVertices();
        const vector3df centre = (v[0].Position + v[1].Position + v[2].Position + v[3].Position) * 0.25f;
        // Subtracting the centre leaves only the turn and the size. The offsets at 50 and 100
        // units must have equal length; together with the constant screen size this means the quad
        // sits at one depth from the camera, not at the corona itself.
        offsets.push_back(v[0].Position - centre);
        expectNear(v[0].Normal, {0, 0, 1});
    }
    // A half turn (pi) between them: the offset is negated.
    expectNear(offsets[1], -offsets[0], 1e-4f);
    // A zero offset would equal its own negation, so this makes sure there is something to turn.
    EXPECT_GT(offsets[0].getLength(), 0.1f);
}

// Width and height are treated separately, and a zero becomes 1 instead of keeping the former
// value: the width goes from 0.1 to 1 in the first call, the height from 2 to 1 in the second.
TEST(Coronas, SetSizeReplacesZeros)
{
    CoronaScene s;
    s.corona->setSize({0.0f, 2.0f});
    EXPECT_FLOAT_EQ(s.corona->getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(s.corona->getHeight(), 2.0f);
    s.corona->setSize({3.0f, 0.0f});
    EXPECT_FLOAT_EQ(s.corona->getWidth(), 3.0f);
    EXPECT_FLOAT_EQ(s.corona->getHeight(), 1.0f);
}

TEST(Coronas, AttributesRoundTripTheColourToEveryVertex)
{
    CoronaScene s;
    boost::intrusive_ptr<io::CAttributes> in(new io::CAttributes());
    // Loading follows the same rule as setSize(), so this zero must come back as 1, both from the
    // node and from the attributes saved later.
    in->addFloat("Width", 0.0f);
    in->addFloat("Height", 0.25f);
    in->addColor("VColor", video::SColor(0xFFFF0000u));
    s.corona->deserializeAttributes(in.get(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.corona->getVertices()[i].Color, video::SColor(0xFFFF0000u));
    EXPECT_FLOAT_EQ(s.corona->getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(s.corona->getHeight(), 0.25f);
    boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes());
    s.corona->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(out->getColor("VColor"), video::SColor(0xFFFF0000u));
    EXPECT_FLOAT_EQ(out->getFloat("Width"), 1.0f);
    EXPECT_FLOAT_EQ(out->getFloat("Height"), 0.25f);
    // Width, Height and VColor are the whole output; the node's name and transform are not saved
    // with them.
    EXPECT_EQ(out->getAttributeCount(), 3);
}

// A blocking test that blocks every line and copies the line it was given into data, which must
// point to a line3df.
bool blockAll(const core::line3df& line, void* data)
{
    *static_cast<core::line3df*>(data) = line;
    return true;
}

TEST(Coronas, RegisterEveryFrameUnlessBlocked)
{
    CoronaScene s;
    s.camera->setPosition({1, 2, 3});
    // The line tested for blocking runs between absolute positions, so both nodes need this update
    // after they are moved.
    s.camera->updateAbsolutePosition(false);
    s.corona->setPosition({4, 5, 6});
    s.corona->updateAbsolutePosition(false);
    EXPECT_TRUE(s.corona->onRegisterSceneNode(nullptr));
    EXPECT_TRUE(s.corona->onRegisterSceneNode(nullptr));
    // Two calls file two entries: the corona does not check whether it has already registered.
    ASSERT_EQ(s.manager->Filed.size(), 2u);
    EXPECT_EQ(s.manager->Filed[0].Pass, scene::ESNRP_AUTO);
    // The data is the number 1 cast to a pointer, a marker and not an address, so it must not be
    // dereferenced.
    EXPECT_EQ(s.manager->Filed[0].Data, reinterpret_cast<void*>(1));
    EXPECT_EQ(s.manager->Filed[0].Position, nullptr);
    EXPECT_EQ(s.manager->Filed[0].Layer, 0x7FFFFFFF);

    core::line3df seen;
    s.corona->setBlockingTest(&blockAll, &seen);
    EXPECT_TRUE(s.corona->isBlocked());
    // A blocked corona still returns true and only skips the filing, so the return value does not
    // tell whether it will be drawn. The count below stays at 2.
    EXPECT_TRUE(s.corona->onRegisterSceneNode(nullptr));
    EXPECT_EQ(s.manager->Filed.size(), 2u);
    // The line starts at the corona, (4, 5, 6), and ends at the camera, (1, 2, 3).
    EXPECT_EQ(seen, core::line3df(4, 5, 6, 1, 2, 3));
}

// With no active camera render() returns without building a quad, so the vertices keep their
// initial position at the origin.
TEST(Coronas, WithoutCameraTheQuadStays)
{
    CoronaScene s;
    s.manager->setActiveCamera(nullptr);
    s.corona->render(reinterpret_cast<void*>(1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.corona->getVertices()[i].Position, vector3df(0, 0, 0));
}

} // namespace

namespace {

// Packs a billboard record into eight words: kind, alignment, three floats of facing and three of
// axis.
std::array<std::uint32_t, 8> billboardWords(std::uint32_t kind, std::uint32_t alignment, vector3df facing,
                                            vector3df axis)
{
    std::array<std::uint32_t, 8> w{kind, alignment};
    const float f[6] = {facing.X, facing.Y, facing.Z, axis.X, axis.Y, axis.Z};
    // Copies the bits of the floats, 24 bytes into words 2 to 7, exactly to the end of the array.
    // Plain assignment would convert the values, so 1.0f would be stored as the integer 1 and read
    // back as a tiny float.
    std::memcpy(&w[2], f, sizeof(f));
    return w;
}

// A billboard under a parent of its own, so tests can move the parent and see the board follow.
// The database passed in must hold a node with the id "board".
struct BillboardScene {
    explicit BillboardScene(const CColladaDatabase& db)
    {
        camera = new scene::CCameraSceneNode(-1, {0, 0, 0}, {0, 0, 1});
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
        parent = new scene::CEmptySceneNode();
        manager->getRootSceneNode()->addChild(parent);
        node = new CBillboardSceneNode(db, db.getNode("board"));
        parent->addChild(node);
    }
    ~BillboardScene() { manager->clear(); }

    // The camera at eye looking at the origin; the node's world matrix recomputed.
    void lookFrom(const vector3df& eye)
    {
        // The camera's position, target and matrices are brought up to date before the board is
        // updated, since the board turns by them. In the other order it would face where the
        // camera was before.
        camera->setPosition(eye);
        camera->setTarget({0, 0, 0});
        camera->updateAbsolutePosition(false);
        camera->recalculateMatrices();
        manager->getRootSceneNode()->updateAbsolutePosition(true);
        node->updateAbsolutePositionInternal();
    }
    // Shows where a local direction points in the world. rotateVect leaves out the translation, so
    // moving the parent does not affect the result.
    vector3df axisImage(const vector3df& v) const
    {
        vector3df out = v;
        node->getAbsoluteTransformation().rotateVect(out);
        return out;
    }

    boost::intrusive_ptr<scene::CSceneManager> manager{
        new scene::CSceneManager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)};
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<scene::CEmptySceneNode> parent;
    boost::intrusive_ptr<CBillboardSceneNode> node;
};

class Billboards : public DatabaseNodes {
protected:
    // In these tests kind 0 turns freely and kind 2 only about the axis; alignment 0 faces the
    // camera's position and alignment 2 copies the axes of its view.
    CColladaDatabase board(std::uint32_t kind, std::uint32_t alignment, vector3df facing, vector3df axis)
    {
        vntools::lsdb::Database d;
        d.VisualScenes.push_back({"scene", std::nullopt, {}});
        vntools::lsdb::Node n;
        n.Id = "board";
        // Set before the node is pushed, because push_back stores a copy and later changes to n
        // would not reach the file.
        n.Billboard = billboardWords(kind, alignment, facing, axis);
        d.VisualScenes[0].Nodes.push_back(n);
        return load(d);
    }
};

TEST_F(Billboards, FreeFacingTurnsTowardsTheCameraWhereverItIs)
{
    const CColladaDatabase db = board(0, 0, {0, 0, 1}, {0, 1, 0});
    BillboardScene s(db);
    EXPECT_EQ(static_cast<std::uint32_t>(s.node->getType()), vnf::FourCC("daeb"));
    for (const vector3df eye : {vector3df(0, 0, 10), vector3df(10, 0, 0), vector3df(-3, 4, -5), vector3df(2, -6, 1)}) {
        s.lookFrom(eye);
        // Board and target are both at the origin, so the direction from the board to the camera
        // is simply the normalised eye position.
        expectNear(normalized(s.axisImage({0, 0, 1})), normalized(eye), 1e-4f);
        // Local up stays in the plane of the world up and the view direction.
        EXPECT_NEAR(s.axisImage({0, 1, 0}).dotProduct(normalized(eye).crossProduct({0, 1, 0})), 0.0f, 1e-4f);
    }
}

TEST_F(Billboards, AlignedWithTheViewAxes)
{
    const CColladaDatabase db = board(0, 2, {0, 0, 1}, {0, 1, 0});
    BillboardScene s(db);
    for (const vector3df eye : {vector3df(0, 0, 10), vector3df(7, 3, 2), vector3df(-4, 1, -9)}) {
        s.lookFrom(eye);
        // The view matrix holds the camera's axes in world space: right in elements 0, 4, 8, up in
        // 1, 5, 9 and backwards, towards the viewer, in 2, 6, 10. Comparing all three also fixes
        // the roll about the line of sight.
        const core::matrix4& v = s.camera->getViewMatrix();
        expectNear(s.axisImage({0, 0, 1}), {v[2], v[6], v[10]});
        expectNear(s.axisImage({0, 1, 0}), {v[1], v[5], v[9]});
        expectNear(s.axisImage({1, 0, 0}), {v[0], v[4], v[8]});
    }
}

TEST_F(Billboards, AxialOnlySpinsAboutItsAxis)
{
    const CColladaDatabase db = board(2, 0, {0, 0, 1}, {0, 1, 0});
    BillboardScene s(db);
    for (const vector3df eye : {vector3df(10, 3, 0), vector3df(-5, -2, 5), vector3df(0, 8, -8)}) {
        s.lookFrom(eye);
        expectNear(s.axisImage({0, 1, 0}), {0, 1, 0});
        // Dropping the height leaves the part of the direction that a spin about Y can reach: the
        // eye (10, 3, 0) gives (1, 0, 0), however high the camera is.
        const vector3df flat = normalized(vector3df(eye.X, 0, eye.Z));
        expectNear(s.axisImage({0, 0, 1}), flat);
    }
    // Straight above there is no direction to spin to: a quarter turn.
    s.lookFrom({0, 10, 0});
    expectNear(s.axisImage({0, 1, 0}), {0, 1, 0});
    // The flattened direction would be the zero vector here. Only Z is checked, so a quarter turn
    // to either side is accepted.
    EXPECT_NEAR(s.axisImage({0, 0, 1}).Z, 0.0f, 1e-4f);
}

TEST_F(Billboards, WithoutCameraOrdinaryUpdate)
{
    const CColladaDatabase db = board(0, 0, {0, 0, 1}, {0, 1, 0});
    BillboardScene s(db);
    s.manager->setActiveCamera(nullptr);
    s.parent->setPosition({1, 2, 3});
    // Runs the ordinary update of the tree instead of lookFrom(), which would place a camera. The
    // board then takes its parent's translation and is not turned.
    s.manager->getRootSceneNode()->updateAbsolutePosition(true);
    expectNear(s.node->getAbsolutePosition(), {1, 2, 3});
    expectNear(s.axisImage({0, 0, 1}), {0, 0, 1});
}

TEST_F(Billboards, AxialBoxIsSquareAcrossTheAxisAndTheWorldBoxFollowsTheParent)
{
    const CColladaDatabase db = board(2, 0, {0, 0, 1}, {0, 1, 0});
    BillboardScene s(db);
    s.node->computeBoundingBox();
    const core::aabbox3df& box = s.node->getBoundingBox();
    // The same extent in X as in Z, centred on the axis, gives bounds that do not favour one
    // direction of spin.
    EXPECT_EQ(box.MinEdge.X, box.MinEdge.Z);
    EXPECT_EQ(box.MaxEdge.X, -box.MinEdge.X);
    s.parent->setPosition({5, 0, 0});
    s.lookFrom({0, 0, 10});
    const core::aabbox3df& world = s.node->getTransformedBoundingBox();
    // Seen from the parent at (5, 0, 0) the camera lies towards (-5, 0, 10), so the board does
    // spin, but with the box centred on its axis the world centre moves only by the parent's
    // offset.
    expectNear(world.getCenter(), vector3df(5, 0, 0) + box.getCenter());
}

} // namespace

// ---- group nodes' names ----

// A group node reads its record's name where the database holds it (no copy per node); every
// way of reading, finding, saving and copying the name still sees it, and a name set later
// replaces it.
TEST_F(DatabaseNodes, AGroupNodesNameIsItsRecordsUntilAnotherIsSet)
{
    const char* const Long = "a_group_name_longer_than_any_short_string_buffer";
    vntools::lsdb::Database d;
    vntools::lsdb::VisualScene scene;
    scene.Id = "scene";
    vntools::lsdb::Node named;
    named.Id = "named";
    named.Name = std::string(Long);
    vntools::lsdb::Node unnamed;
    unnamed.Id = "unnamed";
    scene.Nodes = {named, unnamed};
    d.VisualScenes = {scene};
    // The node points into this database for its name, so the database has to outlive it. Declared
    // before the nodes, it is destroyed after them.
    const CColladaDatabase db = load(d);
    const SNode* record = db.getNode("named");
    ASSERT_NE(record, nullptr);
    boost::intrusive_ptr<CSceneNode> node(new CSceneNode(db, record));
    // Compares two pointers, so it fails if the node holds its own copy even when the text is
    // equal; the next check compares the characters.
    EXPECT_EQ(node->getName(), db.text(record->Name)); // the database's own text
    EXPECT_STREQ(node->getName(), Long);
    boost::intrusive_ptr<CSceneNode> none(new CSceneNode(db, db.getNode("unnamed")));
    // A record without a name gives an empty string and not null, so callers can use the result
    // without a check.
    EXPECT_STREQ(none->getName(), "");

    boost::intrusive_ptr<scene::CEmptySceneNode> holder(new scene::CEmptySceneNode());
    holder->addChild(node);
    // The search ignores case and must read the same name as getName(), although the node has not
    // been given one itself.
    EXPECT_EQ(holder->getSceneNodeFromName("A_GROUP_NAME_LONGER_THAN_ANY_SHORT_STRING_BUFFER").get(), node.get());

    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    // Saved before the name is changed, so these attributes can restore the original name at the
    // end.
    node->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getString("Name"), Long);
    boost::intrusive_ptr<scene::ISceneNode> copy = node->clone();
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getName(), Long);

    node->setName("door");
    EXPECT_STREQ(node->getName(), "door");
    // Once another name is set the record's name must no longer be found, otherwise the search and
    // getName() would disagree.
    EXPECT_FALSE(holder->getSceneNodeFromName(Long));
    // An empty name counts as set. Treating it as "no name" would bring the record's text back.
    node->setName(std::string());
    EXPECT_STREQ(node->getName(), "");
    // Read back from saved attributes, as any node.
    node->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_STREQ(node->getName(), Long);
    none->setName(std::string("window"));
    EXPECT_STREQ(none->getName(), "window");
}
