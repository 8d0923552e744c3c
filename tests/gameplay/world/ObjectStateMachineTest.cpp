// A level object runs its own state machine: the states are read from a generated machine file
// with the object's fields, focus gain sets the state's target and runs its instruction (an
// argument of 0 takes the object's), transitions ask the object's conditions, and a machine that
// leaves unspawns its object.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/World.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace gd = vntools::gamedata;
namespace sm = gd::sm;

// Conditions as they stand in the machine file. A transition is a pair of such a condition and the
// index of the state to go to.
constexpr int kTriggered0 = 46;
constexpr int kStateDone = -1;

using G = GameObject;

// Writes machines to a temporary game data folder and makes objects that load them through the
// file manager, so the whole path from file to running state is exercised.
struct ObjectMachine : ::testing::Test {
    // Writes one machine, starts the file manager again so that it sees the new file, and returns
    // the id found under the name. EXPECT is used because ASSERT cannot be used in a function that
    // returns a value.
    int Write(std::string const& name, std::vector<gd::MachineState> const& states)
    {
        EXPECT_TRUE(folder.WriteGameData({{{"data/sm/" + name + ".sm", name + "_sm"}, gd::StateMachineFile(states)}}));
        EXPECT_TRUE(FileManager::Init());
        return FileManager::s_mgr->_GetId((name + "_sm").c_str());
    }
    // A negative machine id leaves the record's list empty, and the object then has no state
    // machine. Load comes before registration.
    G* Add(char const* name, int machine = -1, int scriptArg = 0)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->animPrefix = name;
        r->scriptArg = scriptArg;
        if (machine >= 0)
            r->stateMachineIds = {machine};
        auto* o = new G(0, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }
    gametest::GameDataFolder folder;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

// Walks through three states. The first waits for trigger 0, the second runs once and goes on when
// done, and the third unspawns the door. The list index, not the state type, is what a transition
// names: {kTriggered0, 1} leads to the state of type 13.
TEST_F(ObjectMachine, FocusGainSetsTargetAndRunsTheInstructionTransitionsAskTheObject)
{
    gd::ObjectStateFields wait;
    wait.anim = "idle";
    wait.instruction = 52;  // ACTIVATE
    gd::ObjectStateFields signal;
    signal.stateTarget = "lamp";
    signal.instruction = 159;  // TRIGGER_TARGET_LIST with the object's argument
    gd::ObjectStateFields done;
    done.instruction = 92;  // UNSPAWN
    int const id = Write("door", {gd::ObjectState(9, {{kTriggered0, 1}}, wait),
                                  gd::ObjectState(13, {{kStateDone, 2}}, signal),
                                  gd::ObjectState(14, {}, done)});
    G* lamp = Add("lamp");
    // The script argument 4 stands in for the zero argument of the second state's instruction, so
    // the lamp should receive trigger bit 1 << 4.
    G* door = Add("door", id, 4);
    ASSERT_NE(door->GetStateMachine(), nullptr) << StateAutomat::LastError();
    door->Update(10);
    EXPECT_TRUE(door->m_flags & G::ACTIVE) << "state 0 ran its instruction at focus gain";
    ASSERT_NE(door->GetCurrentState(), nullptr);
    EXPECT_EQ(door->GetCurrentState()->Data().anim, "idle");
    door->Update(10);
    EXPECT_EQ(door->GetStateMachine()->GetCurrentStateType(), 9) << "waits for its trigger";
    // Sets off the first state's transition. Two updates follow before the lamp is checked, which
    // leaves time for both the change of state and the new state's instruction.
    door->Trigger(lamp, 0, lamp);
    door->Update(10);
    door->Update(10);
    EXPECT_EQ(door->m_target, lamp);
    EXPECT_EQ(lamp->m_triggers, 1u << 4) << "argument 0 takes the object's script argument";
    door->Update(10);
    door->Update(10);
    EXPECT_TRUE(door->IsUnspawned());
}

// The number of extra animations depends on the state type: three for 15, five for 14, one for 20
// and none for 18. A reader that took the wrong number would lose its place and misread the states
// after it.
TEST_F(ObjectMachine, KindsReadTheirExtraAnimationsAndUnknownKindsRefuseTheMachine)
{
    gd::ObjectStateFields move;
    move.extraAnims = {"back", "left", "right"};
    move.blendMixes = 1;
    gd::ObjectStateFields idle;
    idle.extraAnims = {"calm", "crouch_alt", "alt", "calm_stop", "stop"};
    gd::ObjectStateFields weapon;
    weapon.extraAnims = {"fire"};
    int const id = Write("kinds", {gd::ObjectState(15, {}, move), gd::ObjectState(14, {}, idle),
                                   gd::ObjectState(20, {}, weapon), gd::ObjectState(18, {}, {})});
    G* o = Add("kinds", id);
    ASSERT_NE(o->GetStateMachine(), nullptr);
    auto state = [o](int i) {
        // The cast relies on an object's machine being made of GameObjectState entries.
        return static_cast<GameObjectState*>(o->GetStateMachine()->GetState(i))->Data();
    };
    EXPECT_EQ(state(0).extraAnims, (std::vector<std::string>{"back", "left", "right"}));
    EXPECT_EQ(state(0).blendMixes, 1);
    EXPECT_EQ(state(1).extraAnims.size(), 5u);
    EXPECT_EQ(state(2).extraAnims, (std::vector<std::string>{"fire"}));
    EXPECT_TRUE(state(3).extraAnims.empty());

    // The first state is valid and the second has an unknown type. One bad state is enough to
    // refuse the whole machine.
    int const bad = Write("bad", {gd::ObjectState(9, {}, {}), {40, -1, "", {}}});
    G* refused = Add("refused", bad);
    EXPECT_EQ(refused->GetStateMachine(), nullptr);
    refused->Update(10);
    EXPECT_FALSE(refused->IsUnspawned()) << "an object without a machine stays in play";
}

// Cuts a valid file at each length from 4 bytes to one short of the end. The record has strings, a
// transition and extra animations, so the cuts fall inside each of these.
TEST_F(ObjectMachine, TruncatedStateRecordsAreRefusedAtEveryLength)
{
    gd::ObjectStateFields f;
    f.anim = "walk";
    f.stateTarget = "somewhere";
    f.extraAnims = {"b", "c", "d"};
    std::string const bytes = gd::StateMachineFile({gd::ObjectState(13, {{27, 0}}, f)});
    G owner(0, nullptr, nullptr);
    for (std::size_t n = 4; n < bytes.size(); ++n) {
        std::string cut = bytes.substr(0, n);
        // The stream reads from the string's own storage, so the string is declared before it and
        // outlives it.
        BufferStream buffer(1, static_cast<int>(cut.size()), cut.data());
        DataStream stream(buffer, DataStream::kLittleEndian);
        // Each cut is given an id of its own, from 1004 upwards, and the whole file gets 999.
        StateAutomat::Data data(stream, owner, 1000 + static_cast<int>(n));
        EXPECT_FALSE(data.Valid()) << n;
    }
    // The uncut bytes must be accepted, which shows that the refusals above come from the missing
    // bytes and not from the content.
    std::string whole = bytes;
    BufferStream buffer(1, static_cast<int>(whole.size()), whole.data());
    DataStream stream(buffer, DataStream::kLittleEndian);
    StateAutomat::Data data(stream, owner, 999);
    EXPECT_TRUE(data.Valid());
}

} // namespace
