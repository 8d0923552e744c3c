/*
 * Exercises a shader manager that builds names and map keys for shader stages, reads a
 * configuration text and a file map, and stores shader codes by name. Configuration text, once
 * read, is appended to both names and keys, so it has to be read before they are built. A key made
 * from name, stage and the two code strings is what finds an entry in the file map. A file that
 * was read is not read again, while a missing one is retried on the next call. The fixture gives
 * each test its own files, driver and manager.
 */
#include "lumora/video/shader/ShaderTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/shader/ICodeShaderManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using shadertest::FileWorld;
using shadertest::ShaderDriver;
using shadertest::TestProgram;

namespace {

// The inherited constructors let a code be made from its name alone, which is what the manager
// files it under. Attributes are neither written nor read.
class TestCode : public IShaderCode {
public:
    using IShaderCode::IShaderCode;
    void serializeAttributes(io::IAttributes*) const override {}
    void deserializeAttributes(io::IAttributes*) override {}
};

// A program holding its two stages, as a source-built program does.
class CodeProgram : public TestProgram {
public:
    // The parameters hide the members of the same name. In the initialiser list the outer name is
    // the member and the moved one the parameter; code in the body would see the emptied
    // parameters.
    CodeProgram(std::uint16_t id, const char* name, IVideoDriver* driver, boost::intrusive_ptr<IShaderCode> vertex,
                boost::intrusive_ptr<IShaderCode> fragment)
        : TestProgram(id, name, driver), vertex(std::move(vertex)), fragment(std::move(fragment))
    {
    }
    // These references keep the two codes in use for as long as the program lives, which the sweep
    // of unused shaders depends on.
    boost::intrusive_ptr<IShaderCode> vertex, fragment;
};

class TestCodeManager : public ICodeShaderManager {
public:
    boost::intrusive_ptr<IShader> createEmptyShader(const char*) override
    {
        return boost::intrusive_ptr<IShader>(new TestProgram(0, "", Driver));
    }
};

// Members are built in this order, so the files and the manager exist before the driver that
// receives them, and the driver is destroyed before the files. The manager is a plain pointer that
// no test deletes; use it only while the driver is alive.
struct CodeManagerFixture : ::testing::Test {
    FileWorld world;
    TestCodeManager* manager = new TestCodeManager;
    boost::intrusive_ptr<ShaderDriver> driver{new ShaderDriver(world.device.get(), manager)};

    std::string codeName(const char* name, const char* first, const char* second, unsigned* length = nullptr)
    {
        // The result is a process heap buffer that the caller has to give back with
        // releaseProcessBuffer, so the text is copied out first. A null result becomes "(null)"
        // and shows up as a mismatch instead of crashing the string constructor.
        char* buffer = manager->makeShaderCodeName(name, first, second, length);
        std::string text = buffer ? buffer : "(null)";
        core::releaseProcessBuffer(buffer);
        return text;
    }
    std::string key(const char* name, E_SHADER_TYPE type, const char* first, const char* second,
                    unsigned* size = nullptr)
    {
        char* buffer = manager->makeShaderFileMapkey(name, type, first, second, size);
        std::string text = buffer ? buffer : "(null)";
        core::releaseProcessBuffer(buffer);
        return text;
    }
};

// Parses text as a file map; the entries as "key=file:flag" in key order.
std::vector<std::string> parse(const std::string& text)
{
    // The parser takes a writable char pointer, so it gets a terminated copy. The length passed on
    // leaves out the terminator.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    ICodeShaderManager::SShaderInfoSet entries;
    ICodeShaderManager::parseShaderInfo(buffer.data(), text.size(), entries);
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(std::string(e.Key) + "=" + e.FileName + ":" + (e.getFlag() ? "1" : "0"));
    return out;
}

} // namespace

// A key is the name, .vert or .frag by stage, then ';', the first string, ';' and the second
// string, with line feeds after the second ';' written as '^'. A code name is the three strings
// joined without any stage, so the vertex and fragment rows for "water" share one code name. Null
// strings count as empty.
TEST_F(CodeManagerFixture, KeysAndCodeNamesWithoutConfiguration)
{
    struct Case {
        const char* name;
        E_SHADER_TYPE type;
        const char* first;
        const char* second;
        const char* key;
        const char* codeName;
    } const cases[] = {
        {"water", EST_GLSL_ES_FRAGMENT, "", "#define A\n", "water.frag;;#define A^", "water#define A\n"},
        {"water", EST_GLSL_ES_VERTEX, "", "#define A\n", "water.vert;;#define A^", "water#define A\n"},
        {"s", EST_3DS_VERTEX, "", "", "s.vert;;", "s"},
        {"s", EST_PS_1_1, "", "", "s.frag;;", "s"},
        {"s", EST_CG_FRAGMENT, "", "", "s.frag;;", "s"},
        // Line feeds before the second ';' stay.
        {"a\nb", EST_GLSL_ES_FRAGMENT, "f\n", "x\ny\n", "a\nb.frag;f\n;x^y^", "a\nbf\nx\ny\n"},
        {nullptr, EST_GLSL_ES_FRAGMENT, nullptr, nullptr, ".frag;;", ""},
    };
    for (const Case& c : cases) {
        // The two outputs count differently: the key's size includes the terminator and the name's
        // length does not. For "s.vert;;" and "s" they are 9 and 1.
        unsigned size = 0;
        unsigned length = 0;
        EXPECT_EQ(key(c.name, c.type, c.first, c.second, &size), c.key) << c.key;
        EXPECT_EQ(codeName(c.name, c.first, c.second, &length), c.codeName) << c.key;
        EXPECT_EQ(size, std::string(c.key).size() + 1) << c.key;
        EXPECT_EQ(length, std::string(c.codeName).size()) << c.key;
    }
}

