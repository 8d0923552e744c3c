// The particle-system manager's budget and lists, the composition's update order and removal,
// and the particle-cloud models' edge cases, on systems the manager builds.
#include "lumora/particles/cloud/PCloudModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace lumora;
using namespace lumora::ps;

namespace {

// The parameter comes back untyped, so T must be the type the system keeps under that name. The
// result refers to the system's own value: a write through it counts from the next step, which
// lets tests stop the births halfway through a run.
template <class T>
T& param(IParticleSystem<SParticle>& system, const char* name)
{
    void* p = system.getParameter(name);
    EXPECT_NE(p, nullptr) << name;
    return *static_cast<T*>(p);
}

// Parameters are written before init, and tests that go on to change the shape, speed or track
// call init again. The manager must outlive the returned system, which leaves the manager's lists
// when it is deleted. With the defaults, a step of 0.1 s has 100 births due and nothing comes near
// the end of its 10 s life.
std::unique_ptr<IParticleSystem<SParticle>> cloud(PSManager& manager, int maxParticles, float birthRate = 1000.0f,
                                                  float life = 10.0f)
{
    std::unique_ptr<IParticleSystem<SParticle>> system(manager.createPCloudSystem(true, true));
    param<int>(*system, "MaxParticles") = maxParticles;
    param<float>(*system, "BirthRate") = birthRate;
    param<float>(*system, "Life") = life;
    system->init();
    return system;
}

// The colour is a fresh local on each call, so every step starts from white whatever the update
// does with it.
void step(IParticleSystem<SParticle>& system, float seconds)
{
    video::SColor white(0xFFFFFFFFu);
    system.update(seconds, white);
}

// The newest system goes in front of the older ones, and deleting a system takes it off the list
// without a call to the manager.
TEST(PSManager, NewSystemsAreActiveAtTheFront)
{
    PSManager manager;
    auto a = cloud(manager, 10);
    auto b = cloud(manager, 10);
    ASSERT_EQ(manager.getPCloudSystems().size(), 2u);
    EXPECT_EQ(manager.getPCloudSystems().front(), b.get());
    EXPECT_TRUE(a->Active);
    EXPECT_EQ(manager.getInactiveEmitterCount(), 0);
    b.reset();
    EXPECT_EQ(manager.getPCloudSystems().size(), 1u);
}

// Idle systems are kept at the back of the list and active ones are put at the front. The count
// must change only when a system really changes state, or it would drift away from the list.
TEST(PSManager, DeactivatingTwiceCountsOnceAndActivatingTheActiveChangesNothing)
{
    PSManager manager;
    auto a = cloud(manager, 10);
    auto b = cloud(manager, 10);
    manager.inactiveEmitter(b.get());
    manager.inactiveEmitter(b.get());
    EXPECT_EQ(manager.getInactiveEmitterCount(), 1);
    EXPECT_EQ(manager.getPCloudSystems().back(), b.get());
    // This one is already active, so the call must not take the idle count of the other down to 0.
    manager.activeEmitter(a.get());
    EXPECT_EQ(manager.getInactiveEmitterCount(), 1);
    manager.activeEmitter(b.get());
    EXPECT_EQ(manager.getInactiveEmitterCount(), 0);
    EXPECT_EQ(manager.getPCloudSystems().front(), b.get());
}

// Storage is reserved for MaxParticles at the first step, not at creation. The third system is
// never stepped, so the total is 2000 rather than 3000, already above the budget of 1500.
TEST(PSManager, TheBudgetIsSoftWhenNothingIsIdle)
{
    PSManager manager;
    manager.setMaxAllocatedParticleCount(1500);
    auto a = cloud(manager, 1000);
    auto b = cloud(manager, 1000);
    auto c = cloud(manager, 1000);
    step(*a, 0.1f);
    EXPECT_EQ(manager.getAllocatedParticleCount(), 1000);
    step(*b, 0.1f);
    // Nothing idle to reclaim: the reservation goes through anyway.
    EXPECT_EQ(manager.getAllocatedParticleCount(), 2000);
    // Both systems holding storage are active, so nothing can be taken from them.
    EXPECT_EQ(manager.releaseInactivedEmitter(500), 0);
}

TEST(PSManager, ReleasingTakesTheWholeStorageOfTheLongestIdle)
{
    PSManager manager;
    manager.setMaxAllocatedParticleCount(1500);
    auto a = cloud(manager, 1000, 1000.0f, 0.05f);
    step(*a, 0.1f);
    // With no more births, the next step can only age and remove particles, which leaves the
    // system empty and lets it go idle.
    param<float>(*a, "BirthRate") = 0.0f;
    step(*a, 0.1f);
    // Its particles died: it is idle at the back with its storage.
    EXPECT_EQ(a->getParticleCount(), 0);
    EXPECT_FALSE(a->Active);
    EXPECT_EQ(manager.getInactiveEmitterCount(), 1);
    // Storage is given up whole: asking for 1 frees the full reservation of 1000. The answer is 1,
    // so it does not tell how many particles' worth was freed.
    EXPECT_EQ(manager.releaseInactivedEmitter(1), 1);
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
    EXPECT_FALSE(a->hasStorage());
    // Losing its storage makes the system active again and takes it out of the idle count. That is
    // why the second request below finds nothing and answers 0.
    EXPECT_TRUE(a->Active);
    EXPECT_EQ(manager.getInactiveEmitterCount(), 0);
    EXPECT_EQ(manager.releaseInactivedEmitter(1), 0);
}

TEST(PSManager, DeletingAndRestartingGiveTheReservationBack)
{
    PSManager manager;
    manager.setMaxAllocatedParticleCount(1500);
    auto a = cloud(manager, 700);
    step(*a, 0.1f);
    EXPECT_EQ(manager.getAllocatedParticleCount(), 700);
    // A restart returns the 700 at once, and the next step reserves them again.
    a->init();
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
    step(*a, 0.1f);
    auto b = cloud(manager, 300, 1000.0f, 0.01f);
    step(*b, 0.1f);
    param<float>(*b, "BirthRate") = 0.0f;
    step(*b, 0.1f);
    EXPECT_EQ(manager.getInactiveEmitterCount(), 1);
    // An idle system that is deleted must leave the idle count as well as the list, or the count
    // would speak of a system that is gone.
    b.reset();
    EXPECT_EQ(manager.getInactiveEmitterCount(), 0);
    a.reset();
    // Reaching 0 shows that both reservations, 700 and 300, came back through deletion alone.
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
}

// Particles that pass one another are gathered in drawing order into spare storage that then
// trades places with theirs: it always has the counted capacity, and goes when the storage goes
// (a restart, or the manager taking an idle system's storage).
TEST(PSManager, TheSpareStorageOfTheOrderHasTheCountedCapacityAndGoesWithTheStorage)
{
    PSManager manager;
    manager.setMaxAllocatedParticleCount(3000);
    // 40000 births a second over 0.05 s are 2000, so the first step already fills the system. A
    // life of 0.3 s outlasts the four frames, which end at 0.2 s.
    auto a = cloud(manager, 2000, 40000.0f, 0.3f);
    // The sphere and the differing speeds make particles overtake one another; without that there
    // would be nothing to reorder and no need for the spare.
    param<float>(*a, "Speed") = 3.0f;
    param<float>(*a, "SpeedVariation") = 1.0f;
    param<int>(*a, "EmitterType") = 1;
    a->init();
    for (int frame = 0; frame < 4; ++frame) {
        step(*a, 0.05f);
        // The two storages trade places, so either one may be serving as the particles' own in a
        // given frame. Both must therefore have exactly 2000.
        ASSERT_EQ(a->Particles.capacity(), 2000u) << frame;
        EXPECT_EQ(a->Reordered.capacity(), 2000u) << frame;
        // The spare is not counted on top: the manager still sees 2000, not 4000.
        EXPECT_EQ(manager.getAllocatedParticleCount(), 2000) << frame;
    }
    a->init();
    EXPECT_EQ(a->Reordered.capacity(), 0u);
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
    step(*a, 0.05f);
    step(*a, 0.05f);
    EXPECT_EQ(a->Reordered.capacity(), 2000u);
    param<float>(*a, "BirthRate") = 0.0f;
    // One step of 1 s is longer than the 0.3 s lives, so everything dies and the system is idle
    // when the manager is asked to release.
    step(*a, 1.0f);
    ASSERT_EQ(a->getParticleCount(), 0);
    EXPECT_EQ(manager.releaseInactivedEmitter(1), 1);
    EXPECT_FALSE(a->hasStorage());
    EXPECT_EQ(a->Reordered.capacity(), 0u);
}

TEST(PCloudModels, BirthsCarryTheirFractionAndStopAtMaxParticles)
{
    PSManager manager;
    auto system = cloud(manager, 100, 30.0f);
    step(*system, 0.05f);
    EXPECT_EQ(system->getParticleCount(), 1);
    step(*system, 0.05f);
    EXPECT_EQ(system->getParticleCount(), 3);
    // 95 alive and 10 due: 5 are born.
    param<float>(*system, "BirthRate") = 1840.0f;
    // 1840 a second over 0.05 s are 92, and with the 3 already there that makes 95.
    step(*system, 0.05f);
    EXPECT_EQ(system->getParticleCount(), 95);
    // Starts at a value no birth count can have, so the 5 must have been written by the call.
    int count = -1;
    // generateParticles is called outside update here, so the test moves the clock on itself,
    // giving the births a span of 0.05 s. At 200 a second 10 are due, but there is room for only
    // 100 - 95 = 5.
    system->PrevTime = system->Time;
    system->Time += 0.05f;
    param<float>(*system, "BirthRate") = 200.0f;
    system->generateParticles(&count);
    EXPECT_EQ(count, 5);
}

// 1000 births are due in this step, yet with no room for any the system does not even reserve
// storage.
TEST(PCloudModels, MaxParticlesZeroNeverBirthsNorReserves)
{
    PSManager manager;
    auto system = cloud(manager, 0);
    step(*system, 1.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_FALSE(system->hasStorage());
    EXPECT_EQ(manager.getAllocatedParticleCount(), 0);
}

// 10 births a second over 0.5 s give 5. A step of 0 is not taken as a restart, and the age must
// stay exactly the same, hence the comparison without tolerance.
TEST(PCloudModels, StepZeroCreatesAndAgesNothing)
{
    PSManager manager;
    auto system = cloud(manager, 10, 10.0f);
    step(*system, 0.5f);
    const float age = system->getDrawnParticle(0).Age;
    step(*system, 0.0f);
    EXPECT_EQ(system->getParticleCount(), 5);
    EXPECT_EQ(system->getDrawnParticle(0).Age, age);
}

// A life of 0.01 s is shorter than the step of 0.033 s, so it becomes 1.5 * 0.033 = 0.0495 and the
// particle is still there after the update that bore it. The 3 come from 3.3 births due.
TEST(PCloudModels, ShortLivesStretchToOneAndAHalfSteps)
{
    PSManager manager;
    auto system = cloud(manager, 10, 100.0f, 0.01f);
    step(*system, 0.033f);
    ASSERT_EQ(system->getParticleCount(), 3);
    EXPECT_FLOAT_EQ(system->getDrawnParticle(0).LifeTime, 0.0495f);
    // Half that life is too short to be kept: the same births are due, but none is left after the
    // update.
    auto brief = cloud(manager, 10, 100.0f, 0.005f);
    step(*brief, 0.033f);
    EXPECT_EQ(brief->getParticleCount(), 0);
}

TEST(PCloudModels, AParticleWhoseAgeEqualsItsLifetimeDiesInThatUpdate)
{
    PSManager manager;
    auto system = cloud(manager, 10, 4.0f, 0.5f);
    step(*system, 0.25f);
    ASSERT_EQ(system->getParticleCount(), 1);
    step(*system, 0.25f);
    // The first reached its lifetime of exactly 0.5: gone; the second, just born, remains.
    EXPECT_EQ(system->getParticleCount(), 1);
    EXPECT_FLOAT_EQ(system->getDrawnParticle(0).Age, 0.25f);
}

TEST(PCloudModels, SizeGrowsAndFades)
{
    PSManager manager;
    auto system = cloud(manager, 10, 1.0f, 2.0f);
    param<float>(*system, "TargetSize") = 4.0f;
    param<float>(*system, "SizeGrowthTime") = 0.5f;
    param<float>(*system, "SizeFadeTime") = 0.5f;
    system->init();
    step(*system, 1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // The reference stays good because nothing below adds, removes or reorders particles; only the
    // sizes are worked out again for ages set by hand.
    SParticle& p = system->Particles[0];
    EXPECT_EQ(p.BaseSize, 4.0f);
    // Halfway through the growth: 4 * 0.25 / 0.5 = 2.
    p.Age = 0.25f;
    system->applyPSize(system->Particles.begin(), system->Particles.end());
    EXPECT_FLOAT_EQ(p.Size, 2.0f);
    // 0.25 s of the 2 s life are left, half of the fade time, so the size is again 4 * 0.25 / 0.5
    // = 2.
    p.Age = 1.75f;
    system->applyPSize(system->Particles.begin(), system->Particles.end());
    EXPECT_FLOAT_EQ(p.Size, 2.0f);
    // Past the growth and before the fade at 1.5 s, so the full size holds.
    p.Age = 1.0f;
    system->applyPSize(system->Particles.begin(), system->Particles.end());
    EXPECT_FLOAT_EQ(p.Size, 4.0f);
}

TEST(PCloudModels, DirectionFollowsTheEmitterRotationAndSpeed)
{
    PSManager manager;
    auto system = cloud(manager, 10, 1.0f);
    param<core::vector3df>(*system, "Direction") = core::vector3df(0, 1, 0);
    param<float>(*system, "Speed") = 3.0f;
    core::matrix4 turn;
    // A quarter turn about Z: the Y axis goes to (-1, 0, 0), so the upward direction at speed 3
    // becomes a velocity of (-3, 0, 0).
    turn[0] = 0;
    turn[1] = 1;
    turn[4] = -1;
    turn[5] = 0;
    // The system keeps the pointer and does not copy the matrix, so the matrix has to live through
    // every step that follows.
    system->setWorldMatrixPtr(&turn);
    system->init();
    step(*system, 1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    EXPECT_NEAR(system->getDrawnParticle(0).Velocity.X, -3.0f, 1e-5f);
    EXPECT_NEAR(system->getDrawnParticle(0).Velocity.Y, 0.0f, 1e-5f);
}

TEST(PCloudModels, SpinAdvancesByItsPeriodAndStaysAtItsPhaseWithout)
{
    PSManager manager;
    auto system = cloud(manager, 10, 1.0f);
    param<float>(*system, "SpinTime") = 4.0f;
    param<float>(*system, "SpinPhase") = 1.0f;
    system->init();
    step(*system, 1.0f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // Born this update, spun by one step of 2 pi / 4 per second.
    EXPECT_NEAR(system->getDrawnParticle(0).SpinAngle, 1.0f + 6.2831855f / 4.0f, 1e-5f);
    // A period of 0 means no spin at all, not a division by it, so the angle stays at the phase of
    // 1.
    param<float>(*system, "SpinTime") = 0.0f;
    system->init();
    step(*system, 1.0f);
    EXPECT_NEAR(system->getDrawnParticle(0).SpinAngle, 1.0f, 1e-6f);
}

TEST(PCloudModels, EmitterColourWithoutTracks)
{
    PSManager manager;
    auto system = cloud(manager, 10, 2.0f);
    video::SColor red(255, 255, 0, 0);
    system->update(1.0f, red);
    ASSERT_EQ(system->getParticleCount(), 2);
    for (const SParticle& p : system->Particles)
        EXPECT_EQ(p.Color, red);
}

// Particle-cloud motion never reads the speed scales, so updates keep no array of them (and
// still answer 1 for every particle).
TEST(PCloudModels, UpdatesFillNoSpeedScales)
{
    PSManager manager;
    auto system = cloud(manager, 100, 1000.0f);
    // 50 births are due per step, so two steps reach the maximum of 100.
    step(*system, 0.05f);
    step(*system, 0.05f);
    ASSERT_EQ(system->getParticleCount(), 100);
    EXPECT_FALSE(system->readsSpeedScales());
    EXPECT_TRUE(system->SpeedScales.empty());
    // An array that was filled and then cleared would keep its capacity; 0 shows it was never
    // filled.
    EXPECT_EQ(system->SpeedScales.capacity(), 0u);
    EXPECT_EQ(system->getSpeedS(0), 1.0f);
    EXPECT_EQ(system->getSpeedS(99), 1.0f);
}

// A colour track that answers its time as the red channel, in tenths of a second.
class FakeColourTrack : public IParticleTrack {
public:
    // The caller's storage behind out must hold an SColor. The hint is only noted, not changed, so
    // a test can see what the system passed in.
    void getValue(float timeMs, void* out, int& hint) const override
    {
        *static_cast<video::SColor*>(out) = video::SColor(255, static_cast<unsigned>(timeMs / 100.0f), 0, 0);
        LastHint = hint;
    }
    float getDurationMs() const override { return 1000.0f; }
    // Mutable because getValue is const; it stays -1 until the track is first asked.
    mutable int LastHint = -1;
};

// The emitter is blue and the track answers red, so the expected colour can only have come from
// the track. The time is passed on beyond the track's 1000 ms: wrapped to 500 ms it would give 5,
// not 15.
TEST(PCloudModels, ColourTrackOverridesTheEmitterColour)
{
    PSManager manager;
    auto system = cloud(manager, 10, 1.0f);
    FakeColourTrack track;
    param<const IParticleTrack*>(*system, "DiffuseColorTrack") = &track;
    param<float>(*system, "AnimOffset") = 0.5f;
    system->init();
    EXPECT_TRUE(system->hasColorAnimationTrack());
    video::SColor blue(255, 0, 0, 255);
    system->update(1.0f, blue);
    ASSERT_EQ(system->getParticleCount(), 1);
    // Offset 0.5 s plus age 1 s: 1500 ms.
    EXPECT_EQ(system->getDrawnParticle(0).Color, video::SColor(255, 15, 0, 0));
    EXPECT_EQ(track.LastHint, 45);
}

// Position, speed and life all vary at random here, so equal runs mean that init also sets the
// random sequence back to its start.
TEST(PCloudModels, RestartRepeatsTheSameParticles)
{
    PSManager manager;
    auto system = cloud(manager, 50, 20.0f);
    param<float>(*system, "Speed") = 2.0f;
    param<float>(*system, "SpeedVariation") = 0.5f;
    param<float>(*system, "LifeVariation") = 1.0f;
    param<int>(*system, "EmitterType") = 1;
    system->init();
    // The particles are copied out in drawing order, so the first run's results survive the
    // restart.
    auto run = [&] {
        std::vector<SParticle> out;
        for (int i = 0; i < 5; ++i)
            step(*system, 0.1f);
        for (std::size_t k = 0; k < static_cast<std::size_t>(system->getParticleCount()); ++k)
            out.push_back(system->getDrawnParticle(k));
        return out;
    };
    const std::vector<SParticle> first = run();
    system->init();
    const std::vector<SParticle> second = run();
    ASSERT_EQ(first.size(), second.size());
    // Two empty runs would match without comparing anything.
    ASSERT_FALSE(first.empty());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].Position, second[i].Position);
        EXPECT_EQ(first[i].Velocity, second[i].Velocity);
        EXPECT_EQ(first[i].LifeTime, second[i].LifeTime);
    }
}

// The clock stands at 0.5 before the negative step. Without a restart it would end at 0; starting
// from 0 again it ends at -0.5, and the 10 particles are gone.
TEST(PCloudModels, NegativeStepRestartsFirst)
{
    PSManager manager;
    auto system = cloud(manager, 50, 20.0f);
    step(*system, 0.5f);
    const core::vector3df firstBorn = system->getDrawnParticle(0).Position;
    step(*system, -0.5f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(system->Time, -0.5f);
    system->init();
    step(*system, 0.5f);
    EXPECT_EQ(system->getDrawnParticle(0).Position, firstBorn);
}

// Names are matched with their case, and an unknown one answers null. The pointer leads to the
// member itself, so what is written through it reaches the system.
TEST(PCloudModels, ParameterLookUp)
{
    PSManager manager;
    auto system = cloud(manager, 10);
    EXPECT_EQ(system->getParameter("NoSuchName"), nullptr);
    EXPECT_EQ(system->getParameter("birthrate"), nullptr);
    EXPECT_EQ(system->getParameter("AnimationDatabase"), &system->AnimationDatabase);
    EXPECT_NE(system->getParameter("ViewMatrix"), nullptr);
    EXPECT_NE(system->getParameter("SpinAxisType"), nullptr);
}

TEST(PCloudModels, UnknownEmitterTypeStartsParticlesAtTheEmitter)
{
    PSManager manager;
    auto system = cloud(manager, 10, 2.0f);
    param<int>(*system, "EmitterType") = 7;
    core::matrix4 at;
    // Element 12 is the translation along X. The particles must still be at that very point after
    // a step of 1 s.
    at[12] = 5;
    system->setWorldMatrixPtr(&at);
    system->init();
    step(*system, 1.0f);
    ASSERT_EQ(system->getParticleCount(), 2);
    for (const SParticle& p : system->Particles)
        EXPECT_EQ(p.Position, core::vector3df(5, 0, 0));
}

// The compositions whose steps run a block at a time; systems with a colour track or forces
// still run each step over every particle.
static_assert(PCloudBillboardNormalsSystem::StepsByBlock && PCloudBillboardSystem::StepsByBlock &&
              PCloudMeshNormalsSystem::StepsByBlock && PCloudMeshSystem::StepsByBlock);

// One emitter setup; each is run with every block size, and Name only marks the failure messages.
struct SBlockCase {
    const char* Name;
    // The world matrix moves every frame, so this decides whether living particles are affected by
    // that motion.
    bool LocalSpace;
    bool Directed;
    // Born at the emitter and not moving: those born together are at the same distance.
    bool Still = false;
};

// A colour track that answers one colour: the emitter's colour by another way, which makes
// the system run each step over every particle in turn and move the records into order.
class ConstantColourTrack : public IParticleTrack {
public:
    // Must stay the same colour as the one handed to update in the test below: the records are
    // compared as bytes, colour included.
    void getValue(float, void* out, int&) const override { *static_cast<video::SColor*>(out) = video::SColor(0xFF406080u); }
    float getDurationMs() const override { return 1000.0f; }
};

// Births, deaths, growth, fading, spin, a turning camera and a moving emitter: the particles,
// their order (equal distances included) and the box are the same bytes whatever the block
// size as with each step over every particle in turn and the records moved into order.
TEST(PCloudModels, StepsByBlockGiveTheSameParticlesOrderAndBoxAsWholePasses)
{
    for (const SBlockCase& c : {SBlockCase{"world space", false, false}, SBlockCase{"local space", true, false},
                                SBlockCase{"directed", false, true}, SBlockCase{"still", false, false, true}}) {
        PSManager manager;
        // The first runs whole passes (through the colour track).
        const std::ptrdiff_t blocks[] = {256, std::ptrdiff_t{1} << 30, 1, 7, 256};
        std::vector<std::unique_ptr<IParticleSystem<SParticle>>> systems;
        core::matrix4 world;
        const ConstantColourTrack track;
        // The first system is the reference the others are compared with. A block of 2^30 holds
        // all particles at once, 1 takes each by itself, and 7 leaves a shorter last block
        // whenever the count is not a multiple of it.
        for (const std::ptrdiff_t block : blocks) {
            // 75 births are due per frame, so without deaths the cap of 600 would be met in 8
            // frames. Births, deaths and the cap all come into play.
            auto system = cloud(manager, 600, 1500.0f, 0.6f);
            IParticleSystem<SParticle>& s = *system;
            param<float>(s, "LifeVariation") = 0.8f;
            param<float>(s, "Speed") = c.Still ? 0.0f : 3.0f;
            param<float>(s, "SpeedVariation") = c.Still ? 0.0f : 0.5f;
            param<int>(s, "EmitterType") = c.Still ? 7 : 1;
            // True only for the first system, as the list is still empty then.
            if (systems.empty()) {
                param<const IParticleTrack*>(s, "DiffuseColorTrack") = &track;
                param<float>(s, "DiffuseColorAnimLength") = 0.0f;
            }
            param<float>(s, "TargetSize") = 0.5f;
            param<float>(s, "SizeVariation") = 0.5f;
            param<float>(s, "SizeGrowthTime") = 0.1f;
            param<float>(s, "SizeFadeTime") = 0.2f;
            param<float>(s, "SpinTime") = 0.7f;
            param<float>(s, "SpinVariation") = 0.3f;
            param<float>(s, "SpinPhase") = 1.0f;
            if (c.Directed) {
                param<core::vector3df>(s, "Direction") = core::vector3df(0, 1, 0);
                param<float>(s, "DirectionVariation") = 0.3f;
            }
            s.LocalSpace = c.LocalSpace;
            // All systems share this one matrix, so moving it once per frame moves every emitter
            // alike.
            s.setWorldMatrixPtr(&world);
            s.ApplyBlock = block;
            s.init();
            systems.push_back(std::move(system));
        }
        // If the reference had no track it would step by block like the others, and the comparison
        // would prove nothing.
        ASSERT_TRUE(systems[0]->hasColorAnimationTrack());
        video::SColor colour(0xFF406080u);
        for (int frame = 0; frame < 40; ++frame) {
            world[12] = 0.25f * static_cast<float>(frame);
            world[13] = std::sin(0.3f * static_cast<float>(frame));
            for (auto& system : systems) {
                // A camera circling the emitter, looking at it.
                const float a = 0.1f * static_cast<float>(frame);
                core::matrix4& view = param<core::matrix4>(*system, "ViewMatrix");
                // Set back to identity first, so that only the elements written below differ from
                // it. By the last frame the angle is 3.9, more than half a turn, so the order by
                // distance keeps changing.
                view = core::matrix4();
                view[0] = std::cos(a);
                view[2] = -std::sin(a);
                view[8] = std::sin(a);
                view[10] = std::cos(a);
                view[14] = 6.0f;
                system->update(0.05f, colour);
            }
            const IParticleSystem<SParticle>& whole = *systems[0];
            ASSERT_GT(whole.getParticleCount(), 0) << c.Name;
            for (std::size_t i = 1; i < systems.size(); ++i) {
                const IParticleSystem<SParticle>& s = *systems[i];
                ASSERT_EQ(s.getParticleCount(), whole.getParticleCount()) << c.Name << " block " << blocks[i];
                for (std::size_t k = 0; k < static_cast<std::size_t>(whole.getParticleCount()); ++k) {
                    // Read through the drawing order, since systems stepping by block need not
                    // have moved their records into it.
                    const SParticle a = s.getDrawnParticle(k);
                    const SParticle b = whole.getDrawnParticle(k);
                    // Compared as bytes, which is stricter than comparing values: 0.0 and -0.0
                    // would count as different.
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof(SParticle)), 0)
                        << c.Name << " block " << blocks[i] << " frame " << frame << " particle " << k;
                }
                EXPECT_EQ(std::memcmp(&param<core::aabbox3df>(*systems[i], "BBox"),
                                      &param<core::aabbox3df>(*systems[0], "BBox"), sizeof(core::aabbox3df)),
                          0)
                    << c.Name << " block " << blocks[i] << " frame " << frame;
            }
        }
    }
}

// The update as whole passes: every particle aged, then the dead swapped out from the back.
std::vector<SParticle> agedThenRemoved(std::vector<SParticle> v, float step)
{
    // Ageing everything up front is the plain form that ageAndRemoveDead must match while ageing
    // each particle only when it gets to it.
    for (SParticle& p : v)
        p.Age += step;
    auto dead = [](const SParticle& p) { return p.Age >= p.LifeTime || p.Age < 0.0f; };
    std::size_t p = 0;
    std::size_t q = v.size();
    // Everything before p is alive, and everything from q on is dead. With A and C dead in A B C
    // D, D takes A's place, B stays, C ends the search, and D B remain: the survivors' order
    // changes, and the tested code must change it in the same way.
    while (p < q) {
        if (!dead(v[p])) {
            ++p;
            continue;
        }
        --q;
        while (q > p && dead(v[q]))
            --q;
        // Nothing alive is left from p on, so there is no particle to fill this place.
        if (q == p)
            break;
        std::swap(v[p], v[q]);
        ++p;
    }
    // p is now the number of survivors, so this only ever shortens the list.
    v.resize(p);
    return v;
}

// Ageing each particle as the removal of the dead first reaches it keeps the same particles in
// the same order with the same ages: runs of the dead at either end, all dead, none dead, a
// particle reaching its lifetime exactly, negative ages.
TEST(PCloudModels, AgeingAsTheDeadAreRemovedIsAgeingFirst)
{
    PSManager manager;
    auto system = cloud(manager, 64);
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(3);
    // With 0.1 added and a lifetime of 1, 0.2 lives on, 0.95 and 1.5 are past the end, -0.5 is
    // still negative, 0.9 arrives at exactly 1 and dies, and -0.1 arrives at 0 and lives. The
    // order matters, as the modes below pick by index.
    const float ages[] = {0.2f, 0.95f, 1.5f, -0.5f, 0.9f, -0.1f};
    for (int round = 0; round < 400; ++round) {
        // From 0 to 39 particles, so the empty list is tried too.
        std::vector<SParticle> v(random() % 40);
        const unsigned mode = random() % 4;
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].LifeTime = 1.0f;
            // Marks each particle with its first place, so that a wrong order shows even between
            // particles of equal age.
            v[i].Position.X = static_cast<float>(i);
            // Mostly living, mostly dead, or mixed.
            const std::size_t pick = mode == 0 ? random() % 2 : mode == 1 ? 2 + random() % 2 : random() % 6;
            v[i].Age = ages[pick];
        }
        system->Particles.assign(v.begin(), v.end());
        // Normally set by the update; it must equal the step handed to agedThenRemoved below.
        system->Step = 0.1f;
        system->ageAndRemoveDead();
        const std::vector<SParticle> expected = agedThenRemoved(v, 0.1f);
        ASSERT_EQ(system->Particles.size(), expected.size()) << round;
        // An empty vector may have a null data pointer, which memcmp must not be given even for 0
        // bytes.
        if (!expected.empty()) {
            EXPECT_EQ(std::memcmp(system->Particles.data(), expected.data(), expected.size() * sizeof(SParticle)), 0)
                << round;
        }
    }
}

} // namespace
