// Vertex arrays and draw calls of the OpenGL ES 2.0 driver, with the quads and polygon modes
// OpenGL ES 2.0 lacks drawn through the primitives it has.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <algorithm>
#include <vector>

namespace lumora::video {

namespace {

// By E_PRIMITIVE_TYPE; quads have no OpenGL primitive.
constexpr GLenum PrimitiveTypeMap[] = {GL_POINTS,         GL_LINE_STRIP,   GL_LINE_LOOP,
                                       GL_LINES,          GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                       GL_TRIANGLES,      GL_TRIANGLE_STRIP, 0};
constexpr GLenum IndexTypeMap[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
// Bytes per index, in the order of IndexTypeMap, used to turn index positions into byte offsets.
// drawPrimitives() rejects larger index types before either table is read.
constexpr unsigned IndexSizes[] = {1, 2, 4};
// By E_VERTEX_ATTRIBUTE_VALUE_TYPE; 32-bit integers have no OpenGL ES attribute type.
constexpr GLenum VertexAttributeTypeMap[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, 0, 0, GL_FLOAT};
// Indices per step of the line-mode loops, for Triangle Strip to Quads.
constexpr unsigned PrimitiveStrides[] = {1, 1, 3, 2, 4};

struct SDefaultValue {
    float X, Y, Z, W;
};

// The value a shader reads for an attribute the streams lack. White leaves a colour product
// unchanged, and normal, tangent and binormal default to the Z, X and Y axes, which form a
// right-angled frame. The rest get OpenGL's own default, (0, 0, 0, 1).
SDefaultValue defaultAttributeValue(E_VERTEX_ATTRIBUTE attribute)
{
    if (attribute == EVA_NORMAL)
        return {0, 0, 1, 1};
    if (attribute == EVA_COLOR0 || attribute == EVA_COLOR1)
        return {1, 1, 1, 1};
    if (attribute >= EVA_TANGENT0 && attribute <= EVA_TANGENT3)
        return {1, 0, 0, 1};
    if (attribute >= EVA_BINORMAL0 && attribute <= EVA_BINORMAL3)
        return {0, 1, 0, 1};
    return {0, 0, 0, 1};
}

// With a buffer object bound, base is null and the result is just the byte offset; with client
// memory it is a real address. The sum is made on integers because arithmetic on a null pointer is
// undefined.
const unsigned char* offsetPointer(const unsigned char* base, std::size_t offset)
{
    // OpenGL takes a buffer offset as a pointer value.
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

} // namespace

// OpenGL uses this constant only while the array at the location is disabled. setupArrays() sees
// to that by leaving the location out of its used mask.
void COpenGLES2Driver::setMissingAttribute(unsigned short location, E_VERTEX_ATTRIBUTE attribute)
{
    const SDefaultValue v = defaultAttributeValue(attribute);
    GL->VertexAttrib4f(location, v.X, v.Y, v.Z, v.W);
}

// Uploads pending changes, binds the buffer for drawing and returns the base that offsetPointer()
// adds offsets to: null for a buffer object, the client data for a buffer with EBU_NONE.
const unsigned char* COpenGLES2Driver::prepareBuffer(IBuffer* buffer, E_BUFFER_TYPE type)
{
    const bool memoryOnly = buffer->getUsage() == EBU_NONE;
    if ((buffer->getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) != 0) {
        if (auto* gl = dynamic_cast<CBuffer*>(buffer); gl != nullptr) {
            if (gl->hasDeviceObject())
                gl->update();
            else if (!memoryOnly)
                gl->bindImpl(6, 0);
        }
    }
    std::uint32_t name = 0;
    if (!memoryOnly)
        if (auto* gl = dynamic_cast<CBuffer*>(buffer); gl != nullptr)
            name = gl->getGLName();
    // For client memory the name stays 0, and binding 0 is required: with an object bound, OpenGL
    // would read the client address as an offset into that object.
    bindBufferCached(type, name);
    return memoryOnly ? static_cast<const unsigned char*>(buffer->getData()) : nullptr;
}

// Points each attribute the shader declares at its stream, or gives it a constant, then brings the
// enabled arrays in line. Without a shader the arrays stay as they were.
void COpenGLES2Driver::setupArrays(const IShader* shader, const CVertexStreams* streams, const unsigned char* attributeMap)
{
    if (shader == nullptr)
        return;
    unsigned char built[EVA_COUNT];
    if (attributeMap == nullptr) {
        // The map goes from attribute to stream index, and 255 marks an attribute without a
        // stream. If two streams carry the same attribute, the later one wins.
        std::fill(std::begin(built), std::end(built), static_cast<unsigned char>(255));
        if (streams != nullptr)
            for (unsigned i = 0; i < streams->getStreamCount(); ++i)
                if (streams->getStreamsBegin()[i].Attribute < EVA_COUNT)
                    built[streams->getStreamsBegin()[i].Attribute] = static_cast<unsigned char>(i);
        attributeMap = built;
    }
    std::uint32_t used = 0;
    const IBuffer* previous = nullptr;
    const unsigned char* base = nullptr;
    const SShaderVertexAttributeDef* defs = shader->getVertexAttributeDefs();
    for (unsigned a = 0; a < shader->getVertexAttributeCount(); ++a) {
        const SShaderVertexAttributeDef& def = defs[a];
        const auto attribute = static_cast<E_VERTEX_ATTRIBUTE>(def.attribute);
        if (attribute >= EVA_COUNT)
            continue;
        // An index past the last stream, such as the 255 marker, yields no stream, and the
        // attribute falls back to its constant below.
        const unsigned index = attributeMap[attribute];
        const SVertexStream* stream =
            streams != nullptr && index < streams->getStreamCount() ? streams->getStreamsBegin() + index : nullptr;
        IBuffer* buffer = stream != nullptr ? stream->Buffer.get() : nullptr;
        if (buffer == nullptr || (buffer->getUsage() == EBU_NONE && buffer->getData() == nullptr) ||
            stream->ValueType >= sizeof VertexAttributeTypeMap / sizeof VertexAttributeTypeMap[0]) {
            setMissingAttribute(def.index, attribute);
            continue;
        }
        // Streams that share a buffer often follow one another, so the buffer is prepared once per
        // run. This holds because nothing else in the loop changes the vertex buffer binding,
        // which VertexAttribPointer captures with each call.
        if (buffer != previous) {
            base = prepareBuffer(buffer, EBT_VERTEX);
            previous = buffer;
        }
        // Integer data is scaled to the unit range, so a colour byte of 255 reads as 1.0.
        // Positions and skin indices keep their plain values: a bone index of 7 has to arrive as
        // 7.0.
        const bool normalized = stream->ValueType != EVAVT_FLOAT && attribute != EVA_POSITION && attribute != EVA_SKIN_INDICES;
        // The smaller count wins, so OpenGL never reads more components than the stream holds.
        // Components the shader expects beyond that are filled from (0, 0, 0, 1).
        GL->VertexAttribPointer(def.index, std::min<GLint>(def.arraySize, stream->ComponentCount),
                                VertexAttributeTypeMap[stream->ValueType], normalized ? GL_TRUE : GL_FALSE,
                                stream->Stride, offsetPointer(base, stream->Offset));
        // The mask has 32 bits, and a shift by 32 or more would be undefined.
        if (def.index < 32)
            used |= 1u << def.index;
    }
    // Only differences reach OpenGL. With arrays 0, 1 and 2 enabled and 0 and 2 used, the single
    // call disables array 1. An array left enabled would still be read from its old pointer.
    const std::uint32_t enabled = ShadowState.EnabledVertexAttribArrays;
    for (unsigned location = 0; location < 32; ++location) {
        const std::uint32_t bit = 1u << location;
        if ((used & bit) != 0 && (enabled & bit) == 0)
            GL->EnableVertexAttribArray(location);
        else if ((used & bit) == 0 && (enabled & bit) != 0)
            GL->DisableVertexAttribArray(location);
    }
    ShadowState.EnabledVertexAttribArrays = used;
}

namespace detail {

// OpenGL ES 2.0 has no polygon mode, so points are drawn straight from the index list and outlines
// as line loops, one draw call per face.
bool drawIndexedSoftPolygonMode(const SGLDispatch& gl, const CPrimitiveStream& p, E_POLYGON_MODE mode,
                                const unsigned char* indexBase)
{
    const GLenum type = IndexTypeMap[p.IndexType];
    const unsigned size = IndexSizes[p.IndexType];
    const unsigned char* first = offsetPointer(indexBase, p.Offset);
    if (mode == EPM_POINT || p.PrimitiveType == EPT_POINTS) {
        gl.DrawElements(GL_POINTS, static_cast<GLsizei>(p.IndexCount), type, first);
        return true;
    }
    // These types are lines already, so line mode changes nothing. The test relies on the enum
    // order, in which the types up to EPT_LINES cover no area.
    if (p.PrimitiveType <= EPT_LINES) {
        gl.DrawElements(PrimitiveTypeMap[p.PrimitiveType], static_cast<GLsizei>(p.IndexCount), type, first);
        return true;
    }
    // Must come before the stride lookup, as a larger type would index past the end of
    // PrimitiveStrides.
    if (p.PrimitiveType > EPT_QUADS)
        return true;
    const unsigned loop = p.PrimitiveType >= EPT_QUAD_STRIP ? 4u : 3u;
    const unsigned stride = PrimitiveStrides[p.PrimitiveType - EPT_TRIANGLE_STRIP];
    // A loop is drawn only if all its indices exist. Eight triangle indices give loops at 0 and 3
    // and leave the last two out. The 64-bit counter keeps step + loop from wrapping near the top
    // of the 32-bit range.
    for (std::uint64_t step = 0; step + loop <= p.IndexCount; step += stride)
        gl.DrawElements(GL_LINE_LOOP, static_cast<GLsizei>(loop), type, offsetPointer(first, step * size));
    return true;
}

bool drawIndexedSoftQuads(const SGLDispatch& gl, const CPrimitiveStream& p, const unsigned char* indexBase)
{
    const GLenum type = IndexTypeMap[p.IndexType];
    const unsigned size = IndexSizes[p.IndexType];
    // Each quad takes four indices and its own draw call; left-over indices are dropped, so 10
    // indices give 2 quads. With 16-bit indices the second quad starts 8 bytes after the first.
    for (std::uint64_t q = 0; q < p.IndexCount / 4u; ++q)
        gl.DrawElements(GL_TRIANGLE_STRIP, 4, type, offsetPointer(indexBase, p.Offset + q * 4u * size));
    return true;
}

// The counterpart of drawIndexedSoftPolygonMode() for consecutive vertices. Points and lines take
// IndexCount as the number of vertices, while the loops run from VertexStart to VertexEnd.
bool drawUnindexedSoftPolygonMode(const SGLDispatch& gl, const CPrimitiveStream& p, E_POLYGON_MODE mode)
{
    const auto first = static_cast<GLint>(p.VertexStart);
    if (mode == EPM_POINT || p.PrimitiveType == EPT_POINTS) {
        gl.DrawArrays(GL_POINTS, first, static_cast<GLsizei>(p.IndexCount));
        return true;
    }
    if (p.PrimitiveType <= EPT_LINES) {
        gl.DrawArrays(PrimitiveTypeMap[p.PrimitiveType], first, static_cast<GLsizei>(p.IndexCount));
        return true;
    }
    if (p.PrimitiveType > EPT_QUADS)
        return true;
    const unsigned loop = p.PrimitiveType >= EPT_QUAD_STRIP ? 4u : 3u;
    const unsigned stride = PrimitiveStrides[p.PrimitiveType - EPT_TRIANGLE_STRIP];
    // VertexEnd is exclusive here. Triangles from vertex 4 with an end of 10 give loops at 4 and
    // 7; at 10 no whole loop fits.
    for (std::uint64_t v = p.VertexStart; v + loop <= p.VertexEnd; v += stride)
        gl.DrawArrays(GL_LINE_LOOP, static_cast<GLint>(v), static_cast<GLsizei>(loop));
    return true;
}

// Builds a triangle list, six indices per quad, in client memory and draws it in one call. The
// caller must have bound index buffer 0, or the pointer would be taken as an offset.
bool drawUnindexedSoftQuads(const SGLDispatch& gl, const CPrimitiveStream& p)
{
    const unsigned quads = getPrimitiveCount(p.PrimitiveType, p.IndexCount);
    // Quads lie 4 vertices apart; a strip's quads 2 apart with their top pair reversed.
    const unsigned step = p.PrimitiveType == EPT_QUADS ? 4u : 2u;
    static constexpr unsigned short QuadPattern[] = {0, 1, 3, 3, 1, 2};
    static constexpr unsigned short StripPattern[] = {0, 1, 2, 2, 1, 3};
    // Both patterns split a quad into two triangles of the same winding. The second quad from
    // vertex 0 becomes 4, 5, 7, 7, 5, 6 for quads and 2, 3, 4, 4, 3, 5 for a strip.
    const unsigned short* pattern = p.PrimitiveType == EPT_QUADS ? QuadPattern : StripPattern;
    std::vector<GLushort> indices;
    indices.reserve(static_cast<std::size_t>(quads) * 6u);
    for (unsigned q = 0; q < quads; ++q) {
        // The sum is made in 64 bits so that it cannot wrap and slip under the limit. The last
        // start that fits is 65532; later quads only lie higher, so the loop ends there.
        const std::uint64_t firstVertex = std::uint64_t{p.VertexStart} + std::uint64_t{q} * step;
        // 16-bit indices reach no further.
        if (firstVertex + 3u > 0xFFFFu)
            break;
        for (unsigned k = 0; k < 6; ++k)
            indices.push_back(static_cast<GLushort>(firstVertex + pattern[k]));
    }
    // OpenGL reads client indices before the call returns, so the vector may be destroyed right
    // after it.
    if (!indices.empty())
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    return true;
}

} // namespace detail

// Chooses between a native draw and one of the replacements. The arrays, the shader and the index
// buffer must be set up already. A type out of range draws nothing yet returns true, and the check
// protects the table lookups below.
bool COpenGLES2Driver::drawPrimitives(const CPrimitiveStream& p, const unsigned char* indexBase)
{
    // Without an index buffer the index type is not read.
    if (p.PrimitiveType > EPT_QUADS || (p.IndexBuffer && p.IndexType > EIT_32BIT))
        return true;
    // The front mode decides for both faces. Any mode but EPM_FILL is handled before the quad
    // cases, so quads in line or point mode do not reach the quad replacements.
    const E_POLYGON_MODE mode = PolygonModeFront;
    if (p.IndexBuffer) {
        if (mode != EPM_FILL)
            return detail::drawIndexedSoftPolygonMode(*GL, p, mode, indexBase);
        if (p.PrimitiveType == EPT_QUADS)
            return detail::drawIndexedSoftQuads(*GL, p, indexBase);
        GL->DrawElements(PrimitiveTypeMap[p.PrimitiveType], static_cast<GLsizei>(p.IndexCount),
                         IndexTypeMap[p.IndexType], offsetPointer(indexBase, p.Offset));
        return true;
    }
    if (mode != EPM_FILL)
        return detail::drawUnindexedSoftPolygonMode(*GL, p, mode);
    if (p.PrimitiveType == EPT_QUADS || p.PrimitiveType == EPT_QUAD_STRIP) {
        // The index list is read from memory: no index buffer may be bound.
        bindBufferCached(EBT_INDEX, 0);
        return detail::drawUnindexedSoftQuads(*GL, p);
    }
    // Without indices, IndexCount serves as the vertex count.
    GL->DrawArrays(PrimitiveTypeMap[p.PrimitiveType], static_cast<GLint>(p.VertexStart),
                   static_cast<GLsizei>(p.IndexCount));
    return true;
}

// Draws with the material, shader and vertex arrays the driver already has; only the index buffer
// is prepared again. Unlike drawImpl(), it makes one draw, not one per pass, and leaves SceneMode
// alone.
bool COpenGLES2Driver::redrawImpl(const CPrimitiveStream& primitives, CDriverBinding**)
{
    Flags |= ESF_IN_DRAW;
    if (SceneMode == 1)
        ++DrawCalls2D;
    else
        ++DrawCalls;
    PrimitivesDrawn += primitives.getPrimitiveCount();
    const unsigned char* indexBase = nullptr;
    if (primitives.IndexBuffer)
        indexBase = prepareBuffer(primitives.IndexBuffer.get(), EBT_INDEX);
    const bool result = drawPrimitives(primitives, indexBase);
    Flags &= ~static_cast<std::uint32_t>(ESF_IN_DRAW);
    return result;
}

namespace {

// The pass of the current material the driver draws, or null when there is none.
const SRenderPass* currentPass(const CMaterial* material, unsigned char technique, unsigned char pass)
{
    if (material == nullptr)
        return nullptr;
    const CMaterialRenderer& renderer = *material->getMaterialRenderer();
    // The technique is checked first because the pass count is read from it. Callers take null as
    // nothing to draw or commit.
    if (technique >= renderer.getTechniqueCount() || pass >= renderer.getTechnique(technique).PassCount)
        return nullptr;
    return &renderer.getRenderPass(technique, pass);
}

} // namespace

// One pass's vertex arrays; the scope a pass is drawn in. Every pass asks for its irradiance
// again.
struct COpenGLES2Driver::SDrawSetup {
    SDrawSetup(COpenGLES2Driver& driver, const CVertexStreams* streams, const unsigned char* attributeMap)
        : Driver(driver)
    {
        // Attribute locations come from CurrentShader, so the pass's shader must be committed
        // before this object is made.
        driver.setupArrays(driver.CurrentShader, streams, attributeMap);
    }
    ~SDrawSetup() { Driver.releaseIrradianceCache(); }
    // A copy would release the irradiance cache a second time.
    SDrawSetup(const SDrawSetup&) = delete;
    SDrawSetup& operator=(const SDrawSetup&) = delete;

    COpenGLES2Driver& Driver;
};

// Prepares pass 0 only; drawImpl() switches to the later passes itself. Parameters that depend on
// the vertex streams wait for the draw.
void COpenGLES2Driver::commitCurrentMaterial()
{
    SRenderPass* pass = const_cast<SRenderPass*>(currentPass(CurrentMaterial, CurrentTechnique, 0));
    if (pass == nullptr)
        return;
    applyPassRenderState(pass->RenderState);
    pass->Applied = 0;
    if (pass->Shader.get() != CurrentShader)
        commitShader(pass->Shader.get());
    // The parameters are written to CurrentShader, so this has to follow the shader switch.
    commitCurrentMaterialDirectParameters(0);
}

// Applies just the render state of the renderer's first pass; the shader and the parameters stay
// as they are.
void COpenGLES2Driver::commitMaterialRenderer(CMaterialRenderer* renderer)
{
    if (renderer == nullptr || CurrentTechnique >= renderer->getTechniqueCount() ||
        renderer->getTechnique(CurrentTechnique).PassCount == 0)
        return;
    SRenderPass& pass = renderer->getRenderPass(CurrentTechnique, 0);
    applyPassRenderState(pass.RenderState);
    pass.Applied = 0;
}

unsigned short COpenGLES2Driver::commitCurrentMaterialDirectParameters(unsigned char passIndex)
{
    const SRenderPass* pass = currentPass(CurrentMaterial, CurrentTechnique, passIndex);
    if (pass == nullptr || pass->Bindings == nullptr)
        return 0;
    // The plain bindings come first in the array, so this range ends where
    // commitCurrentMaterialIndirectParameters() begins.
    return commitCurrentMaterialParametersAux(CurrentShader, *CurrentMaterial, pass->Bindings,
                                              pass->Bindings + pass->PlainBindingCount, 0);
}

unsigned short COpenGLES2Driver::commitCurrentMaterialIndirectParameters(unsigned char passIndex,
                                                                         const CVertexStreams* streams,
                                                                         const unsigned char* attributeMap)
{
    const SRenderPass* pass = currentPass(CurrentMaterial, CurrentTechnique, passIndex);
    if (pass == nullptr)
        return 0;
    if (pass->Bindings != nullptr) {
        // The array holds plain, then texture and light, then global bindings. With 5 plain, 2
        // texture and light and 9 bindable parameters, the material supplies entries 5 and 6 here
        // and the global manager 7 and 8.
        const SShaderParameterBinding* indirect = pass->Bindings + pass->PlainBindingCount;
        const SShaderParameterBinding* globals = indirect + pass->TextureLightBindingCount;
        const SShaderParameterBinding* end = pass->Bindings + CMaterialRenderer::getBindableParameterCount(pass->Shader.get());
        unsigned short unit = commitCurrentMaterialParametersAux(CurrentShader, *CurrentMaterial, indirect, globals, 0);
        // The globals start from the unit the first call returned, so they do not reuse the units
        // taken by the material's own bindings.
        if (GlobalMaterialParameterManager != nullptr && globals < end)
            commitCurrentMaterialParametersAux(CurrentShader, *GlobalMaterialParameterManager, globals, end, unit);
    }
    commitCurrentMaterialAutomaticParameters(CurrentShader, streams, attributeMap);
    return 0;
}

// Draws the primitives once per pass of the current technique. commitCurrentMaterial() must have
// applied pass 0 beforehand, since the loop switches state and shader only from the second pass
// on. Without a pass or streams it returns false and counts nothing.
bool COpenGLES2Driver::drawImpl(const boost::intrusive_ptr<const CVertexStreams>& streams,
                                const CPrimitiveStream& primitives, CDriverBinding**)
{
    CMaterial* material = CurrentMaterial;
    if (currentPass(material, CurrentTechnique, 0) == nullptr || !streams)
        return false;
    const unsigned passes = material->getMaterialRenderer()->getTechnique(CurrentTechnique).PassCount;
    Flags |= ESF_IN_DRAW;
    if (SceneMode == 1) {
        ++DrawCalls2D;
    } else {
        ++DrawCalls;
        SceneMode = 2;
    }
    // Counted once per call, however many passes follow.
    PrimitivesDrawn += primitives.getPrimitiveCount();
    const unsigned char* indexBase = nullptr;
    if (primitives.IndexBuffer)
        indexBase = prepareBuffer(primitives.IndexBuffer.get(), EBT_INDEX);
    bool result = true;
    for (unsigned i = 0; i < passes; ++i) {
        const auto passIndex = static_cast<unsigned char>(i);
        const SRenderPass& pass = material->getMaterialRenderer()->getRenderPass(CurrentTechnique, passIndex);
        // A null map makes setupArrays() work one out from the streams.
        const unsigned char* map = nullptr;
        if (CurrentAttributeMap != nullptr && CurrentAttributeMap[i])
            map = CurrentAttributeMap[i]->getEntries();
        if (i > 0) {
            applyPassRenderState(pass.RenderState);
            if (pass.Shader.get() != CurrentShader)
                commitShader(pass.Shader.get());
            commitCurrentMaterialDirectParameters(passIndex);
        }
        commitCurrentMaterialIndirectParameters(passIndex, streams.get(), map);
        // Lives until the end of the iteration, so the irradiance cache is released after this
        // pass has been drawn and before the next one starts.
        SDrawSetup setup(*this, streams.get(), map);
        // Arrays may have bound another buffer: the index buffer goes back on.
        if (primitives.IndexBuffer)
            indexBase = prepareBuffer(primitives.IndexBuffer.get(), EBT_INDEX);
        // The draw stands first in the expression, so a pass is still drawn after an earlier one
        // failed.
        result = drawPrimitives(primitives, indexBase) && result;
    }
    Flags &= ~static_cast<std::uint32_t>(ESF_IN_DRAW);
    return result;
}

// Draws through the current material, using the first texture of its first pass if it has one;
// with no valid pass nothing is drawn. The source rectangle is in texture pixels and counts only
// with a texture.
void COpenGLES2Driver::draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source,
                                       const SColor* colors, const core::rect<int>* clipRect)
{
    static const SColor white[4] = {SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu),
                                    SColor(0xFFFFFFFFu)};
    // A local copy, so clip() can be handed the corner colours without touching the caller's
    // array.
    SColor corners[4];
    for (unsigned i = 0; i < 4; ++i)
        corners[i] = colors != nullptr ? colors[i] : white[i];
    ITexture* texture = nullptr;
    if (currentPass(CurrentMaterial, CurrentTechnique, 0) != nullptr) {
        const CMaterialRenderer& renderer = *CurrentMaterial->getMaterialRenderer();
        const unsigned short id = renderer.getParameterID(CurrentTechnique, 0, ESS_VERTEX, ESS_COUNT, ESPT_TEXTURE, true);
        boost::intrusive_ptr<ITexture> value;
        // 0xFFFF means no such parameter and must be ruled out first, because it also has the
        // global bit 0x8000 set. An id of 0x8003 stands for parameter 3 of the global manager.
        if (id != 0xFFFF) {
            if ((id & 0x8000u) != 0) {
                if (GlobalMaterialParameterManager != nullptr)
                    GlobalMaterialParameterManager->getParameter(static_cast<unsigned short>(id & 0x7FFFu), 0u, value);
            } else {
                CurrentMaterial->getParameter(id, 0u, value);
            }
        }
        texture = value.get();
        core::rect<int> d = destination;
        // A texture without an area would cause a division by zero below, so it is treated as no
        // texture.
        if (texture != nullptr && texture->getWidth() > 0 && texture->getHeight() > 0) {
            const float w = static_cast<float>(texture->getWidth());
            const float h = static_cast<float>(texture->getHeight());
            // Turns pixels into texture coordinates: 64 to 128 on a texture 256 wide becomes 0.25
            // to 0.5.
            core::rect<float> coords(static_cast<float>(source.UpperLeftCorner.X) / w,
                                     static_cast<float>(source.UpperLeftCorner.Y) / h,
                                     static_cast<float>(source.LowerRightCorner.X) / w,
                                     static_cast<float>(source.LowerRightCorner.Y) / h);
            if (clipRect != nullptr && !clip(d, coords, *clipRect, corners))
                return;
            drawQuads(d, coords, corners);
            return;
        }
        if (clipRect != nullptr) {
            d.LowerRightCorner.X = std::min(d.LowerRightCorner.X, clipRect->LowerRightCorner.X);
            d.LowerRightCorner.Y = std::min(d.LowerRightCorner.Y, clipRect->LowerRightCorner.Y);
            d.UpperLeftCorner.X = std::max(d.UpperLeftCorner.X, clipRect->UpperLeftCorner.X);
            d.UpperLeftCorner.Y = std::max(d.UpperLeftCorner.Y, clipRect->UpperLeftCorner.Y);
            // Without overlap the corners have crossed, and this pulls them together into an empty
            // rectangle. A span of 0 to 10 clipped to 20 to 30 first becomes 20 to 10, then 10 to
            // 10.
            d.UpperLeftCorner.X = std::min(d.UpperLeftCorner.X, d.LowerRightCorner.X);
            d.UpperLeftCorner.Y = std::min(d.UpperLeftCorner.Y, d.LowerRightCorner.Y);
        }
        drawQuads(d, core::rect<float>(0.0f, 0.0f, 0.0f, 0.0f), corners);
    }
}

} // namespace lumora::video
