#pragma once
// The player's shots resolved on the screen. Before a shot the screen targets overlapping the
// reticle targetter (five at most, nearest first) become the candidates; each pellet is a
// random point in the weapon's cone around the aim centre, tested against every candidate's
// head, chest and legs, so one pellet can hit several targets, nearest first. Targets the
// pellet passes close to are told so. What the resolver needs of characters it asks through
// a small interface, so the rules stand apart from the scene and the characters.
#include "Hud/Aim/HudLockTarget.h"

#include <functional>
#include <vector>

class HudShotResolver {
public:
    using Vec = HUDControl::Vec;
    static constexpr int kMaxCandidates = 5;
    enum Part { kHead = 0, kChest = 1, kLegs = 2 };

    struct Result {
        GameObject* object = nullptr;
        int part = kChest;
    };

    // What the shot asks of the attacker, its weapon and its targets.
    class Judge {
    public:
        virtual ~Judge() = default;
        // Part 0 whole body, 3 head (the head-shot range of the aim mode).
        virtual bool IsInShootRange(GameObject* target, int part) const = 0;
        virtual bool IsCharacter(GameObject* target) const = 0;
        virtual float DistanceSqFromAttacker(GameObject* target) const = 0;
        virtual bool CheckHeadShotHit(GameObject* target, Vec const& point) const = 0;
        // Invalid boxes have right < left.
        virtual HudBox GetChestScreenRect(GameObject* target) const = 0;
        virtual HudBox GetLegsScreenRect(GameObject* target) const = 0;
        // Legs count unless the target is human and the attacker sees at most one of its body
        // points.
        virtual bool CanHitLegs(GameObject* target) const = 0;
        virtual bool HasNearMiss(GameObject* target) const = 0;
        virtual void SetNearMiss(GameObject* target) = 0;
        virtual void ReceivedCloseBullet(GameObject* target) = 0;
    };

    // The random source (the C library's by default).
    using Random = std::function<int()>;

    explicit HudShotResolver(Judge& judge, Random random = nullptr);

    // The candidates of the coming shot: screen targets overlapping the targetter box (viewport
    // pixels), nearest first when there are two or more screen targets.
    void PrepareShoot(std::vector<HudLockTarget> const& screenTargets, HudBox const& targetter);
    // One pellet around the aim centre with the cone radius in pixels; writes at most capacity
    // results, returns their count and stores the rolled point.
    int ShootRoll(Vec const& centre, float coneRadius, Result* results, int capacity, Vec& point);

    std::vector<HudLockTarget const*> const& GetCandidates() const { return m_candidates; }

    static bool Contains(HudBox const& box, Vec const& p)
    {
        return box.right >= box.left && p.X >= box.left && p.X <= box.right && p.Y >= box.top && p.Y <= box.bottom;
    }
    static HudBox Scaled(HudBox const& box, float factor);

private:
    Judge& m_judge;
    Random m_random;
    std::vector<HudLockTarget const*> m_candidates;
};
