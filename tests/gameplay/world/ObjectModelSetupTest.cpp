// What an object sets on its model: at load its detail levels (none for the player's weapons and
// weapon parts), lighting, fog, game data, glow and collision mesh from its flags and record; at
// initialisation its animators, interpolation and root motion; each update its detail level.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/FileManager.h"
#include "Level/GameObjectPool.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/GameData.h"

#include "lumora/scene/collision/CMetaTriangleSelector.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using G = GameObject;

// A model that reports a segment group, used by the rows that set both lighting flags on such a
// model. Load has to ask the model through this virtual before it applies NO_LIGHTING or NO_FOG,
// which is why a subclass is needed rather than a flag.
class SegmentModel : public LevelSceneObject {
public:
    using LevelSceneObject::LevelSceneObject;
    bool HasSegmentGroup() const override { return true; }
};

// A model whose root rays are tested against.
class CollidableModel : public LevelSceneObject {
public:
    // m_root is built by its default member initialiser before this body runs, so the selector can
    // be attached at once. GetSceneNode therefore hands out a node with a selector from the moment
    // the model exists.
    explicit CollidableModel(int meshId) : LevelSceneObject(meshId)
    {
        m_root->setTriangleSelector(new lumora::scene::CMetaTriangleSelector());
    }
    lumora::scene::ISceneNode* GetSceneNode() const override { return m_root.get(); }

private:
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_root{new lumora::scene::CEmptySceneNode()};
};

// Chooses the kind of model an object gets from two switches, so a test can vary the model without
// a second mesh or another scene.
class SetupScene : public WorldScene {
public:
    // The switches are read in order: with both set, segmented wins and no collidable model is
    // made. The object under test reaches this during Load.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        if (segmented)
            return std::make_unique<SegmentModel>(meshId);
        if (collidable)
            return std::make_unique<CollidableModel>(meshId);
        return std::make_unique<LevelSceneObject>(meshId);
    }
    // Both switches act on models made afterwards. A test sets them before it calls Add, because
    // an object that already has its model keeps it.
    bool segmented = false;
    bool collidable = false;
};

// The members are declared in the order they depend on each other: the world holds the scene and
// the manager comes from the world. Destruction runs backwards, so the scene is still there while
// the world is torn down.
struct ModelSetup : ::testing::Test {
    void SetUp() override
    {
        // The order matters. The data must be on disk before FileManager::Init reads it, and the
        // mesh id can be looked up by name only after that. A failed ASSERT leaves SetUp, and
        // googletest then skips the test body.
        ASSERT_TRUE(folder.WriteGameData({{{"data/props/crate.bin", "crate"}, "m"}}));
        ASSERT_TRUE(FileManager::Init());
        mesh = FileManager::s_mgr->_GetId("crate");
        auto r = std::make_unique<Structs::Character>();
        r->name = "player";
        // The fixture does not call world.SetPlayer, so the weapon rows depend on this record and
        // on the registration below for this character to count as the player. Changing the name
        // or this slot can alter their result.
        r->params[23] = 1;
        player = new G(G::kTypeCharacter, nullptr, &world);
        player->Load(std::move(r));
        manager.Add(player, false);
    }
    // Makes an object from a record, loads it and then registers it. By default it has no owner
    // and no collision mesh name. Each call gives a new object with a new model, so rows of a
    // table do not influence one another.
    G* Add(std::uint32_t flags, int type = G::kTypeObject, G* owner = nullptr, std::string collision = "")
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = "crate";
        r->meshId = mesh;
        // The flag constants are used as unsigned bits here while the record stores a signed
        // integer; the cast carries the same bits over.
        r->flags = static_cast<std::int32_t>(flags);
        // Distances are given to each object made here, so an empty list on a model means that the
        // object held them back and not that its record had none.
        r->lodDistances = {100.0f, 200.0f};
        r->collisionMeshName = collision;
        auto* o = new G(type, owner, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }

    gametest::GameDataFolder folder;
    SetupScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    G* player = nullptr;
    int mesh = -1;
};

} // namespace

