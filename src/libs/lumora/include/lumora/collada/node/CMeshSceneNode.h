#pragma once
// Puts a database mesh into the scene graph. At registration it asks the mesh to prepare each
// buffer and registers every buffer that is ready on its own, in the solid or the transparent
// pass by the blending of its material's first pass (render data: buffer index + 1). Drawing a
// registered buffer sets the mesh's transformation, prepares the buffer again unless the mesh
// says its vertices are still valid, draws it through its material and gives back any process
// buffer the preparation took. Static, morphing and skinned meshes differ only in their
// answers to the preparation protocol.
//
// A buffer without a material (an instance listing fewer materials than the geometry has
// groups) is neither registered nor drawn.
//
// A node may hold what its mesh is made of instead of the mesh: the geometry, the instance and
// the instance's material. The mesh is then made the first time anything asks for it (the box
// and the id come from the records without it), as the construction would have made it.
#include "lumora/collada/file/SCollada.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/collada/construction/SceneObjectPool.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/scene/node/IMeshSceneNode.h"

namespace lumora::collada {

class CMeshSceneNode : public scene::IMeshSceneNode {
public:
    LUMORA_POOLED_SCENE_OBJECT
    // Set with the transformed-box flag: the world box is computed from the vertices.
    static constexpr std::uint32_t EF_EXACT_BOX = 0x800;
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daem"));

    CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, const SNode* node = nullptr, int id = 0,
                   const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                   const core::quaternion& rotation = core::quaternion(),
                   const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    // The mesh of `geometry` (whose mesh record is `mesh`) with `instance`'s material is made on
    // first use. For a geometry of `database` whose group buffers are made already, with the
    // default factory.
    CMeshSceneNode(CColladaDatabase database, video::IVideoDriver* driver, const SGeometry& geometry,
                   const SMesh& mesh, const SInstanceGeometry& instance,
                   boost::intrusive_ptr<video::CMaterial> material);
    // With the world matrix's values left for the maker to write (ISceneNode::SWorldLater), the
    // handle made of a hold on the database's file and the material (null or not) taken over
    // with a hold the caller took.
    CMeshSceneNode(SWorldLater, SHeldFile database, video::IVideoDriver* driver, const SGeometry& geometry,
                   const SMesh& mesh, const SInstanceGeometry& instance, video::CMaterial* heldMaterial);
    ~CMeshSceneNode() override;

    bool onRegisterSceneNode(const void* context) override;
    void onAnimate(float timeMs) override;
    void render(void* renderData) override;
    int getRenderVertexCount(void* renderData) const override;
    const core::aabbox3df& getBoundingBox() const override;
    const core::aabbox3df& getTransformedBoundingBox() const override;
    const char* getUID() const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;
    unsigned int getMaterialCount() const override;
    void setAutomaticCulling(const void* context, scene::E_CULLING_TYPE type) override { CullingType = type; }
    scene::E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const override { return CullingType; }
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }
    // Not copied.
    boost::intrusive_ptr<scene::ISceneNode> clone() const override { return nullptr; }
    void onVisibilityChange(bool) override {}

    // The mesh is set at construction and stays.
    void setMesh(const boost::intrusive_ptr<scene::IMesh>&) override {}
    const boost::intrusive_ptr<scene::IMesh>& getMesh() const override
    {
        if (Pending)
            makeMesh();
        return Mesh;
    }
    IMesh* getDatabaseMesh() const { return static_cast<IMesh*>(getMesh().get()); }
    const SNode* getNodeRecord() const { return Node; }

protected:
    const SNode* Node = nullptr;
    mutable boost::intrusive_ptr<scene::IMesh> Mesh;
    scene::E_CULLING_TYPE CullingType = scene::EAC_FRUSTUM_BOX;

private:
    // A database group's walk after construction sets the world matrix of its mesh nodes.
    friend class CSceneNode;

    void makeMesh() const;

    // What the mesh is made of while Pending.
    mutable bool Pending = false;
    mutable CColladaDatabase PendingDatabase;
    video::IVideoDriver* PendingDriver = nullptr;
    const SGeometry* PendingGeometry = nullptr;
    const SInstanceGeometry* PendingInstance = nullptr;
    mutable boost::intrusive_ptr<video::CMaterial> PendingMaterial;
    core::aabbox3df PendingBox;
};

} // namespace lumora::collada
