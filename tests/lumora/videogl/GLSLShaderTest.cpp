// GLSL programs on a real implementation (Mesa on a surfaceless pbuffer): compiling and
// linking, the definitions introspection makes, compile and link failures, parameter ids kept
// across links, the language-version check, and the OpenGL ES 2.0 driver's shader manager
// (preamble, code names, deferred requests, files).
#include "support/GLRecorder.h"
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/io/CAttributes.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderHandler.h"
#include "lumora/video/gles2/CGLSLShaderManager.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/shader/ShaderParameterNames.h"
#include "lumora/video/VideoTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Checks how GLSL sources become codes, linked programs and filed shaders, comparing the engine's
// answers with direct OpenGL queries, captured log lines and recorded calls. The fixture holds the
// context, a file system over a test folder and a device; MakeDriver adds the driver and its
// shader manager, over the system's OpenGL table or a test's own. Tests then build codes directly
// with Code and Program, or write source files and go through the manager, which adds a preamble
// and a cache. Tables with canned answers read namespace-level strings, set before the call that
// asks for them.
const char* const kVertex = R"(attribute vec4 position;
attribute vec3 normal;
attribute vec2 a_oddity;
uniform mat4 WorldViewProjection;
uniform vec4 lights[4];
uniform float x[1];
uniform float myFactor;
struct SLight { vec4 Position; };
uniform SLight Light2;
uniform SLight Light1;
varying vec4 v;
void main()
{
    v = lights[0] + lights[3] + vec4(normal, x[0] + myFactor) + vec4(a_oddity, 0.0, 0.0) + Light2.Position +
        Light1.Position;
    gl_Position = WorldViewProjection * position;
}
)";

// The output is multiplied by v, so everything the vertex source adds into v reaches the colour. A
// linker may drop uniforms that affect nothing, and the uniform count in the first test relies on
// none being dropped.
const char* const kFragment = R"(precision mediump float;
uniform sampler2D mySurface;
varying vec4 v;
void main()
{
    gl_FragColor = texture2D(mySurface, v.xy) * v;
}
)";

// Each uniform is part of the sum for gl_Position, so all three stay active after linking and a
// program made from this source has exactly three parameters.
const char* const kPlainVertex = R"(attribute vec4 position;
uniform vec4 a;
uniform vec4 b;
uniform vec4 c;
void main() { gl_Position = position + a + b + c; }
)";

// b is gone, d is new.
const char* const kChangedVertex = R"(attribute vec4 position;
uniform vec4 a;
uniform vec4 c;
uniform vec4 d;
void main() { gl_Position = position + a + c + d; }
)";

// Has no uniforms and reads no varying, so the parameters of a program that uses it come from the
// vertex source alone.
const char* const kPlainFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
// The syntax is in order and only the identifier is undeclared, so the failure comes from the
// compiler's check of names, with a message to log.
const char* const kBrokenFragment = "precision mediump float;\nvoid main() { gl_FragColor = undeclared_thing; }\n";
const char* const kBrokenVertex = "void main() { gl_Position = nothing_here; }\n";

class GLFileDevice : public IDevice {
public:
    explicit GLFileDevice(io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }

    // Static, so that the driver creation test can make a plain IDevice of the same window size
    // without a file system.
    static SCreationParameters Parameters()
    {
        SCreationParameters p;
        p.windowWidth = 1024;
        p.windowHeight = 600;
        return p;
    }
};

// A file that claims more bytes than it holds.
class ShortFile : public io::CMemoryReadFile {
public:
    // The text is a string literal, so nobody may free or write it in spite of the const_cast. The
    // first flag is therefore false here, while TextFile, which hands over a new[] copy, passes
    // true.
    ShortFile(const char* text, const char* name)
        : CMemoryReadFile(const_cast<char*>(text), static_cast<long>(std::strlen(text)), name, false, false)
    {
    }
    // A reader that asks for getSize() bytes gets 10 fewer than it asked for, which is how the
    // short read in failing_requests_give_null_and_file_nothing comes about.
    long getSize() const override { return CMemoryReadFile::getSize() + 10; }
};

// Copies exactly text.size() bytes without a terminator, so embedded null bytes survive and an
// empty text gives a file of length 0. The copy is not deleted here: it is handed over to the
// file.
boost::intrusive_ptr<io::IReadFile> TextFile(const std::string& text, const char* name)
{
    char* copy = new char[text.size()];
    std::memcpy(copy, text.data(), text.size());
    return boost::intrusive_ptr<io::IReadFile>(
        new io::CMemoryReadFile(copy, static_cast<long>(text.size()), name, true, false));
}

