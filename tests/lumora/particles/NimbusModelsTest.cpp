// The Nimbus models' edge cases on systems the manager builds: births with variations, the
// atlas and flips, uniform size variation, lifetimes, removal in order, motion and spin, and
// the billboard bake of sub-images, sizes per axis and pivots.
#include "ParticlesTestSupport.h"

#include "lumora/core/Init.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/nimbus/NimbusModels.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

using namespace lumora;
using namespace lumora::ps;

namespace {

using particlestest::kPi;

// The fixture builds one Nimbus particle system from its own manager for a test, which writes
// parameters by name, calls init(), advances time with step() and reads the particles back.
// basics() comes first in these tests because it overwrites many parameters with neutral values
// that the test then changes one at a time. Parameters can also be changed between steps, and the
// next births or updates pick them up. The last two tests stand apart from the fixture: one bakes
// a hand-set particle into vertices on the null driver, the other checks which kind of system
// gives up its storage first.
class Nimbus : public ::testing::Test {
protected:
    void SetUp() override { system.reset(manager.createNimbusSystem(true, true)); }

    // T has to be the type the system stores under that name, since the static_cast from a void
    // pointer checks nothing. The reference is to the live value, so a test can also read back
    // what init() made of it.
    template <class T>
    T& param(const char* name)
    {
        void* p = system->getParameter(name);
        EXPECT_NE(p, nullptr) << name;
        return *static_cast<T*>(p);
    }
    // The particle born last (the render data reorders them by distance).
    const NimbusParticle& newest() const
    {
        // Needs at least one live particle, because min_element on an empty range gives end().
        // With equal ages the first in storage order is returned.
        return *std::min_element(system->Particles.begin(), system->Particles.end(),
                                 [](const NimbusParticle& a, const NimbusParticle& b) { return a.Age < b.Age; });
    }
    void step(float seconds)
    {
        video::SColor white(0xFFFFFFFFu);
        system->update(seconds, white);
    }
    // Unit sizes and scales, with wandering and spin at zero, let a test predict results by hand.
    // Speed, Direction, the size and life variations and the atlas are not touched here, so they
    // keep the values the system was created with.
    void basics(int max, float rate, float life)
    {
        param<int>("MaxParticles") = max;
        param<float>("BirthRate") = rate;
        param<float>("Life") = life;
        param<core::vector3df>("SizeScale") = core::vector3df(1, 1, 1);
        param<core::vector3df>("TargetSize") = core::vector3df(1, 1, 1);
        param<float>("MotionRandom") = 0.0f;
        param<float>("MotionRandomVariation") = 0.0f;
        param<float>("SpinTime") = 0.0f;
        param<float>("SpinVariation") = 0.0f;
        param<float>("SpinPhase") = 0.0f;
        param<float>("SpinPhaseVariation") = 0.0f;
        param<int>("StartAngleType") = 1;
        param<float>("SpinScale") = 1.0f;
        param<float>("SpeedScale") = 1.0f;
    }

