// Emitters and forces of a database written by the project's writer become particle and force
// nodes through the construction factory's hooks: the record's values reach the system's
// parameters, the forces their nodes, and the emitter is bound to the forces it names.
#include "lumora/collada/file/DatabaseFixture.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <gtest/gtest.h>

#include <bit>

using namespace lumora;
using namespace lumora::collada;
namespace lsdb = vntools::lsdb;

namespace {

// Force parameters are stored as raw 32-bit words, so a float goes in as its bit pattern and not
// as a converted number: F(0.5f) is 0x3F000000, where a cast to an integer would give 0.
std::uint32_t F(float f) { return std::bit_cast<std::uint32_t>(f); }

// Ties a scene node to a record: Kind selects the sort of record and Url names it as "#" plus its
// Id. The databases here use 8 for emitters, 9 for Nimbus emitters and 12 for forces. The url must
// not be null, since a std::string is built from it.
lsdb::Instance Instance(std::uint32_t kind, const char* url)
{
    lsdb::Instance i;
    i.Kind = kind;
    i.Url = std::string(url);
    return i;
}

// Builds one emitter, six forces and the nodes that instance them. The offsets passed to the
// setters come back in the test under parameter names, for example 24 as MaxParticles, 32 as
// BirthRate and 40 as Life, so a number changed here needs its expectation changed too.
lsdb::Database ParticleDatabase()
{
    lsdb::Database d;
    lsdb::Emitter sparks;
    sparks.Id = "sparks";
    // The three numbers differ so that a swapped pair would show: they come back as RadiusLength
    // 0.5, Width 3 and Height 4. The fourth numbers of Direction and SpinAxis below are not part
    // of the vectors but their variations, 0.25 and 0.1.
    sparks.Shape = {0.5f, 3.0f, 4.0f};
    sparks.Direction = {0.0f, 1.0f, 0.0f, 0.25f};
    sparks.SpinAxis = {1.0f, 0.0f, 0.0f, 0.1f};
    lsdb::setEmitterWord(sparks, 8, 0);
    lsdb::setEmitterWord(sparks, 24, 40);
    lsdb::setEmitterFloat(sparks, 32, 20.0f);
    lsdb::setEmitterFloat(sparks, 40, 2.0f);
    lsdb::setEmitterFloat(sparks, 48, 0.3f);
    lsdb::setEmitterFloat(sparks, 64, 5.0f);
    lsdb::setEmitterWord(sparks, 72, 1);
    lsdb::setEmitterWord(sparks, 100, 1);
    // Zero is stored on purpose: the test expects DiffuseColorAnimScaleMultiplier to be 1 for it,
    // and another value here would leave that substitution untested.
    lsdb::setEmitterFloat(sparks, 112, 0.0f);
    lsdb::setEmitterFloat(sparks, 120, 4.0f);
    lsdb::setEmitterWord(sparks, 136, 1);
    d.Emitters = {sparks};

    auto force = [](const char* id, std::uint8_t kind, std::vector<std::uint32_t> words) {
        lsdb::Force f;
        f.Id = id;
        f.Kind = kind;
        f.Parameters = std::move(words);
        return f;
    };
    // A vortex block is thirteen words long. The first twelve are floats, all 0.5 here, which the
    // test reads back through OmDamping; the last one packs small fields and is not a float.
    std::vector<std::uint32_t> vortex(13, F(0.5f));
    vortex[12] = 0x00010001u; // orbital motion type 1, clockwise, not limited
    // The words follow the record's order, which is not that of the data structs: the wind's type
    // is the third word here but the last member of SWindData. "odd" carries three words, as
    // "down" does, so that its kind 9 and not its length rules it out, while "bare" has a known
    // kind and no words.
    d.Forces = {force("down", 0, {F(2.0f), F(0.0f), 0}),
                force("breeze", 1, {F(1.0f), F(0.1f), 1, F(0.0f), F(0.0f), F(1.0f)}),
                force("floor", 2, {F(0.5f), F(0.0f), F(0.0f), F(0.2f), F(0.0f), F(10.0f), F(12.0f)}),
                force("swirl", 3, vortex), force("odd", 9, {0, 0, 0}), force("bare", 0, {})};

    lsdb::Node holder;
    holder.Id = "forces";
    // The six forces hang on one node in this order, and the test relies on it when it reads
    // forces[0] to forces[3] as gravity, wind, deflector and vortex.
    for (const char* url : {"#down", "#breeze", "#floor", "#swirl", "#odd", "#bare"})
        holder.Instances.push_back(Instance(12, url));
    lsdb::Node emitterNode;
    emitterNode.Id = "emitter";
    emitterNode.Position[1] = 2.0f;
    lsdb::Instance emitter = Instance(8, "#sparks");
    // "#forces" leads to a scene node, not to a force record: the emitter is bound to the force
    // nodes below it. "#missing" matches no node and must neither add a force nor stop the
    // binding.
    emitter.Names = {"#forces", "#missing"};
    emitterNode.Instances = {emitter};
    lsdb::Node root;
    root.Id = "root";
    root.Children = {holder, emitterNode};
    d.VisualScenes.push_back({"main", std::string("Main"), {root}});
    return d;
}

class Construction : public lsdbtest::CacheTest {
protected:
    Construction() { lumora::init(); }
    // Root and Driver are members, so without these resets they would be released after this body,
    // and so after lumora::exit(). The scene goes first because it was built with the driver.
    ~Construction() override
    {
        Root.reset();
        Driver.reset();
        lumora::exit();
    }
    template <class T>
    T param(ps::IParticleSystemSceneNode& node, const char* name)
    {
        // The cast from void* checks nothing, so T must be the very type the parameter is stored
        // as. For an unknown name the expectation fails and T{} is returned, which lets the test
        // go on without reading through null.
        void* p = node.getParticleSystemParameter(name);
        EXPECT_NE(p, nullptr) << name;
        return p != nullptr ? *static_cast<T*>(p) : T{};
    }

