// Material binding and batching on a recording driver: small compatible triangle draws merge
// into one device draw made at the flush with the world transform baked in, the limits that keep
// a draw out of a batch, the flush before 16-bit indices would run out, the order of pending and
// unbatchable draws, and the commit decision.
#include "lumora/video/DrawTestSupport.h"

#include "lumora/device/IDevice.h"
#include "lumora/video/material/CMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using drawtest::DrawRecord;
using drawtest::RecordingDriver;

namespace {


// Positions of n vertices in a float3 stream and an index list over them.
struct Geometry {
    // The vertex range handed to the primitive stream is always all n vertices, even when the
    // index list touches fewer. A draw of {0, 1, 2} over n = 64 therefore counts as 64 vertices
    // against the batch limits.
    Geometry(IVideoDriver& driver, std::uint32_t n, std::vector<std::uint32_t> indexList, bool wide = false,
             float x = 0.0f)
    {
        positions.resize(3u * n);
        // Vertex i lies at (x + i, i % 7, 0.5). For a four-vertex quad with x = 0, both x and y
        // equal the vertex number, which is what the baked positions are later compared with.
        for (std::uint32_t i = 0; i < n; ++i) {
            positions[3 * i] = x + static_cast<float>(i);
            positions[3 * i + 1] = static_cast<float>(i % 7);
            positions[3 * i + 2] = 0.5f;
        }
        vertexBuffer = driver.createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(positions.size() * 4),
                                           positions.data(), false);
        // An attribute mask of 0 still yields one stream, the position, so the first stream can be
        // filled in without looking it up.
        streams = CVertexStreams::allocate(0u);
        SVertexStream& s = *streams->getStreamsBegin();
        s.Buffer = vertexBuffer;
        s.ValueType = EVAVT_FLOAT;
        s.ComponentCount = 3;
        s.Stride = 12;
        streams->setVertexCount(n);
        if (wide) {
            indices32 = indexList;
            indexBuffer = driver.createBuffer(EBT_INDEX, EBU_NONE, static_cast<unsigned>(indices32.size() * 4),
                                              indices32.data(), false);
        } else {
            // The narrow path cuts each index to 16 bits, so indices above 65,535 must go through
            // the wide path.
            for (std::uint32_t i : indexList)
                indices16.push_back(static_cast<std::uint16_t>(i));
            indexBuffer = driver.createBuffer(EBT_INDEX, EBU_NONE, static_cast<unsigned>(indices16.size() * 2),
                                              indices16.data(), false);
        }
        // The type is always triangles here. Tests that need lines or strips overwrite
        // PrimitiveType before drawing.
        primitives = CPrimitiveStream(indexBuffer, 0, static_cast<std::uint32_t>(indexList.size()), 0, n,
                                      wide ? EIT_32BIT : EIT_16BIT, EPT_TRIANGLES);
    }
    std::vector<float> positions;
    std::vector<std::uint16_t> indices16;
    std::vector<std::uint32_t> indices32;
    boost::intrusive_ptr<IBuffer> vertexBuffer, indexBuffer;
    boost::intrusive_ptr<CVertexStreams> streams;
    CPrimitiveStream primitives;
};

// Builds as many whole triangles as n vertices give and leaves the remainder unused: n = 64 and n
// = 65 both give 21 triangles over vertices 0 to 62.
std::vector<std::uint32_t> triangles(std::uint32_t n)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i + 2 < n; i += 3)
        out.insert(out.end(), {i, i + 1, i + 2});
    // With fewer than three vertices the list becomes one degenerate triangle, so the index count
    // is not zero. An empty stream would never be drawn and could not show anything about
    // batching.
    if (out.empty())
        out = {0, 0, 0};
    return out;
}

