// Mesh buffers built from scene-database records (index width from the vertex range, shared
// vertex and index buffers, the streams a record names, quantisation records, files written by
// the project's database writer, damaged records).
#include "lumora/video/DrawTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"
#include "lumora/io/ArchiveFixtures.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "vntools/LsdbSamples.h"
#include "vntools/LsdbWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::collada::CColladaDatabase;
using lumora::collada::CResFile;
using lumora::collada::SBufferConfig;
using lumora::scene::CAppendMeshBuffer;
using lumora::scene::CMeshBuffer;

namespace {

// A written database with one geometry "mesh" of two sources that follow each other:
// positions (float3, quantised with scale 2 and offset 10, 20, 30) and texture coordinates
// (float2). Groups index from their smallest vertex.
struct MeshFixture {
    // The two sources lie one after the other, not mixed per vertex. With 100 vertices the
    // positions fill bytes 0 to 1199, the texture coordinates start at 1200, and the data is 2000
    // bytes long, 20 for each vertex.
    explicit MeshFixture(std::uint32_t vertices)
    {
        mesh.Interleaved = 0;
        mesh.VertexCount = vertices;
        // A source is written as stride, offset, value type, component count and optional
        // quantisation, whose first three floats are the scale and last three the offset.
        mesh.Sources = {vntools::lsdb::Source{12, 0, EVAVT_FLOAT, 3, std::array<float, 6>{2, 2, 2, 10, 20, 30}},
                        vntools::lsdb::Source{8, vertices * 12u, EVAVT_FLOAT, 2, std::nullopt}};
        mesh.VertexData.assign(std::size_t(vertices) * 20u, '\0');
    }
    // Adds a group whose indices are all zero. The result refers into the vector, so finish with
    // it before calling this again: a further push_back may move the groups.
    vntools::lsdb::Group& group(std::uint32_t minIndex, std::uint32_t maxIndex, std::uint32_t indexCount)
    {
        vntools::lsdb::Group g;
        g.MinVertex = minIndex;
        g.MaxVertex = maxIndex;
        // Names the second entry of Sources, the texture coordinates; the numbers count from 0.
        g.TexCoord[0] = 1;
        g.Indices.assign(indexCount, 0);
        mesh.Groups.push_back(g);
        return mesh.Groups.back();
    }
    // Writes the database and reads it back in place.
    void load()
    {
        // The mesh is copied into the database here, so groups, and any damage to them, must be in
        // place before load() is called. Later edits to mesh do not reach the file.
        vntools::lsdb::Database db;
        db.Geometries.push_back({"mesh", 0, mesh});
        bytes = vntools::lsdb::WriteDatabase(db);
        file = new CResFile("mesh.lsdb", iotest::MemoryFile(bytes, "mesh.lsdb"), true);
        // A fatal assertion leaves only this function, not the test that called it. Callers
        // therefore wrap load() in ASSERT_NO_FATAL_FAILURE, or they would go on with a null
        // record.
        ASSERT_TRUE(file->isLoaded());
        record = CColladaDatabase(file).getMesh(CColladaDatabase(file).getGeometry("mesh"));
        ASSERT_NE(record, nullptr);
    }
    boost::intrusive_ptr<CMeshBuffer> build(IVideoDriver* d, std::uint32_t g, const SBufferConfig& vertexConfig = {},
                                            const SBufferConfig& indexConfig = {}) const
    {
        // The unqualified call is found through its CResFile argument, which lies in
        // lumora::collada; no using declaration names the function.
        return constructMeshBuffer(d, *file, *record, g, vertexConfig, indexConfig);
    }
    const collada::SMeshBuffer& groupRecord(std::uint32_t g) const
    {
        // Resolves the record's group list through the file image. g is not compared with
        // GroupCount here, so pass only groups that the written file has.
        return file->getImage().get(record->Groups, record->GroupCount)[g];
    }
    // The file keeps shared buffers by record address: the mesh record stands for the vertex
    // buffer, a group record for that group's indices. The slot comes back by reference and is
    // empty until a build fills it.
    boost::intrusive_ptr<IBuffer>& vertexBuffer() const { return file->getSharedBuffer(record); }
    boost::intrusive_ptr<IBuffer>& indexBuffer(std::uint32_t g) const { return file->getSharedBuffer(&groupRecord(g)); }