class GLSL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the skip because TearDown runs for a skipped test too and calls
        // lumora::exit(); the two calls stay paired either way. In that case the driver is still
        // null and resetting it does nothing.
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        fs = new io::CVnfFileSystem(data.Fs());
        device = new GLFileDevice(fs.get());
    }
    void TearDown() override
    {
        // The driver goes before lumora::exit(), and while the context is still there, since the
        // fixture's members are destroyed only after TearDown.
        driver.reset();
        lumora::exit();
    }

    // The driver over the system table, or over a test's table.
    bool MakeDriver(const SGLDispatch* table = nullptr)
    {
        // Has to run before Code, Program or any use of manager, since all of them need the
        // driver. A supplied table must outlive the driver, which keeps calling through it.
        driver = createOpenGLES2Driver(device.get(), table);
        // Borrowed from the driver: the pointer is dead as soon as the driver goes. The cast is
        // unchecked here; driver_creation_needs_glsl_es_1_00 checks the manager's real type with a
        // dynamic_cast.
        manager = driver ? static_cast<CGLSLShaderManager*>(driver->getShaderManager()) : nullptr;
        return manager != nullptr;
    }

    // Makes a code outside the manager, so without preamble or cache. With compile left at true
    // the code has already been compiled, or has failed, when this returns.
    boost::intrusive_ptr<CGLSLShaderCode> Code(const char* name, const char* source, E_SHADER_TYPE type,
                                               bool compile = true)
    {
        // The list of source pieces ends with a null pointer instead of carrying a count.
        const char* sources[] = {source, nullptr};
        return boost::intrusive_ptr<CGLSLShaderCode>(
            new CGLSLShaderCode(name, sources, type, driver.get(), false, compile));
    }

    // Builds and links in one go, so callers can ask isLinked() straight away. The program is not
    // filed with the manager, so its id of 1 clashes with nothing. C++ does not fix which of the
    // two Code calls runs first; a test that cares about the order of compiling has to make the
    // codes in separate statements.
    boost::intrusive_ptr<CGLSLShader> Program(const char* vertex, const char* fragment, const char* name = "p")
    {
        return boost::intrusive_ptr<CGLSLShader>(new CGLSLShader(1, name, Code("v", vertex, EST_GLSL_ES_VERTEX),
                                                                 Code("f", fragment, EST_GLSL_ES_FRAGMENT),
                                                                 driver.get(), true));
    }

    // Reads back what OpenGL was really given, preamble included. The queried length counts the
    // terminator and the returned one does not: a source of 5 characters gives length 6 and got 5,
    // and the resize drops the spare byte. With no source, got stays 0 and the result is empty.
    std::string Source(const CGLSLShaderCode& code)
    {
        GLint length = 0;
        driver->gl().GetShaderiv(code.getShaderObject(), GL_SHADER_SOURCE_LENGTH, &length);
        std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        GLsizei got = 0;
        driver->gl().GetShaderSource(code.getShaderObject(), length, &got, text.data());
        text.resize(static_cast<std::size_t>(got));
        return text;
    }

    // Looks only in the vertex list, because the uniforms of both stages are kept there. Entries
    // with a null name are skipped: a relink leaves such an entry where a uniform has gone. The
    // result points into the shader's own table and lasts no longer than that.
    static const SShaderParameterDef* Find(const IShader& shader, const char* name)
    {
        for (std::uint16_t i = 0; i < shader.getParameterCount(ESS_VERTEX); ++i) {
            const SShaderParameterDef* d = shader.getParameterDef(ESS_VERTEX, i);
            if (!d->name.isNull() && std::strcmp(d->name.c_str(), name) == 0)
                return d;
        }
        return nullptr;
    }

    // The position in the table is the parameter's id, so this is what must not change across
    // links. It is the distance from the start of the table, which works because getParameterDef
    // points into the array that getParameterDefs returns.
    static int IndexOf(const IShader& shader, const char* name)
    {
        const SShaderParameterDef* d = Find(shader, name);
        return d != nullptr ? static_cast<int>(d - shader.getParameterDefs(ESS_VERTEX)) : -1;
    }

    // Before the context: deletions the driver queued run when the context goes, through the
    // recorder's table.
    std::unique_ptr<vntest::GLRecorder> recorder;
    vntest::GLTestContext context;
    iotest::DataFolder data;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<GLFileDevice> device;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    CGLSLShaderManager* manager = nullptr;
};

// Compares the tables made by introspection with what OpenGL itself reports for the same program
// object. Locations are chosen by the implementation, so they are queried and never written down
// as numbers.
TEST_F(GLSL, program_links_and_its_attributes_and_uniforms_get_engine_types)
{
    ASSERT_TRUE(MakeDriver());
    // The names the test relies on are unknown to the engine's tables.
    ASSERT_EQ(guessShaderVertexAttribute("a_oddity"), EVA_NONE);
    ASSERT_EQ(guessShaderParameterType("mySurface", false), ESPT_NONE);
    ASSERT_EQ(guessShaderParameterType("myFactor", false), ESPT_NONE);

    boost::intrusive_ptr<CGLSLShader> p = Program(kVertex, kFragment);
    ASSERT_TRUE(p->isValid());
    ASSERT_TRUE(p->isLinked());
    ASSERT_NE(p->getProgramObject(), 0u);
    const GLuint program = p->getProgramObject();

    // Attributes: recognised ones with value type, components and location; the unknown one empty.
    EXPECT_EQ(p->getVertexAttributeCount(), 3);
    // Only recognised attributes set a bit, so a_oddity counts among the three definitions but not
    // in the mask.
    EXPECT_EQ(p->getVertexAttributeMask(), (1u << EVA_POSITION) | (1u << EVA_NORMAL));
    int empty = 0;
    for (std::uint8_t i = 0; i < p->getVertexAttributeCount(); ++i) {
        const SShaderVertexAttributeDef& a = p->getVertexAttributeDefs()[i];
        // The unknown attribute keeps its slot in the table, with an empty name. OpenGL does not
        // promise the order in which it lists attributes, so the loop counts empty slots instead
        // of expecting one at a fixed place.
        if (a.attribute == EVA_NONE) {
            EXPECT_TRUE(a.name.isNull());
            ++empty;
            continue;
        }
        EXPECT_EQ(a.valueType, EVAVT_FLOAT) << a.name.c_str();
        // For attributes arraySize holds the number of components: 4 for the vec4 position, 3 for
        // the vec3 normal.
        EXPECT_EQ(a.arraySize, a.attribute == EVA_POSITION ? 4 : 3) << a.name.c_str();
        EXPECT_EQ(static_cast<GLint>(a.index), glGetAttribLocation(program, a.name.c_str())) << a.name.c_str();
    }
    EXPECT_EQ(empty, 1);

    // Uniforms.
    struct Case {
        const char* name;
        unsigned valueType;
        unsigned arraySize;
    };
    // An array with more than one element is filed under its bare name: lights[4] becomes "lights"
    // with size 4. The one-element array keeps its subscript, so x[1] becomes "x[0]" with size 1.
    // Members of a struct are uniforms of their own, named with the dot.
    const Case cases[] = {
        {"WorldViewProjection", ESPVT_FLOAT4X4, 1}, {"lights", ESPVT_FLOAT4, 4}, {"x[0]", ESPVT_FLOAT, 1},
        {"myFactor", ESPVT_FLOAT, 1},           {"mySurface", ESPVT_SAMPLER2D, 1},
        {"Light2.Position", ESPVT_FLOAT4, 1},   {"Light1.Position", ESPVT_FLOAT4, 1},
    };
    EXPECT_EQ(p->getParameterCount(ESS_VERTEX), std::size(cases));
    // A linked program has a single list of uniforms, and it is filed under the vertex stage. Even
    // mySurface, which only the fragment source declares, is found there.
    EXPECT_EQ(p->getParameterCount(ESS_FRAGMENT), 0);
    for (const Case& c : cases) {
        const SShaderParameterDef* d = Find(*p, c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->valueType, c.valueType) << c.name;
        EXPECT_EQ(d->arraySize, c.arraySize) << c.name;
        EXPECT_EQ(static_cast<GLint>(d->index), glGetUniformLocation(program, c.name)) << c.name;
    }
    EXPECT_EQ(Find(*p, "lights[0]"), nullptr);
    // The name tables know neither mySurface nor myFactor, so the type has to come from the GLSL
    // type: a sampler becomes a texture and a plain float a constant.
    EXPECT_EQ(Find(*p, "mySurface")->type, ESPT_TEXTURE);
    EXPECT_EQ(Find(*p, "myFactor")->type, ESPT_CONSTANT);
    EXPECT_EQ(Find(*p, "WorldViewProjection")->type, ESPT_MODEL_VIEW_PROJECTION_MATRIX);
    EXPECT_EQ(Find(*p, "Light2.Position")->type, ESPT_LIGHT_POSITION);
    EXPECT_EQ(Find(*p, "Light2.Position")->subID, 2);
    EXPECT_EQ(Find(*p, "Light1.Position")->subID, 1);
    // Light2 is declared before Light1, so taking the first light that turns up in the source
    // would give 2 here instead of the smallest index.
    EXPECT_EQ(p->getLowestLightIndex(), 1);
    // The automatic parameters lead the table.
    const std::uint16_t automatic = p->getAutomaticParameterCount(ESS_VERTEX);
    for (std::uint16_t i = 0; i < p->getParameterCount(ESS_VERTEX); ++i) {
        const unsigned type = p->getParameterDefs(ESS_VERTEX)[i].type;
        // Tests both directions at once: an entry before the automatic count must have a type from
        // 67 to 127, and an entry after it must not. One automatic entry behind an ordinary one
        // would fail at its own index.
        EXPECT_EQ(i < automatic, type >= 67 && type <= 127) << i;
    }
    // Keeps the loop above from passing with nothing automatic at all; WorldViewProjection is
    // there to provide at least one.
    EXPECT_GE(automatic, 1);
}

