#pragma once
// Moves the light manager's blend between the level's two light sets over a scripted duration
// with a chosen easing, or ties it to the height of a node the level animates. Updated once per
// frame; the only writer of the light manager's sets and factor during a level.
namespace lumora::scene {
class ISceneNode;
}
class LightManager;

class LightSwitch {
public:
    explicit LightSwitch(LightManager* lights) : m_lights(lights) {}
    virtual ~LightSwitch() = default;

    // Starts a transition to the first or the second set.
    void SetToFirst();
    void SetToSecond();
    // The factor follows the node's height (the y of its position) from now on; null returns to
    // timed transitions.
    void SetToObjectHeight(lumora::scene::ISceneNode const* node) { m_heightNode = node; }
    float GetEvaluatedFactor() const;
    virtual void Update(int milliseconds);

    // Written by the level script.
    float m_duration = 1.0f;
    int m_easing = 1;

private:
    int m_firstSet = 0;
    int m_secondSet = 1;
    bool m_reversed = true;
    float m_progress = 1.0f;
    lumora::scene::ISceneNode const* m_heightNode = nullptr;
    LightManager* m_lights;
};
