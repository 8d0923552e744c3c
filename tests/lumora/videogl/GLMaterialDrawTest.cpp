// Drawing through materials on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read
// back: a textured quad and a tinted triangle through a GLSL program, a quad lit by a dynamic
// light that moves, lines and a box outline, a full-screen quad, and a technique of two passes.
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

using Pixel = std::array<int, 3>;

Pixel ReadPixel(int x, int y)
{
    return vntest::ReadGLPixel(x, y);
}

// Compares each channel by itself, and a difference equal to the tolerance still passes. The
// margin absorbs rounding, such as 0.5 * 255 = 127.5, which may be stored as 127 or 128.
bool Near(const Pixel& a, const Pixel& b, int tolerance = 2)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

::testing::AssertionResult PixelIs(int x, int y, Pixel expected, int tolerance = 2)
{
    // The pixel is read once, so the values in the failure message are the very ones that were
    // compared. Rows count from the bottom, as OpenGL does.
    const Pixel got = ReadPixel(x, y);
    if (Near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got[0] << " " << got[1] << " "
                                         << got[2] << ", expected " << expected[0] << " " << expected[1] << " "
                                         << expected[2];
}

// Whether a pixel of the 5 x 5 block around (x, y) has the colour.
bool AnyNear(int x, int y, Pixel expected)
{
    // Needed for lines, which may fall on either side of a pixel boundary. Clip x -0.5 is window x
    // 256, exactly between columns 255 and 256, so testing one fixed pixel would depend on the
    // rasteriser.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (Near(ReadPixel(x + dx, y + dy), expected, 3))
                return true;
    return false;
}

// The attribute names tie the shader to the vertex streams: position and texcoord0 are fed by
// EVA_POSITION and EVA_TEXCOORD0. Positions are used as clip coordinates without a matrix.
const char* const kTexturedVertex = R"(attribute vec4 position;
attribute vec2 texcoord0;
varying vec2 uv;
void main() { uv = texcoord0; gl_Position = position; }
)";
// The two uniform names are the ones looked up through getParameterID, so renaming them here
// breaks the test that sets them.
const char* const kTexturedFragment = R"(precision mediump float;
uniform sampler2D texture;
uniform vec4 tint;
varying vec2 uv;
void main() { gl_FragColor = texture2D(texture, uv) * tint; }
)";

const char* const kLitVertex = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
// Turns the light's x position into brightness, so a moved light shows up as a changed colour. The
// test never sets Light0 itself; the values have to come from the driver's dynamic light.
const char* const kLitFragment = R"(precision mediump float;
struct SLight { vec4 Position; vec4 DiffuseColor; };
uniform SLight Light0;
void main() { gl_FragColor = Light0.DiffuseColor * clamp(Light0.Position.x, 0.0, 1.0); }
)";

// Unlike the other vertex shaders with fixed positions, this one applies WorldViewProjection. No
// test sets that uniform, so the driver must supply it from its current transforms.
const char* const kColouredVertex = R"(attribute vec4 position;
attribute vec4 color;
uniform mat4 WorldViewProjection;
varying vec4 c;
void main() { c = color; gl_Position = WorldViewProjection * position; }
)";
const char* const kColouredFragment = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

const char* const kFlatVertex = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
const char* const kRedFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const kBlueFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";

