#pragma once
// Decides which scene nodes register for drawing each frame. The scene manager tells it about
// changes to the hierarchy, visibility and camera, and asks it what the last pass did.
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::scene {

class CSceneManager;
class ISceneNode;

class ICuller : public IReferenceCounted {
public:
    // May run the scene update itself; true when it did.
    virtual bool update(CSceneManager* sceneManager, bool timeOnly) = 0;
    // Culls the subtree of node (the root for null) and lets every node that survives register
    // itself. Called only while the scene manager has an active camera.
    virtual void start(CSceneManager* sceneManager, const boost::intrusive_ptr<ISceneNode>& node) = 0;
    // The same for each listed subtree; the counters are the sums.
    virtual void start(CSceneManager* sceneManager, const std::vector<boost::intrusive_ptr<ISceneNode>>& nodes) = 0;

    virtual void notifyHierarchyChanged(ISceneNode* node, ISceneNode* parent) = 0;
    virtual void notifyVisibilityChanged(ISceneNode* node) = 0;
    virtual void notifyCameraChanged(CSceneManager* sceneManager) = 0;
    virtual void notifySceneManagerChanged(CSceneManager* sceneManager, ISceneNode* node) = 0;

    virtual std::uint32_t getTraversedNodeCount() const = 0;
    virtual std::uint32_t getCullTestCount() const = 0;
    virtual std::uint32_t getCulledCount() const = 0;
    virtual std::uint32_t getUpdatedNodeCount() const = 0;
};

} // namespace lumora::scene