// A renderer of one single-pass technique with a diffuse colour and a bone matrix value.
struct Scene {
    explicit Scene(IVideoDriver& driver)
    {
        diffuse = maker.param("diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLOR);
        bones = maker.param("bones", ESPT_BONE_MATRICES, ESPVT_FLOAT4);
        shader = maker.program(&driver, "lit", {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0)});
        renderer = maker.build(&driver, "Lit", shader, {{detail::renderpass::SRenderState()}});
    }
    // Each call allocates a separate material over the one renderer. Two results with the same
    // colour are different objects with equal values, so a test can tell matching by value from
    // matching by pointer.
    boost::intrusive_ptr<CMaterial> material(SColor color = SColor(255, 10, 20, 30))
    {
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "m");
        m->setParameter(diffuse, 0u, color);
        return m;
    }
    drawtest::RendererMaker maker;
    unsigned short diffuse, bones;
    boost::intrusive_ptr<IShader> shader;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
};

core::CMatrix4<float> translation(float x, float y, float z)
{
    core::CMatrix4<float> m;
    m.setTranslation(core::vector3d<float>(x, y, z));
    return m;
}

} // namespace

// Two distinct materials with equal values draw the same quad, so the second setMaterial has to
// keep the open batch instead of flushing it.
TEST(DrawBatching, TwoSmallCompatibleDrawsBecomeOneDrawAtTheFlushWithTheWorldBakedIn)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    Scene scene(*d);
    // Batching goes on before setMaterial because that call opens the batch: the baker and the
    // batch material exist right after it, before a single draw.
    d->setOption(EVDO_BATCHING, true);
    Geometry quad(*d, 4, {0, 1, 2, 2, 1, 3});
    auto a = scene.material();
    auto b = scene.material();
    const core::CMatrix4<float> world = translation(10.0f, 0.0f, 0.0f);
    // The world matrix has to be set before the draws, since it goes into the vertices and not
    // along with the device draw.
    d->setTransform(ETS_WORLD, world);

    d->setMaterial(a, 0);
    ASSERT_TRUE(d->getBatchBaker());
    ASSERT_TRUE(d->getBatchMaterial());
    EXPECT_TRUE(d->draw(quad.streams, quad.primitives));
    d->setMaterial(b, 0);
    EXPECT_TRUE(d->draw(quad.streams, quad.primitives));
    EXPECT_TRUE(d->draws.empty()) << "nothing reaches the device before the flush";

    d->flush();
    ASSERT_EQ(d->draws.size(), 1u);
    const DrawRecord& r = d->draws[0];
    // Two quads of 4 vertices and 6 indices add up to 8 vertices and 12 indices.
    EXPECT_EQ(r.vertexEnd - r.vertexStart, 8u);
    EXPECT_EQ(r.indexCount, 12u);
    EXPECT_EQ(r.type, EPT_TRIANGLES);
    EXPECT_TRUE(r.worldIsIdentity) << "the vertices carry the world transform";
    EXPECT_EQ(r.material, d->getBatchMaterial().get());
    EXPECT_EQ(r.technique, 0);
    // The second quad's indices are moved up by the 4 vertices already in the batch, so its 2, 1,
    // 3 becomes 6, 5, 7.
    EXPECT_EQ(drawtest::indicesOf(r), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    ASSERT_FALSE(r.streams.empty());
    EXPECT_EQ(r.streams[0].Attribute, EVA_POSITION);
    // Batch vertex v is quad vertex v % 4 moved by 10 in x. Vertex 5 is quad vertex 1 and arrives
    // at (11, 1).
    for (std::uint32_t v = 0; v < 8; ++v) {
        const std::vector<float> p = drawtest::floatsAt(r, 0, v);
        EXPECT_FLOAT_EQ(p[0], 10.0f + static_cast<float>(v % 4)) << v;
        EXPECT_FLOAT_EQ(p[1], static_cast<float>(v % 4)) << v;
    }
    EXPECT_TRUE(d->getTransform(ETS_WORLD) == world) << "the world transform comes back after the flush";

    // The two buffers alternate; an empty flush draws nothing.
    EXPECT_EQ(d->getCurrentAppendBuffer(), d->getAppendBuffer(1));
    d->flush();
    EXPECT_EQ(d->draws.size(), 1u);
}