// Gives each test a driver with an open, cleared scene and the helpers that build shaders,
// materials and vertex streams. The helpers keep what they make in the fixture where it must
// outlive the test body, and TearDown then releases it in a fixed order.
class GLMaterialDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine's name tables give uniforms their parameter types.
        lumora::init();
        // A skip in SetUp leaves out the test body but still runs TearDown. The driver pointer is
        // null then, which reset accepts, and the exit call still balances init.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        // With all three transforms at identity, vertex coordinates are clip coordinates. On the
        // 1024 x 600 surface a point then lands at window x = (x + 1) * 512 and y = (y + 1) * 300,
        // which the expected pixels rely on.
        const core::CMatrix4<float> identity;
        driver->setTransform(ETS_WORLD, identity);
        driver->setTransform(ETS_VIEW, identity);
        driver->setTransform(ETS_PROJECTION, identity);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    }
    void TearDown() override
    {
        // The order matters: materials are released while their driver still exists, and the
        // driver before the engine is shut down. The test body's own pointers are already gone by
        // now, so these are the last ones the test holds.
        materials.clear();
        driver.reset();
        lumora::exit();
    }

    // Compiles both sources, links them and registers the program with the driver's shader manager
    // under the id taken from it just before. A failed link is reported with EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    boost::intrusive_ptr<IShader> Program(const char* vertex, const char* fragment, const char* name)
    {
        // The source is passed as an array of strings without a count, so the null entry marks its
        // end.
        const char* vs[] = {vertex, nullptr};
        const char* fs[] = {fragment, nullptr};
        boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, driver.get(), false, true));
        boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, driver.get(), false, true));
        IShaderManager* manager = driver->getShaderManager();
        boost::intrusive_ptr<IShader> p(new CGLSLShader(manager->getNextId(), name, v, f, driver.get(), true));
        EXPECT_TRUE(p->isValid()) << name;
        manager->addShader(p);
        return p;
    }

    // One pass of a technique. Writing an empty pair of braces for the state gives a pass with the
    // default render state.
    struct PassSpec {
        boost::intrusive_ptr<IShader> shader;
        detail::renderpass::SRenderState state;
    };
    // Builds a renderer with a single technique and returns a material of it. The manager's calls
    // must nest in this order: renderer, technique, passes, and then both closed again. Passes are
    // added, and later drawn, in the order of the vector.
    boost::intrusive_ptr<CMaterial> Material(const char* name, std::vector<PassSpec> passes)
    {
        CMaterialRendererManager& m = *driver->getMaterialRendererManager();
        EXPECT_TRUE(m.beginMaterialRenderer(name, true));
        m.beginTechnique("main", true);
        for (const PassSpec& p : passes)
            EXPECT_TRUE(m.addRenderPass(p.shader, p.state));
        m.endTechnique(true, 0);
        // The id exists only once the renderer is complete, and it is the key for fetching the
        // renderer that the material is made from.
        const unsigned short id = m.endMaterialRenderer();
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(m.get(id), name);
        materials.push_back(material);
        return material;
    }

    // Interleaved float vertices in client memory.
    boost::intrusive_ptr<CVertexStreams> Streams(const std::vector<float>& data, unsigned floatsPerVertex,
                                                 std::vector<std::pair<E_VERTEX_ATTRIBUTE, unsigned>> layout)
    {
        // The buffer is created over this memory without owning it, and the argument is usually a
        // temporary that dies with the call. The copy in keep therefore has to outlive the buffer,
        // and a list leaves earlier elements in place as it grows.
        keep.push_back(data);
        boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(
            EBT_VERTEX, EBU_NONE, static_cast<unsigned>(data.size() * 4), keep.back().data(), false);
        // One bit for each attribute in the layout. The streams are allocated from this mask, so
        // it has to be complete before getStream is asked for any of them.
        std::uint32_t mask = 0;
        for (auto& [a, n] : layout)
            mask |= 1u << a;
        boost::intrusive_ptr<CVertexStreams> s = CVertexStreams::allocate(mask);
        // Byte position of the next attribute within one vertex. For 3 position floats and 2
        // texture coordinates the offsets are 0 and 12 and the stride is 5 * 4 = 20. The counts in
        // the layout must add up to floatsPerVertex, or later attributes read the wrong floats.
        unsigned offset = 0;
        for (auto& [a, n] : layout) {
            SVertexStream* v = s->getStream(a);
            v->Buffer = buffer;
            v->Offset = offset;
            v->ValueType = EVAVT_FLOAT;
            v->ComponentCount = static_cast<std::uint16_t>(n);
            v->Stride = static_cast<std::uint16_t>(floatsPerVertex * 4);
            offset += 4 * n;
        }
        s->setVertexCount(static_cast<std::uint32_t>(data.size() / floatsPerVertex));
        return s;
    }

    // Declared first and so destroyed last, which keeps the OpenGL context alive while the other
    // members go.
    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    std::vector<boost::intrusive_ptr<CMaterial>> materials;
    std::list<std::vector<float>> keep;
};

} // namespace

