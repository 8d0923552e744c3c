// Air drops: rockets leave the gun dummies a pattern names (or the muzzle), aimed at the target
// with the spread's lift or drop, homing only when asked; aimless ones fall forward; planes and
// helicopters drop their own bombs straight down; no rocket or no dummy drops nothing.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/GameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using G = GameObject;
using vec3 = G::vec3;
using matrix4 = LevelSceneObject::matrix4;

// Every model carries the gun and muzzle dummies, to the sides of its root and ahead of it.
class GunScene : public WorldScene {
public:
    // The mesh id makes no difference to the dummies, so droppers and targets carry the same three
    // and the expected launch points can be worked out from the position alone.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        auto model = std::make_unique<LevelSceneObject>(meshId);
        model->SetNode("GunLeft", Translation({-100.0f, 0.0f, 0.0f}));
        model->SetNode("GunRight", Translation({100.0f, 0.0f, 0.0f}));
        model->SetNode("muzzle_flash", Translation({0.0f, 0.0f, 50.0f}));
        return model;
    }
    static matrix4 Translation(vec3 const& t)
    {
        matrix4 m;
        m.setTranslation(t);
        return m;
    }
};

// A pooled rocket that remembers how it was sent off.
struct Rocket : G {
    // It starts out unspawned, which is what makes it free to be taken from the pool.
    Rocket(World* world, int metatype) : G(kTypeRocket, nullptr, world)
    {
        m_metatype = metatype;
        m_status |= UNSPAWNED;
    }
    // Nothing flies here: the launch is only recorded. The position is copied at this moment, so
    // it shows where the rocket had been placed before it was sent off.
    void LaunchFrom(GameObject* shooter, vec3 const& direction) override
    {
        launched = true;
        this->shooter = shooter;
        this->direction = direction;
        from = m_position;
    }
    bool launched = false;
    GameObject* shooter = nullptr;
    vec3 direction;
    vec3 from;
};

struct DropBomb : ::testing::Test {
    void SetUp() override
    {
        // The file has to be written before FileManager::Init, so that AddDropper can later find
        // an id for the name "gunship".
        ASSERT_TRUE(folder.WriteGameData({{{"data/props/gunship.bin", "gunship"}, "m"}}));
        ASSERT_TRUE(FileManager::Init());
        // A fixed seed makes the random scatter the same on every run.
        std::srand(3);
    }
    G* AddDropper(int metatype, vec3 const& position)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = "gunship";
        r->metatype = metatype;
        r->meshId = FileManager::s_mgr->_GetId("gunship");
        r->flags = G::ACTIVE | G::VISIBLE;
        auto* o = new G(G::kTypeObject, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        o->SetPosition(position);
        // This follows SetPosition so that the model, and the gun dummies with it, stand where the
        // object now is when a bomb is dropped.
        o->Synchronize3dObject();
        return o;
    }
    Rocket* AddRocket(int metatype)
    {
        auto* r = new Rocket(&world, metatype);
        manager.Add(r, false);
        rockets.push_back(r);
        return r;
    }
    // The order is that in which the rockets were added, not that in which they were launched.
    std::vector<Rocket*> Launched() const
    {
        std::vector<Rocket*> out;
        for (Rocket* r : rockets)
            if (r->launched)
                out.push_back(r);
        return out;
    }
    static void ExpectNear(vec3 const& a, vec3 const& b, std::string const& what)
    {
        EXPECT_NEAR(a.X, b.X, 1e-2f) << what;
        EXPECT_NEAR(a.Y, b.Y, 1e-2f) << what;
        EXPECT_NEAR(a.Z, b.Z, 1e-2f) << what;
    }

    gametest::GameDataFolder folder;
    GunScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    std::vector<Rocket*> rockets;
};

} // namespace

