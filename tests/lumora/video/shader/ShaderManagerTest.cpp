/*
 * Exercises the shader manager's registry, search paths, file reading and writing, and clean-up,
 * using a test manager and test programs inside a temporary data folder. Programs are filed by
 * unique name under small dense ids, and a caller's handle protects its program from every removal
 * that is not forced. init binds the manager to its driver and takes the file system's current
 * working directory as base, so a test that changes the directory calls init again before it
 * writes. Writing goes to that base directory, while loading looks through the search paths.
 */
#include "lumora/video/shader/ShaderTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using shadertest::FileWorld;
using shadertest::ShaderDriver;
using shadertest::TestBaker;
using shadertest::TestProgram;
using shadertest::TestShaderManager;

namespace {

// A driver with a test manager; files come from a temporary data folder.
struct ManagerFixture : ::testing::Test {
    // The order of these members matters: the driver's initialiser uses both the device of the
    // world and the manager, so the two must be built before it. The manager is a plain pointer
    // handed to the driver, and the fixture never deletes it.
    FileWorld world;
    TestShaderManager* manager = new TestShaderManager;
    boost::intrusive_ptr<ShaderDriver> driver{new ShaderDriver(world.device.get(), manager)};

    // Writes a program into <folder>/<file> through the manager's writer.
    void writeProgram(const char* folder, const char* file, const char* programName, std::uint32_t mask)
    {
        // Writing a small file first makes the folder exist, since the manager's writer fails on a
        // missing one.
        world.data.Write(std::string(folder) + "/.keep", "");
        world.fs->changeWorkingDirectoryTo(folder);
        // init reads the working directory, so it has to follow the change of folder. The second
        // call further down moves the base back to "." in the same way, otherwise later writes
        // would still go to this folder.
        manager->init(driver.get(), false);
        boost::intrusive_ptr<TestProgram> p(new TestProgram(0, programName, driver.get()));
        p->setMask(mask);
        ASSERT_TRUE(manager->serializeShader(p, file));
        world.fs->changeWorkingDirectoryTo("");
        manager->init(driver.get(), false);
    }
};

} // namespace

TEST_F(ManagerFixture, IdsAreDenseAndReusedLowestFirst)
{
    auto a = manager->make("a");
    auto b = manager->make("b");
    auto c = manager->make("c");
    EXPECT_EQ(a->getID(), 0);
    EXPECT_EQ(b->getID(), 1);
    EXPECT_EQ(c->getID(), 2);
    // Dropping the handle leaves the manager as sole holder. Without this the unforced remove
    // below would be refused.
    b.reset();
    ASSERT_TRUE(manager->remove(1));
    auto d = manager->make("d");
    EXPECT_EQ(d->getID(), 1);
    EXPECT_EQ(manager->getId("d"), 1);

    c.reset();
    ASSERT_TRUE(manager->remove(2));
    // Removing the highest id lowers the maximum: with 2 gone, "d" at 1 is the last one in use.
    EXPECT_EQ(manager->getMaxID(), 1);

    a.reset();
    d.reset();
    EXPECT_EQ(manager->removeUnusedShaders(), 2);
    EXPECT_EQ(manager->size(), 0);
    EXPECT_EQ(manager->getNextId(), 0);
    // The sweep emptied both slots but left the maximum at 1, unlike the single remove above. New
    // ids are not affected and start again at 0.
    EXPECT_EQ(manager->getMaxID(), 1);
    EXPECT_EQ(manager->make("e")->getID(), 0);
}

TEST_F(ManagerFixture, ReferencedProgramIsRemovedOnlyByForce)
{
    auto held = manager->make("held");
    EXPECT_FALSE(manager->remove(held->getID()));
    EXPECT_EQ(manager->removeUnusedShaders(), 0);
    EXPECT_EQ(manager->get(0), held);
    // Force takes the program out of the registry only. The handle held here still keeps the
    // object alive, although its slot now reads as empty.
    EXPECT_TRUE(manager->remove(held->getID(), true));
    EXPECT_EQ(manager->size(), 0);
    EXPECT_FALSE(manager->get(0));
}

