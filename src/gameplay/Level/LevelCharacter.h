#pragma once
// The least the level services ask of a character (a level object of type 8 or 9): its health,
// when it died and its place among the corpses, and its awareness state. The character class
// implements it beside GameObject; AsLevelCharacter finds it on an object.
class GameObject;

class LevelCharacter {
public:
    virtual float GetCurrentHealth() const = 0;
    virtual float GetFullHealth() const = 0;
    virtual void SetCurrentHealth(float health) = 0;
    // World time of death, -1 while alive.
    virtual int GetDeathTime() const { return -1; }
    // -1 while alive or spawned, 0 or more for a dead body (higher: older).
    virtual int GetCorpseOrder() const { return -1; }
    // 3: fighting.
    virtual int GetAwarenessState() const { return 0; }
    // How long the character has been sprinting (ms), 0 when not.
    virtual int GetSprintTime() const { return 0; }

protected:
    ~LevelCharacter() = default;
};

// The character side of an object of type 8 or 9, or null.
LevelCharacter* AsLevelCharacter(GameObject* object);
LevelCharacter const* AsLevelCharacter(GameObject const* object);
