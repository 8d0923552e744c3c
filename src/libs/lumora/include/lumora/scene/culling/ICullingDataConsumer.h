#pragma once
// The callback through which the culler reaches a node: the node's getCullingData calls
// consume(node, data) once per piece of culling data it has (null data for most nodes).
namespace lumora::scene {

class ISceneNode;

class ICullingDataConsumer {
public:
    virtual ~ICullingDataConsumer() = default;
    virtual void consume(ISceneNode* node, const void* cullingData) = 0;
};

} // namespace lumora::scene