TEST_F(GLMaterialDraw, TexturedQuadAndTintedTriangleThroughAProgram)
{
    boost::intrusive_ptr<IShader> program = Program(kTexturedVertex, kTexturedFragment, "textured");
    boost::intrusive_ptr<CMaterial> plain = Material("Textured", {{program, {}}});
    // A second material on the same renderer. Both share the program and the parameter ids, but
    // each keeps its own values, so one tint does not disturb the other.
    boost::intrusive_ptr<CMaterial> tinted = CMaterial::allocate(plain->getMaterialRenderer(), "tinted");
    materials.push_back(tinted);
    const CMaterialRenderer& r = *plain->getMaterialRenderer();
    const unsigned short textureId = r.getParameterID("texture");
    const unsigned short tintId = r.getParameterID("tint");
    // 0xFFFF is the id returned for an unknown name. Stopping here separates a uniform that was
    // not found from a value that was drawn wrongly.
    ASSERT_NE(textureId, 0xFFFF);
    ASSERT_NE(tintId, 0xFFFF);

    // Red, green on the first row (bottom), blue, white on the second.
    STextureDesc desc;
    desc.Format = EPF_R8G8B8;
    desc.Size = core::dimension2d<int>(2, 2);
    desc.HasMipmaps = false;
    boost::intrusive_ptr<ITexture> texture = driver->createTexture("quadrants", desc);
    ASSERT_TRUE(texture);
    {
        SMapTextureWrite map(texture, EBMA_WRITE);
        ASSERT_TRUE(map);
        const unsigned char texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        std::memcpy(map.get(), texels, sizeof texels);
    }
    for (auto& m : {plain, tinted})
        ASSERT_TRUE(m->setParameter(textureId, 0u, texture));
    ASSERT_TRUE(plain->setParameter(tintId, 0u, core::vector4d<float>(1, 1, 1, 1)));
    ASSERT_TRUE(tinted->setParameter(tintId, 0u, core::vector4d<float>(0.5f, 0.25f, 1, 1)));

    // The quad covers the right half of the screen, the whole texture over it.
    auto quad = Streams({0, -1, 0, 0, 0, 1, -1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1}, 5,
                        {{EVA_POSITION, 3}, {EVA_TEXCOORD0, 2}});
    // Two triangles that share the edge between vertices 1 and 2. Six 16-bit indices take the 12
    // bytes passed to createBuffer.
    std::vector<std::uint16_t> quadIndices = {0, 1, 2, 2, 1, 3};
    boost::intrusive_ptr<IBuffer> indexBuffer =
        driver->createBuffer(EBT_INDEX, EBU_STATIC, 12, quadIndices.data(), false);
    driver->setMaterial(plain, 0);
    EXPECT_TRUE(driver->draw(quad, CPrimitiveStream(indexBuffer, 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES)));

    // The triangle in the lower left reads the white texel.
    auto triangle = Streams({-1, -1, 0, 0.75f, 0.75f, -0.2f, -1, 0, 0.75f, 0.75f, -1, 0.8f, 0, 0.75f, 0.75f}, 5,
                            {{EVA_POSITION, 3}, {EVA_TEXCOORD0, 2}});
    driver->setMaterial(tinted, 0);
    // There is no index buffer, so the three vertices are drawn in their stored order. All three
    // carry the texture coordinate 0.75, 0.75, which makes the whole triangle read the one white
    // texel.
    EXPECT_TRUE(driver->draw(triangle, CPrimitiveStream(nullptr, 0, 3, 0, 3, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLES)));
    driver->endScene();

    // Window x 640 is clip x 0.25 and y 150 is clip y -0.5, which gives the texture coordinate
    // 0.25, 0.25, the centre of the red texel. The other three points sit at the centres of their
    // texels too, so filtering does not mix in a neighbour.
    EXPECT_TRUE(PixelIs(640, 150, {255, 0, 0}));
    EXPECT_TRUE(PixelIs(896, 150, {0, 255, 0}));
    EXPECT_TRUE(PixelIs(640, 450, {0, 0, 255}));
    EXPECT_TRUE(PixelIs(896, 450, {255, 255, 255}));
    // The white texel times the tint 0.5, 0.25, 1 gives 127.5, 63.75 and 255, which match 128, 64
    // and 255 within the tolerance.
    EXPECT_TRUE(PixelIs(100, 100, {128, 64, 255}));
    EXPECT_TRUE(PixelIs(400, 500, {0, 0, 0})) << "outside both";
    EXPECT_EQ(driver->getDrawCallCount(), 2u);
}