TEST_F(GLSL, program_without_light_uniforms_keeps_no_lowest_light_and_without_uniforms_links)
{
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<CGLSLShader> p = Program(kPlainVertex, kPlainFragment);
    ASSERT_TRUE(p->isLinked());
    // 255 stands for no light uniform at all, so it must not be used as a light index.
    EXPECT_EQ(p->getLowestLightIndex(), 255);
    EXPECT_EQ(p->getParameterCount(ESS_VERTEX), 3);

    // No uniform at all: OpenGL reports no uniform name length, which is no failure.
    boost::intrusive_ptr<CGLSLShader> bare =
        Program("attribute vec4 position;\nvoid main() { gl_Position = position; }\n", kPlainFragment);
    EXPECT_TRUE(bare->isLinked());
    EXPECT_EQ(bare->getParameterCount(ESS_VERTEX), 0);
    // With no parameters the table pointer is null, so callers have to look at the count before
    // they index.
    EXPECT_EQ(bare->getParameterDefs(ESS_VERTEX), nullptr);
    EXPECT_EQ(bare->getVertexAttributeMask(), 1u << EVA_POSITION);
}

TEST_F(GLSL, compile_error_is_logged_with_its_text_and_the_program_fails)
{
    ASSERT_TRUE(MakeDriver());
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* stage;
        const char* codeName;
    };
    const Case cases[] = {
        {kPlainVertex, kBrokenFragment, "fragment", "f"},
        {kBrokenVertex, kPlainFragment, "vertex", "v"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from the previous case cannot satisfy this
        // one.
        videotest::LogLines log;
        boost::intrusive_ptr<CGLSLShaderCode> vertex = Code("v", c.vertex, EST_GLSL_ES_VERTEX);
        boost::intrusive_ptr<CGLSLShaderCode> fragment = Code("f", c.fragment, EST_GLSL_ES_FRAGMENT);
        // The message must start with this head and be longer than it, which shows that the
        // compiler's own text follows. What that text says depends on the implementation and is
        // left open.
        const std::string head = std::string("compiling GLSL ") + c.stage + " shader \"" + c.codeName + "\": failed:\n";
        bool found = false;
        for (const videotest::LogLine& l : log.lines())
            if (l.level == ELL_ERROR && l.text.compare(0, head.size(), head) == 0 && l.text.size() > head.size())
                found = true;
        EXPECT_TRUE(found) << c.stage;

        // A failed code compiles again and hands out the compiler's text.
        boost::intrusive_ptr<CGLSLShaderCode> broken = std::strcmp(c.stage, "vertex") == 0 ? vertex : fragment;
        EXPECT_FALSE(broken->isCompiled());
        std::string text;
        EXPECT_FALSE(broken->compileShader(&text));
        EXPECT_FALSE(text.empty());

        // Drops the compile errors, so that the search below can only find what building the
        // program logs.
        log.clear();
        // A program can be constructed from a failed code. It comes out invalid and without a
        // program object, and the constructor reports the failure in the log.
        boost::intrusive_ptr<CGLSLShader> p(new CGLSLShader(3, "broken", vertex, fragment, driver.get(), true));
        EXPECT_FALSE(p->isValid()) << c.stage;
        EXPECT_FALSE(p->isLinked());
        EXPECT_EQ(p->getProgramObject(), 0u);
        found = false;
        for (const videotest::LogLine& l : log.lines())
            if (l.level == ELL_ERROR && l.text.rfind("broken : GLSL shader program failed to link\n", 0) == 0)
                found = true;
        EXPECT_TRUE(found) << c.stage;
    }
}

