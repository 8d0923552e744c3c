#pragma once
// A scene whose models hold the animations a test gives, in order, each 1 s long: what animation
// event sheets need to find their rows.
#include "World/WorldScene.h"

#include <memory>
#include <utility>
#include <vector>

namespace gametest {

class SheetModel : public LevelSceneObject {
public:
    SheetModel(int id, std::vector<int> anims) : LevelSceneObject(id), m_anims(std::move(anims)) {}
    int FindAnim(int resId) const override
    {
        for (std::size_t i = 0; i < m_anims.size(); ++i)
            if (m_anims[i] == resId)
                return static_cast<int>(i);
        return -1;
    }
    int GetNumAnims() const override { return static_cast<int>(m_anims.size()); }
    int GetAnimResId(int anim) const override
    {
        return anim >= 0 && anim < GetNumAnims() ? m_anims[static_cast<std::size_t>(anim)] : -1;
    }
    int GetAnimLength(int) const override { return 1000; }

private:
    std::vector<int> m_anims;
};

class SheetScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        return std::make_unique<SheetModel>(meshId, anims);
    }
    std::vector<int> anims;
};

} // namespace gametest
