// The generic batch baker: the batch vertex layout it gives an append buffer, the conversions
// of one draw's vertices into that layout (positions to world space, normals from bytes and
// shorts, stand-ins for missing attributes), which materials may share a batch, and the batch
// material's name.
#include "lumora/video/DrawTestSupport.h"

#include "lumora/video/material/CGenericBaker.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Sets up what a batch needs: a shader with five attributes, a renderer with two techniques, the
// shader's baker and an append buffer that this baker has already given its layout.
struct BakerFixture {
    BakerFixture()
        : driver(new drawtest::RecordingDriver)
    {
        // The three parameters behave differently in a batch: diffuse fills in for missing vertex
        // colours, bones may differ between materials that share a batch, and factor must be
        // equal.
        diffuse = maker.param("diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLOR);
        bones = maker.param("bones", ESPT_BONE_MATRICES, ESPVT_FLOAT4);
        factor = maker.param("factor", ESPT_CONSTANT, ESPVT_FLOAT);
        shader = maker.program(driver.get(), "p",
                               {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0),
                                SShaderVertexAttributeDef("normal", EVA_NORMAL, EVAVT_FLOAT, 3, 1),
                                SShaderVertexAttributeDef("color", EVA_COLOR0, EVAVT_FLOAT, 4, 2),
                                SShaderVertexAttributeDef("uv", EVA_TEXCOORD0, EVAVT_FLOAT, 2, 3),
                                SShaderVertexAttributeDef("weights", EVA_SKIN_WEIGHTS, EVAVT_FLOAT, 4, 4)});
        // Technique 0 uses the default render state and technique 1 blends, so a test can tell
        // from the blend flag which technique a batch was made from.
        detail::renderpass::SRenderState blended;
        blended.setBlendEnable(true);
        renderer = maker.build(driver.get(), "R", shader,
                               {{detail::renderpass::SRenderState()}, {blended}});
        baker = shader->getBatchBaker();
        buffer = new scene::CAppendMeshBuffer(4096, 1024, driver.get(), EBU_NONE, 0xFFFFFFFFu);
        // Must come before any bake, since it defines the streams and offsets that the tests hand
        // to bake as its target.
        baker->configureAppendBuffer(buffer);
    }
    boost::intrusive_ptr<CMaterial> material(const char* name = "m")
    {
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, name);
        // Gives materials of one fixture equal values, so they can share a batch unless a test
        // changes something.
        m->setParameter(factor, 0u, 0.5f);
        return m;
    }

    // Declared first and therefore released last: the shader, renderer, baker and buffer below let
    // go of their references before the fixture gives up the driver.
    boost::intrusive_ptr<drawtest::RecordingDriver> driver;
    drawtest::RendererMaker maker;
    unsigned short diffuse, bones, factor;
    boost::intrusive_ptr<IShader> shader;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<IBatchBaker> baker;
    boost::intrusive_ptr<scene::CAppendMeshBuffer> buffer;
};

// Three vertices: positions (float3) and, when normalType is set, normals of that type whose
// first component is the largest value of the type.
struct Source {
    Source(IVideoDriver& d, E_VERTEX_ATTRIBUTE_VALUE_TYPE normalType)
    {
        const std::uint32_t mask = normalType == EVAVT_NONE ? 0u : (1u << EVA_NORMAL);
        streams = CVertexStreams::allocate(mask);
        // A vertex takes 24 bytes, 12 for the position and 12 for the normal. Short normals fill 6
        // of the latter and byte normals 3; the zeros written here supply the rest, including y
        // and z of the byte normal.
        bytes.assign(3 * 24, 0);
        for (int v = 0; v < 3; ++v) {
            const float p[3] = {static_cast<float>(v), 1.0f, 2.0f};
            std::memcpy(bytes.data() + 24 * v, p, 12);
            unsigned char* n = bytes.data() + 24 * v + 12;
            if (normalType == EVAVT_SHORT) {
                const std::int16_t s[3] = {32767, 0, 0};
                std::memcpy(n, s, 6);
            } else if (normalType == EVAVT_BYTE) {
                n[0] = 127;
            } else if (normalType == EVAVT_FLOAT) {
                const float f[3] = {1.0f, 0.0f, 0.0f};
                std::memcpy(n, f, 12);
            }
        }
        buffer = d.createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(bytes.size()), bytes.data(), false);
        SVertexStream* p = streams->getStream(EVA_POSITION);
        p->Buffer = buffer;
        p->ValueType = EVAVT_FLOAT;
        p->ComponentCount = 3;
        p->Stride = 24;
        if (mask != 0) {
            SVertexStream* n = streams->getStream(EVA_NORMAL);
            n->Buffer = buffer;
            n->Offset = 12;
            n->ValueType = normalType;
            n->ComponentCount = 3;
            n->Stride = 24;
        }
        streams->setVertexCount(3);
        // Maps an attribute to the index of its stream, with 255 for an attribute that has none.
        // The baker receives this map and so learns which attributes it has to make up.
        std::memset(map, 255, sizeof map);
        for (unsigned i = 0; i < streams->getStreamCount(); ++i)
            map[streams->getStreamsBegin()[i].Attribute] = static_cast<unsigned char>(i);
    }
    boost::intrusive_ptr<CVertexStreams> streams;
    std::vector<unsigned char> bytes;
    boost::intrusive_ptr<IBuffer> buffer;
    unsigned char map[EVA_COUNT];
};

