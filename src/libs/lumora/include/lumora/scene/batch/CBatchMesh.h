#pragma once
// Static scene geometry merged into a few large draw units. Each batch owns one merged mesh
// buffer, one material and its attribute map, and is cut into segments (one per compiled draw)
// with their own box, visibility bit, rendering layer, last-visible tick and game data.
// Opaque batches come first; within a batch static segments come before dynamic ones, whose
// vertices the driver rewrites each frame from the mesh buffer they were compiled from.
//
// Built once by construct (from the batch mesh compiler), drawn by the batch scene node. Batch
// geometry uses 16-bit indices: a batch holds at most 65535 vertices, and construct refuses
// input that would not fit rather than wrap.
#include "lumora/scene/batch/BatchSegmentExtraData.h"
#include "lumora/scene/batch/ISegmentedMesh.h"
#include "lumora/video/driver/CDriverBinding.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace lumora::scene {

// One segment. Starts with the game's data, so a segment pointer is also a pointer to it.
template <class Extra>
struct SBatchMeshSegmentInternal {
    Extra ExtraData{};
    // Dynamic segments only: the mesh buffer compiled from (not owned).
    CMeshBuffer* Source = nullptr;
    // Static: a box of the shared box pool, owned. Dynamic: a box owned elsewhere.
    core::aabbox3df* Box = nullptr;
    std::uint32_t IndexStart = 0;
    std::uint32_t IndexEnd = 0;
    std::uint32_t IndexStorageEnd = 0;
    std::uint16_t RenderingLayer = 0;
    std::uint16_t VertexStart = 0;
    std::uint16_t VertexEnd = 0;
    std::uint16_t VertexStorageEnd = 0;
    // Bit 0: visible.
    std::uint16_t Flags = 0;
    std::uint32_t LastVisibleTick = 0;

    SBatchMeshSegmentInternal() = default;
    ~SBatchMeshSegmentInternal() { clean(); }
    // Moving hands the owned box over; copying would share it.
    SBatchMeshSegmentInternal(SBatchMeshSegmentInternal&& o) noexcept { take(o); }
    SBatchMeshSegmentInternal& operator=(SBatchMeshSegmentInternal&& o) noexcept
    {
        if (this != &o) {
            clean();
            take(o);
        }
        return *this;
    }
    SBatchMeshSegmentInternal(const SBatchMeshSegmentInternal&) = delete;
    SBatchMeshSegmentInternal& operator=(const SBatchMeshSegmentInternal&) = delete;

    bool isVisible() const { return (Flags & 1u) != 0; }
    // Gives an owned box back to the pool; source and box become null.
    void clean();

private:
    void take(SBatchMeshSegmentInternal& o)
    {
        ExtraData = o.ExtraData;
        Source = o.Source;
        Box = o.Box;
        IndexStart = o.IndexStart;
        IndexEnd = o.IndexEnd;
        IndexStorageEnd = o.IndexStorageEnd;
        RenderingLayer = o.RenderingLayer;
        VertexStart = o.VertexStart;
        VertexEnd = o.VertexEnd;
        VertexStorageEnd = o.VertexStorageEnd;
        Flags = o.Flags;
        LastVisibleTick = o.LastVisibleTick;
        o.Source = nullptr;
        o.Box = nullptr;
    }
};

// Box-pool cells for static segment boxes.
core::aabbox3df* allocateSegmentBox(const core::aabbox3df& value);
void freeSegmentBox(core::aabbox3df* box);

template <class Extra>
void SBatchMeshSegmentInternal<Extra>::clean()
{
    if (Source == nullptr && Box != nullptr)
        freeSegmentBox(Box);
    Source = nullptr;
    Box = nullptr;
}

// One compiled draw, as the compiler hands it to construct.
struct SSegmentConstructInfo {
    std::uint32_t GlobalSegmentId = 0;
    CMeshBuffer* Source = nullptr;
    core::aabbox3df* SourceBox = nullptr;
    std::uint32_t IndexStart = 0;
    std::uint32_t IndexEnd = 0;
    std::uint16_t Flags = 0;
    std::uint16_t RenderingLayer = 0;
    std::uint16_t VertexStart = 0;
    std::uint16_t VertexEnd = 0;
    bool isNotDynamic() const { return Source == nullptr; }
};

// One batch as compiled: its material, merged mesh buffer and segment records.
struct SBatchMetaInfo {
    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<CMeshBuffer> MeshBuffer;
    std::vector<SSegmentConstructInfo> Segments;
};

// Also the source of its dynamic segments' driver bindings: the driver writes a segment's
// processed vertices at the segment's place in its batch buffer.
class CBatchMesh : public ISegmentedMesh, public video::IProcessBufferSource {
public:
    using ExtraData = BatchSegmentExtraData;
    using Segment = SBatchMeshSegmentInternal<BatchSegmentExtraData>;
    static_assert(std::is_standard_layout_v<Segment>);
    static_assert(offsetof(Segment, ExtraData) == 0);

    struct SBatchHandleInfo {
        std::uint32_t Batch = 0;
        std::uint32_t Index = 0;
    };

