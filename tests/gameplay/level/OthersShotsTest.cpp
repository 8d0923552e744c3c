// Shots of characters other than the player, in a played level: a soldier's shot that misses the
// player it aimed at whizzes past (heard at the bullet's origin), draws its trace from the
// rifle's muzzle and leaves its impact where the line meets the floor beyond; when the whizz is
// heard, in a match and out of it; the impact chosen by the surface kind of the floor it meets.
#include "PlayedRoomsLevel.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Characters/Context/CharacterContext.h"
#include "Effects/BulletTraceManager.h"
#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Sound/SoundManager.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"

#include "lumora/scene/node/CEmptySceneNode.h"
#include "vntools/WeaponRecordFile.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <numbers>
#include <vector>

namespace {

using vec3 = lumora::core::vector3df;
namespace gd = vntools::gamedata;

// The sounds the game asks for, and where.
struct HeardSounds : SoundManager {
    struct Heard {
        int id;
        bool placed;
        vec3 at;
    };
    int PlayEx(int id, vector3d const* at, bool, float, float, int, bool, void*, int, float, float) override
    {
        heard.push_back({id, at != nullptr, at ? *at : vec3()});
        return 1;
    }
    int Whizzes() const
    {
        int n = 0;
        for (Heard const& h : heard)
            n += h.id == CharacterShot::kWhizzSound || h.id == CharacterShot::kWhizzSound + 1 ? 1 : 0;
        return n;
    }
    std::vector<Heard> heard;
};

constexpr float kFacingPlusX = -std::numbers::pi_v<float> / 2.0f;

class OthersShots : public gametest::PlayedLevel {
protected:
    void SetUp() override
    {
        PlayedLevel::SetUp();
        if (HasFatalFailure())
            return;
        previousSounds = SoundManager::s_instance;
        SoundManager::s_instance = &sounds;
        player = Player();
        soldier = FirstSoldier();
        ASSERT_NE(soldier, nullptr);
        roomA = manager->PickRoomByName("room_a");
        ASSERT_NE(roomA, nullptr);
        // Both in room a (x and z from -500 to 500), the player's body 180 high.
        player->SetPosition({100, 0, 0});
        player->m_localBox = GameObject::box3(-25, 0, -15, 25, 180, 15);
        player->ChangeRoom(roomA);
        soldier->SetPosition({-300, 0, 0});
        soldier->ChangeRoom(roomA);
        soldier->m_rotation.Y = kFacingPlusX;
        soldier->SetFaction(player->CurrentFaction() + 1);

        // A rifle that traces and leaves an impact every shot, its muzzle a node of its model.
        std::string const bytes = gd::ObjectRecordBytes(gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3));
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
        ASSERT_TRUE(record);
        rifle = new Weapon(GameObject::kTypeWeapon, soldier, &world());
        rifle->Load(std::move(record));
        world().GetGameObjectManager()->Add(rifle, false);
        soldier->AddWeapon(rifle);
        soldier->SetCurrentWeaponIndex(static_cast<int>(soldier->GetWeapons().size()) - 1);
        rifle->m_traceCycle = 1;
        rifle->m_impactCycle = 1;
        Accuracy(0);
        model = new lumora::scene::CEmptySceneNode;
        model->setName("rifle");
        boost::intrusive_ptr<lumora::scene::ISceneNode> muzzle(new lumora::scene::CEmptySceneNode);
        muzzle->setName("muzzle_flash");
        model->addChild(muzzle);
        manager->getRootSceneNode()->addChild(model);
        rifle->BindScene(model.get(), manager.get());
        ASSERT_NE(rifle->GetMuzzleNode(), nullptr);
        MuzzleAt({20, 100, 0});

        // Rolls: every shot traced, no scatter, the first whizz, misses by chance.
        Rolls(300);
    }
    void TearDown() override
    {
        if (soldier)
            soldier->Context().inMatch = false;
        SoundManager::s_instance = previousSounds;
        if (model)
            model->remove();
        model.reset();
        PlayedLevel::TearDown();
    }
    // Every roll of the soldier's from now on (a shot rolls a few) this value.
    void Rolls(int value)
    {
        CharacterContext& context = soldier->Context();
        while (context.ScriptedLeft())
            context.Rand();
        context.Script(std::vector<int>(40, value));
    }
    void Accuracy(int percent)
    {
        rifle->m_accuracyNear = rifle->m_accuracyFar = percent;
        rifle->m_nearDistance = 5000;
        rifle->m_farDistance = 6000;
    }
    // The muzzle this far from the soldier's feet (world axes).
    void MuzzleAt(vec3 const& offset)
    {
        model->setPosition(soldier->GetPosition() + offset);
        model->updateAbsolutePosition(true);
    }
    vec3 Muzzle() const { return rifle->ComputeBulletOrigin(); }
    CharacterShot::Result Shoot() { return CharacterShot(*soldier).PerformAction_Shoot(); }
    // A pooled impact of that kind (the world's default one unless said), waiting.
    GameObject* PooledImpact(int metatype = -1)
    {
        auto* impact = new GameObject(0, nullptr, &world());
        impact->m_metatype = metatype >= 0 ? metatype : world().GetShotState().defaultImpact;
        impact->m_status |= GameObject::POOLED;
        world().GetGameObjectManager()->Add(impact, false);
        impact->Unspawn(false);
        return impact;
    }

