// The level's queries: pooled objects found free or recycled (corpses first), counts, oldest and
// farthest-behind objects, faction lists and enemies, the force-activate list, screen picks and
// the grenade marker, and the shared level state (QTE, nuke, ally, speed, kill cams).
#include "LevelTestObjects.h"

#include "gameplay/data/SettingsFixture.h"

#include "Characters/Context/GameCharacterContext.h"
#include "Level/WorldQueries.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

using leveltest::TestCharacter;

// Each test gets a fresh world whose object manager it fills by hand, then asks a WorldQueries
// built on that world. The queries keep no objects of their own, so what a test adds to the
// manager is what they can find.
class Queries : public ::testing::Test {
protected:
    void SetUp() override
    {
        objects = &world.CreateGameObjectManager();
        // The last frame ran at 1000 and this one is at 1033. An object with an update time of
        // 1010 or 1020 therefore counts as still in use, while one whose update time a test leaves
        // alone counts as idle.
        world.SetPreviousTime(1000);
        world.SetTime(1033);
    }
    // The metatype is the pool the queries search by; the type is the object's kind. A spawned
    // object needs both UNSPAWNED and NEW cleared, and the status is settled before the manager
    // gets the object.
    GameObject* Object(int metatype, bool spawned, int type = GameObject::kTypeObject)
    {
        auto* o = new GameObject(type, nullptr, &world);
        o->m_metatype = metatype;
        if (spawned)
            o->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED | GameObject::NEW);
        else
            o->m_status |= GameObject::UNSPAWNED;
        objects->Add(o, false);
        return o;
    }
    // The metatype and faction go in through a level record, with the faction in parameter 35, so
    // Load sets them up as it would for a level's character. With human false the object is still
    // a TestCharacter but carries the vehicle type.
    TestCharacter* Character(int faction, int metatype = 500, bool human = true)
    {
        auto* c = new TestCharacter(&world, nullptr, human ? GameObject::kTypeCharacter : GameObject::kTypeVehicle);
        auto record = std::make_unique<Structs::Character>();
        record->metatype = metatype;
        record->params[35] = faction;
        c->Load(std::move(record));
        c->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED | GameObject::NEW);
        objects->Add(c, false);
        return c;
    }
    // The (array, count) a getter answers, as a list.
    template <class Getter>
    static std::vector<GameObject*> List(Getter get)
    {
        // A getter that answers zero, or leaves the count alone, gives an empty list, and its
        // pointer is then never read.
        int n = -1;
        GameObject* const* p = get(n);
        return n > 0 ? std::vector<GameObject*>(p, p + n) : std::vector<GameObject*>{};
    }

    WorldScene scene;
    World world{scene};
    GameObjectManager* objects = nullptr;
    WorldQueries queries{world};
};

TEST_F(Queries, AFreeObjectIsTakenBeforeAnyObjectIsRecycled)
{
    GameObject* idle = Object(7, true);
    TestCharacter* corpse = Character(2, 7);
    corpse->deathTime = 10;
    // Added before the free object, so a search that ignored owners would stop at this one first.
    GameObject* owned = Object(7, false);
    owned->m_owner = idle;
    GameObject* free = Object(7, false);
    EXPECT_EQ(queries.GetAvailableObject(7), free);
    EXPECT_FALSE(corpse->IsUnspawned());
    // The object returned above is still counted: asking for a free object does not spawn or
    // reserve it, which is left to the caller.
    EXPECT_EQ(queries.CountAvailableObject(7), 1) << "an unspawned object with an owner is not free";
}