TEST_F(CodeManagerFixture, ConfigurationJoinsEveryNameAndKey)
{
    // In the file '^' stands for a line feed, so these three characters are held as X, line feed,
    // Y. Code names carry that form, while keys turn the line feed back into '^'.
    world.data.Write("glsl.config", "X^Y");
    manager->initAdditionalConfig("glsl.config");
    ASSERT_EQ(manager->getAdditionalConfigLength(), 3);
    EXPECT_STREQ(manager->getAdditionalConfig(), "X\nY");
    EXPECT_EQ(codeName("water", "", "#define A\n"), "water#define A\nX\nY");
    EXPECT_EQ(key("water", EST_GLSL_ES_FRAGMENT, "", "#define A\n"), "water.frag;;#define A^X^Y");

    // Read once: a changed file is not read again.
    world.data.Write("glsl.config", "Z");
    manager->initAdditionalConfig("glsl.config");
    EXPECT_STREQ(manager->getAdditionalConfig(), "X\nY");
}

// An empty file gives length 0, which is distinct from the -1 of a configuration not yet read, and
// it adds nothing to names or keys.
TEST_F(CodeManagerFixture, EmptyConfigurationCountsAsRead)
{
    world.data.Write("glsl.config", "");
    manager->initAdditionalConfig("glsl.config");
    EXPECT_EQ(manager->getAdditionalConfigLength(), 0);
    EXPECT_EQ(codeName("n", "", "d"), "nd");
    EXPECT_EQ(key("n", EST_GLSL_ES_FRAGMENT, "", "d"), "n.frag;;d");
}

// A record is file, ';', one flag character, one separator character, then the key up to the line
// end. Because the key comes last, it may contain ';' itself. A line needs at least two characters
// after its first ';'. In "a;0" followed by CR LF, the CR takes the separator's place, so the
// record counts and its key is empty; with a bare LF the line is skipped.
TEST(ShaderFileMap, RecordsTable)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> entries;
    } const cases[] = {
        {"flag zero", "a;0;k", {"k=a:0"}},
        {"flag one", "a;1;k", {"k=a:1"}},
        {"any other flag is one", "a;x;k", {"k=a:1"}},
        {"CR LF line ends", "a;0;k\r\nb;1;m\r\n", {"k=a:0", "m=b:1"}},
        {"LF CR line ends", "a;0;k\n\rb;1;m\n\r", {"k=a:0", "m=b:1"}},
        {"key keeps ; and ^", "f;1;water.frag;;#define A^", {"water.frag;;#define A^=f:1"}},
        {"first of a repeated key wins", "a;0;k\nb;1;k\n", {"k=a:0"}},
        {"flag and separator only give an empty key", "a;0;", {"=a:0"}},
        {"line without ';' is skipped", "plain\na;0;k", {"k=a:0"}},
        {"one character after ';' is skipped", "a;0\nb;1;k", {"k=b:1"}},
        {"nothing after ';' is skipped", "a;\nb;1;k", {"k=b:1"}},
        {"';' at the very end", "b;1;k\na;", {"k=b:1"}},
        {"separator CR gives an empty key", "a;0\r\nb;1;k", {"=a:0", "k=b:1"}},
        {"blank lines", "\n\n\r\n", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.entries) << c.name;
}

TEST_F(CodeManagerFixture, FileMapIsReadOnceFromItsFolder)
{
    // The key written to the map comes from the same function that lookups are meant to match, so
    // the test holds even if the key format changes. No configuration has been read here, so
    // nothing is appended to it.
    char* k = manager->makeShaderFileMapkey("water", EST_GLSL_ES_FRAGMENT, "", "#define A\n", nullptr);
    world.data.Write("GLSL/file.map", std::string("water_0.bin;1;") + k + "\r\nother.bin;0;x.vert;;\r\n");
    core::releaseProcessBuffer(k);
    manager->initShaderInfo("GLSL");
    ASSERT_TRUE(manager->isShaderInfoRead());
    EXPECT_EQ(manager->getShaderInfos().size(), 2u);

    const ICodeShaderManager::SShaderInfo* info = manager->getShaderInfo("water", EST_GLSL_ES_FRAGMENT, "", "#define A\n");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->FileName, "water_0.bin");
    EXPECT_TRUE(info->getFlag());
    // This overload takes a finished key, so the entry is found without building one from name,
    // stage and strings.
    const ICodeShaderManager::SShaderInfo* other = manager->getShaderInfo("x.vert;;");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->getFlag());
    // The stage is part of the key: the map holds water.frag, and the vertex lookup asks for
    // water.vert.
    EXPECT_EQ(manager->getShaderInfo("water", EST_GLSL_ES_VERTEX, "", "#define A\n"), nullptr);
    EXPECT_EQ(manager->getShaderInfo(nullptr), nullptr);

    world.data.Write("GLSL/file.map", "");
    manager->initShaderInfo("GLSL");
    EXPECT_EQ(manager->getShaderInfos().size(), 2u);
}