    HeardSounds sounds;
    SoundManager* previousSounds = nullptr;
    Character* player = nullptr;
    Character* soldier = nullptr;
    SceneRoom* roomA = nullptr;
    Weapon* rifle = nullptr;
    boost::intrusive_ptr<lumora::scene::ISceneNode> model;
};

TEST_F(OthersShots, AMissAtThePlayerWhizzesPastDrawsItsTraceFromTheMuzzleAndLeavesAnImpactBeyond)
{
    // The soldier above the floor, its muzzle off its body's centre, shooting down at the player.
    soldier->SetPosition({-300, 150, 0});
    MuzzleAt({20, 100, 15});
    soldier->SetShootTarget(player);
    GameObject* impact = PooledImpact();
    float const healthBefore = player->GetHealthPoints();
    int const tracersBefore = world().GetBulletTraceManager()->GetCount();

    CharacterShot::Result const shot = Shoot();
    ASSERT_TRUE(shot.fired);
    EXPECT_EQ(shot.codes[0], CharacterShot::PELLET_NOTHING) << "missed by chance";
    EXPECT_EQ(player->GetHealthPoints(), healthBefore);

    // Heard flying past, at the bullet's origin (the muzzle), though the soldier is turned.
    ASSERT_EQ(sounds.Whizzes(), 1);
    HeardSounds::Heard const& whizz = sounds.heard.back();
    EXPECT_EQ(whizz.id, CharacterShot::kWhizzSound);
    ASSERT_TRUE(whizz.placed);
    EXPECT_LT(whizz.at.getDistanceFrom(Muzzle()), 0.01f) << whizz.at.X << " " << whizz.at.Y << " " << whizz.at.Z;

    // Its line from the muzzle toward the player's torso, doubled, meets the floor beyond the
    // player: the impact lies there, one unit off the floor, in room a.
    vec3 const torso = player->GetTorsoPosition();
    vec3 const along = (torso - Muzzle()).normalize();
    ASSERT_FALSE(impact->IsUnspawned()) << "the impact of a soldier's shot";
    vec3 const hit = impact->GetPosition();
    vec3 const toHit = hit - Muzzle();
    EXPECT_LT((toHit - along * toHit.dotProduct(along)).getLength(), 3.0f) << "on the shot's line";
    EXPECT_GT(toHit.dotProduct(along), (torso - Muzzle()).getLength()) << "beyond the player";
    EXPECT_LT(hit.Y, 10.0f) << "on the floor";
    EXPECT_EQ(impact->m_room, roomA);

    // The trace leaves the muzzle toward the impact.
    BulletTraceManager const& tracers = *world().GetBulletTraceManager();
    ASSERT_EQ(tracers.GetCount(), tracersBefore + 1);
    BulletTraceManager::Tracer const& tracer = tracers.GetTracer(tracers.GetCount() - 1);
    EXPECT_EQ(tracer.source.get(), rifle->GetMuzzleNode());
    vec3 const line = (tracer.end - tracer.start).normalize();
    EXPECT_GT(line.dotProduct(along), 0.999f) << "toward the impact";
}

