// Explosions, stuns and flashes: damage falloff over the outer half of the range, who is hit,
// kill counting, and which characters a stun or flash reaches and for how long.
#include "Sound/SoundManager.h"
#include "World/Zones/AreaEffectTarget.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vec3 = GameObject::vec3;

// A character that writes down what an area effect does to it. Damage is kept as a list, so a test
// can tell one hit from two; for stuns and flashes the last duration is kept, with 0 meaning that
// none arrived.
class Victim : public GameObject, public AreaEffectTarget {
public:
    Victim(World* world, vec3 position, int characterFlags, int type = kTypeCharacter) : GameObject(type, nullptr, world)
    {
        auto r = std::make_unique<Structs::Character>();
        r->type = type;
        r->name = "victim";
        // The character flags travel in the loaded record, at index 23. They decide how an effect
        // treats the victim: bit 1 marks the player, and the kCanBe flags say what can reach him.
        r->params[23] = characterFlags;
        Load(std::move(r));
        m_position = position;
        // The box reaches 10 to each side of the position, and this is what widens an explosion's
        // range in the tests below.
        m_localBox = box3(vec3(-10, -10, -10), vec3(10, 10, 10));
        m_flags |= FLASHABLE;
    }
    int GetHealth() const override { return health; }
    bool DamageFromArea(GameObject*, int damage, int type) override
    {
        damages.push_back(damage);
        lastType = type;
        health -= damage;
        // True tells the caller that the victim is dead, which is what the kill count goes by.
        return health <= 0;
    }
    vec3 GetHeadPosition() const override { return m_position + vec3(0, 70, 0); }
    void StunFromArea(GameObject*, int ms) override { stunMs = ms; }
    void FlashFromArea(GameObject*, int ms, bool facing) override
    {
        flashMs = ms;
        flashFacing = facing;
    }
    int health = 100;
    std::vector<int> damages;
    int lastType = -1;
    int stunMs = 0;
    int flashMs = 0;
    bool flashFacing = false;
};

