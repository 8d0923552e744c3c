// Vertex arrays and draw calls: attributes fed from their streams (normalised or not), missing
// ones given their defaults, buffers and enables through the caches, and quads and the line
// and point polygon modes drawn through what OpenGL ES 2.0 has.
#include "GLDriverTestSupport.h"
#include "lumora/video/shader/ShaderTestSupport.h"

#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// One draw as OpenGL received it. A test compares whole lists of these, so the number and order of
// the calls count as well as their arguments.
struct DrawCall {
    GLenum mode;
    GLint first; // DrawArrays: first vertex; DrawElements: the index pointer's value
    GLsizei count;
    GLenum type; // 0 for DrawArrays
    // Filled for 16-bit indices read from memory. It stays empty for DrawArrays and for draws from
    // a bound element buffer.
    std::vector<unsigned> clientIndices;
    bool operator==(const DrawCall& o) const
    {
        return mode == o.mode && first == o.first && count == o.count && type == o.type &&
               clientIndices == o.clientIndices;
    }
};

// Lets the test framework print a mismatch in readable form, with OpenGL enums as numbers: eight
// points from vertex 1 appear as {0, 1, 8, 0, []}.
std::ostream& operator<<(std::ostream& out, const DrawCall& c)
{
    out << "{" << c.mode << ", " << c.first << ", " << c.count << ", " << c.type << ", [";
    for (unsigned i : c.clientIndices)
        out << i << " ";
    return out << "]}";
}

// The replaced table entries are lambdas without captures, so the log, the table to forward to and
// the element buffer state have to be globals.
std::vector<DrawCall> gDraws;
const SGLDispatch* gBase = nullptr;
bool gElementBufferBound = false;

// Copies the base table and replaces three entries, each of which notes the call and passes it on,
// so the recorder beneath still sees it. The base is kept by address and must outlive the table.
SGLDispatch drawLoggingTable(const SGLDispatch& base)
{
    gBase = &base;
    SGLDispatch t = base;
    t.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        gDraws.push_back({mode, first, count, 0, {}});
        gBase->DrawArrays(mode, first, count);
    };
    t.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        // With an element buffer bound, the pointer is a byte offset into it and can be compared
        // directly: the third triangle starts at index 6, which at two bytes an index is 12.
        DrawCall call{mode, static_cast<GLint>(reinterpret_cast<std::uintptr_t>(indices)), count, type, {}};
        // Indices from memory are read here, while they exist.
        if (!gElementBufferBound && type == GL_UNSIGNED_SHORT) {
            // An address in memory differs from run to run, so it is replaced by 0 and the indices
            // themselves are compared instead.
            call.first = 0;
            for (GLsizei i = 0; i < count; ++i)
                call.clientIndices.push_back(static_cast<const GLushort*>(indices)[i]);
        }
        gDraws.push_back(call);
        gBase->DrawElements(mode, count, type, indices);
    };
    t.BindBuffer = [](GLenum target, GLuint name) {
        // Tracks the element buffer alone, since that binding decides whether DrawElements
        // receives an offset or an address. Name 0 unbinds it.
        if (target == GL_ELEMENT_ARRAY_BUFFER)
            gElementBufferBound = name != 0;
        gBase->BindBuffer(target, name);
    };
    return t;
}

// The fake driver over a table that logs what these tests look at.
struct DrawingDriver : gltest::FakeDriver {
    // The base class creates the driver first, so clearing here also discards draws made during
    // that creation, along with those of an earlier test.
    DrawingDriver() : FakeDriver(&drawLoggingTable) { gDraws.clear(); }
};

} // namespace

