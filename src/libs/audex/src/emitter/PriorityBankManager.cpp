/*
 * Limits how many emitters play at once by holding them in banks, each with a minimum priority, a
 * playback limit and a rule for when it is full. A bank's id is its index in mBanks, and its
 * members stand in the order they were added, so the front one is the oldest. AddEmitter first
 * asks _CanAddEmitter, then either appends the emitter or stops one member to make room, while
 * Update drops members that have finished. Configure and _CanAddEmitter take no lock themselves
 * and run under the mMutex lock of the method that calls them.
 */
#include "audex/emitter/PriorityBankManager.h"

#include "audex/core/AudexLog.h"
#include "audex/emitter/EmitterObj.h"

namespace audex {

PriorityBankManager::PriorityBankManager(int bankCount)
{
    // A negative count would turn into a huge size_t in the resize below, so it is treated as no
    // banks.
    if (bankCount < 0)
        bankCount = 0;
    mBanks.resize(static_cast<size_t>(bankCount));
    mBankCount = bankCount;
}

void PriorityBankManager::Configure(PriorityBank& bank, int minPriority, int maxPlaybacks,
                                    PriorityBankBehavior behavior)
{
    bank.minPriority = minPriority;
    bank.maxPlaybacks = maxPlaybacks;
    bank.behavior = behavior;
    // A bank without a limit would ask for 2^31 members here.
    int reserve = maxPlaybacks < k_nMaxReservedMembers ? maxPlaybacks : k_nMaxReservedMembers;
    // The reservation only saves later reallocations. Members already in the bank stay when the
    // limit is lowered, since nothing is evicted here.
    if (reserve > 0)
        bank.members.reserve(static_cast<size_t>(reserve));
}

int PriorityBankManager::AddPriorityBank(int minPriority, int maxPlaybacks, PriorityBankBehavior behavior)
{
    MutexLock lock(mMutex);
    if (maxPlaybacks < 0) {
        Log(2, "%s : Invalid priority bank playback count : %d\n", "AddPriorityBank", maxPlaybacks);
        return -1;
    }
    mBanks.emplace_back();
    ++mBankCount;
    // The returned id is used as an index into mBanks, so the counter and the vector must agree
    // before it is handed out.
    if (static_cast<int>(mBanks.size()) != mBankCount)
        return -1;
    Configure(mBanks.back(), minPriority, maxPlaybacks, behavior);
    return mBankCount - 1;
}

bool PriorityBankManager::SetPriorityBank(int bankId, int minPriority, int maxPlaybacks,
                                          PriorityBankBehavior behavior)
{
    MutexLock lock(mMutex);
    if (bankId < 0) {
        Log(2, "%s : Invalid priority bank id : %d\n", "SetPriorityBank", bankId);
        return false;
    }
    if (bankId >= mBankCount) {
        Log(2, "%s : Priority bank %d not defined\n", "SetPriorityBank", bankId);
        return false;
    }
    if (maxPlaybacks < 0) {
        Log(2, "%s : Invalid priority bank playback count : %d\n", "SetPriorityBank", maxPlaybacks);
        return false;
    }
    Configure(mBanks[static_cast<size_t>(bankId)], minPriority, maxPlaybacks, behavior);
    return true;
}

// Answers whether a bank would take an emitter of this priority, without changing anything. It
// does not lock, so that CanAddEmitter and AddEmitter can both call it with mMutex already held.
bool PriorityBankManager::_CanAddEmitter(int bankId, int priority)
{
    if (!ValidBank(bankId))
        return false;
    PriorityBank& bank = mBanks[static_cast<size_t>(bankId)];
    // The threshold applies even to an empty bank: with a minimum of 10, priority 9 is refused and
    // 10 passes.
    if (priority < bank.minPriority)
        return false;
    if (static_cast<int64_t>(bank.members.size()) < bank.maxPlaybacks)
        return true;
    switch (bank.behavior) {
    case PriorityBankBehavior_StealOldest:
        return true;
    case PriorityBankBehavior_StealLowestPriority:
        // One member of strictly lower priority is enough; which one goes is settled later in
        // AddEmitter.
        for (auto const& m : bank.members)
            if (m.priority < priority)
                return true;
        return false;
    case PriorityBankBehavior_StealLowestOrOldestSamePriority:
        for (auto const& m : bank.members)
            if (m.priority <= priority)
                return true;
        return false;
    default:
        return false;
    }
}

bool PriorityBankManager::CanAddEmitter(int bankId, int priority)
{
    MutexLock lock(mMutex);
    return _CanAddEmitter(bankId, priority);
}

bool PriorityBankManager::AddEmitter(int bankId, EmitterObj* emitter)
{
    MutexLock lock(mMutex);
    if (!emitter || !ValidBank(bankId))
        return false;
    if (emitter->inBank) {
        Log(3, "Failed to add emitter to bank %d, emitter already in a bank\n", bankId);
        return false;
    }
    // The priority is read once, so the check and the stored member entry use the same value.
    int priority = emitter->GetPriority();
    if (!_CanAddEmitter(bankId, priority))
        return false;
    PriorityBank& bank = mBanks[static_cast<size_t>(bankId)];
    // A refusing bank gets here only with room left, because _CanAddEmitter has turned down a full
    // one.
    if (bank.behavior == PriorityBankBehavior_Refuse ||
        static_cast<int64_t>(bank.members.size()) < bank.maxPlaybacks) {
        bank.members.push_back({emitter, priority});
        return true;
    }
    int victim = -1;
    if (bank.behavior == PriorityBankBehavior_StealOldest) {
        // With a limit of 0 the bank counts as full while it is empty, so there is nobody to evict
        // and the add fails.
        victim = bank.members.empty() ? -1 : 0;
    } else {
        // The search starts from the newcomer's priority, so a member above it can't be chosen. It
        // reads the members' current priorities, not those stored when they were added.
        int minimum = priority;
        bool equalAllowed = bank.behavior == PriorityBankBehavior_StealLowestOrOldestSamePriority;
        for (size_t i = 0; i < bank.members.size(); ++i) {
            int p = bank.members[i].emitter->GetPriority();
            if (p < minimum) {
                victim = static_cast<int>(i);
                minimum = p;
            } else if (equalAllowed && victim < 0 && p == minimum) {
                victim = static_cast<int>(i);
            }
        }
    }
    if (victim < 0)
        return false;
    EmitterObj* evicted = bank.members[static_cast<size_t>(victim)].emitter;
    evicted->inBank = false;
    evicted->Stop(0.0f);
    bank.members.erase(bank.members.begin() + victim);
    // Appending after the erase keeps the vector in order of age, which the steal-oldest rule
    // relies on.
    bank.members.push_back({emitter, priority});
    return true;
}

bool PriorityBankManager::RemoveEmitter(int bankId, EmitterObj* emitter)
{
    MutexLock lock(mMutex);
    if (!ValidBank(bankId) || !emitter)
        return false;
    auto& members = mBanks[static_cast<size_t>(bankId)].members;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->emitter == emitter) {
            members.erase(it);
            return true;
        }
    }
    // An emitter that is not in the bank counts as removed, so false only means a bad bank id or a
    // null emitter.
    return true;
}

