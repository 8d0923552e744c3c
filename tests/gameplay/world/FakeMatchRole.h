#pragma once
// A match as the world's objects see it, set by the test: host or client, linked or alone, the
// mode, the hits and kills the statistics were given, and the batches the kills came in.
#include "World/WorldMatchRole.h"

#include <vector>

namespace worldtest {

struct FakeMatchRole : WorldMatchRole {
    struct Hit {
        GameObject* attacker;
        GameObject* victim;
        float amount;
    };
    bool IsMatchHost() const override { return host; }
    bool HasPeers() const override { return peers; }
    int GetGameMode() const override { return mode; }
    void IncHit(GameObject* attacker, GameObject* victim, float amount) override { hits.push_back({attacker, victim, amount}); }
    // Each kill notes the batch it fell in (0: none).
    void IncKill(GameObject*, GameObject*, bool, bool, int) override { killBatches.push_back(batchOpen ? batchesBegun : 0); }
    void BeginBatchKills() override
    {
        ++batchesBegun;
        batchOpen = true;
    }
    void EndBatchKills() override
    {
        ++batchesEnded;
        batchOpen = false;
    }

    bool host = true;
    bool peers = true;
    int mode = 0;
    std::vector<Hit> hits;
    std::vector<int> killBatches;
    int batchesBegun = 0;
    int batchesEnded = 0;
    bool batchOpen = false;
};

} // namespace worldtest