std::vector<float> floats(const scene::CAppendMeshBuffer& b, E_VERTEX_ATTRIBUTE a, unsigned vertex, unsigned n)
{
    // Batch streams are indexed directly by attribute, without a map like the one in Source. The
    // normal of vertex 5 starts at 12 + 5 × 36 = byte 192. This suits attributes stored as floats;
    // the batch colour is four bytes and is copied into an SColor by the tests instead.
    const SVertexStream& s = b.getVertexStreams()->getStreamsBegin()[a];
    std::vector<float> out(n);
    std::memcpy(out.data(), static_cast<const unsigned char*>(b.getVertexBuffer()->getData()) + s.Offset + vertex * s.Stride,
                4u * n);
    return out;
}

} // namespace

TEST(GenericBaker, BatchLayoutIsInterleavedFloatsWithoutSkinning)
{
    BakerFixture f;
    struct Row {
        E_VERTEX_ATTRIBUTE attribute;
        std::uint32_t offset;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        std::uint16_t components;
    };
    // Each offset is the sum of the sizes before it: 12 for the position, 12 for the normal, 4 for
    // the colour and 8 for the texture coordinates, 36 in all. The colour shrinks to four bytes
    // although the shader declares it as four floats.
    const Row rows[] = {{EVA_POSITION, 0, EVAVT_FLOAT, 3},
                        {EVA_NORMAL, 12, EVAVT_FLOAT, 3},
                        {EVA_COLOR0, 24, EVAVT_UBYTE, 4},
                        {EVA_TEXCOORD0, 28, EVAVT_FLOAT, 2}};
    for (const Row& r : rows) {
        const SVertexStream& s = f.buffer->getVertexStreams()->getStreamsBegin()[r.attribute];
        EXPECT_EQ(s.Offset, r.offset) << r.attribute;
        EXPECT_EQ(s.ValueType, r.type) << r.attribute;
        EXPECT_EQ(s.ComponentCount, r.components) << r.attribute;
        EXPECT_EQ(s.Stride, 36u) << r.attribute;
    }
    EXPECT_EQ(f.buffer->getVertexStride(), 36u);
    // The shader does declare skin weights, but the batch stores none: the stream has no buffer,
    // while its entry in the map remains. An attribute the shader does not declare maps to 255.
    EXPECT_FALSE(f.buffer->getVertexStreams()->getStreamsBegin()[EVA_SKIN_WEIGHTS].Buffer);
    const CVertexAttributeMap& map = *f.baker->getVertexAttributeMap();
    EXPECT_EQ(map[EVA_NORMAL], EVA_NORMAL);
    EXPECT_EQ(map[EVA_SKIN_WEIGHTS], EVA_SKIN_WEIGHTS);
    EXPECT_EQ(map[EVA_TEXCOORD1], 255);
}

