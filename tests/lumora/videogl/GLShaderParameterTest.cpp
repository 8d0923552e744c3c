// Shader parameter commit: values of a binding range reach the program's uniforms, samplers
// without a texture take the texture manager's placeholder, the driver's own uniforms (camera
// range, time, normalisers) are computed, and derived matrices are computed only when asked for
// after an input changed.
#include "GLDriverTestSupport.h"
#include "lumora/video/shader/ShaderTestSupport.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// One uniform call as the driver made it. Integer values are stored as floats too, so one
// comparison helper serves Uniform1i and Uniform4fv alike; 12345, the largest integer used here,
// is exact in a float.
struct UniformCall {
    std::string name;
    GLint location;
    std::vector<float> values;
};

// The replaced table entries are lambdas without captures, so they can reach the log only through
// a global. Tests index it by call order, which works because LoggingDriver empties it on
// construction.
std::vector<UniformCall> gUniforms;
// The table the logging entries forward to. Building another logging table redirects this pointer
// for all of them, so one LoggingDriver at a time can be in use.
const SGLDispatch* gBase = nullptr;

// Copies count * components values out of v during the call, so the log does not depend on the
// caller's array afterwards. An array of three colours sent with Uniform4fv gives 3 * 4 = 12
// values in one entry.
template <class T>
void logUniform(const char* name, GLint location, GLsizei count, const T* v, unsigned components)
{
    UniformCall call{name, location, {}};
    for (GLsizei i = 0; i < count * static_cast<GLsizei>(components); ++i)
        call.values.push_back(static_cast<float>(v[i]));
    gUniforms.push_back(call);
}