TEST(DrawBatching, AnIncompatibleMaterialFlushesTheOpenBatch)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    Scene scene(*d);
    d->setOption(EVDO_BATCHING, true);
    Geometry quad(*d, 4, {0, 1, 2, 2, 1, 3});
    auto red = scene.material(SColor(255, 255, 0, 0));
    auto redAgainWithOtherBones = scene.material(SColor(255, 255, 0, 0));
    redAgainWithOtherBones->setParameter(scene.bones, 0u, core::vector4d<float>(1, 2, 3, 4));
    auto blue = scene.material(SColor(255, 0, 0, 255));

    d->setMaterial(red, 0);
    d->draw(quad.streams, quad.primitives);
    // Bone matrices do not keep materials apart.
    d->setMaterial(redAgainWithOtherBones, 0);
    d->draw(quad.streams, quad.primitives);
    EXPECT_TRUE(d->draws.empty());
    // Setting the blue material is what flushes, before any blue draw is made. The one record
    // holds both red quads, 2 x 6 = 12 indices.
    d->setMaterial(blue, 0);
    ASSERT_EQ(d->draws.size(), 1u);
    EXPECT_EQ(d->draws[0].indexCount, 12u);
    // This quad starts a batch of its own and needs the explicit flush to reach the device, with
    // only its 6 indices.
    d->draw(quad.streams, quad.primitives);
    d->flush();
    ASSERT_EQ(d->draws.size(), 2u);
    EXPECT_EQ(d->draws[1].indexCount, 6u);
}

