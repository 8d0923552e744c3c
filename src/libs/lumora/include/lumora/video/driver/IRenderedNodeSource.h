#pragma once
// Says which node is being drawn: the scene manager, handed to the driver by the device (and to
// a batch driver by whoever makes it). Asked at draw time, so it always answers for the draw
// under way; null between nodes.
namespace lumora::video {

class IRenderedNode;

class IRenderedNodeSource {
public:
    virtual IRenderedNode* getRenderedNode() const = 0;

protected:
    ~IRenderedNodeSource() = default;
};

} // namespace lumora::video
