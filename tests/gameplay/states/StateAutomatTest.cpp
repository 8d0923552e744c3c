/*
 * Exercises state machines from their file format up to their run-time behaviour. Apart from one
 * case that reads records straight from memory, machines are described as lists of states, written
 * as resources, loaded by id and stepped by hand, while an owner records what it is asked. A
 * transition is an expression in prefix order followed by the index of its target state, where -1
 * ends the machine. The order of calls matters: files are written, the file manager is started,
 * and only then is a machine loaded, entered and updated.
 */
#include "StateMachine/StateAutomat.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include "gameplay/data/GameDataFolder.h"
#include "support/AllocationCounter.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;
namespace sm = gd::sm;
using Machine = std::vector<gd::MachineState>;

// Counts what the machine asks of its owner; leaves are answered from a table (0 otherwise).
class Owner : public StateAutomat::Interface {
public:
    // Adds its FreeData() calls to the owner's counter, held by reference, so the owner has to
    // outlive the states. The fixture sees to that: owner is its member, while the machines are
    // locals of the cases.
    class CountedState : public StateAutomat::State {
    public:
        CountedState(Structs::SA_State const& record, int& freed) : State(record), m_freed(freed) {}
        void FreeData() override
        {
            ++m_freed;
            State::FreeData();
        }
        int& m_freed;
    };

    StateAutomat::State* SA_CreateState(StateAutomat&, Structs::SA_State const& record) override
    {
        if (record.type == kUnknownType)
            return nullptr;
        ++created;
        return new CountedState(record, freed);
    }
    void SA_RecycleState(StateAutomat&, StateAutomat::State&) override { ++recycled; }
    // Conditions are kept in the order asked and with repeats, which is how a case sees what the
    // evaluation skipped.
    int SA_CheckCondition(StateAutomat::State const&, int condition) override
    {
        asked.push_back(condition);
        auto const it = leaves.find(condition);
        return it == leaves.end() ? 0 : it->second;
    }
    // The trace reads in sequence: "+1u1-1+2" is type 1 gaining focus, being updated and losing
    // focus, then type 2 gaining it. The number is the record's type, not the state's index.
    void SA_OnFocusGain(StateAutomat::State& state) override { trace += "+" + std::to_string(state.m_record->type); }
    void SA_OnUpdate(StateAutomat::State& state, int) override { trace += "u" + std::to_string(state.m_record->type); }
    void SA_OnFocusLost(StateAutomat::State& state) override { trace += "-" + std::to_string(state.m_record->type); }

    static constexpr int kUnknownType = 99;
    int created = 0;
    int recycled = 0;
    int freed = 0;
    std::vector<int> asked;
    std::map<int, int> leaves;
    std::string trace;
};

// Exposes the expression evaluation.
class Probe : public StateAutomat {
public:
    using StateAutomat::StateAutomat;
    int Evaluate(std::vector<int> tokens)
    {
        int* cursor = tokens.data();
        return CheckConditions(*GetState(0), cursor, true);
    }
};

class StateAutomatTest : public ::testing::Test {
protected:
    // The frame id is static and would carry over from case to case. A fixed start of 100 prevents
    // that and lies away from the -1 that the case on immediate transitions sets for itself.
    void SetUp() override { StateAutomat::s_frameId = 100; }

    // Writes the machines as "data/sm/<name>.sm" and answers their ids by name.
    std::map<std::string, int> Write(std::vector<std::pair<std::string, std::string>> const& files)
    {
        std::vector<gd::File> data;
        for (auto const& [name, bytes] : files)
            data.push_back({{"data/sm/" + name + ".sm", name + "_sm"}, bytes});
        EXPECT_TRUE(folder.WriteGameData(data));
        EXPECT_TRUE(FileManager::Init());
        std::map<std::string, int> ids;
        for (auto const& [name, bytes] : files)
            ids[name] = FileManager::s_mgr->_GetId((name + "_sm").c_str());
        return ids;
    }
    int WriteOne(Machine const& machine) { return Write({{"m", gd::StateMachineFile(machine)}})["m"]; }

    gametest::GameDataFolder folder;
    Owner owner;
};