void PriorityBankManager::Update()
{
    MutexLock lock(mMutex);
    for (PriorityBank& bank : mBanks) {
        auto& members = bank.members;
        // The index moves on only when a member is kept, because an erase shifts the next member
        // into the current slot.
        for (size_t i = 0; i < members.size();) {
            EmitterObj* e = members[i].emitter;
            if (!e) {
                members.erase(members.begin() + static_cast<long>(i));
                continue;
            }
            if (!e->IsPlaying() && e->GetState() != 2) {
                e->inBank = false;
                members.erase(members.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
    }
}

// Writes one entry per bank, so the caller must supply an array with room for at least mBankCount
// entries.
void PriorityBankManager::GetDebugInfo(DebugChunk_bank* out)
{
    MutexLock lock(mMutex);
    for (int i = 0; i < mBankCount; ++i) {
        PriorityBank const& b = mBanks[static_cast<size_t>(i)];
        out[i] = {i, b.behavior, b.minPriority, b.maxPlaybacks, static_cast<int32_t>(b.members.size())};
    }
}

// Returns a copy of the pointer list, which stays unchanged when the bank changes later. The
// pointers do not keep the emitters alive.
std::vector<EmitterObj*> PriorityBankManager::GetMembers(int bankId)
{
    MutexLock lock(mMutex);
    std::vector<EmitterObj*> out;
    if (ValidBank(bankId))
        for (auto const& m : mBanks[static_cast<size_t>(bankId)].members)
            out.push_back(m.emitter);
    return out;
}

size_t PriorityBankManager::GetReservedCapacity(int bankId)
{
    MutexLock lock(mMutex);
    return ValidBank(bankId) ? mBanks[static_cast<size_t>(bankId)].members.capacity() : 0;
}

} // namespace audex