TEST_F(Queries, WithoutAFreeObjectTheLongestDeadCorpseGoesFirstThenAnIdleObject)
{
    GameObject* idle = Object(7, true);
    GameObject* busy = Object(7, true);
    // 1010 is later than the previous frame's 1000, so this object is in use and must survive
    // every request below.
    busy->m_lastUpdateTime = 1010;
    TestCharacter* recent = Character(2, 7);
    recent->deathTime = 900;
    TestCharacter* old = Character(2, 7);
    old->deathTime = 100;
    TestCharacter* older = Character(2, 7);
    older->deathTime = 100;
    EXPECT_EQ(queries.GetAvailableObject(7), old) << "the first of equal deaths";
    EXPECT_TRUE(old->IsUnspawned());
    // Recycling left this corpse unspawned, which would make it the free object of the next call.
    // Giving it an owner takes it out of the running, so the next candidate shows; the same is
    // done after each pick below.
    old->m_owner = busy;
    EXPECT_EQ(queries.GetAvailableObject(7), older);
    older->m_owner = busy;
    EXPECT_EQ(queries.GetAvailableObject(7), recent);
    recent->m_owner = busy;
    EXPECT_EQ(queries.GetAvailableObject(7), idle);
    idle->m_owner = busy;
    EXPECT_EQ(queries.GetAvailableObject(7), nullptr) << "an object updated last frame is never taken";
    // With several metatypes the search covers them all: 7 has nothing left to give, so the free
    // object of 8 is the answer.
    int const both[] = {7, 8};
    GameObject* other = Object(8, false);
    EXPECT_EQ(queries.GetAvailableObject(both, 2), other);
}

TEST_F(Queries, ThePreparedListOfAMetatypeIsWalkedWhenTheWorldHasOne)
{
    Object(75, true);
    GameObject* free = Object(75, false);
    // The order matters: the two objects above must exist before the lists are prepared, and the
    // next one must come after.
    world.CacheMetatypeConditions();
    ASSERT_NE(world.GetMetatypeCondition(75), nullptr);
    // Made after the list was prepared: not in it.
    Object(75, false);
    EXPECT_EQ(queries.GetAvailableObject(75), free);
    free->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED);
    // Spawned and updated at 1020, after the previous frame's 1000, this object is now neither
    // free nor idle.
    free->m_lastUpdateTime = 1020;
    EXPECT_NE(queries.GetAvailableObject(75), nullptr) << "the idle one of the prepared list";
}

TEST_F(Queries, TheOldestObjectSkipsLevelObjectsUnlessAskedAndTiesKeepTheFirst)
{
    GameObject* level = Object(9, true);
    // A spawn time of 0 marks an object that was placed with the level. By age alone it would beat
    // the two spawned at 500, so it shows whether the flag is respected.
    level->m_spawnTime = 0;
    GameObject* a = Object(9, true);
    a->m_spawnTime = 500;
    GameObject* b = Object(9, true);
    b->m_spawnTime = 500;
    GameObject* young = Object(9, true);
    young->m_spawnTime = 1000;
    EXPECT_EQ(queries.GetOldestObject(9, false), a);
    EXPECT_EQ(queries.GetOldestObject(9, true), level);
    EXPECT_EQ(queries.GetOldestObject(10, true), nullptr);
}

TEST_F(Queries, TheFarthestObjectBehindTheCameraIsRecycledFirst)
{
    // The camera looks along +z from the origin, so an object is behind it when its z is negative.
    queries.m_scene.cameraPosition = {0, 0, 0};
    queries.m_scene.cameraTarget = {0, 0, 10};
    GameObject* ahead = Object(4, true);
    ahead->SetPosition({0, 0, 5000});
    GameObject* near = Object(4, true);
    near->SetPosition({0, 0, -100});
    GameObject* far = Object(4, true);
    far->SetPosition({300, 0, -300});
    GameObject* beside = Object(4, true);
    // The farthest of the four, but at a right angle to the view: its offset along the view is 0,
    // which does not count as behind.
    beside->SetPosition({9000, 0, 0});
    EXPECT_EQ(queries.GetFarthestBehindObject(4), far);
    // Without the far object, at a squared distance of 180000, the near one at 10000 is next;
    // unspawned objects are not considered.
    far->m_status |= GameObject::UNSPAWNED;
    EXPECT_EQ(queries.GetFarthestBehindObject(4), near);
}

