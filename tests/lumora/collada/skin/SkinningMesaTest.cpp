// The shader skinning technique on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer): a
// GLSL program blends the palette the technique uploads by the skin streams it adds, and the
// drawn points land where the software technique puts the same vertices.
#include "SkinTestSupport.h"
#include "support/GLTestContext.h"

#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/core/Init.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace lumora;
using namespace lumora::collada;
using namespace lumora::video;

namespace {

// Positions come out in clip space directly: the skinned vertices are world positions and the
// test draws with identity view and projection. Each vertex is coloured by its colour stream.
const char* const kSkinVertex = R"(attribute vec4 position;
attribute vec4 color;
attribute vec4 skinweights;
attribute vec4 skinindices;
uniform mat4 bonematrices[8];
uniform vec4 weightmask;
varying vec4 c;
void main() {
    vec4 w = skinweights * weightmask;
    vec4 p = vec4(position.xyz, 1.0);
    vec4 s = w.x * (bonematrices[int(skinindices.x)] * p) + w.y * (bonematrices[int(skinindices.y)] * p)
           + w.z * (bonematrices[int(skinindices.z)] * p) + w.w * (bonematrices[int(skinindices.w)] * p);
    c = color;
    gl_PointSize = 3.0;
    gl_Position = vec4(s.xyz, 1.0);
}
)";
// The vertex colour goes through unlit and unblended, so a pixel's colour tells which vertex was
// drawn there.
const char* const kSkinFragment = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

std::array<int, 3> readPixel(int x, int y)
{
    return vntest::ReadGLPixel(x, y);
}

// Owns a real context and driver for the test and skips where no context can be made. The library
// is started first and ended last, around everything the driver creates.
class SkinningMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        // TearDown still runs after a skip. The two resets then act on null pointers, and exit()
        // still pairs with the init() above.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        // Identity transformations keep the drawn positions equal to the skinned ones, which the
        // pixel lookup in the test relies on.
        const core::CMatrix4<float> identity;
        driver->setTransform(ETS_WORLD, identity);
        driver->setTransform(ETS_VIEW, identity);
        driver->setTransform(ETS_PROJECTION, identity);
        // Expected colour channels are 51 or 255, so a black background cannot be mistaken for a
        // drawn point.
        driver->setClearColor(SColor(255, 0, 0, 0));
    }
    void TearDown() override
    {
        // The material goes before the driver it was made with, and both before the library ends.
        // The context is a member and outlives this function, so it is still there while they are
        // released.
        material.reset();
        driver.reset();
        lumora::exit();
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterial> material;
};