    // Member initialisers run before the constructor body, so the driver is created ahead of the
    // init() call.
    boost::intrusive_ptr<video::IVideoDriver> Driver{new video::CNullDriver(Device.get())};
    CColladaFactory Factory;
    boost::intrusive_ptr<CRootSceneNode> Root;
};

TEST_F(Construction, EmittersAndForcesBecomeBoundParticleAndForceNodes)
{
    Write("particles.lsdb", ParticleDatabase());
    Root = CColladaDatabase::constructScene(Driver.get(), "particles.lsdb", 0, &Factory);
    ASSERT_TRUE(Root);
    ASSERT_EQ(Root->getParticleSystems().size(), 1u);
    auto* node = dynamic_cast<ps::CParticleSystemSceneNode*>(Root->getParticleSystems().front());
    ASSERT_NE(node, nullptr);
    // The particle node carries the Id of the emitter record, "sparks", and not the Id "emitter"
    // of the scene node that instances it.
    EXPECT_STREQ(node->getUID(), "sparks");
    EXPECT_EQ(static_cast<std::uint32_t>(node->getType()), 0x70656164u);
    EXPECT_TRUE(node->isBillboardParticle());
    EXPECT_EQ(node->getParticleFlags(), 0x60003u);

    // Record values in the system's parameters.
    EXPECT_EQ(param<int>(*node, "EmitterType"), 0);
    EXPECT_EQ(param<float>(*node, "RadiusLength"), 0.5f);
    EXPECT_EQ(param<float>(*node, "Width"), 3.0f);
    EXPECT_EQ(param<float>(*node, "Height"), 4.0f);
    EXPECT_EQ(param<int>(*node, "MaxParticles"), 40);
    EXPECT_EQ(param<float>(*node, "BirthRate"), 20.0f);
    EXPECT_EQ(param<float>(*node, "Life"), 2.0f);
    EXPECT_EQ(param<float>(*node, "TargetSize"), 0.3f);
    EXPECT_EQ(param<float>(*node, "Speed"), 5.0f);
    EXPECT_EQ(param<core::vector3df>(*node, "Direction"), core::vector3df(0, 1, 0));
    EXPECT_EQ(param<float>(*node, "DirectionVariation"), 0.25f);
    EXPECT_EQ(param<int>(*node, "DiffuseColorAnimKeyMappingType"), 1);
    EXPECT_EQ(param<float>(*node, "DiffuseColorAnimScaleMultiplier"), 1.0f) << "0 in the record is 1";
    EXPECT_EQ(param<float>(*node, "SpinTime"), 4.0f);
    EXPECT_EQ(param<int>(*node, "SpinAxisType"), 1);
    EXPECT_EQ(param<core::vector3df>(*node, "SpinAxis"), core::vector3df(1, 0, 0));
    EXPECT_EQ(param<float>(*node, "SpinAxisVariation"), 0.1f);

    // Four force nodes; the unknown kind and the missing parameter block give none.
    scene::ISceneNode* holder = Root->getSceneNodeFromUID("forces").get();
    ASSERT_NE(holder, nullptr);
    std::vector<ps::CForceSceneNode*> forces;
    // getChildren() hands out const nodes, hence the const_cast. Children of other types are
    // skipped, so the vector holds force nodes alone, in child order.
    for (const scene::ISceneNode& child : holder->getChildren())
        if (auto* f = dynamic_cast<ps::CForceSceneNode*>(const_cast<scene::ISceneNode*>(&child)))
            forces.push_back(f);
    ASSERT_EQ(forces.size(), 4u);
    auto* gravity = dynamic_cast<ps::CGravityForceSceneNode*>(forces[0]);
    ASSERT_NE(gravity, nullptr);
    EXPECT_STREQ(gravity->getUID(), "down");
    EXPECT_EQ(gravity->Data.Strength, 2.0f);
    auto* wind = dynamic_cast<ps::CWindForceSceneNode*>(forces[1]);
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->Data.Decay, 0.1f);
    EXPECT_EQ(wind->Data.Type, 1);
    EXPECT_EQ(wind->Data.Scale, 1.0f);
    auto* deflector = dynamic_cast<ps::CDeflectorForceSceneNode*>(forces[2]);
    ASSERT_NE(deflector, nullptr);
    EXPECT_EQ(deflector->Data.Friction, 0.2f);
    EXPECT_EQ(deflector->Data.Length, 12.0f);
    auto* vortex = dynamic_cast<ps::CVortexForceSceneNode*>(forces[3]);
    ASSERT_NE(vortex, nullptr);
    EXPECT_EQ(vortex->Data.OmDamping, 0.5f);
    // The packed word 0x00010001 comes apart as OrbitalMotionType 1, Clockwise false and
    // LimitedRange true.
    EXPECT_EQ(vortex->Data.OrbitalMotionType, 1);
    EXPECT_FALSE(vortex->Data.Clockwise);
    EXPECT_TRUE(vortex->Data.LimitedRange);
    EXPECT_TRUE(Log->has(ELL_ERROR, "parameter block")) << "the force without parameters is reported";