TEST_F(Queries, FactionListsGiveEnemiesAndAlliesAndNeutralsHaveNoEnemies)
{
    // Faction 1 is the good side, 2 the bad and 3 neutral. The sides are created out of order on
    // purpose, since the list of all characters comes back grouped as good, neutral, bad, with
    // creation order kept inside a group.
    TestCharacter* bad1 = Character(2);
    TestCharacter* good = Character(1);
    TestCharacter* neutral = Character(3);
    TestCharacter* bad2 = Character(2);
    // Faction 0 belongs to no side, so this character must appear in none of the lists.
    Character(0);
    queries.CacheAllCharacters();
    int n = 0;
    EXPECT_EQ(List([&](int& n) { return queries.GetAllCharacters(n); }), (std::vector<GameObject*>{good, neutral, bad1, bad2}));
    EXPECT_EQ(List([&](int& n) { return queries.GetCharacterEnemies(good, n); }), (std::vector<GameObject*>{bad1, bad2}));
    EXPECT_EQ(List([&](int& n) { return queries.GetCharacterEnemies(bad2, n); }), (std::vector<GameObject*>{good}));
    EXPECT_EQ(List([&](int& n) { return queries.GetCharacterAllies(bad1, n); }), (std::vector<GameObject*>{bad1, bad2}));
    queries.GetCharacterEnemies(neutral, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(List([&](int& n) { return queries.GetCharacterAllies(neutral, n); }), (std::vector<GameObject*>{good, neutral, bad1, bad2}));

    // A new character rebuilds the list; in a match a vehicle answers for its driver.
    TestCharacter* tank = Character(0, 500, false);
    // The instigator is the vehicle's driver. The tank's own faction is 0, so its enemies in a
    // match can only come from the good character driving it; outside a match it has none.
    tank->m_instigator = good;
    queries.OnObjectCreated(tank);
    world.SetMultiplayer(true);
    EXPECT_EQ(List([&](int& n) { return queries.GetCharacterEnemies(tank, n); }), (std::vector<GameObject*>{bad1, bad2}));
    world.SetMultiplayer(false);
    queries.GetCharacterEnemies(tank, n);
    EXPECT_EQ(n, 0);
}

// The ally nearest to an object: among the character's allies, not itself, spawned, health not
// below 0; the first found wins a tie; none gives -1.
TEST_F(Queries, TheClosestAllyIsTheNearestSpawnedLivingAllyOtherThanTheCharacter)
{
    GameObject* lever = Object(1, true);
    lever->SetPosition({0, 0, 0});
    TestCharacter* me = Character(1);
    me->SetPosition({1, 0, 0});  // nearest of all, but never its own ally
    TestCharacter* a = Character(1);
    a->SetPosition({30, 0, 40});  // 2500
    TestCharacter* b = Character(1);
    b->SetPosition({0, 50, 0});  // 2500 too, found later
    TestCharacter* c = Character(1);
    c->SetPosition({0, 0, -20.5f});  // 420.25
    TestCharacter* enemy = Character(2);
    enemy->SetPosition({2, 0, 0});

    // The cases run in order on the same characters, and what one arranges stays in force for the
    // next. Once c is unspawned it is out for good, while a drops out at health -1, returns at 0
    // and drops out again.
    struct Case {
        char const* what;
        std::function<void()> arrange;
        GameObject* expected;
        int distanceSq;
    };
    // The squares are whole numbers cut down from floats: 20.5 squared is 420.25 and gives 420. At
    // 1e6 units the square is 1e12, beyond an int, so it is held at INT_MAX instead of
    // overflowing.
    std::vector<Case> const cases = {
        {"the nearest, its square truncated", [] {}, c, 420},
        {"unspawned is skipped", [&] { c->m_status |= GameObject::UNSPAWNED; }, a, 2500},
        {"a tie keeps the first found", [] {}, a, 2500},
        {"negative health is skipped", [&] { a->health = -1.0f; }, b, 2500},
        {"health 0 still counts", [&] { a->health = 0.0f; }, a, 2500},
        {"far away the square stays an int", [&] { a->health = -1.0f; b->SetPosition({0, 1e6f, 0}); }, b, INT_MAX},
        {"none left", [&] { b->m_status |= GameObject::UNSPAWNED; }, nullptr, -1},
    };
    for (Case const& k : cases) {
        k.arrange();
        // No case expects 7, so the distance must really be written each time, also when no ally
        // is found.
        int d = 7;
        EXPECT_EQ(lever->GetClosestAlly(me, d), k.expected) << k.what;
        EXPECT_EQ(d, k.distanceSq) << k.what;
    }
    int d = 7;
    EXPECT_EQ(lever->GetClosestAlly(enemy, d), nullptr) << "the other side's only ally is itself";
    EXPECT_EQ(d, -1);
    TestCharacter* neutral = Character(3);
    // By now a has negative health and b and c are unspawned. The character at squared distance 1
    // beats the enemy at 4, which a neutral also counts as an ally.
    EXPECT_EQ(lever->GetClosestAlly(neutral, d), me) << "every character is a neutral's ally";
    EXPECT_EQ(d, 1);
    GameObject loose(GameObject::kTypeObject, nullptr, nullptr);
    EXPECT_EQ(loose.GetClosestAlly(me, d), nullptr) << "outside a world";
    EXPECT_EQ(d, -1);
}

TEST_F(Queries, TheForceActivateListHoldsSpawnedFlaggedObjectsButThePlayerAtMost128)
{
    GameObject* player = Object(1, true);
    // The player carries the flag and was added first, so it would head the list if it were not
    // left out by identity.
    player->m_flags |= GameObject::ACTIVATE_ROOMS;
    world.SetPlayer(player);
    // Flagged but unspawned, so it must not be listed.
    Object(2, false)->m_flags |= GameObject::ACTIVATE_ROOMS;
    // Two more than the list can hold: the surplus must be dropped without writing past the end.
    for (int i = 0; i < 130; ++i)
        Object(3, true)->m_flags |= GameObject::ACTIVATE_ROOMS;
    Object(4, true);
    queries.CacheForceActivateRoomObjs();
    int n = 0;
    GameObject* const* list = queries.GetForceActivateRoomObjs(n);
    EXPECT_EQ(n, WorldQueries::kMaxForceActivate);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(list[i]->m_metatype, 3);
}

TEST_F(Queries, APickOnTheScreenHitsOnlyFlaggedObjectsAndLeavesThePlayersFlags)
{
    GameObject* player = Object(1, true);
    // The player has the very flag the pick looks for, so only a special exclusion during the ray
    // keeps it from being hit. Its flags must read the same once the picks are done.
    player->m_flags = GameObject::FLASHABLE | GameObject::VISIBLE;
    world.SetPlayer(player);
    GameObject* crate = Object(2, true);
    std::vector<std::pair<int, int>> points;
    // Replaces the camera's projection and records the screen point it is asked for, which shows
    // the point after clamping.
    queries.m_scene.screenRay = [&](int x, int y, WorldQueries::vec3& start, WorldQueries::vec3& end) {
        points.push_back({x, y});
        start = {0, 0, 0};
        end = {0, 0, 100};
    };
    WorldQueries::RayHit answer;
    // The answer is captured by reference, so each assignment to it below changes what the next
    // pick hits.
    queries.m_scene.collideRay = [&](GameObject* from, WorldQueries::vec3 const&, WorldQueries::vec3 const& dir,
                                     IterationCondition* filter) {
        EXPECT_EQ(from, player);
        // The direction is the whole way from start to end, 100 units here, and is not normalised.
        EXPECT_EQ(dir.Z, 100.0f);
        EXPECT_FALSE(filter->IsRespected(*player)) << "the player cannot be hit";
        return answer;
    };
    EXPECT_EQ(queries.GetObjectOnScreen(2000, -5, GameObject::FLASHABLE), nullptr);
    // The point (2000, -5) is off the screen on both axes and is pulled to its edges, 1024 and 0,
    // before the ray is made.
    EXPECT_EQ(points.back(), (std::pair<int, int>{1024, 0}));
    answer = {true, 50.0f, {0, 0, 50}, crate};
    EXPECT_EQ(queries.GetObjectOnScreen(10, 10, GameObject::FLASHABLE), crate);
    // A hit without an object means that the ray met the level's geometry, so there is nothing to
    // return.
    answer.object = nullptr;
    EXPECT_EQ(queries.GetObjectOnScreen(10, 10, GameObject::FLASHABLE), nullptr) << "the level's walls";
    EXPECT_EQ(player->m_flags, GameObject::FLASHABLE | GameObject::VISIBLE);
}

TEST_F(Queries, TheGrenadeMarkerIsTheNearOneUpTo1500UnitsAndTheFarOneBeyond)
{
    GameObject* nearMarker = Object(WorldQueries::kGrenadeDestNear, false);
    GameObject* farMarker = Object(WorldQueries::kGrenadeDestFar, false);
    // Activation spawns the near marker but keeps it invisible, because it has no place until the
    // first update casts a ray.
    queries.ActivateGrenadeDest(true);
    EXPECT_EQ(queries.GetGrenadeDest(), nearMarker);
    EXPECT_FALSE(nearMarker->IsUnspawned());
    EXPECT_FALSE(nearMarker->m_flags & GameObject::VISIBLE);
    float distance = 1500.0f;
    queries.m_scene.screenRay = [](int, int, WorldQueries::vec3& s, WorldQueries::vec3& e) { s = {0, 0, 0}, e = {0, 0, 1}; };
    queries.m_scene.collideRay = [&](GameObject*, WorldQueries::vec3 const&, WorldQueries::vec3 const&,
                                     IterationCondition*) {
        // The distance is read at each call, and 0 stands for a ray that hits nothing.
        return WorldQueries::RayHit{distance > 0.0f, distance, {0, 0, distance}, nullptr};
    };
    queries.UpdateGrenadeDestPos(500, 300);
    EXPECT_EQ(queries.GetGrenadeDest(), nearMarker);
    EXPECT_TRUE(nearMarker->m_flags & GameObject::VISIBLE);
    EXPECT_EQ(nearMarker->GetPosition().Z, 1500.0f);
    // Just over the limit. The limit itself, 1500, still belonged to the near marker; now the far
    // one takes over and the near one must be hidden, or both would show.
    distance = 1500.5f;
    queries.UpdateGrenadeDestPos(500, 300);
    EXPECT_EQ(queries.GetGrenadeDest(), farMarker);
    EXPECT_FALSE(nearMarker->m_flags & GameObject::VISIBLE);
    EXPECT_TRUE(farMarker->m_flags & GameObject::VISIBLE);
    // With nothing hit there is no place to mark, so the current marker is hidden though the
    // aiming goes on.
    distance = 0.0f;
    queries.UpdateGrenadeDestPos(500, 300);
    EXPECT_FALSE(farMarker->m_flags & GameObject::VISIBLE);
    // Ending the aiming unspawns both markers, whichever was in use, so they are free for the next
    // throw.
    queries.ActivateGrenadeDest(false);
    EXPECT_EQ(queries.GetGrenadeDest(), nullptr);
    EXPECT_TRUE(nearMarker->IsUnspawned());
    EXPECT_TRUE(farMarker->IsUnspawned());
}

TEST_F(Queries, LevelStateOperationsKeepTheSharedValues)
{
    queries.StartNukeEffect();
    EXPECT_EQ(world.GetNukeEffectRate(), 0.8f);
    queries.EndNukeEffect();
    EXPECT_EQ(world.GetNukeEffectRate(), 0.0f);

    queries.m_killCamFov = 1.0f;
    queries.m_killCamCustom = true;
    queries.ResetKillCamParams();
    EXPECT_EQ(queries.m_killCamFov, 0.275f);
    EXPECT_FALSE(queries.m_killCamCustom);

    TestCharacter* ally = Character(1);
    ally->maxHealth = 300.0f;
    // Cut to a whole number this health would be 0, which reads as dead; it is saved as 1 instead.
    ally->health = 0.5f;
    world.GetAllyState().maxHp = 7;
    queries.SaveAllyHP(ally);
    EXPECT_EQ(world.GetAllyState().character, ally);
    EXPECT_EQ(world.GetAllyState().hp, 1);
    EXPECT_EQ(world.GetAllyState().maxHp, 7) << "a nearly dead ally keeps the old maximum";
    ally->health = 120.7f;
    // Without a character, the ally remembered from the first call is saved again. Its 120.7 is
    // cut to 120, and at this health the maximum is taken over as well.
    queries.SaveAllyHP(nullptr);
    EXPECT_EQ(world.GetAllyState().hp, 120);
    EXPECT_EQ(world.GetAllyState().maxHp, 300);
    // Writes to the remembered ally itself, not only to the saved state.
    queries.SetAllyHP(80);
    EXPECT_EQ(ally->health, 80.0f);

    TestCharacter* player = Character(1);
    world.SetPlayer(player);
    queries.SetSpeedFactor(0.5f);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
    world.SetMultiplayer(true);
    queries.SetSpeedFactor(0.5f);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 1.0f) << "a match never slows down for a living player";
    // A dead player may see slow motion even in a match, so the requested factor is now kept.
    player->health = 0.0f;
    queries.SetSpeedFactor(0.5f);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
}

