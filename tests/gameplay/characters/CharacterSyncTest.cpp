// The 10-byte match state of a character: written bit for bit as the table lays it out, read back
// by a remote copy, and any bytes a peer sends applied without harm.
#include "CharacterFixture.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Core/MathConstants.h"

#include <array>
#include <cmath>
#include <map>
#include <random>

namespace {

// A match whose network ids the test hands out; the grid under everybody is grid 5.
struct SyncContext : CharacterContext {
    // An id that was not handed out gives null, as the code under test must expect for ids sent by
    // a peer.
    GameObject* NetworkGameObject(int id) const override
    {
        auto const found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }
    // Searches the map backwards by object; one that has not been registered has the id -1.
    int NetworkIdOf(GameObject const* o) const override
    {
        for (auto const& [id, object] : byId)
            if (object == o)
                return id;
        return -1;
    }
    // Object codes are plain network ids here, so a holder with id 3 shows up in the state as 3.
    GameObject* DecodeGameObjectPointer(int code) const override { return NetworkGameObject(code); }
    int EncodeGameObjectPointer(GameObject const* o) const override { return NetworkIdOf(o); }
    // The same grid for any position, so the low half of the last byte is 5 whatever the test does
    // with the position.
    int PathGridAt(lumora::core::vector3df const&) const override { return grid; }
    std::map<int, GameObject*> byId;
    int grid = 5;
};

struct Sync : ::testing::Test {
    Sync()
    {
        world.SetTime(10000);
        context.inMatch = true;
        context.isServer = true;
        for (Character* c : {&sender, &copy}) {
            c->SetHasHeadBone(true);
            // 2000 lies above 1023, the most that ten bits hold, so full health already needs the
            // scaled form.
            c->SetMaxHealthPoints(2000);
            c->SetHealthPoints(2000);
        }
        copy.m_flags |= GameObject::REMOTE_PLAYER;
        copyContext.inMatch = true;
        // Only the receiving side knows the attacker from the start. Tests that send an attacker
        // or a holder register it in the sender's context themselves.
        copyContext.byId[3] = &attacker;
    }
    using State = Character::SyncStateGameObject;
    // The characters are given pointers to the contexts and the world, so these are declared
    // before them and outlive them.
    SyncContext context, copyContext;
    WorldScene scene;
    World world{scene};
    Character sender{GameObject::kTypeCharacter, nullptr, &world, &context};
    Character copy{GameObject::kTypeCharacter, nullptr, &world, &copyContext};
    Character attacker{GameObject::kTypeCharacter, nullptr, &world, &copyContext};
    GameObject arms{GameObject::kTypeFPArms, nullptr, &world};
};

TEST(SyncAngles, YawAndPitchCodes)
{
    // The codes fit 255 steps around the circle, with -128 for -pi and 127 for pi, cut toward
    // zero. For pi / 2 that is 191.25 - 128 = 63.25, so 63; for 0 it is -0.5, so 0. The last row
    // shows that a full extra turn is taken off first.
    struct Row {
        float angle;
        int yaw;
    } const yaws[] = {{kPi / 2, 63},         {0.0f, 0},   {-kPi + 0.001f, -127},    {-3.0f, -122},
                      {kPi, 127},            {kPi - 0.0001f, 126}, {2 * kPi + kPi / 2, 63}};
    for (Row const& r : yaws)
        EXPECT_EQ(Character::EncodeSyncYaw(r.angle), r.yaw) << r.angle;
    // Code 63 is 191 steps above -pi, which gives about 1.5646 and not the 1.5708 that was
    // encoded: a yaw loses up to one step on the way.
    EXPECT_NEAR(Character::DecodeSyncYaw(63), 1.5647f, 1e-4f);
    EXPECT_NEAR(Character::DecodeSyncYaw(-128), -kPi, 1e-6f);
    EXPECT_LE(Character::DecodeSyncYaw(127), kPi);

    // The nibble runs from -8 at -80 degrees to 7 at 70 degrees, in steps of 10 degrees cut toward
    // zero. 0.5 is about 28.6 degrees and gives 2; -0.2 is about -11.5 degrees and gives -1.
    // Pitches beyond the ends stop there.
    struct PitchRow {
        float pitch;
        int nibble;
    } const pitches[] = {{-1.5f, -8}, {-1.3962634f, -8}, {1.2217305f, 7}, {1.3f, 7}, {0.5f, 2}, {-0.2f, -1}};
    for (PitchRow const& r : pitches)
        EXPECT_EQ(Character::EncodeSyncPitch(r.pitch), r.nibble) << r.pitch;
}

TEST_F(Sync, ServerMasterStateIsBitExact)
{
    // Fractions are cut off: 1234 is 0x04D2, sent as D2 04, and -567 is 0xFDC9, sent as C9 FD.
    sender.m_position = {1234.7f, 80.0f, -567.2f};
    // Too large for ten bits, so a tenth is sent: 150 is 0x96 in byte 4, and bit 2 of byte 7 marks
    // the scaling.
    sender.SetHealthPoints(1500.0f);
    sender.SetLastAttacker(&attacker);
    // The attacker goes out as an id, so the sender's context must know it. Id 3 sits in bits 2 to
    // 5 of byte 5 as 0x0C.
    context.byId[3] = &attacker;
    // Split over two bytes: the low two bits of 5 (01) top byte 5, giving 0x4C with the attacker,
    // and the remaining 1 starts byte 6.
    sender.SetLastHitKindMP(5);
    sender.SetAction(Character::ACTION_RELOAD);
    sender.SetWeapons(std::vector<GameObject*>(10, nullptr));  // the index is kept only for a weapon carried
    // Also split: the low three bits of 9 (001) are the top of byte 6, and the upper two (01) are
    // the bottom of byte 7.
    sender.SetCurrentWeaponIndex(9);
    sender.SetMoveDir({0, 0, 1});
    sender.SetCrouched(true);
    sender.SetIronSightState(true);
    sender.SetFlashTime(5);
    sender.m_rotation.Y = kPi / 2;
    // Below the lowest pitch, so it is held at -8, which is the 8 in the last byte 0x85; the 5 is
    // the grid.
    arms.m_rotation.X = -1.5f;
    sender.SetFPArms(&arms);

    State s = {};
    sender.SyncStateToMP(s);
    std::array<int, 10> const expected = {0xD2, 0x04, 0xC9, 0xFD, 0x96, 0x4C, 0x29, 0x7D, 0x3F, 0x85};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s[i], expected[static_cast<std::size_t>(i)]) << "byte " << i;
}

