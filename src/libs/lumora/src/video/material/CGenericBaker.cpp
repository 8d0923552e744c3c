/*
 * Merges draws with matching materials into common vertex and index buffers. A baker keeps one
 * batch renderer and one batch material, made by getBatchMaterial when first needed and refreshed
 * by later calls; isCompatible compares candidates with that material and answers false until it
 * exists. configureAppendBuffer lays out the interleaved vertices that the baker's shader needs,
 * and bake copies one draw into place, taking positions and directions through the world
 * transform. Although const, configureAppendBuffer and getBatchMaterial change what the baker
 * holds, so the order of calls matters.
 */
#include "lumora/video/material/CGenericBaker.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/video/batch/BatchUtilities.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/shader/IShader.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumora::video {

namespace {

bool isDirection(unsigned a)
{
    return a == EVA_NORMAL || (a >= EVA_TANGENT0 && a <= EVA_BINORMAL3);
}

bool isTexCoord(unsigned a)
{
    return a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD15;
}

// Returns a plain pointer without adding a reference, so it is good only while the pass keeps its
// shader. Null for a missing material, technique or pass lets bake try the next place to find one.
const IShader* firstShader(const CMaterial* material, unsigned char technique)
{
    if (material == nullptr)
        return nullptr;
    const CMaterialRenderer& r = *material->getMaterialRenderer();
    if (technique >= r.getTechniqueCount() || r.getTechnique(technique).PassCount == 0)
        return nullptr;
    return r.getRenderPass(technique, 0).Shader.get();
}

// Whether vertices [first, first + count) of a stream lie inside its buffer.
bool inside(const SVertexStream& s, std::uint64_t first, std::uint64_t count, unsigned elementBytes)
{
    if (!s.Buffer || count == 0)
        return false;
    // The last vertex needs only its element, not a full stride: offset 12, stride 32 and 4
    // vertices of 12 bytes from vertex 0 end at 12 + 96 + 12 = 120. With a count of 0 the
    // subtraction could wrap, hence the exit above.
    const std::uint64_t end = s.Offset + (first + count - 1) * s.Stride + elementBytes;
    return end <= s.Buffer->getSize();
}

// Copies bytes because stream data need not be aligned for its type. Shorts and bytes come back as
// raw whole numbers that the caller has to scale; an unsupported type gives 0.
float readComponent(const unsigned char* p, E_VERTEX_ATTRIBUTE_VALUE_TYPE type, unsigned i)
{
    switch (type) {
    case EVAVT_FLOAT: {
        float v;
        std::memcpy(&v, p + 4u * i, 4);
        return v;
    }
    case EVAVT_SHORT: {
        std::int16_t v;
        std::memcpy(&v, p + 2u * i, 2);
        return static_cast<float>(v);
    }
    case EVAVT_BYTE:
        return static_cast<float>(static_cast<std::int8_t>(p[i]));
    default:
        return 0.0f;
    }
}

void writeFloats(unsigned char* p, const float* v, unsigned n)
{
    std::memcpy(p, v, 4u * n);
}

// Has to run before a hash is read. A technique with one pass is refreshed only when that pass is
// marked dirty, one with several passes on every call.
void updateHashIfNeeded(const CMaterialRenderer& r, unsigned char technique)
{
    const CMaterialRenderer::STechniqueRecord& t = r.getTechnique(technique);
    if (t.PassCount > 1 || (t.PassCount == 1 && t.FirstPass[0].HashDirty != 0))
        r.updateRenderStateHashCode(technique);
}

} // namespace

CGenericBaker::CGenericBaker(const IShader* shader) : Shader(shader)
{
    std::uint8_t none[EVA_COUNT];
    // 255 marks an attribute without a stream, which holds for all of them until
    // configureAppendBuffer fills the map.
    std::memset(none, 255, sizeof none);
    AttributeMap = new CVertexAttributeMap(none);
}

CGenericBaker::~CGenericBaker() = default;

