/*
 * Supports batching with three groups of free functions. The first unpacks primitives into a
 * 16-bit triangle list inside an existing index buffer. The second copies and compares material
 * parameters through one dispatch from value type to C++ type, and clones one technique of a
 * material renderer under a new name. The third packs float vertex data into bytes or shorts:
 * createQuantizedBuffer plans a compact layout, sizes the new buffers, then fills them and records
 * the scale and offset needed to restore positions and texture coordinates.
 */
#include "lumora/video/batch/BatchUtilities.h"

#include "lumora/os/Printer.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/shader/IShader.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

namespace lumora::core {

using namespace lumora::video;

namespace {

// An unknown index type gives 0, which overridePrimitiveStream takes as a reason not to map the
// source.
unsigned indexBytes(E_INDEX_TYPE type)
{
    return type == EIT_8BIT ? 1u : type == EIT_16BIT ? 2u : type == EIT_32BIT ? 4u : 0u;
}

} // namespace

// Writes primitives first to first + count of the source as triangles, starting at triangle slot
// destinationTriangle of the destination. Returns the number of bytes written, and 0 on failure.
// The destination is handled as 16-bit triangle indices, so a triangle takes 6 bytes; only the
// content of its index buffer changes, not the fields of the destination stream.
unsigned overridePrimitiveStream(const CPrimitiveStream& source, unsigned first, unsigned count,
                                 CPrimitiveStream& destination, unsigned destinationTriangle, unsigned indexOffset)
{
    // Summed in 64 bits so that a large first plus count is caught instead of wrapping to a small
    // end.
    const std::uint64_t last = std::uint64_t{first} + count;
    if (last > 0xFFFFFFFFu)
        return 0;
    const std::uint64_t triangles = getTriangleCount(source.PrimitiveType, getIndexCount(source.PrimitiveType, count));
    if (!destination.IndexBuffer) {
        os::Printer::log("overridePrimitiveStream: no destination index buffer", ELL_ERROR);
        return 0;
    }
    // The check comes before mapping and is done in 64 bits: with Offset 12, slot 10 and 4
    // triangles the buffer must hold at least 12 + 14 * 6 = 96 bytes.
    if (destination.Offset + (std::uint64_t{destinationTriangle} + triangles) * 6u > destination.IndexBuffer->getSize()) {
        os::Printer::log("overridePrimitiveStream: the triangles do not fit the destination index buffer", ELL_ERROR);
        return 0;
    }
    void* out = destination.IndexBuffer->map(EBMA_WRITE);
    if (out == nullptr) {
        os::Printer::log("overridePrimitiveStream: cannot map the destination index buffer", ELL_ERROR);
        return 0;
    }
    unsigned char* start = static_cast<unsigned char*>(out) + destination.Offset + std::size_t{destinationTriangle} * 6u;
    // Stays equal to start if the source cannot be read, so that path still unmaps the destination
    // below and returns 0.
    unsigned char* end = start;
    if (source.IndexBuffer) {
        const unsigned size = indexBytes(source.IndexType);
        // Counted from primitive 0, not from first: for a 16-bit triangle list with first 2 and
        // count 3, last is 5, so 15 indices or 30 bytes must follow source.Offset.
        const std::uint64_t needed = source.Offset + std::uint64_t{getIndexCount(source.PrimitiveType, static_cast<unsigned>(last))} * size;
        const void* in = size != 0 && needed <= source.IndexBuffer->getSize()
                             ? static_cast<const IBuffer&>(*source.IndexBuffer).map(EBRMA_READ)
                             : nullptr;
        if (in == nullptr) {
            os::Printer::log("overridePrimitiveStream: the source indices lie outside their buffer", ELL_ERROR);
        } else {
            end = static_cast<unsigned char*>(unpackTriangles(source.PrimitiveType, first, static_cast<unsigned>(last),
                                                              source.IndexType,
                                                              static_cast<const unsigned char*>(in) + source.Offset,
                                                              start, 6, indexOffset));
            source.IndexBuffer->unmap();
        }
    } else {
        // Without source indices the vertices are numbered in sequence, so VertexStart takes the
        // place of the stored index and is shifted by the same indexOffset.
        end = static_cast<unsigned char*>(
            unpackTriangles(source.PrimitiveType, first, static_cast<unsigned>(last), start, 6,
                            source.VertexStart + indexOffset));
    }
    destination.IndexBuffer->unmap();
    return static_cast<unsigned>(end - start);
}

// ---- material parameters ----

namespace {

// Carries a type as an empty value, so the generic lambdas passed to withValueType can deduce T
// from their argument.
template <class T>
using Tag = std::type_identity<T>;

// Calls f with the tag of the C++ type a value type is read as; false for the types that are
// not copied or compared.
template <class F>
bool withValueType(unsigned valueType, F&& f)
{
    switch (valueType) {
    case ESPVT_INT: f(Tag<int>{}); return true;
    case ESPVT_INT2: f(Tag<vector2d<int>>{}); return true;
    case ESPVT_INT3: f(Tag<vector3d<int>>{}); return true;
    case ESPVT_INT4: f(Tag<vector4d<int>>{}); return true;
    case ESPVT_FLOAT: f(Tag<float>{}); return true;
    case ESPVT_FLOAT2: f(Tag<vector2d<float>>{}); return true;
    case ESPVT_FLOAT3: f(Tag<vector3d<float>>{}); return true;
    case ESPVT_FLOAT4: f(Tag<vector4d<float>>{}); return true;
    case ESPVT_FLOAT4X4: f(Tag<CMatrix4<float>>{}); return true;
    case ESPVT_SAMPLER1D:
    case ESPVT_SAMPLER2D:
    case ESPVT_SAMPLER3D:
    case ESPVT_SAMPLERCUBE:
    case ESPVT_SAMPLERRECT: f(Tag<video::detail::TexturePtr>{}); return true;
    case ESPVT_COLOR: f(Tag<SColor>{}); return true;
    case ESPVT_COLORF: f(Tag<SColorf>{}); return true;
    case ESPVT_LIGHT: f(Tag<video::detail::LightPtr>{}); return true;
    default: return false;
    }
}

// Shared by copyParameter and copyGlobalParameter; Source only has to offer getParameterDef and
// getParameter. False means that one of the two definitions does not exist. True does not promise
// that each element was copied, because elements the source cannot deliver are skipped.
template <class Source>
bool copyFrom(CMaterial& destination, unsigned short destinationId, const Source& source, unsigned short sourceId)
{
    const SShaderParameterDef* to = destination.getParameterDef(destinationId);
    const SShaderParameterDef* from = source.getParameterDef(sourceId);
    if (to == nullptr || from == nullptr)
        return false;
    // Arrays of different length copy their common part: 4 source elements into an array of 2 set
    // elements 0 and 1.
    const unsigned n = std::min(to->arraySize, from->arraySize);
    // The source's value type decides how the elements are read and which setParameter overload is
    // called. A type that withValueType does not list copies nothing, and the result is still
    // true.
    withValueType(from->valueType, [&]<class T>(Tag<T>) {
        for (unsigned i = 0; i < n; ++i) {
            T value{};
            if (source.getParameter(sourceId, i, value))
                destination.setParameter(destinationId, i, value);
        }
    });
    return true;
}

// Float colours may differ by up to 1e-6 in each channel. Matrices are compared element by element
// without tolerance, and other types use their own operator==.
template <class T>
bool sameValue(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, SColorf>)
        return std::fabs(a.r - b.r) <= 1e-6f && std::fabs(a.g - b.g) <= 1e-6f && std::fabs(a.b - b.b) <= 1e-6f &&
               std::fabs(a.a - b.a) <= 1e-6f;
    else if constexpr (std::is_same_v<T, CMatrix4<float>>) {
        // Written as a negated equality, so a NaN element makes the matrices different.
        for (int i = 0; i < 16; ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    } else
        return a == b;
}

} // namespace

bool copyParameter(CMaterial& destination, unsigned short destinationId, const CMaterial& source,
                   unsigned short sourceId)
{
    return copyFrom(destination, destinationId, source, sourceId);
}

bool copyGlobalParameter(CMaterial& destination, unsigned short destinationId, unsigned short globalId)
{
    // The global manager is reached through the driver of the destination's renderer, so the
    // destination must have a material renderer.
    IVideoDriver* driver = destination.getMaterialRenderer()->getDriver();
    const CGlobalMaterialParameterManager* globals =
        driver != nullptr ? driver->getGlobalMaterialParameterManager() : nullptr;
    if (globals == nullptr)
        return false;
    return copyFrom(destination, destinationId, *globals, globalId);
}

// Two parameters are equal when type, array size and each element agree. Names and ids are not
// compared.
bool compareParameter(const CMaterial& a, unsigned short idA, const CMaterial& b, unsigned short idB)
{
    const SShaderParameterDef* da = a.getParameterDef(idA);
    const SShaderParameterDef* db = b.getParameterDef(idB);
    // Two missing parameters count as equal, a missing and an existing one as different.
    if (da == nullptr || db == nullptr)
        return da == db;
    if (da->arraySize != db->arraySize || da->valueType != db->valueType)
        return false;
    // Starts as true, so value types outside withValueType's list compare equal once type and
    // array size match, without a look at their values.
    bool equal = true;
    withValueType(da->valueType, [&]<class T>(Tag<T>) {
        for (unsigned i = 0; i < da->arraySize && equal; ++i) {
            T x{}, y{};
            const bool gotX = a.getParameter(idA, i, x);
            const bool gotY = b.getParameter(idB, i, y);
            // An element that neither material can deliver counts as equal; one that only a single
            // side delivers does not. The values are compared only when both were read.
            equal = gotX == gotY && (!gotX || sameValue(x, y));
        }
    });
    return equal;
}

void copyMaterialParameters(CMaterial& destination, const CMaterial& source)
{
    copyMaterialParameters(destination, destination.getTechnique(), source, source.getTechnique());
}

// Pairs parameters by their position in the shader stage, not by name, and looks only at pass 0 of
// each technique. It therefore suits techniques whose shaders declare their parameters in the same
// order. Techniques that are out of range or have no passes leave the destination untouched.
void copyMaterialParameters(CMaterial& destination, unsigned char dt, const CMaterial& source, unsigned char st)
{
    const CMaterialRenderer& dr = *destination.getMaterialRenderer();
    const CMaterialRenderer& sr = *source.getMaterialRenderer();
    if (dt >= dr.getTechniqueCount() || st >= sr.getTechniqueCount() || dr.getTechnique(dt).PassCount == 0 ||
        sr.getTechnique(st).PassCount == 0)
        return;
    const SRenderPass& dp = dr.getRenderPass(dt, 0);
    const SRenderPass& sp = sr.getRenderPass(st, 0);
    if (dp.ParameterList == nullptr || sp.ParameterList == nullptr)
        return;
    // ParameterList holds the entries of all stages one after another, so each side needs its own
    // running start. If the first stage has 3 entries in the destination and 2 in the source, 2
    // are copied and the next stage starts at 3 and 2.
    unsigned dBase = 0, sBase = 0;
    for (unsigned stage = 0; stage < ESS_COUNT; ++stage) {
        const auto s = static_cast<E_SHADER_STAGE>(stage);
        const unsigned dn = CMaterialRenderer::getBindableParameterCount(dp.Shader.get(), s);
        const unsigned sn = CMaterialRenderer::getBindableParameterCount(sp.Shader.get(), s);
        for (unsigned i = 0; i < std::min(dn, sn); ++i) {
            const std::uint16_t to = dp.ParameterList[dBase + i];
            const std::uint16_t from = sp.ParameterList[sBase + i];
            // List entries need not be plain parameter ids: cloneMaterialRenderer shows that they
            // can also be NoBinding or carry GlobalBit. Only pairs for which both renderers have a
            // definition are copied.
            if (dr.getParameterDef(to) != nullptr && sr.getParameterDef(from) != nullptr)
                copyParameter(destination, to, source, from);
        }
        dBase += dn;
        sBase += sn;
    }
}

// Builds a new renderer holding only pass 0 of the given technique, with the same shader and
// render state. All parameter definitions are declared again first, then the bindings are repeated
// against the new definitions. Returns null when the technique has no pass or the manager refuses
// the renderer.
boost::intrusive_ptr<CMaterialRenderer> cloneMaterialRenderer(const CMaterialRenderer& renderer, unsigned char technique,
                                                              CMaterialRendererManager& manager, const char* name)
{
    if (technique >= renderer.getTechniqueCount() || renderer.getTechnique(technique).PassCount == 0)
        return nullptr;
    const SRenderPass& source = renderer.getRenderPass(technique, 0);
    if (!manager.beginMaterialRenderer(name, true))
        return nullptr;
    manager.beginTechnique("ZeTechnique", true);
    manager.addRenderPass(source.Shader, source.RenderState);
    std::vector<CMaterialRendererManager::STemporaryID> definitions;
    for (unsigned short id = 0; id < renderer.getParameterCount(); ++id) {
        const SShaderParameterDef* d = renderer.getParameterDef(id);
        // Pushed even if the returned id is invalid, so that the position in definitions stays
        // equal to the parameter id in the old renderer. The binding loop relies on this when it
        // indexes by entry.
        definitions.push_back(manager.addParameterInternal(d->name, static_cast<E_SHADER_PARAMETER_TYPE>(d->type),
                                                           static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(d->valueType),
                                                           d->arraySize, true));
    }
    // The bindings below need the technique's temporary id, so the technique is ended before any
    // parameter is bound to it.
    const CMaterialRendererManager::STemporaryID cloned =
        manager.endTechnique(false, renderer.getBindedLightCount(technique, 0));
    const IShader* shader = source.Shader.get();
    if (cloned && shader != nullptr && source.ParameterList != nullptr) {
        unsigned base = 0;
        for (unsigned stage = 0; stage < ESS_COUNT; ++stage) {
            const auto s = static_cast<E_SHADER_STAGE>(stage);
            const unsigned n = CMaterialRenderer::getBindableParameterCount(shader, s);
            const unsigned automatic = shader->getAutomaticParameterCount(s);
            const SShaderParameterDef* programParameters = shader->getParameterDefs(s);
            for (unsigned i = 0; i < n; ++i) {
                const std::uint16_t entry = source.ParameterList[base + i];
                // ParameterList covers only the bindable parameters, while the shader's
                // definitions start with the automatic ones. With 2 automatic parameters, list
                // entry 1 of the stage is shader parameter 3.
                const auto parameter = static_cast<unsigned short>(automatic + i);
                if (entry == CMaterialRenderer::NoBinding ||
                    isTextureDerivedParameterType(programParameters[parameter].type))
                    continue;
                // A global binding is marked by GlobalBit; the id without that bit is bound
                // directly, as globals have no entry in definitions.
                if ((entry & CMaterialRenderer::GlobalBit) != 0) {
                    manager.bindGlobalParameter(static_cast<unsigned short>(entry & ~CMaterialRenderer::GlobalBit),
                                                cloned, 0, parameter, s);
                } else if (entry < definitions.size() && definitions[entry]) {
                    const SShaderParameterDef* d = manager.getParameterDef(definitions[entry]);
                    manager.bindParameter(definitions[entry], static_cast<E_SHADER_PARAMETER_TYPE>(d->type), cloned, 0,
                                          parameter, s);
                }
            }
            // Advances by the full stage count, including entries that were skipped, or the next
            // stage would read the wrong bindings.
            base += n;
        }
    }
    // Reached even when the technique failed, so that the renderer opened by beginMaterialRenderer
    // is also ended.
    const unsigned short id = manager.endMaterialRenderer();
    if (id == 0xFFFF)
        return nullptr;
    return manager.get(id);
}

// ---- quantisation ----

template <class T>
void quantize(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n)
{
    // T only selects the target width: char stores int8 and short stores int16. A component of 1.0
    // becomes 127 or 32767, so the input is expected in -1 to 1, as in unit normals; 1.5 would
    // give 190.5, which no longer fits int8 and needs the saturating cast.
    constexpr float range = std::is_same_v<T, char> ? 127.0f : 32767.0f;
    using Out = std::conditional_t<std::is_same_v<T, char>, std::int8_t, std::int16_t>;
    const auto* from = static_cast<const unsigned char*>(in);
    auto* to = static_cast<unsigned char*>(out);
    for (unsigned i = 0; i < n; ++i, from += inStride, to += outStride) {
        float v[3];
        // Copied bytewise because a strided vertex need not be aligned for float.
        std::memcpy(v, from, sizeof v);
        const Out q[3] = {vnf::SaturateCast<Out>(v[0] * range), vnf::SaturateCast<Out>(v[1] * range),
                          vnf::SaturateCast<Out>(v[2] * range)};
        std::memcpy(to, q, sizeof q);
    }
}

// The template body lives in this source file, so other files can link only against these two
// instantiations.
template void quantize<char>(const void*, unsigned, void*, unsigned, unsigned);
template void quantize<short>(const void*, unsigned, void*, unsigned, unsigned);

namespace {

// Maps each component's own range onto 16 bits in two passes: the first finds the minimum and
// maximum, the second writes. A reader restores a value as q * scale + offset. For a range of -1
// to 3 the offset is 1 and the scale 4 / 65535, so 3 becomes 32767.5 before the cast, which must
// then bring it into the int16 range.
template <unsigned N>
void quantizeRange(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n, float* scale,
                   float* offset, bool multiply)
{
    const auto* from = static_cast<const unsigned char*>(in);
    float lo[N], hi[N];
    // Only matters when n is 0: scale and offset then come out as 0 instead of being computed from
    // unset values.
    for (unsigned c = 0; c < N; ++c)
        lo[c] = hi[c] = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        float v[N];
        std::memcpy(v, from + std::size_t{i} * inStride, sizeof v);
        for (unsigned c = 0; c < N; ++c) {
            lo[c] = i == 0 ? v[c] : std::min(lo[c], v[c]);
            hi[c] = i == 0 ? v[c] : std::max(hi[c], v[c]);
        }
    }
    for (unsigned c = 0; c < N; ++c) {
        // The constant is 1 / 65535 rounded to float, so both branches mean the same scale but may
        // differ in the last bits.
        scale[c] = multiply ? (hi[c] - lo[c]) * 1.5259022e-05f : (hi[c] - lo[c]) / 65535.0f;
        offset[c] = (hi[c] + lo[c]) * 0.5f;
    }
    auto* to = static_cast<unsigned char*>(out);
    for (unsigned i = 0; i < n; ++i) {
        float v[N];
        std::memcpy(v, from + std::size_t{i} * inStride, sizeof v);
        std::int16_t q[N];
        // A component that is the same in all vertices has scale 0. Storing 0 avoids dividing by
        // it, and the offset alone restores the value.
        for (unsigned c = 0; c < N; ++c)
            q[c] = scale[c] == 0.0f ? std::int16_t{0} : vnf::SaturateCast<std::int16_t>((v[c] - offset[c]) / scale[c]);
        std::memcpy(to + std::size_t{i} * outStride, q, sizeof q);
    }
}

} // namespace