TEST_F(Sync, ActivityCodesInOrder)
{
    // Sliding is sent as 7 only when no action is running: reloading while sliding stays 2.
    // Switching and swapping weapons share code 1, and melee and kick share 5, so a receiver
    // cannot tell these pairs apart.
    struct Row {
        int action;
        bool sliding;
        int code;
    } const rows[] = {
        {Character::ACTION_NONE, false, 0},          {Character::ACTION_SWITCH_NEXT, true, 1},
        {Character::ACTION_SWAP_WEAPON, false, 1},   {Character::ACTION_RELOAD, true, 2},
        {Character::ACTION_THROW_GRENADE, false, 3}, {Character::ACTION_SHOOT, true, 4},
        {Character::ACTION_MELEE, false, 5},         {Character::ACTION_KICK, false, 5},
        {Character::ACTION_NONE, true, 7},
    };
    for (Row const& r : rows) {
        sender.SetAction(r.action);
        sender.SetSliding(r.sliding);
        State s = {};
        sender.SyncStateToMP(s);
        EXPECT_EQ(s[6] >> 2 & 7, r.code) << r.action;
    }
}

TEST_F(Sync, HealthEncodings)
{
    // With metatype 1561 the value is a percentage of the maximum: 150 of 200 gives 75. Health of
    // 0.4 gives 1 and not 0, so a living character does not arrive as dead, and a maximum of 0
    // gives 1 as well. Otherwise points are sent, cut to whole numbers and divided by ten once
    // they no longer fit: 1023.9 gives 1023 unscaled, 1500 gives 150 scaled.
    struct Row {
        int metatype;
        int max;
        float health;
        int h;
        bool scaled;
    } const rows[] = {
        {-1, 2000, 1500.0f, 150, true}, {-1, 2000, 1023.9f, 1023, false}, {1561, 100, 0.4f, 1, false},
        {1561, 100, 0.0f, 0, false},    {1561, 200, 150.0f, 75, false},    {-1, 100, -30.0f, 0, false},
        // Beyond what ten bits hold even divided by ten: the most they hold, not a wrapped value.
        {-1, 100000, 50000.0f, 1023, true}, {1561, 0, 10.0f, 1, false},
    };
    for (Row const& r : rows) {
        sender.m_metatype = r.metatype;
        sender.SetMaxHealthPoints(r.max);
        sender.SetHealthPoints(r.health);
        State s = {};
        sender.SyncStateToMP(s);
        // The low eight bits of the health fill byte 4, the upper two are the lowest bits of byte
        // 5.
        EXPECT_EQ(s[4] | (s[5] & 3) << 8, r.h) << r.health;
        EXPECT_EQ((s[7] & 4) != 0, r.scaled) << r.health;
    }
}