TEST_F(GLSL, compiling_a_compiled_code_again_is_refused_without_an_opengl_call)
{
    // The fixture keeps the recorder: the driver calls through it until it goes.
    recorder = std::make_unique<vntest::GLRecorder>(vntest::GLRecorder::kForwardToSystem);
    ASSERT_TRUE(MakeDriver(recorder->table()));
    boost::intrusive_ptr<CGLSLShaderCode> code = Code("v", kPlainVertex, EST_GLSL_ES_VERTEX);
    ASSERT_TRUE(code->isCompiled());
    // Forgets the calls made for the driver and for the first compile; only then does an empty
    // list show that the second attempt called nothing.
    recorder->Clear();
    std::string log = "untouched";
    // False here means that nothing was done, not that the code is broken: it stays compiled. A
    // caller that needs the state has to ask isCompiled().
    EXPECT_FALSE(code->compileShader(&log));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(log, "untouched");
}

// A table over the system's that answers compile queries with a successful compile and a log.
std::string gCompileLog;
// The table holds plain function pointers, and only lambdas without captures convert to those.
// That is why the log text is passed through the global gCompileLog. Everything not replaced here
// goes to the system.
SGLDispatch CompileLogTable()
{
    SGLDispatch d = SGLDispatch::system();
    // Like OpenGL, reports the log length with its terminator, and 0 when there is no log: the 22
    // characters of "0:1(1): info: all fine" give 23. Other queries are passed on.
    d.GetShaderiv = [](GLuint shader, GLenum name, GLint* out) {
        if (name == GL_COMPILE_STATUS)
            *out = GL_TRUE;
        else if (name == GL_INFO_LOG_LENGTH)
            *out = gCompileLog.empty() ? 0 : static_cast<GLint>(gCompileLog.size() + 1);
        else
            SGLDispatch::system().GetShaderiv(shader, name, out);
    };
    // Copies at most size - 1 characters and ends them with a null, so size must be at least 1 and
    // length must not be null. With size 23 and a log of 22 characters the whole text fits, and
    // length becomes 22, without the terminator.
    d.GetShaderInfoLog = [](GLuint, GLsizei size, GLsizei* length, GLchar* text) {
        const std::size_t n = std::min<std::size_t>(gCompileLog.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(text, gCompileLog.data(), n);
        text[n] = '\0';
        *length = static_cast<GLsizei>(n);
    };
    return d;
}

TEST_F(GLSL, successful_compile_logs_only_warnings)
{
    // The driver calls through the table for its whole life, destruction included.
    static const SGLDispatch table = CompileLogTable();
    ASSERT_TRUE(MakeDriver(&table));
    struct Case {
        const char* log;
        bool warns;
    };
    // The search is case-sensitive: "WARNING" in capitals counts as a warning, while the
    // lower-case one is treated like plain information.
    const Case cases[] = {{"", false}, {"0:1(1): info: all fine", false}, {"0:3(2): WARNING: unused x", true},
                          {"0:3(2): warning: lower case", false}};
    for (const Case& c : cases) {
        gCompileLog = c.log;
        videotest::LogLines log;
        const char* sources[] = {kPlainFragment, nullptr};
        // Created without compiling, because compileShader() refuses a code that is already
        // compiled and the test wants the text which that call returns.
        boost::intrusive_ptr<CGLSLShaderCode> code(
            new CGLSLShaderCode("frag", sources, EST_GLSL_ES_FRAGMENT, driver.get(), false, false));
        std::string text;
        EXPECT_TRUE(code->compileShader(&text)) << c.log;
        EXPECT_TRUE(code->isCompiled());
        if (c.warns) {
            EXPECT_TRUE(log.contains(std::string("compiling GLSL fargment shader \"frag\": warnings:\n") + c.log,
                                     ELL_WARNING));
            EXPECT_EQ(text, c.log);
        } else {
            // On success a log without a warning is dropped entirely: it goes neither to the
            // engine's log nor to the caller's string.
            EXPECT_TRUE(log.lines().empty()) << c.log;
            EXPECT_EQ(text, "");
        }
    }
    gCompileLog.clear();
}

// Materials and other holders may keep a parameter's position as its id, so the first link fixes
// the layout and later links only fill it in.
TEST_F(GLSL, relinking_keeps_the_parameter_count_and_the_ids_of_parameters_that_remain)
{
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<CGLSLShader> p = Program(kPlainVertex, kPlainFragment);
    ASSERT_TRUE(p->isLinked());
    const int a = IndexOf(*p, "a");
    const int b = IndexOf(*p, "b");
    const int c = IndexOf(*p, "c");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);

    // The same program again: nothing moves.
    ASSERT_TRUE(p->linkProgram());
    EXPECT_EQ(p->getParameterCount(ESS_VERTEX), 3);
    EXPECT_EQ(IndexOf(*p, "a"), a);
    EXPECT_EQ(IndexOf(*p, "b"), b);
    EXPECT_EQ(IndexOf(*p, "c"), c);

    // New source: b is gone and d new. The layout of the first link holds: a and c stay, b's
    // entry is empty and d is left out.
    const GLuint vs = p->getVertexCode()->getShaderObject();
    // Replaces the source directly through OpenGL, behind the code's back, since compileShader()
    // would refuse a code that has already compiled.
    driver->gl().ShaderSource(vs, 1, &kChangedVertex, nullptr);
    driver->gl().CompileShader(vs);
    // The second round links from a table that already has an empty entry, and must neither close
    // the gap nor put d into it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(p->linkProgram()) << round;
        EXPECT_EQ(p->getParameterCount(ESS_VERTEX), 3);
        EXPECT_EQ(IndexOf(*p, "a"), a);
        EXPECT_EQ(IndexOf(*p, "c"), c);
        EXPECT_EQ(IndexOf(*p, "d"), -1);
        EXPECT_TRUE(p->getParameterDefs(ESS_VERTEX)[b].name.isNull());
        // The id stays, but the location has to be read anew: each link may hand out different
        // uniform locations.
        EXPECT_EQ(static_cast<GLint>(p->getParameterDefs(ESS_VERTEX)[a].index),
                  glGetUniformLocation(p->getProgramObject(), "a"));
    }
}