    // Attached once the scene was built: the emitter holds one force object per force node.
    auto& model = dynamic_cast<ps::PForcesModel<ps::SParticle>&>(*node->getParticleSystem());
    EXPECT_EQ(model.getForceCount(), 4u);

    // And it runs: a second of births at its rate.
    node->onAnimate(500.0f);
    // 500 ms at 20 births a second give 20 * 0.5 = 10 particles. That is below the capacity of 40,
    // and with a Life of 2 seconds none has died yet.
    EXPECT_EQ(node->getParticleCount(), 10);
}

} // namespace

namespace {

// The curves test starts from this database as well and adds animations whose names begin with
// "smoke", so a new Id here would break its lookups.
lsdb::Database NimbusDatabase()
{
    lsdb::Database d;
    lsdb::NimbusEmitter smoke;
    smoke.Id = "smoke";
    smoke.Flags = 2; // local space
    smoke.Shape = {1.5f};
    smoke.Mode = 2;
    smoke.HasAxisA = 1;
    // The length 4 does not survive: BillboardAxis1 is expected as (0.5, 0, 0), the same direction
    // at half a unit. With no second axis marked as present, AxisLock2 stays false.
    smoke.AxisA[0] = 4.0f;
    smoke.LocalSpace = 1;
    lsdb::setNimbusField(smoke, 8, 1);
    lsdb::setNimbusFloat(smoke, 16, 12.0f);
    lsdb::setNimbusField(smoke, 24, 30);
    lsdb::setNimbusField(smoke, 28, 4);
    lsdb::setNimbusFloat(smoke, 32, 2.0f);
    lsdb::setNimbusFloat(smoke, 48, 0.5f);
    lsdb::setNimbusFloat(smoke, 52, 0.5f);
    lsdb::setNimbusFloat(smoke, 56, 0.5f);
    // This constant must not reach the system. The flag at 100 says that the speed scale runs over
    // life, so SpeedScale is expected to stay 0 and not to become 3.
    lsdb::setNimbusFloat(smoke, 96, 3.0f);
    lsdb::setNimbusField(smoke, 100, 1, 1); // speed scale over life: the constant is not written
    lsdb::setNimbusFloat(smoke, 148, 2.5f);
    // The fields at 224 and 225 lie one byte apart, so both are written one byte wide; a wider
    // write at one would run over its neighbour.
    lsdb::setNimbusField(smoke, 224, 4, 1);
    lsdb::setNimbusField(smoke, 225, 2, 1);
    lsdb::setNimbusFloat(smoke, 284, 0.0f);
    d.NimbusEmitters = {smoke};
    lsdb::Node node;
    node.Id = "chimney";
    node.Position[0] = 3.0f;
    lsdb::Instance instance = Instance(9, "#smoke");
    node.Instances = {instance};
    d.VisualScenes.push_back({"main", std::string("Main"), {node}});
    return d;
}

TEST_F(Construction, NimbusEmittersBecomeNimbusNodesWithTheirSettings)
{
    Write("nimbus.lsdb", NimbusDatabase());
    Root = CColladaDatabase::constructScene(Driver.get(), "nimbus.lsdb", 0, &Factory);
    ASSERT_TRUE(Root);
    ASSERT_EQ(Root->getParticleSystems().size(), 1u);
    auto* node = dynamic_cast<ps::CLumoraNewParticleSystemSceneNode*>(Root->getParticleSystems().front());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getUID(), "smoke");
    EXPECT_EQ(static_cast<std::uint32_t>(node->getType()), 0x67656164u);
    EXPECT_EQ(param<int>(*node, "EmitterType"), 1);
    EXPECT_EQ(param<float>(*node, "RadiusLength"), 1.5f);
    EXPECT_EQ(param<float>(*node, "Width"), 2.0f) << "a sphere writes only its radius";
    EXPECT_EQ(param<float>(*node, "BirthRate"), 12.0f);
    EXPECT_EQ(param<int>(*node, "MaxParticlesVariation"), 4);
    EXPECT_EQ(param<core::vector3df>(*node, "TargetSize"), core::vector3df(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(param<int>(*node, "SpeedScaleOverLife"), 1);
    EXPECT_EQ(param<float>(*node, "SpeedScale"), 0.0f) << "left for a curve";
    EXPECT_EQ(param<float>(*node, "SpinScale"), 2.5f);
    EXPECT_EQ(param<int>(*node, "TextureSubDiviseH"), 4);
    EXPECT_EQ(param<int>(*node, "TextureSubDiviseV"), 2);
    EXPECT_EQ(param<float>(*node, "DiffuseColorAnimScaleMultiplier"), 1.0f) << "0 in the record is 1";
    // MaxParticles was varied by init (30 +/- 4).
    EXPECT_GE(param<int>(*node, "MaxParticles"), 26);
    // The bounds are 30 - 4 = 26 and 30 + 4 = 34. An exact number would tie the test to one random
    // draw.
    EXPECT_LE(param<int>(*node, "MaxParticles"), 34);

    const ps::IParticleSystem<ps::NimbusParticle>& system = *node->getParticleSystem();
    EXPECT_TRUE(system.LocalSpace);
    EXPECT_TRUE(system.AxisLock1);
    EXPECT_FALSE(system.AxisLock2);
    EXPECT_EQ(system.BillboardAxis1, core::vector3df(0.5f, 0, 0));
    EXPECT_TRUE(system.LocalAxes);

    node->onAnimate(1000.0f);
    // One second at 12 births a second gives 12 particles whatever capacity was drawn, since the
    // smallest possible one is 26, and Life is 2 seconds.
    EXPECT_EQ(node->getParticleCount(), 12);
}

} // namespace

namespace {

// Copies the four bytes of each word in the machine's own byte order, zero bytes included, so {0,
// 1000} becomes a string of 8 bytes whose length must be kept with it.
std::string Bytes32(std::initializer_list<std::uint32_t> words)
{
    std::string out;
    for (std::uint32_t w : words)
        out.append(reinterpret_cast<const char*>(&w), 4);
    return out;
}

// One float curve of the database: 1 at 0 ms, 3 at 1000 ms, on channel kind `kind`.
lsdb::Animation Curve(const char* id, std::int32_t kind)
{
    // KeyTimeArray and ValueArray are indices into the arrays of the database's segment: 0 holds
    // the key times and 1 the values. Curves can therefore share arrays and still differ in name,
    // channel kind or time encoding.
    lsdb::Animation a;
    a.Id = id;
    a.KeyTimeEncoding = 4;
    a.KeyTimeArray = 0;
    a.ValueKind = 6;
    a.Components = 1;
    a.ValueArray = 1;
    a.KeyStride = 4;
    a.Target = "smoke";
    a.ChannelKind = kind;
    return a;
}

} // namespace

// Curves over a particle's life are the animations named after the emitter: each found one
// whose values fit reaches its track parameter; one of another layout, or of a kind no
// applicator plays, leaves the parameter alone (logged for the layout).
TEST_F(Construction, NimbusCurvesAreTheEmittersNamedAnimationsOfFittingLayout)
{
    lsdb::Database d = NimbusDatabase();
    d.DefaultClip = {"all", 0, 1000};
    // The motion curve keys frames (8 bits, 30 a second): key 30 lies at 30 frames' time.
    lsdb::Animation frames = Curve("smoke_motion_random_scale", 32);
    frames.KeyTimeEncoding = 1;
    frames.KeyTimeArray = 2;
    // What follows "smoke" in the name picks the parameter. The speed curve fits; the size curve
    // has one component where three are wanted; the spin curve has a channel kind that nothing
    // plays; the motion curve fits but counts its keys in frames.
    d.Animations = {Curve("smoke_particle_speed_scale", 32), Curve("smoke_particle_size_scale", 32),
                    Curve("smoke_spin_scale", 29), frames};
    // One segment from 0 to 1000 ms serves all four curves: array 0 holds times in milliseconds,
    // array 1 the values, array 2 the frame numbers 0 and 30 in a byte each. The explicit length 2
    // is needed because the first byte is zero, where a plain literal would end.
    d.Segments = {{0, 1000, 3, {Bytes32({0, 1000}), Bytes32({F(1.0f), F(3.0f)}), std::string("\x00\x1e", 2)}}};
    Write("curves.lsdb", lsdb::WriteDatabase(d));
    // The capture has to exist before constructScene, because curves are matched and refused while
    // the scene is being built.
    lsdbtest::LogCapture log;
    Root = CColladaDatabase::constructScene(Driver.get(), "curves.lsdb", 0, &Factory);
    ASSERT_TRUE(Root);
    ASSERT_EQ(Root->getParticleSystems().size(), 1u);
    auto* node = dynamic_cast<ps::CLumoraNewParticleSystemSceneNode*>(Root->getParticleSystems().front());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getTrackSource(), nullptr);