    struct SBatch {
        boost::intrusive_ptr<CMeshBuffer> MeshBuffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
        std::vector<Segment> Segments;
        std::uint16_t StaticSegmentCount = 0;
        bool ContentChanged = false;

        // Rewrites the batch's 16-bit index data so that the segments visible at tick (visible
        // bit set and last visible tick equal) come first; answers how many indices cover them.
        // scratch must hold scratchBytes >= the index buffer's byte size; a smaller one is
        // refused (0, nothing changed).
        std::uint32_t indexReorder(void* scratch, std::uint32_t scratchBytes, std::uint32_t tick);
        // Byte size of the index data indexReorder works on.
        std::uint32_t getIndexDataBytes() const;
    };

    CBatchMesh();
    ~CBatchMesh() override;

    // ---- mesh ----
    boost::intrusive_ptr<IMesh> clone() const override { return nullptr; }
    std::uint32_t getMeshBufferCount() const override { return static_cast<std::uint32_t>(Batches.size()); }
    boost::intrusive_ptr<CMeshBuffer> getMeshBuffer(std::uint32_t b) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t b) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> getMaterialVertexAttributeMap(std::uint32_t b) const override;
    void setMaterial(std::uint32_t b, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3df& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3df& box) override;

    // ---- segments (s: global id) ----
    std::uint32_t getSegmentCount(std::uint32_t b) const override;
    bool getVertexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const override;
    bool getVertexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const override;
    bool getIndexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const override;
    bool getIndexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const override;
    bool getSegmentInfo(std::uint32_t s, SSegmentInfo& info) const override;
    bool isSegmentLoaded(std::uint32_t) const override { return true; }
    CMeshBuffer* getBufferForSegment(std::uint32_t s) override;
    const CMeshBuffer* getBufferForSegment(std::uint32_t s) const override;
    bool setSegmentVisible(std::uint32_t s, bool visible) override;
    // The batch streams holding segment s (null for an unknown id) and its first vertex there.
    video::CVertexStreams* getSourceStreams(std::uint32_t s) override;
    std::uint32_t getSourceFirstVertex(std::uint32_t s) const override;
    void* getExtraData(std::uint32_t s) override;
    const void* getExtraData(std::uint32_t s) const override;
    void lockBatch(std::uint32_t) override {}
    void unlockBatch(std::uint32_t) override {}
    // Refuses (false, nothing changed) a zero mask, a source or material that cannot be baked,
    // and new geometry larger than the segment's reserved storage.
    bool updateSegmentContent(std::uint32_t s, const CMeshBuffer& source, std::uint32_t attributeMask, bool flag,
                              const boost::intrusive_ptr<video::CMaterial>& material,
                              const video::CVertexAttributeMap* attributeMap, video::IVideoDriver* driver) override;
    void mutexLock() override {}
    void mutexUnlock() override {}

    // Builds the batches from the compiler's infos (reordered in place: opaque first; within
    // each, static records first). Refuses (false, logged, the mesh stays empty) batches whose
    // vertices or indices do not fit 16-bit ranges, records outside their buffers and ids at or
    // beyond segmentCount.
    bool construct(std::vector<SBatchMetaInfo>& infos, std::uint32_t segmentCount, video::IVideoDriver* driver);

    Segment& getSegment(std::uint32_t s);
    const Segment& getSegment(std::uint32_t s) const;
    Segment& getSegment(std::uint32_t b, std::uint32_t i) { return Batches[b].Segments[i]; }
    const Segment& getSegment(std::uint32_t b, std::uint32_t i) const { return Batches[b].Segments[i]; }
    const Segment* getSegmentBegin(std::uint32_t b) const { return Batches[b].Segments.data(); }
    const Segment* getSegmentEnd(std::uint32_t b) const
    {
        return Batches[b].Segments.data() + Batches[b].Segments.size();
    }

    // Null for an id outside the table.
    const SBatchHandleInfo* getHandle(std::uint32_t s) const
    {
        return s < Handles.size() ? &Handles[s] : nullptr;
    }
    std::uint32_t getHandleCount() const { return static_cast<std::uint32_t>(Handles.size()); }
    SBatch& getBatch(std::uint32_t b) { return Batches[b]; }
    const SBatch& getBatch(std::uint32_t b) const { return Batches[b]; }
    std::uint32_t getOpaqueBatchCount() const { return OpaqueBatchCount; }
    // Non-zero: the box is recomputed once per engine tick (for dynamic segments that move).
    void setRefreshWord(std::uint32_t word) { RefreshWord = word; }
    std::uint32_t getRefreshWord() const { return RefreshWord; }

    static core::aabbox3df emptyBox();

private:
    void initStaticSegmentBoundingBoxes();
    void updateBoundingBox() const;
    bool rebuildMixedBatch(SBatchMetaInfo& info, video::IVideoDriver* driver);

    std::vector<SBatchHandleInfo> Handles;
    std::vector<SBatch> Batches;
    mutable core::aabbox3df StaticBox;
    mutable core::aabbox3df Box;
    std::uint32_t RefreshWord = 0;
    std::uint32_t OpaqueBatchCount = 0;
    mutable std::uint32_t BoxTick = ~0u;
    mutable bool StaticBoxesDirty = true;
};

} // namespace lumora::scene