    vntools::lsdb::Mesh mesh;
    // Declared before file, so the fixture drops its reference to the file before these bytes are
    // destroyed.
    std::string bytes;
    boost::intrusive_ptr<CResFile> file;
    const collada::SMesh* record = nullptr;
};

} // namespace

// Builds the same mesh twice with groups that end on either side of the width limit. The width
// comes from the group's largest vertex, not from the mesh's vertex count, which is 65536 both
// times.
TEST(MeshBuffer, IndexWidthFollowsTheVertexRange)
{
    struct Case {
        std::uint32_t maxIndex;
        E_INDEX_TYPE type;
        unsigned bytesPerIndex;
    };
    // A largest vertex of 65535 already takes 32-bit indices; 65534 is the last that gets 16-bit
    // ones.
    for (const Case& c : {Case{65535, EIT_32BIT, 4}, Case{65534, EIT_16BIT, 2}}) {
        SCOPED_TRACE(c.maxIndex);
        boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
        MeshFixture f(65536);
        f.group(0, c.maxIndex, 30);
        ASSERT_NO_FATAL_FAILURE(f.load());
        boost::intrusive_ptr<CMeshBuffer> mb = f.build(d.get(), 0);
        const CPrimitiveStream& p = mb->getPrimitiveStream();
        EXPECT_EQ(p.IndexType, c.type);
        // VertexEnd is exclusive, one past the largest vertex: 65536 in the first case, 65535 in
        // the second.
        EXPECT_EQ(p.VertexEnd, c.maxIndex + 1);
        EXPECT_EQ(p.IndexCount, 30u);
        EXPECT_EQ(p.PrimitiveType, EPT_TRIANGLES);
        ASSERT_TRUE(p.IndexBuffer);
        // Thirty indices take 120 bytes at 32 bits and 60 at 16.
        EXPECT_EQ(p.IndexBuffer->getSize(), 30u * c.bytesPerIndex);
        EXPECT_EQ(p.IndexBuffer, f.indexBuffer(0)) << "the record keeps the buffer it made";
        ASSERT_TRUE(f.vertexBuffer());
        // The shared buffer spans the whole mesh, 1310720 bytes, even when the group leaves the
        // last vertex out. The streams, checked next, count only up to the group's end.
        EXPECT_EQ(f.vertexBuffer()->getSize(), 65536u * 20u);
        EXPECT_EQ(mb->getVertexStreams()->getVertexCount(), c.maxIndex + 1);
    }
}

// Two groups split 100 vertices in halves. The second build must find the vertex buffer left by
// the first and only move its stream offsets.
TEST(MeshBuffer, MeshBuffersOfOneMeshShareItsVertexBufferAndStartAtTheirSmallestVertex)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    MeshFixture f(100);
    f.group(0, 49, 6);
    f.group(50, 99, 6);
    ASSERT_NO_FATAL_FAILURE(f.load());
    boost::intrusive_ptr<CMeshBuffer> a = f.build(d.get(), 0);
    ASSERT_TRUE(f.vertexBuffer());
    IBuffer* const shared = f.vertexBuffer().get();
    // Taken before the second build, so that the comparison below shows whether that build touched
    // the buffer.
    const std::uint8_t flags = shared->getFlags();
    boost::intrusive_ptr<CMeshBuffer> b = f.build(d.get(), 1);
    EXPECT_EQ(f.vertexBuffer().get(), shared);
    EXPECT_EQ(shared->getFlags(), flags) << "the same usage leaves the buffer alone";
    EXPECT_NE(f.indexBuffer(0), f.indexBuffer(1)) << "each group has its own indices";
    const SVertexStream* bp = b->getVertexStreams()->getStream(EVA_POSITION);
    EXPECT_EQ(bp->Buffer.get(), shared);
    // Positions start at byte 0 and the group at vertex 50, so its stream begins at 50 * 12 = 600.
    EXPECT_EQ(bp->Offset, 50u * 12u);
    const SVertexStream* bt = b->getVertexStreams()->getStream(EVA_TEXCOORD0);
    // Texture coordinates begin after 1200 bytes of positions, and 50 vertices of 8 bytes are
    // skipped: 1200 + 400 = 1600.
    EXPECT_EQ(bt->Offset, 100u * 12u + 50u * 8u);
    EXPECT_EQ(bt->Stride, 8u);

    // Another usage switches the shared buffer over.
    SBufferConfig dynamic;
    dynamic.Usage = EBU_DYNAMIC;
    // The change is made to the existing object, not to a new one, so b, whose streams read from
    // the same buffer, gets the new usage too.
    boost::intrusive_ptr<CMeshBuffer> c = f.build(d.get(), 0, dynamic);
    EXPECT_EQ(f.vertexBuffer()->getUsage(), EBU_DYNAMIC);
    EXPECT_EQ(f.vertexBuffer().get(), shared);
}