    const auto* speed = param<const ps::IParticleTrack*>(*node, "SpeedScaleTrack");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getDurationMs(), 1000.0f);
    struct Sample {
        float Ms;
        float Value;
    };
    // Values between the keys are interpolated linearly: at 250 ms the result is 1 + (3 - 1) *
    // 0.25 = 1.5. The output starts at -1, which no sample expects, so a call that writes nothing
    // fails.
    for (const Sample& s : {Sample{0.0f, 1.0f}, Sample{250.0f, 1.5f}, Sample{500.0f, 2.0f}, Sample{1000.0f, 3.0f}}) {
        float v = -1.0f;
        int hint = 0;
        speed->getValue(s.Ms, &v, hint);
        EXPECT_FLOAT_EQ(v, s.Value) << s.Ms;
    }
    EXPECT_EQ(param<float>(*node, "SpeedScale"), 0.0f) << "the constant stays apart from its curve";
    // A track parameter is itself a pointer. param() checks that the slot exists, and a null read
    // from the slot means that no curve was bound to it.
    EXPECT_EQ(param<const ps::IParticleTrack*>(*node, "SizeScaleTrack"), nullptr) << "one float, three wanted";
    EXPECT_TRUE(log->has(ELL_WARNING, "smoke_particle_size_scale"));
    EXPECT_EQ(param<const ps::IParticleTrack*>(*node, "SpinScaleTrack"), nullptr) << "no applicator plays kind 29";
    const auto* motion = param<const ps::IParticleTrack*>(*node, "MotionRandomScaleTrack");
    ASSERT_NE(motion, nullptr);
    // Thirty frames of 33.333332 ms end just short of 1000 ms, so the expected duration is written
    // as the product and compared with a tolerance.
    EXPECT_FLOAT_EQ(motion->getDurationMs(), 30 * 33.333332f);
    EXPECT_EQ(param<const ps::IParticleTrack*>(*node, "MotionRandomChangeTimeTrack"), nullptr) << "none of that name";

    // The curve drives the speed of live particles: samples stay finite while they move.
    node->onAnimate(500.0f);
    EXPECT_GT(node->getParticleCount(), 0);
}