// The recorder's fake table with the uniform calls also logging their values.
SGLDispatch loggingTable(const SGLDispatch& base)
{
    // Only the address is kept, so the base table has to outlive the driver that uses the returned
    // copy.
    gBase = &base;
    // Starting from a full copy leaves the entries that are not replaced below pointing straight
    // at the base functions.
    SGLDispatch t = base;
// The logged name is the field name made into a string, without the "gl" prefix the recorder uses.
// Each entry forwards after logging, so the recorder still sees the call. The last macro argument
// is the number of components per array element.
#define VNTEST_UNIFORM_V(fn, type, n) \
    t.fn = [](GLint l, GLsizei c, const type* v) { \
        logUniform(#fn, l, c, v, n); \
        gBase->fn(l, c, v); \
    };
    VNTEST_UNIFORM_V(Uniform1fv, GLfloat, 1)
    VNTEST_UNIFORM_V(Uniform2fv, GLfloat, 2)
    VNTEST_UNIFORM_V(Uniform3fv, GLfloat, 3)
    VNTEST_UNIFORM_V(Uniform4fv, GLfloat, 4)
    VNTEST_UNIFORM_V(Uniform1iv, GLint, 1)
    VNTEST_UNIFORM_V(Uniform2iv, GLint, 2)
    VNTEST_UNIFORM_V(Uniform3iv, GLint, 3)
    VNTEST_UNIFORM_V(Uniform4iv, GLint, 4)
#undef VNTEST_UNIFORM_V
    t.Uniform1f = [](GLint l, GLfloat v) {
        // A scalar is logged as an array of one element by passing the address of the parameter.
        logUniform("Uniform1f", l, 1, &v, 1);
        gBase->Uniform1f(l, v);
    };
    t.Uniform1i = [](GLint l, GLint v) {
        logUniform("Uniform1i", l, 1, &v, 1);
        gBase->Uniform1i(l, v);
    };
    t.UniformMatrix4fv = [](GLint l, GLsizei c, GLboolean transpose, const GLfloat* v) {
        // Sixteen values are logged for each matrix; the transpose flag is passed on but not
        // logged.
        logUniform("UniformMatrix4fv", l, c, v, 16);
        gBase->UniformMatrix4fv(l, c, transpose, v);
    };
    return t;
}

// The fake driver over a table that logs what these tests look at.
struct LoggingDriver : gltest::FakeDriver {
    // The base constructor has already started the driver when the body runs, so clearing here
    // drops uniforms sent during start-up, and gUniforms[0] is the first call the test itself
    // causes.
    LoggingDriver() : FakeDriver(&loggingTable) { gUniforms.clear(); }
};

// A program whose parameters are all in the vertex stage, location = index in the list.
boost::intrusive_ptr<shadertest::TestProgram> program(std::vector<SShaderParameterDef> defs, unsigned short automatic)
{
    // Overwrites the index 0 that uniform() gives each definition; without this all parameters
    // would share one location.
    for (std::size_t i = 0; i < defs.size(); ++i)
        defs[i].index = static_cast<std::uint32_t>(i);
    boost::intrusive_ptr<shadertest::TestProgram> p(new shadertest::TestProgram(1, "p", nullptr));
    // The tests pass 0 as the last argument when values come from bindings or there are no
    // parameters, and the length of the list, 7, when the automatic commit is to compute them.
    p->setParameters(ESS_VERTEX, std::move(defs), automatic);
    return p;
}

// The definitions all carry the same name "u", so a test tells them apart by location, which
// program() assigns from the position in the list.
SShaderParameterDef uniform(E_SHADER_PARAMETER_TYPE type, E_SHADER_PARAMETER_VALUE_TYPE valueType,
                            unsigned short arraySize = 1)
{
    return SShaderParameterDef("u", type, valueType, arraySize, 0, 0xFF);
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    // A size mismatch returns from this helper before the loop could read past the shorter vector.
    // It does not end the calling test, which goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

core::CMatrix4<float> translation(float x, float y, float z)
{
    // Elements 12 to 14 hold the translation. Since they are written directly, the mark that calls
    // the matrix an identity is cleared by hand once it no longer holds.
    core::CMatrix4<float> m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m.setDefinitelyIdentityMatrix(false);
    return m;
}


// Irradiance is looked up at the centre of the drawn node's world box, whatever part of it is
// drawn; only drawing outside the scene uses the drawn geometry.
TEST(GLShaderParameters, IrradianceLookupIsAtTheDrawnNodesBoxCentre)
{
    // Replaces only the transformed box. Its centre is ((-1 + 5) / 2, (0 + 4) / 2, (2 + 6) / 2) =
    // (2, 2, 4), away from the drawn vertices in Z, so the two sources of the position cannot be
    // confused.
    struct BoxNode : scene::CEmptySceneNode {
        core::aabbox3df Box{-1, 0, 2, 5, 4, 6};
        const core::aabbox3df& getTransformedBoundingBox() const override { return Box; }
    };
    boost::intrusive_ptr<BoxNode> node(new BoxNode);
    const float positions[6] = {1, 1, 1, 3, 1, 1};
    auto streams = CVertexStreams::allocate(0u);
    SVertexStream& p = *streams->getStreamsBegin();
    std::vector<unsigned char> bytes(sizeof positions);
    std::memcpy(bytes.data(), positions, sizeof positions);
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    p.Buffer = f.driver->createBuffer(EBT_VERTEX, EBU_NONE, sizeof positions, bytes.data(), false);
    p.ValueType = EVAVT_FLOAT;
    p.ComponentCount = 3;
    // Three floats of four bytes, tightly packed; with two vertices this covers the 24 bytes of
    // the buffer exactly.
    p.Stride = 12;
    streams->setVertexCount(2);
    const core::matrix4 world = translation(0, 1, 0);
    struct Case {
        const char* what;
        const scene::ISceneNode* node;
        core::vector3d<float> expected;
    };
    // With a node the box is already in world space, so the world matrix must not be added: Y
    // stays 2 and does not become 3. Without one, the vertex centre (2, 1, 1) is moved up by the
    // world matrix to (2, 2, 1).
    for (const Case& c : {Case{"node", node.get(), {2, 2, 4}}, Case{"no node", nullptr, {2, 2, 1}}}) {
        const core::vector3d<float> at = COpenGLES2Driver::irradianceLookupPosition(c.node, streams.get(), world);
        EXPECT_NEAR(at.X, c.expected.X, 1e-6f) << c.what;
        EXPECT_NEAR(at.Y, c.expected.Y, 1e-6f) << c.what;
        EXPECT_NEAR(at.Z, c.expected.Z, 1e-6f) << c.what;
    }
}

} // namespace

TEST(GLShaderParameters, DerivedMatricesAreComputedOnlyAfterAnInputChanged)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    d.setTransform(ETS_WORLD, translation(1, 2, 3));
    d.setTransform(ETS_VIEW, translation(0, 0, -10));
    // A matrix's bit in the dirty mask is its distance from ESPT_MODEL_VIEW_MATRIX in the
    // enumeration, which is why the model-view matrix itself has bit 0.
    const std::uint32_t mvp = 1u << (ESPT_MODEL_VIEW_PROJECTION_MATRIX - ESPT_MODEL_VIEW_MATRIX);
    const std::uint32_t mv = 1u << 0;
    const std::uint32_t vp = 1u << (ESPT_VIEW_PROJECTION_MATRIX - ESPT_MODEL_VIEW_MATRIX);
    // Setting a transform only marks the matrices that depend on it; the product is formed when
    // getMatrixForShader asks for it.
    EXPECT_NE(d.getDerivedMatrixDirtyMask() & mvp, 0u);

    const core::CMatrix4<float> first = d.getMatrixForShader(ESPT_MODEL_VIEW_PROJECTION_MATRIX);
    // Multiplied in the same grouping as the path through the model-view matrix, so that rounding
    // does not differ. The shader transforms are used because they can differ from the ones that
    // were set while a render target is bound.
    const core::CMatrix4<float> expected =
        d.getShaderTransform(ETS_PROJECTION) * (d.getShaderTransform(ETS_VIEW) * d.getShaderTransform(ETS_WORLD));
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(first[i], expected[i]) << i;
    // Its input, the model-view matrix, was computed on the way; asking again computes nothing.
    EXPECT_EQ(d.getDerivedMatrixDirtyMask() & (mvp | mv), 0u);
    // Computing this one now clears its bit, so that the checks below can tell whether a later
    // setter marked it again.
    d.getMatrixForShader(ESPT_VIEW_PROJECTION_MATRIX);
    EXPECT_EQ(d.getDerivedMatrixDirtyMask() & vp, 0u);

    // A new world transform leaves the view-projection matrix as it is.
    d.setTransform(ETS_WORLD, translation(5, 0, 0));
    EXPECT_NE(d.getDerivedMatrixDirtyMask() & mvp, 0u);
    EXPECT_EQ(d.getDerivedMatrixDirtyMask() & vp, 0u);
    // The view moves only along Z, so X of the model-view matrix is the world's 5. The inverse
    // moves back by -5, and the transpose carries element 12 to element 3.
    EXPECT_FLOAT_EQ(d.getMatrixForShader(ESPT_MODEL_VIEW_MATRIX)[12], 5.0f);
    EXPECT_FLOAT_EQ(d.getMatrixForShader(ESPT_MODEL_MATRIX_INVERSE)[12], -5.0f);
    EXPECT_FLOAT_EQ(d.getMatrixForShader(ESPT_MODEL_MATRIX_TRANSPOSE)[3], 5.0f);
    // A new projection marks the view-projection matrix again.
    d.setTransform(ETS_PROJECTION, core::CMatrix4<float>());
    EXPECT_NE(d.getDerivedMatrixDirtyMask() & vp, 0u);
}