TEST_F(Queries, AWeaponRackIsUnspawnedForTheNextMatch)
{
    // All three share metatype 1, so only the object's type can decide. Type 4 is cleared together
    // with the racks, and a plain object stays.
    GameObject* rack = Object(1, true, GameObject::kTypeWeaponRack);
    GameObject* other = Object(1, true, 4);
    GameObject* crate = Object(1, true);
    queries.UnspawnWeaponRacks();
    EXPECT_TRUE(rack->IsUnspawned());
    EXPECT_TRUE(other->IsUnspawned());
    EXPECT_FALSE(crate->IsUnspawned());
}

class QteSound : public gametest::SettingsFixture {
protected:
    // Records the sounds asked for in place of playing them. Constructing one is enough for the
    // queries to reach it; the tests pass it to nobody.
    struct Played : gametest::RecordingSound {
        int PlayEx(int id, vector3d const*, bool, float, float, int, bool high, void*, int, float, float) override
        {
            ids.push_back(id);
            highPriority = high;
            return 0;
        }
        std::vector<int> ids;
        bool highPriority = false;
    };
};

TEST_F(QteSound, TheQuickTimeEventEndsWithTheSoundOfItsResultAndOneShotHitSoundAtATime)
{
    Played sound;
    WorldScene scene;
    World world(scene);
    WorldQueries queries(world);
    world.SetQteActive(true);
    queries.EndQTE();
    EXPECT_FALSE(world.IsQteActive());
    EXPECT_EQ(world.GetQteResult(), 0);
    // The event is no longer active, yet ending it again still plays a sound: the result alone
    // chooses which, 0 for failure and 1 for success.
    world.SetQteResult(1);
    queries.EndQTE();
    EXPECT_EQ(sound.ids, (std::vector<int>{WorldQueries::kQteFailureSound, WorldQueries::kQteSuccessSound}));
    EXPECT_TRUE(sound.highPriority);

    bool playing = false;
    // Replaces the check of the sound engine, so the test decides when the earlier hit sound is
    // still playing.
    queries.m_shotHitPlaying = [&playing] { return playing; };
    queries.PlayShotHitSound(40);
    playing = true;
    queries.PlayShotHitSound(41);
    playing = false;
    queries.PlayShotHitSound(42);
    // Two sounds from the quick time event plus 40 and 42. Sound 41 was asked for while 40 was
    // playing and is dropped, not queued.
    EXPECT_EQ(sound.ids.size(), 4u);
    EXPECT_EQ(sound.ids.back(), 42);
}