// The number of device draws before the flush tells the two outcomes apart: 0 while the draw waits
// in a batch, 1 when it went straight through. After the flush both must stand at exactly 1, so
// nothing is lost or drawn twice.
TEST(DrawBatching, DrawsOutsideTheLimitsAreDrawnAlone)
{
    struct Case {
        const char* name;
        std::uint32_t vertices;
        E_PRIMITIVE_TYPE type;
        bool wide;
        bool batched;
    };
    const Case cases[] = {
        {"64 vertices fit the vertex limit", 64, EPT_TRIANGLES, false, true},
        {"65 vertices pass the vertex limit", 65, EPT_TRIANGLES, false, false},
        {"lines are never batched", 4, EPT_LINES, false, false},
        {"32-bit indices are never batched", 6, EPT_TRIANGLES, true, false},
        {"a strip is batched", 5, EPT_TRIANGLE_STRIP, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
        Scene scene(*d);
        d->setOption(EVDO_BATCHING, true);
        std::vector<std::uint32_t> list = triangles(c.vertices);
        // Lines take indices in pairs, so these four make two segments.
        if (c.type == EPT_LINES)
            list = {0, 1, 2, 3};
        if (c.type == EPT_TRIANGLE_STRIP)
            list = {0, 1, 2, 3, 4};
        Geometry g(*d, c.vertices, list, c.wide);
        g.primitives.PrimitiveType = c.type;
        auto m = scene.material();
        d->setMaterial(m, 0);
        d->draw(g.streams, g.primitives);
        EXPECT_EQ(d->draws.size(), c.batched ? 0u : 1u);
        d->flush();
        ASSERT_EQ(d->draws.size(), 1u);
        // The whole declared range travels, not just the used vertices: the 64-vertex case indexes
        // 63 of them but still reports 64.
        EXPECT_EQ(d->draws[0].vertexEnd - d->draws[0].vertexStart, c.vertices);
        // A batch goes out as a triangle list whatever went in, while a draw made alone keeps its
        // own type.
        EXPECT_EQ(d->draws[0].type, c.batched ? EPT_TRIANGLES : c.type);
        if (c.type == EPT_TRIANGLE_STRIP) {
            // Five strip indices make three triangles. The middle one, 1, 2, 3, comes out as 2, 1,
            // 3 so that its winding matches its neighbours.
            EXPECT_EQ(drawtest::indicesOf(d->draws[0]), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
        }
    }
}

// Each case fills a batch to the last draw that fits, checks that nothing has been drawn, and then
// adds one more draw to force the flush.
TEST(DrawBatching, AFullBufferOrTheSixteenBitIndexRangeFlushesFirst)
{
    struct Case {
        const char* name;
        std::uint32_t vertexBytes;
        std::uint32_t drawsBeforeFlush; // 64-vertex draws that fit
    };
    // 68,608 bytes hold 5,717 vertices of 12 bytes: 89 draws. 1,000,000 bytes would hold 1,302
    // draws, but 16-bit indices reach 1,023 draws (65,472 vertices) only.
    const Case cases[] = {{"the default buffer fills", 68608, 89}, {"indices run out first", 1000000, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCreationParameters p;
        // The append buffer size is read from the device's creation parameters, so it has to be
        // set before the device and the driver are made.
        p.appendBufferVertexBytes = c.vertexBytes;
        // The driver gets a plain pointer to the device. Declaring the device first makes it go
        // out of scope after the driver.
        boost::intrusive_ptr<IDevice> device(new IDevice(p));
        boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver(device.get()));
        Scene scene(*d);
        d->setOption(EVDO_BATCHING, true);
        // Three indices a draw keep the index buffer from filling first: 1,023 draws need 3,069
        // indices, or 6,138 bytes, below the default capacity of 8,576.
        Geometry g(*d, 64, {0, 1, 2});
        auto m = scene.material();
        d->setMaterial(m, 0);
        // The capacities in the table hold only for 12-byte vertices, that is, positions alone.
        // The stride can be checked once setMaterial has opened the batch.
        ASSERT_EQ(d->getCurrentAppendBuffer()->getVertexStride(), 12u);
        for (std::uint32_t i = 0; i < c.drawsBeforeFlush; ++i)
            d->draw(g.streams, g.primitives);
        EXPECT_TRUE(d->draws.empty());
        // This draw does not fit, so it flushes the full batch and then becomes the first one of
        // the next. In the second case it would have raised the batch to 65,536 vertices.
        d->draw(g.streams, g.primitives);
        ASSERT_EQ(d->draws.size(), 1u);
        // The first case ends at 89 x 64 = 5,696 vertices and 89 x 3 = 267 indices.
        EXPECT_EQ(d->draws[0].vertexEnd, c.drawsBeforeFlush * 64u);
        EXPECT_EQ(d->draws[0].indexCount, c.drawsBeforeFlush * 3u);
        d->flush();
        ASSERT_EQ(d->draws.size(), 2u);
        EXPECT_EQ(d->draws[1].vertexEnd, 64u);
    }
}

// With the option off, the line draw first flushes the waiting triangles, so the device sees the
// order of the calls. With it on, the lines go out at once and the triangles follow at the flush,
// which reverses the order.
TEST(DrawBatching, KeepBatchOptionDecidesWhetherAnUnbatchableDrawWaitsForThePendingBatch)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "option 4 on" : "option 4 off");
        boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
        Scene scene(*d);
        d->setOption(EVDO_BATCHING, true);
        d->setOption(EVDO_KEEP_BATCH, keep);
        Geometry small(*d, 4, {0, 1, 2, 2, 1, 3});
        Geometry lines(*d, 4, {0, 1, 2, 3});
        lines.primitives.PrimitiveType = EPT_LINES;
        auto m = scene.material();
        d->setMaterial(m, 0);
        d->draw(small.streams, small.primitives);
        d->draw(lines.streams, lines.primitives);
        d->flush();
        ASSERT_EQ(d->draws.size(), 2u);
        EXPECT_EQ(d->draws[0].type, keep ? EPT_LINES : EPT_TRIANGLES);
        EXPECT_EQ(d->draws[1].type, keep ? EPT_TRIANGLES : EPT_LINES);
        // The unbatched draw goes with the copy of the caller's material.
        const DrawRecord& alone = d->draws[keep ? 0 : 1];
        // The recorded material is compared by renderer and against the batch material, not with
        // m, because the driver draws with a copy.
        ASSERT_NE(alone.material, nullptr);
        EXPECT_EQ(alone.material->getMaterialRenderer(), scene.renderer);
        EXPECT_NE(alone.material, d->getBatchMaterial().get());
        if (keep) {
            EXPECT_EQ(d->getCurrentMaterial(), d->getBatchMaterial().get()) << "the batch goes on after it";
        }
    }
}