// Releasing lets go of both codes and the program object but leaves the tables, so parameter ids
// can still be looked up by name afterwards.
TEST_F(GLSL, releasing_context_resources_keeps_the_definitions)
{
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<CGLSLShader> p = Program(kPlainVertex, kPlainFragment);
    const GLuint program = p->getProgramObject();
    p->releaseDriverSpecificResources();
    EXPECT_EQ(p->getProgramObject(), 0u);
    EXPECT_FALSE(p->getVertexCode());
    EXPECT_FALSE(p->getFragmentCode());
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    EXPECT_EQ(p->getParameterCount(ESS_VERTEX), 3);
    EXPECT_GE(IndexOf(*p, "b"), 0);
}

// The whole part counts as hundreds, but the fraction does not appear as its digits: 1.10 gives
// 102, 3.20 gives 303, 0.99 gives 10 and .5 gives 5. Compare versions with these numbers and not
// with the digits of the text. A text without a number gives 0.
TEST_F(GLSL, version_text_gives_the_version_number)
{
    struct Case {
        const char* text;
        int version;
        const char* shown;
    };
    const Case cases[] = {
        {"OpenGL ES GLSL ES 1.00 build 1", 100, "1.00"},
        {"1.00", 100, "1.00"},
        {"2.0", 200, "2.0"},
        {"0.99", 10, "0.99"},
        {"1.10", 102, "1.10"},
        {"OpenGL ES GLSL ES 3.20", 303, "3.20"},
        {"no version here", 0, "no version here"},
        {".5 build", 5, ".5 build"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // The shown text is the number alone when it begins with a digit, otherwise the whole
        // input. "no version here" has 15 characters and so just fits with its terminator; a
        // longer case of that kind needs a larger buffer.
        char shown[16];
        EXPECT_EQ(CGLSLShaderHandler::parseGLSLVersion(c.text, shown, sizeof shown), c.version) << c.text;
        EXPECT_STREQ(shown, c.shown) << c.text;
    }
    // A null text gives 0, and a caller that does not want the shown text may pass a null buffer
    // of size 0.
    EXPECT_EQ(CGLSLShaderHandler::parseGLSLVersion(nullptr, nullptr, 0), 0);
}

std::string gVersionText;
// Replaces only the language version and passes other strings on. The returned pointer belongs to
// gVersionText and goes stale when that string changes, so each case sets the text before it makes
// its handler.
SGLDispatch VersionTable()
{
    SGLDispatch d = SGLDispatch::system();
    d.GetString = [](GLenum name) -> const GLubyte* {
        if (name == GL_SHADING_LANGUAGE_VERSION)
            return reinterpret_cast<const GLubyte*>(gVersionText.c_str());
        return SGLDispatch::system().GetString(name);
    };
    return d;
}

TEST_F(GLSL, version_check_logs_the_version_and_binary_formats_only_when_it_passes)
{
    {
        videotest::LogLines log;
        CGLSLShaderHandler handler;
        // An argument below 200 is turned down before anything is logged; 200 is the lowest value
        // that passes.
        EXPECT_FALSE(handler.doVersionCheck(199));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_TRUE(handler.doVersionCheck(200));
        EXPECT_GE(handler.getShaderLanguageVersion(), 100);
        // Starts at -1, which no implementation reports, so a query that leaves the value alone
        // cannot match the logged count.
        GLint formats = -1;
        glGetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &formats);
        EXPECT_TRUE(log.contains("    GLSL|ES number of binary shader format supported: " + std::to_string(formats),
                                 ELL_INFORMATION));
        int listed = 0;
        for (const videotest::LogLine& l : log.lines())
            listed += l.text.rfind("     - Shader binary format: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(listed, formats);
    }
    const SGLDispatch table = VersionTable();
    struct Case {
        const char* text;
        bool passes;
        int version;
    };
    const Case cases[] = {{"OpenGL ES GLSL ES 1.00 build 1", true, 100}, {"OpenGL ES GLSL ES 0.99", false, 10}};
    for (const Case& c : cases) {
        gVersionText = c.text;
        videotest::LogLines log;
        CGLSLShaderHandler handler(&table);
        EXPECT_EQ(handler.doVersionCheck(200), c.passes) << c.text;
        // The version is kept even when the check fails, so a caller can still tell what was
        // found: 0.99 fails and reads back as 10.
        EXPECT_EQ(handler.getShaderLanguageVersion(), c.version) << c.text;
        EXPECT_EQ(log.contains("    GLSL|ES version: 1.00", ELL_INFORMATION), c.passes) << c.text;
        if (!c.passes) {
            EXPECT_TRUE(log.lines().empty()) << c.text;
        }
    }
}

// Needs no context, unlike the fixture's tests: the recorder answers the calls itself, so this
// also runs where the others are skipped.
TEST(GLSLDriver, driver_creation_needs_glsl_es_1_00)
{
    struct Case {
        const char* text;
        bool created;
        int version;
    };
    const Case cases[] = {{"OpenGL ES GLSL ES 1.00", true, 100}, {"OpenGL ES GLSL ES 0.99", false, 10}, {"", false, 0}};
    for (const Case& c : cases) {
        // Declared before the driver and therefore destroyed after it, since the driver calls
        // through the recorder's table until the end.
        vntest::GLRecorder recorder(vntest::GLRecorder::kFake);
        recorder.shadingLanguageVersion = c.text;
        boost::intrusive_ptr<IDevice> device(new IDevice(GLFileDevice::Parameters()));
        // Constructed directly and not through createOpenGLES2Driver, so that the object is still
        // at hand after a failed genericDriverInit and can be asked for its version and its
        // manager.
        boost::intrusive_ptr<COpenGLES2Driver> d(new COpenGLES2Driver(device.get(), recorder.table()));
        EXPECT_EQ(d->genericDriverInit(core::dimension2d<int>(64, 64)), c.created) << c.text;
        EXPECT_EQ(d->getShaderLanguageVersion(), c.version) << c.text;
        EXPECT_NE(dynamic_cast<CGLSLShaderManager*>(d->getShaderManager()), nullptr);
    }
}

// The shader manager.

TEST_F(GLSL, driver_makes_a_glsl_manager_whose_empty_shader_is_unfiled)
{
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<IShader> empty = manager->createEmptyShader("ignored");
    ASSERT_TRUE(empty);
    EXPECT_NE(dynamic_cast<CGLSLShader*>(empty.get()), nullptr);
    EXPECT_EQ(empty->getID(), 0);
    EXPECT_EQ(empty->getName(), "");
    EXPECT_EQ(manager->getId("ignored"), IShader::InvalidId);
    EXPECT_EQ(manager->getId(""), IShader::InvalidId);
}

TEST_F(GLSL, code_source_is_the_preamble_then_the_file)
{
    // The caret does not reach the source; a line break stands in its place, as the expected text
    // below shows.
    data.Write("glsl.config", "#define CFG 1^");
    data.Write("s/a.vert", kPlainVertex);
    ASSERT_TRUE(MakeDriver());
    struct Case {
        unsigned options;
        const char* defines;
        std::string prefix;
    };
    // The order is option defines, the fixed OpenGL ES 2 define, the configuration, the caller's
    // defines, a line break and the file. The first case thus begins with "#define
    // LUMORA_OPENGLES_2", "#define CFG 1" and "#define D 2", then an empty line before the source.
    // The defines differ from case to case, so the code names do too.
    const Case cases[] = {
        {0, "#define D 2\n", "#define LUMORA_OPENGLES_2\n"},
        {EVDO_GLSL_HIGHP | EVDO_GLSL_FORCE_BIAS, "#define D 3\n",
         "#define LUMORA_USE_HIGHP\n#define LUMORA_FORCE_USE_BIAS\n#define LUMORA_OPENGLES_2\n"},
        {EVDO_GLSL_BIAS, "", "#define LUMORA_USE_BIAS\n#define LUMORA_OPENGLES_2\n"},
    };
    for (const Case& c : cases) {
        // Options stay set on the driver, so all three are cleared before a case turns on its own;
        // otherwise the second case would leak into the third.
        driver->setOption(EVDO_GLSL_HIGHP | EVDO_GLSL_BIAS | EVDO_GLSL_FORCE_BIAS, false);
        driver->setOption(c.options, true);
        boost::intrusive_ptr<CGLSLShaderCode> code = manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, c.defines);
        ASSERT_TRUE(code) << c.options;
        EXPECT_TRUE(code->isCompiled());
        EXPECT_EQ(Source(*code), c.prefix + "#define CFG 1\n" + c.defines + "\n" + kPlainVertex) << c.options;
        // The code name: path, defines, configuration.
        EXPECT_EQ(code->getName(), std::string("s/a.vert") + c.defines + "#define CFG 1\n");
    }
}