TEST_F(StateAutomatTest, TimedTransitionIsRequestedInOneUpdateAndCarriedOutAtTheNext)
{
    int const id = WriteOne({{1, -1, "wait", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(500), 1}}}, {2, -1, "", {}}});
    StateAutomat machine(owner, nullptr);
    ASSERT_TRUE(machine.Load(id));
    machine.Enter();
    EXPECT_EQ(machine.GetCurrentStateType(), 1);
    // The condition is tested before the update's own step is added. These five updates test 0 to
    // 400; the sixth tests 500 and asks for the transition while the time goes on to 600, and the
    // seventh carries it out.
    for (int i = 1; i <= 5; ++i) {
        machine.Update(100);
        EXPECT_EQ(machine.GetNextState(), machine.GetState(0)) << "update " << i << ": the target last taken";
    }
    machine.Update(100);
    EXPECT_EQ(machine.GetCurrentStateType(), 1);
    EXPECT_EQ(machine.GetNextState(), machine.GetState(1));
    EXPECT_EQ(machine.GetCurrentStateTime(), 600);
    machine.Update(100);
    EXPECT_EQ(machine.GetCurrentStateType(), 2);
    EXPECT_EQ(machine.GetCurrentStateTime(), 100) << "the update's own step counts once it is done";
    EXPECT_EQ(owner.trace, "+1u1u1u1u1u1u1u1-1+2u2");
}

TEST_F(StateAutomatTest, AnEndedSubMachineLetsItsParentStateGoInTheSameUpdate)
{
    // A state names its sub-machine by resource id, which is known only once the table exists. So
    // empty files are written first to learn the ids, then the real ones under the same names,
    // which keeps the ids as they were.
    auto ids = Write({{"sub", ""}, {"top", ""}});
    int const sub = ids["sub"];
    ids = Write({{"sub", gd::StateMachineFile({{5, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(200), -1}}}})},
                 {"top", gd::StateMachineFile({{1, sub, "", {{sm::SubEnded, 1}}}, {2, -1, "", {}}})}});
    ASSERT_EQ(ids["sub"], sub);
    StateAutomat machine(owner, nullptr);
    ASSERT_TRUE(machine.Load(ids["top"]));
    machine.Enter();
    EXPECT_EQ(owner.trace, "+1+5u5u5") << "entered, then updated by its parent's first update";
    owner.trace.clear();
    StateAutomat* child = machine.FindSubAutomat(sub);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(machine.GetCurrentStateType(), 5) << "the innermost state";
    // The times tested are 0, 100 and 200, so the third update asks for -1, yet the sub-machine
    // stays entered until the fourth. There it ends, SubEnded becomes true and the parent leaves
    // type 1 at once.
    machine.Update(100);
    machine.Update(100);
    machine.Update(100);  // the sub-machine asks to leave
    EXPECT_EQ(owner.trace, "u5u5u5");
    EXPECT_TRUE(child->IsEntered());
    EXPECT_EQ(machine.GetCurrentStateType(), 5);
    machine.Update(100);
    EXPECT_FALSE(child->IsEntered());
    EXPECT_EQ(child->GetCurrentStateType(), -1);
    EXPECT_EQ(machine.GetCurrentStateType(), 2);
    EXPECT_EQ(owner.trace, "u5u5u5-5-1+2u2") << "no update of its own for a state with a sub-machine";
}

TEST_F(StateAutomatTest, TheFinishedLeafOfAStateWithASubMachineIsAnsweredByTheMachine)
{
    auto ids = Write({{"sub", ""}, {"top", ""}});
    ids = Write({{"sub", gd::StateMachineFile({{5, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(100), 1}}},
                                               {6, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(100), -1}}}})},
                 {"top", gd::StateMachineFile({{1, ids["sub"], "", {{-1, 1}}}, {2, -1, "", {{-1, 0}}}})}});
    StateAutomat machine(owner, nullptr);
    ASSERT_TRUE(machine.Load(ids["top"]));
    machine.Enter();
    EXPECT_EQ(machine.GetCurrentStateTime(), 0);
    // With steps of 60 the sub-machine's first state tests 0, 60 and 120, so it asks on the third
    // update and changes on the fourth. Type 6 then stands at 60, tests 60 and 120 in the next
    // two, and the update after those ends the sub-machine.
    machine.Update(60);
    machine.Update(60);
    EXPECT_EQ(machine.GetCurrentStateTime(), 120) << "the sub-machine's state time";
    machine.Update(60);
    machine.Update(60);
    EXPECT_EQ(machine.GetCurrentStateType(), 6);
    EXPECT_EQ(machine.GetCurrentStateTime(), 60);
    machine.Update(60);
    machine.Update(60);
    EXPECT_EQ(machine.GetCurrentStateType(), 6);
    EXPECT_TRUE(owner.asked.empty()) << "the finished leaf is the sub-machine's end";
    machine.Update(60);
    EXPECT_EQ(machine.GetCurrentStateType(), 2);
    EXPECT_EQ(owner.asked, std::vector<int>{-1}) << "without a sub-machine the owner answers it";
}

