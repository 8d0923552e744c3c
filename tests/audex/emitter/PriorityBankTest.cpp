/*
 * Pins down who gets a place in a priority bank and who loses one when it is full. Most tests
 * drive a PriorityBankManager directly with bare emitters that have no engine behind them; the
 * last goes through the engine and looks at the result of Play. A successful AddEmitter is
 * followed by setting inBank and calling Play, because eviction is then observed as inBank turning
 * false and the target state moving from 1 to 3.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audex/emitter/EmitterObj.h"
#include "audex/emitter/PriorityBankManager.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Bank : ::testing::Test {
    PriorityBankManager banks{20};
    std::vector<std::unique_ptr<EmitterObj>> emitters;
    // Ids start at 1 and grow with the vector. The vector owns the emitters, while the banks and
    // the tests hold plain pointers that stay valid when it grows, since only the unique_ptrs
    // move.
    EmitterObj* Emitter(int priority)
    {
        emitters.push_back(std::make_unique<EmitterObj>(static_cast<int64_t>(emitters.size() + 1), priority, 0,
                                                        nullptr, nullptr));
        return emitters.back().get();
    }
    // Completes an admission the way the table test does by hand: membership is marked and
    // playback started only once the bank has accepted the emitter.
    bool Add(EmitterObj* e)
    {
        bool ok = banks.AddEmitter(0, e);
        if (ok) {
            e->inBank = true;
            e->Play(0.0f);
        }
        return ok;
    }
};
} // namespace

TEST_F(Bank, EvictionAndRefusalTable)
{
    // Each row fills a bank exactly and then offers one more emitter. StealOldest ignores
    // priority, so 0 displaces 1. StealLowestPriority needs a strictly higher newcomer: 5 evicts
    // the first of the two 3s, while another 3 is refused. The combined behavior also accepts a
    // tie, so 5 against {5, 5} evicts index 0, but 5 against {6, 7} is refused. Refuse turns away
    // even 9 against two 1s.
    struct Case {
        PriorityBankBehavior behavior;
        std::vector<int> members;
        int newcomer;
        bool admitted;
        int evicted;  // index among members, -1 none
    };
    Case const cases[] = {
        {PriorityBankBehavior_StealOldest, {1, 9}, 0, true, 0},
        {PriorityBankBehavior_StealLowestPriority, {5, 3, 3}, 5, true, 1},
        {PriorityBankBehavior_StealLowestPriority, {5, 3, 3}, 3, false, -1},
        {PriorityBankBehavior_StealLowestOrOldestSamePriority, {5, 5}, 5, true, 0},
        {PriorityBankBehavior_StealLowestOrOldestSamePriority, {5, 4}, 5, true, 1},
        {PriorityBankBehavior_StealLowestOrOldestSamePriority, {6, 7}, 5, false, -1},
        {PriorityBankBehavior_Refuse, {1, 1}, 9, false, -1},
    };
    for (Case const& c : cases) {
        // The previous row's manager has already gone out of scope here, so no bank still points
        // at the emitters being freed.
        emitters.clear();
        PriorityBankManager fresh(20);
        int count = static_cast<int>(c.members.size());
        // The limit equals the number of members, which makes the bank full when the newcomer
        // arrives. The minimum of -100 lies below every priority in the table, so only the
        // behavior decides.
        ASSERT_TRUE(fresh.SetPriorityBank(0, -100, count, c.behavior));
        std::vector<EmitterObj*> members;
        for (int p : c.members) {
            members.push_back(Emitter(p));
            ASSERT_TRUE(fresh.AddEmitter(0, members.back()));
            members.back()->inBank = true;
            members.back()->Play(0.0f);
        }
        EmitterObj* n = Emitter(c.newcomer);
        EXPECT_EQ(fresh.AddEmitter(0, n), c.admitted) << c.behavior << " " << c.newcomer;
        std::vector<EmitterObj*> now = fresh.GetMembers(0);
        for (int i = 0; i < count; ++i) {
            // With evicted at -1 no index matches, so a refusal must leave every member in the
            // bank and playing.
            bool gone = i == c.evicted;
            EXPECT_EQ(members[i]->inBank.load(), !gone) << c.behavior << " member " << i;
            EXPECT_EQ(members[i]->GetTargetState(), gone ? 3 : 1) << c.behavior << " member " << i;
        }
        if (c.admitted) {
            // An eviction swaps one member for another: the size stays at the limit and the
            // newcomer goes to the end, as the youngest.
            ASSERT_EQ(static_cast<int>(now.size()), count);
            EXPECT_EQ(now.back(), n);
        }
    }
}

TEST_F(Bank, OldestEvictionKeepsTheOrder)
{
    banks.SetPriorityBank(0, -100, 2, PriorityBankBehavior_StealOldest);
    EmitterObj* a = Emitter(0);
    EmitterObj* b = Emitter(0);
    EmitterObj* c = Emitter(0);
    Add(a);
    Add(b);
    Add(c);
    // The bank holds two, so adding c pushes out a, and b moves up to be the next one evicted.
    EXPECT_EQ(banks.GetMembers(0), (std::vector<EmitterObj*>{b, c}));
    EXPECT_FALSE(a->inBank.load());
}

TEST_F(Bank, MinimumPriorityInvalidIdsAndDoubleMembership)
{
    test::LogCapture log;
    banks.SetPriorityBank(0, 10, 4, PriorityBankBehavior_StealOldest);
    // The bank is empty, so it is the minimum priority of 10 that turns 9 away, not a lack of
    // room.
    EXPECT_FALSE(banks.AddEmitter(0, Emitter(9)));
    // Twenty banks have ids 0 to 19. An id past the end and a negative id are both refused, but
    // with different messages.
    EXPECT_FALSE(banks.SetPriorityBank(20, 0, 1, PriorityBankBehavior_Refuse));
    EXPECT_TRUE(log.Contains("SetPriorityBank : Priority bank 20 not defined"));
    EXPECT_FALSE(banks.SetPriorityBank(-1, 0, 1, PriorityBankBehavior_Refuse));
    EXPECT_TRUE(log.Contains("SetPriorityBank : Invalid priority bank id : -1"));
    // Priority 20 clears the minimum of 10, which leaves the inBank flag as the reason for the
    // refusal.
    EmitterObj* e = Emitter(20);
    e->inBank = true;
    EXPECT_FALSE(banks.AddEmitter(0, e));
    EXPECT_TRUE(log.Contains("Failed to add emitter to bank 0, emitter already in a bank"));
    EXPECT_FALSE(banks.AddEmitter(25, Emitter(20)));
    EXPECT_FALSE(banks.AddEmitter(0, nullptr));
}

TEST_F(Bank, MemberStorageIsBoundedAndNegativeLimitsRefused)
{
    // A soundpack bank without a limit asks for 2^31 - 1 playbacks.
    EXPECT_TRUE(banks.SetPriorityBank(3, 0, 2147483647, PriorityBankBehavior_StealOldest));
    // The huge limit is accepted as a limit, but the storage set aside for members is capped
    // separately, so memory does not follow the number in the soundpack.
    EXPECT_LE(banks.GetReservedCapacity(3), static_cast<size_t>(PriorityBankManager::k_nMaxReservedMembers));
    EXPECT_FALSE(banks.SetPriorityBank(3, 0, -1, PriorityBankBehavior_StealOldest));
    // The refused call uses up no id: the next bank gets 20, right after the twenty that exist
    // from the start.
    EXPECT_EQ(banks.AddPriorityBank(0, -5, PriorityBankBehavior_Refuse), -1);
    EXPECT_EQ(banks.AddPriorityBank(0, 3, PriorityBankBehavior_Refuse), 20);
}

TEST_F(Bank, UpdateDropsFinishedMembersAndKeepsPausedOnes)
{
    banks.SetPriorityBank(0, -100, 4, PriorityBankBehavior_Refuse);
    EmitterObj* playing = Emitter(0);
    EmitterObj* finished = Emitter(0);
    Add(playing);
    Add(finished);
    finished->Stop(0.0f);  // never started: target stopped, observed 0
    // Neither emitter has been observed to start. What separates them is the target: stopped with
    // an observed state of 0 counts as finished, a playing target does not.
    banks.Update();
    EXPECT_EQ(banks.GetMembers(0), (std::vector<EmitterObj*>{playing}));
    EXPECT_FALSE(finished->inBank.load());
    EXPECT_TRUE(playing->inBank.load());
}

TEST(AudexBankPlay, RefusedPlayLeavesTheEmitterNotPlaying)
{
    auto* driver = New<test::FakeDriver>();
    test::EngineFixtureBase f(driver);
    std::vector<int16_t> pcm = test::Sine16(1, 32000, 1000, 3200, 1000);
    DataHandle d = f.LoadPcm(pcm, 1, 32000);
    f.engine->SetPriorityBankId(d, 2);
    // One place, a minimum priority of 5 and no stealing, so the bank can refuse for either of two
    // reasons, and both are tried below.
    f.engine->SetPriorityBank(2, 5, 1, PriorityBankBehavior_Refuse);
    EmitterHandle low = f.engine->CreateEmitter(d, 1, nullptr);
    f.engine->Play(low, false, 0.0f);
    // Priority 1 is under the minimum, so Play has no effect although the bank is still empty.
    EXPECT_FALSE(f.engine->IsPlaying(low));
    EmitterHandle a = f.engine->CreateEmitter(d, 6, nullptr);
    EmitterHandle b = f.engine->CreateEmitter(d, 6, nullptr);
    f.engine->Play(a, false, 0.0f);
    f.engine->Play(b, false, 0.0f);
    EXPECT_TRUE(f.engine->IsPlaying(a));
    // Both emitters pass the minimum with 6, but a already holds the only place.
    EXPECT_FALSE(f.engine->IsPlaying(b));
}
