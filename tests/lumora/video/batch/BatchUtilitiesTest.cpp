// The batch helpers: writing a draw's triangles into a batch index buffer, copying and
// comparing material parameters, the cloned single-technique renderer, and the quantisers.
#include "BatchTestSupport.h"
#include "lumora/video/material/MaterialTestSupport.h"

#include "lumora/video/batch/BatchUtilities.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace lumora;
using namespace lumora::video;

namespace {

// A destination for written indices whose bytes all start as 0xEE, so a test can tell written
// bytes from untouched ones. The stream starts with an index count of 0, so the room for triangles
// has to be judged by the size of the buffer.
struct IndexSink {
    IndexSink(IVideoDriver& d, unsigned bytes) : data(bytes, 0xEE)
    {
        buffer = d.createBuffer(EBT_INDEX, EBU_NONE, bytes, data.data(), false);
        stream = CPrimitiveStream(buffer, 0, 0, 0, 0, EIT_16BIT, EPT_TRIANGLES);
    }
    // Both arguments count 16-bit indices, not bytes, and nothing checks them: from + n must stay
    // within half the size of data.
    std::vector<std::uint16_t> indices(unsigned from, unsigned n) const
    {
        std::vector<std::uint16_t> out(n);
        std::memcpy(out.data(), data.data() + 2 * from, 2 * n);
        return out;
    }
    // The tests look here for what was written through the buffer, so the buffer has to work on
    // this very memory. The vector must not be resized, and it is declared first so that it exists
    // before the buffer and outlives it.
    std::vector<unsigned char> data;
    boost::intrusive_ptr<IBuffer> buffer;
    CPrimitiveStream stream;
};

} // namespace

TEST(OverridePrimitiveStream, WritesTrianglesMovedByTheOffset)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    batchtest::Draw list(*d, batchtest::triangleRow(10), batchtest::sequence(30));
    IndexSink sink(*d, 2 * 6 * 12);
    // Ten triangles go in from destination triangle 1 with 100 added to each index. The result is
    // in bytes: 10 triangles of 3 indices of 2 bytes are 60. They fill bytes 6 to 65, so byte 0
    // and byte 66 must still hold the filler.
    EXPECT_EQ(core::overridePrimitiveStream(list.primitives, 0, 10, sink.stream, 1, 100), 60u);
    std::vector<std::uint16_t> expected;
    for (std::uint16_t i = 0; i < 30; ++i)
        expected.push_back(static_cast<std::uint16_t>(i + 100));
    EXPECT_EQ(sink.indices(3, 30), expected) << "from the second triangle on";
    EXPECT_EQ(sink.data[0], 0xEE) << "the first triangle is left alone";
    EXPECT_EQ(sink.data[6 * 11], 0xEE) << "nothing past the last";

    // The fields first and count select source triangles, not indices, and expected already
    // includes the vertex offset of 10.
    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        std::vector<std::uint16_t> indices;
        unsigned first, count;
        bool indexed;
        std::vector<std::uint16_t> expected;
    };
    // With 10 added, the strip's first triangle 4, 5, 6 becomes 14, 15, 16; its second is written
    // as 6, 5, 7 so that it keeps the winding of the first. Triangle 1 of the fan joins the hub 4
    // to 6 and 7. The quad is cut along the diagonal from 4 to 6 into 5, 4, 6 and 6, 4, 7, which
    // wind the same way.
    const Case cases[] = {
        {"strip", EPT_TRIANGLE_STRIP, {4, 5, 6, 7}, 0, 2, true, {14, 15, 16, 16, 15, 17}},
        {"fan from the second triangle", EPT_TRIANGLE_FAN, {4, 5, 6, 7}, 1, 1, true, {14, 16, 17}},
        {"quads", EPT_QUADS, {4, 5, 6, 7}, 0, 1, true, {15, 14, 16, 16, 14, 17}},
        {"unindexed list from vertex 2", EPT_TRIANGLES, {}, 0, 1, false, {12, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unindexed case has no indices, so a single 0 stands in to give the draw a buffer
        // that is not empty; the buffer is dropped again below.
        batchtest::Draw draw(*d, batchtest::triangleRow(3), c.indices.empty() ? std::vector<std::uint16_t>{0} : c.indices,
                             c.type);
        // Without an index buffer the vertices are taken in order from VertexStart, so one
        // triangle uses vertices 2, 3 and 4, and the offset turns them into 12, 13 and 14.
        if (!c.indexed) {
            draw.primitives.IndexBuffer.reset();
            draw.primitives.VertexStart = 2;
            draw.primitives.IndexCount = 3;
        }
        IndexSink out(*d, 36);
        // Two bytes per index: 12 for the two triangles of the strip or the quad, 6 for the single
        // ones.
        EXPECT_EQ(core::overridePrimitiveStream(draw.primitives, c.first, c.count, out.stream, 0, 10),
                  2u * c.expected.size());
        EXPECT_EQ(out.indices(0, static_cast<unsigned>(c.expected.size())), c.expected);
    }
}

TEST(OverridePrimitiveStream, RefusesIndicesOutsideEitherBuffer)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    batchtest::Draw list(*d, batchtest::triangleRow(2), batchtest::sequence(6));
    struct Case {
        const char* name;
        unsigned first, count, sinkBytes, destinationTriangle;
        const char* message;
    };
    // The source holds 6 indices, which is two triangles. Two triangles need 12 bytes but the
    // first sink has 6; a 12-byte sink ends after triangle 1, so triangle 2 starts past it. In the
    // last case the sink is large enough, so only the source can be at fault: triangles 1 and 2
    // would need 9 indices.
    const Case cases[] = {
        {"destination too small", 0, 2, 6, 0, "overridePrimitiveStream: the triangles do not fit the destination index buffer"},
        {"past the destination's end", 0, 1, 12, 2,
         "overridePrimitiveStream: the triangles do not fit the destination index buffer"},
        {"past the source's indices", 1, 2, 64, 0, "overridePrimitiveStream: the source indices lie outside their buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexSink sink(*d, c.sinkBytes);
        // Created before the call so that it is listening when the error is logged. A refusal
        // shows both as a result of 0 and as a logged error.
        videotest::LogLines log;
        EXPECT_EQ(core::overridePrimitiveStream(list.primitives, c.first, c.count, sink.stream, c.destinationTriangle, 0),
                  0u);
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR));
    }
}