TEST_F(StateAutomatTest, ExpressionsEvaluateAndSkipTheOwnerWhereTheResultIsKnown)
{
    int const id = WriteOne({{0, -1, "", {}}});
    Probe probe(owner, nullptr);
    ASSERT_TRUE(probe.Load(id));
    // Leaf -7 answers 5, so that comparisons are seen to work on a value and not just on truth;
    // 300 is true and 301 false.
    owner.leaves = {{300, 1}, {301, 0}, {-7, 5}};
    struct Case {
        std::vector<int> tokens;
        int result;
        std::vector<int> asked;
    };
    // Each row gives the tokens, the result and the leaves the owner is asked. And and Or stop
    // once their first operand decides, while Xor needs both. In And 301, Or 300, Not 300 the leaf
    // 301 gives 0, so the rest is passed over and only 301 is asked. The random rows compare with
    // 100 and 1000, which lie above any draw, so they hold whatever is drawn. SubEnded is 1 for a
    // state that has no sub-machine.
    std::vector<Case> const cases = {
        {{sm::Literal(0)}, 0, {}},
        {{sm::Literal(1)}, 1, {}},
        {{sm::Never}, 0, {}},
        {{sm::Not, 301}, 1, {301}},
        {{sm::And, 301, 300}, 0, {301}},
        {{sm::And, 300, 300}, 1, {300, 300}},
        {{sm::Or, 300, 301}, 1, {300}},
        {{sm::Or, 301, 300}, 1, {301, 300}},
        {{sm::Xor, 300, 300}, 0, {300, 300}},
        {{sm::Xor, 300, 301}, 1, {300, 301}},
        {{sm::Less, -7, sm::Literal(6)}, 1, {-7}},
        {{sm::LessEqual, -7, sm::Literal(5)}, 1, {-7}},
        {{sm::Greater, -7, sm::Literal(5)}, 0, {-7}},
        {{sm::GreaterEqual, -7, sm::Literal(5)}, 1, {-7}},
        {{sm::Equal, -7, sm::Literal(5)}, 1, {-7}},
        {{sm::NotEqual, -7, sm::Literal(5)}, 0, {-7}},
        {{sm::And, 301, sm::Or, 300, sm::Not, 300}, 0, {301}},
        {{sm::SubEnded}, 1, {}},
        {{sm::Less, sm::Random100, sm::Literal(100)}, 1, {}},
        {{sm::Less, sm::Random1000, sm::Literal(1000)}, 1, {}},
        {{-1}, 0, {-1}},
        {{391}, 0, {391}},
    };
    for (Case const& c : cases) {
        owner.asked.clear();
        EXPECT_EQ(probe.Evaluate(c.tokens), c.result) << "case starting " << c.tokens[0] << " size " << c.tokens.size();
        EXPECT_EQ(owner.asked, c.asked) << "case starting " << c.tokens[0] << " size " << c.tokens.size();
    }
}

TEST_F(StateAutomatTest, MachinesShareRecordsAndStatesAndTheLastFreesThemOnce)
{
    int const id = WriteOne({{1, -1, "", {{sm::Literal(1), 1}}}, {2, -1, "", {}}, {3, -1, "", {}}});
    {
        auto a = std::make_unique<StateAutomat>(owner, nullptr);
        auto b = std::make_unique<StateAutomat>(owner, nullptr);
        auto c = std::make_unique<StateAutomat>(owner, nullptr);
        // States are shared between machines loaded with the same id and name: b takes the three
        // that a made, which count as recycled, while "dog" gets three of its own over the same
        // records.
        ASSERT_TRUE(a->Load(&id, 1, "guard"));
        ASSERT_TRUE(b->Load(&id, 1, "guard"));
        EXPECT_EQ(owner.created, 3);
        EXPECT_EQ(owner.recycled, 3);
        EXPECT_EQ(a->GetState(1), b->GetState(1));
        ASSERT_TRUE(c->Load(&id, 1, "dog"));
        EXPECT_EQ(owner.created, 6);
        EXPECT_NE(a->GetState(1), c->GetState(1));
        EXPECT_EQ(a->GetState(1)->m_record, c->GetState(1)->m_record) << "records are read once";
        a.reset();
        c.reset();
        EXPECT_EQ(owner.freed, 0);
        b->Enter();
        EXPECT_EQ(b->GetCurrentStateType(), 2) << "what the others left still works";
    }
    // Six states stood over three records, yet FreeData() ran three times in all, and not before
    // the last machine went.
    EXPECT_EQ(owner.freed, 3);
}