TEST_F(GLSL, same_path_with_other_defines_or_configuration_gives_another_code)
{
    data.Write("s/a.vert", kPlainVertex);
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<CGLSLShaderCode> one = manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, "");
    boost::intrusive_ptr<CGLSLShaderCode> two =
        manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, "#define OTHER\n");
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_NE(one->getName(), two->getName());
    EXPECT_NE(one->getShaderObject(), two->getShaderObject());

    // Both are filed under their names; a cached code is handed out without reading the file.
    EXPECT_EQ(manager->getShaderCode(one->getName().c_str()), one);
    EXPECT_EQ(manager->getShaderCode(two->getName().c_str()), two);
    EXPECT_EQ(manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, "", TextFile("broken(", "x").get()), one);
}

TEST_F(GLSL, programs_sharing_a_source_compile_it_once)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    recorder = std::make_unique<vntest::GLRecorder>(vntest::GLRecorder::kForwardToSystem);
    ASSERT_TRUE(MakeDriver(recorder->table()));
    // Taken after the driver is made, so that the differences below leave out whatever its
    // creation compiled or linked.
    const int compiles = recorder->Count("glCompileShader");
    const int links = recorder->Count("glLinkProgram");
    boost::intrusive_ptr<IShader> one = manager->createShader("one", "s/a.vert", "", "s/a.frag", "");
    boost::intrusive_ptr<IShader> two = manager->createShader("two", "s/a.vert", "", "s/a.frag", "#define B\n");
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_TRUE(one->isValid());
    EXPECT_TRUE(two->isValid());
    const auto* first = static_cast<CGLSLShader*>(one.get());
    const auto* second = static_cast<CGLSLShader*>(two.get());
    EXPECT_EQ(first->getVertexCode(), second->getVertexCode());
    EXPECT_NE(first->getFragmentCode(), second->getFragmentCode());
    // Three sources: the shared vertex source is compiled once.
    EXPECT_EQ(recorder->Count("glCompileShader") - compiles, 3);
    EXPECT_EQ(recorder->Count("glLinkProgram") - links, 2);
}

TEST_F(GLSL, cached_codes_go_with_the_context_and_with_other_preamble_options)
{
    data.Write("s/a.vert", kPlainVertex);
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<CGLSLShaderCode> plain = manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, "");
    ASSERT_TRUE(plain);
    // Other preamble options: the same code name, but another source.
    driver->setOption(EVDO_GLSL_HIGHP, true);
    boost::intrusive_ptr<CGLSLShaderCode> highp = manager->createShaderCode("s/a.vert", EST_GLSL_ES_VERTEX, "");
    ASSERT_TRUE(highp);
    // The comparison is sound because plain still holds the old code: its address cannot have been
    // reused for the new one.
    EXPECT_NE(highp, plain);
    EXPECT_EQ(Source(*highp).rfind("#define LUMORA_USE_HIGHP\n", 0), 0u);
    EXPECT_EQ(manager->getShaderCode(highp->getName().c_str()), highp);
    // The context's objects go: the cache lets its codes go (a holder keeps its own).
    manager->clearDriverSpecificResources();
    EXPECT_FALSE(manager->getShaderCode(highp->getName().c_str()));
    EXPECT_NE(highp->getShaderObject(), 0u);
    driver->setOption(EVDO_GLSL_HIGHP, false);
}