TEST(AreaDamage, FullInsideHalfTheRangeFallingToOneAtItsEdgeAndNoneBeyond)
{
    // With a range of 200, damage is full up to 100 and then falls in a line: at 150 half of the
    // outer part is left, so 100 becomes 50. At 199.9 the line gives only 0.1, yet 1 is dealt. At
    // 200 and beyond nothing is, and a negative damage deals 0.
    struct Case {
        int damage;
        float d;
        int dealt;
    } const cases[] = {
        {100, 0.0f, 100}, {100, 100.0f, 100}, {100, 150.0f, 50}, {100, 199.9f, 1}, {100, 200.0f, 0}, {100, 500.0f, 0},
        {-5, 10.0f, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(GameObject::RangeDamage(c.damage, 200.0f, c.d), c.dealt) << c.d;
}

// The sounds asked for, in order.
class HeardSounds : public SoundManager {
public:
    // The object puts itself in as the sound manager for as long as it lives, and its destructor
    // takes it out again, so only one may exist at a time.
    HeardSounds() { s_instance = this; }
    ~HeardSounds() override { s_instance = nullptr; }
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back(id);
        return 0;
    }
    std::vector<int> played;
};

struct Effects : ::testing::Test {
    // The victim goes to the manager, which is where the effects look for characters; the returned
    // pointer is kept just for setting it up and checking it.
    Victim* Add(vec3 position, int flags, int type = GameObject::kTypeCharacter)
    {
        auto* v = new Victim(&world, position, flags, type);
        manager.Add(v, false);
        return v;
    }
    // The order matters: the world is built on the scene, and the manager is created by the world,
    // so each must be declared after the one it needs.
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Effects, AnExplosionHurtsEveryCharacterInRangeAndTheBoxWidensIt)
{
    Victim* near = Add(vec3(50, 0, 0), 0);
    // With the box the range is 210 and the falloff starts at 105. At 205 the damage is 40 * 5 /
    // 105 = 1.9, dealt as 1; without the box this victim would be out of range, as the one at 211
    // still is.
    Victim* edge = Add(vec3(205, 0, 0), 0);
    Victim* far = Add(vec3(211, 0, 0), 0);
    Victim* gone = Add(vec3(0, 0, 0), 0);
    // He stands at the very centre, so only his being unspawned can keep him unhurt.
    gone->m_status |= GameObject::UNSPAWNED;
    Victim* player = Add(vec3(0, 0, 100), 1);
    world.SetPlayer(player);
    GameObject grenade(GameObject::kTypeGrenade, nullptr, &world);
    grenade.m_metatype = 211;
    grenade.DamageCharactersInRange(40, 200);
    // Range 200 + 10 for every box.
    EXPECT_EQ(near->damages, std::vector<int>{40});
    EXPECT_EQ(near->lastType, 7);
    EXPECT_EQ(edge->damages, std::vector<int>{1});
    EXPECT_TRUE(far->damages.empty());
    EXPECT_TRUE(gone->damages.empty());
    EXPECT_EQ(player->damages, std::vector<int>{40});
    int kills = 0;
    // The first blast left 60 health, so 200 damage at a distance of 50 is deadly and raises the
    // count from 0 to 1.
    grenade.ApplyRangeDamageToCharacter(kills, 200, 200, near, &grenade);
    EXPECT_EQ(kills, 1);
}

TEST_F(Effects, StunsReachStunnableCharactersAndFlashTheOthers)
{
    // SetPlayer is not called here; bit 1 in the flags is enough to have him stunned where a guard
    // is flashed.
    Victim* player = Add(vec3(0, 0, 100), 1 | GameObject::kCanBeStunned);
    Victim* guard = Add(vec3(100, 0, 0), GameObject::kCanBeStunned);
    Victim* tough = Add(vec3(50, 0, 0), 0);
    Victim* hidden = Add(vec3(50, 0, 50), GameObject::kCanBeStunned);
    // He is near enough and can be stunned, so the cleared FLASHABLE bit alone must keep the flash
    // away.
    hidden->m_flags &= ~static_cast<std::uint32_t>(GameObject::FLASHABLE);
    Victim* far = Add(vec3(900, 0, 0), GameObject::kCanBeStunned);
    GameObject bang(0, nullptr, &world);
    bang.StunCharactersInRange(400);
    // The player's stun shrinks with distance: at 100 of 400 it is 0.75 * 7500 = 5625 ms. The
    // guard's flash is a fixed 6500 ms.
    EXPECT_EQ(player->stunMs, static_cast<int>((1.0f - 100.0f / 400.0f) * 7500));
    EXPECT_EQ(player->flashMs, 0);
    EXPECT_EQ(guard->flashMs, 6500);
    EXPECT_TRUE(guard->m_flags & GameObject::ACTIVATE_ROOMS);
    EXPECT_EQ(tough->flashMs, 0);
    EXPECT_EQ(hidden->flashMs, 0);
    EXPECT_EQ(far->flashMs, 0);
}

TEST_F(Effects, FlashesLastLongerForThePlayerTheNearerHeStands)
{
    Victim* player = Add(vec3(0, 0, 200), 1 | GameObject::kCanBeFlashed);
    Victim* guard = Add(vec3(100, 0, 0), GameObject::kCanBeFlashed);
    Victim* blind = Add(vec3(50, 0, 0), GameObject::kCanBeStunned);
    GameObject bang(0, nullptr, &world);
    bang.FlashCharactersInRange(400);
    // Halfway out the player gets 0.5 * 4000 = 2000 ms, while the guard again gets the fixed 6500.
    EXPECT_EQ(player->flashMs, static_cast<int>((1.0f - 200.0f / 400.0f) * 4000));
    EXPECT_TRUE(player->flashFacing);
    EXPECT_EQ(guard->flashMs, 6500);
    EXPECT_EQ(blind->flashMs, 0);
}

TEST_F(Effects, TheRingingIsForThePlayerReachedOncePerBangAndNeverForTheGuardAlone)
{
    struct Case {
        char const* what;
        bool stun;
        vec3 playerAt;
        int playerFlags;
        std::vector<int> heard;
    } const cases[] = {
        {"flash, both in range", false, vec3(0, 0, 200), 1 | GameObject::kCanBeFlashed, {11}},
        {"flash, the player beyond it", false, vec3(0, 0, 600), 1 | GameObject::kCanBeFlashed, {}},
        {"flash, the player not flashable", false, vec3(0, 0, 200), 1 | GameObject::kCanBeStunned, {}},
        {"stun, both in range", true, vec3(0, 0, 200), 1 | GameObject::kCanBeStunned, {11}},
        {"stun, the player beyond it", true, vec3(0, 0, 600), 1 | GameObject::kCanBeStunned, {}},
    };
    for (Case const& c : cases) {
        // Each case has its own world, so guards and players from an earlier case cannot be
        // reached by a later bang.
        WorldScene caseScene;
        World caseWorld{caseScene};
        GameObjectManager& objects = caseWorld.CreateGameObjectManager();
        auto* player = new Victim(&caseWorld, c.playerAt, c.playerFlags);
        objects.Add(player, false);
        // Two guards the bang reaches, each flashed without a sound.
        for (float x : {100.0f, -100.0f})
            objects.Add(new Victim(&caseWorld, vec3(x, 0, 0), GameObject::kCanBeFlashed | GameObject::kCanBeStunned),
                        false);
        // Declared inside the loop, so every case starts with an empty list and the manager is in
        // place before the bang goes off.
        HeardSounds sounds;
        GameObject bang(0, nullptr, &caseWorld);
        if (c.stun)
            bang.StunCharactersInRange(400);
        else
            bang.FlashCharactersInRange(400);
        // The whole list is compared: a single 11 means one ringing although three characters were
        // reached, and an empty list shows that the guards alone cause none.
        EXPECT_EQ(sounds.played, c.heard) << c.what;
        // The sound and the effect on the player must go together, both there or both missing.
        EXPECT_EQ(player->flashMs > 0 || player->stunMs > 0, !c.heard.empty()) << c.what;
    }
}

TEST_F(Effects, AZoneKillsTheCharactersInsideOfTheKindItIsTold)
{
    Victim* player = Add(vec3(0, 0, 0), 1);
    world.SetPlayer(player);
    Victim* foe = Add(vec3(10, 0, 0), 0);
    // Less than the default health, so the damage expected below, 80, shows that the zone deals
    // exactly what the victim has left.
    foe->health = 80;
    Victim* outside = Add(vec3(900, 0, 0), 0);
    auto* zone = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &world);
    auto r = std::make_unique<Structs::TriggerZone>();
    r->name = "pit";
    r->scaleX = r->scaleY = r->scaleZ = 200;
    zone->Load(std::move(r));
    manager.Add(zone, false);
    zone->Initialize();
    zone->m_flags |= GameObject::ACTIVE;
    // Characters of another faction than the player's are his enemies.
    auto* foeRecord = const_cast<Structs::Character*>(dynamic_cast<Structs::Character const*>(foe->Record()));
    foeRecord->params[35] = 2;
    zone->Update(16);
    // The second argument picks the kind: 2 kills the player and leaves the foe alone, and 1 then
    // kills the foe. The character at 900 is outside the zone of scale 200 and is spared both
    // times.
    zone->ProcessScriptInstruction(380, 2);
    EXPECT_TRUE(foe->damages.empty());
    EXPECT_TRUE(player->damages.size() == 1 && player->health <= 0);
    zone->ProcessScriptInstruction(380, 1);
    EXPECT_EQ(foe->damages, std::vector<int>{80});
    EXPECT_TRUE(outside->damages.empty());
}

} // namespace