// The shot-hit sound's emitter is the world's, whoever asks (the queries or a character's
// context): it outlives the queries that started it, and the world's frame lets go of it once
// its sound has ended (here: no sound engine, so nothing plays on).
TEST_F(QteSound, TheShotHitEmitterIsTheWorldsAndAFrameLetsGoOfAFinishedOne)
{
    // Hands out numbered emitters, 1 for the first sound and 2 for the second, so a test can tell
    // which sound a stored handle belongs to. A caller that passes no emitter gets none.
    struct Emitting : gametest::RecordingSound {
        int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void* emitter, int, float, float) override
        {
            ids.push_back(id);
            if (emitter)
                *static_cast<audex::EmitterHandle*>(emitter) = audex::EmitterHandle(++given, nullptr, nullptr, 0, 0);
            return 1;
        }
        std::vector<int> ids;
        int given = 0;
    };
    Emitting sound;
    WorldScene scene;
    World world(scene);
    // The queries are a temporary that is gone at the end of this line, so the handle read below
    // can only have survived in the world.
    WorldQueries(world).PlayShotHitSound(40);
    EXPECT_EQ(sound.ids, std::vector<int>{40});
    EXPECT_EQ(world.GetShotState().hitSound.GetId(), 1) << "kept by the world";
    world.Update(33);
    // An id of -1 is a handle that holds no emitter.
    EXPECT_EQ(world.GetShotState().hitSound.GetId(), -1) << "its sound has ended";

    GameCharacterContext context;
    context.PlayShotHitSound(world, 41);
    EXPECT_EQ(sound.ids.back(), 41);
    EXPECT_EQ(world.GetShotState().hitSound.GetId(), 2) << "a character's hit sound on the world's emitter";
}