// When the world matrix cannot be inverted, asking for the inverse returns the last one that could
// be computed, not an identity or zeros.
TEST(GLShaderParameters, AMatrixWithoutInverseKeepsWhatItHeld)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    d.setTransform(ETS_WORLD, translation(2, 0, 0));
    // This read is needed: the inverse is computed on demand, so without it the value -2 would
    // never be stored and there would be nothing to keep.
    EXPECT_FLOAT_EQ(d.getMatrixForShader(ESPT_MODEL_MATRIX_INVERSE)[12], -2.0f);
    core::CMatrix4<float> singular;
    // A zero in the first diagonal element of an otherwise unit matrix makes the determinant zero.
    singular[0] = 0.0f;
    singular.setDefinitelyIdentityMatrix(false);
    d.setTransform(ETS_WORLD, singular);
    EXPECT_FLOAT_EQ(d.getMatrixForShader(ESPT_MODEL_MATRIX_INVERSE)[12], -2.0f);
}

TEST(GLShaderParameters, GlobalValuesReachTheirUniforms)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    CGlobalMaterialParameterManager globals(&d);
    const unsigned short colours = globals.addParameter("Colours", ESPT_CONSTANT, ESPVT_COLOR, 3, 0xFF);
    const unsigned short vec = globals.addParameter("Vector", ESPT_CONSTANT, ESPVT_FLOAT3, 1, 0xFF);
    const unsigned short count = globals.addParameter("Count", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    // 0xFFFF is the value that addParameter must not return for a usable parameter.
    ASSERT_NE(colours, 0xFFFF);
    ASSERT_TRUE(globals.setParameter(colours, 0, SColor(255, 255, 0, 0)));
    ASSERT_TRUE(globals.setParameter(colours, 1, SColor(0, 0, 255, 0)));
    // SColor takes alpha first, while the uniform gets red, green, blue, alpha in 0 to 1. Alpha 51
    // therefore arrives last, as 51 / 255 = 0.2.
    ASSERT_TRUE(globals.setParameter(colours, 2, SColor(51, 0, 0, 255)));
    ASSERT_TRUE(globals.setParameter(vec, 0, core::vector3df(1.5f, -2.0f, 4.0f)));
    ASSERT_TRUE(globals.setParameter(count, 0, 0.25f));

    // The shader's colour array is longer than the value: only the three values are read.
    auto shader = program({uniform(ESPT_CONSTANT, ESPVT_COLOR, 5), uniform(ESPT_CONSTANT, ESPVT_FLOAT3),
                           uniform(ESPT_CONSTANT, ESPVT_NONE), uniform(ESPT_CONSTANT, ESPVT_FLOAT)},
                          0);
    // Each binding pairs a position in the shader's parameter list with a global parameter's
    // index. The third one names a valid global, so it is the shader side alone that suppresses
    // its upload.
    const SShaderParameterBinding bindings[] = {{0, colours}, {1, vec}, {2, vec}, {3, count}};
    // The binding range excludes its end. The last argument is the first texture unit to use and
    // the result is the next free one; without samplers it stays 0.
    EXPECT_EQ(d.commitCurrentMaterialParametersAux(shader.get(), globals, bindings, bindings + 4, 0), 0);
    ASSERT_EQ(gUniforms.size(), 3u);
    EXPECT_EQ(gUniforms[0].name, "Uniform4fv");
    expectNear(gUniforms[0].values, {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0.2f});
    EXPECT_EQ(gUniforms[1].name, "Uniform3fv");
    EXPECT_EQ(gUniforms[1].location, 1);
    expectNear(gUniforms[1].values, {1.5f, -2.0f, 4.0f});
    // The parameter the program does not use (value type none) loads nothing.
    EXPECT_EQ(gUniforms[2].name, "Uniform1fv");
    // The location comes from the definition, not from the number of calls: this is the third
    // upload but goes to location 3.
    EXPECT_EQ(gUniforms[2].location, 3);
    expectNear(gUniforms[2].values, {0.25f});
}

