#pragma once
// A cover zone in which a character performs a scripted interaction: a character standing in it
// (facing its way, when required) is told the zone is its own, and the zone's state machine
// fires the interaction through a one-shot condition.
#include "World/States/GameObjectStateAnimId.h"
#include "World/Zones/CoverZone.h"

#include <string>

class InteractionZone : public CoverZone {
public:
    static constexpr int kConditionExecute = 260;
    static constexpr float kFacingAngle = 0.5235988f;
    static constexpr std::size_t kMaxNameLength = 31;
    static constexpr std::size_t kMaxAnimLength = 255;

    InteractionZone(int type, GameObject* owner, World* world);

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Update(int dt) override;
    void OnObjectDeleted(GameObject* object) override;
    int SA_CheckCondition(StateAutomat::State const& state, int condition) override;

    virtual bool CanInteract(GameObject* character);
    bool TestInZone(vec3 const& p) const;
    bool TestInZone(GameObject* object) const;
    bool TestFacing(GameObject const* object) const;
    void ExecuteInteraction() { m_execute = true; }
    // The interaction's animation found in the actor's model (its sets learn it at the level's
    // load); nothing without an actor.
    void PreloadAnimations(GameObject* actor);
    GameObjectStateAnimId const& InteractionAnim() const { return m_interactionAnim; }
    // Its animations go on the player's first-person arms.
    bool IsForPlayer() const { return m_playerOnly; }

    bool ZoneFlag() const { return m_zoneFlag; }
    bool AnimFlag() const { return m_animFlag; }
    std::string const& InteractionName() const { return m_interactionName; }
    std::string const& AnimName() const { return m_animName; }

private:
    bool m_mustFace = false;
    bool m_zoneFlag = false;
    std::string m_interactionName;
    std::string m_animName;
    bool m_execute = false;
    bool m_animFlag = false;
    box3 m_box;
    GameObjectStateAnimId m_interactionAnim;
};
