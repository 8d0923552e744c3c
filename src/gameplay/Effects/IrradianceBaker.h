#pragma once
// Writes the level's irradiance, evaluated for each vertex normal, into the vertex colours of
// the meshes under a scene node: once per mesh at its centre, or (quality 1) at every vertex.
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

class IrradianceManager;
namespace lumora::scene {
class CMeshBuffer;
class IMesh;
class ISceneNode;
} // namespace lumora::scene

class IrradianceBaker {
public:
    enum Quality : int { PerMesh = 0, PerVertex = 1 };

    explicit IrradianceBaker(IrradianceManager* irradiance) : m_irradiance(irradiance) {}

    void BakeNode(lumora::scene::ISceneNode* node, Quality quality);
    static std::vector<lumora::scene::ISceneNode*> FindMeshes(lumora::scene::ISceneNode* node);
    void BakeMesh(boost::intrusive_ptr<lumora::scene::IMesh> const& mesh, Quality quality);
    void BakeMeshBuffer(boost::intrusive_ptr<lumora::scene::CMeshBuffer> const& buffer,
                        lumora::core::vector3d<float> const& centre);
    void BakeBuffer(void* vertices, lumora::core::vector3d<float> const& centre, int positionOffset, int normalOffset,
                    int colourOffset, int stride, int vertexCount);

    void SetQuality(Quality quality) { m_quality = quality; }

private:
    Quality m_quality = PerMesh;
    IrradianceManager* m_irradiance;
};
