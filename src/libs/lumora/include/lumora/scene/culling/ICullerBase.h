#pragma once
// A culler that leaves the scene update to the scene manager, ignores the change notices and
// keeps the three counters of its last pass.
#include "lumora/scene/culling/ICuller.h"

namespace lumora::scene {

class ICullerBase : public ICuller {
public:
    bool update(CSceneManager*, bool) override { return false; }

    void notifyHierarchyChanged(ISceneNode*, ISceneNode*) override {}
    void notifyVisibilityChanged(ISceneNode*) override {}
    void notifyCameraChanged(CSceneManager*) override {}
    void notifySceneManagerChanged(CSceneManager*, ISceneNode*) override {}

    std::uint32_t getTraversedNodeCount() const override { return TraversedNodeCount; }
    std::uint32_t getCullTestCount() const override { return CullTestCount; }
    std::uint32_t getCulledCount() const override { return CulledCount; }
    std::uint32_t getUpdatedNodeCount() const override { return 0; }

protected:
    std::uint32_t TraversedNodeCount = 0;
    std::uint32_t CullTestCount = 0;
    std::uint32_t CulledCount = 0;
};

} // namespace lumora::scene