namespace {

// Two materials of one renderer, with parameters chosen to be paired: ints and pair share a type
// but have 4 and 2 elements, while f and g, and c and e, share type and size under different ids.
// Tests can therefore copy and compare across ids as well as across materials.
struct Parameters {
    Parameters() : driver(new drawtest::RecordingDriver)
    {
        ints = builder.param("ints", ESPT_CONSTANT, ESPVT_INT2, 4);
        pair = builder.param("pair", ESPT_CONSTANT, ESPVT_INT2, 2);
        f = builder.param("f", ESPT_CONSTANT, ESPVT_FLOAT);
        g = builder.param("g", ESPT_CONSTANT, ESPVT_FLOAT);
        c = builder.param("c", ESPT_CONSTANT, ESPVT_COLORF);
        e = builder.param("e", ESPT_CONSTANT, ESPVT_COLORF);
        m = builder.param("m", ESPT_CONSTANT, ESPVT_FLOAT4X4);
        tex = builder.param("tex", ESPT_TEXTURE, ESPVT_SAMPLER2D);
        colour = builder.param("colour", ESPT_CONSTANT, ESPVT_COLOR);
        builder.technique("t", {materialtest::PassDesc(1)});
        renderer = builder.build(driver.get());
        a = CMaterial::allocate(renderer, "a");
        b = CMaterial::allocate(renderer, "b");
    }
    boost::intrusive_ptr<drawtest::RecordingDriver> driver;
    materialtest::RendererBuilder builder;
    unsigned short ints, pair, f, g, c, e, m, tex, colour;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<CMaterial> a, b;
};

} // namespace