TEST_F(ManagerFixture, LookUpPastTheEndGivesAnEmptyEntry)
{
    manager->make("one");
    // "one" sits at id 0, so 1 is the first index past the end. 0xFFFF matters most, because getId
    // answers it for an unknown name, and passing that straight to get must give an empty entry.
    EXPECT_FALSE(manager->get(1));
    EXPECT_FALSE(manager->get(0xFFFE));
    EXPECT_FALSE(manager->get(0xFFFF));
    EXPECT_EQ(manager->getId("missing"), 0xFFFF);
}

TEST_F(ManagerFixture, TakenNameIsRefusedAndGivenNamesAreCopied)
{
    auto first = manager->make("same");
    boost::intrusive_ptr<TestProgram> second(new TestProgram(1, "same", driver.get()));
    // Without an explicit name the program's own name is used, and "same" is already taken. A null
    // program is refused as well, and neither attempt changes the count.
    EXPECT_FALSE(manager->addShader(second));
    EXPECT_FALSE(manager->addShader(boost::intrusive_ptr<IShader>()));
    EXPECT_EQ(manager->size(), 1);

    char name[] = "other";
    // This overload files the program under the given name, so it succeeds although the program
    // still calls itself "same".
    EXPECT_TRUE(manager->addShader(name, second));
    // Overwriting the caller's buffer shows that the manager keeps its own copy of the text. Had
    // it kept the pointer, the entry would now answer to "xxxxx".
    std::strcpy(name, "xxxxx");
    EXPECT_EQ(manager->getId("other"), 1);
    EXPECT_EQ(manager->getId("xxxxx"), 0xFFFF);
}

TEST_F(ManagerFixture, SearchPathsAreListedOnceInTheirOrder)
{
    // Starting from ".", the calls give ". b", then "a . b" because true puts the path in front.
    // The repeated "b" and "a" are ignored, even where the flag differs from the first time, and
    // "c" goes to the end.
    manager->addShaderSearchPath("b", false);
    manager->addShaderSearchPath("a", true);
    manager->addShaderSearchPath("b", false);
    manager->addShaderSearchPath("a", false);
    manager->addShaderSearchPath("c", false);
    // init added the base directory first.
    EXPECT_EQ(manager->getShaderSearchPaths(), (std::vector<std::string>{"a", ".", "b", "c"}));
}

TEST_F(ManagerFixture, InitTakesTheWorkingDirectoryAsBase)
{
    world.fs->changeWorkingDirectoryTo("shaders");
    manager->init(driver.get(), true);
    EXPECT_EQ(manager->getBaseDirectory(), "shaders");
    EXPECT_EQ(manager->getShaderSearchPaths(), (std::vector<std::string>{".", "shaders"}));
    // A second init in the same directory must not list that directory twice.
    manager->init(driver.get(), true);
    EXPECT_EQ(manager->getShaderSearchPaths().size(), 2u);

    // An empty working directory would put files at the root of the disk.
    world.fs->changeWorkingDirectoryTo("");
    manager->init(driver.get(), false);
    EXPECT_EQ(manager->getBaseDirectory(), ".");
}

TEST_F(ManagerFixture, ManagerWithoutFileSystemKeepsDotAsBase)
{
    auto* bare = new TestShaderManager;
    // With a null device there is no file system to ask. The manager still gets its driver and a
    // usable base, but both loading and writing report failure.
    boost::intrusive_ptr<ShaderDriver> noDevice(new ShaderDriver(nullptr, bare));
    EXPECT_EQ(bare->getDriver(), noDevice.get());
    EXPECT_EQ(bare->getBaseDirectory(), ".");
    EXPECT_EQ(bare->getShaderSearchPaths(), (std::vector<std::string>{"."}));
    EXPECT_FALSE(bare->loadShader("a.shd"));
    EXPECT_FALSE(bare->serializeShader(bare->make("a"), "a"));
}