void quantizeScaleOffset(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n,
                         vector2d<float>& scale, vector2d<float>& offset)
{
    float s[2], o[2];
    quantizeRange<2>(in, inStride, out, outStride, n, s, o, false);
    scale = vector2d<float>(s[0], s[1]);
    offset = vector2d<float>(o[0], o[1]);
}

void quantizeScaleOffset(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n,
                         vector3d<float>& scale, vector3d<float>& offset)
{
    float s[3], o[3];
    quantizeRange<3>(in, inStride, out, outStride, n, s, o, true);
    scale = vector3d<float>(s[0], s[1], s[2]);
    offset = vector3d<float>(o[0], o[1], o[2]);
}

namespace {

enum E_CONVERSION { EC_COPY, EC_POSITION, EC_NORMAL, EC_TEXCOORD };

// What happens to one source stream, kept at the same index as the stream. Streams without a
// buffer keep the defaults and are skipped in both passes.
struct SPlan {
    E_CONVERSION Conversion = EC_COPY;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE Type = EVAVT_NONE;
    unsigned Target = 0; // index into the new buffers
    std::uint32_t Offset = 0;
};

// One new buffer for each distinct source buffer. Size grows as streams are placed in it and ends
// up as the stride of one vertex.
struct STarget {
    boost::intrusive_ptr<IBuffer> Buffer;
    std::uint32_t Size = 0;
    unsigned LargestValue = 1;
};

// Rounds up to a multiple of m, which need not be a power of two: 5 with m = 4 gives 8. An m of 0,
// as from a type without a size, leaves v unchanged.
std::uint32_t roundUp(std::uint32_t v, unsigned m)
{
    return m == 0 ? v : (v + m - 1) / m * m;
}

} // namespace