TEST(CopyParameter, CopiesTheElementsBothArraysHave)
{
    Parameters p;
    // The elements are (1, 0), (2, -1), (3, -2) and (4, -3). The destination has two, so only the
    // first two arrive and its element 1 is (2, -1).
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(p.a->setParameter(p.ints, static_cast<std::uint32_t>(i), core::vector2d<int>(i + 1, -i)));
    EXPECT_TRUE(core::copyParameter(*p.b, p.pair, *p.a, p.ints));
    core::vector2d<int> v;
    ASSERT_TRUE(p.b->getParameter(p.pair, 1u, v));
    EXPECT_EQ(v, core::vector2d<int>(2, -1));
    EXPECT_TRUE(core::compareParameter(*p.a, p.ints, *p.a, p.ints));
    // The copy above succeeded with only part of the array, yet the comparison demands equal
    // element counts: a successful copy does not imply that the two then compare equal.
    EXPECT_FALSE(core::compareParameter(*p.b, p.pair, *p.a, p.ints)) << "array sizes differ, shared elements equal";

    core::CMatrix4<float> matrix;
    matrix.setTranslation({1, 2, 3});
    ASSERT_TRUE(p.a->setParameter(p.m, matrix));
    EXPECT_TRUE(core::copyParameter(*p.b, p.m, *p.a, p.m));
    EXPECT_TRUE(core::compareParameter(*p.a, p.m, *p.b, p.m));
    // The result is true although a colour cannot be stored in a float parameter, and the
    // destination keeps its 0. Callers cannot take true as proof that a value was written; an
    // unknown id, as in the last check, does give false.
    EXPECT_TRUE(core::copyParameter(*p.b, p.f, *p.a, p.colour)) << "a value the destination refuses";
    float unchanged = -1;
    ASSERT_TRUE(p.b->getParameter(p.f, 0u, unchanged));
    EXPECT_EQ(unchanged, 0.0f);
    EXPECT_FALSE(core::copyParameter(*p.b, 999, *p.a, p.f));
}