TEST_F(GLMaterialDraw, LitQuadFollowsTheDynamicLight)
{
    boost::intrusive_ptr<IShader> program = Program(kLitVertex, kLitFragment, "lit");
    boost::intrusive_ptr<CMaterial> lit = Material("Lit", {{program, {}}});
    auto quad = Streams({-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}, 3, {{EVA_POSITION, 3}});
    const CPrimitiveStream strip(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP);
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    light->setType(ELT_POINT);
    light->setDiffuseColor(SColorf(1.0f, 0.5f, 1.0f, 1.0f));

    // Only the light's position changes between the two rounds; material, quad and program stay
    // the same. A driver that sent the light's values just once would repeat the first colour and
    // fail the second round.
    for (float x : {0.25f, 0.75f}) {
        SCOPED_TRACE(x);
        core::CMatrix4<float> at;
        at.setTranslation({x, 0, 0});
        ASSERT_TRUE(light->setAbsoluteTransformation(at));
        // Removes the light of the previous round, so that the list holds one light and the
        // shader's Light0 can only be the one added next.
        driver->deleteAllDynamicLights();
        driver->addDynamicLight(light);
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR);
        driver->setMaterial(lit, 0);
        driver->draw(quad, strip);
        // The scene is still open, so waiting draws must be sent to OpenGL before the pixels are
        // read.
        driver->flush();
        // For x = 0.25 the channels are 64, 32, 64, and for x = 0.75 they are 191, 96, 191. The
        // green channel is halved by the light's diffuse colour of 0.5.
        const int full = static_cast<int>(std::lround(255 * x));
        const int half = static_cast<int>(std::lround(127.5f * x));
        EXPECT_TRUE(PixelIs(512, 300, {full, half, full}));
    }
    driver->endScene();
}

TEST_F(GLMaterialDraw, LinesBoxOutlineAndFullScreenQuad)
{
    boost::intrusive_ptr<IShader> program = Program(kColouredVertex, kColouredFragment, "coloured");
    boost::intrusive_ptr<CMaterial> coloured = Material("Coloured", {{program, {}}});
    driver->setMaterial(coloured, 0);

    // The box has no depth, so its outline collapses to a rectangle in the z = 0 plane. The draw
    // helpers take only geometry and colour, and use the material set above.
    driver->draw3DBox(core::aabbox3d<float>(-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f), SColor(255, 0, 255, 0));
    driver->draw3DLine({-1, 0.8f, 0}, {1, 0.8f, 0}, SColor(255, 255, 0, 0));
    driver->flush();
    // Box edges at clip +-0.5: window x 256 and 768, y 150 and 450.
    EXPECT_TRUE(AnyNear(256, 300, {0, 255, 0}));
    EXPECT_TRUE(AnyNear(768, 300, {0, 255, 0}));
    EXPECT_TRUE(AnyNear(512, 150, {0, 255, 0}));
    EXPECT_TRUE(AnyNear(512, 450, {0, 255, 0}));
    EXPECT_TRUE(PixelIs(512, 300, {0, 0, 0})) << "an outline only";
    // The line at clip y 0.8 lands at (0.8 + 1) * 300 = 540, and x 100 lies well outside the box,
    // so no green edge can interfere.
    EXPECT_TRUE(AnyNear(100, 540, {255, 0, 0}));

    // The full-screen quad ignores the transforms and covers everything.
    core::CMatrix4<float> far;
    // A shift of 5 moves anything that uses the world transform out of the visible range of -1 to
    // 1. If the full-screen quad applied it, nothing would be drawn. The last check shows that the
    // caller's transform is still in place afterwards.
    far.setTranslation({5, 5, 0});
    driver->setTransform(ETS_WORLD, far);
    const SColor corners[4] = {SColor(255, 200, 0, 0), SColor(255, 200, 0, 0), SColor(255, 200, 0, 0),
                               SColor(255, 200, 0, 0)};
    driver->drawFullScreenQuad(corners);
    driver->endScene();
    EXPECT_TRUE(PixelIs(0, 0, {200, 0, 0}));
    EXPECT_TRUE(PixelIs(1023, 599, {200, 0, 0}));
    EXPECT_TRUE(PixelIs(512, 300, {200, 0, 0}));
    EXPECT_TRUE(driver->getTransform(ETS_WORLD) == far);
}