TEST_F(ManagerFixture, WritingWithOrWithoutEndingGivesOneFile)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "water", driver.get()));
    p->setMask(0x5);
    ASSERT_TRUE(manager->serializeShader(p, "water"));
    const std::string first = vntest::ReadFile(world.data.Path() + "/water.shd");
    // An empty read would make the comparison with the second write pass for nothing.
    ASSERT_FALSE(first.empty());
    // The writer writes wide characters: their zero bytes are left out for the search.
    std::string narrow;
    for (char ch : first)
        if (ch != '\0')
            narrow += ch;
    EXPECT_NE(narrow.find("VertexAttributeMask"), std::string::npos);
    // The ending is added only where it is lacking, so this call writes the same file again with
    // equal bytes, and no "water.shd.shd" appears.
    ASSERT_TRUE(manager->serializeShader(p, "water.shd"));
    EXPECT_EQ(vntest::ReadFile(world.data.Path() + "/water.shd"), first);
    EXPECT_TRUE(vntest::ReadFile(world.data.Path() + "/water.shd.shd").empty());
}

TEST_F(ManagerFixture, LoadingReadsTheCopyInTheLastSearchPath)
{
    // Both folders hold a file of the same name but describe different programs, so the name and
    // mask found after loading tell which copy was read.
    writeProgram("x", "s", "fromX", 0x1);
    writeProgram("y", "s", "fromY", 0x3);
    manager->addShaderSearchPath("x", false);
    manager->addShaderSearchPath("y", false);
    // Occupies id 0. The loaded program must then move to 1, although it was written with id 0.
    manager->make("already");

    ASSERT_TRUE(manager->loadShader("s.shd"));
    EXPECT_EQ(manager->getId("fromX"), 0xFFFF);
    const std::uint16_t id = manager->getId("fromY");
    ASSERT_EQ(id, 1);
    const boost::intrusive_ptr<IShader>& loaded = manager->get(id);
    EXPECT_EQ(loaded->getVertexAttributeMask(), 0x3u);
    // The program takes the id it is filed under, so its baker is its own.
    EXPECT_EQ(loaded->getID(), id);
    ASSERT_TRUE(loaded->getBatchBaker());
    EXPECT_EQ(manager->lastBakedFor, loaded.get());

    // Loading it again finds the name taken.
    EXPECT_FALSE(manager->loadShader("s.shd"));
    EXPECT_EQ(manager->size(), 2);
}

TEST_F(ManagerFixture, LoadingNeedsAnExistingFileEndingInShd)
{
    writeProgram("x", "s", "p", 0x1);
    // The valid content is copied under names that lack the ending, so "s" and "shd" are refused
    // for their names and not for what they contain.
    world.data.Write("x/s", vntest::ReadFile(world.data.Path() + "/x/s.shd"));
    world.data.Write("x/shd", vntest::ReadFile(world.data.Path() + "/x/s.shd"));
    manager->addShaderSearchPath("x", false);
    for (const char* name : {"s", "shd", "", "missing.shd", "s.SHD"})
        EXPECT_FALSE(manager->loadShader(name)) << name;
    EXPECT_FALSE(manager->loadShader(nullptr));
    EXPECT_EQ(manager->size(), 0);
}

TEST_F(ManagerFixture, OverlongPathsAreRefusedWithoutOverrun)
{
    const std::string longFolder(300, 'd');
    // The list accepts a folder of 300 characters. The refusal comes at the load, when folder and
    // file name are joined.
    manager->addShaderSearchPath(longFolder.c_str(), false);
    EXPECT_FALSE(manager->loadShader("s.shd"));
    const std::string longName(260, 'n');
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", driver.get()));
    EXPECT_FALSE(manager->serializeShader(p, longName.c_str()));
    // 249 characters fit the buffer, 250 do not.
    EXPECT_TRUE(manager->serializeShader(p, std::string(243, 'k').c_str())); // "./" + 243 + ".shd"
    // One more letter gives 2 + 244 + 4 = 250 characters, the first length that is turned down.
    EXPECT_FALSE(manager->serializeShader(p, std::string(244, 'k').c_str()));
}