TEST_F(GLSL, missing_configuration_warns_once_and_requests_still_work)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    ASSERT_TRUE(MakeDriver());
    videotest::LogLines log;
    const auto warnings = [&] {
        int n = 0;
        for (const videotest::LogLine& l : log.lines())
            n += l.text == "glsl.config not found; if you do not need one, create an empty one" ? 1 : 0;
        return n;
    };
    // The warning comes once per process: an earlier test may have had it.
    boost::intrusive_ptr<IShader> one = manager->createShader("one", "s/a.vert", "", "s/a.frag", "");
    ASSERT_TRUE(one);
    const int first = warnings();
    EXPECT_LE(first, 1);
    // The extra define gives the vertex code another name, so a new source is put together and the
    // missing configuration comes up a second time.
    EXPECT_TRUE(manager->createShader("two", "s/a.vert", "#define T\n", "s/a.frag", ""));
    EXPECT_EQ(warnings(), first);
    EXPECT_EQ(manager->getAdditionalConfigLength(), -1);
    // Without configuration or defines only the line break in front of the file is left, which
    // shows as an empty line after the fixed define.
    EXPECT_EQ(Source(*static_cast<CGLSLShader*>(one.get())->getVertexCode()),
              std::string("#define LUMORA_OPENGLES_2\n\n") + kPlainVertex);
}

TEST_F(GLSL, shader_by_sources_is_filed_and_found_again_by_name_alone)
{
    data.Write("s/a.vert", kVertex);
    data.Write("s/a.frag", kFragment);
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<IShader> first = manager->createShader("lit", "s/a.vert", "", "s/a.frag", "");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isValid());
    EXPECT_EQ(manager->getId("lit"), first->getID());
    EXPECT_EQ(manager->get(first->getID()), first);
    // Other paths that do not exist: the filed program, nothing read.
    EXPECT_EQ(manager->createShader("lit", "nowhere.vert", "#define X\n", "nowhere.frag", ""), first);
    // The name is looked up before the codes are checked, so null codes do no harm when the
    // program is already filed.
    EXPECT_EQ(manager->createShader("lit", nullptr, nullptr), first);
    // From codes: both needed.
    EXPECT_FALSE(manager->createShader("fromcodes", Code("v", kPlainVertex, EST_GLSL_ES_VERTEX), nullptr));
    // Uses the name of the refused request above, which shows that the refusal left nothing filed
    // under it.
    boost::intrusive_ptr<IShader> made = manager->createShader("fromcodes", Code("v", kPlainVertex, EST_GLSL_ES_VERTEX),
                                                               Code("f", kPlainFragment, EST_GLSL_ES_FRAGMENT));
    ASSERT_TRUE(made);
    EXPECT_NE(made->getID(), first->getID());
    EXPECT_EQ(manager->getId("fromcodes"), made->getID());
}

TEST_F(GLSL, failing_requests_give_null_and_file_nothing)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    data.Write("s/bad.vert", kBrokenVertex);
    data.Write("s/bad.frag", kBrokenFragment);
    ASSERT_TRUE(MakeDriver());
    {
        // Missing source: no message.
        videotest::LogLines log;
        // A missing file is a quiet null. Only error lines are ruled out below, since the missing
        // glsl.config may still give its warning here.
        EXPECT_FALSE(manager->createShader("m", "s/none.vert", "", "s/a.frag", ""));
        EXPECT_FALSE(manager->createShaderCode("s/none.frag", EST_GLSL_ES_FRAGMENT, ""));
        for (const videotest::LogLine& l : log.lines())
            EXPECT_NE(l.level, ELL_ERROR) << l.text;
    }
    {
        // A vertex source that does not compile stops the request before the fragment source.
        videotest::LogLines log;
        boost::intrusive_ptr<io::IReadFile> fragment = TextFile(kPlainFragment, "s/a.frag");
        EXPECT_FALSE(manager->createShader("bv", "s/bad.vert", "", "s/a.frag", "", nullptr, fragment.get()));
        // The fragment source is passed as an open file so that its position can show whether
        // anybody read from it: 0 means it was left alone.
        EXPECT_EQ(fragment->getPos(), 0);
        bool vertexError = false;
        for (const videotest::LogLine& l : log.lines()) {
            vertexError = vertexError || l.text.rfind("compiling GLSL vertex shader", 0) == 0;
            EXPECT_EQ(l.text.find("fragment"), std::string::npos) << l.text;
        }
        EXPECT_TRUE(vertexError);
    }
    EXPECT_FALSE(manager->createShader("bf", "s/a.vert", "", "s/bad.frag", ""));
    {
        // A file shorter than it claims.
        videotest::LogLines log;
        boost::intrusive_ptr<io::IReadFile> file(new ShortFile(kPlainVertex, "short.vert"));
        EXPECT_FALSE(manager->createShaderCode("short.vert", EST_GLSL_ES_VERTEX, "", file.get()));
        EXPECT_TRUE(log.contains("error reading short.vert", ELL_ERROR));
    }
    EXPECT_EQ(manager->getId("m"), IShader::InvalidId);
    EXPECT_EQ(manager->getId("bv"), IShader::InvalidId);
    EXPECT_EQ(manager->getId("bf"), IShader::InvalidId);
    // Not only the names are free: no shader at all has been filed by the failed requests.
    EXPECT_EQ(manager->getMaxID(), IShader::InvalidId);
}

TEST_F(GLSL, corrupt_or_truncated_source_file_gives_a_logged_error_and_null)
{
    ASSERT_TRUE(MakeDriver());
    const std::string plain = kPlainVertex;
    // The strings with odd bytes are given an explicit length. Without it the third would end at
    // its embedded null, after the 13 characters of "void main() {". Both lengths, 16 and 42, also
    // take in the literal's own terminator, so the files end with a null byte.
    const std::string cases[] = {
        plain.substr(0, plain.size() / 2),
        std::string("\xff\xfe\x01\x02garbage\x7f{{{", 16),
        std::string("void main() {\0 gl_Position = vec4(1.0); }", 42),
        "",
    };
    for (const std::string& text : cases) {
        videotest::LogLines log;
        // The cases share path and defines and therefore the code name. That works only because a
        // code that fails to compile is not cached; otherwise the next case would be answered
        // without reading its file.
        EXPECT_FALSE(manager->createShaderCode("c.vert", EST_GLSL_ES_VERTEX, "", TextFile(text, "c.vert").get()));
        bool logged = false;
        for (const videotest::LogLine& l : log.lines())
            logged = logged || (l.level == ELL_ERROR && l.text.rfind("compiling GLSL vertex shader \"c.vert", 0) == 0);
        EXPECT_TRUE(logged) << text.size();
    }
}