// Reads the model straight after Load, without Initialize or Update, so what it sees was set at
// load.
TEST_F(ModelSetup, FlagsSetLightingFogGameDataAndGlowAtLoad)
{
    struct Row {
        std::uint32_t flags;
        bool segmented;
        bool lighting, fog;
        // The game data is a sum of bits: GAME_DATA_64 gives 64, PLAYER_OWNED gives 16, and both
        // together give 64 + 16 = 80.
        int gameData;
        // SHINE is what turns the glow on. SHINE_MODE merely refines it to the effect alone, so
        // without SHINE it leaves both fields false.
        bool glow, glowEffectOnly;
    };
    Row const rows[] = {
        {0, false, true, true, 0, false, false},
        {G::NO_LIGHTING, false, false, true, 0, false, false},
        {G::NO_FOG, false, true, false, 0, false, false},
        {G::GAME_DATA_64, false, true, true, 64, false, false},
        {G::PLAYER_OWNED, false, true, true, 16, false, false},
        {G::GAME_DATA_64 | G::PLAYER_OWNED, false, true, true, 80, false, false},
        {G::SHINE, false, true, true, 0, true, false},
        {G::SHINE | G::SHINE_MODE, false, true, true, 0, true, true},
        {G::SHINE_MODE, false, true, true, 0, false, false},
        // A model of segments keeps its lighting and fog (the stand-in starts without fog).
        {G::NO_LIGHTING | G::NO_FOG, true, true, false, 0, false, false},
        {G::NO_LIGHTING, true, true, false, 0, false, false},
    };
    for (Row const& row : rows) {
        scene.segmented = row.segmented;
        G* o = Add(row.flags);
        // The reference below dereferences this pointer, so a missing model must end the test
        // here.
        ASSERT_NE(o->Get3DObject(), nullptr);
        LevelSceneObject const& model = *o->Get3DObject();
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << row.flags << " segmented " << row.segmented);
        EXPECT_EQ(model.m_lighting, row.lighting);
        EXPECT_EQ(model.m_fog, row.fog);
        EXPECT_EQ(model.GetSetup().gameData, row.gameData);
        EXPECT_EQ(model.GetSetup().glow, row.glow);
        EXPECT_EQ(model.GetSetup().glowEffectOnly, row.glowEffectOnly);
    }
}

// Enabling detail levels and handing over their distances are separate decisions. The player's
// weapon gets neither, the player's turret has levels disabled but keeps its distances, and a
// weapon attachment has levels enabled but no distances even without an owner. In each row the
// updates follow the distances.
TEST_F(ModelSetup, DetailLevelsExceptForThePlayersWeaponsAndWeaponParts)
{
    struct Row {
        int type;
        bool ownedByPlayer;
        bool lodEnabled;
        bool distances;
        bool updated;
    };
    Row const rows[] = {
        {G::kTypeObject, false, true, true, true},
        {G::kTypeWeapon, false, true, true, true},
        {G::kTypeWeapon, true, false, false, false},
        {G::kTypeTurret, true, false, true, true},
        {G::kTypeWeaponAttachment, false, true, false, false},
        {G::kTypeObject, true, true, true, true},
    };
    for (Row const& row : rows) {
        // The object is loaded ACTIVE because this test goes on to update it, which the other
        // tests of this fixture do not.
        G* o = Add(G::ACTIVE, row.type, row.ownedByPlayer ? player : nullptr);
        LevelSceneObject const& model = *o->Get3DObject();
        SCOPED_TRACE(::testing::Message() << "type " << row.type << " player's " << row.ownedByPlayer);
        EXPECT_EQ(model.GetSetup().lodEnabled, row.lodEnabled);
        std::vector<float> const distances = row.distances ? std::vector<float>{100.0f, 200.0f} : std::vector<float>{};
        EXPECT_EQ(model.GetSetup().lodDistances, distances);
        // Two updates are made so that the count below tells one refresh per update (2) from a
        // single refresh at the start (1).
        o->Update(16);
        o->Update(16);
        EXPECT_EQ(model.GetSetup().lodUpdates, row.updated ? 2 : 0);
    }
}

