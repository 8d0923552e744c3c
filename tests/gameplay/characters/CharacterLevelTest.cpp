// Characters of a generated level: the object files make the player and the soldiers as
// characters, and records naming weapons spawn them from the level's metatypes.
#include "CharacterFixture.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "gameplay/world/LevelFolder.h"

namespace {

gametest::gd::LevelOptions EveryType()
{
    gametest::gd::LevelOptions o;
    o.objectsPerFile = 22;  // every object type, soldiers included
    return o;
}

struct Level : ::testing::Test {
    Level() { Character::RegisterObjectMaker(); }
    ~Level() override { GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr); }

    gametest::LevelFolder folder{EveryType()};
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Level, ObjectFilesMakeThePlayerAndSoldiers)
{
    ASSERT_TRUE(folder.Written());
    ASSERT_TRUE(manager.Load(folder.Id("m1_objects0.obj"))) << manager.Error();
    ASSERT_TRUE(manager.Load(folder.Id("m1_objects1.obj"))) << manager.Error();
    int players = 0, soldiers = 0;
    for (GameObject* o = manager.Head(); o; o = o->m_next) {
        if (o->m_type != GameObject::kTypeCharacter)
            continue;
        auto* c = dynamic_cast<Character*>(o);
        ASSERT_NE(c, nullptr) << o->m_name;
        c->Initialize();
        if (c->IsMain()) {
            ++players;
            EXPECT_TRUE(c->IsHuman());
        } else {
            ++soldiers;
            EXPECT_EQ(c->CurrentFaction(), 1);
            EXPECT_EQ(c->m_metatype, 80);
        }
    }
    EXPECT_EQ(players, 1);
    EXPECT_GT(soldiers, 0);
}

// The level's metatypes with plain objects for the weapons (the generated grenade slot) and the
// knives.
std::string ArmouryMetatypes()
{
    std::vector<std::string> metatypes(gametest::gd::kMetatypeCount, gametest::gd::EmptyMetatype());
    for (int at : {int(gametest::gd::kPooledMetatype), 240, 241, 242}) {
        gametest::gd::ObjectRecord r;
        r.head.type = 0;
        r.head.metatype = at;
        r.head.name = "armoury" + std::to_string(at);
        metatypes[static_cast<std::size_t>(at)] = gametest::gd::ObjectRecordBytes(r);
    }
    return gametest::gd::ObjectFile(metatypes);
}

TEST_F(Level, WeaponsSpawnAsTheCharactersOwnObjects)
{
    folder.Replace("c.metatypes", ArmouryMetatypes());
    ASSERT_TRUE(manager.LoadMetatypes(GameObjectManager::kMetatypesResource)) << manager.Error();
    auto r = CharacterRecord("armed", Character::CF_VULNERABLE, 100);
    r->weapons = {gametest::gd::kPooledMetatype, gametest::gd::kPooledMetatype};
    r->params[76] = -1;
    r->params[10] = -1;
    r->params[88] = -1;
    CharacterContext context;
    auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    c->Load(std::move(r));
    manager.Add(c, false);
    ASSERT_EQ(c->GetWeapons().size(), 2u);
    for (GameObject* w : c->GetWeapons()) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetOwner(), c);
    }
    GameObject* deps[8];
    int count = 8;
    c->GetDependencies(deps, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(deps[0], c->GetWeapons()[0]);
    // The player carries two hidden knives, a soldier none outside a match.
    EXPECT_EQ(c->GetKnife(), nullptr);
    auto* p = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    p->Load(CharacterRecord("player", Character::CF_MAIN, 100));
    manager.Add(p, false);
    ASSERT_NE(p->GetKnife(), nullptr);
    ASSERT_NE(p->GetKnifeR(), nullptr);
    EXPECT_EQ(p->GetKnife()->m_metatype, 241);
    EXPECT_FALSE(p->GetKnife()->m_flags & GameObject::VISIBLE);
    // A deleted weapon leaves an empty slot behind, not a dangling one.
    GameObject* first = c->GetWeapons()[0];
    c->OnObjectDeleted(first);
    EXPECT_EQ(c->GetWeapons()[0], nullptr);
}

// A live weapon takes its record from the level's metatypes again; ids without a weapon record
// and records the weapon refuses leave it as it was.
TEST_F(Level, AWeaponTakesItsRecordFromTheMetatypesAgain)
{
    namespace gd = gametest::gd;
    std::vector<std::string> metatypes(gd::kMetatypeCount, gd::EmptyMetatype());
    gd::ObjectRecord m4 = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
    m4.head.metatype = 240;
    metatypes[240] = gd::ObjectRecordBytes(m4);
    gd::ObjectRecord crate;
    crate.head.metatype = 241;
    crate.head.name = "crate";
    metatypes[241] = gd::ObjectRecordBytes(crate);
    gd::ObjectRecord pelletless = gd::WeaponRecord("broken", Weapon::CLASS_ASSAULT, 5);
    pelletless.ints[60] = 0;
    metatypes[242] = gd::ObjectRecordBytes(pelletless);
    folder.Replace("c.metatypes", gd::ObjectFile(metatypes));
    ASSERT_TRUE(manager.LoadMetatypes(GameObjectManager::kMetatypesResource)) << manager.Error();

    CharacterContext context;
    auto* w = new Weapon(GameObject::kTypeWeapon, nullptr, &world, &context);
    w->Load(ReadWeaponRecord(gd::WeaponRecord("M16", Weapon::CLASS_ASSAULT, 4)));
    manager.Add(w, false);
    ASSERT_EQ(w->GetWeaponId(), 4);
    ASSERT_TRUE(manager.ReloadWeapon(w, 240)) << manager.Error();
    EXPECT_EQ(w->GetWeaponId(), 3);
    EXPECT_EQ(w->GetWeaponName(), "m4");

    struct Case {
        int id;
        char const* error;  // the end of the error, or empty when the weapon refuses the record
    };
    Case const cases[] = {{241, "metatype 241 is not a weapon"}, {243, "metatype 243 is not a weapon"},
                          {242, ""}, {-1, "no metatype -1"}, {gd::kMetatypeCount, "no metatype"}};
    for (Case const& k : cases) {
        SCOPED_TRACE(k.id);
        EXPECT_FALSE(manager.ReloadWeapon(w, k.id));
        EXPECT_NE(manager.Error().find(k.error), std::string::npos) << manager.Error();
        EXPECT_EQ(w->GetWeaponId(), 3) << "the weapon is left as it was";
    }
    manager.UnloadMetatypes();
    EXPECT_FALSE(manager.ReloadWeapon(w, 240));
    EXPECT_FALSE(manager.ReloadWeapon(static_cast<Weapon*>(nullptr), 240));
}

}  // namespace