TEST_F(GLMaterialDraw, BothPassesOfATechniqueDraw)
{
    boost::intrusive_ptr<IShader> red = Program(kFlatVertex, kRedFragment, "red");
    boost::intrusive_ptr<IShader> blue = Program(kFlatVertex, kBlueFragment, "blue");
    // One plus one blending adds the second pass to what the first has drawn. Red plus blue reads
    // back as 255, 0, 255, while a missing first pass or an opaque second one would leave pure
    // blue.
    detail::renderpass::SRenderState additive;
    additive.setBlendEnable(true);
    additive.setBlendFactorSrc(EBF_ONE);
    additive.setBlendFactorDest(EBF_ONE);
    boost::intrusive_ptr<CMaterial> twoPasses = Material("TwoPasses", {{red, {}}, {blue, additive}});
    ASSERT_EQ(twoPasses->getMaterialRenderer()->getTechnique(0).PassCount, 2);
    // Covers window columns 256 to 768 and rows 150 to 450, so the centre lies inside it and the
    // pixel at 100, 100 outside.
    auto quad = Streams({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0}, 3, {{EVA_POSITION, 3}});
    driver->setMaterial(twoPasses, 0);
    driver->draw(quad, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP));
    driver->endScene();
    EXPECT_TRUE(PixelIs(512, 300, {255, 0, 255}));
    EXPECT_TRUE(PixelIs(100, 100, {0, 0, 0}));
}

TEST_F(GLMaterialDraw, ClippedRectangleOfTheTwoDimensionalScene)
{
    boost::intrusive_ptr<IShader> program = Program(kColouredVertex, kColouredFragment, "coloured2d");
    boost::intrusive_ptr<CMaterial> coloured = Material("Coloured2D", {{program, {}}});
    // The 2D scene is nested in the scene that SetUp opened, and is closed before it at the end.
    // Inside it coordinates are pixels counted from the upper left corner.
    driver->beginScene2D();
    driver->setMaterial(coloured, 0);
    // Corners upper-left, lower-left, lower-right, upper-right; the clip cuts the left half off.
    const SColor red(255, 255, 0, 0);
    const SColor corners[4] = {red, red, red, red};
    // The clip starts at x 150 and the rectangle spans 100 to 200, so the columns from 150 to 200
    // remain. The checks at 175 and 125 fall on either side of that edge.
    const core::rect<int> clip(150, 0, 1024, 600);
    driver->draw2DRectangle(core::rect<int>(100, 100, 200, 200), core::rect<int>(0, 0, 0, 0), corners, &clip);
    driver->endScene2D();
    driver->endScene();
    // Screen rows count from the top, OpenGL rows from the bottom.
    EXPECT_TRUE(PixelIs(175, 600 - 1 - 150, {255, 0, 0}));
    EXPECT_TRUE(PixelIs(125, 600 - 1 - 150, {0, 0, 0})) << "clipped away";
    // Row 250 from the top is below the rectangle's bottom edge at 200, in a column where the
    // rectangle itself was drawn.
    EXPECT_TRUE(PixelIs(175, 600 - 1 - 250, {0, 0, 0})) << "below the rectangle";
}