// One record exercises the choice of streams, the primitive type and the quantisation, then a
// clone shows which parts two mesh buffers share.
TEST(MeshBuffer, StreamsAreTheAttributesTheRecordNamesWithTheirQuantisation)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    MeshFixture f(10);
    vntools::lsdb::Group& r = f.group(0, 9, 3);
    // Texture sets 0, none, 3: the list ends at the first absent set.
    r.TexCoord[0] = 1;
    // -1 marks an absent set. Sets 2 and 3 name a valid source but come after the gap, so the
    // attribute mask below must show texture set 0 alone.
    r.TexCoord[1] = -1;
    r.TexCoord[2] = 1;
    r.TexCoord[3] = 1;
    // Several attributes may name one source: the normals read the same bytes as texture set 0.
    r.Normal = 1;
    // Kind 1 comes out as a triangle strip; the groups that leave the kind at its default are
    // built as triangles.
    r.PrimitiveKind = 1;
    ASSERT_NO_FATAL_FAILURE(f.load());
    boost::intrusive_ptr<CMeshBuffer> mb = f.build(d.get(), 0);
    const CVertexStreams& s = *mb->getVertexStreams();
    EXPECT_EQ(s.getAttributeMask(), (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0) | (1u << EVA_NORMAL));
    EXPECT_EQ(mb->getPrimitiveStream().PrimitiveType, EPT_TRIANGLE_STRIP);
    EXPECT_NE(s.getStates() & CVertexStreams::ES_QUANTIZED_POSITION, 0);
    // The second source was written without scale and offset, so its stream must not be flagged as
    // quantised.
    EXPECT_EQ(s.getStates() & CVertexStreams::ES_QUANTIZED_TEXCOORD0, 0);
    EXPECT_EQ(s.getRecords()[0].Scale, core::vector3d<float>(2, 2, 2));
    EXPECT_EQ(s.getRecords()[0].Offset, core::vector3d<float>(10, 20, 30));
    EXPECT_EQ(mb->getLastFlag(), 0);

    boost::intrusive_ptr<CMeshBuffer> copy = mb->clone();
    EXPECT_EQ(copy->getPrimitiveStream().IndexBuffer, mb->getPrimitiveStream().IndexBuffer);
    // A clone has its own stream set but points at the same index and vertex buffers, so altering
    // its streams leaves the original's alone while altering buffer contents would show in both.
    EXPECT_NE(copy->getVertexStreams(), mb->getVertexStreams());
    EXPECT_EQ(copy->getVertexStreams()->getStream(EVA_POSITION)->Buffer, s.getStream(EVA_POSITION)->Buffer);
    EXPECT_EQ(copy->getDriverBinding(), nullptr);
}