TEST(CompareParameter, EqualityByValueType)
{
    // The flag useColours picks which pair is compared, c with e or f with g, and has to match the
    // parameters that set fills.
    struct Case {
        const char* name;
        std::function<void(Parameters&)> set;
        bool useColours;
        bool equal;
    };
    // The tolerance applies to colours only. A difference of 5e-7 is accepted in a colour channel
    // and rejected between plain floats. It spans several float steps near 1, so it is not lost to
    // rounding when the value is built.
    const Case cases[] = {
        {"float colours within 1e-6", [](Parameters& p) {
             p.a->setParameter(p.c, 0u, SColorf(0.5f, 0.25f, 0.0f, 1.0f));
             p.b->setParameter(p.e, 0u, SColorf(0.5f + 5e-7f, 0.25f, 0.0f, 1.0f));
         }, true, true},
        {"float colours beyond 1e-6", [](Parameters& p) {
             p.a->setParameter(p.c, 0u, SColorf(0.5f, 0.25f, 0.0f, 1.0f));
             p.b->setParameter(p.e, 0u, SColorf(0.5f, 0.25f, 0.0f, 1.0f - 3e-6f));
         }, true, false},
        {"floats compare exactly", [](Parameters& p) {
             p.a->setParameter(p.f, 0u, 1.0f);
             p.b->setParameter(p.g, 0u, 1.0f + 5e-7f);
         }, false, false},
        {"equal floats", [](Parameters& p) {
             p.a->setParameter(p.f, 0u, 2.5f);
             p.b->setParameter(p.g, 0u, 2.5f);
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New materials for each case, so no value set by an earlier one can affect the
        // comparison.
        Parameters p;
        c.set(p);
        if (c.useColours) {
            EXPECT_EQ(core::compareParameter(*p.a, p.c, *p.b, p.e), c.equal);
        } else {
            EXPECT_EQ(core::compareParameter(*p.a, p.f, *p.b, p.g), c.equal);
        }
    }
    Parameters p;
    // Neither parameter has been set, so the result rests on the types alone.
    EXPECT_FALSE(core::compareParameter(*p.a, p.f, *p.b, p.c)) << "value types differ";
}

TEST(CompareParameter, TexturesCompareByIdentity)
{
    Parameters p;
    // Texture support is switched on before the textures are created; the assertion below stops
    // the test if either is missing.
    p.driver->enable(EVDF_TEXTURE_2D);
    // Both textures have the same size and format, so a comparison by description would call them
    // equal. After the copy both materials refer to the same object, and only then does the
    // comparison hold.
    boost::intrusive_ptr<ITexture> one = p.driver->createTexture("one", videotest::desc2D(4, 4, EPF_R8G8B8A8, false));
    boost::intrusive_ptr<ITexture> two = p.driver->createTexture("two", videotest::desc2D(4, 4, EPF_R8G8B8A8, false));
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(p.a->setParameter(p.tex, 0u, one));
    ASSERT_TRUE(p.b->setParameter(p.tex, 0u, two));
    EXPECT_FALSE(core::compareParameter(*p.a, p.tex, *p.b, p.tex));
    EXPECT_TRUE(core::copyParameter(*p.b, p.tex, *p.a, p.tex));
    EXPECT_TRUE(core::compareParameter(*p.a, p.tex, *p.b, p.tex));
}

TEST(CopyMaterialParameters, PairsTheFirstPassBindings)
{
    Parameters p;
    // A second renderer whose pass binds its parameters in the same positions under other ids.
    materialtest::RendererBuilder other;
    const unsigned short ints = other.param("ints", ESPT_CONSTANT, ESPVT_INT2, 4);
    const unsigned short pair = other.param("pair", ESPT_CONSTANT, ESPVT_INT2, 2);
    const unsigned short f = other.param("f", ESPT_CONSTANT, ESPVT_FLOAT);
    other.technique("t", {materialtest::PassDesc(2)});
    auto renderer = other.build(p.driver.get(), "O");
    auto destination = CMaterial::allocate(renderer, "d");
    // The array values go to element 1 of one parameter and element 0 of the other, so a copy that
    // mixed up elements or bindings would show.
    p.a->setParameter(p.f, 0u, 7.0f);
    p.a->setParameter(p.pair, 1u, core::vector2d<int>(3, 4));
    p.a->setParameter(p.ints, 0u, core::vector2d<int>(5, 6));
    core::copyMaterialParameters(*destination, *p.a);
    float value = 0;
    ASSERT_TRUE(destination->getParameter(f, 0u, value));
    EXPECT_EQ(value, 7.0f);
    core::vector2d<int> v;
    ASSERT_TRUE(destination->getParameter(pair, 1u, v));
    EXPECT_EQ(v, core::vector2d<int>(3, 4));
    ASSERT_TRUE(destination->getParameter(ints, 0u, v));
    EXPECT_EQ(v, core::vector2d<int>(5, 6));
}

TEST(CopyGlobalParameter, TakesTheDriversGlobalValue)
{
    Parameters p;
    CGlobalMaterialParameterManager* globals = p.driver->getGlobalMaterialParameterManager();
    const unsigned short id = globals->addParameter("BatchTestFactor", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    // 0xFFFF is the id returned when there is no such parameter, so this stops the test before an
    // unusable id is passed on.
    ASSERT_NE(id, 0xFFFF);
    ASSERT_TRUE(globals->setParameter(id, 0u, 0.125f));
    // The two ids belong to different tables: p.f is a parameter of the material's renderer, id
    // one of the global manager.
    EXPECT_TRUE(core::copyGlobalParameter(*p.a, p.f, id));
    float value = 0;
    ASSERT_TRUE(p.a->getParameter(p.f, 0u, value));
    EXPECT_EQ(value, 0.125f);
}

TEST(CloneMaterialRenderer, OneTechniqueWithEveryParameter)
{
    batchtest::Fixture f;
    // Blending serves as a marker. Technique 0 has one plain pass and technique 1 a blended pass
    // followed by a plain one, so a clone of technique 1 that blends and has a single pass can
    // only come from that technique's first pass.
    detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    drawtest::RendererMaker maker;
    maker.param("diffuse", ESPT_DIFFUSE_COLOR, ESPVT_COLOR);
    maker.param("factor", ESPT_CONSTANT, ESPVT_FLOAT);
    auto shader = maker.program(f.driver.get(), "p");
    auto source = maker.build(f.driver.get(), "Source", shader,
                              {{detail::renderpass::SRenderState()}, {blended, detail::renderpass::SRenderState()}});
    CMaterialRendererManager& manager = *f.driver->getMaterialRendererManager();
    boost::intrusive_ptr<CMaterialRenderer> clone = core::cloneMaterialRenderer(*source, 1, manager, "Cloned");
    ASSERT_TRUE(clone);
    EXPECT_STREQ(clone->getName(), "Cloned");
    EXPECT_EQ(manager.get(manager.getId("Cloned")), clone) << "registered under its name";
    ASSERT_EQ(clone->getTechniqueCount(), 1);
    EXPECT_STREQ(clone->getTechnique(0).Name.c_str(), "ZeTechnique");
    ASSERT_EQ(clone->getTechnique(0).PassCount, 1);
    EXPECT_EQ(clone->getRenderPass(0, 0).Shader, shader);
    EXPECT_TRUE(clone->getRenderPass(0, 0).RenderState.getBlendEnable()) << "the first pass of the given technique";
    ASSERT_EQ(clone->getParameterCount(), source->getParameterCount());
    // Ids are looked up by name on each side, since nothing here requires the clone to number its
    // parameters as the source does.
    for (const char* name : {"diffuse", "factor"}) {
        const unsigned short id = clone->getParameterID(name);
        ASSERT_NE(id, 0xFFFF) << name;
        EXPECT_EQ(clone->getParameterDef(id)->valueType, source->getParameterDef(source->getParameterID(name))->valueType);
    }
    // A value set on a material of the clone is what its pass binds.
    auto material = CMaterial::allocate(clone, "m");
    auto from = CMaterial::allocate(source, "s");
    // Selects the technique that was cloned, so that the source's pass and the clone's only pass
    // correspond when the parameters are paired.
    from->getState().Technique = 1;
    from->setParameter(source->getParameterID("factor"), 0u, 0.75f);
    core::copyMaterialParameters(*material, *from);
    float factor = 0;
    ASSERT_TRUE(material->getParameter(clone->getParameterID("factor"), 0u, factor));
    EXPECT_EQ(factor, 0.75f);
    // The source has techniques 0 and 1 only; an index beyond them gives a null result.
    EXPECT_FALSE(core::cloneMaterialRenderer(*source, 5, manager, "Nothing")) << "no such technique";
}

TEST(Quantize, VectorsToBytesAndShorts)
{
    // The second vector lies outside -1 to 1 on purpose, to reach the limits of the integer types.
    const float in[2][3] = {{1.0f, -1.0f, 0.5f}, {2.0f, -3.0f, 0.0f}};
    std::int8_t bytes[2][4] = {};
    // Values are multiplied by 127 and the fraction is cut off: 0.5 gives 63.5 and is stored as
    // 63, and -1 gives -127. Out of range, 2 gives 254 and is held at 127, while -3 gives -381 and
    // is held at -128, a value that input within range does not reach. The strides are 12 bytes in
    // and 4 out, so the fourth byte keeps its initial 0.
    core::quantize<char>(in, 12, bytes, 4, 2);
    EXPECT_EQ(bytes[0][0], 127);
    EXPECT_EQ(bytes[0][1], -127);
    EXPECT_EQ(bytes[0][2], 63);
    EXPECT_EQ(bytes[0][3], 0) << "the stride's padding is left alone";
    EXPECT_EQ(bytes[1][0], 127) << "out of range saturates";
    EXPECT_EQ(bytes[1][1], -128);
    std::int16_t shorts[2][3] = {};
    // The same rule with a factor of 32767: 0.5 gives 16383.5, stored as 16383. A stride of 6
    // leaves no padding.
    core::quantize<short>(in, 12, shorts, 6, 2);
    EXPECT_EQ(shorts[0][0], 32767);
    EXPECT_EQ(shorts[0][1], -32767);
    EXPECT_EQ(shorts[0][2], 16383);
}

TEST(Quantize, ScaleAndOffsetOverTheRange)
{
    const float points[2][2] = {{-2.0f, 0.0f}, {2.0f, 4.0f}};
    std::int16_t out[2][2] = {};
    core::vector2d<float> scale, offset;
    // Each component gets its own scale, its range divided by 65535, and the middle of its range
    // as offset. X runs from -2 to 2, so the offset is 0 and -2 becomes -32767.5, cut to -32767; Y
    // runs from 0 to 4 around 2. A value is restored as stored * scale + offset, to within about
    // one step.
    core::quantizeScaleOffset(points, 8, out, 4, 2, scale, offset);
    EXPECT_EQ(scale, core::vector2d<float>(4.0f / 65535.0f, 4.0f / 65535.0f));
    EXPECT_EQ(offset, core::vector2d<float>(0.0f, 2.0f));
    EXPECT_EQ(out[0][0], -32767);
    EXPECT_EQ(out[0][1], -32767);
    EXPECT_EQ(out[1][0], 32767);
    EXPECT_EQ(out[1][1], 32767);

    // A flat component has no range: scale 0 and every value 0.
    const float flat[3][3] = {{1, 5, -1}, {2, 5, 1}, {3, 5, 0}};
    std::int16_t q[3][3];
    core::vector3d<float> s3, o3;
    core::quantizeScaleOffset(flat, 12, q, 6, 3, s3, o3);
    // Y is 5 in all three vectors. Scale 0 and offset 5 restore it exactly, and the zero range
    // must not be used as a divisor.
    EXPECT_EQ(s3.Y, 0.0f);
    EXPECT_EQ(o3.Y, 5.0f);
    // X runs from 1 to 3, a range of 2, and the constant is 1 / 65535 rounded. The comparison is
    // exact, so computing the scale in another way could fail here by one rounding step.
    EXPECT_EQ(s3.X, 2.0f * 1.5259022e-05f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q[i][1], 0) << i;
    // 2 is the middle of the range 1 to 3, so it lands on 0.
    EXPECT_EQ(q[1][0], 0);
    // With a count of 0 both results must be overwritten: s3 and o3 still hold the values of the
    // call before, such as an offset of 5 in Y.
    core::quantizeScaleOffset(flat, 12, q, 6, 0, s3, o3);
    EXPECT_EQ(s3, core::vector3d<float>(0, 0, 0)) << "no vectors";
    EXPECT_EQ(o3, core::vector3d<float>(0, 0, 0));
}

TEST(CreateQuantizedBuffer, AttributesShrinkAndDecodeBack)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    // Position, normal and texture coordinates interleaved: 32 bytes a vertex.
    const float vertices[3][8] = {{-4, 0, 10, 0, 0, 1, 0, 0}, {4, 2, 10, 1, 0, 0, 1, 0.5f}, {0, 8, 12, 0, -1, 0, 0.5f, 1}};
    std::vector<unsigned char> bytes(sizeof vertices);
    std::memcpy(bytes.data(), vertices, sizeof vertices);
    boost::intrusive_ptr<IBuffer> buffer = d->createBuffer(EBT_VERTEX, EBU_STATIC, 96, bytes.data(), false);
    auto streams = CVertexStreams::allocate(std::uint8_t{1}, 1u << EVA_NORMAL);
    struct Layout {
        E_VERTEX_ATTRIBUTE attribute;
        std::uint32_t offset;
        std::uint16_t components;
    };
    // The offsets follow the interleaving: three floats of position end at byte 12, three of
    // normal at 24, and two of texture coordinates at 32, the stride.
    for (const Layout& l : {Layout{EVA_POSITION, 0, 3}, Layout{EVA_NORMAL, 12, 3}, Layout{EVA_TEXCOORD0, 24, 2}}) {
        SVertexStream* s = streams->getStream(l.attribute);
        s->Buffer = buffer;
        s->Offset = l.offset;
        s->ValueType = EVAVT_FLOAT;
        s->ComponentCount = l.components;
        s->Stride = 32;
    }
    streams->setVertexCount(3);
    // Only the index side of this draw is used; the vertices of the mesh buffer come from the
    // streams above.
    batchtest::Draw indices(*d, batchtest::triangleRow(1), batchtest::sequence(3));
    boost::intrusive_ptr<scene::CMeshBuffer> source(new scene::CMeshBuffer(streams, indices.primitives));
    // A value to recognise later, when the quantized buffer has to carry it over.
    source->setLastFlag(3);

    for (bool shortNormals : {false, true}) {
        SCOPED_TRACE(shortNormals ? "short normals" : "byte normals");
        boost::intrusive_ptr<scene::CMeshBuffer> q = core::createQuantizedBuffer(*source, shortNormals, true, d.get());
        ASSERT_TRUE(q);
        EXPECT_EQ(q->getPrimitiveStream().IndexBuffer, indices.indices) << "the index buffer is shared";
        EXPECT_EQ(q->getLastFlag(), 3);
        const CVertexStreams& n = *q->getVertexStreams();
        EXPECT_EQ(n.getStates() & 0xC, 0xC) << "position and set 0 records are valid";
        const SVertexStream& p = *n.getStream(EVA_POSITION);
        const SVertexStream& nn = *n.getStream(EVA_NORMAL);
        const SVertexStream& t = *n.getStream(EVA_TEXCOORD0);
        EXPECT_EQ(p.ValueType, EVAVT_SHORT);
        EXPECT_EQ(nn.ValueType, shortNormals ? EVAVT_SHORT : EVAVT_BYTE);
        EXPECT_EQ(t.ValueType, EVAVT_SHORT);
        EXPECT_EQ(p.Buffer, t.Buffer) << "streams of one source buffer share one new buffer";
        EXPECT_EQ(p.Buffer->getUsage(), EBU_STATIC);
        // Position takes 6 bytes and texture coordinates 4. Normals take 6 as shorts; as bytes
        // they take 4, one of them padding, which gives 14 instead of 16.
        const unsigned stride = shortNormals ? 16u : 14u;
        EXPECT_EQ(p.Stride, stride);
        EXPECT_EQ(p.Buffer->getSize(), 3u * stride);
        const auto* data = static_cast<const unsigned char*>(p.Buffer->getData());
        // Record 0 restores positions and record 1 the first texture coordinate set. Normals need
        // none, because their factor is fixed by their type.
        const CVertexStreams::SDequantization* r = n.getRecords();
        for (int v = 0; v < 3; ++v) {
            std::int16_t xyz[3], uv[2];
            std::memcpy(xyz, data + p.Offset + v * p.Stride, 6);
            std::memcpy(uv, data + t.Offset + v * t.Stride, 4);
            // The tolerance leaves room for the lost fraction: the widest position range is 8, so
            // one step is about 1.2e-4, below 1e-3. Texture coordinates span 1, with a step of
            // about 1.5e-5, below 1e-4.
            EXPECT_NEAR(xyz[0] * r[0].Scale.X + r[0].Offset.X, vertices[v][0], 1e-3f) << v;
            EXPECT_NEAR(xyz[1] * r[0].Scale.Y + r[0].Offset.Y, vertices[v][1], 1e-3f) << v;
            EXPECT_NEAR(xyz[2] * r[0].Scale.Z + r[0].Offset.Z, vertices[v][2], 1e-3f) << v;
            EXPECT_NEAR(uv[0] * r[1].Scale.X + r[1].Offset.X, vertices[v][6], 1e-4f) << v;
            EXPECT_NEAR(uv[1] * r[1].Scale.Y + r[1].Offset.Y, vertices[v][7], 1e-4f) << v;
            const float unit = shortNormals ? 32767.0f : 127.0f;
            for (int k = 0; k < 3; ++k) {
                int value = 0;
                if (shortNormals) {
                    std::int16_t s;
                    std::memcpy(&s, data + nn.Offset + v * nn.Stride + 2 * k, 2);
                    value = s;
                } else {
                    // The cast to a signed byte matters for the normal with -1, which would
                    // otherwise read as 129 instead of -127.
                    value = static_cast<std::int8_t>(data[nn.Offset + v * nn.Stride + k]);
                }
                // Exact equality works because the normals hold only 0, 1 and -1, whose products
                // with the factor have no fraction.
                EXPECT_EQ(value, static_cast<int>(vertices[v][3 + k] * unit)) << v << " " << k;
            }
        }
    }

    // A stream that reaches past its buffer is refused before anything is read.
    streams->getStream(EVA_TEXCOORD0)->Offset = 90;
    // The mesh buffer refers to the same streams object, so the changed offset reaches it. Eight
    // bytes from offset 90 end at 98, past the 96 bytes of the buffer already for the first
    // vertex.
    videotest::LogLines log;
    EXPECT_FALSE(core::createQuantizedBuffer(*source, false, true, d.get()));
    EXPECT_TRUE(log.contains("createQuantizedBuffer: a vertex stream lies outside its buffer", ELL_ERROR));
}