// The writer's particle-track scene: the particle-cloud emitter finds its material's colour
// track (bytes turned into SColor) and texture-transform track (five floats) by the material's
// name; the Nimbus emitter takes its speed curve and refuses a size curve of one float.
TEST_F(Construction, MaterialTracksAreFoundByTheMaterialsName)
{
    Write("tracks.lsdb", lsdb::WriteDatabase(lsdb::ParticleTracksDatabase()));
    lsdbtest::LogCapture log;
    Root = CColladaDatabase::constructScene(Driver.get(), "tracks.lsdb", 0, &Factory);
    ASSERT_TRUE(Root);
    ps::CParticleSystemSceneNode* cloud = nullptr;
    ps::CLumoraNewParticleSystemSceneNode* nimbus = nullptr;
    // The test does not assume an order among the particle systems, so it tells the two nodes
    // apart by their dynamic type.
    for (scene::ISceneNode* node : Root->getParticleSystems()) {
        if (auto* c = dynamic_cast<ps::CParticleSystemSceneNode*>(node))
            cloud = c;
        if (auto* n = dynamic_cast<ps::CLumoraNewParticleSystemSceneNode*>(node))
            nimbus = n;
    }
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(nimbus, nullptr);
    ASSERT_EQ(cloud->getMaterialCount(), 1u);
    // The track lookup goes by this name, so a different material would make the checks below fail
    // for an unrelated reason; hence an ASSERT.
    ASSERT_STREQ(cloud->getMaterial(0)->getName(), "m0");
    EXPECT_NE(param<const void*>(*cloud, "AnimationDatabase"), nullptr);

    const auto* colour = param<const ps::IParticleTrack*>(*cloud, "DiffuseColorTrack");
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(cloud->getParticleSystem()->hasColorAnimationTrack());
    EXPECT_EQ(colour->getDurationMs(), 500.0f);
    struct ColourSample {
        float Ms;
        std::uint32_t Packed; // 0xAABBGGRR
    };
    // In this packing 0xFF0000FF is opaque red and 0x80FF0000 is blue with alpha 0x80. The sample
    // at 900 ms lies past the track's 500 ms and expects the last colour again: time beyond the
    // end holds the final value and does not wrap.
    for (const ColourSample& s : {ColourSample{0.0f, 0xFF0000FFu}, ColourSample{500.0f, 0x80FF0000u},
                                  ColourSample{900.0f, 0x80FF0000u}}) {
        video::SColor c(0u);
        int hint = 0;
        colour->getValue(s.Ms, &c, hint);
        EXPECT_EQ(c.color, s.Packed) << s.Ms;
    }

    const auto* texture = param<const ps::IParticleTrack*>(*cloud, "TextureTransformTrack");
    ASSERT_NE(texture, nullptr);
    // Filled with 9, a value expected in no slot, so the test passes only if all five floats are
    // written.
    float uv[5] = {9, 9, 9, 9, 9};
    int hint = 0;
    texture->getValue(1000.0f, uv, hint);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.0f);
    EXPECT_EQ(uv[2], 0.0f);
    EXPECT_EQ(uv[3], 1.0f);
    EXPECT_EQ(uv[4], 1.0f);

    EXPECT_NE(param<const ps::IParticleTrack*>(*nimbus, "SpeedScaleTrack"), nullptr);
    EXPECT_EQ(param<const ps::IParticleTrack*>(*nimbus, "SizeScaleTrack"), nullptr);
    EXPECT_TRUE(log->has(ELL_WARNING, "smoke_particle_size_scale"));
    // Both systems run on their tracks.
    for (scene::ISceneNode* node : Root->getParticleSystems())
        node->onAnimate(250.0f);
    EXPECT_GT(cloud->getParticleCount(), 0);
}

