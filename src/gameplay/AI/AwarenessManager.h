#pragma once
// Perception records for up to sixteen characters: record 0 always belongs to the player, 1 to
// 15 to AI characters. Each frame the player's record is updated, and at most one AI record (the
// lowest whose awareness timer ran out) makes a full update: awareness levels 0 calm, 1
// suspicious, 2 alert and 3 engaged advance on randomised timers. Dead owners free their
// records; with all fifteen taken, the owner longest without an update loses its record.
#include "AI/AwarenessInfo.h"

#include <memory>

class AwarenessManager {
public:
    static constexpr int kRecords = 16;

    explicit AwarenessManager(World& world);
    ~AwarenessManager();
    AwarenessManager(AwarenessManager const&) = delete;
    AwarenessManager& operator=(AwarenessManager const&) = delete;

    void Update(int dt);
    AwarenessInfo* GetAwarenessInfo(GameObject* character);
    AwarenessInfo* GetAwarenessInfo(int index) const;
    void ClearInfo(int index);
    void ClearInfos();
    void RemoveFromProximityLists(GameObject* character);
    void UpdateGroupAwareness(GameObject* character, int level);
    // An enemy of the player becomes the pinned enemy, anyone else the pinned ally; the next
    // update picks one character of the other side to rush or throw a grenade at it.
    void AddPinDownChar(GameObject* character);
    void UpdatePinnedReactions();
    void UpdatePinnedReactions(GameObject* pinned);
    // One full update when the owner's timer ran out: 1 then, else 0.
    int UpdateAwareness(AwarenessInfo* record);
    // Step 1 of the update: a dead ally near and in front is noticed (the first one).
    void NoticeDeadAlly(GameObject const& owner, AwarenessCharacter& aware);
    static constexpr int kDeadAllyMotionMode = 3;
    static constexpr float kDeadAllySQ = 6250000.0f;
    static constexpr float kDeadAllyAngle = 1.5707964f;
    // Records that made a full update since the manager was made (for the benchmark and tests).
    int GetFullUpdates() const { return m_fullUpdates; }

    // The match mode whose host keeps the player's record when the player dies.
    static constexpr int kKeepPlayerRecordMode = 10;

private:
    bool IsPlayerEnemy(GameObject const* character) const;
    // In a match: a character this device's awareness follows (a master here or another
    // device's player); outside a match every character takes part.
    static bool IsDrivenHereMP(GameObject const* character);
    bool TakesPartMP(GameObject const* character) const;

    World& m_world;
    std::unique_ptr<AwarenessInfo> m_records[kRecords];
    int m_fullUpdates = 0;
    GameObject* m_pinnedAlly = nullptr;
    GameObject* m_pinnedEnemy = nullptr;
};
