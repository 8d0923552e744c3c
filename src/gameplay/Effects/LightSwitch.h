#pragma once
// Moves the light manager's blend between the level's two light sets over a scripted duration
// with a chosen easing, or ties it to the height of a node the level animates. Updated once per
// frame; the only writer of the light manager's sets and factor during a level.
namespace lumora::scene {
class ISceneNode;
}
class GameObject;
class LightManager;
class World;

class LightSwitch {
public:
    explicit LightSwitch(LightManager* lights) : m_lights(lights) {}
    // The level's switch: it drives the light manager of the world's scene, looked up on each
    // update (none without the scene layer).
    explicit LightSwitch(World* world) : m_world(world) {}
    virtual ~LightSwitch() = default;

    // Starts a transition to the first or the second set.
    void SetToFirst();
    void SetToSecond();
    // The factor follows the node's height (the y of its position) from now on; null returns to
    // timed transitions.
    void SetToObjectHeight(lumora::scene::ISceneNode const* node)
    {
        m_heightNode = node;
        m_heightObject = nullptr;
    }
    // The same with a level object: the height of its model's root (its own height without a
    // model). The object must outlive the tie, as the level's objects outlive the switch.
    void SetToObjectHeight(GameObject const* object)
    {
        m_heightObject = object;
        m_heightNode = nullptr;
    }
    float GetEvaluatedFactor() const;
    virtual void Update(int milliseconds);

    // The curves the level script picks by number; any other number is linear.
    enum Easing : int {
        kEaseStep = 0,
        kEaseLinear = 1,
        kEaseInQuad = 2,
        kEaseInCubic = 3,
        kEaseOutQuad = 12,
        kEaseOutCubic = 13,
        kEaseInOutCosine = 20,
    };

    // Written by the level script.
    float m_duration = 1.0f;
    int m_easing = kEaseLinear;

private:
    int m_firstSet = 0;
    int m_secondSet = 1;
    bool m_reversed = true;
    float m_progress = 1.0f;
    lumora::scene::ISceneNode const* m_heightNode = nullptr;
    GameObject const* m_heightObject = nullptr;
    LightManager* m_lights = nullptr;
    World* m_world = nullptr;
};
