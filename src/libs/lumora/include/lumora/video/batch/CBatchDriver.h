#pragma once
// The batch driver: every triangle draw it receives is baked, through the batch baker of the
// current material's program, behind what is already in one large append buffer. Consecutive
// draws share the buffer until one does not fit (or the material changes to one its baker
// cannot merge); then the buffer is handed, undrawn, to the end-of-batch callback and emptied.
// The scene compiler runs the static nodes' rendering through it while a level loads.
//
// Draws of lines or points and draws with other than 16-bit indices are left out. A batch
// never holds more than 65535 vertices, so its indices stay 16-bit; a single draw too large for
// an empty buffer is refused with a logged error. Draws may be cut into spatial clusters first
// (grid cell size, or kd-tree byte budget; both off by default).
#include "lumora/core/vector3d.h"
#include "lumora/video/batch/IBatchDriver.h"

#include <cstdint>

namespace lumora::video {

class IRenderedNodeSource;

class CBatchDriver : public IBatchDriver {
public:
    // Materials, textures and global parameters are those of driver; the append buffer holds
    // vertexBufferSize and indexBufferSize bytes. A draw belongs to the node nodes says is being
    // drawn (none without nodes).
    CBatchDriver(std::uint32_t vertexBufferSize, std::uint32_t indexBufferSize, IVideoDriver* driver,
                 IRenderedNodeSource* nodes);
    ~CBatchDriver() override;

    // Appends the draw, reporting the scene manager's current rendered node; always true.
    bool draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
              CDriverBinding** binding, const boost::intrusive_ptr<const scene::CMeshBuffer>& meshBuffer) override;
    using IVideoDriver::draw;
    bool drawInfo(const scene::SDrawInfo& info) override;
    // Ends the batch: the filled buffer (when it holds anything) goes to the end-of-batch
    // callback with the batch material and is emptied. Draws nothing.
    void flush() override;

    void setStartOfBatchCallback(scene::IStartOfBatchCallback* callback) override { StartOfBatch = callback; }
    void setEndOfBatchCallback(scene::IEndOfBatchCallback* callback) override { EndOfBatch = callback; }
    void setSegmentCompileCallback(scene::ISegmentCompileCallback* callback) override { SegmentCompile = callback; }
    void setSplitSegmentChoiceCallback(scene::ISplitSegmentChoiceCallback* callback) override
    {
        SplitSegmentChoice = callback;
    }

    // Segment splitting: a non-zero grid cell size splits by grid unless the kd-tree is
    // selected; a non-zero byte budget with the kd-tree selected splits into clusters of about
    // that many vertex bytes.
    void setGridCellSize(const core::vector3d<float>& size) { GridCellSize = size; }
    const core::vector3d<float>& getGridCellSize() const { return GridCellSize; }
    void setKdTreeByteBudget(std::uint32_t bytes) { KdTreeByteBudget = bytes; }
    std::uint32_t getKdTreeByteBudget() const { return KdTreeByteBudget; }
    void setKdTreeSelected(bool on) { KdTreeSelected = on; }
    bool isKdTreeSelected() const { return KdTreeSelected; }

    std::uint32_t getVertexBufferSize() const { return VertexBufferSize; }
    std::uint32_t getIndexBufferSize() const { return IndexBufferSize; }
    bool isNewBatch() const { return NewBatch; }

    // Makes the append buffer when there is none.
    void initBuffer();
    // Drops the append buffers, the batch baker and the batch state.
    void releaseBuffer();

private:
    bool thisAppendBatch(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                         const boost::intrusive_ptr<const scene::CMeshBuffer>& meshBuffer, IRenderedNode* node);

    std::uint32_t VertexBufferSize;
    std::uint32_t IndexBufferSize;
    scene::IEndOfBatchCallback* EndOfBatch = nullptr;
    scene::ISegmentCompileCallback* SegmentCompile = nullptr;
    scene::ISplitSegmentChoiceCallback* SplitSegmentChoice = nullptr;
    scene::IStartOfBatchCallback* StartOfBatch = nullptr;
    scene::SCompileInfo CompileInfo;
    core::vector3d<float> GridCellSize{0.0f, 0.0f, 0.0f};
    std::uint32_t KdTreeByteBudget = 0;
    bool KdTreeSelected = false;
    bool NewBatch = true;
    IRenderedNodeSource* RenderedNodes;
};

// True when the first pass of the material's current technique is not marked transparent.
bool isNotTransparent(const CMaterial& material);

} // namespace lumora::video