// ANIMATORS_EXTRA counts only together with ANIMATORS, and first-person arms get animators with a
// blending distance of 0 instead of 10000. The collision mesh name doubles as the motion node.
// Motion either extracts the heading with offset 0, or, for CHARACTER_MOTION and the arms, leaves
// it in and turns it by a quarter.
TEST_F(ModelSetup, AnimatorsInterpolationAndMotionAtInitialisation)
{
    // A quarter turn in radians, half of pi.
    float const quarter = 1.57079632679f;
    struct Row {
        std::uint32_t flags;
        int type;
        std::string collision;
        bool animators, extra;
        float blendDistance;
        bool interpolation;
        std::string motion;
        bool extractsHeading;
        float headingOffset;
    };
    Row const rows[] = {
        {0, G::kTypeObject, "", false, false, 0.0f, false, "", false, 0.0f},
        {G::ANIMATORS, G::kTypeObject, "", true, false, 10000.0f, false, "", false, 0.0f},
        {G::ANIMATORS | G::ANIMATORS_EXTRA, G::kTypeObject, "", true, true, 10000.0f, false, "", false, 0.0f},
        {G::ANIMATORS_EXTRA, G::kTypeObject, "", false, false, 0.0f, false, "", false, 0.0f},
        {G::ANIMATORS, G::kTypeFPArms, "", true, false, 0.0f, false, "", false, 0.0f},
        {G::FORCE_INTERPOLATION, G::kTypeObject, "", false, false, 0.0f, true, "", false, 0.0f},
        {0, G::kTypeObject, "Bip01", false, false, 0.0f, false, "Bip01", true, 0.0f},
        {G::CHARACTER_MOTION, G::kTypeObject, "Bip01", false, false, 0.0f, false, "Bip01", false, quarter},
        {0, G::kTypeFPArms, "Bip01", false, false, 0.0f, false, "Bip01", false, quarter},
    };
    for (Row const& row : rows) {
        G* o = Add(row.flags, row.type, nullptr, row.collision);
        // The animator and motion fields are filled in here, so the setup must be read after this
        // call.
        o->Initialize();
        LevelSceneObject::Setup const& setup = o->Get3DObject()->GetSetup();
        // The stream goes back to decimal before the type, since std::hex would otherwise stay in
        // force for it.
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << row.flags << std::dec << " type " << row.type);
        EXPECT_EQ(setup.animators, row.animators);
        EXPECT_EQ(setup.animatorsExtra, row.extra);
        EXPECT_EQ(setup.transitionBlendingMaxDistance, row.blendDistance);
        EXPECT_EQ(setup.forceInterpolation, row.interpolation);
        EXPECT_EQ(setup.motionNode, row.motion);
        EXPECT_EQ(setup.motionExtractsHeading, row.extractsHeading);
        EXPECT_FLOAT_EQ(setup.motionHeadingOffset, row.headingOffset);
        EXPECT_EQ(setup.collisionMesh, row.collision) << "the collision mesh is set at load";
    }
}

// The object raises the pool's count to at least 8 and does not add to it: 3 already asked for
// becomes 8, while 12 stays 12. A model without a selector leaves the pool as it was, so 3 stays 3
// and no entry appears where there was none.
TEST_F(ModelSetup, AModelRaysAreTestedAgainstAsksForRoomForItsImpacts)
{
    struct Row {
        bool collidable;
        int asked, want;  // impacts already asked for (0: none), then the pool's count
    };
    for (Row const row : {Row{true, 0, 8}, Row{true, 3, 8}, Row{true, 12, 12}, Row{false, 0, -1}, Row{false, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << "collidable " << row.collidable << " asked " << row.asked);
        scene.collidable = row.collidable;
        G* crate = Add(0);
        ASSERT_NE(crate->Get3DObject(), nullptr);
        // A new pool for each row, because requests would otherwise carry over and hide what this
        // object asked for.
        GameObjectPool pool;
        if (row.asked > 0) {
            ASSERT_TRUE(pool.Request(G::kModelImpactMetatype, row.asked));
        }
        crate->CollectGameObjectPool(pool);
        // Find gives null when nobody asked for the metatype; the check maps that to -1 so it
        // cannot be confused with a count.
        GameObjectPool::Entry const* entry = pool.Find(G::kModelImpactMetatype);
        EXPECT_EQ(entry ? entry->count : -1, row.want);
    }
}