TEST_F(DropBomb, APatternFiresFromTheGunsItsBitsNameAimedAtTheTarget)
{
    vec3 const base(0.0f, 1000.0f, 0.0f);
    vec3 const aimAt(0.0f, 0.0f, 5000.0f);
    struct Shot {
        float gunX;  // the dummy's side
        bool spread; // aimed 250 above or below the target
    };
    // The pattern is a set of bits: 1 and 2 fire the left and right gun straight at the target, 4
    // and 8 fire the same guns with spread, and 15 fires all four shots. Pattern 0 names no gun
    // and sends one rocket of metatype 1633 from the muzzle.
    struct Case {
        int pattern;
        int metatype;
        std::vector<Shot> shots;
    } const cases[] = {
        {0, 1633, {{0.0f, false}}},
        {1, 1549, {{-100.0f, false}}},
        {2, 1549, {{100.0f, false}}},
        {4, 1549, {{-100.0f, true}}},
        {8, 1549, {{100.0f, true}}},
        {15, 1549, {{-100.0f, false}, {100.0f, false}, {-100.0f, true}, {100.0f, true}}},
    };
    for (Case const& c : cases) {
        // Rockets are shared by all cases, so each is made free again and loses its launch mark
        // and owner; otherwise the next case would count old launches or find the pool empty.
        for (Rocket* r : rockets)
            r->m_status |= G::UNSPAWNED, r->launched = false, r->m_owner = nullptr;
        G* target = AddDropper(-1, aimAt);
        G* ship = AddDropper(500, base);
        ship->m_target = target;
        // Created once, in the first case: four of metatype 1549 are just enough for pattern 15,
        // and one of 1633 serves pattern 0.
        if (rockets.empty())
            for (int metatype : {1549, 1549, 1549, 1549, 1633})
                AddRocket(metatype);
        ship->DropBomb(c.pattern, false);
        std::vector<Rocket*> const launched = Launched();
        ASSERT_EQ(launched.size(), c.shots.size()) << "pattern " << c.pattern;
        // The pool hands out its free rockets in no promised order: match each shot by its gun.
        for (Shot const& shot : c.shots) {
            vec3 const gun = shot.gunX == 0.0f ? base + vec3(0, 0, 50) : base + vec3(shot.gunX, 0, 0);
            int found = 0;
            for (Rocket* r : launched) {
                if (std::fabs(r->from.X - gun.X) > 1e-2f || std::fabs(r->from.Z - gun.Z) > 1e-2f)
                    continue;
                vec3 const d = r->direction;
                // From a gun at height 1000 to a target at 0 a straight shot has a Y of -1000 and
                // a lift of 0. With spread Y is -750 or -1250, giving a lift of -250 or 250, and
                // either sign is accepted.
                float const lift = (aimAt.Y - gun.Y) - d.Y;
                if (shot.spread ? std::fabs(std::fabs(lift) - 250.0f) > 1e-2f : std::fabs(lift) > 1e-2f)
                    continue;
                ++found;
                EXPECT_EQ(r->m_metatype, c.metatype);
                EXPECT_EQ(r->shooter, ship);
                EXPECT_NEAR(d.X, aimAt.X - gun.X, 1e-2f);
                EXPECT_NEAR(d.Z, aimAt.Z - gun.Z, 1e-2f);
                EXPECT_FALSE(r->IsUnspawned());
                EXPECT_EQ(r->GetTarget(), nullptr) << "not homing";
                EXPECT_EQ(r->m_status & G::RENDERED, 0u) << "respawned unseen near the target";
            }
            // In pattern 15 two rockets leave each gun, so the place alone would match both; the
            // lift tells them apart and exactly one must remain.
            EXPECT_EQ(found, 1) << "pattern " << c.pattern << " gun " << shot.gunX << " spread " << shot.spread;
        }
        // The ship is retired so that only the next case's ship is in play at the same spot.
        ship->m_status |= G::UNSPAWNED;
    }
}

