#pragma once
// Priority banks limit how many emitters of a kind sound at once. A full bank refuses a
// newcomer or evicts a member (stopped without fade) by its steal behaviour: 0 the oldest,
// 1 the oldest of the lowest priority below the newcomer's, 2 the same but equal priority may
// go too, 3 refuse.
#include <cstdint>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Mutex.h"

namespace audex {

class EmitterObj;

struct PriorityBankElement {
    EmitterObj* emitter = nullptr;
    int32_t priority = 0;
};

struct PriorityBank {
    int32_t minPriority = -2147483647;
    int32_t maxPlaybacks = 2147483647;
    PriorityBankBehavior behavior = PriorityBankBehavior_Refuse;
    std::vector<PriorityBankElement, AudexAllocator<PriorityBankElement>> members;
};

struct DebugChunk_bank {
    int32_t index;
    int32_t behavior;
    int32_t minPriority;
    int32_t maxPlaybacks;
    int32_t members;
};

class PriorityBankManager {
public:
    explicit PriorityBankManager(int bankCount);

    int AddPriorityBank(int minPriority, int maxPlaybacks, PriorityBankBehavior behavior);
    bool SetPriorityBank(int bankId, int minPriority, int maxPlaybacks, PriorityBankBehavior behavior);
    bool CanAddEmitter(int bankId, int priority);
    bool _CanAddEmitter(int bankId, int priority);
    bool AddEmitter(int bankId, EmitterObj* emitter);
    bool RemoveEmitter(int bankId, EmitterObj* emitter);
    void Update();
    void GetDebugInfo(DebugChunk_bank* out);

    int GetBankCount() const { return mBankCount; }
    // Member emitters of a bank in admission order (tests).
    std::vector<EmitterObj*> GetMembers(int bankId);
    size_t GetReservedCapacity(int bankId);

    // Member storage reserved up front is capped; larger banks grow as members arrive.
    static constexpr int k_nMaxReservedMembers = 64;

private:
    bool ValidBank(int bankId) const { return bankId >= 0 && bankId < mBankCount; }
    void Configure(PriorityBank& bank, int minPriority, int maxPlaybacks, PriorityBankBehavior behavior);

    int32_t mBankCount = 0;
    std::vector<PriorityBank, AudexAllocator<PriorityBank>> mBanks;
    Mutex mMutex;
};

} // namespace audex