TEST_F(QteSound, TheTenthKillCamOfACampaignLevelUnlocksItsTrophyAndAMatchNever)
{
    GameSettings settings(SaveFolder());
    settings.LoadSettings();
    // Counts are kept per LevelStats, so the match's twelve kill cams neither unlock the trophy
    // nor add to the campaign level's count below.
    LevelStats match;
    for (int i = 0; i < 12; ++i)
        match.IncKillCams(true);
    EXPECT_FALSE(settings.IsTrophyUnlocked(LevelStats::kKillCamTrophy));
    LevelStats campaign;
    for (int i = 0; i < 9; ++i)
        campaign.IncKillCams(false);
    EXPECT_FALSE(settings.IsTrophyUnlocked(LevelStats::kKillCamTrophy));
    // Nine were not enough; this is the tenth.
    campaign.IncKillCams(false);
    EXPECT_TRUE(settings.IsTrophyUnlocked(LevelStats::kKillCamTrophy));

    // A kill counts towards the magazine only while a real weapon's id is set. The first two
    // kills, with the initial id and with kNoMagazineWeapon, add only to the total; the third,
    // with weapon 3, adds to both.
    LevelStats magazine;
    magazine.IncKills();
    EXPECT_EQ(magazine.killsWithOneMagazine, 0);
    magazine.magazineWeaponId = LevelStats::kNoMagazineWeapon;
    magazine.IncKills();
    EXPECT_EQ(magazine.killsWithOneMagazine, 0);
    magazine.magazineWeaponId = 3;
    magazine.IncKills();
    EXPECT_EQ(magazine.killsWithOneMagazine, 1);
    // Clearing forgets the weapon, so a later kill starts no streak until an id is set again. The
    // total of 3 kills is untouched.
    magazine.ClearKillsWithOneMagazine();
    EXPECT_EQ(magazine.magazineWeaponId, -1);
    EXPECT_EQ(magazine.kills, 3);
}

} // namespace