TEST_F(StateAutomatTest, ChainedSubMachinesFollowTheIdList)
{
    auto ids = Write({{"a", gd::StateMachineFile({{1, -2, "", {}}})}, {"b", gd::StateMachineFile({{2, -2, "", {}}})},
                      {"c", gd::StateMachineFile({{3, -2, "", {}}})}});
    StateAutomat alone(owner, nullptr);
    ASSERT_TRUE(alone.Load(ids["a"]));
    EXPECT_EQ(alone.LoadSubAutomat(-2), nullptr) << "one id: no chained sub-machine";
    alone.Enter();
    EXPECT_EQ(alone.GetCurrentStateType(), 1);

    // Each -2 stands for the next id in the list, so the state of a holds b and that of b holds c,
    // which makes 3 the innermost type. No id follows c, so its state runs without a sub-machine,
    // like the one loaded alone above.
    int const list[] = {ids["a"], ids["b"], ids["c"]};
    StateAutomat chained(owner, nullptr);
    ASSERT_TRUE(chained.Load(list, 3, nullptr));
    StateAutomat* second = chained.FindSubAutomat(-3);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->FindSubAutomat(-2), nullptr);
    chained.Enter();
    EXPECT_EQ(chained.GetCurrentStateType(), 3);
    chained.Exit();
    EXPECT_FALSE(chained.IsEntered());
    EXPECT_FALSE(second->IsEntered()) << "leaving the root leaves every sub-machine";
}

TEST_F(StateAutomatTest, ChainedReferencesRestartResumeOrRestartTheParent)
{
    // The parent leaves state 0 on leaf 300 and comes back on 301; the sub-machine moves from
    // type 5 to type 6 after 100 ms.
    auto top = [](int reference) {
        return gd::StateMachineFile({{1, reference, "", {{300, 1}}}, {2, -1, "", {{301, 0}}}});
    };
    auto ids = Write({{"sub", gd::StateMachineFile({{5, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(100), 1}}},
                                                    {6, -1, "", {}}})},
                      {"top2", top(-2)}, {"top3", top(-3)}, {"top4", top(-4)}});
    // When the parent comes back to state 0, the sub-machine starts over at type 5 under -2 and
    // -4, while under -3 it goes on with the type 6 it was left in.
    struct Case {
        char const* top;
        int afterReturn;  // the innermost type once the parent is back in state 0
        int afterResume;  // the same after Resume() of the parent
        char const* resumeTrace;
    };
    // Resuming the parent resumes the sub-machine, except under -4 where the parent starts over.
    for (Case const& c : {Case{"top2", 5, 6, "+6"}, Case{"top3", 6, 6, "+6"}, Case{"top4", 5, 5, "-6+1+5u5u5"}}) {
        owner.leaves.clear();
        int const list[] = {ids[c.top], ids["sub"]};
        StateAutomat machine(owner, nullptr);
        ASSERT_TRUE(machine.Load(list, 2, nullptr)) << c.top;
        machine.Enter();
        for (int i = 0; i < 3; ++i)
            machine.Update(100);
        ASSERT_EQ(machine.GetCurrentStateType(), 6) << c.top;
        owner.leaves[300] = 1;
        machine.Update(100);
        machine.Update(100);
        ASSERT_EQ(machine.GetCurrentStateType(), 2) << c.top;
        // Replaces the whole table, so 300 is false again and the parent, once back in state 0,
        // stays there.
        owner.leaves = {{301, 1}};
        machine.Update(100);
        machine.Update(100);
        EXPECT_EQ(machine.GetCurrentStateType(), c.afterReturn) << c.top;
        for (int i = 0; i < 3; ++i)
            machine.Update(100);
        ASSERT_EQ(machine.GetCurrentStateType(), 6) << c.top;
        owner.leaves.clear();
        owner.trace.clear();
        // For top4 the trace shows type 6 left and then the calls of a first Enter(), +1+5u5u5.
        // The other two give type 6 its focus back and do nothing else.
        machine.Resume();
        EXPECT_EQ(owner.trace, c.resumeTrace) << c.top;
        EXPECT_EQ(machine.GetCurrentStateType(), c.afterResume) << c.top;
    }
}

