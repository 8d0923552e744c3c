// Immediate line, box and quad drawing, dynamic lights, and the scratch geometry made at
// driver set-up.
#include "lumora/video/driver/IVideoDriver.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/video/texture/CTextureManager.h"

#include <algorithm>
#include <cstring>

namespace lumora::video {

namespace {

// A 3D line vertex: colour, then position.
struct SLineVertex {
    // The member order is the layout that LineStreams reads: colour at byte 0, position at byte 4,
    // stride 16. Moving a field means changing those offsets in initImplementationDependentData
    // too.
    SColor Color;
    float X, Y, Z;
};
static_assert(sizeof(SLineVertex) == 16, "a line vertex is 16 bytes");

// Goes with a null index buffer in draws that take their vertices in order.
constexpr E_INDEX_TYPE NoIndices = static_cast<E_INDEX_TYPE>(255);

// Points a client-memory buffer at memory it does not own for one draw.
class SBorrow {
public:
    // The data stays the caller's, and the const_cast is there because reset takes a plain
    // pointer. Declare the borrow after the array it points at, so that it is destroyed first.
    SBorrow(IBuffer* buffer, const void* data, unsigned size) : Buffer(buffer)
    {
        if (Buffer != nullptr)
            Buffer->reset(size, const_cast<void*>(data), false);
    }
    ~SBorrow()
    {
        // Letting go in the destructor covers every way out of the scope, so the buffer does not
        // keep a pointer to memory that is about to vanish.
        if (Buffer != nullptr)
            Buffer->reset(0, nullptr, false);
    }
    // A copy would detach the buffer a second time, perhaps before the draw that needs it.
    SBorrow(const SBorrow&) = delete;
    SBorrow& operator=(const SBorrow&) = delete;

private:
    // Holds no reference: the driver's own pointer has to keep the buffer alive for the whole
    // scope.
    IBuffer* Buffer;
};

} // namespace

// ---- immediate drawing ----

void IVideoDriver::draw3DLine(const core::vector3d<float>& start, const core::vector3d<float>& end, SColor color)
{
    // LineStreams is null until initImplementationDependentData has run and again after
    // clearImplementationDependentData, so a line asked for outside that span is dropped.
    if (!LineStreams)
        return;
    const SLineVertex vertices[2] = {{color, start.X, start.Y, start.Z}, {color, end.X, end.Y, end.Z}};
    SBorrow borrow(ImmediateVertexBuffer.get(), vertices, sizeof vertices);
    LineStreams->setVertexCount(2);
    draw(LineStreams, CPrimitiveStream(nullptr, 0, 2, 0, 2, NoIndices, EPT_LINES));
}

// Pixel coordinates are passed on unscaled with z 0. Neither this method nor draw3DLine sets a
// transform, so the caller must have a suitable projection in place, such as the one from
// set2DProjection.
void IVideoDriver::draw2DLine(const core::vector2d<int>& start, const core::vector2d<int>& end, SColor color)
{
    draw3DLine(core::vector3d<float>(static_cast<float>(start.X), static_cast<float>(start.Y), 0.0f),
               core::vector3d<float>(static_cast<float>(end.X), static_cast<float>(end.Y), 0.0f), color);
}

// Draws lineCount separate lines, each a pair of indices into positions and colors. The three
// arrays are borrowed for this one draw and not copied here; each index must be below vertexCount.
void IVideoDriver::draw3DLines(core::vector3d<float>* positions, unsigned short* indices, SColor* colors,
                               unsigned vertexCount, unsigned lineCount)
{
    if (!LineArrayStreams || positions == nullptr || indices == nullptr || colors == nullptr)
        return;
    // The byte sizes below are 32-bit products. Past 357913941 vertices, for instance, vertexCount
    // * 12 would wrap to a small size.
    if (vertexCount > 0xFFFFFFFFu / 12u || lineCount > 0xFFFFFFFFu / 4u)
        return;
    SBorrow vertices(ImmediateVertexBuffer.get(), positions, vertexCount * 12u);
    SBorrow colours(ImmediateColorBuffer.get(), colors, vertexCount * 4u);
    // A line takes two 16-bit indices, hence 4 bytes for each line here and 2 * lineCount indices
    // in the draw.
    SBorrow lines(ImmediateIndexBuffer.get(), indices, lineCount * 4u);
    LineArrayStreams->setVertexCount(vertexCount);
    draw(LineArrayStreams, CPrimitiveStream(ImmediateIndexBuffer, 0, 2u * lineCount, 0, vertexCount, EIT_16BIT, EPT_LINES));
}

// Widens the integer points into a temporary array of 3D points and hands that to draw3DLines,
// which also checks the index and colour pointers.
void IVideoDriver::draw2DLines(core::vector2d<int>* positions, unsigned short* indices, SColor* colors,
                               unsigned vertexCount, unsigned lineCount)
{
    // This limit is half that of draw3DLines because allocProcessBuffer takes a signed int: at
    // most 178956970 points, or 2147483640 bytes.
    if (positions == nullptr || vertexCount == 0 || vertexCount > 0x7FFFFFFFu / 12u)
        return;
    auto* points = static_cast<core::vector3d<float>*>(core::allocProcessBuffer(static_cast<int>(vertexCount * 12u)));
    if (points == nullptr)
        return;
    // The process buffer is raw memory, so each vector is constructed in place.
    for (unsigned i = 0; i < vertexCount; ++i)
        new (&points[i]) core::vector3d<float>(static_cast<float>(positions[i].X), static_cast<float>(positions[i].Y), 0.0f);
    draw3DLines(points, indices, colors, vertexCount, lineCount);
    // The borrow inside draw3DLines has ended by now, so no immediate buffer still points at this
    // memory.
    core::releaseProcessBuffer(points);
}

void IVideoDriver::draw3DTriangle(const core::triangle3d<float>& triangle, SColor color)
{
    core::vector3d<float> points[3] = {triangle.pointA, triangle.pointB, triangle.pointC};
    // Outline only, not a filled face: the edges AB, BC and CA as three index pairs.
    unsigned short indices[6] = {0, 1, 1, 2, 2, 0};
    SColor colors[3] = {color, color, color};
    draw3DLines(points, indices, colors, 3, 3);
}

void IVideoDriver::draw3DBox(const core::aabbox3d<float>& box, SColor color)
{
    // The box is rebuilt from its centre c and d, the offset from the maximum corner to the
    // centre. With X from 2 to 6, c is 4 and d is -2, so lo is 2 and hi is 6.
    const core::vector3d<float> c((box.MinEdge.X + box.MaxEdge.X) * 0.5f, (box.MinEdge.Y + box.MaxEdge.Y) * 0.5f,
                                  (box.MinEdge.Z + box.MaxEdge.Z) * 0.5f);
    const core::vector3d<float> d(c.X - box.MaxEdge.X, c.Y - box.MaxEdge.Y, c.Z - box.MaxEdge.Z);
    const core::vector3d<float> lo(c.X + d.X, c.Y + d.Y, c.Z + d.Z);
    const core::vector3d<float> hi(c.X - d.X, c.Y - d.Y, c.Z - d.Z);
    // The corner number encodes its position: bit 0 set means high Y, bit 1 high Z and bit 2 high
    // X. Corner 5 is therefore high X, high Y, low Z. The edge table depends on this order.
    core::vector3d<float> corners[8] = {{lo.X, lo.Y, lo.Z}, {lo.X, hi.Y, lo.Z}, {lo.X, lo.Y, hi.Z}, {lo.X, hi.Y, hi.Z},
                                        {hi.X, lo.Y, lo.Z}, {hi.X, hi.Y, lo.Z}, {hi.X, lo.Y, hi.Z}, {hi.X, hi.Y, hi.Z}};
    // The first four pairs run round the high Y face, the next four round the low Y face, and the
    // last four join the two. The numbers in a pair differ in a single bit, since an edge runs
    // along one axis.
    unsigned short edges[24] = {5, 1, 1, 3, 3, 7, 7, 5, 0, 2, 2, 6, 6, 4, 4, 0, 1, 0, 3, 2, 7, 6, 5, 4};
    SColor colors[8];
    std::fill(std::begin(colors), std::end(colors), color);
    draw3DLines(corners, edges, colors, 8, 12);
}

// Needs four colours, for the corners (-1, -1), (-1, 1), (1, -1) and (1, 1) in that order, which
// is also the order of the triangle strip.
void IVideoDriver::drawFullScreenQuad(const SColor* colors)
{
    if (colors == nullptr || !LineStreams)
        return;
    // These must be copies. getTransform can return a reference to the driver's stored matrix,
    // which the identity set below would overwrite, leaving nothing to restore.
    const core::CMatrix4<float> saved[3] = {getTransform(ETS_WORLD), getTransform(ETS_VIEW),
                                            getTransform(ETS_PROJECTION)};
    const core::CMatrix4<float> identity;
    // With all three transforms at identity, the corner values of -1 and 1 reach the edges of clip
    // space directly.
    setTransform(ETS_WORLD, identity);
    setTransform(ETS_VIEW, identity);
    setTransform(ETS_PROJECTION, identity);
    const SLineVertex vertices[4] = {
        {colors[0], -1.0f, -1.0f, 0.0f}, {colors[1], -1.0f, 1.0f, 0.0f}, {colors[2], 1.0f, -1.0f, 0.0f},
        {colors[3], 1.0f, 1.0f, 0.0f}};
    {
        SBorrow borrow(ImmediateVertexBuffer.get(), vertices, sizeof vertices);
        LineStreams->setVertexCount(4);
        draw(LineStreams, CPrimitiveStream(nullptr, 0, 4, 0, 4, NoIndices, EPT_TRIANGLE_STRIP));
        // A batched quad is copied at once, but drawn later: the buffer must not keep the stack.
    }
    // Put back so that later draws see the caller's transforms.
    setTransform(ETS_WORLD, saved[0]);
    setTransform(ETS_VIEW, saved[1]);
    setTransform(ETS_PROJECTION, saved[2]);
}

void IVideoDriver::draw2DRectangle(const core::rect<int>&, const core::rect<int>&, const SColor*, const core::rect<int>*)
{
}

namespace {

// Corner m moves toward corner n by t.
void moveCorner(SColor* colors, unsigned m, unsigned n, float t)
{
    // The share of colour m that stays. For t = 0.25, s is 0.75, and a channel going from 200
    // toward 100 becomes 100 + 0.75 * 100 = 175. The clamp keeps a ratio outside 0 to 1 from
    // overshooting either colour.
    const float s = std::clamp(1.0f - t, 0.0f, 1.0f);
    auto channel = [&](std::uint32_t cm, std::uint32_t cn) {
        const float v = static_cast<float>(cn) + s * (static_cast<float>(cm) - static_cast<float>(cn));
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
    };
    const SColor a = colors[m];
    const SColor b = colors[n];
    colors[m] = SColor(channel(a.getAlpha(), b.getAlpha()), channel(a.getRed(), b.getRed()),
                       channel(a.getGreen(), b.getGreen()), channel(a.getBlue(), b.getBlue()));
}

} // namespace

// Trims destination to clipRect and moves the source rectangle and corner colours in proportion,
// so the visible part looks as it would have unclipped. Colours run upper left, lower left, lower
// right, upper right, as in drawQuads. False means no overlap, with all arguments untouched.
bool IVideoDriver::clip(core::rect<int>& destination, core::rect<float>& source, const core::rect<int>& clipRect,
                        SColor* colors)
{
    // References into the caller's rectangles: each edge trimmed below is seen by the steps after
    // it.
    core::vector2d<int>& d0 = destination.UpperLeftCorner;
    core::vector2d<int>& d1 = destination.LowerRightCorner;
    core::vector2d<float>& s0 = source.UpperLeftCorner;
    core::vector2d<float>& s1 = source.LowerRightCorner;
    const core::vector2d<int>& c0 = clipRect.UpperLeftCorner;
    const core::vector2d<int>& c1 = clipRect.LowerRightCorner;
    // The comparisons are strict, so rectangles that merely touch count as overlapping and give
    // true with a destination of zero width or height.
    if (c1.X < d0.X || c1.Y < d0.Y || d1.X < c0.X || d1.Y < c0.Y)
        return false;
    // An edge of an empty rectangle has no length to interpolate along.
    auto ratio = [](int part, int whole) { return whole != 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f; };
    // t is the fraction cut off. For a destination from 0 to 100, a clip edge at 75 and a source
    // from 0 to 1, t is 0.25 and the source edge moves to 0.75.
    if (c1.X < d1.X) {
        const float t = ratio(d1.X - c1.X, d1.X - d0.X);
        s1.X += t * (s0.X - s1.X);
        if (colors != nullptr) {
            moveCorner(colors, 3, 0, t);
            moveCorner(colors, 2, 1, t);
        }
        // Set last, because the ratio above needs the old edge.
        d1.X = c1.X;
    }
    if (c1.Y < d1.Y) {
        const float t = ratio(d1.Y - c1.Y, d1.Y - d0.Y);
        s1.Y += t * (s0.Y - s1.Y);
        if (colors != nullptr) {
            moveCorner(colors, 1, 0, t);
            moveCorner(colors, 2, 3, t);
        }
        d1.Y = c1.Y;
    }
    // Works from the right edges already trimmed, in both destination and source, so the two stay
    // in step. Continuing the example with a left clip edge at 25, t is 25 / 75 and the source
    // starts at 0.25.
    if (d0.X < c0.X) {
        const float t = ratio(c0.X - d0.X, d1.X - d0.X);
        s0.X += t * (s1.X - s0.X);
        if (colors != nullptr) {
            moveCorner(colors, 0, 3, t);
            moveCorner(colors, 1, 2, t);
        }
        d0.X = c0.X;
    }
    if (d0.Y < c0.Y) {
        const float t = ratio(c0.Y - d0.Y, d1.Y - d0.Y);
        s0.Y += t * (s1.Y - s0.Y);
        if (colors != nullptr) {
            moveCorner(colors, 0, 1, t);
            moveCorner(colors, 3, 2, t);
        }
        d0.Y = c0.Y;
    }
    return true;
}

// ---- dynamic lights ----

void IVideoDriver::addDynamicLight(const boost::intrusive_ptr<CLight>& light)
{
    // A light beyond the lower of the capacity and 8 is ignored without a report, as is any light
    // while FirstDynamicLightId is 0xFFFF, the mark for no registered parameters.
    if (DynamicLightCount >= DynamicLightCapacity || DynamicLightCount >= 8 || FirstDynamicLightId == 0xFFFF)
        return;
    // Light slot i belongs to parameter FirstDynamicLightId + i. With a first id of 40 and two
    // lights present, the new one goes to parameter 42. deleteAllDynamicLights relies on the same
    // mapping.
    if (GlobalMaterialParameterManager != nullptr)
        GlobalMaterialParameterManager->setParameter(static_cast<unsigned short>(FirstDynamicLightId + DynamicLightCount),
                                                     0u, light);
    DynamicLights[DynamicLightCount] = light;
    ++DynamicLightCount;
}

void IVideoDriver::deleteAllDynamicLights()
{
    for (unsigned short i = 0; i < DynamicLightCount; ++i) {
        // The parameter is pointed at DefaultLight, so the manager does not go on holding the
        // removed light.
        if (GlobalMaterialParameterManager != nullptr)
            GlobalMaterialParameterManager->setParameter(static_cast<unsigned short>(FirstDynamicLightId + i), 0u,
                                                         DefaultLight);
        DynamicLights[i].reset();
    }
    DynamicLightCount = 0;
}

const boost::intrusive_ptr<CLight>& IVideoDriver::getDynamicLight(unsigned short index) const
{
    // The method returns a reference, so an index out of range needs a null pointer that outlives
    // the call.
    static const boost::intrusive_ptr<CLight> none;
    return index < DynamicLightCount ? DynamicLights[index] : none;
}

// ---- scratch geometry ----

void IVideoDriver::initImplementationDependentData()
{
    if (boost::intrusive_ptr<IBuffer> pooled = createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true))
        ProcessBufferPool.push_back(pooled);
    // These three start empty; the draw methods point them at their own vertex, colour and index
    // arrays.
    ImmediateVertexBuffer = createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, false);
    ImmediateColorBuffer = createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, false);
    ImmediateIndexBuffer = createBuffer(EBT_INDEX, EBU_NONE, 0, nullptr, false);

    if (Features.test(EVDF_SINGLE_VERTEX_COMMIT)) {
        // The final true hands this zeroed array to the buffer. If no buffer comes back the array
        // is still owned here, which is why the else branch deletes it.
        auto* zeros = new (memory::EMH_DEFAULT) unsigned char[12]();
        boost::intrusive_ptr<IBuffer> buffer = createBuffer(EBT_VERTEX, EBU_STATIC, 12, zeros, true);
        if (buffer) {
            // Binds now if the buffer has no device object yet or has changes waiting.
            // SBindBufferTask makes the same test.
            if (buffer->getUsage() != EBU_NONE &&
                (!buffer->hasDeviceObject() ||
                 (buffer->getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) != 0))
                buffer->bindImpl(1, 0);
            SingleVertexStreams = CVertexStreams::allocate(0u);
            SingleVertexStreams->setupStreams(buffer, 0xFFFFFFFFu, false, false);
            SingleVertexStreams->setVertexCount(1);
            const std::uint8_t pairs[4] = {0, 0, 1, 0};
            // One map is shared by all the slots, each holding a reference.
            boost::intrusive_ptr<CVertexAttributeMap> map(new CVertexAttributeMap(SingleVertexStreams.get(), 2, pairs, true));
            for (auto& slot : SingleVertexAttributeMaps)
                slot = map;
            // The mask is applied first, so the option is switched on only if AllowedOptions
            // permits it.
            Options |= EVDO_FORCE_COMMIT_TEXTURE & AllowedOptions;
        } else {
            delete[] zeros;
        }
    }

    const std::uint32_t color0 = 1u << EVA_COLOR0;
    LineStreams = CVertexStreams::allocate(std::uint8_t{0}, color0);
    LineArrayStreams = CVertexStreams::allocate(std::uint8_t{0}, color0);
    QuadStreams = CVertexStreams::allocate(std::uint8_t{1}, color0);
    // Offsets and strides below must match the vertex structures. Lines use 16-byte SLineVertex
    // entries, line arrays separate 12-byte positions and 4-byte colours, and quads 24-byte
    // entries with texture coordinates at 0, colour at 8 and position at 12.
    auto set = [](CVertexStreams& streams, E_VERTEX_ATTRIBUTE attribute, const boost::intrusive_ptr<IBuffer>& buffer,
                  std::uint32_t offset, E_VERTEX_ATTRIBUTE_VALUE_TYPE type, std::uint16_t components,
                  std::uint16_t stride) {
        SVertexStream* s = streams.getStream(attribute);
        // getStream gives the end position for an attribute the layout lacks, and writing there
        // would run past the streams.
        if (s == streams.getStreamsEnd())
            return;
        // The stream refers to the buffer object, not its memory, so a later reset of the buffer
        // needs no change here.
        s->Buffer = buffer;
        s->Offset = offset;
        s->ValueType = type;
        s->ComponentCount = components;
        s->Stride = stride;
    };
    set(*LineStreams, EVA_POSITION, ImmediateVertexBuffer, 4, EVAVT_FLOAT, 3, 16);
    set(*LineStreams, EVA_COLOR0, ImmediateVertexBuffer, 0, EVAVT_UBYTE, 4, 16);
    set(*LineArrayStreams, EVA_POSITION, ImmediateVertexBuffer, 0, EVAVT_FLOAT, 3, 12);
    set(*LineArrayStreams, EVA_COLOR0, ImmediateColorBuffer, 0, EVAVT_UBYTE, 4, 4);
    set(*QuadStreams, EVA_POSITION, ImmediateVertexBuffer, 12, EVAVT_FLOAT, 3, 24);
    set(*QuadStreams, EVA_TEXCOORD0, ImmediateVertexBuffer, 0, EVAVT_FLOAT, 2, 24);
    set(*QuadStreams, EVA_COLOR0, ImmediateVertexBuffer, 8, EVAVT_UBYTE, 4, 24);
    // Comes after the fields above are filled in, since they were written directly into the
    // streams.
    LineStreams->updateStates(false);
    LineArrayStreams->updateStates(false);
    QuadStreams->updateStates(false);

    // Fallback sizes for a driver without a device host; otherwise the host decides.
    std::uint32_t vertexBytes = 68608;
    std::uint32_t indexBytes = 8576;
    if (Device != nullptr) {
        vertexBytes = Device->getAppendBufferVertexBytes();
        indexBytes = Device->getAppendBufferIndexBytes();
    }
    for (int i = 0; i < 2; ++i)
        AppendBuffers.push_back(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
            new scene::CAppendMeshBuffer(vertexBytes, indexBytes, this, EBU_NONE, 0xFFFFFFFFu)));
    CurrentAppendIndex = 0;
    // A plain pointer into AppendBuffers, which owns the object, so it must be cleared whenever
    // that list is.
    CurrentAppendBuffer = AppendBuffers.front().get();
}

