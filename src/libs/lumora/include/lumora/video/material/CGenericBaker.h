#pragma once
// The batch baker every program hands out. A batch of one program has one interleaved float
// layout whatever the sources were (positions, normals, tangents and binormals as three floats,
// texture coordinates as two, colours as four bytes; no skinning), vertices are baked in world
// space, and materials share a batch when their render states, programs and values (bone
// matrices and weight masks left out) are the same.
//
// The batch material is drawn with a copy of the first material's renderer reduced to the
// batched technique, made once per baker; later batches take over render state and values.
#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/driver/IBatchBaker.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {

class IShader;
class CMaterialRenderer;

class CGenericBaker : public IBatchBaker {
public:
    explicit CGenericBaker(const IShader* shader);
    ~CGenericBaker() override;

    void bake(const boost::intrusive_ptr<const CVertexStreams>& source, const CPrimitiveStream& sourcePrimitives,
              const CMaterial* sourceMaterial, unsigned char sourceTechnique, const unsigned char* sourceAttributeMap,
              const boost::intrusive_ptr<CVertexStreams>& destination, CPrimitiveStream& destinationPrimitives,
              const CMaterial* destinationMaterial, const unsigned char* destinationAttributeMap,
              const IVideoDriver* driver, unsigned vertexStart, unsigned vertexEnd, unsigned indexOffset,
              unsigned primitiveCount, unsigned destinationVertex, unsigned destinationPrimitive,
              unsigned attributeMask) const override;
    boost::intrusive_ptr<CMaterial> getBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                     unsigned char technique) const override;
    const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const override { return AttributeMap; }
    void configureAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>& buffer) const override;
    bool isCompatible(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique) const override;
    std::uint64_t getParameterMask() const override { return 0x22000u; }

    const IShader* getShader() const { return Shader; }

private:
    const IShader* Shader;
    boost::intrusive_ptr<CVertexAttributeMap> AttributeMap;
    mutable boost::intrusive_ptr<CMaterialRenderer> BatchRenderer;
    mutable boost::intrusive_ptr<CMaterial> BatchMaterial;
};

} // namespace lumora::video