TEST_F(Sync, RemoteCopyTakesTheState)
{
    sender.m_position = {-300.0f, 0.0f, 4000.0f};
    sender.SetHealthPoints(1500.0f);
    sender.SetLastAttacker(&attacker);
    context.byId[3] = &attacker;
    sender.SetLastHitKindMP(1);
    sender.SetCrouched(true);
    // The duration does not travel, only that the character is stunned: the copy ends up with 1000
    // from this 10.
    sender.SetStunTime(10);
    sender.m_rotation.Y = kPi / 2;
    sender.SetWeapons(std::vector<GameObject*>(2, nullptr));
    sender.SetCurrentWeaponIndex(1);
    State s = {};
    sender.SyncStateToMP(s);

    copy.SetWeapons(std::vector<GameObject*>(2, nullptr));
    // The copy starts with both weapons unlocked and the first in hand. Taking over index 1 leaves
    // only that weapon unlocked and spawns a weapon once.
    CharacterInventory(copy).SetUnlockFlags({true, true});
    copy.SetUnlockedWeaponTotal(2);
    copy.SetCurrentWeaponIndex(0);
    ASSERT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_FLOAT_EQ(copy.m_position.X, -300.0f);
    EXPECT_FLOAT_EQ(copy.m_position.Z, 4000.0f);
    EXPECT_FLOAT_EQ(copy.GetHealthPoints(), 1500.0f);
    // Only the id 3 travels; the copy finds the object through its own context.
    EXPECT_EQ(copy.GetLastAttacker(), &attacker);
    EXPECT_EQ(copy.GetLastHitKindMP(), 1);
    EXPECT_NEAR(copy.m_rotation.Y, 1.5647f, 1e-4f);
    EXPECT_TRUE(copy.IsCrouched());
    // The previous stance is still standing, so the change to crouching remains visible after the
    // state is applied.
    EXPECT_FALSE(copy.IsPreviousCrouched());
    EXPECT_EQ(copy.GetStunTime(), 1000);
    EXPECT_EQ(copy.GetFlashTime(), 0);
    EXPECT_EQ(copy.GetCurrentWeaponIndex(), 1);
    EXPECT_EQ(CharacterInventory(copy).UnlockedCount(), 1);
    EXPECT_EQ(CharacterInventory(copy).UnlockFlags(), (std::vector<bool>{false, true}));
    EXPECT_EQ(copyContext.weaponSpawns, 1);
    EXPECT_TRUE(copy.m_flags & GameObject::VISIBLE);
    // The 500 lost came as a hit of the attacker.
    EXPECT_EQ(copy.GetNumAttackers(), 1);
    EXPECT_EQ(copy.GetAttacker(0), &attacker);
}