namespace {

// Record settings of one sprite emitter. The Id becomes the emitter's Id and part of its node's
// name, so it must be unique and differ from the mesh emitters "meshy", "odd" and "lost".
struct SSpriteCase {
    const char* Id;
    std::int32_t SpriteType;
    std::uint32_t Flags;
    std::int32_t Mode;
};

// Mesh emitters (one with a bakeable quad, one whose quad interleaves its normal before its
// texture coordinates, one naming no node), sprite emitters of every orientation mode, and a
// Nimbus mesh emitter.
lsdb::Database MeshAndSpriteDatabase(const std::vector<SSpriteCase>& sprites)
{
    lsdb::Database d;
    d.Geometries = {lsdb::Geometry{"good", 0, lsdb::ParticleQuadMesh()}, lsdb::Geometry{"quads", 0, lsdb::QuadsMesh(1)}};
    auto emitter = [](const char* id) {
        lsdb::Emitter e;
        e.Id = id;
        e.Shape = {0.5f, 1.0f, 1.0f};
        lsdb::setEmitterWord(e, 24, 20);
        lsdb::setEmitterFloat(e, 32, 100.0f);
        lsdb::setEmitterFloat(e, 40, 5.0f);
        lsdb::setEmitterFloat(e, 48, 0.5f);
        return e;
    };
    // The three mesh emitters share their settings and differ in the node they name: one instances
    // the mesh that can be copied, one the mesh that is refused, and one does not exist.
    for (const auto& [id, node] : {std::pair{"meshy", "#goodnode"}, std::pair{"odd", "#badnode"},
                                   std::pair{"lost", "#nowhere"}}) {
        lsdb::Emitter e = emitter(id);
        e.RenderKind = 2;
        e.NodeUrl = std::string(node);
        d.Emitters.push_back(e);
    }
    for (const SSpriteCase& s : sprites) {
        lsdb::Emitter e = emitter(s.Id);
        e.SpriteType = s.SpriteType;
        e.SpriteFlags = s.Flags;
        e.Orientation = s.Mode;
        e.AxisA[0] = 4.0f;
        // The second axis points along Z while the default lies along Y, so an axis taken from the
        // record can be told from one left alone. As with AxisA, its length is replaced by a half.
        e.AxisB[2] = 2.0f;
        d.Emitters.push_back(e);
    }
    lsdb::NimbusEmitter nimbus;
    nimbus.Id = "nmesh";
    nimbus.Flags = 1;
    nimbus.NodeUrl = std::string("#goodnode");
    lsdb::setNimbusField(nimbus, 24, 10);
    lsdb::setNimbusFloat(nimbus, 16, 50.0f);
    lsdb::setNimbusFloat(nimbus, 32, 5.0f);
    d.NimbusEmitters = {nimbus};

    lsdb::VisualScene scene{"main", std::string("Main"), {}};
    lsdb::Node good;
    good.Id = "goodnode";
    good.Instances = {lsdb::GeometryInstance("#good", {})};
    lsdb::Node bad;
    bad.Id = "badnode";
    bad.Instances = {lsdb::GeometryInstance("#quads", {})};
    scene.Nodes = {good, bad};
    // Gives every emitter a node that instances it. The loop reads d.Emitters, so emitters have to
    // be added before this point or they never enter the scene.
    for (const lsdb::Emitter& e : d.Emitters) {
        lsdb::Node n;
        n.Id = e.Id + "-node";
        n.Instances = {Instance(8, ("#" + e.Id).c_str())};
        scene.Nodes.push_back(n);
    }
    lsdb::Node n;
    n.Id = "nmesh-node";
    n.Instances = {Instance(9, "#nmesh")};
    scene.Nodes.push_back(n);
    d.VisualScenes = {scene};
    return d;
}

} // namespace

