// Dismemberment on a character's real model: a person whose model is a modular mesh of seven
// categories can lose a limb, whose bone then rides the thrown carrier's model; restored, the
// bone is back under its parent and the carrier gone. Other models never lose limbs.
#include "gameplay/scene/SceneTestWorld.h"
#include "gameplay/characters/CharacterFixture.h"

#include "gameplay/scene/GameSceneWorld.h"

#include "Characters/Limbs/CharacterLimbModel.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "vntools/LsdbScenes.h"

namespace {

namespace lsdb = vntools::lsdb;
using lumora::core::vector3df;

// Metatype under which a cut looks for a free carrier; an object with another metatype would not
// be taken from the pool.
constexpr int kCarrier = 119;

lsdb::Node LimbBone(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    return scenetest::NodeAt(name, x, y, z, std::move(children));
}

// A body of modules (the given count of categories) over a skeleton named as the game's limbs.
lsdb::Database ModularSoldier(std::size_t categories)
{
    // The body starts from a ready modular database and is only padded: categories are added until
    // the count is reached, and a body that already has as many is left alone.
    lsdb::Database d = lsdb::ModularCharacterDatabase(2, 0);
    for (lsdb::Node& node : d.VisualScenes[0].Nodes)
        for (lsdb::Instance& modular : node.Instances)
            if (modular.Kind == 13)
                while (modular.Categories.size() < categories) {
                    // Each added category needs a module of its own, here the head's geometry
                    // again. The name takes the current count, so no two added categories share
                    // one.
                    lsdb::Instance module = lsdb::GeometryInstance("#head", {0});
                    module.Kind = 2;
                    modular.Categories.push_back(
                        lsdb::ModularCategory{"extra" + std::to_string(modular.Categories.size()), std::string("#head"), {module}});
                }
    // The head and the calf each get a child bone, because the limb model asks for a bone's first
    // child to find the direction of the part. The head's own place, (0, 10, 0) under the neck, is
    // what the restore test expects back.
    lsdb::Node head = LimbBone("Bip01_Head", 0, 10, 0, {LimbBone("Bip01_HeadNub", 0, 20, 0)});
    d.VisualScenes[0].Nodes.push_back(scenetest::Node(
        "Bip01", {LimbBone("Bip01_Spine1", 0, 100, 0, {LimbBone("Bip01_Neck", 0, 50, 0, {head})}),
                  LimbBone("Bip01_L_Calf", 15, 50, 0, {LimbBone("Bip01_L_Foot", 0, -40, 8)})}));
    return d;
}

class CharacterSceneLimbs : public scenetest::SceneWorld {
protected:
    // The order matters: the model files must exist before anything loads them, and the game world
    // starts on the manager that the engine start provides.
    void SetUp() override
    {
        // This body has a head bone but an ordinary mesh, so it shows that fitting bone names
        // alone do not allow dismemberment.
        lsdb::Database plain = scenetest::Model(
            {scenetest::Node("Bip01", {LimbBone("Bip01_Head", 0, 160, 0), scenetest::MeshNode("body")})});
        WriteData({{"data/models/seven.lsdb", lsdb::WriteDatabase(ModularSoldier(7))},
                   {"data/models/six.lsdb", lsdb::WriteDatabase(ModularSoldier(6))},
                   {"data/models/plain.lsdb", lsdb::WriteDatabase(plain)},
                   {"data/models/crate.lsdb", lsdb::WriteDatabase(scenetest::Model({scenetest::MeshNode("box")}))}});
        StartEngine();
        game.Start(*manager);
    }
    // The game world runs on the engine's manager, so it stops before the base class takes the
    // engine down.
    void TearDown() override
    {
        game.Stop();
        SceneWorld::TearDown();
    }

    // The model is given by its resource name, "seven_lsdb" for the file seven.lsdb. The record is
    // loaded before the character joins the object list, and the list gets a character that
    // already has its model.
    Character* Make(char const* model)
    {
        std::unique_ptr<Structs::Character> r = CharacterRecord("soldier", Character::CF_VULNERABLE, 100);
        r->meshId = Id(model);
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
        c->Load(std::move(r));
        game.objects->Add(c, false);
        return c;
    }
    // A free carrier for a cut part, with a model of its own.
    GameObject* Carrier()
    {
        auto* o = new GameObject(0, nullptr, game.world.get());
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = "carrier";
        r->meshId = Id("crate_lsdb");
        o->Load(std::move(r));
        // Metatype and pooled flag mark the object as a carrier of the pool, and the final Unspawn
        // leaves it idle. Only an unspawned one counts as free.
        o->m_metatype = kCarrier;
        o->m_status |= GameObject::POOLED;
        game.objects->Add(o, false);
        o->Unspawn(false);
        return o;
    }
    // Gives null both for an object without a model and for a bone that is not found. The search
    // covers only the object's own model, so a bone that rides another model is not found through
    // its body.
    static lumora::scene::ISceneNode* Node(GameObject const& o, char const* name)
    {
        auto* model = dynamic_cast<SceneLevelObject*>(o.Get3DObject());
        return model ? model->Object().FindNodeByNameInThisLSDBOnly(name) : nullptr;
    }

