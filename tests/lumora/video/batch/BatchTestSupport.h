/*
 * Turns plain lists of numbers into draws and plain vectors back out of the finished batches, so a
 * test can state input and expected output as numbers. A draw wraps its positions and indices in
 * driver buffers and describes them by a stream and a primitive range. The fixture hands one
 * recorder to the batch driver for all three callbacks, so their relative order ends up in a
 * single event list. The recorder and the node source are passed by address and must stay alive as
 * long as the batch driver uses them.
 */
#pragma once
// Shared pieces of the batch tests: a real driver with a program whose baker merges draws, a
// batch driver over it, callbacks that record what the batch driver reports, and draws of
// triangles made from a list of positions.
#include "lumora/video/DrawTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/video/driver/IRenderedNodeSource.h"
#include "lumora/video/batch/IBatchCompiler.h"
#include "lumora/video/batch/CBatchDriver.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace batchtest {

// What the batch driver reported, in order: "start", "segment", "end".
struct Recorder : lumora::scene::ISegmentCompileCallback,
                  lumora::scene::IEndOfBatchCallback,
                  lumora::scene::IStartOfBatchCallback {
    // A copy of one finished batch, with three floats per vertex in positions, so checks can run
    // after the callback has returned and the append buffer has moved on.
    struct Batch {
        std::uint32_t vertices = 0;
        std::vector<std::uint16_t> indices;
        std::vector<float> positions;
        const lumora::video::CMaterial* material = nullptr;
    };

    void operator()(const lumora::scene::SCompileInfo& info) override
    {
        events.push_back("segment");
        nodes.push_back(info.Node);
        // The count is the difference of a half-open vertex range. A segment without a primitive
        // stream records 0 instead of being skipped, so entry i of nodes, segmentVertices and
        // flags describes the same segment.
        segmentVertices.push_back(info.PrimitiveStream != nullptr
                                      ? info.PrimitiveStream->VertexEnd - info.PrimitiveStream->VertexStart
                                      : 0u);
        flags.push_back(info.Flags);
    }
    void operator()(const lumora::scene::CAppendMeshBuffer& buffer,
                    const boost::intrusive_ptr<lumora::video::CMaterial>& material) override
    {
        events.push_back("end");
        Batch b;
        // Both counts are derived from used bytes rather than capacity: 72 used bytes at a stride
        // of 12 are 6 vertices, and 12 index bytes are 6 indices of 16 bits.
        b.vertices = buffer.getUsedVertexBytes() / buffer.getVertexStride();
        b.indices.resize(buffer.getUsedIndexBytes() / 2);
        std::memcpy(b.indices.data(), buffer.getIndexBuffer()->getData(), 2 * b.indices.size());
        const lumora::video::SVertexStream& p = buffer.getVertexStreams()->getStreamsBegin()[lumora::video::EVA_POSITION];
        for (std::uint32_t v = 0; v < b.vertices; ++v) {
            float f[3];
            // Offset and stride come from the stream, so positions are also found inside
            // interleaved vertices. Copying the bytes avoids reading floats through a pointer that
            // may not be aligned.
            std::memcpy(f, static_cast<const unsigned char*>(buffer.getVertexBuffer()->getData()) + p.Offset + v * p.Stride,
                        sizeof f);
            b.positions.insert(b.positions.end(), f, f + 3);
        }
        // Kept as a bare pointer for identity checks; the recorder does not keep the material
        // alive.
        b.material = material.get();
        batches.push_back(std::move(b));
    }
    void operator()(const boost::intrusive_ptr<lumora::video::CMaterial>& material) override
    {
        events.push_back("start");
        startMaterials.push_back(material.get());
    }

    std::vector<std::string> events;
    std::vector<lumora::video::IRenderedNode*> nodes;
    std::vector<std::uint32_t> segmentVertices;
    std::vector<std::uint16_t> flags;
    std::vector<Batch> batches;
    std::vector<const lumora::video::CMaterial*> startMaterials;
};

// Says the node a test sets is being drawn.
class NodeSource : public lumora::video::IRenderedNodeSource {
public:
    // The node is not owned, so it must outlive its use here; null, the initial state, means that
    // no node is being drawn.
    void setNode(lumora::video::IRenderedNode* node) { Node = node; }
    lumora::video::IRenderedNode* getRenderedNode() const override { return Node; }

private:
    lumora::video::IRenderedNode* Node = nullptr;
};