    // Declared before the system because members are destroyed in reverse order: the system goes
    // while its manager still exists.
    PSManager manager;
    std::unique_ptr<IParticleSystem<NimbusParticle>> system;
};

TEST_F(Nimbus, BirthsCarryTheirFractionAndMaxParticlesVariesAtEveryInit)
{
    // At 30 births a second, 0.05 s yields 1.5: one particle is born and the half is carried over.
    // The next step has 1.5 + 0.5 = 2 births, so the count goes to 3. Dropping the fraction would
    // give 2.
    basics(100, 30.0f, 10.0f);
    system->init();
    step(0.05f);
    EXPECT_EQ(system->getParticleCount(), 1);
    step(0.05f);
    EXPECT_EQ(system->getParticleCount(), 3);

    param<int>("MaxParticlesVariation") = 10;
    param<int>("MaxParticles") = 100;
    system->init();
    // init() writes the varied count back into the parameter itself, which is why it is read from
    // there. A variation of 10 moves it by less than 10 either way, hence 91 to 109.
    const int once = param<int>("MaxParticles");
    EXPECT_GE(once, 91);
    EXPECT_LE(once, 109);
    // This init() starts from the varied value, not from 100. If the first one gave 104, the
    // second gives 108, and both differences are 4.
    system->init();
    // The random sequence restarts, so the same offset is added again.
    EXPECT_EQ(param<int>("MaxParticles") - once, once - 100);

    // A variation larger than the count cannot make it negative.
    param<int>("MaxParticles") = 1;
    // Because each init() works on the previous result, the loop also checks that the count stays
    // at zero or above when the offsets pile up.
    param<int>("MaxParticlesVariation") = 1000000;
    for (int i = 0; i < 5; ++i) {
        system->init();
        EXPECT_GE(param<int>("MaxParticles"), 0);
    }
}

TEST_F(Nimbus, LifetimesSpanTheirWholeVariationAndTheDeadGoInOrder)
{
    // One second at 100 a second gives 100 births, below the limit of 200. The variation reaches 2
    // - 1 = 1 second either side of 3, so the shortest life is 2 seconds and nobody dies in the
    // first step.
    basics(200, 100.0f, 3.0f);
    param<float>("LifeVariation") = 2.0f;
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 100);
    for (const NimbusParticle& p : system->Particles) {
        EXPECT_GE(p.LifeTime, 2.0f);
        EXPECT_LE(p.LifeTime, 4.0f);
    }
    // Survivors keep their relative order.
    for (std::size_t i = 0; i < system->Particles.size(); ++i)
        system->Particles[i].AnimOffset = static_cast<float>(i);
    param<float>("BirthRate") = 0.0f;
    // The life stage is run alone here, so its time step is set by hand instead of by update().
    // Ages of at most 1 become at most 2.5 against lifetimes from 2 to 4: some particles may die,
    // but those living longer than 2.5 must remain.
    system->Step = 1.5f;
    system->applyPLife(system->Particles.begin(), system->Particles.end());
    ASSERT_FALSE(system->Particles.empty());
    // AnimOffset served as a serial number above. Filling a gap with the last particle would put a
    // high number before a lower one and fail here.
    for (std::size_t i = 1; i < system->Particles.size(); ++i)
        EXPECT_LT(system->Particles[i - 1].AnimOffset, system->Particles[i].AnimOffset);
    for (const NimbusParticle& p : system->Particles)
        EXPECT_LT(p.Age, p.LifeTime);
}

