// A remote copy of a match player moves toward the positions its owner sends a share of the way
// each frame instead of jumping at every state; far positions, copies outside every room and a
// copy placed anew jump.
#include "CharacterFixture.h"

#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Rooms/SceneRoom.h"

namespace {

using namespace roomlevel;

// Sets up one remote copy at (100, 0, 100) inside room_a. Each test feeds it states with
// SyncStateFromMP, which may place it at once, and then calls BlendTowardSyncState or Update for
// the frames in between.
class SyncBlend : public NullScene {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the level builder works on its manager.
        NullScene::SetUp();
        Builder level{*manager};
        level.RowOfThree();
        room = manager->PickRoomByName("room_a");
        world->SetTime(10000);
        context.inMatch = true;
        copy = new Character(GameObject::kTypeCharacter, nullptr, world.get(), &context);
        copy->SetHasHeadBone(true);
        copy->Load(CharacterRecord("copy", Character::CF_VULNERABLE, 100));
        world->GetGameObjectManager()->Add(copy, false);
        copy->m_flags |= GameObject::REMOTE_PLAYER | GameObject::VISIBLE;
        // With the world at 10000 the copy is long past its first second, during which a state
        // without health would be ignored.
        copy->m_spawnTime = 0;
        copy->CreateSyncStateMP();
        // The room is set by hand, since a copy without one jumps and would never show the blend.
        copy->m_room = room;
        copy->m_position = {100.0f, 0.0f, 100.0f};
    }
    void TearDown() override
    {
        // The world goes while what the base fixture set up still exists, the reverse of the order
        // in SetUp.
        world.reset();
        NullScene::TearDown();
    }
    // The owner's state: at (x, z), alive with 100 health.
    static void Receive(Character* c, int x, int z)
    {
        // Coordinates are 16-bit, low byte first: 600 is 0x0258 and goes out as 0x58, 0x02; -400
        // is 0xFE70 and goes out as 0x70, 0xFE.
        Character::SyncStateGameObject s = {};
        s[0] = static_cast<std::uint8_t>(x & 0xff);
        s[1] = static_cast<std::uint8_t>(x >> 8 & 0xff);
        s[2] = static_cast<std::uint8_t>(z & 0xff);
        s[3] = static_cast<std::uint8_t>(z >> 8 & 0xff);
        s[4] = 100;
        ASSERT_TRUE(c->SyncStateFromMP(s));
    }

    CharacterContext context;
    WorldScene scene;
    // Members are built in the order declared: the world needs the scene, and the object manager
    // below needs the world.
    std::unique_ptr<World> world = std::make_unique<World>(scene);
    GameObjectManager& objects = world->CreateGameObjectManager();
    SceneRoom* room = nullptr;
    Character* copy = nullptr;
};

TEST_F(SyncBlend, ANearPositionIsApproachedAFifthOfTheWayEachFrame)
{
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(copy->GetSyncInterpolation(), 0.2f);
    Receive(copy, 600, -400);
    EXPECT_EQ(copy->m_position.X, 100.0f) << "the state alone does not move it";
    // X goes 100 + 0.2 * (600 - 100) = 200 and Z goes 100 + 0.2 * (-400 - 100) = 0. The next frame
    // takes a fifth of what is left: 200 + 0.2 * 400 = 280 and 0 - 0.2 * 400 = -80.
    copy->BlendTowardSyncState();
    EXPECT_FLOAT_EQ(copy->m_position.X, 200.0f);
    EXPECT_FLOAT_EQ(copy->m_position.Z, 0.0f);
    copy->BlendTowardSyncState();
    EXPECT_FLOAT_EQ(copy->m_position.X, 280.0f);
    EXPECT_FLOAT_EQ(copy->m_position.Z, -80.0f);
    // It arrives exactly, however long it takes the floats.
    for (int frame = 0; frame < 200; ++frame)
        copy->BlendTowardSyncState();
    // Compared exactly on purpose: close to the target a fifth of the rest can round away, and a
    // blend without a final step onto the target would stop just short of it.
    EXPECT_EQ(copy->m_position.X, 600.0f);
    EXPECT_EQ(copy->m_position.Z, -400.0f);
}

TEST_F(SyncBlend, TheFrameOfACopyBlends)
{
    Receive(copy, 600, 100);
    // One Update makes the same step as one direct blend call, from 100 to 200.
    copy->Update(16);
    EXPECT_FLOAT_EQ(copy->m_position.X, 200.0f);
    // The local player is never pulled anywhere.
    copy->m_flags &= ~static_cast<std::uint32_t>(GameObject::REMOTE_PLAYER);
    // The target is still 600, so staying at 200 is due to the cleared flag alone.
    copy->BlendTowardSyncState();
    EXPECT_FLOAT_EQ(copy->m_position.X, 200.0f);
}

TEST_F(SyncBlend, FarPositionsCopiesOutsideRoomsAndCopiesPlacedAnewJump)
{
    struct Row {
        char const* what;
        int x;
        bool inRoom, snapRequest, dead;
        float blend;
        float afterState, afterFrame; // x after the state, then after one frame
    };
    // The copy starts each row at x 100. From there 900 is 800 away, so one frame adds 160 and
    // gives 260. The limit itself still blends: 1100 is exactly 1000 away and gives 300, while
    // 1101 jumps as soon as the state arrives.
    Row const rows[] = {
        {"near", 900, true, false, false, 0.2f, 100.0f, 260.0f},
        {"just over 1000 away", 1101, true, false, false, 0.2f, 1101.0f, 1101.0f},
        {"exactly 1000 away", 1100, true, false, false, 0.2f, 100.0f, 300.0f},
        {"outside every room", 900, false, false, false, 0.2f, 900.0f, 900.0f},
        {"placed anew", 900, true, true, false, 0.2f, 900.0f, 900.0f},
        {"a copy that jumps", 900, true, false, false, 1.0f, 900.0f, 900.0f},
        {"dead where it fell", 900, true, false, true, 0.2f, 100.0f, 100.0f},
    };
    for (Row const& row : rows) {
        copy->m_position = {100.0f, 0.0f, 0.0f};
        copy->m_room = row.inRoom ? room : nullptr;
        // The request lasts for one state: after SyncStateFromMP it is expected to be cleared in
        // each row, the dead one included.
        copy->SetSyncSnap(row.snapRequest);
        copy->SetSyncInterpolation(row.blend);
        copy->SetHealthPoints(row.dead ? 0.0f : 100.0f);
        Character::SyncStateGameObject s = {};
        s[0] = static_cast<std::uint8_t>(row.x & 0xff);
        s[1] = static_cast<std::uint8_t>(row.x >> 8);
        s[4] = row.dead ? 0 : 100;
        copy->SyncStateFromMP(s);
        EXPECT_FLOAT_EQ(copy->m_position.X, row.afterState) << row.what;
        EXPECT_FALSE(copy->IsSyncSnap()) << row.what;
        copy->BlendTowardSyncState();
        EXPECT_FLOAT_EQ(copy->m_position.X, row.afterFrame) << row.what;
    }
    // While a placed copy waits for its first position it stays put.
    copy->SetHealthPoints(100.0f);
    copy->m_position = {-50.0f, 0.0f, 0.0f};
    copy->SetSyncSnap(true);
    // The last state received was for x 900, yet the pending snap request holds the copy at -50
    // until a new state arrives.
    copy->BlendTowardSyncState();
    EXPECT_EQ(copy->m_position.X, -50.0f);
}

} // namespace
