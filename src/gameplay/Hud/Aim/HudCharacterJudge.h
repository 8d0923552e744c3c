#pragma once
// The shot rules' questions answered by the player's character and the characters it shoots:
// ranges from the held weapon, head, chest and legs boxes from the targets' skeletons as the
// HUD's view projects them, which legs the player may hit, and the bullets passing close.
// Near-miss flags last one shot.
#include "Hud/Aim/HudShotResolver.h"
#include "Weapons/TargetScreenBoxes.h"

#include <set>

class Character;
class HudTargetView;

class HudCharacterJudge : public HudShotResolver::Judge {
public:
    using Vec = HudShotResolver::Vec;
    explicit HudCharacterJudge(HudTargetView const& view);

    void SetAttacker(Character* attacker) { m_attacker = attacker; }
    // A new shot: no target has been passed close yet.
    void ClearNearMisses() { m_nearMisses.clear(); }

    // Part 0 is the whole body, 1 and 2 the knees, 3 the head.
    static constexpr int kHeadPart = 3;
    // Within the weapon's maximum range; the head also within its head-shot range from the hip
    // or in iron sight.
    bool IsInShootRange(GameObject* target, int part) const override;
    bool IsCharacter(GameObject* target) const override;
    float DistanceSqFromAttacker(GameObject* target) const override;
    bool CheckHeadShotHit(GameObject* target, Vec const& point) const override;
    HudBox GetChestScreenRect(GameObject* target) const override;
    HudBox GetLegsScreenRect(GameObject* target) const override;
    bool CanHitLegs(GameObject* target) const override;
    bool HasNearMiss(GameObject* target) const override { return m_nearMisses.count(target) != 0; }
    // A shot past the chest or legs alarms the character, as a near miss of its head does.
    void SetNearMiss(GameObject* target) override;
    void ReceivedCloseBullet(GameObject* target) override;


private:
    static HudBox Box(TargetScreenBoxes::ScreenRect const& r);

    HudTargetView const& m_view;
    TargetScreenBoxes m_boxes;
    Character* m_attacker = nullptr;
    std::set<GameObject*> m_nearMisses;
};