TEST_F(DropBomb, AtTheTargetTheRocketHomesAndWithoutAnAimItFallsForward)
{
    vec3 const base(0.0f, 1000.0f, 0.0f);
    G* ship = AddDropper(500, base);
    G* target = AddDropper(-1, vec3(300.0f, 0.0f, 4000.0f));
    Rocket* rocket = AddRocket(1633);
    ship->m_target = target;
    ship->DropBomb(0, true);
    ASSERT_TRUE(rocket->launched);
    EXPECT_EQ(rocket->GetTarget(), target);
    ExpectNear(rocket->from, base + vec3(0, 0, 50), "from the muzzle");
    // Homing shots carry no spread: from (0, 1000, 50) to (300, 0, 4000) the direction is (300,
    // -1000, 3950).
    ExpectNear(rocket->direction, target->GetPosition() - rocket->from, "at the target");

    rocket->launched = false;
    // The same rocket is put back in the pool, since it is the only one there for the second drop.
    rocket->m_status |= G::UNSPAWNED;
    ship->m_target = nullptr;
    // Homing is asked for again, but without a target there is nothing to follow, so the rocket's
    // own target must be null.
    ship->DropBomb(0, true);
    ASSERT_TRUE(rocket->launched);
    EXPECT_EQ(rocket->GetTarget(), nullptr);
    ExpectNear(rocket->direction, ship->GetDirection() + vec3(0.0f, -0.5f, 0.0f), "forward and down");
}

TEST_F(DropBomb, PlanesScatterBombsAheadAndHelicoptersDropOneBelow)
{
    // For a plane, metatype 8, the pattern is the greatest sideways distance of the bomb, so 0
    // puts it exactly overhead. The helicopter, metatype 12, is given 1000 as well and must ignore
    // it.
    struct Case {
        int shipMetatype;
        int bombMetatype;
        int pattern;
    } const cases[] = {{8, 121, 1000}, {8, 121, 0}, {12, 122, 1000}};
    for (Case const& c : cases) {
        vec3 const base(500.0f, 3000.0f, -200.0f);
        G* ship = AddDropper(c.shipMetatype, base);
        Rocket* bomb = AddRocket(c.bombMetatype);
        // The scatter is random, so one drop could fall within the limit by luck; twenty make a
        // wrong limit far more likely to show.
        for (int i = 0; i < 20; ++i) {
            bomb->launched = false;
            bomb->m_status |= G::UNSPAWNED;
            ship->DropBomb(c.pattern, false);
            ASSERT_TRUE(bomb->launched) << c.shipMetatype;
            ExpectNear(bomb->direction, vec3(0.0f, -1.0f, 0.0f), "straight down");
            EXPECT_EQ(bomb->shooter, ship);
            // A plane's bomb starts 2500 above it, at 5500 here, and a helicopter's at its own
            // height.
            float const height = c.shipMetatype == 8 ? 2500.0f : 0.0f;
            EXPECT_NEAR(bomb->from.Y, base.Y + height, 1e-2f);
            // Only the distance along the ground counts, since the height is checked on its own.
            float const reach = std::hypot(bomb->from.X - base.X, bomb->from.Z - base.Z);
            EXPECT_LE(reach, c.shipMetatype == 8 ? static_cast<float>(c.pattern) + 1e-2f : 1e-2f);
        }
        ship->m_status |= G::UNSPAWNED;
        // Marked as spawned, this bomb is no longer free. The next case adds another of metatype
        // 121, and the ship must take that one and not this leftover.
        bomb->m_status &= ~static_cast<std::uint32_t>(G::UNSPAWNED);
    }
}

TEST_F(DropBomb, NoFreeRocketOrNoDummyDropsNothing)
{
    G* ship = AddDropper(500, vec3());
    Rocket* rocket = AddRocket(1549);
    // The dummy exists but the only rocket is a 1549, so the missing metatype alone stops the
    // drop.
    ship->DropBomb(1633, "muzzle_flash", false, false);
    EXPECT_FALSE(rocket->launched) << "no rocket of that metatype";
    ship->DropBomb(1549, "no such dummy", false, false);
    EXPECT_FALSE(rocket->launched);
    // With the dummy missing, the rocket must also still be free, not taken from the pool and then
    // left unlaunched.
    EXPECT_TRUE(rocket->IsUnspawned());
}
