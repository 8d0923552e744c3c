// Triangle selectors over arbitrary position and index buffers, as a scene file could give
// them (any value type, component count, stride, offsets, index width and count), then box and
// segment queries from arbitrary coordinates: reading must stay inside the buffers, the octree
// build must end, and no query may write past its array.
#include "lumora/scene/collision/COctTreeTriangleSelector.h"
#include "lumora/scene/collision/CTriangleSelector.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/mesh/CMesh.h"
#include "vnf/base/ByteReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

boost::intrusive_ptr<IBuffer> bufferOf(E_BUFFER_TYPE type, const std::uint8_t* bytes, std::size_t size)
{
    unsigned char* array = nullptr;
    if (size != 0) {
        array = new unsigned char[size];
        std::memcpy(array, bytes, size);
    }
    return boost::intrusive_ptr<IBuffer>(
        new CNullDriver::CBuffer(type, EBU_NONE, static_cast<unsigned>(size), array, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vnf::ByteReader r(data, size);
    const auto primitiveType = static_cast<E_PRIMITIVE_TYPE>(r.u8() % 10u);
    const auto indexType = static_cast<E_INDEX_TYPE>(r.u8() % 4u);
    const std::uint32_t indexOffset = r.u16();
    // Bounded so that one input builds at most a few hundred triangles.
    const std::uint32_t indexCount = r.u16() % 1024u;
    const auto valueType = static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(r.u8());
    const std::uint16_t components = r.u8();
    const std::uint16_t stride = r.u8();
    const std::uint32_t vertexOffset = r.u16();
    const int threshold = r.u8();
    const int arraySize = static_cast<int>(r.u8()) - 8;
    float q[6];
    for (float& v : q)
        v = r.f32();
    const std::size_t indexBytes = r.u16();
    if (!r.ok())
        return 0;
    const std::size_t split = indexBytes < r.remaining() ? indexBytes : r.remaining();
    boost::intrusive_ptr<IBuffer> indices;
    if (split != 0)
        indices = bufferOf(EBT_INDEX, r.cursor(), split);
    auto vertices = bufferOf(EBT_VERTEX, r.cursor() + split, r.remaining() - split);

    auto streams = CVertexStreams::allocate(0u);
    SVertexStreamData position{vertices, vertexOffset, valueType, components, stride};
    streams->setupStreams(&position, 1u << EVA_POSITION, false);
    CPrimitiveStream primitives(indices, indexOffset, indexCount, 0, 0, indexType, primitiveType);
    boost::intrusive_ptr<scene::CMesh> mesh(new scene::CMesh);
    mesh->addMeshBuffer(new scene::CMeshBuffer(streams, primitives));

    boost::intrusive_ptr<scene::CTriangleSelector> flat(new scene::CTriangleSelector(mesh, nullptr, false));
    boost::intrusive_ptr<scene::COctTreeTriangleSelector> octree(
        new scene::COctTreeTriangleSelector(mesh, nullptr, threshold, false));
    // The array is checked for overruns by its guard element.
    std::vector<core::triangle3df> out(arraySize > 0 ? static_cast<std::size_t>(arraySize) + 1 : 1);
    std::memset(static_cast<void*>(out.data()), 0xFF, out.size() * sizeof(core::triangle3df));
    unsigned char guard[sizeof(core::triangle3df)];
    std::memcpy(guard, &out.back(), sizeof(guard));
    const core::aabbox3df box(core::vector3df(q[0], q[1], q[2]), core::vector3df(q[3], q[4], q[5]));
    const core::line3df line(q[0], q[1], q[2], q[3], q[4], q[5]);
    for (const scene::CTriangleSelector* s : {flat.get(), static_cast<scene::CTriangleSelector*>(octree.get())}) {
        int n = 0;
        s->getTriangles(out.data(), arraySize, n, nullptr);
        s->getTriangles(out.data(), arraySize, n, box, nullptr);
        s->getTriangles(out.data(), arraySize, n, line, nullptr);
        if (n < 0 || n > (arraySize > 0 ? arraySize : 0) || std::memcmp(&out.back(), guard, sizeof(guard)) != 0)
            __builtin_trap();
    }
    return 0;
}