    // Declared before the game world and so destroyed after it, because the characters in that
    // world hold a pointer to this context.
    CharacterContext context;
    scenetest::GameSceneWorld game;
};

TEST_F(CharacterSceneLimbs, OnlyAPersonOfSevenModuleCategoriesCanLoseLimbs)
{
    // The same bones with seven, six and no module categories: six is one short, and the plain
    // body has no modular mesh.
    struct Case {
        char const* model;
        bool limbs;
    } const cases[] = {{"seven_lsdb", true}, {"six_lsdb", false}, {"plain_lsdb", false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.model);
        Character* soldier = Make(c.model);
        // A missing model or a character that is not human would also answer false, so both are
        // ruled out before the limb check.
        ASSERT_NE(soldier->Get3DObject(), nullptr);
        ASSERT_TRUE(soldier->IsHuman());
        EXPECT_EQ(soldier->IsDismembermentActive(), c.limbs);
    }
}

TEST_F(CharacterSceneLimbs, ACutHeadRidesItsCarrierUntilTheBodyIsRestored)
{
    Character* soldier = Make("seven_lsdb");
    ASSERT_TRUE(soldier->IsDismembermentActive());
    GameObject* carrier = Carrier();
    ASSERT_NE(carrier->Get3DObject(), nullptr);
    // Head and neck are looked up while the body is whole. After the cut the head hangs in the
    // carrier's tree, and the kept pointer is the way to follow it.
    lumora::scene::ISceneNode* head = Node(*soldier, "Bip01_Head");
    lumora::scene::ISceneNode* neck = Node(*soldier, "Bip01_Neck");
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->getParent(), neck);
    auto* carrierModel = dynamic_cast<SceneLevelObject*>(carrier->Get3DObject());

    // Mask 1 is the head alone, and a chance of 100 cuts whatever the roll.
    EXPECT_EQ(soldier->ExecuteDismemberment(1, 100, vector3df(1, 0, 0)), 1);
    EXPECT_TRUE(soldier->IsDismembered());
    EXPECT_FALSE(carrier->IsUnspawned()) << "the carrier flies";
    EXPECT_EQ(carrier->m_owner, soldier);
    // The scene node itself moves: it becomes a child of the root of the carrier's model, so it
    // follows the carrier's flight without being copied.
    EXPECT_EQ(head->getParent(), carrierModel->Object().GetRootNode()) << "the head rides the carrier";
    // The left calf was not asked for: it stays.
    EXPECT_EQ(Node(*soldier, "Bip01_L_Calf")->getParent(), Node(*soldier, "Bip01"));

    soldier->RestoreDismemberment();
    EXPECT_FALSE(soldier->IsDismembered());
    EXPECT_EQ(head->getParent(), neck);
    // Position as well as parent must return, since the cut gives the bone an offset of its own on
    // the carrier.
    EXPECT_EQ(head->getPosition(), vector3df(0, 10, 0));
    EXPECT_TRUE(carrier->IsUnspawned()) << "the carrier goes back to the pool";
}

TEST_F(CharacterSceneLimbs, WithoutAFreeCarrierOrWithTheGoreOptionOffTheLimbStays)
{
    Character* soldier = Make("seven_lsdb");
    lumora::scene::ISceneNode* head = Node(*soldier, "Bip01_Head");
    lumora::scene::ISceneNode* neck = Node(*soldier, "Bip01_Neck");
    // The pool is empty here, so even a certain cut returns 0 and must leave the node where it
    // was.
    EXPECT_EQ(soldier->ExecuteDismemberment(1, 100, vector3df(1, 0, 0)), 0);
    EXPECT_EQ(head->getParent(), neck);
    // With a carrier now free, the switched-off option is the only reason left for the second 0.
    Carrier();
    context.dismemberment = false;
    EXPECT_EQ(soldier->ExecuteDismemberment(1, 100, vector3df(1, 0, 0)), 0);
    EXPECT_EQ(head->getParent(), neck);
}

} // namespace