TEST_F(GLSL, program_held_past_its_driver_makes_no_opengl_call)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<IShader> held = manager->createShader("held", "s/a.vert", "", "s/a.frag", "");
    ASSERT_TRUE(held);
    const GLuint program = static_cast<CGLSLShader*>(held.get())->getProgramObject();
    // A held shader does not keep the driver alive, so this is where the driver goes. It clears
    // the shader's driver pointer, which is why held.reset() at the end runs without one; the
    // definitions stay readable.
    driver.reset();
    manager = nullptr;
    // The driver let go of the program's OpenGL objects while it was whole.
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    EXPECT_EQ(held->getDriver(), nullptr);
    EXPECT_EQ(held->getParameterCount(ESS_VERTEX), 3);
    held.reset();
}

TEST_F(GLSL, fragment_code_takes_its_discard_flag_from_the_file_map)
{
    data.Write("glsl.config", "");
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    data.Write("s/b.frag", kPlainFragment);
    ASSERT_TRUE(MakeDriver());
    manager->initAdditionalConfig("glsl.config");
    unsigned size = 0;
    char* key = manager->makeShaderFileMapkey("s/a.frag", EST_GLSL_ES_FRAGMENT, "", "", &size);
    ASSERT_NE(key, nullptr);
    // One line per source, with the fields separated by semicolons: a file name, the discard flag
    // and the key. It is written after the driver exists, so the map must be read later than that,
    // but before the first createShader below.
    data.Write("GLSL/file.map", std::string("a.bin;1;") + key + "\n");
    // The key comes from the process buffers and is given back there, not with delete. Its text
    // has been copied into the map by now.
    core::releaseProcessBuffer(key);

    boost::intrusive_ptr<IShader> withDiscard = manager->createShader("d", "s/a.vert", "", "s/a.frag", "");
    // The source text is the same as in a.frag and only the path differs, so the flag follows the
    // key's path and not the contents.
    boost::intrusive_ptr<IShader> without = manager->createShader("n", "s/a.vert", "", "s/b.frag", "");
    ASSERT_TRUE(withDiscard);
    ASSERT_TRUE(without);
    EXPECT_TRUE(withDiscard->hasDiscard());
    EXPECT_FALSE(without->hasDiscard());
}

TEST_F(GLSL, request_from_a_thread_without_context_is_built_by_the_graphics_queue)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    ASSERT_TRUE(MakeDriver());
    std::atomic<bool> done{false};
    boost::intrusive_ptr<IShader> result;
    // createShader does not return on this thread until the graphics queue has built the program.
    // The main thread therefore has to keep running the queue; joining at once would wait forever.
    // The result is stored before done is set and read only after the join, so the two threads
    // never touch it together.
    std::thread worker([&] {
        result = manager->createShader("deferred", "s/a.vert", "", "s/a.frag", "");
        done = true;
    });
    while (!done)
        context.RunGraphicsTasks();
    worker.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isValid());
    EXPECT_EQ(manager->get(manager->getId("deferred")), result);
    EXPECT_NE(static_cast<CGLSLShader*>(result.get())->getProgramObject(), 0u);
}

TEST_F(GLSL, request_on_the_main_thread_without_context_is_refused)
{
    data.Write("s/a.vert", kPlainVertex);
    data.Write("s/a.frag", kPlainFragment);
    recorder = std::make_unique<vntest::GLRecorder>(vntest::GLRecorder::kForwardToSystem);
    ASSERT_TRUE(MakeDriver(recorder->table()));
    // From here on the recorder's own flags answer the questions about context and thread. They
    // are changed only after MakeDriver, because creating the driver needs the real context.
    recorder->useSystemProbes = false;
    recorder->hasContext = false;
    recorder->isMainThread = true;
    videotest::LogLines log;
    EXPECT_FALSE(manager->createShader("stuck", "s/a.vert", "", "s/a.frag", ""));
    EXPECT_EQ(manager->getId("stuck"), IShader::InvalidId);
    EXPECT_FALSE(log.lines().empty());
}

// Takes a program through attributes and back without the manager's files: the stored text is the
// complete source, preamble and defines included, so the copy can compile it as it stands.
TEST_F(GLSL, program_written_to_attributes_reads_back_into_an_empty_program)
{
    data.Write("s/a.vert", kVertex);
    data.Write("s/a.frag", kFragment);
    ASSERT_TRUE(MakeDriver());
    boost::intrusive_ptr<IShader> original = manager->createShader("lit", "s/a.vert", "#define W\n", "s/a.frag", "");
    ASSERT_TRUE(original);
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    original->serializeAttributes(attributes.get());
    attributes->push("VertexShader");
    EXPECT_STREQ(attributes->getEnum("Type"), "GLSL ES Vertex");
    const std::string code = attributes->getString("Code");
    EXPECT_EQ(code.rfind("#define LUMORA_OPENGLES_2\n", 0), 0u);
    EXPECT_NE(code.find("#define W\n"), std::string::npos);
    EXPECT_EQ(attributes->getString("Options"), "");
    // Leaves the vertex group again. The position has to be back at the outer level before the
    // next push, and before deserializeAttributes looks for both groups.
    attributes->pop();
    attributes->push("FragmentShader");
    EXPECT_STREQ(attributes->getEnum("Type"), "GLSL ES Fragment");
    attributes->pop();

    boost::intrusive_ptr<IShader> copy = manager->createEmptyShader("");
    copy->deserializeAttributes(attributes.get());
    auto* glsl = static_cast<CGLSLShader*>(copy.get());
    EXPECT_TRUE(glsl->isLinked());
    EXPECT_NE(glsl->getProgramObject(), 0u);
    // The copy links anew, so its counts, mask and lowest light are worked out again from the
    // sources; equal values show that the stored sources were complete.
    EXPECT_EQ(copy->getParameterCount(ESS_VERTEX), original->getParameterCount(ESS_VERTEX));
    EXPECT_EQ(copy->getVertexAttributeMask(), original->getVertexAttributeMask());
    EXPECT_EQ(copy->getLowestLightIndex(), 1);
}

} // namespace