// When a shot that hit nobody is heard whizzing past the player.
TEST_F(OthersShots, TheWhizzIsHeardForAMissAimedAtThePlayerOrInAMatchForALineThroughIt)
{
    struct Case {
        char const* what;
        bool match;
        bool aimed;       // the player is the shoot target
        int accuracy;     // percent
        float yaw;        // the soldier's facing
        bool whizz;
    };
    float const away = kFacingPlusX + std::numbers::pi_v<float>;
    Case const cases[] = {
        {"a miss aimed at the player", false, true, 0, kFacingPlusX, true},
        {"a hit on the player", false, true, 100, kFacingPlusX, false},
        {"a shot at nobody, straight at the player", false, false, 0, kFacingPlusX, false},
        {"in a match, a shot at nobody passing through the player", true, false, 0, kFacingPlusX, true},
        {"in a match, a shot at nobody, away from the player", true, false, 0, away, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.heard.clear();
        soldier->Context().inMatch = c.match;
        Rolls(300);
        soldier->m_rotation.Y = c.yaw;
        soldier->SetTraceScatter(0, 0.0f);
        soldier->SetTraceScatter(1, 0.0f);
        soldier->SetShootTarget(c.aimed ? player : nullptr);
        Accuracy(c.accuracy);
        player->SetHealthPoints(100.0f);
        CharacterShot::Result const shot = Shoot();
        ASSERT_TRUE(shot.fired);
        EXPECT_EQ(shot.codes[0] != CharacterShot::PELLET_NOTHING, c.accuracy == 100);
        EXPECT_EQ(sounds.Whizzes(), c.whizz ? 1 : 0);
    }
}

// A shooter without a weapon (a soldier's own attack) traces one shot in three, from where it
// stands; a traced shot leaves its impact where its line meets the floor.
TEST_F(OthersShots, AShooterWithoutAWeaponTracesOneShotInThreeAndLeavesItsImpact)
{
    soldier->SetCurrentWeaponIndex(-1);
    soldier->SetPosition({-300, 250, 0});
    soldier->SetShootTarget(player);
    struct Case {
        int roll;
        bool traced;
    };
    GameObject* impact = PooledImpact();
    for (Case const c : {Case{1, false}, Case{2, false}, Case{300, true}}) {
        SCOPED_TRACE(c.roll);
        // Every roll the same (the hit on the player rolls too): 300 traces without scatter.
        Rolls(c.roll);
        soldier->SetTraceScatter(0, 0.0f);
        soldier->SetTraceScatter(1, 0.0f);
        player->SetHealthPoints(100.0f);
        CharacterShot::Result const shot = Shoot();
        ASSERT_TRUE(shot.fired);
        EXPECT_EQ(shot.lastHit, player) << "its own attack hits the enemy it aims at";
        EXPECT_EQ(!impact->IsUnspawned(), c.traced);
        if (c.traced) {
            vec3 const along = (player->GetTorsoPosition() - soldier->GetPosition()).normalize();
            vec3 const toHit = impact->GetPosition() - soldier->GetPosition();
            EXPECT_LT((toHit - along * toHit.dotProduct(along)).getLength(), 3.0f) << "on the line from its feet";
        }
        impact->Unspawn(false);
    }
}

// Room a's floor in two surface kinds: concrete where x is below 0, metal from 0 on. A soldier's
// miss leaves the impact of the kind of floor it meets, on whichever side.
TEST_F(OthersShots, AMissLeavesTheImpactOfTheSurfaceItMeets)
{
    constexpr int kConcrete = 1, kMetal = 3;
    constexpr int kConcreteImpact = 76, kMetalImpact = 79;
    std::vector<lumora::core::triangle3df> floor;
    std::vector<int> materials;
    for (auto const& [x0, x1, material] : {std::tuple{-500.0f, 0.0f, kConcrete}, std::tuple{0.0f, 500.0f, kMetal}}) {
        floor.push_back({vec3(x0, 0, -500), vec3(x0, 0, 500), vec3(x1, 0, 500)});
        floor.push_back({vec3(x0, 0, -500), vec3(x1, 0, 500), vec3(x1, 0, -500)});
        materials.insert(materials.end(), 2, material);
    }
    ASSERT_NE(roomA->GetCollisionNode(), nullptr);
    roomA->GetCollisionNode()->setTriangleSelector(new CustomOctTreeTriangleSelector(floor, materials));
    int const plain = world().GetShotState().defaultImpact;
    for (int metatype : {plain, kConcreteImpact, kMetalImpact})
        PooledImpact(metatype);
    // The pooled impacts of that kind in play.
    auto spawned = [this](int metatype) {
        std::set<GameObject*> out;
        for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next)
            if (o->m_metatype == metatype && (o->m_status & GameObject::POOLED) && !o->IsUnspawned())
                out.insert(o);
        return out;
    };

    // The soldier above the floor shoots down past the player; the line meets the floor beyond.
    struct Case {
        float soldierX, playerX;
        int want;
    };
    for (Case const c : {Case{-300, 100, kMetalImpact}, Case{-480, -420, kConcreteImpact}}) {
        SCOPED_TRACE(c.want);
        std::map<int, std::set<GameObject*>> before;
        for (int metatype : {plain, kConcreteImpact, kMetalImpact})
            before[metatype] = spawned(metatype);
        soldier->SetPosition({c.soldierX, 150, 0});
        MuzzleAt({20, 100, 0});
        player->SetPosition({c.playerX, 0, 0});
        soldier->SetShootTarget(player);
        soldier->SetTraceScatter(0, 0.0f);
        soldier->SetTraceScatter(1, 0.0f);
        Rolls(300);
        CharacterShot::Result const shot = Shoot();
        ASSERT_TRUE(shot.fired);
        ASSERT_EQ(shot.codes[0], CharacterShot::PELLET_NOTHING);
        for (int metatype : {plain, kConcreteImpact, kMetalImpact}) {
            std::set<GameObject*> now = spawned(metatype);
            for (GameObject* o : before[metatype])
                now.erase(o);
            ASSERT_EQ(now.size(), metatype == c.want ? 1u : 0u) << metatype;
            if (metatype != c.want)
                continue;
            vec3 const at = (*now.begin())->GetPosition();
            EXPECT_TRUE(c.want == kMetalImpact ? at.X > 0.0f : at.X < 0.0f) << "on its side of the floor: " << at.X;
            EXPECT_LT(at.Y, 10.0f) << "on the floor";
        }
    }
}

} // namespace
