#pragma once
// A match as the world's objects see it, set by the test: host or client, linked or alone, the
// mode, and the hits the statistics were given.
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

    bool host = true;
    bool peers = true;
    int mode = 0;
    std::vector<Hit> hits;
};

} // namespace worldtest