TEST(GenericBaker, VerticesAreConvertedIntoTheBatchLayout)
{
    struct Case {
        const char* name;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE normals;
        bool rotated;
        std::vector<float> normal;
    };
    const Case cases[] = {
        {"short normals are scaled by 1/32767", EVAVT_SHORT, false, {1, 0, 0}},
        {"byte normals are scaled by 1/127", EVAVT_BYTE, false, {1, 0, 0}},
        {"float normals turn with the world", EVAVT_FLOAT, true, {0, 1, 0}},
        {"missing normals point up", EVAVT_NONE, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BakerFixture f;
        core::CMatrix4<float> world;
        // A quarter turn about z that takes the x axis to the y axis: position (v, 1, 2) becomes
        // (-1, v, 2), and normal (1, 0, 0) becomes (0, 1, 0).
        if (c.rotated) {
            world[0] = 0;
            world[1] = 1;
            world[4] = -1;
            world[5] = 0;
            // Single elements were overwritten, so the mark that lets a matrix count as identity
            // has to be cleared, or the rotation could be skipped.
            world.setDefinitelyIdentityMatrix(false);
        }
        // Moves positions by 100 along x but must leave normals alone, which is why the expected
        // normals contain no trace of it.
        world.setTranslation({100, 0, 0});
        // The matrix is not an argument of bake; the baker gets it through the driver, so it has
        // to be set before the call.
        f.driver->setTransform(ETS_WORLD, world);
        Source s(*f.driver, c.normals);
        boost::intrusive_ptr<CMaterial> m = f.material();
        m->setParameter(f.diffuse, 0u, SColor(128, 1, 2, 3));
        boost::intrusive_ptr<CMaterial> batch = f.baker->getBatchMaterial(m, 0);
        ASSERT_TRUE(f.buffer->beginAppend());
        // There is no index buffer, so the three vertices form one triangle in their stored order
        // and the baker has to produce the indices itself.
        CPrimitiveStream source(nullptr, 0, 3, 0, 3, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLES);
        // The last numbers select three source vertices and one triangle, to be placed from vertex
        // 5 and triangle 2 of the batch. Targets other than zero reveal an offset that was
        // forgotten.
        f.baker->bake(s.streams, source, m.get(), 0, s.map, f.buffer->getVertexStreams(), f.buffer->getPrimitiveStream(),
                      batch.get(), f.baker->getVertexAttributeMap()->getEntries(), f.driver.get(), 0, 3, 0, 1, 5, 2,
                      0xFFFFFFFFu);
        f.buffer->endAppend();
        // Vertex v lands at 5 + v; the triangle is the third of the batch.
        for (unsigned v = 0; v < 3; ++v) {
            const std::vector<float> p = floats(*f.buffer, EVA_POSITION, 5 + v, 3);
            const float x = static_cast<float>(v);
            // With the rotation, x is the turned -1 plus the translation of 100, and y is the old
            // x.
            const std::vector<float> expected = c.rotated ? std::vector<float>{100 - 1.0f, x, 2} : std::vector<float>{100 + x, 1, 2};
            EXPECT_EQ(p, expected) << v;
            const std::vector<float> n = floats(*f.buffer, EVA_NORMAL, 5 + v, 3);
            for (unsigned k = 0; k < 3; ++k)
                EXPECT_NEAR(n[k], c.normal[k], 1e-6f) << v;
            SColor colour;
            const SVertexStream& cs = f.buffer->getVertexStreams()->getStreamsBegin()[EVA_COLOR0];
            std::memcpy(&colour, static_cast<const unsigned char*>(f.buffer->getVertexBuffer()->getData()) + cs.Offset +
                                     (5 + v) * cs.Stride,
                        4);
            EXPECT_EQ(colour, SColor(128, 1, 2, 3)) << "the diffuse colour stands in for vertex colours";
            // Source has no texture coordinates, and the baker fills in zeros for them.
            EXPECT_EQ(floats(*f.buffer, EVA_TEXCOORD0, 5 + v, 2), (std::vector<float>{0, 0}));
        }
        std::vector<std::uint16_t> indices(3);
        // Skips two triangles of three 16-bit indices, 12 bytes. The generated indices 0, 1, 2 are
        // raised by the first batch vertex, 5.
        std::memcpy(indices.data(), static_cast<const unsigned char*>(f.buffer->getIndexBuffer()->getData()) + 2 * 6, 6);
        EXPECT_EQ(indices, (std::vector<std::uint16_t>{5, 6, 7}));
    }
}

TEST(GenericBaker, MissingColourWithoutADiffuseParameterIsOpaqueWhite)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    drawtest::RendererMaker maker;
    // The renderer has this one parameter and no diffuse colour, so the baker finds neither a
    // colour stream nor a value to use in its place.
    maker.param("factor", ESPT_CONSTANT, ESPVT_FLOAT);
    auto shader = maker.program(d.get(), "plain");
    auto renderer = maker.build(d.get(), "Plain", shader, {{detail::renderpass::SRenderState()}});
    auto baker = shader->getBatchBaker();
    boost::intrusive_ptr<scene::CAppendMeshBuffer> buffer(
        new scene::CAppendMeshBuffer(4096, 1024, d.get(), EBU_NONE, 0xFFFFFFFFu));
    baker->configureAppendBuffer(buffer);
    auto m = CMaterial::allocate(renderer, "m");
    Source s(*d, EVAVT_NONE);
    CPrimitiveStream source(nullptr, 0, 3, 0, 3, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLES);
    // Bakes to the very start of the buffer and without a batch material, so the colour checked
    // below is that of vertex 0 and needs no stride in its address.
    baker->bake(s.streams, source, m.get(), 0, s.map, buffer->getVertexStreams(), buffer->getPrimitiveStream(), nullptr,
                baker->getVertexAttributeMap()->getEntries(), d.get(), 0, 3, 0, 1, 0, 0, 0xFFFFFFFFu);
    SColor colour;
    const SVertexStream& cs = buffer->getVertexStreams()->getStreamsBegin()[EVA_COLOR0];
    std::memcpy(&colour, static_cast<const unsigned char*>(buffer->getVertexBuffer()->getData()) + cs.Offset, 4);
    EXPECT_EQ(colour, SColor(0xFFFFFFFFu));
}