TEST(GLShaderParameters, ASamplerWithoutTextureBindsThePlaceholder)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    ASSERT_NE(d.getTextureManager(), nullptr);
    CGlobalMaterialParameterManager globals(&d);
    // No value is set for this parameter, so the commit finds no texture in it.
    const unsigned short texture = globals.addParameter("Tex", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0xFF);
    auto shader = program({uniform(ESPT_TEXTURE, ESPVT_SAMPLER2D), uniform(ESPT_TEXTURE_SIZE, ESPVT_SAMPLER2D),
                           uniform(ESPT_TEXTURE_SIZE_PLUS_INV, ESPVT_SAMPLER2D)},
                          0);
    const SShaderParameterBinding bindings[] = {{0, texture}, {1, texture}, {2, texture}};
    // Counting starts at unit 2. Only the sampler takes a unit, so the result is 3 although three
    // parameters read the texture.
    EXPECT_EQ(d.commitCurrentMaterialParametersAux(shader.get(), globals, bindings, bindings + 3, 2), 3);
    ITexture* placeholder = d.getTextureManager()->getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(d.getCachedTexture(ETT_2D, 2), placeholder);
    ASSERT_EQ(gUniforms.size(), 3u);
    EXPECT_EQ(gUniforms[0].name, "Uniform1i");
    // A sampler uniform holds the number of its texture unit, not a texture name, hence 2.
    expectNear(gUniforms[0].values, {2});
    // Values derived from a 2D texture carry two sizes.
    const float w = static_cast<float>(placeholder->getWidth());
    const float h = static_cast<float>(placeholder->getHeight());
    EXPECT_EQ(gUniforms[1].name, "Uniform2fv");
    expectNear(gUniforms[1].values, {w, h});
    EXPECT_EQ(gUniforms[2].name, "Uniform4fv");
    // The inverses follow the sizes in the same vector: width, height, 1 / width, 1 / height.
    expectNear(gUniforms[2].values, {w, h, 1 / w, 1 / h});
}

