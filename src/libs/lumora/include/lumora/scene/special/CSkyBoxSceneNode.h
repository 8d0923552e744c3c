#pragma once
// The distant backdrop: a textured cube of six faces, half-size 10, always centred on the active
// camera so the camera never comes nearer to it. It draws with the built-in "Unlit Textured No
// Depth" material, one instance per face; a face without a texture is not drawn. With an
// orthographic camera it draws instead the one face the camera looks at as a full-screen image.
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/texture/ITexture.h"

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class CSkyBoxSceneNode : public ISceneNode {
public:
    // Any texture may be null.
    CSkyBoxSceneNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& top,
                     const boost::intrusive_ptr<video::ITexture>& bottom, const boost::intrusive_ptr<video::ITexture>& left,
                     const boost::intrusive_ptr<video::ITexture>& right, const boost::intrusive_ptr<video::ITexture>& front,
                     const boost::intrusive_ptr<video::ITexture>& back, int id);
    ~CSkyBoxSceneNode() override;

    bool onRegisterSceneNode(const void* context) override;
    void render(void* renderData) override;
    // The zero box at the origin, whatever the transformation.
    const core::aabbox3df& getBoundingBox() const override { return BoundingBox; }
    void getCullingData(ICullingDataConsumer& consumer) override;
    // Face materials 0 to 5 (front, left, back, right, top, bottom); empty past the last.
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    unsigned int getMaterialCount() const override { return 6; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_SKY_BOX; }
    // Shares this node's face materials: a texture set on one shows on both.
    boost::intrusive_ptr<ISceneNode> clone() const override;

    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return Streams; }
    unsigned short getTextureParameterId() const { return TextureParameterId; }
    // The face an orthographic camera looking along direction shows.
    static int getOrthogonalFace(core::vector3df direction);

private:
    boost::intrusive_ptr<video::ITexture> getFaceTexture(unsigned int face) const;

    core::aabbox3df BoundingBox;
    boost::intrusive_ptr<video::CVertexStreams> Streams;
    boost::intrusive_ptr<video::CMaterial> Materials[6];
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
    unsigned short TextureParameterId = 0xFFFF;
};

} // namespace lumora::scene