// OpenGL ES 2.0 has neither quads nor polygon modes, so one primitive stream may turn into several
// draws. An unindexed quad 2, 3, 4, 5 becomes the triangles 2, 3, 5 and 5, 3, 4, built as indices
// in memory. A quad strip moves on by two vertices per quad: 0, 1, 2 and 2, 1, 3, then 2, 3, 4 and
// 4, 3, 5.
TEST(GLDrawing, QuadsAndPolygonModesAreEmulated)
{
    struct Case {
        const char* name;
        bool indexed;
        E_PRIMITIVE_TYPE type;
        E_POLYGON_MODE mode;
        // count is the number of indices or vertices to draw; start and end bound the vertices,
        // with end one past the last. Unindexed draws begin at start.
        std::uint32_t count, start, end;
        std::vector<DrawCall> expected;
    };
    // Indexed offsets are in bytes: separate triangles advance by 6, strip steps by 2 and quads by
    // 8. A strip of five indices holds 5 - 2 = 3 triangles, hence three loops. In the unindexed
    // line case, the range from 2 to 9 has room for two whole triangles, at 2 and 5, and the
    // vertex left over is not drawn.
    const Case cases[] = {
        {"indexed triangles in line mode: one loop per triangle", true, EPT_TRIANGLES, EPM_LINE, 9, 0, 9,
         {{GL_LINE_LOOP, 0, 3, GL_UNSIGNED_SHORT, {}},
          {GL_LINE_LOOP, 6, 3, GL_UNSIGNED_SHORT, {}},
          {GL_LINE_LOOP, 12, 3, GL_UNSIGNED_SHORT, {}}}},
        {"indexed strip in line mode: one loop per step", true, EPT_TRIANGLE_STRIP, EPM_LINE, 5, 0, 5,
         {{GL_LINE_LOOP, 0, 3, GL_UNSIGNED_SHORT, {}},
          {GL_LINE_LOOP, 2, 3, GL_UNSIGNED_SHORT, {}},
          {GL_LINE_LOOP, 4, 3, GL_UNSIGNED_SHORT, {}}}},
        {"indexed lines in line mode stay lines", true, EPT_LINES, EPM_LINE, 4, 0, 4,
         {{GL_LINES, 0, 4, GL_UNSIGNED_SHORT, {}}}},
        {"indexed triangles in point mode", true, EPT_TRIANGLES, EPM_POINT, 6, 0, 6,
         {{GL_POINTS, 0, 6, GL_UNSIGNED_SHORT, {}}}},
        {"indexed quads: one strip of four per quad", true, EPT_QUADS, EPM_FILL, 8, 0, 8,
         {{GL_TRIANGLE_STRIP, 0, 4, GL_UNSIGNED_SHORT, {}}, {GL_TRIANGLE_STRIP, 8, 4, GL_UNSIGNED_SHORT, {}}}},
        {"indexed quad strip is a triangle strip", true, EPT_QUAD_STRIP, EPM_FILL, 6, 0, 6,
         {{GL_TRIANGLE_STRIP, 0, 6, GL_UNSIGNED_SHORT, {}}}},
        {"indexed triangles filled", true, EPT_TRIANGLES, EPM_FILL, 6, 0, 6,
         {{GL_TRIANGLES, 0, 6, GL_UNSIGNED_SHORT, {}}}},
        {"unindexed quads: two triangles per quad from memory", false, EPT_QUADS, EPM_FILL, 8, 2, 10,
         {{GL_TRIANGLES, 0, 12, GL_UNSIGNED_SHORT, {2, 3, 5, 5, 3, 4, 6, 7, 9, 9, 7, 8}}}},
        {"unindexed quad strip: quads two vertices apart", false, EPT_QUAD_STRIP, EPM_FILL, 6, 0, 6,
         {{GL_TRIANGLES, 0, 12, GL_UNSIGNED_SHORT, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}}}},
        {"unindexed triangles in line mode stay inside the vertex range", false, EPT_TRIANGLES, EPM_LINE, 6, 2, 9,
         {{GL_LINE_LOOP, 2, 3, 0, {}}, {GL_LINE_LOOP, 5, 3, 0, {}}}},
        {"unindexed quads in point mode", false, EPT_QUADS, EPM_POINT, 8, 1, 9, {{GL_POINTS, 1, 8, 0, {}}}},
        {"unindexed fan filled", false, EPT_TRIANGLE_FAN, EPM_FILL, 5, 3, 8, {{GL_TRIANGLE_FAN, 3, 5, 0, {}}}},
    };
    DrawingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    // The values are all zero because just the calls are compared. Sixteen entries cover the
    // longest indexed case, which uses nine.
    std::vector<std::uint16_t> indices(16, 0);
    boost::intrusive_ptr<IBuffer> indexBuffer =
        d.createBuffer(EBT_INDEX, EBU_STATIC, static_cast<unsigned>(indices.size() * 2), indices.data(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode stays set in the driver, so each case sets its own, including the filled ones.
        d.setPolygonModeFront(c.mode);
        CPrimitiveStream p(c.indexed ? indexBuffer : nullptr, 0, c.count, c.start, c.end, EIT_16BIT, c.type);
        gDraws.clear();
        EXPECT_TRUE(d.redrawImpl(p));
        EXPECT_EQ(gDraws, c.expected);
    }
}

