// Forces on one-particle fixtures, against the test's own integration of each force law; the
// deflector's crossing cases and friction; binding force nodes to particle nodes through the
// scene, and what a bound system does once its force node is gone.
#include "lumora/io/CAttributes.h"
#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lumora;
using namespace lumora::ps;

namespace {

class Forces : public ::testing::Test {
protected:
    // Leaves exactly one live particle: one second at one birth a second, with room for one. The
    // Life of 100 seconds keeps it alive through the short steps of the tests. The parameters are
    // set before init(), which works from them.
    void SetUp() override
    {
        system.reset(manager.createPCloudSystem(true, true));
        *static_cast<int*>(system->getParameter("MaxParticles")) = 1;
        *static_cast<float*>(system->getParameter("BirthRate")) = 1.0f;
        *static_cast<float*>(system->getParameter("Life")) = 100.0f;
        system->init();
        video::SColor white(0xFFFFFFFFu);
        system->update(1.0f, white);
        ASSERT_EQ(system->getParticleCount(), 1);
    }
    SParticle& particle() { return system->Particles[0]; }
    // Runs one force by hand, without the system's own update, so any change in the particle is
    // the force's doing. It first sets up what a step provides: the step length, a neutral speed
    // scale of 1 per particle, and a cleared flag that the deflector is expected to set.
    void apply(PForce<SParticle>* force, float dt)
    {
        system->Step = dt;
        system->SpeedScales.assign(system->Particles.size(), 1.0f);
        system->setSpeedScaleCalculated(false);
        force->apply(system->Particles.begin(), system->Particles.end(), *system);
    }

