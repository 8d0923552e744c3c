#pragma once
// The animation indices a state keeps for one purpose (its main animation, its crouched one, a
// pose): one or more alternatives picked at random, or a base animation with its one-hand, grip
// and grip-offset variants. Names are resolved into resource ids through the resource table (the
// object's animation prefix in front, "_lsdb" behind, "*" for every animation of a folder with
// that prefix) and the ids into indices of the object's 3D object. Tables keep their storage
// when resolved again.
#include <cstdint>
#include <vector>

class GameObject;

class GameObjectStateAnimId {
public:
    static constexpr int kMaxNames = 96;
    // Resource ids standing for "self", "&" and "cutscene"; they become indices 0, 1 and 2.
    static constexpr int kSelf = -2, kBase = -3, kCutscene = -4;

    struct AnimNames {
        int ids[kMaxNames];
        int count = 0;
    };

    // Entry index, or -1 outside the table.
    int GetAnimId(int index) const;
    int GetAnimId(bool oneHand, bool grip, bool gripOffset, int exclude) const;
    bool ResolveAnimNames(char const* name, GameObject& object, AnimNames& out, bool keepExisting);
    int ResolveAnimIds(GameObject& object, AnimNames const& names, bool keepMissing);
    int ResolveAnims(char const* name, GameObject& object);
    // The other table's entries; the variant bits stay.
    void SetAnimIds(GameObjectStateAnimId const& other);

    int Count() const { return m_count; }
    bool HasOneHand() const { return m_oneHand; }
    bool HasGrip() const { return m_grip; }
    bool HasGripOffset() const { return m_gripOffset; }
    // Entries as given (tests and the kinds' own tables).
    void Set(std::vector<int> ids, bool oneHand = false, bool grip = false, bool gripOffset = false);

private:
    std::vector<int> m_ids;
    int m_count = 0;
    bool m_oneHand = false;
    bool m_grip = false;
    bool m_gripOffset = false;
};