TEST_F(StateAutomatTest, EndOfAnimationLeavesAreFoundWithoutWalkingPastAnAnswer)
{
    int const id = WriteOne({{0, -1, "", {}}});
    StateAutomat machine(owner, nullptr);
    ASSERT_TRUE(machine.Load(id));
    StateAutomat::State& state = *machine.GetState(0);
    struct Case {
        std::vector<int> tokens;
        bool found;
        // How many tokens the search has passed when it stops. An answer ends it at once, so And,
        // 20, 300 stops after two of three, while the Less row holds no such leaf and is walked to
        // its end at three.
        std::size_t walked;
    };
    std::vector<Case> const cases = {
        {{20}, true, 1},
        {{25}, true, 1},
        {{-1}, true, 1},
        {{21}, false, 1},
        {{sm::Not, 20}, true, 2},
        {{sm::And, 20, 300}, true, 2},
        {{sm::Or, 300, sm::Not, 25}, true, 4},
        {{sm::Less, sm::TimeMs, sm::Literal(3)}, false, 3},
    };
    for (Case const& c : cases) {
        int* cursor = const_cast<int*>(c.tokens.data());
        EXPECT_EQ(StateAutomat::HasEndOfAnimConditions(state, cursor), c.found) << c.tokens[0] << " " << c.tokens.size();
        EXPECT_EQ(static_cast<std::size_t>(cursor - c.tokens.data()), c.walked) << c.tokens[0] << " " << c.tokens.size();
    }
}

TEST_F(StateAutomatTest, ImmediateTransitionsStopAtAStateEnteredTwiceInAFrame)
{
    // Each condition is always true and the three states form a ring, so without the stop a single
    // update would never end.
    int const id = WriteOne({{0, -1, "", {{sm::Literal(1), 1}}}, {1, -1, "", {{sm::Literal(1), 2}}},
                             {2, -1, "", {{sm::Literal(1), 0}}}});
    StateAutomat machine(owner, nullptr);
    ASSERT_TRUE(machine.Load(id));
    StateAutomat::s_frameId = -1;
    machine.Enter();
    EXPECT_EQ(owner.trace, "+0u0") << "before any frame the first state counts as entered in it";
    owner.trace.clear();
    machine.Update(16);
    // State 0 was entered in the frame before; state 1 is the first met twice in this one.
    EXPECT_EQ(owner.trace, "-0+1u1-1+2u2-2+0u0-0+1u1");
    EXPECT_EQ(machine.GetCurrentStateType(), 1);
    EXPECT_EQ(machine.GetNextState(), machine.GetState(2)) << "the repeat waits for the next update";
    owner.trace.clear();
    machine.Update(16);
    EXPECT_EQ(owner.trace, "-1+2u2-2+0u0-0+1u1-1+2u2");
}

