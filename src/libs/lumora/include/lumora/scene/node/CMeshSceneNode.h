#pragma once
// Shows one mesh. It registers once per kind of material it holds (solid, blended, and shadow
// caster when flagged) and, drawn in a pass, draws the buffers whose blending matches it: so
// each buffer is drawn once per frame, in the pass of its kind. While the scene manager
// compiles static geometry every buffer is drawn.
#include "lumora/scene/node/IMeshSceneNode.h"

namespace lumora::scene {

class CMeshSceneNode : public IMeshSceneNode {
public:
    CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, int id = -1,
                   const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                   const core::quaternion& rotation = core::quaternion(),
                   const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));

    void setMesh(const boost::intrusive_ptr<IMesh>& mesh) override { Mesh = mesh; }
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return Mesh; }

    // The mesh's box; the zero box without a mesh.
    const core::aabbox3df& getBoundingBox() const override;
    unsigned int getMaterialCount() const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    // The node's own culling type, frustum_box at first.
    void setAutomaticCulling(const void* context, E_CULLING_TYPE type) override { CullingType = type; }
    E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const override { return CullingType; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_MESH; }

    bool onRegisterSceneNode(const void* context) override;
    void render(void* context) override;
    // A node on a copy of the mesh; its culling type starts again at frustum_box.
    boost::intrusive_ptr<ISceneNode> clone() const override;

    // Writes "Mesh", the name the mesh cache knows the mesh by.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // render calls since the node last registered.
    std::uint32_t getRenderCount() const { return RenderCount; }

protected:
    boost::intrusive_ptr<IMesh> Mesh;
    std::uint32_t RenderCount = 0;
    E_CULLING_TYPE CullingType = EAC_FRUSTUM_BOX;
};

} // namespace lumora::scene