// Undoes the set-up and also drops batch state, lights and global parameters. With the stream
// pointers null, the line and quad methods return early until set-up runs again.
void IVideoDriver::clearImplementationDependentData()
{
    SingleVertexStreams.reset();
    for (auto& slot : SingleVertexAttributeMaps)
        slot.reset();
    LineStreams.reset();
    LineArrayStreams.reset();
    QuadStreams.reset();
    ProcessBufferPool.clear();
    ImmediateVertexBuffer.reset();
    ImmediateColorBuffer.reset();
    ImmediateIndexBuffer.reset();
    AppendBuffers.clear();
    CurrentAppendBuffer = nullptr;
    CurrentAppendIndex = 0;
    BatchBaker.reset();
    BatchMaterial.reset();
    // The copy lives in process buffer memory, so it is destroyed by hand and its memory released,
    // not deleted. The member is cleared first so that nothing reached from the destructor can
    // find a dying material.
    if (BatchSourceCopy != nullptr) {
        CMaterial* copy = BatchSourceCopy;
        BatchSourceCopy = nullptr;
        copy->~CMaterial();
        core::releaseProcessBuffer(copy);
    }
    BatchSource = nullptr;
    BatchSourceTechnique = 255;
    for (auto& light : DynamicLights)
        light.reset();
    DynamicLightCount = 0;

    CGlobalMaterialParameterManager* globals = GlobalMaterialParameterManager;
    // Parameters are dropped only from a manager the driver owns; one owned elsewhere keeps its
    // entries.
    if ((Flags & ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER) != 0 && globals != nullptr) {
        // The check matters because 0xFFFF + 1 wraps to 0 in an unsigned short, and parameter 0
        // would be dropped by mistake.
        if (FirstDynamicLightId != 0xFFFF)
            for (unsigned i = 0; i < DynamicLightCapacity; ++i)
                globals->dropInternal(static_cast<unsigned short>(FirstDynamicLightId + i));
        FirstDynamicLightId = 0xFFFF;
        if (AmbientId != 0xFFFF)
            globals->dropInternal(AmbientId);
        AmbientId = 0xFFFF;
        // Twelve ids in a row must fit below 0xFFFF. The highest start allowed, 0xFFF3, ends at
        // 0xFFFE.
        if (FirstFogId < 0xFFF4)
            for (unsigned i = 0; i < 12; ++i)
                globals->dropInternal(static_cast<unsigned short>(FirstFogId + i));
        FirstFogId = 0xFFFF;
        // Each framebuffer set has two ids, so three sets cover the first id and the five after
        // it.
        if (FirstFramebufferId != 0xFFFF)
            for (unsigned i = 0; i < 2u * FramebufferSetCount; ++i)
                globals->dropInternal(static_cast<unsigned short>(FirstFramebufferId + i));
        globals->clearParameters();
    }
    // As with the parameters, a texture manager the driver does not own keeps its resources.
    if ((Flags & ESF_OWNS_TEXTURE_MANAGER) != 0 && TextureManager != nullptr)
        TextureManager->clearDriverSpecificResources();
    if (ShaderManager != nullptr)
        ShaderManager->clearDriverSpecificResources();
}

} // namespace lumora::video