    // Members are destroyed in reverse order, so the system goes before the manager that created
    // it.
    PSManager manager;
    std::unique_ptr<IParticleSystem<SParticle>> system;
    core::matrix4 placement;
};

TEST_F(Forces, DirectionalGravityAddsAThousandTimesItsStrengthAlongZ)
{
    // The members are placement, strength, decay and type, with type 0 for directional gravity. A
    // step adds 1000 * 1 * 0.1 = 100 to Z; the second step brings it to 200, and the X speed is
    // left as it was.
    SGravityData data{&placement, 1.0f, 0.0f, 0};
    PGravity<SParticle> gravity(&data);
    particle().Position = {5, 5, 5};
    particle().Velocity = {1, 0, 0};
    apply(&gravity, 0.1f);
    EXPECT_EQ(particle().Velocity, core::vector3df(1, 0, 100));
    apply(&gravity, 0.1f);
    EXPECT_FLOAT_EQ(particle().Velocity.Z, 200.0f);
}

TEST_F(Forces, GravityFallsOffWithItsDecay)
{
    // Element 12 is the X translation, so the origin sits at (3, 0, 0). From (0, 4, 0) the
    // distance is 5 and the pull points along (3, -4, 0) / 5. With decay 0.2 the gain is 500 *
    // exp(-1) * 0.01, about 1.84, split into 1.10 on X and -1.47 on Y.
    placement[12] = 3.0f;
    // Point gravity pulls toward the origin of its placement.
    SGravityData point{&placement, 0.5f, 0.2f, 1};
    PGravity<SParticle> gravity(&point);
    particle().Position = {0, 4, 0};
    particle().Velocity = {0, 0, 0};
    apply(&gravity, 0.01f);
    const float g = 500.0f * std::exp(-5.0f * 0.2f) * 0.01f;
    EXPECT_NEAR(particle().Velocity.X, g * 3.0f / 5.0f, 1e-4f);
    EXPECT_NEAR(particle().Velocity.Y, -g * 4.0f / 5.0f, 1e-4f);
    // Directional: with the distance to the plane through the origin.
    SGravityData plane{&placement, 1.0f, 0.5f, 0};
    PGravity<SParticle> down(&plane);
    particle().Position = {0, 0, -2};
    particle().Velocity = {0, 0, 0};
    apply(&down, 0.01f);
    // The particle lies 2 below the plane, so the decay term is exp(-2 * 0.5) = exp(-1) and the
    // gain about 3.68. The distance counts as positive on this side too, and the pull still points
    // along +Z.
    EXPECT_NEAR(particle().Velocity.Z, 1000.0f * std::exp(-1.0f) * 0.01f, 1e-3f);
}

TEST_F(Forces, WindMovesPositionsNotVelocities)
{
    SWindData data{&placement, 0.01f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
    PWind<SParticle> wind(&data);
    particle().Position = {0, 0, 0};
    particle().Velocity = {1, 2, 3};
    // With strength 0.01 the wind's step is 0.5 * 1000 * 0.01 = 5, and the position moves by 0.5 *
    // 5 = 2.5.
    apply(&wind, 0.5f);
    // step = Z * dt * 1000 * strength; position += dt * step.
    EXPECT_NEAR(particle().Position.Z, 0.5f * 0.5f * 10.0f, 1e-5f);
    EXPECT_EQ(particle().Velocity, core::vector3df(1, 2, 3));
}

TEST_F(Forces, WindTurbulencePushesByTheFifteenBitSequence)
{
    SWindData data{&placement, 0.0f, 0.0f, 2.0f, 3.0f, 1.0f, 0};
    PWind<SParticle> wind(&data);
    particle().Position = {0, 0, 0};
    // The generator's state is shared, so the test draws three numbers, then seeds again with 7 to
    // make the wind draw the same three, in the order X, Y, Z. With strength 0 only turbulence is
    // left, and an axis moves by at most 2 * 3 * 0.5 * 0.5 = 1.5.
    PSRand15::seed(7);
    const float r1 = static_cast<float>(PSRand15::next());
    const float r2 = static_cast<float>(PSRand15::next());
    const float r3 = static_cast<float>(PSRand15::next());
    PSRand15::seed(7);
    apply(&wind, 0.5f);
    // turbulence x frequency x dt x r / 32767, then moved by dt of it: never centred on zero.
    const float k = 2.0f * 3.0f * 0.5f / 32767.0f * 0.5f;
    EXPECT_NEAR(particle().Position.X, r1 * k, 1e-5f);
    EXPECT_NEAR(particle().Position.Y, r2 * k, 1e-5f);
    EXPECT_NEAR(particle().Position.Z, r3 * k, 1e-5f);
}

TEST_F(Forces, VortexDropsAlongItsAxisAndGrowsTangentialSpeed)
{
    SVortexData data;
    data.Transformation = &placement;
    data.AxialDrop = 2.0f;
    data.AdDamping = 0.5f;
    data.OrbitalSpeed = 1.0f;
    data.OsRange = 10.0f;
    // A negative range keeps the orbital motion from reaching the particle at radius 2, so the
    // first step shows the axial drop and the tangential growth alone.
    data.OmRange = -1.0f;
    PVortex<SParticle> vortex(&data);
    // On the X axis, moving along Y: tangential to the Z axis.
    particle().Position = {2, 0, 0};
    particle().Velocity = {0, 3, 0};
    apply(&vortex, 0.1f);
    // Axial: 0.1 * 2 * 0.5 along Z; tangent t = r x a = (-2,0,0) x (0,0,1) = (0,2,0) -> (0,1,0).
    EXPECT_NEAR(particle().Velocity.Z, 0.1f, 1e-6f);
    EXPECT_NEAR(particle().Velocity.Y, 3.0f + 0.1f * 3.0f, 1e-5f);
    // Without tangential speed none is gained, and the orbital pull is skipped rather than
    // divided by zero.
    data.OmRange = 10.0f;
    particle().Position = {2, 0, 0};
    particle().Velocity = {0, 0, 0};
    apply(&vortex, 0.1f);
    EXPECT_NEAR(particle().Velocity.Y, 0.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite(particle().Velocity.X));
}

struct DeflectorCase {
    const char* Name;
    core::vector3df Position;
    core::vector3df Velocity;
    bool Deflected;
};

// Forces already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Deflector : public Forces, public ::testing::WithParamInterface<DeflectorCase> {};

TEST_P(Deflector, CrossingTheRectangleDuringTheStepBounces)
{
    // A full bounce without friction on a rectangle of 4 by 4 centred on the placement, so it
    // reaches 2 to either side. In a step of 0.2 a speed of 10 covers 2 units: enough from z = 1,
    // too little from z = 5, and x = 3 lies outside.
    SDeflectorData data{&placement, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f};
    PDeflector<SParticle> deflector(&data);
    particle().Position = GetParam().Position;
    particle().Velocity = GetParam().Velocity;
    apply(&deflector, 0.2f);
    if (GetParam().Deflected) {
        // Out of the plane on the normal's side, moving back with the full bounce.
        EXPECT_NEAR(particle().Position.Z, 0.3f, 1e-5f);
        EXPECT_NEAR(particle().Velocity.Z, -GetParam().Velocity.Z, 1e-4f);
        EXPECT_NEAR(particle().Velocity.X, GetParam().Velocity.X, 1e-4f);
    } else {
        // Compared exactly, not with a tolerance: a particle that does not cross must be left
        // untouched.
        EXPECT_EQ(particle().Position, GetParam().Position);
        EXPECT_EQ(particle().Velocity, GetParam().Velocity);
    }
    // Holds for the undeflected cases too: the deflector marks the speed scales as calculated
    // whether or not anything crossed.
    EXPECT_TRUE(system->isSpeedScaleCalculated());
}

// The last argument turns Name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Deflector,
                         ::testing::Values(DeflectorCase{"Crossing", {0, 0, 1}, {1, 0, -10}, true},
                                           DeflectorCase{"FromBehind", {0, 0, -1}, {0, 0, 10}, true},
                                           DeflectorCase{"Parallel", {0, 0, 1}, {5, 0, 0}, false},
                                           DeflectorCase{"StartingOnThePlane", {0, 0, 0}, {0, 0, -10}, false},
                                           DeflectorCase{"TooSlowToReach", {0, 0, 5}, {0, 0, -10}, false},
                                           DeflectorCase{"OutsideTheRectangle", {3, 0, 1}, {0, 0, -10}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Forces, FullFrictionAndNoBounceLeaveTheParticleAtRestBeforeThePlane)
{
    SDeflectorData data{&placement, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 4.0f, 4.0f};
    PDeflector<SParticle> deflector(&data);
    particle().Position = {0, 0, 1};
    particle().Velocity = {3, 0, -10};
    apply(&deflector, 0.2f);
    EXPECT_NEAR(particle().Position.Z, 0.3f, 1e-5f);
    EXPECT_NEAR(particle().Velocity.getLength(), 0.0f, 1e-5f);
}

TEST(PDeflectorFriction, CoefficientTable)
{
    using D = PDeflector<SParticle>;
    EXPECT_EQ(D::GetFrictionCoefficient(0.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(D::GetFrictionCoefficient(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
    // A real bounce loses the fixed share.
    EXPECT_FLOAT_EQ(D::GetFrictionCoefficient(0.25f, 1.0f, 10.0f, 0.5f), 0.75f);
    // A slide loses it over the time it slides.
    EXPECT_FLOAT_EQ(D::GetFrictionCoefficient(0.25f, 0.1f, 10.0f, 0.5f), std::pow(0.75f, 0.5f));
    // Between the two, a blend.
    const float e = 0.5f / 10.0f / 0.035f - 1.0f;
    // The weight e is 0.05 / 0.035 - 1 = 0.4286, so the result is 0.5714 * 0.8660 + 0.4286 * 0.75,
    // about 0.816. For the two cases above, the same formula gives 1.86 and -0.71, outside 0 to 1,
    // where the pure bounce and the pure slide apply.
    EXPECT_NEAR(D::GetFrictionCoefficient(0.25f, 0.5f, 10.0f, 0.5f), (1 - e) * std::pow(0.75f, 0.5f) + e * 0.75f, 1e-6f);
}

TEST_F(Forces, DeflectorsActAfterOtherForces)
{
    SGravityData g{&placement, 0.0f, 0.0f, 0};
    SDeflectorData d{&placement, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f};
    // The deflector is added first on purpose: after initPForcesModel() the force of priority 0
    // must come before the one of priority 1, whatever the order of adding.
    system->addPForce(new PDeflector<SParticle>(&d));
    system->addPForce(new PGravity<SParticle>(&g));
    system->initPForcesModel();
    auto& model = dynamic_cast<PForcesModel<SParticle>&>(*system);
    ASSERT_EQ(model.getForceCount(), 2u);
    EXPECT_EQ(model.Forces[0]->Priority, 0);
    EXPECT_EQ(model.Forces[1]->Priority, 1);
    // The probe was never added; it only shares its data with the gravity in the model. Removal
    // must therefore match by what a force stands for and not by its address. Index 5 is out of
    // range and must change nothing.
    PGravity<SParticle> probe(&g);
    system->removePForce(&probe);
    EXPECT_EQ(model.getForceCount(), 1u);
    system->removePForce(5);
    EXPECT_EQ(model.getForceCount(), 1u);
}

// A node found by its unique identifier, as the scene database's nodes are.
class IdentifiedNode : public scene::CEmptySceneNode {
public:
    explicit IdentifiedNode(std::string uid) : Uid(std::move(uid)) {}
    // The pointer refers to Uid, so it is good as long as the node lives and Uid is not changed.
    const char* getUID() const override { return Uid.c_str(); }
    std::string Uid;
};

TEST(ForceNodes, AttachBindsTheNamedNodesForcesAndAGoneNodeActsNoMore)
{
    PSManager manager;
    boost::intrusive_ptr<scene::CEmptySceneNode> root(new scene::CEmptySceneNode());
    boost::intrusive_ptr<IdentifiedNode> holder(new IdentifiedNode("wind-holder"));
    root->addChild(holder);
    boost::intrusive_ptr<CGravityForceSceneNode> gravity(
        new CGravityForceSceneNode("gravity", false, SGravityData{nullptr, 1.0f, 0.0f, 0}));
    holder->addChild(gravity);
    gravity->setTransformationPtr(holder);
    // A force that is not absolute acts from its own absolute transformation, even though the
    // holder is what gets passed in. This replaces the null placement given at construction.
    EXPECT_EQ(gravity->getTransformationPtr(), &gravity->getAbsoluteTransformation());
    EXPECT_EQ(static_cast<std::uint32_t>(gravity->getType()), 0x66656164u);

    SEmitterDesc emitter;
    emitter.Id = "smoke";
    emitter.MaxParticles = 4;
    emitter.Life = 10.0f;
    boost::intrusive_ptr<CParticleSystemSceneNode> node(
        new CParticleSystemSceneNode(emitter, {"#wind-holder", "#nobody"}, &manager));
    node->initParticleSystem(nullptr, false, 1u, nullptr);
    node->init();
    root->addChild(node);
    // Binding comes after the system is created and the scene put together, since names are looked
    // up from the root. "#wind-holder" finds the node with that UID and "#nobody" finds none,
    // which leaves one force.
    node->attach(root.get());
    auto& model = dynamic_cast<PForcesModel<SParticle>&>(*node->getParticleSystem());
    EXPECT_EQ(model.getForceCount(), 1u);

    node->onAnimate(1000.0f);
    ASSERT_EQ(node->getParticleCount(), 1);
    node->onAnimate(100.0f);
    const float vz = node->getParticleSystem()->getDrawnParticle(0).Velocity.Z;
    // Born and pulled for a second, then a tenth: 1000 per second along the node's Z.
    EXPECT_NEAR(vz, 1100.0f, 1e-2f);
    // The force node goes first: its force object stays with the system but reads nothing.
    holder->removeChild(gravity);
    // The test's own pointer is a second reference, so the node dies only once it has left the
    // holder and this pointer is reset. At 1.2 seconds the particle is well within its Life of 10,
    // so its speed must stay exactly where it was.
    gravity.reset();
    node->onAnimate(100.0f);
    EXPECT_EQ(node->getParticleSystem()->getDrawnParticle(0).Velocity.Z, vz);
}

TEST(ForceNodes, AbsoluteForcesTakeTheHoldersPlacementAndDeflectorsAlways)
{
    boost::intrusive_ptr<scene::CEmptySceneNode> holder(new scene::CEmptySceneNode());
    boost::intrusive_ptr<CWindForceSceneNode> wind(new CWindForceSceneNode("w", true, SWindData{}));
    wind->setTransformationPtr(holder);
    // An absolute force uses the holder's relative transformation. The deflector below is built
    // with false and must still get the holder's, so the flag makes no difference for it.
    EXPECT_EQ(wind->getTransformationPtr(), &holder->getRelativeTransformation());
    boost::intrusive_ptr<CDeflectorForceSceneNode> deflector(new CDeflectorForceSceneNode("d", false, SDeflectorData{}));
    deflector->setTransformationPtr(holder);
    EXPECT_EQ(deflector->getTransformationPtr(), &holder->getRelativeTransformation());
}

TEST(ForceNodes, AttributesRoundTrip)
{
    SVortexData data;
    data.AxialDrop = 1.5f;
    data.OrbitalMotionType = 1;
    data.Clockwise = true;
    data.OmDamping = 0.25f;
    boost::intrusive_ptr<CVortexForceSceneNode> vortex(new CVortexForceSceneNode("v", true, data));
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    vortex->serializeAttributes(attributes.get(), nullptr);
    EXPECT_TRUE(attributes->getBool("isAbsolute"));
    EXPECT_EQ(attributes->getInt("orbitalMotionType"), 1);
    // The copy starts with the opposite flag and default data, so the values checked below can
    // only have come through the attributes.
    boost::intrusive_ptr<CVortexForceSceneNode> copy(new CVortexForceSceneNode("v2", false, SVortexData{}));
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_TRUE(copy->isAbsolute());
    EXPECT_EQ(copy->Data.AxialDrop, 1.5f);
    EXPECT_EQ(copy->Data.OrbitalMotionType, 1);
    EXPECT_TRUE(copy->Data.Clockwise);
    EXPECT_EQ(copy->Data.OmDamping, 0.25f);
}

} // namespace
