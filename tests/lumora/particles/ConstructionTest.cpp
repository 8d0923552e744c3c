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
#include "vntools/LsdbWriter.h"

#include <gtest/gtest.h>

#include <bit>

using namespace lumora;
using namespace lumora::collada;
namespace lsdb = vntools::lsdb;

namespace {

std::uint32_t F(float f) { return std::bit_cast<std::uint32_t>(f); }

lsdb::Instance Instance(std::uint32_t kind, const char* url)
{
    lsdb::Instance i;
    i.Kind = kind;
    i.Url = std::string(url);
    return i;
}

lsdb::Database ParticleDatabase()
{
    lsdb::Database d;
    lsdb::Emitter sparks;
    sparks.Id = "sparks";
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
    std::vector<std::uint32_t> vortex(13, F(0.5f));
    vortex[12] = 0x00010001u; // orbital motion type 1, clockwise, not limited
    d.Forces = {force("down", 0, {F(2.0f), F(0.0f), 0}),
                force("breeze", 1, {F(1.0f), F(0.1f), 1, F(0.0f), F(0.0f), F(1.0f)}),
                force("floor", 2, {F(0.5f), F(0.0f), F(0.0f), F(0.2f), F(0.0f), F(10.0f), F(12.0f)}),
                force("swirl", 3, vortex), force("odd", 9, {0, 0, 0}), force("bare", 0, {})};

    lsdb::Node holder;
    holder.Id = "forces";
    for (const char* url : {"#down", "#breeze", "#floor", "#swirl", "#odd", "#bare"})
        holder.Instances.push_back(Instance(12, url));
    lsdb::Node emitterNode;
    emitterNode.Id = "emitter";
    emitterNode.Position[1] = 2.0f;
    lsdb::Instance emitter = Instance(8, "#sparks");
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
    ~Construction() override
    {
        Root.reset();
        Driver.reset();
        lumora::exit();
    }
    template <class T>
    T param(ps::IParticleSystemSceneNode& node, const char* name)
    {
        void* p = node.getParticleSystemParameter(name);
        EXPECT_NE(p, nullptr) << name;
        return p != nullptr ? *static_cast<T*>(p) : T{};
    }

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
    EXPECT_EQ(vortex->Data.OrbitalMotionType, 1);
    EXPECT_FALSE(vortex->Data.Clockwise);
    EXPECT_TRUE(vortex->Data.LimitedRange);
    EXPECT_TRUE(Log->has(ELL_ERROR, "parameter block")) << "the force without parameters is reported";

    // Attached once the scene was built: the emitter holds one force object per force node.
    auto& model = dynamic_cast<ps::PForcesModel<ps::SParticle>&>(*node->getParticleSystem());
    EXPECT_EQ(model.getForceCount(), 4u);

    // And it runs: a second of births at its rate.
    node->onAnimate(500.0f);
    EXPECT_EQ(node->getParticleCount(), 10);
}

} // namespace

namespace {

lsdb::Database NimbusDatabase()
{
    lsdb::Database d;
    lsdb::NimbusEmitter smoke;
    smoke.Id = "smoke";
    smoke.Flags = 2; // local space
    smoke.Shape = {1.5f};
    smoke.Mode = 2;
    smoke.HasAxisA = 1;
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
    lsdb::setNimbusFloat(smoke, 96, 3.0f);
    lsdb::setNimbusField(smoke, 100, 1, 1); // speed scale over life: the constant is not written
    lsdb::setNimbusFloat(smoke, 148, 2.5f);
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
    EXPECT_LE(param<int>(*node, "MaxParticles"), 34);

    const ps::IParticleSystem<ps::NimbusParticle>& system = *node->getParticleSystem();
    EXPECT_TRUE(system.LocalSpace);
    EXPECT_TRUE(system.AxisLock1);
    EXPECT_FALSE(system.AxisLock2);
    EXPECT_EQ(system.BillboardAxis1, core::vector3df(0.5f, 0, 0));
    EXPECT_TRUE(system.LocalAxes);

    node->onAnimate(1000.0f);
    EXPECT_EQ(node->getParticleCount(), 12);
}

} // namespace