// Attributes are packed in the order the shader lists them: position, normal, colour 0 and texture
// coordinate 0 get offsets 0, 12, 24 and 28, with a stride of 36. Without a shader the map is all
// 255 and the stride is 0.
void CGenericBaker::configureAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->reset();
    std::uint8_t entries[EVA_COUNT];
    std::memset(entries, 255, sizeof entries);
    int offset = 0;
    if (Shader != nullptr) {
        const SShaderVertexAttributeDef* defs = Shader->getVertexAttributeDefs();
        for (unsigned i = 0; i < Shader->getVertexAttributeCount(); ++i) {
            const unsigned a = defs[i].attribute;
            if (a >= EVA_COUNT)
                continue;
            // The stream number equals the attribute number. It is set before the next test, so
            // attributes from EVA_SKIN_WEIGHTS on have a map entry but get no room in the vertex.
            entries[a] = static_cast<std::uint8_t>(a);
            if (a >= EVA_SKIN_WEIGHTS)
                continue;
            if (a == EVA_COLOR0 || a == EVA_COLOR1) {
                buffer->configureStream(static_cast<std::uint8_t>(a), offset, EVAVT_UBYTE, 4);
                offset += 4;
            } else if (isTexCoord(a)) {
                buffer->configureStream(static_cast<std::uint8_t>(a), offset, EVAVT_FLOAT, 2);
                offset += 8;
            } else {
                buffer->configureStream(static_cast<std::uint8_t>(a), offset, EVAVT_FLOAT, 3);
                offset += 12;
            }
        }
    }
    *AttributeMap = CVertexAttributeMap(entries);
    buffer->adjustStride(static_cast<std::uint16_t>(offset));
}

// Once made, the same material object is returned each time with its parameters overwritten, so a
// caller still holding it sees the new values. The chosen technique is number 0 in the batch
// renderer, which is why the batch side uses 0 throughout.
boost::intrusive_ptr<CMaterial> CGenericBaker::getBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                                unsigned char technique) const
{
    if (!material)
        return nullptr;
    const boost::intrusive_ptr<CMaterialRenderer>& source = material->getMaterialRenderer();
    if (technique >= source->getTechniqueCount() || source->getTechnique(technique).PassCount == 0)
        return nullptr;
    if (!BatchRenderer) {
        // A renderer of the batched technique only, registered once per baker.
        IVideoDriver* driver = source->getDriver();
        CMaterialRendererManager* manager = driver != nullptr ? driver->getMaterialRendererManager() : nullptr;
        if (manager == nullptr)
            return nullptr;
        const std::string name = manager->getUniqueName(source->getName());
        BatchRenderer = core::cloneMaterialRenderer(*source, technique, *manager, name.c_str());
        if (!BatchRenderer)
            return nullptr;
        BatchRenderer->initParametersToIdentity();
        static const char Letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // An unnamed material gives "_" and the random letters only.
        const char* sourceName = material->getName();
        std::string materialName = sourceName != nullptr ? sourceName : "";
        materialName += '_';
        for (int i = 0; i < 10; ++i)
            materialName += Letters[std::rand() % 62];
        BatchMaterial = CMaterial::allocate(BatchRenderer, materialName.c_str());
    } else {
        const SRenderPass& from = source->getRenderPass(technique, 0);
        if (BatchRenderer->getRenderPass(0, 0).RenderState != from.RenderState)
            BatchRenderer->setRenderState(0, 0, from.RenderState);
    }
    if (!BatchMaterial)
        return nullptr;
    core::copyMaterialParameters(*BatchMaterial, 0, *material, technique);
    return BatchMaterial;
}

// The cheap tests come first. Different hashes settle the matter, but equal ones don't prove
// equality, so shaders, render states and parameters are still compared.
bool CGenericBaker::isCompatible(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique) const
{
    if (!material || !BatchMaterial)
        return false;
    const CMaterialRenderer& mine = *BatchMaterial->getMaterialRenderer();
    const CMaterialRenderer& theirs = *material->getMaterialRenderer();
    if (technique >= theirs.getTechniqueCount())
        return false;
    // Both hashes must be current before they are compared, or a stale one could turn away a
    // material that fits.
    updateHashIfNeeded(mine, 0);
    updateHashIfNeeded(theirs, technique);
    if (mine.getHashCode(0) != theirs.getHashCode(technique))
        return false;
    if (BatchMaterial->getHashCodeInternal(0) != material->getHashCodeInternal(technique))
        return false;
    // The counts have to match before the loop, which uses one count to index the passes of both
    // renderers.
    const unsigned char passes = mine.getTechnique(0).PassCount;
    if (passes != theirs.getTechnique(technique).PassCount)
        return false;
    for (unsigned char p = 0; p < passes; ++p) {
        const SRenderPass& a = mine.getRenderPass(0, p);
        const SRenderPass& b = theirs.getRenderPass(technique, p);
        if (a.Shader != b.Shader || a.RenderState != b.RenderState)
            return false;
    }
    return BatchMaterial->areParametersEqual(0, passes, *material, technique, getParameterMask());
}