TEST(GLShaderParameters, DriverUniformsAreComputed)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    core::CMatrix4<float> projection;
    // Elements 10 and 14 describe a near plane of 1 and a far plane of 100: -(100 + 1) / 99 =
    // -1.0202 and -2 * 100 / 99 = -2.0202. The driver has to recover the range from them, and the
    // four decimals are the reason for the wide tolerance below.
    projection[10] = -1.0202f;
    projection[14] = -2.0202f;
    projection[15] = 0.0f;
    projection[11] = -1.0f;
    projection.setDefinitelyIdentityMatrix(false);
    d.setTransform(ETS_PROJECTION, projection);
    // The timer is in milliseconds: the integer uniform gets 12345 as it is, the float one gets
    // seconds, 12.345.
    os::Timer::setTime(12345);

    auto streams = CVertexStreams::allocate(4, (1u << EVA_POSITION) | (1u << EVA_COLOR0) | (1u << EVA_NORMAL));
    SVertexStream* colour = streams->getStream(EVA_COLOR0);
    // getStream answers with the end of the streams when there is none of that kind, so this is
    // the check for absence.
    ASSERT_NE(colour, streams->getStreamsEnd());
    colour->Buffer = d.createBuffer(EBT_VERTEX, EBU_STATIC, 16, nullptr, false);
    colour->ValueType = EVAVT_UBYTE;
    // The normal stream has no buffer: it counts as missing.
    streams->getStream(EVA_NORMAL)->Buffer.reset();

    auto shader = program({uniform(ESPT_CAMERA_NEAR_AND_FAR, ESPVT_FLOAT2), uniform(ESPT_CAMERA_NEAR_AND_FAR, ESPVT_INT2),
                           uniform(ESPT_TIME, ESPVT_INT), uniform(ESPT_TIME, ESPVT_FLOAT),
                           uniform(ESPT_COLOR0_NORMALIZER, ESPVT_FLOAT), uniform(ESPT_NORMAL_NORMALIZER, ESPVT_FLOAT),
                           uniform(ESPT_CONSTANT, ESPVT_FLOAT)},
                          7);
    // The constant at the end of the list is no automatic value and is passed over, so seven
    // parameters give six uniforms.
    d.commitCurrentMaterialAutomaticParameters(shader.get(), streams.get(), nullptr);
    ASSERT_EQ(gUniforms.size(), 6u);
    EXPECT_EQ(gUniforms[0].name, "Uniform2fv");
    expectNear(gUniforms[0].values, {1.0f, 100.0f}, 0.05f);
    EXPECT_EQ(gUniforms[1].name, "Uniform2iv");
    // The tolerance accepts a recovered far plane that was either cut off or rounded to an
    // integer.
    expectNear(gUniforms[1].values, {1.0f, 99.0f}, 1.01f);
    EXPECT_EQ(gUniforms[2].name, "Uniform1i");
    expectNear(gUniforms[2].values, {12345});
    EXPECT_EQ(gUniforms[3].name, "Uniform1f");
    expectNear(gUniforms[3].values, {12.345f});
    // Unsigned bytes are scaled by 1 / 255 to reach 0 to 1; a missing stream gets the neutral
    // factor 1.
    expectNear(gUniforms[4].values, {1.0f / 255.0f});
    expectNear(gUniforms[5].values, {1.0f});
}

TEST(GLShaderParameters, AProgramIsMadeCurrentOnlyWhenItChanges)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    auto shader = program({}, 0);
    d.commitShader(shader.get());
    d.commitShader(shader.get());
    // The second commit of the same shader adds no call. Committing null afterwards counts as a
    // change and makes the second one.
    EXPECT_EQ(f.recorder.Count("glUseProgram"), 1);
    EXPECT_EQ(d.getCurrentShader(), shader.get());
    d.commitShader(nullptr);
    EXPECT_EQ(f.recorder.Count("glUseProgram"), 2);
}

TEST(GLShaderParameters, RestoringTheStateSendsTheCurrentProgramAgain)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    auto shader = program({}, 0);
    d.restoreShadowState();
    // With no current shader there is nothing to send again.
    EXPECT_EQ(f.recorder.Count("glUseProgram"), 0);
    d.commitShader(shader.get());
    // Drops the call made by commitShader, so that the count below belongs to the restore alone.
    f.recorder.Clear();
    d.restoreShadowState();
    EXPECT_EQ(f.recorder.Count("glUseProgram"), 1);
    // No array is enabled: every location up to the limit is switched off.
    EXPECT_EQ(f.recorder.Count("glDisableVertexAttribArray"), d.getMaxVertexAttributes());
    // A program that goes stops being current.
    d.onShaderDestroyed(shader.get());
    EXPECT_EQ(d.getCurrentShader(), nullptr);
}

