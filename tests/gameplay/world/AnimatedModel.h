#pragma once
// A level object's 3D object whose animations are resources: each loads as the next index from 10
// (the low indices stand for the model's own and cutscene animations), 1000 ms long; and the
// scene that gives every object one.
#include "World/WorldScene.h"

#include <map>
#include <memory>

namespace gametest {

class AnimatedModel : public LevelSceneObject {
public:
    explicit AnimatedModel(int id) : LevelSceneObject(id) {}
    int FindAndLoadAnim(int resId) override
    {
        auto const found = loaded.find(resId);
        if (found != loaded.end())
            return found->second;
        int const index = 10 + static_cast<int>(loaded.size());
        loaded[resId] = index;
        return index;
    }
    int FindAnim(int resId) const override
    {
        auto const found = loaded.find(resId);
        return found == loaded.end() ? -1 : found->second;
    }
    int FindMixedAnim(int a, int b) override { return 1000 * a + b; }
    int GetAnimLength(int anim) const override { return anim >= 0 ? 1000 : 0; }
    void SwitchAnim(int anim, int blendMs) override
    {
        ++switches;
        LevelSceneObject::SwitchAnim(anim, blendMs);
    }
    unsigned* AnimationUsage() override { return keepsUsage ? &usage : nullptr; }
    std::map<int, int> loaded;
    int switches = 0;
    bool keepsUsage = true;
    unsigned usage = 0;
};

class AnimatedScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override { return std::make_unique<AnimatedModel>(meshId); }
};

} // namespace gametest