// Mesh emitters draw copies of the mesh their node instances when the bakers can copy it;
// sprite emitters take the record's orientation: mode 2 stands about "Direction", mode 3
// about the velocity, mode 1 on the given half-length axes; sprite types other than 3 and 4
// and uncopyable meshes give nodes without a system (logged).
TEST_F(Construction, MeshEmittersAndSpriteOrientationsFollowTheirRenderSettings)
{
    struct SExpect {
        SSpriteCase Record;
        bool Lock1, Lock2, Velocity, Direction;
        core::vector3df Axis1, Axis2;
    };
    const core::vector3df a1(0.5f, 0, 0), a2(0, 0.5f, 0);
    // Flag 1 locks the second axis, and the mode then says what it follows: 2 the direction
    // parameter, 3 the velocity. In mode 1, flag 2 takes AxisA and flag 4 takes AxisB, so 6 takes
    // both and "first-axis" keeps the default a2. No flags, or the unknown mode 7, lock nothing.
    const SExpect cases[] = {
        {{"direction", 3, 1, 2}, false, true, false, true, a1, a2},
        {{"velocity", 4, 1, 3}, false, true, true, false, a1, a2},
        {{"axes", 3, 6, 1}, true, true, false, false, core::vector3df(0.5f, 0, 0), core::vector3df(0, 0, 0.5f)},
        {{"first-axis", 3, 2, 1}, true, false, false, false, core::vector3df(0.5f, 0, 0), a2},
        {{"no-flags", 3, 0, 2}, false, false, false, false, a1, a2},
        {{"odd-mode", 3, 1, 7}, false, false, false, false, a1, a2},
    };
    std::vector<SSpriteCase> records;
    for (const SExpect& c : cases)
        records.push_back(c.Record);
    // Same flags and mode as "direction", so the sprite type 1 is what leaves this emitter without
    // a system.
    records.push_back({"type-1", 1, 1, 2});
    Write("meshes.lsdb", lsdb::WriteDatabase(MeshAndSpriteDatabase(records)));
    lsdbtest::LogCapture log;
    Root = CColladaDatabase::constructScene(Driver.get(), "meshes.lsdb", 0, &Factory);
    ASSERT_TRUE(Root);
    // Searches by the emitter's Id, which is the particle node's UID, and returns null when there
    // is no match. Callers cast the result and check it before use.
    auto find = [&](const std::string& id) -> ps::IParticleSystemSceneNode* {
        for (scene::ISceneNode* node : Root->getParticleSystems())
            if (id == node->getUID())
                return dynamic_cast<ps::IParticleSystemSceneNode*>(node);
        return nullptr;
    };

    auto* meshy = dynamic_cast<ps::CParticleSystemSceneNode*>(find("meshy"));
    ASSERT_NE(meshy, nullptr);
    ASSERT_NE(meshy->getParticleSystem(), nullptr);
    EXPECT_FALSE(meshy->isBillboardParticle());
    ASSERT_TRUE(meshy->getMeshBuffer());
    EXPECT_EQ(meshy->getMeshBuffer()->getVertexStreams()->getVertexCount(), 4u);
    // For a mesh emitter the flags are one bit per vertex attribute the mesh supplies: position,
    // first texture coordinates and normal.
    EXPECT_EQ(meshy->getParticleFlags(), (1u << video::EVA_POSITION) | (1u << video::EVA_TEXCOORD0) |
                                             (1u << video::EVA_NORMAL));
    auto* nmesh = dynamic_cast<ps::CLumoraNewParticleSystemSceneNode*>(find("nmesh"));
    ASSERT_NE(nmesh, nullptr);
    ASSERT_NE(nmesh->getParticleSystem(), nullptr);
    EXPECT_FALSE(nmesh->isBillboardParticle());
    // The cloud emitter and the Nimbus emitter both name "#goodnode", so they must end up with the
    // very same buffer and not with two equal ones.
    EXPECT_EQ(nmesh->getMeshBuffer(), meshy->getMeshBuffer()) << "one geometry, built once";

    // Refused emitters still get their node in the scene, only without a particle system. The
    // searched text stops after the id, so it matches whatever reason the warning goes on to give.
    for (const char* id : {"odd", "lost", "type-1"}) {
        auto* node = dynamic_cast<ps::CParticleSystemSceneNode*>(find(id));
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->getParticleSystem(), nullptr) << id;
        EXPECT_TRUE(log->has(ELL_WARNING, std::string("emitter \"") + id)) << id;
    }
    EXPECT_TRUE(log->has(ELL_WARNING, "not laid out as the particle bakers write them"));

    for (const SExpect& c : cases) {
        SCOPED_TRACE(c.Record.Id);
        auto* node = dynamic_cast<ps::CParticleSystemSceneNode*>(find(c.Record.Id));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->getParticleSystem(), nullptr);
        const ps::IParticleSystem<ps::SParticle>& s = *node->getParticleSystem();
        EXPECT_EQ(s.AxisLock1, c.Lock1);
        EXPECT_EQ(s.AxisLock2, c.Lock2);
        EXPECT_EQ(s.AlignToVelocity, c.Velocity);
        EXPECT_EQ(s.DirectionFromParameter, c.Direction);
        EXPECT_EQ(s.BillboardAxis1, c.Axis1);
        EXPECT_EQ(s.BillboardAxis2, c.Axis2);
        EXPECT_FALSE(s.LocalSpace);
    }

    // Every node animates, those without a system with nothing to do.
    for (scene::ISceneNode* node : Root->getParticleSystems())
        node->onAnimate(100.0f);
    // 100 births a second over 100 ms make 10, half of the capacity of 20. The refused emitters
    // were animated in the same loop, so onAnimate has to cope with a null system.
    EXPECT_EQ(meshy->getParticleCount(), 10);
    EXPECT_GT(nmesh->getParticleCount(), 0);
}