TEST(GLShaderParameters, IrradianceIsLookedUpOncePerPassAtTheDrawnGeometry)
{
    LoggingDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    irradiance::CIrradianceManager& manager = *d.getIrradianceManager();
    // Element e of the sample at (x, y, z) is e + 2x + 3y + 5z.
    auto volume = std::make_unique<irradiance::CIrradianceVolume>(core::aabbox3d<float>(0, 0, 0, 4, 4, 4), 1.0f, 1.0f);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                irradiance::CIrradiancePoint p;
                // At the expected position (2, 2, 1) element e is e + 4 + 6 + 5 = e + 15. Ignoring
                // the world transform would look up (2, 1, 1) and give e + 12, so a wrong position
                // shows in the values.
                for (int e = 0; e < 27; ++e)
                    p.Values[e] = static_cast<float>(e + 2 * x + 3 * y + 5 * z);
                volume->setPoint(x, y, z, p);
            }
    // Taken before ownership moves to the manager. Moving the unique_ptr leaves the volume at its
    // address, so the test can still change samples through this pointer.
    irradiance::CIrradianceVolume* v = volume.get();
    manager.addVolume(std::move(volume));

    // Two vertices around (2, 1, 1), drawn one up: the lookup is at (2, 2, 1).
    const float positions[6] = {1, 1, 1, 3, 1, 1};
    auto streams = CVertexStreams::allocate(0u);
    SVertexStream& p = *streams->getStreamsBegin();
    p.Buffer = d.createBuffer(EBT_VERTEX, EBU_NONE, sizeof positions, const_cast<float*>(positions), false);
    p.ValueType = EVAVT_FLOAT;
    p.ComponentCount = 3;
    p.Stride = 12;
    streams->setVertexCount(2);
    d.setTransform(ETS_WORLD, translation(0, 1, 0));
    auto shader = program({uniform(ESPT_IRRADIANCE_CAR, ESPVT_FLOAT4), uniform(ESPT_IRRADIANCE_CAG, ESPVT_FLOAT4),
                           uniform(ESPT_IRRADIANCE_CAB, ESPVT_FLOAT4), uniform(ESPT_IRRADIANCE_CBR, ESPVT_FLOAT4),
                           uniform(ESPT_IRRADIANCE_CBG, ESPVT_FLOAT4), uniform(ESPT_IRRADIANCE_CBB, ESPVT_FLOAT4),
                           uniform(ESPT_IRRADIANCE_CC, ESPVT_FLOAT3)},
                          7);
    // Flattens the constants in the order in which the shader lists its parameters: six vectors of
    // four components, then cC with three.
    auto expected = [](const irradiance::SIrradianceParameters& c) {
        std::vector<std::vector<float>> out;
        for (const core::vector4d<float>* x : {&c.cAr, &c.cAg, &c.cAb, &c.cBr, &c.cBg, &c.cBb})
            out.push_back({x->X, x->Y, x->Z, x->W});
        out.push_back({c.cC.X, c.cC.Y, c.cC.Z});
        return out;
    };
    // Clears the log at the end so that each commit is checked from index 0. A wrong count returns
    // from the lambda before that, leaving the old entries for the next check.
    auto check = [&](const std::vector<std::vector<float>>& want) {
        ASSERT_EQ(gUniforms.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(gUniforms[i].name, i < 6 ? "Uniform4fv" : "Uniform3fv") << i;
            expectNear(gUniforms[i].values, want[i], 1e-4f);
        }
        gUniforms.clear();
    };
    // Computed before the samples are overwritten, since the second check needs the old values
    // too.
    const std::vector<std::vector<float>> atCentre = expected(manager.getParameters(core::vector3d<float>(2, 2, 1)));
    d.commitCurrentMaterialAutomaticParameters(shader.get(), streams.get(), nullptr);
    check(atCentre);

    // Within the pass the constants are not looked up again, whatever changed.
    irradiance::CIrradiancePoint dark;
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                v->setPoint(x, y, z, dark);
    // The samples are different now, yet the old constants are expected, which shows that they
    // come from the cache and not from the volume.
    d.commitCurrentMaterialAutomaticParameters(shader.get(), streams.get(), nullptr);
    check(atCentre);
    // Ends the reuse: the next commit looks the constants up again. All samples are equal by now,
    // so the result does not depend on the position.
    d.releaseIrradianceCache();
    d.commitCurrentMaterialAutomaticParameters(shader.get(), streams.get(), nullptr);
    check(expected(irradiance::CIrradianceManager::toParameters(dark)));
}