// Vertices from vertexStart up to but not including vertexEnd land at destinationVertex onwards.
// Indices shift by the difference: from 100 to 40 it wraps as unsigned and acts as -60 in 32-bit
// addition, so index 105 becomes 45. An attribute that fails a check is skipped by itself while
// the others are still written.
void CGenericBaker::bake(const boost::intrusive_ptr<const CVertexStreams>& source, const CPrimitiveStream& sp,
                         const CMaterial* sourceMaterial, unsigned char sourceTechnique,
                         const unsigned char* sourceMap, const boost::intrusive_ptr<CVertexStreams>& destination,
                         CPrimitiveStream& dp, const CMaterial* destinationMaterial, const unsigned char* destinationMap,
                         const IVideoDriver* driver, unsigned vertexStart, unsigned vertexEnd, unsigned indexOffset,
                         unsigned primitiveCount, unsigned destinationVertex, unsigned destinationPrimitive,
                         unsigned attributeMask) const
{
    if (!source || !destination || vertexEnd <= vertexStart || destinationMap == nullptr || sourceMap == nullptr)
        return;
    if (sp.PrimitiveType < EPT_TRIANGLE_STRIP || sp.PrimitiveType > EPT_QUADS)
        return;

    // Indices: the draw's triangles, moved to where its vertices land.
    if (dp.IndexBuffer)
        core::overridePrimitiveStream(sp, indexOffset, primitiveCount, dp, destinationPrimitive,
                                      destinationVertex - vertexStart);

    // Vertices.
    const IShader* shader = firstShader(sourceMaterial, sourceTechnique);
    // The source material's shader is preferred, then the destination's, then the baker's own. Its
    // attribute list drives the loop below, so without a shader no vertex is written, though the
    // indices may already be.
    if (shader == nullptr)
        shader = firstShader(destinationMaterial, 0);
    if (shader == nullptr)
        shader = Shader;
    if (shader == nullptr)
        return;
    const core::CMatrix4<float> W = driver != nullptr ? driver->getTransform(ETS_WORLD) : core::CMatrix4<float>();
    const bool identity = W.getDefinitelyIdentityMatrix();
    const std::uint32_t usable = destination->getAttributeMask() & shader->getVertexAttributeMask() & attributeMask;
    const std::uint32_t count = vertexEnd - vertexStart;
    const CVertexStreams::SDequantization* records = source->getRecords();
    const std::uint16_t states = source->getStates();

    // The diffuse colour stands in for missing vertex colours; looked up only when one is missing.
    auto diffuseOf = [sourceMaterial] {
        // Opaque white remains when there is no material, when the parameter id is 0xFFFF or when
        // its value can't be read.
        SColor diffuse(0xFFFFFFFFu);
        if (sourceMaterial != nullptr) {
            const unsigned short id = sourceMaterial->getMaterialRenderer()->getParameterID(ESPT_DIFFUSE_COLOR, 0, false);
            SColor c;
            if (id != 0xFFFF && sourceMaterial->getParameter(id, 0u, c))
                diffuse = c;
        }
        return diffuse;
    };

    const SShaderVertexAttributeDef* defs = shader->getVertexAttributeDefs();
    for (unsigned i = 0; i < shader->getVertexAttributeCount(); ++i) {
        const unsigned a = defs[i].attribute;
        if (a >= EVA_COUNT || (usable & (1u << a)) == 0)
            continue;
        const unsigned d = destinationMap[a];
        // An attribute without a stream, marked 255 in the map, drops out here.
        if (d >= destination->getStreamCount())
            continue;
        const SVertexStream& ds = destination->getStreamsBegin()[d];
        const unsigned outBytes = ds.getElementSize();
        if (outBytes == 0 || !inside(ds, destinationVertex, count, outBytes))
            continue;
        SVertexStream::SMapBuffer<unsigned char> out(ds, EBMA_WRITE_CLIENT);
        if (out.get() == nullptr)
            continue;
        const unsigned s = sourceMap[a];
        const SVertexStream* ss = s < source->getStreamCount() ? source->getStreamsBegin() + s : nullptr;
        if (ss != nullptr && ss->Buffer) {
            const unsigned inBytes = ss->getElementSize();
            // A source stream that is too short leaves the attribute unwritten; the defaults
            // further down serve only attributes with no source buffer.
            if (inBytes == 0 || !inside(*ss, vertexStart, count, inBytes))
                continue;
            SVertexStream::SMapBuffer<const unsigned char> in(*ss, EBRMA_READ_CLIENT);
            if (in.get() == nullptr)
                continue;
            const E_VERTEX_ATTRIBUTE_VALUE_TYPE type = ss->ValueType;
            const unsigned n = ss->ComponentCount;
            for (std::uint32_t k = 0; k < count; ++k) {
                const unsigned char* from = &in[vertexStart + k];
                unsigned char* to = &out[destinationVertex + k];
                if (a == EVA_POSITION) {
                    // The attribute and type are the same for every vertex, so this break comes at
                    // the first one and drops the whole attribute.
                    if (type != EVAVT_FLOAT && type != EVAVT_SHORT)
                        break;
                    core::vector3d<float> v(n > 0 ? readComponent(from, type, 0) : 0.0f,
                                            n > 1 ? readComponent(from, type, 1) : 0.0f,
                                            n > 2 ? readComponent(from, type, 2) : 0.0f);
                    // Record 0 belongs to positions. Offset and scale apply in the source's own
                    // space, so this must precede the world transform: offset 10, scale 0.5 and a
                    // stored 6 give 13.
                    if ((states & CVertexStreams::ES_QUANTIZED_POSITION) != 0)
                        v = core::vector3d<float>(records[0].Offset.X + records[0].Scale.X * v.X,
                                                  records[0].Offset.Y + records[0].Scale.Y * v.Y,
                                                  records[0].Offset.Z + records[0].Scale.Z * v.Z);
                    if (!identity)
                        W.transformVect(v);
                    const float f[3] = {v.X, v.Y, v.Z};
                    writeFloats(to, f, 3);
                } else if (a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD7) {
                    if (type != EVAVT_FLOAT && type != EVAVT_SHORT)
                        break;
                    float f[2] = {n > 0 ? readComponent(from, type, 0) : 0.0f, n > 1 ? readComponent(from, type, 1) : 0.0f};
                    const unsigned set = a - EVA_TEXCOORD0;
                    // Record 1 + set belongs to this texture coordinate, so set 2 needs at least 4
                    // records, and its flag is ES_QUANTIZED_TEXCOORD0 shifted left by 2.
                    if (set + 1 < source->getRecordCount() &&
                        (states & (CVertexStreams::ES_QUANTIZED_TEXCOORD0 << set)) != 0) {
                        f[0] = f[0] * records[1 + set].Scale.X + records[1 + set].Offset.X;
                        f[1] = f[1] * records[1 + set].Scale.Y + records[1 + set].Offset.Y;
                    }
                    writeFloats(to, f, 2);
                } else if (isDirection(a)) {
                    float scale = 1.0f;
                    // The factors are about 1/32767 and 1/127, so a stored 32767 or 127 becomes 1.
                    // The lowest values end slightly past -1: a byte of -128 gives about -1.008.
                    if (type == EVAVT_SHORT)
                        scale = 3.0518509e-05f;
                    else if (type == EVAVT_BYTE)
                        scale = 0.007874016f;
                    else if (type != EVAVT_FLOAT)
                        break;
                    core::vector3d<float> v(n > 0 ? readComponent(from, type, 0) * scale : 0.0f,
                                            n > 1 ? readComponent(from, type, 1) * scale : 0.0f,
                                            n > 2 ? readComponent(from, type, 2) * scale : 0.0f);
                    // The result is not normalised here, so any change of length made by the
                    // matrix stays in the baked direction.
                    if (!identity)
                        W.rotateVect(v);
                    const float f[3] = {v.X, v.Y, v.Z};
                    writeFloats(to, f, 3);
                } else if (a == EVA_COLOR0) {
                    if (inBytes < 4 || outBytes < 4)
                        break;
                    std::memcpy(to, from, 4);
                } else {
                    // EVA_COLOR1 and texture coordinates after EVA_TEXCOORD7 end up here and keep
                    // what the destination already held.
                    break;
                }
            }
            continue;
        }
        // Without a source buffer, directions become (0, 1, 0), colour 0 the diffuse colour and
        // texture coordinates 0 to 7 zero. A position has no default and stays unwritten. The size
        // tests in the loop keep each write inside its element.
        const SColor diffuse = a == EVA_COLOR0 ? diffuseOf() : SColor(0xFFFFFFFFu);
        for (std::uint32_t k = 0; k < count; ++k) {
            unsigned char* to = &out[destinationVertex + k];
            if (isDirection(a) && outBytes >= 12) {
                const float f[3] = {0.0f, 1.0f, 0.0f};
                writeFloats(to, f, 3);
            } else if (a == EVA_COLOR0 && outBytes >= 4) {
                std::memcpy(to, &diffuse, 4);
            } else if (a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD7 && outBytes >= 8) {
                const float f[2] = {0.0f, 0.0f};
                writeFloats(to, f, 2);
            } else {
                break;
            }
        }
    }
}

} // namespace lumora::video