TEST_F(Nimbus, SequentialAtlasPicksAndFlips)
{
    // One birth per one-second step lets newest() pick out the particle of that step. The long
    // life and the limit of 20 leave room for all the births of this test.
    basics(20, 1.0f, 100.0f);
    param<int>("TextureSubDiviseH") = 4;
    param<int>("TextureSubDiviseV") = 2;
    system->init();
    std::vector<std::array<float, 4>> rects;
    for (int i = 0; i < 9; ++i) {
        step(1.0f);
        const NimbusParticle& p = newest();
        rects.push_back({p.TexRect[0], p.TexRect[1], p.TexRect[2], p.TexRect[3]});
    }
    // Cells run along a row first. The sixth birth has index 5: column 5 % 4 = 1 and row 5 / 4 =
    // 1, so u spans 0.25 to 0.5 and v 0.5 to 1. The rectangle is stored as left, top, right,
    // bottom.
    EXPECT_EQ(rects[5], (std::array<float, 4>{0.25f, 0.5f, 0.5f, 1.0f}));
    // Eight cells are used up by index 7, so index 8 wraps to the first cell.
    EXPECT_EQ(rects[8], rects[0]);
    EXPECT_EQ(rects[0], (std::array<float, 4>{0.0f, 0.0f, 0.25f, 0.5f}));

    param<int>("TextureSubDiviseH") = 1;
    param<int>("TextureSubDiviseV") = 1;
    // With a single cell the rectangle is the whole image, {0, 0, 1, 1}. The flip exchanges its
    // left and right edges and leaves the vertical ones alone.
    param<int>("FlipU") = 1;
    step(1.0f);
    const NimbusParticle& flipped = newest();
    EXPECT_EQ((std::array<float, 4>{flipped.TexRect[0], flipped.TexRect[1], flipped.TexRect[2], flipped.TexRect[3]}),
              (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
    // Atlas sizes of 0 from a file count as 1 rather than dividing by zero.
    param<int>("TextureSubDiviseH") = 0;
    param<int>("TextureSubDiviseV") = 3;
    step(1.0f);
    // Three rows make a cell one third high. The absolute value keeps the check independent of
    // which edge is stored first.
    EXPECT_FLOAT_EQ(std::fabs(newest().TexRect[3] - newest().TexRect[1]), 1.0f / 3.0f);
}

TEST_F(Nimbus, UniformSizeVariationGivesEveryAxisOneOffset)
{
    basics(50, 10.0f, 100.0f);
    param<core::vector3df>("TargetSize") = core::vector3df(1, 2, 3);
    // Only X has a variation. Applied per axis, Y and Z would stay at 2 and 3; the uniform setting
    // uses the X offset for all three. An offset of 0.3 gives a base size of (1.3, 2.3, 3.3) and,
    // after the scale of 2, a size of (2.6, 4.6, 6.6).
    param<core::vector3df>("SizeVariation") = core::vector3df(0.5f, 0.0f, 0.0f);
    param<int>("SizeVariationUniform") = 1;
    param<core::vector3df>("SizeScale") = core::vector3df(2, 2, 2);
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 10);
    for (const NimbusParticle& p : system->Particles) {
        const float o = p.BaseSize.X - 1.0f;
        EXPECT_NEAR(p.BaseSize.Y - 2.0f, o, 1e-6f);
        EXPECT_NEAR(p.BaseSize.Z - 3.0f, o, 1e-6f);
        EXPECT_LE(std::fabs(o), 0.5f);
        EXPECT_EQ(p.Size, p.BaseSize * 2.0f);
    }
}

TEST_F(Nimbus, DirectionTurnsWithTheEmitterUnlessInLocalSpace)
{
    basics(10, 1.0f, 100.0f);
    param<core::vector3df>("Direction") = core::vector3df(0, 1, 0);
    param<float>("Speed") = 2.0f;
    // A quarter turn about Z that takes Y to -X, so the direction (0, 1, 0) becomes (-1, 0, 0) and
    // a speed of 2 gives a velocity of -2 along X.
    core::matrix4 turn;
    turn[0] = 0;
    turn[1] = 1;
    turn[4] = -1;
    turn[5] = 0;
    system->setWorldMatrixPtr(&turn);
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    EXPECT_NEAR(system->getDrawnParticle(0).Velocity.X, -2.0f, 1e-5f);
    EXPECT_NEAR(system->getDrawnParticle(0).InitialDirection.X, -1.0f, 1e-5f);
    // The turning matrix is still set. The direction must now stay (0, 1, 0), which leaves the
    // speed of 2 on Y.
    system->LocalSpace = true;
    system->init();
    step(1.0f);
    EXPECT_NEAR(system->getDrawnParticle(0).Velocity.Y, 2.0f, 1e-5f);
}

TEST_F(Nimbus, WanderingChangesDirectionOnlyWhenTheAgeCrossesTheChangeTime)
{
    basics(10, 1.0f, 100.0f);
    param<float>("MotionRandom") = 1.0f;
    param<float>("MotionRandomChangeTime") = 0.5f;
    param<float>("MotionRandomRandomness") = 1.0f;
    param<float>("MotionRandomScale") = 1.0f;
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // No further births, so drawn particle 0 stays the same particle through the loop.
    param<float>("BirthRate") = 0.0f;
    std::vector<bool> changed;
    for (int i = 0; i < 6; ++i) {
        // A copy, not a reference: the update may overwrite the direction in place, and the
        // comparison would then compare it with itself.
        const core::vector3df before = system->getDrawnParticle(0).RandomMotionDirection;
        // Quarter seconds are exact in binary, so the age lands exactly on multiples of 0.5.
        // Reaching the change time counts as crossing it: the change shows at 1.5, not one step
        // later.
        step(0.25f);
        changed.push_back(!(system->getDrawnParticle(0).RandomMotionDirection == before));
    }
    // Ages 1.25, 1.5, 1.75, 2.0, 2.25, 2.5: changes at 1.5, 2.0 and 2.5.
    EXPECT_EQ(changed, (std::vector<bool>{false, true, false, true, false, true}));
}

TEST_F(Nimbus, SpinAdvancesByItsSpeedTimesItsScaleAndStartsAtItsPhase)
{
    basics(10, 1.0f, 100.0f);
    // Spin parameters are in degrees, while SpinAngle is in radians.
    param<float>("SpinTime") = 90.0f;
    param<float>("SpinPhase") = 450.0f;
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // Start pi/2 (450 degrees wrapped), then a second at 90 degrees a second.
    EXPECT_NEAR(system->getDrawnParticle(0).SpinAngle, kPi, 1e-4f);
    // The scale doubles this second's turn to 180 degrees, from pi to 2 pi. The expected value
    // also shows that the running angle is not wrapped back to zero.
    param<float>("SpinScale") = 2.0f;
    param<float>("BirthRate") = 0.0f;
    step(1.0f);
    EXPECT_NEAR(system->getDrawnParticle(0).SpinAngle, 2.0f * kPi, 1e-4f);
}

TEST_F(Nimbus, SpeedScalesAreComputedOncePerUpdate)
{
    basics(10, 10.0f, 100.0f);
    // Speed 1 times scale 0.5 over one second moves a particle 0.5. All ten must reach that X
    // although they are born at different moments of the step.
    param<float>("Speed") = 1.0f;
    param<float>("SpeedScale") = 0.5f;
    param<core::vector3df>("Direction") = core::vector3df(1, 0, 0);
    // An unknown shape starts them at the emitter.
    param<int>("EmitterType") = 9;
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 10);
    EXPECT_TRUE(system->isSpeedScaleCalculated());
    EXPECT_EQ(system->getSpeedS(0), 0.5f);
    // Moved by half their speed for the step.
    for (const NimbusParticle& p : system->Particles)
        EXPECT_FLOAT_EQ(p.Position.X, 0.5f);
}

