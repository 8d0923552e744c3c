// The game's database factory on the null driver: one shared NULL renderer for every effect,
// the game's record on every material, and particle systems of at most 128 particles.
#include "SceneTestWorld.h"

#include "Scene/Engine/CustomMaterialUserData.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

using namespace lumora;
using namespace scenetest;

namespace {

// The engine is started first, and each test then writes small model databases and loads them
// through SceneObject, so what is checked has passed through the game's own factory. One test
// compares the materials of two models; the other reads the particle limit back from the built
// scene nodes.
class ColladaFactory : public SceneWorld {
protected:
    void SetUp() override { StartEngine(); }
};

} // namespace


namespace {

TEST_F(ColladaFactory, OnTheNullDriverEveryEffectSharesTheNullRenderer)
{
    lsdb::Effect a;
    a.Id = "A";
    // Two techniques are given so that the count of one found below can only come from the shared
    // renderer and not from the effect.
    a.Profiles[1].Techniques = {lsdb::Technique{"t0", {lsdb::Pass{}}}, lsdb::Technique{"t1", {lsdb::Pass{}}}};
    // A copy under another Id in another file: two separate effects that must still end up with
    // one renderer.
    lsdb::Effect b = a;
    b.Id = "B";
    WriteData({{"data/models/a.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}, {a}))},
               {"data/models/b.lsdb", lsdb::WriteDatabase(Model({MeshNode("m")}, {b}))}});
    SceneObject first(Id("a_lsdb"), false);
    SceneObject second(Id("b_lsdb"), false);
    ASSERT_TRUE(first.GetMeshNode() && second.GetMeshNode());
    boost::intrusive_ptr<video::CMaterial> m1 = first.GetMeshNode()->getMaterial(0);
    boost::intrusive_ptr<video::CMaterial> m2 = second.GetMeshNode()->getMaterial(0);
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->getMaterialRenderer(), m2->getMaterialRenderer());
    EXPECT_STREQ(m1->getMaterialRenderer()->getName(), "NULL");
    EXPECT_EQ(m1->getMaterialRenderer()->getTechniqueCount(), 1);
    // The shared pass has fixed plain state: no blending, and a depth test that passes on less or
    // equal.
    auto const& state = m1->getMaterialRenderer()->getRenderPass(0, 0).RenderState;
    EXPECT_FALSE(state.getBlendEnable());
    EXPECT_TRUE(state.getDepthTestEnable());
    EXPECT_EQ(state.getDepthFunc(), video::ECF_LEQUAL);
    EXPECT_NE(CustomMaterialUserData::Of(m1.get()), nullptr) << "the game's record on every material";
}

} // namespace


namespace {

TEST_F(ColladaFactory, ParticleSystemsHoldAtMost128Particles)
{
    // One count above the limit, one below and one exactly on it: 500 is cut to 128, while 50 and
    // 128 are kept.
    struct Case {
        std::uint32_t asked;
        int built;
    } const cases[] = {{500, 128}, {50, 50}, {128, 128}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.asked);
        lsdb::Database d = Model({});
        lsdb::Emitter sparks;
        sparks.Id = "sparks";
        // Both kinds of emitter take the asked count at 24, each through its own setter.
        lsdb::setEmitterWord(sparks, 24, c.asked);
        lsdb::setEmitterFloat(sparks, 40, 1.0f);
        d.Emitters = {sparks};
        lsdb::NimbusEmitter smoke;
        smoke.Id = "smoke";
        lsdb::setNimbusField(smoke, 24, c.asked);
        d.NimbusEmitters = {smoke};
        lsdb::Node a = Node("a");
        a.Instances = {lsdb::Instance{}};
        a.Instances[0].Kind = 8;
        // An instance finds its emitter by "#" and the emitter's Id within the same database, so
        // the two must agree.
        a.Instances[0].Url = std::string("#sparks");
        lsdb::Node b = Node("b");
        b.Instances = {lsdb::Instance{}};
        b.Instances[0].Kind = 9;
        b.Instances[0].Url = std::string("#smoke");
        d.VisualScenes[0].Nodes = {a, b};
        WriteData({{"data/models/fx.lsdb", lsdb::WriteDatabase(d)}});
        // Each round rewrites the same fx.lsdb. Without the unload, the cache could hand back the
        // database of the round before, with its old count.
        cache->unloadAll();
        SceneObject fx(Id("fx_lsdb"), false);
        ASSERT_TRUE(fx.IsLoaded());
        // Counts the systems that were really checked; if one were not built, the loop would pass
        // over it silently and only this total would fail.
        int seen = 0;
        for (scene::ISceneNode* system : fx.GetRootNode()->getParticleSystems()) {
            // The two systems are different node classes, so the casts decide which emitter to
            // read.
            if (auto* legacy = dynamic_cast<ps::CParticleSystemSceneNode*>(system)) {
                EXPECT_EQ(legacy->getEmitter().MaxParticles, c.built);
                ++seen;
            }
            if (auto* nimbus = dynamic_cast<ps::CLumoraNewParticleSystemSceneNode*>(system)) {
                EXPECT_EQ(nimbus->getEmitter().MaxParticles, c.built);
                ++seen;
            }
        }
        EXPECT_EQ(seen, 2);
    }
}

} // namespace