// Two materials of one renderer that differ only in a value: each draw shows its own material's
// value, drawn one after the other in one frame, merged by the batcher, drawn past it (8-bit
// indices are never batched) or drawn one by one; and again in later frames, where the
// materials are clean and one of them was committed last.
TEST_F(GLMaterialDraw, TwoMaterialsOfOneRendererEachShowTheirOwnValue)
{
    boost::intrusive_ptr<IShader> program = Program(R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)", R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = tint; }
)", "tinted");
    boost::intrusive_ptr<CMaterial> red = Material("Tinted", {{program, {}}});
    boost::intrusive_ptr<CMaterial> green = CMaterial::allocate(red->getMaterialRenderer(), "green");
    materials.push_back(green);
    const unsigned short tint = red->getMaterialRenderer()->getParameterID("tint");
    ASSERT_NE(tint, 0xFFFF);
    // Red is set once and never again, so in later frames its material has no pending change. Its
    // value must still reach the program after green has been drawn with the same one.
    ASSERT_TRUE(red->setParameter(tint, 0u, core::vector4d<float>(1, 0, 0, 1)));

    // Left and right halves of the screen, a gap between them.
    auto left = Streams({-1, -1, 0, -0.1f, -1, 0, -1, 1, 0, -0.1f, 1, 0}, 3, {{EVA_POSITION, 3}});
    // The left quad ends at clip x -0.1, about column 461, and the right one starts at 0.1, about
    // column 563. Column 512 therefore stays black unless a merged batch joins the two quads.
    auto right = Streams({0.1f, -1, 0, 1, -1, 0, 0.1f, 1, 0, 1, 1, 0}, 3, {{EVA_POSITION, 3}});
    std::vector<std::uint16_t> wide = {0, 1, 2, 2, 1, 3};
    // The same six indices stored in 8 bits, so the two streams differ only in whether the batcher
    // can take them.
    std::vector<std::uint8_t> narrow = {0, 1, 2, 2, 1, 3};
    boost::intrusive_ptr<IBuffer> wideBuffer = driver->createBuffer(EBT_INDEX, EBU_STATIC, 12, wide.data(), false);
    boost::intrusive_ptr<IBuffer> narrowBuffer = driver->createBuffer(EBT_INDEX, EBU_STATIC, 6, narrow.data(), false);
    const CPrimitiveStream batchable(wideBuffer, 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES);
    const CPrimitiveStream unbatchable(narrowBuffer, 0, 6, 0, 4, EIT_8BIT, EPT_TRIANGLES);

    struct Case {
        bool batching;
        bool narrowIndices;
        bool swapped; // green drawn first
    };
    // Three ways of drawing, namely one by one, merged, and past the batcher, each in both orders.
    // Swapping matters because the material drawn last is the one whose values remain in the
    // program when the next case starts.
    const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, false},
                          {false, false, true},  {true, false, true},  {true, true, true}};
    for (int frame = 0; frame < 3; ++frame) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame << ", batching " << c.batching << ", 8-bit indices "
                                              << c.narrowIndices << ", swapped " << c.swapped);
            // From the second frame on green changes between the frames; the third keeps it.
            const float g = frame == 1 ? 0.5f : 1.0f;
            // Over the three frames g is 1, 0.5 and 1, which reads back as 255, 128 and 255.
            // Within a frame all six cases set the same value, so after the first of them the call
            // brings nothing new.
            ASSERT_TRUE(green->setParameter(tint, 0u, core::vector4d<float>(0, g, 0, 1)));
            driver->setOption(EVDO_BATCHING, c.batching);
            driver->beginScene();
            driver->clearBuffers(COpenGLES2Driver::ECF_COLOR);
            const CPrimitiveStream& quad = c.narrowIndices ? unbatchable : batchable;
            // The material applies to the draws after it, so each quad needs its own call first.
            // Both quads use one renderer, which is where a batch could wrongly carry the first
            // tint over to the second quad.
            driver->setMaterial(c.swapped ? green : red, 0);
            EXPECT_TRUE(driver->draw(left, quad));
            driver->setMaterial(c.swapped ? red : green, 0);
            EXPECT_TRUE(driver->draw(right, quad));
            // With batching on, the quads may still be waiting at this point, and reading without
            // the flush would show the cleared screen.
            driver->flush();
            const Pixel redPixel = {255, 0, 0};
            const Pixel greenPixel = {0, static_cast<int>(std::lround(255 * g)), 0};
            // The left quad is always drawn first, so swapping the materials swaps the colours
            // expected on the two sides.
            EXPECT_TRUE(PixelIs(200, 300, c.swapped ? greenPixel : redPixel)) << "first quad";
            EXPECT_TRUE(PixelIs(824, 300, c.swapped ? redPixel : greenPixel)) << "second quad";
            EXPECT_TRUE(PixelIs(512, 300, {0, 0, 0})) << "the gap";
            driver->endScene();
        }
    }
}