// A constant-valued curve of three floats.
class ScaleTrack : public IParticleTrack {
public:
    // All three floats equal the time in seconds, so the resulting size reveals which time was
    // sampled: 500 ms gives 0.5. The time asked for is kept for the test to compare.
    void getValue(float timeMs, void* out, int&) const override
    {
        auto* v = static_cast<float*>(out);
        v[0] = v[1] = v[2] = timeMs / 1000.0f;
        LastTime = timeMs;
    }
    float getDurationMs() const override { return 2000.0f; }
    // Mutable because getValue() is const. It starts at -1, which no sample time in the curve's
    // range equals.
    mutable float LastTime = -1.0f;
};

TEST_F(Nimbus, SizeFollowsItsCurveAtTheLifeFraction)
{
    basics(10, 1.0f, 4.0f);
    ScaleTrack track;
    param<const IParticleTrack*>("SizeScaleTrack") = &track;
    // Samples the curve by the fraction of life: age 1 of 4 seconds is 0.25, times the 2000 ms
    // duration is 500 ms. The unit target size and scale leave the curve's 0.5 as the final size.
    param<int>("SizeScaleOverLife") = 1;
    system->init();
    step(1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // A quarter of its life: a quarter of the curve's two seconds.
    EXPECT_FLOAT_EQ(track.LastTime, 500.0f);
    EXPECT_FLOAT_EQ(system->getDrawnParticle(0).Size.X, 0.5f);
}

TEST(NimbusBake, SubImagesSizesPerAxisAndPivotReachTheVertices)
{
    lumora::init();
    {
        // The inner block makes the driver, quad and streams go out of scope before lumora::exit()
        // runs.
        boost::intrusive_ptr<video::CNullDriver> driver(new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr)));
        PSManager manager;
        std::unique_ptr<IParticleSystem<NimbusParticle>> system(manager.createNimbusSystem(true, true));
        *static_cast<int*>(system->getParameter("MaxParticles")) = 1;
        *static_cast<float*>(system->getParameter("BirthRate")) = 1.0f;
        *static_cast<float*>(system->getParameter("Life")) = 10.0f;
        // The parameter receives a raw pointer, so this local has to keep the quad alive until the
        // bake is done. The same 0x60003 is used again to get and release the process buffer.
        auto quad = IParticleSystemSceneNode::getBillboardMeshBuffer(driver.get(), 0x60003u);
        *static_cast<const scene::CMeshBuffer**>(system->getParameter("RenderMesh")) = quad.get();
        system->init();
        video::SColor white(0xFFFFFFFFu);
        system->update(1.0f, white);
        ASSERT_EQ(system->getParticleCount(), 1);
        // Overwriting the particle after the update replaces everything the bake depends on with
        // known values. The render data stage is then run again, because it last ran on the old
        // ones.
        NimbusParticle& p = system->Particles[0];
        p.Position = {0, 0, 5};
        p.Size = {2, 1, 1};
        p.SpinAngle = 0.0f;
        p.Pivot = {1, 0, 0};
        p.TexRect[0] = 0.5f;
        p.TexRect[2] = 0.75f;
        system->applyPRenderData(system->Particles.begin(), system->Particles.end());
        const auto streams = system->getRenderVertexStreams();
        ASSERT_EQ(driver->getProcessBuffer(video::EPBT_SHARED, 0, 4, 0x60003u, streams, nullptr, false),
                  video::EDAR_SUCCESS);
        // Writes the corners into the process buffer obtained just above, so that call has to come
        // first.
        system->getRenderData(0);
        // Four corners of nine floats: the position starts at 0 and the texture coordinates at 3.
        // They are copied out before the buffer is released.
        float v[4][9];
        std::memcpy(v, streams->findStream(video::EVA_POSITION)->Buffer->getData(), sizeof(v));
        // Pivot (1, 0, 0): one unit along the camera's right; half sizes 1 across and 0.5 up.
        EXPECT_FLOAT_EQ(v[0][0], 1.0f - 1.0f);
        EXPECT_FLOAT_EQ(v[0][1], 0.5f);
        // Corner 2 lies diagonally opposite corner 0: right edge 1 + 1 = 2, bottom edge -0.5, and
        // so the right texture edge 0.75.
        EXPECT_FLOAT_EQ(v[2][0], 1.0f + 1.0f);
        EXPECT_FLOAT_EQ(v[2][1], -0.5f);
        // Corner texture coordinates from the sub-image.
        EXPECT_FLOAT_EQ(v[0][3], 0.5f);
        EXPECT_FLOAT_EQ(v[2][3], 0.75f);
        driver->releaseProcessBuffer(video::EPBT_SHARED, streams, 0, 0x60003u, nullptr);
        system.reset();
        IParticleSystemSceneNode::deleteSharedBuffer();
    }
    lumora::exit();
}