TEST_F(Sync, CarriedCharacterSendsItsHolderInsteadOfThePitch)
{
    constexpr std::uint32_t kCarried = 1u << 29;
    sender.SetCharacterFlag(kCarried, true);
    sender.m_owner = &attacker;
    context.byId[3] = &attacker;
    sender.SetFPArms(&arms);
    // This pitch would be sent as 5, so the 3 expected below can only be the holder's id.
    arms.m_rotation.X = 1.0f;
    State s = {};
    sender.SyncStateToMP(s);
    EXPECT_EQ(s[9] >> 4, 3);

    // The copy carries the flag too. It then reads the nibble as its holder and keeps the pitch
    // nibble 5 it had.
    copy.SetCharacterFlag(kCarried, true);
    copy.SetSlavePitchNibble(5);
    ASSERT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_EQ(copy.m_owner, &attacker);
    EXPECT_EQ(copy.GetSlavePitchNibble(), 5);
}

TEST_F(Sync, WithoutArmsThePitchNibbleStaysAndTurretsSendTheirModelYaw)
{
    State s = {};
    // The state is written over what the buffer holds: without arms the upper half of this byte
    // stays 0xA, while the lower half becomes grid 5.
    s[9] = 0xA0;
    sender.SyncStateToMP(s);
    EXPECT_EQ(s[9] >> 4, 0xA);
    EXPECT_EQ(s[9] & 15, 5);

    sender.m_metatype = 48;
    // The body's yaw would be sent as 0, so 63 shows that the model's yaw is used.
    sender.m_rotation.Y = 0.0f;
    sender.SetModelYaw(kPi / 2);
    sender.SyncStateToMP(s);
    EXPECT_EQ(static_cast<std::int8_t>(s[8]), 63);
}

TEST_F(Sync, DeadVehicleCopyComesBackWithHealth)
{
    Character vehicle{GameObject::kTypeVehicle, nullptr, &world, &copyContext};
    vehicle.m_flags |= GameObject::NETWORK_OBJECT;
    vehicle.SetMaxHealthPoints(400);
    vehicle.SetHealthPoints(0.0f);
    vehicle.m_status |= GameObject::UNSPAWNED;
    State s = {};
    // Any health in a state is enough to bring the wreck back: it is no longer unspawned and takes
    // over the 44 as it is.
    s[4] = 44;
    ASSERT_TRUE(vehicle.SyncStateFromMP(s));
    EXPECT_FALSE(vehicle.IsUnspawned());
    EXPECT_FLOAT_EQ(vehicle.GetHealthPoints(), 44.0f);
}

TEST_F(Sync, HealthScaleAndPercentRestoredByTheReceiver)
{
    State s = {};
    s[4] = 150;
    // The scaling bit alone, so the 150 is multiplied back to 1500.
    s[7] = 0x04;
    ASSERT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_FLOAT_EQ(copy.GetHealthPoints(), 1500.0f);

    // For this metatype the number is read as a percentage: 1 percent of 100 is 1.
    copy.m_metatype = 1561;
    copy.SetMaxHealthPoints(100);
    State p = {};
    p[4] = 1;
    ASSERT_TRUE(copy.SyncStateFromMP(p));
    EXPECT_FLOAT_EQ(copy.GetHealthPoints(), 1.0f);
}

TEST_F(Sync, UnfilledStateIsIgnoredDuringTheFirstSecond)
{
    copy.m_spawnTime = world.GetTime() - 500;
    copy.m_position = {1, 2, 3};
    State s = {};
    // A position without health is what marks the state as unfilled here. At an age of 500 it is
    // refused and nothing moves; at exactly 1000 it is applied.
    s[0] = 100;
    EXPECT_FALSE(copy.SyncStateFromMP(s));
    EXPECT_FLOAT_EQ(copy.m_position.X, 1.0f);
    copy.m_spawnTime = world.GetTime() - 1000;
    EXPECT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_FLOAT_EQ(copy.m_position.X, 100.0f);
}

TEST_F(Sync, PeerValuesOutsideOurListsAreNotApplied)
{
    // Weapon 31 of a two-weapon list and attacker id 15 (ids run 0..14).
    copy.SetWeapons(std::vector<GameObject*>(2, nullptr));
    CharacterInventory(copy).SetUnlockFlags({true, true});
    copy.SetUnlockedWeaponTotal(2);
    copy.SetCurrentWeaponIndex(0);
    // Id 15 is registered on purpose: the attacker stays null because of the id's range, not
    // because the lookup found nothing.
    copyContext.byId[15] = &attacker;
    State s = {};
    s[4] = 100;
    s[5] = 15 << 2;
    // The top three bits here (7) and the low two of the next byte (3) make 7 + 3 * 8 = 31. Only
    // the bad fields are dropped: the health of 100 in the same state is still applied.
    s[6] = 0xE0;
    s[7] = 0x03;
    ASSERT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_EQ(copy.GetCurrentWeaponIndex(), 0);
    EXPECT_EQ(CharacterInventory(copy).UnlockedCount(), 2);
    EXPECT_EQ(copy.GetLastAttacker(), nullptr);
    EXPECT_FLOAT_EQ(copy.GetHealthPoints(), 100.0f);
}