TEST_F(SkinningMesa, ShaderSkinnedPointsLandWhereSoftwareSkinningPutsThem)
{
    // The source list is an array of strings ended by a null pointer.
    const char* vs[] = {kSkinVertex, nullptr};
    const char* fs[] = {kSkinFragment, nullptr};
    boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, driver.get(), false, true));
    boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, driver.get(), false, true));
    IShaderManager* manager = driver->getShaderManager();
    boost::intrusive_ptr<IShader> program(new CGLSLShader(manager->getNextId(), "skin", v, f, driver.get(), true));
    ASSERT_TRUE(program->isValid());
    // The program is registered before a render pass is built from it.
    manager->addShader(program);
    CMaterialRendererManager& m = *driver->getMaterialRendererManager();
    ASSERT_TRUE(m.beginMaterialRenderer("Skinned", true));
    m.beginTechnique("main", true);
    ASSERT_TRUE(m.addRenderPass(program, {}));
    m.endTechnique(true, 0);
    material = CMaterial::allocate(m.get(m.endMaterialRenderer()), "skinned");
    const CMaterialRenderer& renderer = *material->getMaterialRenderer();

    // Three joints, the palette of each a different turn and shift; 12 vertices of 1 to 3 weights.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    std::vector<core::matrix4> joints(3);
    std::vector<float> inverseBind;
    std::vector<std::string> names{"hip", "knee", "foot"};
    for (int j = 0; j < 3; ++j) {
        const float a = 0.3f * static_cast<float>(j + 1);
        // Each joint turns about z by 0.3 * (j + 1) and shifts a little; joint 1 turns by 0.6 and
        // moves by (0.1, -0.05). Matrices are column by column, so the translation sits in
        // elements 12 and 13. Small values keep the points inside the drawn area.
        joints[j][0] = std::cos(a), joints[j][1] = std::sin(a);
        joints[j][4] = -std::sin(a), joints[j][5] = std::cos(a);
        joints[j][12] = 0.1f * static_cast<float>(j);
        joints[j][13] = -0.05f * static_cast<float>(j);
        core::matrix4 ib;
        ib[12] = d(rng);
        inverseBind.insert(inverseBind.end(), ib.pointer(), ib.pointer() + 16);
    }
    skintest::SWeightTable table;
    table.influences = 3;
    std::vector<float> source; // x y z r g b a
    const int vertices = 12;
    for (int i = 0; i < vertices; ++i) {
        // The count cycles through 1, 2, 3. Vertex 4 has two weights, 0.6 on joint 1 and 0.4 on
        // joint 2, and its third index, joint 0, carries weight zero.
        const int used = 1 + i % 3;
        std::vector<float> w{1.0f, 0.0f, 0.0f};
        if (used == 2)
            w = {0.6f, 0.4f, 0.0f};
        if (used == 3)
            w = {0.5f, 0.3f, 0.2f};
        table.add({static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>((i + 1) % 3),
                   static_cast<std::uint8_t>((i + 2) % 3)},
                  {w[0], w[1], w[2]});
        // Points start 0.1 apart in x, and three bits of the index pick the colour. Vertex 5 has
        // bits 0 and 2 set, giving red 1, green 0.2, blue 1. Neighbours always differ in red, so a
        // point landing in the next one's place is noticed.
        source.insert(source.end(), {-0.6f + 0.1f * static_cast<float>(i), 0.4f * std::sin(float(i)), 0.0f,
                                     (i & 1) ? 1.0f : 0.2f, (i & 2) ? 1.0f : 0.2f, (i & 4) ? 1.0f : 0.2f, 1.0f});
    }
    SSkinData skin;
    skin.JointCount = 3;
    skin.Influences = 3;
    // The skin keeps bare pointers into inverseBind, names and table. These must stay alive and
    // must not grow from here on.
    skin.InverseBindMatrices = inverseBind.data();
    const core::matrix4 bindShape;
    std::memcpy(skin.BindShapeMatrix, bindShape.pointer(), 64);
    for (const std::string& n : names)
        skin.JointNames.push_back(n.c_str());
    skin.Weights = table.bytes.data();
    skin.WeightVertexCount = table.count();
    ASSERT_TRUE(skin.validate());
    SSkinCache cache;
    // The joint table is filled by hand with the matrices above, in place of looking up scene
    // nodes.
    cache.Joints = {&joints[0], &joints[1], &joints[2]};
    // Marking the matrices stale makes the technique compute the palette from the joints when it
    // is prepared.
    cache.Flags = SSkinCache::MatricesStale;

    boost::intrusive_ptr<IBuffer> buffer =
        driver->createBuffer(EBT_VERTEX, EBU_STATIC, static_cast<unsigned>(source.size() * 4), source.data(), false);
    const std::uint32_t mask = (1u << EVA_POSITION) | (1u << EVA_COLOR0);
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    // Both attributes share one interleaved buffer of 7 floats per vertex: position at byte 0,
    // colour at byte 12, and 28 bytes to the next vertex.
    for (auto [a, n, offset] : {std::tuple{EVA_POSITION, 3, 0}, std::tuple{EVA_COLOR0, 4, 12}}) {
        SVertexStream* s = streams->getStream(a);
        s->Buffer = buffer;
        s->Offset = static_cast<std::uint32_t>(offset);
        s->ValueType = EVAVT_FLOAT;
        s->ComponentCount = static_cast<std::uint16_t>(n);
        s->Stride = 28;
    }
    streams->setVertexCount(vertices);
    // Drawing points gives each vertex a mark of its own, so every vertex can be checked
    // separately.
    const CPrimitiveStream points(nullptr, 0, vertices, 0, vertices, static_cast<E_INDEX_TYPE>(255), EPT_POINTS);
    boost::intrusive_ptr<scene::CMeshBuffer> sourceBuffer(new scene::CMeshBuffer(streams, points));

    // The technique is chosen by the shader's capabilities.
    const CMaterialRenderer::STechniqueRecord& record = renderer.getTechnique(material->getTechnique());
    // The availability check wants the passes of the technique the material will be drawn with, so
    // they are copied from the renderer's record.
    STechnique technique;
    technique.PassCount = record.PassCount;
    technique.Passes = record.FirstPass;
    collada::detail::CHardwareMatrixSkinTechnique hardware(skin, cache);
    ASSERT_TRUE(hardware.checkAvailability(technique, skin.JointCount));
    ASSERT_FALSE(hardware.checkAvailability(technique, 9)) << "the palette holds 8 matrices";

    SSkinBuffer entry;
    entry.Material = material;
    // A false result goes together with a usable entry here: the proxy buffer must exist
    // afterwards, and it is the one that is drawn.
    EXPECT_FALSE(hardware.init(entry, sourceBuffer.get(), driver.get(), true));
    ASSERT_TRUE(entry.ProxyBuffer);
    // This fills cache.Matrices and hands the palette to the material, so it has to come before
    // both the draw and the software loop further down.
    hardware.onPrepareBufferForRendering(static_cast<E_PREPARE_BUFFER_STEP>(1), 0, driver.get(), entry,
                                         sourceBuffer.get());

    driver->beginScene();
    driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    driver->setMaterial(material, material->getTechnique());
    // The proxy is drawn and not sourceBuffer, whose streams have just position and colour; the
    // program also reads skin weights and indices.
    EXPECT_TRUE(driver->draw(entry.ProxyBuffer->getVertexStreams(), entry.ProxyBuffer->getPrimitiveStream()));
    driver->endScene();

    // The same vertices through the software loop.
    std::vector<float> skinned(3 * vertices);
    collada::detail::SSkinVertexStreams s;
    s.Position = {reinterpret_cast<const std::uint8_t*>(source.data()), 28};
    s.OutPosition = {reinterpret_cast<std::uint8_t*>(skinned.data()), 12};
    s.Weights = table.bytes.data();
    s.WeightStride = table.stride();
    // Uses the palette the shader technique computed, so a mismatch points at the upload, the
    // added streams or the blending and not at two different palettes.
    collada::detail::skinVertices(cache.Matrices.data(), skin.Influences, vertices, s);

    // These have to equal the size of the surface drawn to, or the lookup hits the wrong pixels.
    const int width = 1024, height = 600;
    for (int i = 0; i < vertices; ++i) {
        // Maps -1..1 to 0..width, so x = 0.25 gives 1.25 * 0.5 * 1024 = 640. Points are 3 pixels
        // wide, which leaves room for a position rounding to the neighbouring pixel.
        const int x = static_cast<int>(std::floor((skinned[3 * i] + 1.0f) * 0.5f * width));
        const int y = static_cast<int>(std::floor((skinned[3 * i + 1] + 1.0f) * 0.5f * height));
        // The low channel value 0.2 is stored as 0.2 * 255 = 51.
        const std::array<int, 3> expected{(i & 1) ? 255 : 51, (i & 2) ? 255 : 51, (i & 4) ? 255 : 51};
        const std::array<int, 3> got = readPixel(x, y);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], expected[k], 2) << "vertex " << i << " at " << x << "," << y;
    }
}

} // namespace
