#pragma once
// Adds application data to the nodes of a scene file and takes it back when the file loads.
// Supplied by the caller of saveScene and loadScene.
#include <boost/intrusive_ptr.hpp>

namespace lumora::io {
class IAttributes;
}

namespace lumora::scene {

class ISceneNode;

class ISceneUserDataSerializer {
public:
    virtual ~ISceneUserDataSerializer() = default;
    // Once per node made while loading, after its element was read.
    virtual void onNodeLoaded(ISceneNode* node) = 0;
    // For each block inside a node's "userData" element.
    virtual void onReadUserData(ISceneNode* node, io::IAttributes* data) = 0;
    // Written as the node's "userData" element; null writes none.
    virtual boost::intrusive_ptr<io::IAttributes> getUserDataToSave(ISceneNode* node) = 0;
};

} // namespace lumora::scene