TEST_F(Sync, DeadHumanStaysWhereItFell)
{
    copy.SetHealthPoints(0.0f);
    copy.m_position = {10, 0, 10};
    State s = {};
    // This would place the copy at x 32. The state is accepted, since the copy is older than a
    // second, but the position is left alone.
    s[0] = 0x20;
    s[5] = 0;
    copy.m_spawnTime = 0;
    ASSERT_TRUE(copy.SyncStateFromMP(s));
    EXPECT_FLOAT_EQ(copy.m_position.X, 10.0f);
}

TEST_F(Sync, DeadMainCharacterSendsWhereItDied)
{
    sender.SetCharacterFlag(Character::CF_MAIN, true);
    sender.SetHealthPoints(0.0f);
    sender.m_position = {500, 0, 500};
    // Differs from the current position, so the test sees which one is sent: 7 for Z and not 500.
    sender.SetDeathPosition({-40000, 0, 7});
    State s = {};
    sender.SyncStateToMP(s);
    // Beyond the 16-bit range the coordinate stops at its end.
    EXPECT_EQ(static_cast<std::int16_t>(s[0] | s[1] << 8), -32768);
    EXPECT_EQ(static_cast<std::int16_t>(s[2] | s[3] << 8), 7);
}

TEST_F(Sync, RandomStatesAreAppliedWithoutHarm)
{
    // The fixed seed gives the same 5000 states in each run, so a failure can be repeated.
    std::mt19937 rng(46);
    copy.SetWeapons(std::vector<GameObject*>(3, nullptr));
    CharacterInventory(copy).SetUnlockFlags(std::vector<bool>(3, true));
    // Old enough that random states without health are not skipped as unfilled.
    copy.m_spawnTime = 0;
    for (int i = 0; i < 5000; ++i) {
        State s;
        for (auto& b : s)
            b = static_cast<std::uint8_t>(rng());
        copy.SyncStateFromMP(s);
        ASSERT_LT(copy.GetCurrentWeaponIndex(), 3);
        ASSERT_GE(copy.GetHealthPoints(), 0.0f);
        // The largest value the state can carry: 1023 in ten bits, times ten when scaled.
        ASSERT_LE(copy.GetHealthPoints(), 10230.0f);
        ASSERT_GE(copy.m_rotation.Y, -kPi);
        ASSERT_LE(copy.m_rotation.Y, kPi);
    }
}

TEST_F(Sync, CreateAndDestroy)
{
    GameObject const& object = copy;
    // Destroying without a state, and writing a byte just below, must both be harmless. The 9 is
    // not kept: byte 3 is 0 once the state is created.
    copy.DestroySyncStateMP();
    EXPECT_EQ(object.GetSyncStateMP(), nullptr) << "no state before one is made";
    copy.SetSyncStateByte(3, 9);
    copy.CreateSyncStateMP();
    EXPECT_TRUE(copy.HasSyncState());
    // Code that only knows the GameObject gets the character's own buffer, not a copy of it.
    EXPECT_EQ(object.GetSyncStateMP(), copy.GetSyncStateBytes());
    EXPECT_EQ(copy.GetSyncStateBytes()[3], 0);
    EXPECT_FLOAT_EQ(copy.GetSyncInterpolation(), 0.2f);
    EXPECT_EQ(copy.GetSyncStateSizeMP(), Character::kSyncStateSize);
    copy.DestroySyncStateMP();
    EXPECT_FALSE(copy.HasSyncState());
    EXPECT_EQ(object.GetSyncStateMP(), nullptr);
}

} // namespace
