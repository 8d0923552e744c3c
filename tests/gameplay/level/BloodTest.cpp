// Blood in a played level: the player's shot that hits a soldier leaves a blood decal on the floor
// beyond it and makes it bleed (a puff at the torso, or at the head for a head shot) when it is
// seen near enough; a miss, the blood option off, a far or unseen soldier or one that never
// flinches each take their part away.
#include "PlayedRoomsLevel.h"

#include "Characters/Context/CharacterContext.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"

#include <numbers>
#include <set>
#include <vector>

namespace {

using vec3 = lumora::core::vector3df;

constexpr int kBodyBlood = 57, kHeadBlood = 59;
constexpr int kSoldierModel = 7002;
constexpr int kBloodKinds[] = {kBodyBlood, kHeadBlood, CharacterShot::kBloodImpact, CharacterShot::kHeadBloodImpact};

class Blood : public gametest::PlayedLevel {
protected:
    void SetUp() override
    {
        PlayedLevel::SetUp();
        if (HasFatalFailure())
            return;
        player = Player();
        soldier = FirstSoldier();
        ASSERT_NE(soldier, nullptr);
        // The soldier's model (the generated level's soldiers have none).
        static_cast<gametest::RoomsScene&>(world().GetScene()).models = [](int meshId) -> std::unique_ptr<LevelSceneObject> {
            if (meshId != kSoldierModel)
                return nullptr;
            auto model = std::make_unique<LevelSceneObject>(kSoldierModel);
            LevelSceneObject::matrix4 head;
            head.setTranslation({0, 160, 0});
            model->SetNode("Bip01_Head", head);
            return model;
        };
        soldier->m_flags |= GameObject::UNIQUE_MODEL;
        ASSERT_NE(soldier->CreateAndAddMesh(kSoldierModel), nullptr);
        // A person: its model has a head bone.
        soldier->SetHasHeadBone(true);
        SceneRoom* roomA = manager->PickRoomByName("room_a");
        ASSERT_NE(roomA, nullptr);
        // The player above the floor of room a shoots down at the soldier; the line through the
        // soldier meets the floor beyond it.
        player->SetPosition({-300, 150, 0});
        player->ChangeRoom(roomA);
        player->m_rotation.Y = -std::numbers::pi_v<float> / 2.0f;
        soldier->SetPosition({100, 0, 0});
        soldier->ChangeRoom(roomA);
        soldier->Synchronize3dObject();
        soldier->SetFaction(player->CurrentFaction() + 1);
        soldier->SetCharacterFlag(Character::CF_BLEEDS, true);
        soldier->SetFlinchChance(30);
        ASSERT_TRUE(soldier->IsHuman());

        // The player's rifle, leaving an impact every shot, its muzzle a node of its model.
        rifle = HoldRifle(*player, model, vec3(20, 100, 0));
        ASSERT_NE(rifle, nullptr);

        // Two of each blood kind waiting in the pools.
        for (int metatype : kBloodKinds)
            for (int i = 0; i < 2; ++i)
                Pooled(metatype);
        // The camera at the player's eyes.
        Camera(true, player->GetPosition() + vec3(0, 100, 0));
    }
    void TearDown() override
    {
        settings.m_dismemberment = true;
        CharacterContext& context = Context();
        while (context.ScriptedLeft())
            context.Rand();
        if (model)
            model->remove();
        model.reset();
        PlayedLevel::TearDown();
    }
    CharacterContext& Context() const { return player->Context(); }
    void Camera(bool on, vec3 const& at)
    {
        world().GetScene().SetActiveCamera(on);
        world().GetScene().m_cameraPosition = at;
    }
    std::set<GameObject*> Spawned(int metatype) const
    {
        std::set<GameObject*> out;
        for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next)
            if (o->m_metatype == metatype && (o->m_status & GameObject::POOLED) && !o->IsUnspawned())
                out.insert(o);
        return out;
    }
    // The player's shot: one pellet that hits the soldier in that part (-1: nobody).
    CharacterShot::Result Shoot(int part)
    {
        // Every roll 300: no scatter, no offsets of the puff.
        while (Context().ScriptedLeft())
            Context().Rand();
        Context().Script(std::vector<int>(40, 300));
        player->SetTraceScatter(0, 0.0f);
        player->SetTraceScatter(1, 0.0f);
        soldier->SetHealthPoints(1000.0f);
        return CharacterShot(*player).PerformAction_Shoot([&](int, CharacterShot::Hit* hits, int, lumora::core::vector2df&) {
            if (part < 0)
                return 0;
            hits[0] = {soldier, part};
            return 1;
        });
    }