TEST_F(ManagerFixture, BakersOnlyTheRecordHoldsAreDropped)
{
    auto a = manager->make("a");
    auto b = manager->make("b");
    manager->make("c");
    // Sets up three states: the baker of "a" is held here, the one of "b" is held by its record
    // alone, and "c" was never asked for one. The first sweep therefore drops exactly one, and the
    // baker of "a" follows once its handle is reset.
    boost::intrusive_ptr<IBatchBaker> kept = a->getBatchBaker();
    b->getBatchBaker();
    EXPECT_EQ(manager->removeAllBatchBakers(), 1);
    EXPECT_EQ(manager->getProperties(a->getID()).BatchBaker, kept);
    EXPECT_FALSE(manager->getProperties(b->getID()).BatchBaker);
    kept.reset();
    EXPECT_EQ(manager->removeAllBatchBakers(), 1);
    EXPECT_FALSE(manager->getProperties(a->getID()).BatchBaker);
}

TEST_F(ManagerFixture, ContextLossReleasesEveryProgramsResourcesAndKeepsThem)
{
    auto a = manager->make("a");
    auto b = manager->make("b");
    // Losing the context frees what each program holds in the driver, once per program, but the
    // registry itself stays as it was.
    manager->clearDriverSpecificResources();
    EXPECT_EQ(a->released, 1);
    EXPECT_EQ(b->released, 1);
    EXPECT_EQ(manager->size(), 2);
}

TEST_F(ManagerFixture, DriverSweepRemovesUnheldProgramsAndBakers)
{
    auto kept = manager->make("kept");
    // Making a baker must not keep the program alive: once both temporary handles are gone, the
    // driver sweep removes "loose" as well.
    manager->make("loose")->getBatchBaker();
    driver->removeUnused();
    EXPECT_EQ(manager->size(), 1);
    EXPECT_EQ(manager->getId("kept"), kept->getID());
}

TEST_F(ManagerFixture, WritingIntoAMissingFolderFails)
{
    // Nothing creates this folder, unlike in writeProgram. init accepts it as base, and the
    // failure only shows when the file is written.
    world.fs->changeWorkingDirectoryTo("no/such/folder");
    manager->init(driver.get(), false);
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", driver.get()));
    EXPECT_FALSE(manager->serializeShader(p, "p"));
}

TEST_F(ManagerFixture, FileThatDescribesNoProgramIsLoggedAndRefused)
{
    videotest::LogLines log;
    writeProgram("x", "good", "good", 0x1);
    const std::string good = vntest::ReadFile(world.data.Path() + "/x/good.shd");
    world.data.Write("x/garbage.shd", "\x01\x02not xml at all<<<");
    world.data.Write("x/empty.shd", "");
    // The first eight bytes of a valid file: it begins like a real description and then breaks
    // off.
    world.data.Write("x/cut.shd", good.substr(0, 8));
    manager->addShaderSearchPath("x", false);
    for (const char* name : {"garbage.shd", "empty.shd", "cut.shd"}) {
        // The log is emptied before each load, so the single line expected below belongs to this
        // file alone.
        log.clear();
        EXPECT_FALSE(manager->loadShader(name)) << name;
        ASSERT_EQ(log.lines().size(), 1u) << name;
        EXPECT_EQ(log.lines()[0].level, ELL_ERROR) << name;
        EXPECT_NE(log.lines()[0].text.find("Not a shader description"), std::string::npos) << name;
    }
    EXPECT_EQ(manager->size(), 0);
    // The good file lies in the same folder and still loads, so the refusals above came from the
    // contents and not from the path.
    EXPECT_TRUE(manager->loadShader("good.shd"));
}