// Early freeing of removable segments: the buffers made over them stop borrowing the file's
// bytes first (the null driver has no video memory, so they take copies and say so), the
// segments of the kinds asked go, and their records resolve to nothing afterwards.
TEST(MeshBuffer, ReleasingRemovableGeometryKeepsBuiltBuffersAndFreesItsSegments)
{
    vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
    // Puts the bulk data into segments that can be freed apart from the body of the file, which
    // the release below depends on.
    sample.RemovableData = true;
    const std::string bytes = vntools::lsdb::WriteDatabase(sample);
    boost::intrusive_ptr<CResFile> file(new CResFile("sample.lsdb", iotest::MemoryFile(bytes, "sample.lsdb"), false));
    ASSERT_TRUE(file->isLoaded());
    CColladaDatabase db(file);
    const collada::SMesh* mesh = db.getMesh(db.getGeometry("quad"));
    ASSERT_NE(mesh, nullptr);
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    boost::intrusive_ptr<CMeshBuffer> mb = collada::constructMeshBuffer(d.get(), *file, *mesh, 0, {}, {});
    ASSERT_TRUE(mb);
    // An extra reference, so that the state of this same buffer can be compared before and after
    // the release.
    const boost::intrusive_ptr<IBuffer> indexBuffer = mb->getPrimitiveStream().IndexBuffer;
    ASSERT_TRUE(indexBuffer);
    EXPECT_FALSE(indexBuffer->ownsData()) << "built over the file's bytes";
    const std::size_t segments = file->getImage().liveSegmentCount();
    // At least two are needed: the first release must free some segments and still leave others.
    ASSERT_GT(segments, 1u);

    videotest::LogLines log;
    // 1 selects the geometry segments; the call with 2 at the end of the test frees the skin's.
    file->releaseRemovableBuffer(1);
    EXPECT_TRUE(log.contains("Buffer released is not in VRAM", ELL_WARNING));
    EXPECT_TRUE(indexBuffer->ownsData());
    const std::size_t left = file->getImage().liveSegmentCount();
    EXPECT_LT(left, segments) << "geometry segments are freed";
    EXPECT_GT(left, 0u) << "the skin's segments stay";
    EXPECT_EQ(db.get(mesh->Groups, mesh->GroupCount).size(), 1u) << "the group records lie in the body";
    const auto* vertexWord = db.get(mesh->VertexData);
    ASSERT_NE(vertexWord, nullptr);
    // The reference has two steps. The word that points at the vertices lies in the body and still
    // resolves; what it points at is gone and must give null, not a stale address.
    EXPECT_EQ(db.get(*vertexWord), nullptr) << "vertex data lay in a freed segment";
    {
        // The contents are read after the release, which proves that the copies were made before
        // the segments went. The inner scope ends both mappings before the next build.
        CPrimitiveStream::SMapBuffer<const std::uint16_t> indices(mb->getPrimitiveStream(), EBRMA_READ);
        ASSERT_NE(indices.get(), nullptr);
        EXPECT_EQ(std::vector<std::uint16_t>(indices.get(), indices.get() + 6),
                  (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
        SVertexStream::SMapBuffer<const core::vector3df> positions(
            *mb->getVertexStreams()->getStream(EVA_POSITION), EBRMA_READ);
        ASSERT_NE(positions.get(), nullptr);
        EXPECT_EQ(positions[2], core::vector3df(1, 1, 0));
    }
    EXPECT_FALSE(collada::constructMeshBuffer(d.get(), *file, *mesh, 0, {}, {})) << "nothing is built from freed data";
    file->releaseRemovableBuffer(2);
    EXPECT_EQ(file->getImage().liveSegmentCount(), 0u);
}

// A buffer in video memory drops its client copy; one that borrows takes a copy with a
// warning; one that owns its data is left alone.
TEST(MeshBuffer, ReleasedRemovableBufferStopsBorrowing)
{
    // Derives from the null driver's buffer to reach its Flags, so that a buffer can pose as
    // uploaded without a real device.
    class DeviceBuffer : public CNullDriver::CBuffer {
    public:
        DeviceBuffer(void* data, bool owns, bool device) : CBuffer(EBT_VERTEX, EBU_STATIC, 8, data, owns)
        {
            if (device)
                Flags = static_cast<std::uint8_t>((Flags | EF_DEVICE_OBJECT) & ~EF_DATA_DIRTY);
        }
    };
    struct Case {
        bool device, owns;
        bool warned, ownsAfter, dataAfter;
    };
    // In order: an uploaded buffer that borrows loses its data silently, a client-only one that
    // borrows takes a copy with a warning, and one that owns its bytes keeps them without a
    // warning.
    for (const Case& c : {Case{true, false, false, true, false}, Case{false, false, true, true, true},
                          Case{false, true, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " owns " << c.owns);
        static unsigned char borrowed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The owning case needs heap memory, since the buffer takes it over; the borrowing cases
        // point at the static array, which outlives them.
        void* data = c.owns ? static_cast<void*>(new unsigned char[8]{1, 2, 3, 4, 5, 6, 7, 8}) : borrowed;
        boost::intrusive_ptr<IBuffer> buffer(new DeviceBuffer(data, c.owns, c.device));
        videotest::LogLines log;
        CResFile::releaseRemovableBuffer(buffer);
        EXPECT_EQ(log.contains("Buffer released is not in VRAM", ELL_WARNING), c.warned);
        // True in the uploaded case as well, although no data is left: owning here means that
        // nothing is borrowed any more.
        EXPECT_EQ(buffer->ownsData(), c.ownsAfter);
        EXPECT_EQ(buffer->getData() != nullptr, c.dataAfter);
        EXPECT_NE(buffer->getData(), static_cast<void*>(borrowed));
        // The size survives even when the client data is dropped.
        EXPECT_EQ(buffer->getSize(), 8u);
        if (c.dataAfter) {
            EXPECT_EQ(static_cast<const unsigned char*>(buffer->getData())[7], 8);
        }
    }
}

// The sample database's "quad" (four float3 positions, one group of two triangles), as written
// by the database writer, read back through every way a file reaches memory.
TEST(MeshBuffer, GroupOfAWrittenDatabaseReadsBackItsVerticesAndIndices)
{
    // Each case is a different path into memory, yet the checks below are the same for all five.
    struct Case {
        const char* name;
        bool inPlace, removable, onDemand;
    };
    for (const Case& c : {Case{"loaded", false, false, false}, Case{"in place", true, false, false},
                          Case{"removable segments", false, true, false},
                          Case{"removable segments, asked in place", true, true, false},
                          Case{"on-demand block", false, false, true}}) {
        SCOPED_TRACE(c.name);
        vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
        sample.RemovableData = c.removable;
        sample.GeometriesOnDemand = c.onDemand;
        const std::string bytes = vntools::lsdb::WriteDatabase(sample);
        boost::intrusive_ptr<CResFile> file(new CResFile("sample.lsdb", iotest::MemoryFile(bytes, "sample.lsdb"), c.inPlace));
        ASSERT_TRUE(file->isLoaded());
        CColladaDatabase db(file);
        const collada::SMesh* mesh = db.getMesh(db.getGeometry("quad"));
        std::vector<unsigned char> block;
        if (c.onDemand) {
            // The block is read from the file the test holds; the mesh keeps it while it lives.
            ASSERT_EQ(mesh, nullptr);
            const auto* pointer = db.get(db.getGeometry("quad")->Mesh.as<res::SOnDemandPointer>());
            ASSERT_NE(pointer, nullptr);
            struct MemoryReader : res::onDemandReader {
                const std::string& Bytes;
                explicit MemoryReader(const std::string& b) : Bytes(b) {}
                int read(int size, int offset, void* out) override
                {
                    // Negative values are refused before the casts, which would turn them into
                    // huge unsigned numbers. A range past the end reads nothing and returns 0.
                    if (offset < 0 || size < 0 || std::size_t(offset) + std::size_t(size) > Bytes.size())
                        return 0;
                    std::memcpy(out, Bytes.data() + offset, std::size_t(size));
                    return size;
                }
                int read(int size, int offset, void* out, Callback, void*) override { return read(size, offset, out); }
            } reader(bytes);
            // Paired with the release at the end of the loop body; the mesh record and what it
            // points to are used only between the two.
            mesh = static_cast<const collada::SMesh*>(file->getImage().acquire(*pointer, reader));
        }
        ASSERT_NE(mesh, nullptr);
        boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
        boost::intrusive_ptr<CMeshBuffer> mb = constructMeshBuffer(d.get(), *file, *mesh, 0, {}, {});
        ASSERT_TRUE(mb);
        const CPrimitiveStream& p = mb->getPrimitiveStream();
        EXPECT_EQ(p.IndexCount, 6u);
        EXPECT_EQ(p.VertexEnd, 4u);
        EXPECT_EQ(p.IndexType, EIT_16BIT);
        {
            CPrimitiveStream::SMapBuffer<const std::uint16_t> indices(p, EBRMA_READ);
            ASSERT_NE(indices.get(), nullptr);
            EXPECT_EQ(std::vector<std::uint16_t>(indices.get(), indices.get() + 6),
                      (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
        }
        const CVertexStreams& s = *mb->getVertexStreams();
        EXPECT_EQ(s.getAttributeMask(), (1u << EVA_POSITION) | (1u << EVA_TEXCOORD0));
        {
            SVertexStream::SMapBuffer<const core::vector3df> positions(*s.getStream(EVA_POSITION), EBRMA_READ);
            ASSERT_NE(positions.get(), nullptr);
            EXPECT_EQ(positions[2], core::vector3df(1, 1, 0));
            EXPECT_EQ(positions[3], core::vector3df(0, 1, 0));
        }
        // A mesh made of it takes the written square as its box.
        boost::intrusive_ptr<scene::CMesh> whole(new scene::CMesh);
        whole->addMeshBuffer(mb);
        whole->recalculateBoundingBox();
        EXPECT_EQ(whole->getBoundingBox(), core::aabbox3d<float>(0, 0, 0, 1, 1, 0));
        // A second build from the same group must return the index buffer kept by the file, not
        // make another.
        EXPECT_EQ(constructMeshBuffer(d.get(), *file, *mesh, 0, {}, {})->getPrimitiveStream().IndexBuffer,
                  p.IndexBuffer);
        // Both holders of the mesh buffer go before the block is released. p and s refer into it,
        // so they must not be used from here on.
        mb.reset();
        whole.reset();
        if (c.onDemand)
            file->getImage().release(*db.get(db.getGeometry("quad")->Mesh.as<res::SOnDemandPointer>()));
    }
}

// Each case spoils one field of an otherwise good mesh of 10 vertices, two sources and 200 bytes
// of vertex data, then expects a null result with an error as the last log line.
TEST(MeshBuffer, GroupsTheFileCannotBackGiveNullAndALogLine)
{
    struct Case {
        const char* name;
        std::function<void(MeshFixture&)> damage;
        std::uint32_t group;
    };
    // The values sit close to their limits. Vertices run from 0 to 9, so 10 is one too many;
    // sources are 0 and 1, so 2 is unlisted; -3 is negative but not the -1 of an absent attribute.
    // The moved source starts at 128 and needs 80 bytes, ending at 208 of 200. A stride of 0x10000
    // does not fit in 16 bits.
    const Case cases[] = {
        {"a group past the list", [](MeshFixture&) {}, 1},
        {"a vertex range past the mesh", [](MeshFixture& f) { f.mesh.Groups[0].MaxVertex = 10; }, 0},
        {"a range running backwards", [](MeshFixture& f) { f.mesh.Groups[0].MinVertex = 5; f.mesh.Groups[0].MaxVertex = 4; }, 0},
        {"an index past the range", [](MeshFixture& f) { f.mesh.Groups[0].Indices[2] = 10; }, 0},
        {"a source the mesh does not list", [](MeshFixture& f) { f.mesh.Groups[0].Normal = 2; }, 0},
        {"a negative source", [](MeshFixture& f) { f.mesh.Groups[0].Color0 = -3; }, 0},
        {"a source running past the data", [](MeshFixture& f) { f.mesh.Sources[1].Offset = 10u * 12u + 8u; }, 0},
        {"a source of an unknown value type", [](MeshFixture& f) { f.mesh.Sources[1].ValueType = 7; }, 0},
        {"a stride too wide for a stream", [](MeshFixture& f) { f.mesh.Sources[1].Stride = 0x10000; }, 0},
        {"an unknown primitive kind", [](MeshFixture& f) { f.mesh.Groups[0].PrimitiveKind = 5; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
        MeshFixture f(10);
        // The group must exist before the damage is done, since the cases edit Groups[0], and one
        // of them its third index.
        f.group(0, 9, 6);
        c.damage(f);
        ASSERT_NO_FATAL_FAILURE(f.load());
        // Begins after loading, so the lines seen come from the build alone.
        videotest::LogLines log;
        EXPECT_FALSE(constructMeshBuffer(d.get(), *f.file, *f.record, c.group, {}, {}));
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().back().level, ELL_ERROR);
        // No buffer was made over the file.
        EXPECT_FALSE(f.vertexBuffer());
    }
}

// Every word of a written mesh record and of its primitive group set to values a damaged file
// may carry: each group either is refused or gives streams and indices that stay inside the
// buffers made over the file.
TEST(MeshBuffer, DamagedMeshRecordsNeverReachPastTheirBuffers)
{
    const vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
    vntools::lsdb::Layout layout;
    const std::string good = vntools::lsdb::WriteDatabase(sample, &layout);
    ASSERT_GT(layout.FirstMesh, 0u);
    std::uint32_t groups = 0;
    // The word 60 bytes into the mesh record holds the file offset of its groups; memcpy reads it
    // without asking for alignment.
    std::memcpy(&groups, good.data() + layout.FirstMesh + 60, 4);
    ASSERT_LT(groups + 56u, good.size());
    std::vector<std::uint32_t> words;
    // 22 words of the mesh record and 14 of the group, each tried with seven values, make 252
    // damaged files.
    for (std::uint32_t at = layout.FirstMesh; at < layout.FirstMesh + 88; at += 4)
        words.push_back(at);
    for (std::uint32_t at = groups; at < groups + 56; at += 4)
        words.push_back(at);
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    videotest::LogLines quiet;
    unsigned built = 0, refused = 0;
    for (std::uint32_t at : words) {
        for (std::uint32_t value : {0u, 1u, 3u, 0xFFFFu, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            // A fresh copy each time, so exactly one word is set per file and damage does not add
            // up.
            std::string bytes = good;
            std::memcpy(bytes.data() + at, &value, 4);
            boost::intrusive_ptr<CResFile> file(new CResFile("damaged.lsdb", iotest::MemoryFile(bytes), true));
            // A file refused at loading, or one that yields no mesh, is an acceptable outcome and
            // is not counted.
            if (!file->isLoaded())
                continue;
            CColladaDatabase db(file);
            const collada::SMesh* mesh = db.getMesh(db.getGeometry("quad"));
            if (mesh == nullptr)
                continue;
            // The sample has one group, so group 1 is normally past the list; a damaged count may
            // make it look present, and that has to be caught as well.
            for (std::uint32_t g = 0; g < 2; ++g) {
                boost::intrusive_ptr<CMeshBuffer> mb = constructMeshBuffer(d.get(), *file, *mesh, g, {}, {});
                if (!mb) {
                    ++refused;
                    continue;
                }
                ++built;
                const CPrimitiveStream& p = mb->getPrimitiveStream();
                SCOPED_TRACE(std::to_string(at) + " = " + std::to_string(value));
                for (const SVertexStream* s = mb->getVertexStreams()->getStreamsBegin();
                     s != mb->getVertexStreams()->getStreamsEnd(); ++s) {
                    ASSERT_TRUE(s->Buffer);
                    // The last vertex starts at offset + (VertexEnd - 1) * stride and needs one
                    // whole element. With offset 0, stride 12, four vertices and 12-byte elements
                    // that is 36 + 12 = 48. The sum is done in 64 bits, so large damaged values
                    // cannot wrap round and pass.
                    const std::uint64_t end = std::uint64_t{s->Offset} + std::uint64_t{p.VertexEnd - 1} * s->Stride +
                                              s->getElementSize();
                    EXPECT_LE(end, s->Buffer->getSize());
                }
                // A group with no indices is accepted and need not have an index buffer.
                if (p.IndexCount != 0) {
                    ASSERT_TRUE(p.IndexBuffer);
                    // Fatal, like the size check after it, because the loop below reads IndexCount
                    // values of 16 bits from the mapped buffer.
                    ASSERT_EQ(p.IndexType, EIT_16BIT);
                    ASSERT_GE(p.IndexBuffer->getSize(), p.IndexCount * 2u);
                    CPrimitiveStream::SMapBuffer<const std::uint16_t> indices(p, EBRMA_READ);
                    ASSERT_NE(indices.get(), nullptr);
                    for (std::uint32_t i = 0; i < p.IndexCount; ++i)
                        EXPECT_LT(indices[i], p.VertexEnd);
                }
            }
        }
    }
    // Both outcomes must occur at least once; if each damaged file were turned away at loading,
    // the checks in the loop would pass without having run.
    EXPECT_GT(built, 0u);
    EXPECT_GT(refused, 0u);
}