TEST_F(StateAutomatTest, UpdatingManyMachinesAllocatesNothing)
{
    // A guard that patrols, looks around in a sub-machine and rests on a random draw.
    auto ids = Write({{"look", ""}, {"guard", ""}});
    // Targets are indexes, so patrol's 1 leads to look and its 2 to rest. At 33 a step the draws
    // begin at 231 and rest falls due at 429, so only a small share of the guards misses each draw
    // and rests; a thousand machines make that share show up.
    ids = Write({{"look", gd::StateMachineFile({{10, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(300), 1}}},
                                                {11, -1, "", {{sm::GreaterEqual, sm::TimeSeconds, sm::Literal(1), -1}}}})},
                 {"guard", gd::StateMachineFile(
                               {{1, -1, "patrol", {{sm::And, sm::GreaterEqual, sm::TimeMs, sm::Literal(200), sm::Less, sm::Random100, sm::Literal(50), 1},
                                                   {sm::GreaterEqual, sm::TimeMs, sm::Literal(400), 2}}},
                                {2, ids["look"], "look", {{sm::SubEnded, 0}}},
                                {3, -1, "rest", {{sm::Or, 300, sm::GreaterEqual, sm::TimeMs, sm::Literal(250), 0}}}})}});
    std::vector<std::unique_ptr<StateAutomat>> machines;
    for (int i = 0; i < 1000; ++i) {
        machines.push_back(std::make_unique<StateAutomat>(owner, nullptr));
        ASSERT_TRUE(machines.back()->Load(&ids["guard"], 1, "guard"));
        machines.back()->Enter();
    }
    // The owner's own logs would allocate as they grow, and the counter would lay that on the
    // machines. Room is reserved ahead, and clear() after each frame leaves the capacity in place.
    owner.trace.reserve(1u << 16);
    owner.asked.reserve(1u << 16);
    std::map<int, int> seen;
    int allocations = 0;
    for (int frame = 0; frame < 200; ++frame) {
        {
            vntest::AllocationCounter counter;
            for (auto& machine : machines)
                machine->Update(33);
            allocations += counter.Count();
        }
        for (auto& machine : machines)
            ++seen[machine->GetCurrentStateType()];
        owner.trace.clear();
        owner.asked.clear();
    }
    EXPECT_EQ(allocations, 0);
    for (int type : {1, 3, 10, 11})  // while looking, the innermost state is the sub-machine's
        EXPECT_GT(seen[type], 0) << "type " << type << " never current";
}

TEST_F(StateAutomatTest, MachinesThatContainThemselvesAreRefused)
{
    // Ids of a resource table are sorted by name: write twice, the second time with the ids known.
    auto ids = Write({{"a", ""}, {"b", ""}, {"self", ""}});
    // Here a and b hold each other and self holds itself. The first state of b is plain, so the
    // search has to look beyond a machine's first state to find the loop.
    ids = Write({{"a", gd::StateMachineFile({{1, ids["b"], "", {}}})},
                 {"b", gd::StateMachineFile({{2, -1, "", {}}, {3, ids["a"], "", {}}})},
                 {"self", gd::StateMachineFile({{4, ids["self"], "", {}}})}});
    for (char const* name : {"a", "b", "self"}) {
        StateAutomat machine(owner, nullptr);
        EXPECT_FALSE(machine.Load(ids[name])) << name;
        EXPECT_NE(StateAutomat::LastError().find("contains itself"), std::string::npos) << name;
        machine.Enter();
        EXPECT_FALSE(machine.IsEntered());
        machine.Update(16);
    }
}

TEST_F(StateAutomatTest, DamagedFilesGiveNoMachine)
{
    std::string const good = gd::StateMachineFile(
        {{1, -1, "first", {{sm::And, sm::TimeMs, sm::Not, 300, 1}, {sm::Never, -1}}}, {2, -1, "", {{sm::Never, 0}}}});
    auto bytes = [](std::vector<std::int32_t> const& ints) {
        std::string out;
        for (auto v : ints)
            for (int s = 0; s < 32; s += 8)
                out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> s) & 0xFF));
        return out;
    };
    std::vector<int> deep(100, sm::Not);
    deep.push_back(sm::Literal(1));
    deep.push_back(0);
    // The files made from plain ints hold the state count, then type, sub-machine reference, name
    // length, number of transitions, transition length and tokens. 0x40000000 items of four bytes
    // make 2 to the 32nd, which is zero in 32-bit arithmetic, so a check on that product alone
    // would let them through. Among the others, target 1 lies past the end of a machine with one
    // state, and -2 lies below the -1 that ends a machine.
    std::vector<std::pair<std::string, std::string>> files = {
        {"targetpast", gd::StateMachineFile({{1, -1, "", {{sm::Literal(1), 1}}}})},
        {"targetneg", gd::StateMachineFile({{1, -1, "", {{sm::Literal(1), -2}}}})},
        {"onetoken", gd::StateMachineFile({{1, -1, "", {{0}}}})},
        {"shortexpr", gd::StateMachineFile({{1, -1, "", {{sm::And, sm::TimeMs, 0}}}})},
        {"deep", gd::StateMachineFile({{1, -1, "", {deep}}})},
        {"badref", gd::StateMachineFile({{1, -9, "", {}}})},
        {"nostates", bytes({0})},
        {"hugecount", bytes({0x7fffffff, 1, -1, 0, 0})},
        {"hugetransitions", bytes({1, 1, -1, 0, 0x40000000})},
        {"hugelength", bytes({1, 1, -1, 0, 1, 0x40000000, 392})},
        {"hugename", bytes({1, 1, -1, 0x7fffffff})},
    };
    // Cuts the good file at every third byte, beginning with an empty one. As the ints take four
    // bytes, the cuts fall inside them as well as between them.
    for (std::size_t cut = 0; cut < good.size(); cut += 3)
        files.push_back({"cut" + std::to_string(cut), good.substr(0, cut)});
    files.push_back({"good", good});
    auto const ids = Write(files);
    for (auto const& [name, content] : files) {
        StateAutomat machine(owner, nullptr);
        bool const loaded = machine.Load(ids.at(name));
        EXPECT_EQ(loaded, name == "good") << name << ": " << StateAutomat::LastError();
        machine.Enter();
        EXPECT_EQ(machine.IsEntered(), loaded) << name;
    }
    // Only the good file, with its two states, reached the owner, so a file has to be checked as a
    // whole before its first state is built.
    EXPECT_EQ(owner.created, 2) << "a refused file makes no states";
}