// Vertices with float positions (and nothing else) and 16-bit indices.
struct Draw {
    // Positions are taken in threes and indices are stored as two bytes each, whatever indexType
    // says; that argument only labels the primitive stream.
    Draw(lumora::video::IVideoDriver& driver, const std::vector<float>& positions, const std::vector<std::uint16_t>& list,
         lumora::video::E_PRIMITIVE_TYPE type = lumora::video::EPT_TRIANGLES,
         lumora::video::E_INDEX_TYPE indexType = lumora::video::EIT_16BIT)
        : vertexBytes(positions.size() * 4), indexBytes(list.size() * 2)
    {
        using namespace lumora::video;
        std::memcpy(vertexBytes.data(), positions.data(), vertexBytes.size());
        std::memcpy(indexBytes.data(), list.data(), indexBytes.size());
        vertices = driver.createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(vertexBytes.size()),
                                       vertexBytes.data(), false);
        indices = driver.createBuffer(EBT_INDEX, EBU_NONE, static_cast<unsigned>(indexBytes.size()), indexBytes.data(),
                                      false);
        streams = CVertexStreams::allocate(0u);
        SVertexStream* p = streams->getStream(EVA_POSITION);
        p->Buffer = vertices;
        p->ValueType = EVAVT_FLOAT;
        p->ComponentCount = 3;
        // Three tightly packed floats of 4 bytes.
        p->Stride = 12;
        streams->setVertexCount(static_cast<std::uint32_t>(positions.size() / 3));
        streams->updateStates(false);
        // The range covers the whole list: 18 floats and 6 indices give indices 0 to 6 and
        // vertices 0 to 6, ends excluded.
        primitives = CPrimitiveStream(indices, 0, static_cast<std::uint32_t>(list.size()), 0,
                                      static_cast<std::uint32_t>(positions.size() / 3), indexType, type);
    }

    // The byte arrays are declared ahead of the buffers made from them, so they are destroyed
    // after them.
    std::vector<unsigned char> vertexBytes;
    std::vector<unsigned char> indexBytes;
    boost::intrusive_ptr<lumora::video::IBuffer> vertices;
    boost::intrusive_ptr<lumora::video::IBuffer> indices;
    boost::intrusive_ptr<lumora::video::CVertexStreams> streams;
    lumora::video::CPrimitiveStream primitives;
};

// n separate triangles along x, the first at x = origin.
inline std::vector<float> triangleRow(unsigned n, float origin = 0.0f, float spacing = 1.0f)
{
    // Each triangle adds nine floats. With the defaults, the second one is (1, 0, 0), (1.5, 0, 0),
    // (1, 0.5, 0), which leaves a gap of 0.5 between neighbours.
    std::vector<float> p;
    for (unsigned t = 0; t < n; ++t) {
        const float x = origin + spacing * static_cast<float>(t);
        const float v[9] = {x, 0, 0, x + 0.5f, 0, 0, x, 0.5f, 0};
        p.insert(p.end(), v, v + 9);
    }
    return p;
}

// The indices 0 to n - 1, which draw a triangle row of n / 3 triangles in order. Values wrap to 0
// past 65535.
inline std::vector<std::uint16_t> sequence(unsigned n)
{
    std::vector<std::uint16_t> l(n);
    for (unsigned i = 0; i < n; ++i)
        l[i] = static_cast<std::uint16_t>(i);
    return l;
}

// A real (recording) driver, a program with positions only, a material of it, and a batch
// driver over the real driver with that material set.
struct Fixture {
    explicit Fixture(std::uint32_t vertexBytes = 1u << 20, std::uint32_t indexBytes = 1u << 20)
        : driver(new drawtest::RecordingDriver)
    {
        using namespace lumora::video;
        maker.param("factor", ESPT_CONSTANT, ESPVT_FLOAT);
        shader = maker.program(driver.get(), "positions",
                               {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0)});
        renderer = maker.build(driver.get(), "R", shader, {{detail::renderpass::SRenderState()}});
        material = CMaterial::allocate(renderer, "m");
        // The default sizes are 1048576 bytes each; a test passes smaller ones to make a batch
        // fill up early.
        batch = new CBatchDriver(vertexBytes, indexBytes, driver.get(), &scene);
        batch->setStartOfBatchCallback(&recorder);
        batch->setEndOfBatchCallback(&recorder);
        batch->setSegmentCompileCallback(&recorder);
        batch->setMaterial(material, 0);
    }
    // Drops the batch driver while the recorder and the node source, whose addresses it holds,
    // still exist.
    ~Fixture() { batch.reset(); }

    boost::intrusive_ptr<drawtest::RecordingDriver> driver;
    drawtest::RendererMaker maker;
    boost::intrusive_ptr<lumora::video::IShader> shader;
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer;
    boost::intrusive_ptr<lumora::video::CMaterial> material;
    NodeSource scene;
    Recorder recorder;
    boost::intrusive_ptr<lumora::video::CBatchDriver> batch;
};

} // namespace batchtest