TEST(DrawBatching, NullMaterialWhileBatchingLeavesNothingCurrent)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    Scene scene(*d);
    d->setOption(EVDO_BATCHING, true);
    auto m = scene.material();
    d->setMaterial(m, 0);
    // The batch is open but holds no draw yet, so closing it below has nothing to send to the
    // device.
    ASSERT_TRUE(d->getBatchBaker());
    d->setMaterial(nullptr, 0);
    EXPECT_EQ(d->getCurrentMaterial(), nullptr);
    // 255 stands for no technique and goes together with the null material.
    EXPECT_EQ(d->getCurrentTechnique(), 255);
    EXPECT_FALSE(d->getBatchBaker());
    EXPECT_FALSE(d->getBatchMaterial());
}

// Batching stays off here, so setMaterial commits to the device directly and the commit counter
// shows each decision.
TEST(DrawBatching, SameMaterialUncommittedTwiceCommitsOnceUntilItChangesOrDies)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    Scene scene(*d);
    auto m = scene.material();
    d->setMaterial(m, 0);
    EXPECT_EQ(d->commits, 1);
    EXPECT_EQ(d->getCommittedMaterial(), m.get());
    d->setMaterial(m, 0);
    EXPECT_EQ(d->commits, 1) << "nothing dirty: the committed state stays";
    m->setParameter(scene.diffuse, 0u, SColor(255, 1, 2, 3));
    d->setMaterial(m, 0);
    EXPECT_EQ(d->commits, 2) << "a changed value commits again";
    // A dying committed material is forgotten: a new one at the same address commits.
    CMaterial* const old = m.get();
    // m holds the last reference, so the reset destroys the material. Both pointers in the driver
    // must then read null, or a later material at the same address would pass for the committed
    // one and skip its commit.
    m.reset();
    EXPECT_EQ(d->getCommittedMaterial(), nullptr);
    EXPECT_EQ(d->getCurrentMaterial(), nullptr);
    auto again = scene.material();
    (void)old;
    d->setMaterial(again, 0);
    EXPECT_EQ(d->commits, 3);
    // Drawing an empty primitive stream reaches nothing.
    Geometry g(*d, 3, {0, 1, 2});
    // Only the index count is cleared. The buffers and the vertex range stay valid, so the count
    // alone must stop the draw.
    g.primitives.IndexCount = 0;
    d->draw(g.streams, g.primitives);
    EXPECT_TRUE(d->draws.empty());
}

// ParametersDirty is one byte with a bit for each technique, so only techniques 0 to 7 have a bit
// to clear.
TEST(DrawBatching, ParametersDirtyOfATechniqueAtOrPastEightIsLeftAlone)
{
    boost::intrusive_ptr<RecordingDriver> d(new RecordingDriver);
    Scene scene(*d);
    auto m = scene.material();
    const unsigned char before = m->getState().ParametersDirty;
    // Technique 9 has no bit in the byte. The call must change nothing, and in particular not
    // clear the bit of some lower technique.
    m->unsetParametersDirty(9);
    EXPECT_EQ(m->getState().ParametersDirty, before);
    m->unsetParametersDirty(0);
    EXPECT_EQ(m->getState().ParametersDirty & 1, 0);
}
