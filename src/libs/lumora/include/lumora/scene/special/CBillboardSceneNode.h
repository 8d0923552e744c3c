#pragma once
// A textured rectangle at the node's position that faces the active camera. Its four corners
// are rebuilt in world space at every draw from the camera's position, target and up vector;
// the node's own rotation turns the quad about its centre (a parent's rotation does not). The
// vertex streams point into the node's own vertex array, so the node draws without copying.
#include "lumora/core/vector2d.h"
#include "lumora/scene/special/IBillboardSceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class CBillboardSceneNode : public IBillboardSceneNode {
public:
    struct SVertex {
        core::vector3df Position;
        core::vector2df TexCoord;
        core::vector3df Normal;
        video::SColor Color;
    };

    CBillboardSceneNode(video::IVideoDriver* driver, int id, const core::vector3df& position,
                        const core::dimension2d<float>& size, video::SColor top, video::SColor bottom);
    ~CBillboardSceneNode() override;

    // A zero width or height becomes 1; the box uses the size as given.
    void setSize(const core::dimension2d<float>& size) override;
    const core::dimension2d<float>& getSize() const override { return Size; }
    void setColor(video::SColor colour) override;
    void setColor(video::SColor top, video::SColor bottom) override;
    void getColor(video::SColor& top, video::SColor& bottom) const override;

    void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) { Material = material; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int) const override { return Material; }
    unsigned int getMaterialCount() const override { return 1; }

    const core::aabbox3df& getBoundingBox() const override { return BoundingBox; }
    void getCullingData(ICullingDataConsumer& consumer) override;
    void setAutomaticCulling(const void*, E_CULLING_TYPE type) override { CullingType = type; }
    E_CULLING_TYPE getAutomaticCulling(const void* = nullptr) const override { return CullingType; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_BILLBOARD; }

    bool onRegisterSceneNode(const void* context) override;
    // Faces the camera; with render data also draws the quad as a triangle strip.
    void render(void* renderData) override;
    // Same place, size and material; the colours start again white.
    boost::intrusive_ptr<ISceneNode> clone() const override;

    // "Width", "Height", "Shade_Top", "Shade_Down".
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // The corners as last computed: lower and upper on the +h side, then on the -h side.
    const SVertex* getVertices() const { return Vertices; }
    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return Streams; }

private:
    core::dimension2d<float> Size;
    core::aabbox3df BoundingBox;
    boost::intrusive_ptr<video::CMaterial> Material;
    E_CULLING_TYPE CullingType = EAC_FRUSTUM_BOX;
    SVertex Vertices[4] = {};
    boost::intrusive_ptr<video::CVertexStreams> Streams;
};

} // namespace lumora::scene
