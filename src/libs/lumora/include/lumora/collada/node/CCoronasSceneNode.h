#pragma once
// A glow over a light source: a textured quad at the node's world position that faces the
// viewer, keeps one size on screen at any distance, is drawn over everything else (depth test
// "Always") and turns as the viewer moves nearer or farther. Only an installed blocking test
// can hide it. The vertex buffer wraps the node's own four vertices, so drawing uploads and
// allocates nothing; the quad is rebuilt at every draw.
#include "lumora/core/dimension2d.h"
#include "lumora/core/line3d.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/image/SColor.h"

namespace lumora::collada {

class CColladaDatabase;
class CRootSceneNode;
struct SCoronas;
struct SMaterial;

class CCoronasSceneNode : public scene::ISceneNode {
public:
    // True hides the corona; the line runs from the corona to the active camera.
    using BlockingTest = bool (*)(const core::line3df& line, void* userData);

    struct SVertex {
        core::vector3df Position;
        float TexCoord[2];
        core::vector3df Normal;
        video::SColor Color;
    };
    static_assert(sizeof(SVertex) == 36);

    CCoronasSceneNode(const CColladaDatabase& database, video::IVideoDriver* driver, const SCoronas& record,
                      CRootSceneNode* root);
    CCoronasSceneNode(video::IVideoDriver* driver, int id, const core::vector3df& position,
                      const boost::intrusive_ptr<video::CMaterial>& material, const core::dimension2d<float>& size,
                      video::SColor color);
    ~CCoronasSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    bool onRegisterSceneNode(const void* context) override;
    void render(void* context) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    void getCullingData(scene::ICullingDataConsumer& consumer) override;
    scene::E_SCENE_NODE_TYPE getType() const override;
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    unsigned int getMaterialCount() const override { return 1; }

    // A width or height of 0 becomes 1.
    virtual void setSize(const core::dimension2d<float>& size);
    void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) { Material = material; }
    // The root scene node's material of the record; nothing changes when it has none.
    void setMaterial(const SMaterial* record, video::IVideoDriver* driver);
    void setBlockingTest(BlockingTest test, void* userData)
    {
        Blocking = test;
        BlockingUserData = userData;
    }
    bool isBlocked() const;

    float getWidth() const { return Width; }
    float getHeight() const { return Height; }
    float getRotationPerDistance() const { return RotationPerDistance; }
    float getBaseRotation() const { return BaseRotation; }
    const SVertex* getVertices() const { return Vertices; }
    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const { return VertexStreams; }
    CRootSceneNode* getRootSceneNode() const { return Root; }

protected:
    void setupQuad(video::IVideoDriver* driver, video::SColor color);
    // The quad's positions for the current camera; false when there is nothing to draw with.
    bool updateQuad();

    BlockingTest Blocking = nullptr;
    void* BlockingUserData = nullptr;
    float RotationPerDistance = 0.0f;
    float BaseRotation = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    core::aabbox3df Box;
    boost::intrusive_ptr<video::CMaterial> Material;
    SVertex Vertices[4];
    boost::intrusive_ptr<video::CVertexStreams> VertexStreams;
    CRootSceneNode* Root = nullptr;
};

} // namespace lumora::collada