TEST(NimbusManager, CloudSystemsAreDrainedBeforeNimbusOnes)
{
    PSManager manager;
    // Room for exactly the two systems of five particles.
    manager.setMaxAllocatedParticleCount(10);
    std::unique_ptr<IParticleSystem<NimbusParticle>> nimbus(manager.createNimbusSystem(true, false));
    std::unique_ptr<IParticleSystem<SParticle>> cloud(manager.createPCloudSystem(true, false));
    *static_cast<int*>(nimbus->getParameter("MaxParticles")) = 5;
    *static_cast<float*>(nimbus->getParameter("BirthRate")) = 100.0f;
    *static_cast<float*>(nimbus->getParameter("Life")) = 0.01f;
    *static_cast<int*>(cloud->getParameter("MaxParticles")) = 5;
    *static_cast<float*>(cloud->getParameter("BirthRate")) = 100.0f;
    *static_cast<float*>(cloud->getParameter("Life")) = 0.001f;
    // Nimbus is created, initialised and updated first, so the cloud system being reclaimed first
    // below comes from its kind and not from any such order.
    nimbus->init();
    cloud->init();
    video::SColor white(0xFFFFFFFFu);
    nimbus->update(0.1f, white);
    cloud->update(0.1f, white);
    // Both idle with storage: the cloud system is reclaimed first.
    EXPECT_EQ(manager.getInactiveEmitterCount(), 2);
    EXPECT_EQ(manager.releaseInactivedEmitter(1), 1);
    EXPECT_FALSE(cloud->hasStorage());
    EXPECT_TRUE(nimbus->hasStorage());
    EXPECT_EQ(manager.releaseInactivedEmitter(1), 1);
    EXPECT_FALSE(nimbus->hasStorage());
    // Both shares of five are back in the manager's count.
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
}

} // namespace