TEST(StateAutomatData, ChangedBytesNeverGiveRecordsThatReadOutside)
{
    namespace sm = vntools::gamedata::sm;
    std::string const good = vntools::gamedata::StateMachineFile(
        {{1, -1, "patrol", {{sm::And, sm::GreaterEqual, sm::TimeMs, sm::Literal(200), sm::Not, 300, 1}, {sm::Never, -1}}},
         {2, -2, "look", {{sm::Or, -1, sm::Xor, 20, 25, 0}}}});
    struct : StateAutomat::Interface {} owner;
    // A fixed seed, so that a failing round can be run again.
    std::mt19937 random(11);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        // round % 4 gives one to four changes. Every third round puts in random bytes and the
        // others flip single bits; every fifth round also cuts the file to a shorter length,
        // possibly zero.
        for (int k = 0; k < 1 + round % 4; ++k) {
            std::size_t const at = random() % bytes.size();
            bytes[at] = static_cast<char>(round % 3 == 0 ? random() : bytes[at] ^ (1 << (random() % 8)));
        }
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream stream(buffer, DataStream::kLittleEndian);
        StateAutomat::Data records(stream, owner, round);
        if (!records.Valid())
            continue;
        ++accepted;
        for (int i = 0; i < records.m_stateCount; ++i) {
            Structs::SA_State const& record = *records.m_records[i];
            StateAutomat::State state(record);
            for (int t = 0; t < record.transitionCount; ++t) {
                int const length = record.transitionLengths[t];
                ASSERT_GE(length, 2);
                int const target = record.transitions[t][length - 1];
                ASSERT_TRUE(target >= -1 && target < records.m_stateCount);
                int* cursor = record.transitions[t];
                StateAutomat::HasEndOfAnimConditions(state, cursor);
                // The walk may come up to the target but not past it: in a transition of length 2
                // the cursor ends at most one int from the start.
                ASSERT_LE(cursor, record.transitions[t] + length - 1);
            }
        }
    }
    // Without this the case would also pass if each changed file were refused and the checks above
    // never ran.
    EXPECT_GT(accepted, 0) << "some changes (names, literals) leave a sound file";
}

TEST_F(StateAutomatTest, AStateItsOwnerCannotBuildGivesNoMachine)
{
    int const id = WriteOne({{1, -1, "", {{sm::Literal(1), 1}}}, {Owner::kUnknownType, -1, "", {}}});
    // Loaded twice because records are shared between machines: what the first attempt read must
    // not let the second succeed. The unknown type is in the second state, so the failure comes
    // after the owner could already build the first.
    for (int i = 0; i < 2; ++i) {
        StateAutomat machine(owner, nullptr);
        EXPECT_FALSE(machine.Load(id)) << "load " << i;
        EXPECT_NE(StateAutomat::LastError().find("type 99"), std::string::npos);
        machine.Enter();
        machine.Update(16);
        EXPECT_FALSE(machine.IsEntered());
    }
}

} // namespace