TEST(GenericBaker, Compatibility)
{
    BakerFixture f;
    boost::intrusive_ptr<CMaterial> first = f.material();
    // isCompatible compares against the batch the baker currently holds, so one has to be made
    // first.
    ASSERT_TRUE(f.baker->getBatchMaterial(first, 0));
    struct Case {
        const char* name;
        std::function<boost::intrusive_ptr<CMaterial>()> make;
        // Technique 1 has the same parameter values as the first material but blends, which alone
        // rules out sharing the batch.
        unsigned char technique;
        bool compatible;
    };
    const Case cases[] = {
        {"the same values", [&] { return f.material(); }, 0, true},
        {"only bone matrices differ",
         [&] {
             auto m = f.material();
             m->setParameter(f.bones, 0u, core::vector4d<float>(1, 2, 3, 4));
             return m;
         },
         0, true},
        {"a value differs",
         [&] {
             auto m = f.material();
             m->setParameter(f.factor, 0u, 0.75f);
             return m;
         },
         0, false},
        {"another render state", [&] { return f.material(); }, 1, false},
        {"no material", [] { return boost::intrusive_ptr<CMaterial>(); }, 0, false},
    };
    // Materials are built inside the loop, after the trace is set, so a failure while making one
    // is also reported under the name of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.baker->isCompatible(c.make(), c.technique), c.compatible);
    }
}

TEST(GenericBaker, BatchMaterialIsNamedAfterTheFirstMaterialAndKeptPerBaker)
{
    BakerFixture f;
    // The null name forces the baker to make one up: an underscore and ten letters or digits.
    boost::intrusive_ptr<CMaterial> unnamed = CMaterial::allocate(f.renderer, nullptr);
    boost::intrusive_ptr<CMaterial> batch = f.baker->getBatchMaterial(unnamed, 1);
    ASSERT_TRUE(batch);
    EXPECT_TRUE(std::regex_match(batch->getName(), std::regex("_[0-9A-Za-z]{10}"))) << batch->getName();
    EXPECT_EQ(batch->getMaterialRenderer()->getTechniqueCount(), 1) << "the batched technique only";
    // Technique 1 of the source is technique 0 of the batch renderer, which holds just that one;
    // the blend flag proves that the right one was taken.
    EXPECT_TRUE(batch->getMaterialRenderer()->getRenderPass(0, 0).RenderState.getBlendEnable());
    // A later batch of technique 0 reuses the renderer and takes over the render state.
    boost::intrusive_ptr<CMaterial> again = f.baker->getBatchMaterial(f.material(), 0);
    // The baker returns the same object again, so batch also shows the new render state from here
    // on. Whoever keeps a batch material must expect the next request to change it.
    EXPECT_EQ(again, batch);
    EXPECT_FALSE(again->getMaterialRenderer()->getRenderPass(0, 0).RenderState.getBlendEnable());
    // The first material never had factor set, so 0.5 can only have come from the second one:
    // parameter values are taken over along with the render state.
    float factor = 0;
    ASSERT_TRUE(again->getParameter(f.factor, 0u, factor));
    EXPECT_FLOAT_EQ(factor, 0.5f);
}