// A folder name of 200 characters has to end like a missing map, with the map still marked as
// unread.
TEST_F(CodeManagerFixture, LongFolderIsCutAndFindsNothing)
{
    const std::string folder(200, 'g');
    manager->initShaderInfo(folder.c_str());
    EXPECT_FALSE(manager->isShaderInfoRead());
}

// Each warning is given once per process, so this runs in a fresh process.
TEST(CodeManagerWarnings, MissingFilesWarnOnceAndAreTriedAgain)
{
    // The threadsafe style runs the test binary again for the child process, so warnings already
    // given by earlier tests do not count there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations inside the child would not reach the parent, so the results are gathered
    // in three flags and reported through the exit code, 0 when all hold. Clearing the log after
    // the driver is built leaves the lines of the four init calls: two calls for each missing
    // file, but one warning each. _Exit ends the child at once, without running destructors.
    EXPECT_EXIT(
        {
            videotest::LogLines log;
            FileWorld world;
            auto* manager = new TestCodeManager;
            boost::intrusive_ptr<ShaderDriver> driver(new ShaderDriver(world.device.get(), manager));
            log.clear();
            manager->initAdditionalConfig("glsl.config");
            manager->initAdditionalConfig("glsl.config");
            manager->initShaderInfo("GLSL");
            manager->initShaderInfo("GLSL");
            const bool once =
                log.lines().size() == 2 &&
                log.contains("glsl.config not found; if you do not need one, create an empty one", ELL_WARNING) &&
                log.contains("GLSL/file.map not found; if you do not use a shader pak, provide an GLSL/file.map "
                             "(which can be empty in some cases)",
                             ELL_WARNING);
            const bool unread = manager->getAdditionalConfigLength() == -1 && !manager->isShaderInfoRead();
            // Later calls try again and find files written since.
            world.data.Write("glsl.config", "C");
            world.data.Write("GLSL/file.map", "a;0;k");
            manager->initAdditionalConfig("glsl.config");
            manager->initShaderInfo("GLSL");
            const bool read = manager->getAdditionalConfigLength() == 1 && manager->isShaderInfoRead();
            std::_Exit(once && unread && read ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first code gets index 0. A second one with the same name is refused with 0xFFFF and the
// first stays filed. Lookup compares the whole name, so "water" alone finds nothing.
TEST_F(CodeManagerFixture, CodesAreFiledUnderTheirNames)
{
    boost::intrusive_ptr<IShaderCode> code(new TestCode("water#define A\n"));
    EXPECT_EQ(manager->addShaderCode(code), 0);
    EXPECT_EQ(manager->addShaderCode(boost::intrusive_ptr<IShaderCode>(new TestCode("water#define A\n"))), 0xFFFF);
    EXPECT_EQ(manager->getShaderCode("water#define A\n"), code);
    EXPECT_FALSE(manager->getShaderCode("water"));
    EXPECT_FALSE(manager->getShaderCode(nullptr));
}

TEST_F(CodeManagerFixture, SweepTakesCodesOnlyRemovedProgramsHeld)
{
    boost::intrusive_ptr<IShaderCode> vs(new TestCode("vs"));
    boost::intrusive_ptr<IShaderCode> fs(new TestCode("fs"));
    boost::intrusive_ptr<IShaderCode> shared(new TestCode("shared"));
    manager->addShaderCode(vs);
    manager->addShaderCode(fs);
    manager->addShaderCode(shared);
    // The program is passed as a temporary, so after this call the manager holds the sole
    // reference to it and the sweep may take it. The next program survives because kept also
    // refers to it.
    manager->addShader(boost::intrusive_ptr<IShader>(new CodeProgram(0, "gone", driver.get(), vs, fs)));
    auto kept = boost::intrusive_ptr<IShader>(new CodeProgram(1, "kept", driver.get(), shared, nullptr));
    manager->addShader(kept);
    // The local references have to go before the sweep, or the codes would still count as in use.
    // After this, vs and fs are held by the manager and the program "gone", and shared by the
    // manager and "kept".
    vs.reset();
    fs.reset();
    shared.reset();

    // Removing the program first releases its two codes, which the same call can then remove. The
    // result counts programs, so it is 1 although two codes go as well.
    EXPECT_EQ(manager->removeUnusedShaders(), 1);
    EXPECT_EQ(manager->size(), 1);
    EXPECT_FALSE(manager->getShaderCode("vs"));
    EXPECT_FALSE(manager->getShaderCode("fs"));
    EXPECT_TRUE(manager->getShaderCode("shared"));
    EXPECT_EQ(manager->getShaderCodeManager().size(), 1);
}