// Makes a mesh buffer with the same vertices in a smaller layout. A first loop plans type and
// offset for each stream, a second sizes the new buffers, and a third converts the data. Normals
// stored as three floats are always packed, the flag choosing only between short and byte;
// positions are packed only on request. Anything that fits no conversion is copied as it is.
// Returns null if a stream lies outside its buffer, a buffer cannot be created or the result is
// too large.
boost::intrusive_ptr<scene::CMeshBuffer> createQuantizedBuffer(const scene::CMeshBuffer& meshBuffer,
                                                               bool normalsAsShort, bool positionsAsShort,
                                                               IVideoDriver* driver)
{
    const boost::intrusive_ptr<CVertexStreams>& source = meshBuffer.getVertexStreams();
    if (!source || driver == nullptr)
        return nullptr;
    const std::uint32_t vertices = source->getVertexCount();
    const unsigned count = source->getStreamCount();
    const SVertexStream* streams = source->getStreamsBegin();
    std::vector<SPlan> plans(count);
    std::vector<STarget> targets;
    std::map<const IBuffer*, unsigned> targetOf;
    for (unsigned i = 0; i < count; ++i) {
        const SVertexStream& s = streams[i];
        if (!s.Buffer)
            continue;
        // The source's vertices must lie inside its buffer before anything is read.
        if (vertices != 0 &&
            s.Offset + std::uint64_t{vertices - 1} * s.Stride + s.getElementSize() > s.Buffer->getSize()) {
            os::Printer::log("createQuantizedBuffer: a vertex stream lies outside its buffer", ELL_ERROR);
            return nullptr;
        }
        // Streams that share a source buffer also share the new one, so interleaved vertices stay
        // interleaved.
        auto [it, added] = targetOf.try_emplace(s.Buffer.get(), static_cast<unsigned>(targets.size()));
        if (added) {
            // Created empty, since the vertex size is known only after all streams have been
            // planned; reset gives it its storage later.
            targets.push_back({driver->createBuffer(EBT_VERTEX, s.Buffer->getUsage(), 0, nullptr, true), 0, 1});
            if (!targets.back().Buffer)
                return nullptr;
        }
        SPlan& p = plans[i];
        p.Target = it->second;
        p.Type = s.ValueType;
        const bool floats = s.ValueType == EVAVT_FLOAT;
        const unsigned a = s.Attribute;
        // Record 0 belongs to the position and record 1 + n to texture coordinate set n. With 3
        // records, sets 0 and 1 can be packed, while set 2 has nowhere to keep its scale and is
        // copied.
        if (a >= EVA_TEXCOORD0 && a <= EVA_TEXCOORD15 && floats && s.ComponentCount == 2 &&
            a - EVA_TEXCOORD0 + 1u < source->getRecordCount()) {
            p.Conversion = EC_TEXCOORD;
            p.Type = EVAVT_SHORT;
        } else if (a == EVA_NORMAL && floats && s.ComponentCount == 3) {
            p.Conversion = EC_NORMAL;
            p.Type = normalsAsShort ? EVAVT_SHORT : EVAVT_BYTE;
        } else if (a == EVA_POSITION && floats && s.ComponentCount == 3 && positionsAsShort) {
            p.Conversion = EC_POSITION;
            p.Type = EVAVT_SHORT;
        }
        STarget& t = targets[p.Target];
        const unsigned valueSize = getValueTypeSize(p.Type);
        // Aligns each attribute to its value size. Short positions take bytes 0 to 5, byte normals
        // 6 to 8, and short texture coordinates start at 10 instead of 9, giving 14 bytes where
        // floats took 32.
        p.Offset = roundUp(t.Size, valueSize);
        t.Size = p.Offset + valueSize * s.ComponentCount;
        t.LargestValue = std::max(t.LargestValue, valueSize);
    }
    for (STarget& t : targets) {
        // The stride must be a multiple of the largest value, or the second vertex would lose the
        // alignment of the first: 7 bytes with a largest value of 2 become 8.
        t.Size = roundUp(t.Size, t.LargestValue);
        const std::uint64_t bytes = std::uint64_t{t.Size} * vertices;
        if (bytes > 0x7FFFFFFFu) {
            os::Printer::log("createQuantizedBuffer: the quantised vertices are too large", ELL_ERROR);
            return nullptr;
        }
        // The empty parentheses zero the storage, so padding bytes between attributes have a
        // defined value.
        t.Buffer->reset(static_cast<unsigned>(bytes), bytes != 0 ? new unsigned char[bytes]() : nullptr, true);
    }

    boost::intrusive_ptr<CVertexStreams> result =
        CVertexStreams::allocate(vertices, source->getAttributeMask(), source->getTexCoordCount(), 0, nullptr, nullptr);
    std::uint16_t states = 0;
    for (unsigned i = 0; i < count; ++i) {
        const SVertexStream& s = streams[i];
        SVertexStream* d = result->getStream(s.Attribute);
        // getStreamsEnd is the answer for an attribute the new streams do not have.
        if (!s.Buffer || d == result->getStreamsEnd())
            continue;
        const SPlan& p = plans[i];
        STarget& t = targets[p.Target];
        d->Buffer = t.Buffer;
        d->Offset = p.Offset;
        d->ValueType = p.Type;
        d->ComponentCount = s.ComponentCount;
        d->Stride = static_cast<std::uint16_t>(t.Size);
        // An empty mesh still gets its full layout, but nothing is mapped and no quantised state
        // is set.
        if (vertices == 0)
            continue;
        const auto* in = static_cast<const unsigned char*>(static_cast<const IBuffer&>(*s.Buffer).map(EBRMA_READ));
        auto* out = static_cast<unsigned char*>(t.Buffer->map(EBMA_WRITE_CLIENT));
        if (in != nullptr && out != nullptr) {
            const unsigned char* from = in + s.Offset;
            unsigned char* to = out + p.Offset;
            CVertexStreams::SDequantization* records = result->getRecords();
            switch (p.Conversion) {
            case EC_COPY:
                for (std::uint32_t v = 0; v < vertices; ++v)
                    std::memcpy(to + std::size_t{v} * t.Size, from + std::size_t{v} * s.Stride, s.getElementSize());
                break;
            case EC_POSITION:
                quantizeScaleOffset(from, s.Stride, to, t.Size, vertices, records[0].Scale, records[0].Offset);
                states |= CVertexStreams::ES_QUANTIZED_POSITION;
                break;
            // Normals need no record, because their scale is fixed at 127 or 32767 by the stored
            // type.
            case EC_NORMAL:
                if (normalsAsShort)
                    quantize<short>(from, s.Stride, to, t.Size, vertices);
                else
                    quantize<char>(from, s.Stride, to, t.Size, vertices);
                break;
            case EC_TEXCOORD: {
                const unsigned set = s.Attribute - EVA_TEXCOORD0;
                vector2d<float> scale, offset;
                quantizeScaleOffset(from, s.Stride, to, t.Size, vertices, scale, offset);
                // Records have three components; texture coordinates use two and leave Z at 0.
                records[1 + set].Scale = vector3d<float>(scale.X, scale.Y, 0.0f);
                records[1 + set].Offset = vector3d<float>(offset.X, offset.Y, 0.0f);
                // Each set has its own state bit: set 2 shifts the bit of set 0 left by two.
                states |= static_cast<std::uint16_t>(CVertexStreams::ES_QUANTIZED_TEXCOORD0 << set);
                break;
            }
            }
        }
        // Unmapped within the same pass, since the next stream may map the same two buffers again.
        // Each side is released only if its own map succeeded.
        if (in != nullptr)
            s.Buffer->unmap();
        if (out != nullptr)
            t.Buffer->unmap();
    }
    result->updateStates(false);
    // Merged after updateStates, so the quantised bits are added to whatever it leaves in the
    // states.
    result->setStates(static_cast<std::uint16_t>(result->getStates() | states));
    // The primitive stream can be reused unchanged, as the number and order of vertices are the
    // same and the indices still fit.
    boost::intrusive_ptr<scene::CMeshBuffer> quantized(new scene::CMeshBuffer(result, meshBuffer.getPrimitiveStream()));
    quantized->setLastFlag(meshBuffer.getLastFlag());
    return quantized;
}

} // namespace lumora::core