TEST(GLDrawing, AttributesComeFromTheirStreamsOrTheirDefaults)
{
    DrawingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    boost::intrusive_ptr<shadertest::TestProgram> shader(new shadertest::TestProgram(1, "p", nullptr));
    // The last argument is the attribute's location in the program, which is the first number in
    // the recorded calls below.
    shader->setAttributes({SShaderVertexAttributeDef("pos", EVA_POSITION, EVAVT_FLOAT, 3, 0),
                           SShaderVertexAttributeDef("col", EVA_COLOR0, EVAVT_FLOAT, 4, 1),
                           SShaderVertexAttributeDef("nrm", EVA_NORMAL, EVAVT_FLOAT, 3, 2),
                           SShaderVertexAttributeDef("idx", EVA_SKIN_INDICES, EVAVT_FLOAT, 4, 3),
                           SShaderVertexAttributeDef("spos", EVA_TEXCOORD0, EVAVT_FLOAT, 2, 4)});
    auto streams = CVertexStreams::allocate((1u << EVA_POSITION) | (1u << EVA_COLOR0) | (1u << EVA_SKIN_INDICES) |
                                            (1u << EVA_NORMAL) | (1u << EVA_TEXCOORD0));
    std::vector<unsigned char> data(256, 0);
    boost::intrusive_ptr<IBuffer> buffer =
        d.createBuffer(EBT_VERTEX, EBU_STATIC, static_cast<unsigned>(data.size()), data.data(), false);
    // Describes one attribute of an interleaved vertex in the shared buffer. The ASSERT inside
    // returns from the lambda, not from the test.
    auto setStream = [&](E_VERTEX_ATTRIBUTE a, E_VERTEX_ATTRIBUTE_VALUE_TYPE type, unsigned short components,
                         unsigned offset) {
        SVertexStream* s = streams->getStream(a);
        ASSERT_NE(s, streams->getStreamsEnd());
        s->Buffer = buffer;
        s->ValueType = type;
        s->ComponentCount = components;
        s->Offset = offset;
        s->Stride = 32;
    };
    // The four attributes fill the 32-byte stride exactly: position in bytes 0 to 11, colour in 12
    // to 15, skin indices in 16 to 23 and texture coordinates in 24 to 31.
    setStream(EVA_POSITION, EVAVT_FLOAT, 3, 0);
    setStream(EVA_COLOR0, EVAVT_UBYTE, 4, 12);
    setStream(EVA_SKIN_INDICES, EVAVT_USHORT, 4, 16);
    setStream(EVA_TEXCOORD0, EVAVT_SHORT, 4, 24);
    // The normal stream has no buffer: the program gets the default normal.
    streams->getStream(EVA_NORMAL)->Buffer.reset();

    d.setupArrays(shader.get(), streams.get(), nullptr);
    // The fourth argument is the normalise flag. Colour bytes and texture coordinate shorts are
    // scaled, but skin indices are not: index 3 must arrive as 3, not as 3 / 65535. The texture
    // coordinate stream holds four components while the program takes two, so two are passed.
    EXPECT_EQ(f.recorder.Named("glVertexAttribPointer"),
              (std::vector<std::string>{"glVertexAttribPointer(0, 3, 5126, 0, 32, null)",
                                        "glVertexAttribPointer(1, 4, 5121, 1, 32, ptr)",
                                        "glVertexAttribPointer(3, 4, 5123, 0, 32, ptr)",
                                        "glVertexAttribPointer(4, 2, 5122, 1, 32, ptr)"}));
    EXPECT_EQ(f.recorder.Named("glVertexAttrib4f"), (std::vector<std::string>{"glVertexAttrib4f(2, 0, 0, 1, 1)"}));
    EXPECT_EQ(f.recorder.Named("glEnableVertexAttribArray"),
              (std::vector<std::string>{"glEnableVertexAttribArray(0)", "glEnableVertexAttribArray(1)",
                                        "glEnableVertexAttribArray(3)", "glEnableVertexAttribArray(4)"}));
    // The recorder has not been cleared in this test, so the count takes in createBuffer too. Four
    // arrays sharing one buffer need no further bind.
    EXPECT_EQ(f.recorder.Count("glBindBuffer"), 1);
    // 0x1B is binary 11011: locations 0, 1, 3 and 4 are enabled, and bit 2 is clear because the
    // normal comes from a constant.
    EXPECT_EQ(d.getShadowState().EnabledVertexAttribArrays, 0x1Bu);

    // A second pass over the same streams only points the arrays again.
    f.recorder.Clear();
    d.setupArrays(shader.get(), streams.get(), nullptr);
    EXPECT_EQ(f.recorder.Count("glBindBuffer"), 0);
    EXPECT_EQ(f.recorder.Count("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(f.recorder.Count("glVertexAttribPointer"), 4);

    // A map that names no stream for the colour disables its array and gives white.
    unsigned char map[EVA_COUNT];
    // The map is indexed by vertex attribute and holds a stream's index, with 255 meaning no
    // stream. Position alone keeps one, the first.
    std::fill(std::begin(map), std::end(map), 255);
    map[EVA_POSITION] = 0;
    f.recorder.Clear();
    d.setupArrays(shader.get(), streams.get(), map);
    EXPECT_EQ(f.recorder.Count("glVertexAttribPointer"), 1);
    EXPECT_EQ(f.recorder.Named("glVertexAttrib4f")[0], "glVertexAttrib4f(1, 1, 1, 1, 1)");
    // Location 2 is absent because it was never enabled: arrays are switched off only where the
    // cached mask says they are on.
    EXPECT_EQ(f.recorder.Named("glDisableVertexAttribArray"),
              (std::vector<std::string>{"glDisableVertexAttribArray(1)", "glDisableVertexAttribArray(3)",
                                        "glDisableVertexAttribArray(4)"}));
}

// Each draw has six unindexed vertices, which make two triangles, so two draws count as two calls
// and four primitives. The counts are read after endScene, when the in-draw flag must be clear
// again.
TEST(GLDrawing, ADrawCountsInTheFrameStatistics)
{
    DrawingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    d.beginScene();
    CPrimitiveStream p(nullptr, 0, 6, 0, 6, EIT_16BIT, EPT_TRIANGLES);
    d.redrawImpl(p);
    d.redrawImpl(p);
    d.endScene();
    EXPECT_EQ(d.getDrawCallCount(), 2u);
    EXPECT_EQ(d.getPrimitiveCountDrawn(), 4u);
    EXPECT_EQ(d.getFlags() & IVideoDriver::ESF_IN_DRAW, 0u);
}