    Character* player = nullptr;
    Character* soldier = nullptr;
    Weapon* rifle = nullptr;
    boost::intrusive_ptr<lumora::scene::ISceneNode> model;
};

TEST_F(Blood, AHitLeavesItsDecalAndAPuffWhereSeenAndAMissNeither)
{
    struct Case {
        char const* what;
        int part;
        bool option = true;
        bool seen = true;
        float cameraFromSoldier = 400.0f;
        int flinch = 30;
        int puff = -1;   // the blood kind that shows on the soldier, -1 none
        bool decal = false;
    };
    Case const cases[] = {
        {"a body hit", CharacterShot::PART_CHEST, true, true, 400.0f, 30, kBodyBlood, true},
        {"a head shot", CharacterShot::PART_HEAD, true, true, 400.0f, 30, kHeadBlood, true},
        {"a miss", -1, true, true, 400.0f, 30, -1, false},
        {"the blood option off", CharacterShot::PART_CHEST, false, true, 400.0f, 30, -1, false},
        {"just within reach", CharacterShot::PART_CHEST, true, true, 1999.0f, 30, kBodyBlood, true},
        {"too far to be seen bleeding", CharacterShot::PART_CHEST, true, true, 2000.0f, 30, -1, true},
        {"no camera", CharacterShot::PART_CHEST, true, false, 400.0f, 30, -1, true},
        {"one that never flinches", CharacterShot::PART_CHEST, true, true, 400.0f, 0, -1, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::set<GameObject*>> before;
        for (int metatype : kBloodKinds)
            before.push_back(Spawned(metatype));
        settings.m_dismemberment = c.option;
        soldier->SetFlinchChance(c.flinch);
        Camera(c.seen, soldier->GetPosition() + vec3(0, 0, -c.cameraFromSoldier));

        CharacterShot::Result const shot = Shoot(c.part);
        ASSERT_TRUE(shot.fired);
        EXPECT_EQ(shot.lastHit, c.part < 0 ? nullptr : soldier);

        int decals = 0;
        for (std::size_t k = 0; k < std::size(kBloodKinds); ++k) {
            std::set<GameObject*> now = Spawned(kBloodKinds[k]);
            for (GameObject* o : before[k])
                now.erase(o);
            int const kind = kBloodKinds[k];
            if (kind == kBodyBlood || kind == kHeadBlood) {
                ASSERT_EQ(now.size(), kind == c.puff ? 1u : 0u) << "puffs of kind " << kind;
                if (now.empty())
                    continue;
                vec3 const at = (*now.begin())->GetPosition();
                vec3 const want = kind == kHeadBlood ? soldier->GetHeadPosition() : soldier->GetTorsoPosition();
                EXPECT_LT(at.getDistanceFrom(want), 1.01f) << "on the soldier";
            } else {
                decals += static_cast<int>(now.size());
                for (GameObject* o : now) {
                    EXPECT_LT(o->GetPosition().Y, 10.0f) << "on the floor";
                    EXPECT_GT(o->GetPosition().X, soldier->GetPosition().X) << "beyond the soldier";
                }
            }
        }
        EXPECT_EQ(decals, c.decal ? 1 : 0);
        // Used up: the pools are given back for the next case.
        for (int metatype : kBloodKinds)
            for (GameObject* o : Spawned(metatype))
                o->Unspawn(false);
    }
}

} // namespace
