// A level object's model: what it takes from its record, its lifecycle (initialise, unspawn,
// respawn), target names and keywords, trigger bits, following and timed warps.
#include "Core/MathConstants.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Builds a record with only type and name set, which is enough for Load; a test fills in the
// fields it checks before handing the record over. Load takes the record by move, so the test's
// pointer is empty afterwards and cannot be used to read the expected values back.
std::unique_ptr<Structs::GameObjectBasic> Head(char const* name, int type = 0)
{
    auto r = std::make_unique<Structs::GameObjectBasic>();
    r->type = type;
    r->name = name;
    return r;
}

// A world with an object manager and named plain objects in it.
struct Objects : ::testing::Test {
    // The type goes into both the constructor and the record, so the two agree. The manager takes
    // the object over and the test keeps a plain pointer for looking at it; a test that deletes
    // such an object itself has to take it off the manager first. Initialize is not called here,
    // so what depends on it has to be triggered by the test.
    GameObject* Add(char const* name, int type = 0, GameObject* owner = nullptr)
    {
        auto* o = new GameObject(type, owner, &world);
        o->Load(Head(name, type));
        manager.Add(o, false);
        return o;
    }

    // The order of these three members matters: the world is built on a reference to the scene,
    // and the manager is made by the world. Members are destroyed in reverse, so the scene
    // outlives the world that refers to it.
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

// The record holds whole-number units that Load converts: degrees become radians (90 gives pi/2)
// and scales are percentages (50 gives 0.5). Sizes are taken as they are, the -1 included, and a
// wrap value of 3 reads as true.
TEST(GameObjectModel, RecordGivesPlaceScaleAndNames)
{
    auto r = Head("crate");
    r->posX = 10, r->posY = 20, r->posZ = 30;
    r->rotY = 90;
    r->scaleX = 100, r->scaleY = 200, r->scaleZ = 50;
    r->animPrefix = "Crate_";
    r->baseAnim = "Idle";
    r->flags = GameObject::OBSTRUCT | GameObject::VISIBLE;
    r->sizeWidth = -1, r->sizeDepth = 12;
    r->targetListWraps = 3;
    GameObject o(0, nullptr, nullptr);
    o.Load(std::move(r));
    EXPECT_EQ(o.m_position, GameObject::vec3(10, 20, 30));
    EXPECT_EQ(o.m_initialPosition, o.m_position);
    EXPECT_FLOAT_EQ(o.m_rotation.Y, kPi / 2);
    EXPECT_EQ(o.m_scale, GameObject::vec3(1.0f, 2.0f, 0.5f));
    EXPECT_EQ(o.m_animPrefix, "crate_");
    EXPECT_EQ(o.m_baseAnim, "idle");
    EXPECT_EQ(o.m_sizeWidth, -1);
    EXPECT_EQ(o.m_sizeDepth, 12);
    EXPECT_TRUE(o.m_targetListWraps);
    // Obstruction waits for Initialize.
    EXPECT_FALSE(o.m_flags & GameObject::OBSTRUCT);
    // The bit is not lost while it is held back: the initial flags keep it, and only after
    // Initialize does it show in the current flags as well.
    EXPECT_TRUE(o.m_initialFlags & GameObject::OBSTRUCT);
    o.Initialize();
    EXPECT_TRUE(o.m_flags & GameObject::OBSTRUCT);
    EXPECT_TRUE(o.m_status & GameObject::INITIALIZED);
}

TEST(GameObjectModel, AnimNamesAreLoweredAsTheCLocaleLowersThem)
{
    // Every byte but the terminator, among them those next to the letters and those with the high
    // bit set, which stay as they are.
    std::string every;
    // The counter is an int because a char-sized one could never reach 256 and the loop would not
    // end. Zero is left out as the terminator, which gives 255 bytes.
    for (int b = 1; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    // The expected text comes from the standard function, one byte at a time. The cast to unsigned
    // char is needed where char is signed: a byte such as 0xC9 would otherwise reach tolower as a
    // negative number, for which its behaviour is undefined.
    std::string lowered = every;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The signs @ and [ stand directly before A and after Z, and ` and { do the same for a and z,
    // so a range check that is off by one changes one of them. The byte 0xC9 is a capital letter
    // in some single-byte character sets and must still stay. The t after it also ends the hex
    // escape, as it is no hex digit.
    struct Case {
        std::string prefix, base, prefixLowered, baseLowered;
    } const cases[] = {
        {every, "IDLE@[`{Z", lowered, "idle@[`{z"},
        {"A", "", "a", ""},
        {"\xC9t\xC9", "Walk_\xFF", "\xC9t\xC9", "walk_\xFF"},
    };
    for (Case const& c : cases) {
        auto r = Head("crate");
        r->animPrefix = c.prefix;
        r->baseAnim = c.base;
        GameObject o(0, nullptr, nullptr);
        o.Load(std::move(r));
        EXPECT_EQ(o.m_animPrefix, c.prefixLowered);
        EXPECT_EQ(o.m_baseAnim, c.baseLowered);
    }
}

// The half box starts as 50 times the scale on each axis, and a yaw then widens it to hold the
// turned corners. At 45 degrees both sides become 50 * 0.7071 + 100 * 0.7071 = 106.066; at 90 the
// two swap; at 180 they are back where they began, so the signs of sine and cosine must not reach
// the result. Height does not depend on yaw: a scale of 300 gives 150 up and down.
TEST(GameObjectModel, TurnedBoxHoldsItsCornersAndKeepsItsHeight)
{
    struct Case {
        int yaw;
        float halfX, halfZ;
    };
    // Scale x 1, z 2 (a 50 by 100 half box).
    for (Case c : {Case{0, 50, 100}, Case{90, 100, 50}, Case{45, 106.066f, 106.066f}, Case{180, 50, 100}}) {
        auto r = Head("box");
        r->rotY = c.yaw;
        r->scaleX = 100, r->scaleZ = 200, r->scaleY = 300;
        GameObject o(0, nullptr, nullptr);
        o.Load(std::move(r));
        EXPECT_NEAR(o.m_localBox.MaxEdge.X, c.halfX, 1e-2f) << c.yaw;
        EXPECT_NEAR(o.m_localBox.MinEdge.X, -c.halfX, 1e-2f) << c.yaw;
        EXPECT_NEAR(o.m_localBox.MaxEdge.Z, c.halfZ, 1e-2f) << c.yaw;
        EXPECT_FLOAT_EQ(o.m_localBox.MaxEdge.Y, 150.0f) << c.yaw;
        EXPECT_FLOAT_EQ(o.m_localBox.MinEdge.Y, -150.0f) << c.yaw;
    }
}

// Creating an object with an owner marks the owner as having owned objects, and both Unspawn and
// Respawn pass from the owner to what it owns. Metatype 1515 is the exception to the unspawn.
TEST_F(Objects, UnspawnTakesOwnedObjectsAlongAndRespawnStartsWhereItIs)
{
    GameObject* truck = Add("truck");
    GameObject* crate = Add("crate", 0, truck);
    GameObject* flag = Add("flag", 0, truck);
    flag->m_metatype = 1515;
    EXPECT_TRUE(truck->m_status & GameObject::HAS_OWNED_OBJECTS);
    truck->Unspawn(false);
    EXPECT_TRUE(truck->IsUnspawned());
    EXPECT_TRUE(crate->IsUnspawned());
    EXPECT_FALSE(flag->IsUnspawned()) << "metatype 1515 stays";

    // Without this link the respawn of the truck could not find the crate, which would stay out of
    // play.
    crate->m_owner = truck;  // an unspawn forgets the owner
    truck->m_position = GameObject::vec3(500, 0, 7);
    truck->Respawn();
    EXPECT_FALSE(truck->IsUnspawned());
    EXPECT_FALSE(crate->IsUnspawned());
    EXPECT_EQ(crate->m_position, truck->m_position) << "owned objects come along";
    // Respawn makes the current place the new start, so the later reset goes from (1, 2, 3) to
    // (500, 0, 7) and not to where the truck was loaded.
    EXPECT_EQ(truck->m_initialPosition, GameObject::vec3(500, 0, 7));
    truck->m_position = GameObject::vec3(1, 2, 3);
    truck->ProcessScriptInstruction(207, 0);  // RESET_TO_START
    EXPECT_EQ(truck->m_position, GameObject::vec3(500, 0, 7));
}

// Two objects that own each other form a ring. Passing an unspawn or respawn on to owned objects
// must stop at one already dealt with, or the calls would go round without end.
TEST_F(Objects, OwnersThatOwnEachOtherUnspawnAndRespawnOnce)
{
    GameObject* a = Add("a");
    GameObject* b = Add("b", 0, a);
    a->m_owner = b;
    // The owner link was written straight into the field, so the mark that goes with it is set by
    // hand; an owner given at construction brings the mark along.
    b->m_status |= GameObject::HAS_OWNED_OBJECTS;
    a->Unspawn(false);
    EXPECT_TRUE(a->IsUnspawned());
    EXPECT_TRUE(b->IsUnspawned());
    // The unspawn cleared both owner links, so the ring is closed again before the respawn is
    // tried on it.
    a->m_owner = b;
    b->m_owner = a;
    a->Respawn();
    EXPECT_FALSE(a->IsUnspawned());
    EXPECT_FALSE(b->IsUnspawned());
}

// For the main character Unspawn takes nothing out of play. It only leaves a pending mark, which
// the next Update acts on and clears, so between the two calls he is still spawned with a respawn
// due.
TEST_F(Objects, MainCharacterIsNeverUnspawnedButRespawnsAtItsNextUpdate)
{
    auto r = std::make_unique<Structs::Character>();
    r->type = 8;
    r->name = "hero";
    // It takes both the character type and this parameter to make the main character; the
    // assertion below makes sure the test really runs on one.
    r->params[23] = 1;
    auto* hero = new GameObject(8, nullptr, &world);
    hero->Load(std::move(r));
    manager.Add(hero, false);
    ASSERT_TRUE(hero->IsMainCharacter());
    hero->Unspawn(false);
    EXPECT_FALSE(hero->IsUnspawned());
    EXPECT_TRUE(hero->m_status & GameObject::RESPAWN_PENDING);
    hero->Update(10);
    EXPECT_FALSE(hero->m_status & GameObject::RESPAWN_PENDING);
}

// The keywords move a cursor over the list that the last pattern filled. The cursor may stand one
// past the end, at the index equal to the count, where both "current" and "next" give null.
TEST_F(Objects, TargetKeywordsAndListCursor)
{
    GameObject* self = Add("self");
    GameObject* owner = Add("boss");
    GameObject* a = Add("door_a");
    GameObject* b = Add("door_b");
    GameObject* c = Add("door_c");
    self->m_owner = owner;
    // The keyword follows the owner link and not a name: the object found is called "boss".
    EXPECT_EQ(self->GetTargetByName("owner"), owner);
    EXPECT_EQ(self->GetTargetByName("self"), self);
    EXPECT_EQ(self->GetTargetByName(""), nullptr);

    EXPECT_EQ(self->GetTargetByName("door_*"), a) << "a wildcard fills the list in list order";
    EXPECT_EQ(self->m_targetCount, 3);
    EXPECT_EQ(self->GetTargetByName("next"), b);
    EXPECT_EQ(self->GetTargetByName("next"), c);
    EXPECT_EQ(self->GetTargetByName("next"), nullptr) << "no wrap: stays past the end";
    EXPECT_EQ(self->m_targetIndex, 3);
    EXPECT_EQ(self->GetTargetByName("current"), nullptr);
    // This puts the cursor back on index 0, so the "previous" that follows steps below the start.
    // That step wraps to the last entry even though wrapping is still off, unlike "next", which
    // needs the setting.
    EXPECT_EQ(self->GetTargetByName("first"), a);
    EXPECT_EQ(self->GetTargetByName("previous"), c) << "wraps below the start";
    EXPECT_EQ(self->GetTargetByName("last"), c);
    // The cursor is on the last of three entries, index 2. With wrapping on, "next" goes to index
    // 0 where it gave null before.
    self->m_targetListWraps = true;
    EXPECT_EQ(self->GetTargetByName("next"), a);
    EXPECT_EQ(self->GetTargetByName("0"), nullptr);
    EXPECT_EQ(self->m_targetCount, 0) << "a name starting with 0 empties the list";
}

// The pattern is filled with 0, 1, 2 and so on until a name is not found. With post0, post1 and
// post3 present, the search ends at the missing post2 and the count is 2.
TEST_F(Objects, NumberedPatternKeepsItsCursorWhileItsObjectsStay)
{
    GameObject* self = Add("self");
    GameObject* p0 = Add("post0");
    GameObject* p1 = Add("post1");
    Add("post3");  // not consecutive
    EXPECT_EQ(self->GetTargetByName("post%d"), p0);
    EXPECT_EQ(self->m_targetCount, 2);
    EXPECT_EQ(self->GetTargetByName("next"), p1);
    // Asking for the pattern again compares the objects found with those in the list. As they are
    // the same two, the cursor stays on index 1, so a script can repeat the name without losing
    // its place.
    EXPECT_EQ(self->GetTargetByName("post%d"), p1) << "same objects: the cursor stays";
    // This closes the gap, so the list now runs from post0 to post3 and the cursor starts over.
    // The entries are in number order, not in the order they were added: post2 came after post3
    // and still stands at index 2.
    GameObject* p2 = Add("post2");
    EXPECT_EQ(self->GetTargetByName("post%d"), p0) << "a new member refills the list";
    EXPECT_EQ(self->m_targetCount, 4);
    EXPECT_EQ(self->GetTargetListObject(2), p2);
    // Level data cannot make the pattern read what it did not pass.
    EXPECT_EQ(self->GetTargetByName("post%s"), nullptr);
    // A printf-style pattern needs one argument for each conversion, and reading one that was not
    // passed is undefined. A pattern with more conversions than its one number therefore has to
    // give null before any formatting, as must the long run of percent signs below.
    EXPECT_EQ(self->GetTargetByName("post%d%d%d"), nullptr);
    EXPECT_EQ(self->GetTargetByName(std::string(300, '%').c_str()), nullptr);
}

TEST_F(Objects, InitialTargetAndUserKeyword)
{
    GameObject* lamp = Add("lamp");
    GameObject* self = Add("switch");
    GameObject* player = Add("player");
    self->m_targetName = "lamp";
    // Initialize turns the target's name into a pointer, so the named object must already be in
    // the manager by then.
    self->Initialize();
    EXPECT_EQ(self->m_target, lamp);
    self->m_targetName = "user";
    // The user arrives after Initialize, so SetUser has to look the target up again; otherwise it
    // would still be the lamp.
    self->SetUser(player);
    EXPECT_EQ(self->m_target, player) << "a target named user follows the user";
    // The keyword "initial" stands for the object's own target name. When that name is "initial"
    // too, the lookup would lead back to itself without end, so the answer is null.
    self->m_targetName = "initial";
    EXPECT_EQ(self->GetTargetByName("initial"), nullptr) << "initial naming itself ends";
}

TEST(GameObjectPlace, RelativeSidesDirectionAndSize)
{
    GameObject self(0, nullptr, nullptr);
    GameObject other(0, nullptr, nullptr);
    // Yaw 0 faces +z (the object's direction); +x is on its left.
    struct Case {
        float x, z;
        bool front, right, left, behind;
    };
    // Each point lies on an axis, so exactly one of the four sides answers yes and the other three
    // must say no.
    for (Case c : {Case{0, 100, true, false, false, false}, Case{0, -100, false, false, false, true},
                   Case{100, 0, false, false, true, false}, Case{-100, 0, false, true, false, false}}) {
        other.m_position = GameObject::vec3(c.x, 0, c.z);
        EXPECT_EQ(self.IsObjInFront(other, 0.5f), c.front) << c.x << "," << c.z;
        EXPECT_EQ(self.IsObjRight(other, 0.5f), c.right) << c.x << "," << c.z;
        EXPECT_EQ(self.IsObjLeft(other, 0.5f), c.left) << c.x << "," << c.z;
        EXPECT_EQ(self.IsObjBehind(other, 0.5f), c.behind) << c.x << "," << c.z;
    }
    // SetDirection and GetDirection count yaw from different axes. A direction whose level part
    // points along +z sets the yaw to pi/2, and GetDirection then has no z part, while at yaw 0 it
    // gives +z. Equal parts up and along give the pitch of 45 degrees.
    self.SetDirection(GameObject::vec3(0, 1, 1), 0.0f);
    EXPECT_NEAR(self.m_rotation.Y, kPi / 2, 1e-6f);
    EXPECT_NEAR(self.m_rotation.X, kPi / 4, 1e-6f) << "pitch turned by the yaw";
    EXPECT_NEAR(self.m_rotation.Z, 0.0f, 1e-6f);
    auto r = Head("box");
    r->scaleX = 200, r->scaleY = 100, r->scaleZ = 50;
    GameObject box(0, nullptr, nullptr);
    box.Load(std::move(r));
    // The scale counts twice in this size: 100 * 2 * 2 = 400 across, 100 * 1 * 1 = 100 high and
    // 100 * 0.5 * 0.5 = 25 deep.
    EXPECT_EQ(box.GetSize(), GameObject::vec3(400, 100, 25));
    EXPECT_NEAR(self.GetDirection().Z, 0.0f, 1e-6f);
    self.m_rotation = GameObject::vec3();
    EXPECT_EQ(self.GetDirection(), GameObject::vec3(0, 0, 1)) << "yaw 0 looks along +z";
}

// The start the object was loaded at, the turn it began its frame with and the move of its last
// update are kept apart from where it is now.
TEST_F(Objects, StartLastTurnAndLastMoveAreKept)
{
    auto r = Head("cart");
    r->posX = 10, r->posY = 20, r->posZ = 30;
    r->rotY = 90;
    auto* cart = new GameObject(0, nullptr, &world);
    cart->Load(std::move(r));
    manager.Add(cart, false);
    cart->Initialize();
    EXPECT_EQ(cart->GetInitialPosition(), GameObject::vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(cart->GetInitialRotation().Y, kPi / 2);
    EXPECT_FLOAT_EQ(cart->GetLastRotation().Y, kPi / 2);
    // The first update sets the position that the next one measures from. The test then moves the
    // object by writing its fields, and the second update sees 15 - 10 = 5 and 27 - 30 = -3. The
    // last turn is taken at the start of the update, so it already holds the 1.0 written before
    // the call.
    cart->Update(16);
    cart->m_position = GameObject::vec3(15, 20, 27);
    cart->m_rotation.Y = 1.0f;
    cart->Update(16);
    EXPECT_EQ(cart->GetPositionDelta(), GameObject::vec3(5, 0, -3));
    EXPECT_FLOAT_EQ(cart->GetLastRotation().Y, 1.0f) << "the turn the frame began with";
    EXPECT_EQ(cart->GetInitialPosition(), GameObject::vec3(10, 20, 30)) << "moving keeps the start";
    EXPECT_FLOAT_EQ(cart->GetInitialRotation().Y, kPi / 2);
    cart->Update(16);
    EXPECT_EQ(cart->GetPositionDelta(), GameObject::vec3(0, 0, 0)) << "no move this frame";
}

// Which objects are players: the main character on this device, a remote player's copy on
// others; a human of this device that is no network object is its own master.
TEST(GameObjectIdentity, PlayersAndTheirDevices)
{
    struct Case {
        char const* what;
        int type;
        bool main;
        std::uint32_t flags, initialFlags;
        bool player, master, slave;
    };
    constexpr std::uint32_t kRemote = GameObject::REMOTE_PLAYER, kNet = GameObject::NETWORK_OBJECT;
    // A remote player must be a character with the remote flag and without the network-object flag
    // at its start; the shared soldier marked remote fails on the second, the vehicle on the
    // first. The main mark makes a player of any type tried here, but the master must also be a
    // character, so the main vehicle is a player and no master.
    Case const cases[] = {
        {"plain object", GameObject::kTypeObject, false, 0, 0, false, false, false},
        {"soldier", GameObject::kTypeCharacter, false, 0, 0, false, true, false},
        {"main character", GameObject::kTypeCharacter, true, 0, 0, true, true, false},
        {"remote player", GameObject::kTypeCharacter, false, kRemote, kRemote, true, false, true},
        {"shared soldier", GameObject::kTypeCharacter, false, 0, kNet, false, false, false},
        {"shared soldier marked remote", GameObject::kTypeCharacter, false, kRemote, kNet | kRemote, false, false,
         false},
        {"vehicle of a remote player", GameObject::kTypeVehicle, false, kRemote, kRemote, false, false, false},
        {"main vehicle", GameObject::kTypeVehicle, true, 0, 0, true, false, false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        auto r = std::make_unique<Structs::Character>();
        r->type = k.type;
        r->params[23] = k.main ? 1 : 0;  // character flags
        GameObject o(k.type, nullptr, nullptr);
        o.Load(std::move(r));
        // The flags are written after Load because Load sets them from the record and would
        // overwrite them.
        o.m_flags = k.flags;
        o.m_initialFlags = k.initialFlags;
        EXPECT_EQ(o.IsAPlayerCharacter(), k.player);
        EXPECT_EQ(o.IsNetworkPlayerMasterMP(), k.master);
        EXPECT_EQ(o.IsNetworkPlayerSlaveMP(), k.slave);
        // Only characters answer the sides and keep a match state; only projectiles and
        // weapons answer their kinds.
        EXPECT_FALSE(o.IsAllyCharacter() || o.IsEnemyCharacter());
        EXPECT_EQ(o.GetSyncStateMP(), nullptr);
        EXPECT_FALSE(o.IsRocket() || o.IsGrenade() || o.IsRPG() || o.IsGrenadeLauncher() || o.IsWeaponTurret());
    }
}

TEST(GameObjectTriggers, BitsBelow32OfTheLowByteAreKept)
{
    struct Case {
        int bit;
        std::uint32_t bits;
    };
    // The number is cut to its low byte first, and a result of 32 or more sets nothing. So 257
    // becomes 1 and sets the value 2, 289 becomes 33 and is dropped, and -1 becomes 255 and is
    // dropped. The user and the triggerer are noted even when no bit is set.
    for (Case c : {Case{0, 1u}, Case{31, 0x80000000u}, Case{33, 0u}, Case{289, 0u}, Case{257, 2u}, Case{-1, 0u}}) {
        GameObject o(0, nullptr, nullptr);
        GameObject user(0, nullptr, nullptr);
        o.Trigger(&user, c.bit, &user);
        EXPECT_EQ(o.m_triggers, c.bits) << c.bit;
        EXPECT_EQ(o.m_user, &user);
        EXPECT_EQ(o.m_triggerer, &user);
    }
    GameObject o(0, nullptr, nullptr);
    o.Trigger(nullptr, 3, nullptr);
    o.Trigger(nullptr, 5, nullptr);
    // Reading a bit clears that bit alone, so bit 5 is still there for TriggeredAny, which in turn
    // leaves nothing behind for its second call.
    EXPECT_TRUE(o.Triggered(3));
    EXPECT_FALSE(o.Triggered(3)) << "a bit is seen once";
    EXPECT_TRUE(o.TriggeredAny());
    EXPECT_FALSE(o.TriggeredAny());
}

TEST_F(Objects, FollowerCopiesMovementAndItsShareOfTurning)
{
    struct Case {
        int keepTurnPercent;
        float turned;
    };
    // The percentage is the share of the turn the rider does not take: at 25 a turn of 1.0 gives
    // 0.75. It affects only the rider's own rotation; in all three cases the place is carried
    // round by the full turn.
    for (Case c : {Case{0, 1.0f}, Case{100, 0.0f}, Case{25, 0.75f}}) {
        auto r = std::make_unique<Structs::Character>();
        r->type = 9;
        auto* vehicle = new GameObject(9, nullptr, &world);
        vehicle->Load(std::move(r));
        manager.Add(vehicle, false);
        GameObject* rider = Add("rider");
        rider->m_position = GameObject::vec3(10, 0, 0);
        rider->SetFollowObject(vehicle, c.keepTurnPercent);
        // Followers turn by the difference between the vehicle's rotation and its last one. No
        // Update runs here to store the last one, so the test does it before changing the yaw.
        vehicle->m_lastRotation = vehicle->m_rotation;
        vehicle->m_position = GameObject::vec3(100, 5, 0);
        vehicle->m_rotation.Y = 1.0f;
        world.UpdateFollowers();
        // Carried along and round: its place in the vehicle's space stays.
        EXPECT_NEAR(rider->m_position.X, 100 + 10 * std::cos(1.0f), 1e-3f) << c.keepTurnPercent;
        EXPECT_NEAR(rider->m_position.Y, 5.0f, 1e-3f) << c.keepTurnPercent;
        EXPECT_NEAR(rider->m_position.Z, 10 * std::sin(1.0f), 1e-3f) << c.keepTurnPercent;
        EXPECT_NEAR(rider->m_rotation.Y, c.turned, 1e-6f) << c.keepTurnPercent;
        // Gives the slot back before the next case sets up its own vehicle and rider.
        rider->SetFollowObject(nullptr, 0);
    }
}

// A respawn ends any following, the player's too (off a rail): he starts again on his own feet.
TEST_F(Objects, ARespawnedFollowerStopsFollowing)
{
    GameObject* cart = Add("cart");
    for (bool const main : {false, true}) {
        auto r = std::make_unique<Structs::Character>();
        r->type = GameObject::kTypeCharacter;
        r->name = main ? "player" : "soldier";
        r->params[CharacterField::characterFlags] = main ? 1 : 0;
        auto* rider = new GameObject(GameObject::kTypeCharacter, nullptr, &world);
        rider->Load(std::move(r));
        manager.Add(rider, false);
        // Guards the setup: without it a change in how the flag is read would leave both rounds
        // testing a plain soldier.
        ASSERT_EQ(rider->IsMainCharacter(), main);
        rider->SetFollowObject(cart, 0);
        rider->Respawn();
        EXPECT_EQ(rider->m_followObject, nullptr) << (main ? "the player" : "a soldier");
        EXPECT_EQ(world.GetFollowerCount(), 0) << (main ? "the player" : "a soldier");
    }
}

TEST_F(Objects, FollowerOnATurningPlatformTurnsAroundIt)
{
    GameObject* platform = Add("platform");
    GameObject* rider = Add("rider");
    rider->m_position = GameObject::vec3(100, 0, 0);
    rider->SetFollowObject(platform, 0);
    platform->m_lastRotation = platform->m_rotation;
    // A positive yaw carries +x towards +z, so a quarter turn takes (100, 0, 0) to (0, 0, 100).
    platform->m_rotation.Y = kPi / 2;
    world.UpdateFollowers();
    EXPECT_NEAR(rider->m_position.X, 0.0f, 1e-3f);
    EXPECT_NEAR(rider->m_position.Z, 100.0f, 1e-3f) << "carried round a quarter turn";
    EXPECT_NEAR(rider->m_rotation.Y, kPi / 2, 1e-6f);
    // The platform is still turned by 90 degrees here, so going out to world space and back fails
    // if the two conversions do not turn in opposite ways.
    GameObject::vec3 const p(12, 3, -7);
    GameObject::vec3 const back = platform->GetLocalPosition(platform->GetAbsolutePosition(p));
    EXPECT_NEAR(back.X, p.X, 1e-4f);
    EXPECT_NEAR(back.Y, p.Y, 1e-4f);
    EXPECT_NEAR(back.Z, p.Z, 1e-4f);
}

// A follower out of play is not moved, and its slot goes to the next object that follows when
// all the others are taken; the one that took it is moved.
TEST_F(Objects, AnUnspawnedFollowerStaysAndGivesItsSlotToTheNext)
{
    GameObject* platform = Add("platform");
    std::vector<GameObject*> riders;
    // Slots are filled in order, so rider 5 sits in slot 5, which the check on the late follower
    // relies on.
    for (int i = 0; i < World::kFollowerSlots; ++i) {
        riders.push_back(Add(("rider" + std::to_string(i)).c_str()));
        riders.back()->m_position = GameObject::vec3(10, 0, 0);
        riders.back()->SetFollowObject(platform, 0);
    }
    ASSERT_EQ(world.GetFollowerCount(), World::kFollowerSlots);
    GameObject* const gone = riders[5];
    gone->Unspawn(false);
    ASSERT_TRUE(gone->IsUnspawned());
    platform->m_lastRotation = platform->m_rotation;
    platform->m_position = GameObject::vec3(100, 0, 0);
    world.UpdateFollowers();
    EXPECT_NEAR(gone->m_position.X, 10.0f, 1e-3f) << "an unspawned follower was moved";
    // The neighbours on both sides of the unspawned rider still move, 100 + 10 = 110, so skipping
    // him neither ends the walk nor shifts it.
    EXPECT_NEAR(riders[4]->m_position.X, 110.0f, 1e-3f);
    EXPECT_NEAR(riders[6]->m_position.X, 110.0f, 1e-3f);

    GameObject* late = Add("late");
    late->m_position = GameObject::vec3(20, 0, 0);
    late->SetFollowObject(platform, 0);
    GameObject* const* slots = world.GetFollowers();
    EXPECT_EQ(slots[5], late) << "the unspawned follower's slot was not taken";
    EXPECT_EQ(world.GetFollowerCount(), World::kFollowerSlots);
    // The late rider joined at 20 with the platform at 100, an offset of -80, so a platform at 200
    // puts him at 120.
    platform->m_position = GameObject::vec3(200, 0, 0);
    world.UpdateFollowers();
    EXPECT_NEAR(late->m_position.X, 120.0f, 1e-3f) << "the late follower is not moved";
    EXPECT_NEAR(gone->m_position.X, 10.0f, 1e-3f);

    // With every slot held by an object in play, one more is not taken in.
    GameObject* extra = Add("extra");
    extra->m_position = GameObject::vec3(30, 0, 0);
    extra->SetFollowObject(platform, 0);
    for (GameObject* slot : std::span(world.GetFollowers(), World::kFollowerSlots))
        EXPECT_NE(slot, extra);
    EXPECT_EQ(world.GetFollowerCount(), World::kFollowerSlots);
}

TEST_F(Objects, DeletedFollowedObjectReleasesItsFollowers)
{
    GameObject* rider = Add("rider");
    auto* cart = new GameObject(0, nullptr, &world);
    rider->SetFollowObject(cart, 0);
    // The cart was never given to the manager, so the test deletes it. The update at the end would
    // reach freed memory if a slot still led to it.
    delete cart;
    EXPECT_EQ(rider->m_followObject, nullptr);
    world.UpdateFollowers();
}

// The world counts the slots in use, and objects going away look at the slots only while any
// is: every way a slot is taken or given back keeps that count right, so a follower deleted
// after others came and went never stays behind in a slot.
TEST_F(Objects, FollowerSlotsInUseAreCountedThroughEveryChange)
{
    auto* cart = new GameObject(0, nullptr, &world);
    GameObject* riders[3] = {Add("rider0"), Add("rider1"), Add("rider2")};
    EXPECT_EQ(world.GetFollowerCount(), 0);
    for (GameObject* rider : riders)
        rider->SetFollowObject(cart, 0);
    riders[0]->SetFollowObject(cart, 0);
    EXPECT_EQ(world.GetFollowerCount(), 3) << "following the same object again takes no slot";
    riders[1]->SetFollowObject(nullptr, 0);
    // Removing null, or an object that has already left, must not lower the count a second time;
    // it stays at 2.
    world.RemoveFollower(nullptr);
    world.RemoveFollower(riders[1]);
    EXPECT_EQ(world.GetFollowerCount(), 2);
    // The object leaves the manager's list before it is deleted, or the manager would be left with
    // a pointer to it. From here on riders[0] must not be read.
    manager.Remove(riders[0]);
    delete riders[0];
    EXPECT_EQ(world.GetFollowerCount(), 1) << "a deleted follower gives its slot back";
    riders[1]->SetFollowObject(cart, 0);
    EXPECT_EQ(world.GetFollowerCount(), 2);
    delete cart;
    EXPECT_EQ(world.GetFollowerCount(), 0) << "the followed object going releases its followers";
    EXPECT_EQ(riders[1]->m_followObject, nullptr);
    EXPECT_EQ(riders[2]->m_followObject, nullptr);
    // The count alone would not show a pointer left behind, so the slots themselves are looked at
    // too.
    for (GameObject* slot : std::span(world.GetFollowers(), World::kFollowerSlots))
        EXPECT_EQ(slot, nullptr);
    world.UpdateFollowers();
}

TEST_F(Objects, TimedWarpArrivesExactlyAndZeroIsImmediate)
{
    GameObject* self = Add("self");
    GameObject* spot = Add("spot");
    spot->m_position = GameObject::vec3(100, 0, 0);
    spot->m_rotation.Y = 1.0f;
    self->WarpToObject(spot, 100, true);
    // After 40 of 100 the object is 40 percent of the way, in place and in rotation. The next
    // update brings the sum to 140, past the end, and the place must then equal the target
    // exactly, with no overshoot or rounding. An elapsed time of -1 means that no warp is running.
    self->Update(40);
    EXPECT_NEAR(self->m_position.X, 40.0f, 1e-4f);
    EXPECT_NEAR(self->m_rotation.Y, 0.4f, 1e-4f);
    self->Update(100);
    EXPECT_EQ(self->m_position, spot->m_position);
    EXPECT_EQ(self->m_warpElapsed, -1);
    spot->m_position = GameObject::vec3(0, 0, 9);
    // With a duration of 0 the move happens inside the call, with no update needed.
    self->WarpToObject(spot, 0, false);
    EXPECT_EQ(self->m_position, spot->m_position);
}

TEST_F(Objects, DirtyObjectsAreSynchronisedOnlyWithACamera)
{
    GameObject* a = Add("a");
    GameObject* b = Add("b");
    // Synchronising b by hand leaves only a dirty, which is why the count below is 1 and not 2.
    b->Synchronize3dObject();
    ASSERT_TRUE(a->m_status & GameObject::DIRTY);
    manager.Synchronize3dObjects();
    EXPECT_EQ(manager.SynchronizedCount(), 0);
    EXPECT_TRUE(a->m_status & GameObject::DIRTY);
    scene.SetActiveCamera(true);
    manager.Synchronize3dObjects();
    EXPECT_EQ(manager.SynchronizedCount(), 1);
    EXPECT_FALSE(a->m_status & GameObject::DIRTY);
}

TEST_F(Objects, CheckpointRestartUnspawnsPooledAndDeletesTheRest)
{
    Add("a");
    GameObject* pooled = Add("pooled");
    pooled->m_status |= GameObject::POOLED;
    Add("b");
    // The live count is static and shared by all objects, so the test compares it with its value
    // before the restart. The two unpooled objects are deleted, and no pointer to them is kept.
    int const before = GameObject::LiveCount();
    manager.OnRestartCheckpoint(0);
    EXPECT_EQ(GameObject::LiveCount(), before - 2);
    EXPECT_EQ(manager.Head(), pooled);
    EXPECT_EQ(manager.Tail(), pooled);
    EXPECT_TRUE(pooled->IsUnspawned());
}

TEST_F(Objects, UnspawnedRoomlessObjectLeavesTheUnroomedListAtTheNextUpdate)
{
    GameObject* a = Add("a");
    GameObject* b = Add("b");
    // The flag has to be in the initial flags before initialisation, which is what enters the
    // objects in the unroomed list.
    a->m_initialFlags = b->m_initialFlags = GameObject::ROOMLESS;
    manager.InitializeGameObjects(true);
    EXPECT_EQ(manager.UnroomedObjects(), (std::vector<GameObject*>{a, b}));
    manager.ObjectsDependsOn(a, b);
    EXPECT_EQ(manager.UnroomedObjects(), (std::vector<GameObject*>{b, a})) << "the dependency goes first";
    // Unspawning does not touch the list at once, so until the next update of the manager a walk
    // over it can still meet an unspawned object.
    a->Unspawn(false);
    EXPECT_EQ(manager.UnroomedObjects().size(), 2u);
    world.SetTime(10);
    manager.UpdateGameObjects(10);
    EXPECT_EQ(manager.UnroomedObjects(), (std::vector<GameObject*>{b}));
}

} // namespace
