/*
 * Lets a test play the part of a character that level objects act upon. Requests such as Crouch or
 * RemoveWeapons append a short text to one list, in arrival order, so a test can compare the whole
 * conversation at once. Queries answer from public fields the test sets beforehand. EndAction does
 * both, noting the request and clearing the action, while SetCurrentHealth changes the health
 * without a note.
 */
#pragma once
// A character as the level sees it: its health, and a line written down for each request the
// level's objects make of it; its actions, skills and rail as the test sets them.
#include "Level/LevelCharacter.h"
#include "World/Objects/GameObject.h"

#include <string>
#include <vector>

namespace gametest {

struct Staged : GameObject, LevelCharacter {
    explicit Staged(World* world) : GameObject(kTypeCharacter, nullptr, world) {}
    float GetCurrentHealth() const override { return health; }
    float GetFullHealth() const override { return 100.0f; }
    void SetCurrentHealth(float h) override { health = h; }
    // std::to_string prints six decimals and the cut keeps four characters, so 0.5 is noted as
    // "0.50" and 12.5 as "12.5".
    void ShakeArms(int type, float strength) override { Note("shake " + std::to_string(type) + " " + std::to_string(strength).substr(0, 4)); }
    void Crouch(bool silent) override { Note(silent ? "crouch silently" : "crouch"); }
    void Stand() override { Note("stand"); }
    void SetCanChangeStance(int v) override { Note("stance " + std::to_string(v)); }
    void SetHealthRegenSwitch(bool on) override { Note(on ? "regen on" : "regen off"); }
    bool IsDismembermentActive() const override { return dismemberment; }
    int ExecuteDismemberment(int mask, int chance, vec3 const& d) override
    {
        // The direction itself is not written down: a zero vector adds nothing, and other vectors
        // add " aimed".
        Note("cut " + std::to_string(mask) + " " + std::to_string(chance) + (d == vec3() ? "" : " aimed"));
        return 1;
    }
    void SwapWeaponFromScript(GameObject* source, int arg) override { Note("swap weapon " + Name(source) + " " + std::to_string(arg)); }
    void SwapGrenadeFromScript(GameObject* source, int arg) override { Note("swap grenade " + Name(source) + " " + std::to_string(arg)); }
    void RemoveWeapons() override { Note("remove weapons"); }
    void EndAction() override
    {
        Note("end action");
        action = -1;
    }
    // One number holds the action and its variant: 9 to 12 are the generic ones, and picking
    // weapon n is 13 + n, so 14 answers true for n = 1.
    bool IsPerformingAction_PickWeapon(int n) const override { return action == 13 + n; }
    bool IsPerformingAction_Generic() const override { return action >= 9 && action <= 12; }
    bool IsPerformingAction_Generic(int n) const override { return action == 9 + n; }
    // Each skill above 0 gets its own level, skill 3 giving 13, so a mixed-up skill number shows
    // in the result.
    int GetSkillUpgradeLevel(int skill) const override { return skill == 0 ? 0 : 10 + skill; }
    GameObject* GetRailObject() const override { return rail; }

    static std::string Name(GameObject const* o) { return o && o->GetName() ? o->GetName() : "?"; }
    void Note(std::string line) { calls.push_back(std::move(line)); }
    std::vector<std::string> calls;
    float health = 100.0f;
    bool dismemberment = true;
    int action = -1;
    GameObject* rail = nullptr;
};

} // namespace gametest
