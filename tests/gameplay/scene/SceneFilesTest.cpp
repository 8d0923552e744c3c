// The engine's files over the resource table: a base name the table knows opens that resource
// whatever directory the engine gives, other names reach the engine's own folders unchanged,
// and the resource file reads, seeks, clones and reports like any engine file.
#include "gameplay/data/GameDataFolder.h"

#include "Data/FileManager.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Engine/CustomReadFile.h"

#include "vnf/io/Fs.h"

#include <gtest/gtest.h>

#include <string>

namespace gd = vntools::gamedata;

namespace {

// Reads from the current position, so a file not at its start gives less than its size. The buffer
// is cut to what read reports, and a zero or negative count gives an empty string.
std::string ReadAll(lumora::io::IReadFile& file)
{
    std::string out(static_cast<std::size_t>(file.getSize()), '\0');
    const int got = file.read(out.data(), static_cast<unsigned>(out.size()));
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0u);
    return out;
}

// Checks that file names resolve to entries of the resource table and that a resource behaves as
// an engine file. SetUp writes one plain and one compressed resource, loads the table with
// FileManager::Init, then adds a loose file that has no entry. The tests go from the name lookup,
// through CustomFileSystem, which gives either a CustomReadFile or the engine's own file, down to
// reads, seeks and clones on CustomReadFile itself. Init must come after WriteGameData, as the ids
// are looked up in the table it loads.
class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.WriteGameData({
            {{"data/textures/Wall.PNG", "wall_png"}, "wall bytes", gd::Storage::Plain},
            {{"data/models/crate.lsdb", "crate_lsdb"}, "0123456789", gd::Storage::Compressed},
        }));
        ASSERT_TRUE(FileManager::Init()) << FileManager::LastError();
        folder.Write("loose/other.txt", "loose file");
    }

    gametest::GameDataFolder folder;
    vnf::Fs fs;
};

// The directory is dropped at either kind of slash, letters are lowered and the dot becomes an
// underscore: x\y\WALL.png gives WALL.png, then wall_png. An empty base name, as in dir/, has no
// id.
TEST_F(SceneFiles, NamesMapToResourcesByTheirBaseNamesShortForm)
{
    const int wall = FileManager::s_mgr->_GetId("wall_png");
    // Were the lookup to fail, its -1 would equal the id of an unknown name and the cases below
    // could agree by failing together.
    ASSERT_GE(wall, 0);
    struct Case {
        const char* name;
        int id;
    } const cases[] = {
        {"Data/Textures/Wall.PNG", wall},
        {"wall_png", wall},
        {"wall.png", wall},
        {"x\\y\\WALL.png", wall},
        {"some/where/crate.lsdb", FileManager::s_mgr->_GetId("crate_lsdb")},
        {"loose/other.txt", -1},
        {"", -1},
        {"dir/", -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CustomFileSystem::ResourceIdOf(c.name), c.id);
    }
}

TEST_F(SceneFiles, AResourceOpensAsItsStreamAndOtherNamesGoToTheEngineUnchanged)
{
    boost::intrusive_ptr<CustomFileSystem> files(new CustomFileSystem(fs));
    boost::intrusive_ptr<lumora::io::IReadFile> a = files->createAndOpenFile("Data/Textures/Wall.PNG");
    boost::intrusive_ptr<lumora::io::IReadFile> b = files->createAndOpenFile("wall_png");
    ASSERT_TRUE(a && b);
    EXPECT_NE(dynamic_cast<CustomReadFile*>(a.get()), nullptr);
    EXPECT_EQ(ReadAll(*a), "wall bytes");
    EXPECT_EQ(ReadAll(*b), "wall bytes");
    EXPECT_STREQ(a->getFileName(), "data/textures/Wall.PNG");

    // A directory the table does not know is passed on whole.
    boost::intrusive_ptr<lumora::io::IReadFile> loose = files->createAndOpenFile((folder.Path() + "/loose/other.txt").c_str());
    ASSERT_TRUE(loose);
    EXPECT_EQ(dynamic_cast<CustomReadFile*>(loose.get()), nullptr);
    EXPECT_EQ(ReadAll(*loose), "loose file");
    EXPECT_FALSE(files->createAndOpenFile("nowhere/missing.bin"));
    EXPECT_FALSE(files->createAndOpenFile("missing.bin", ""));

    EXPECT_EQ(files->getFileDir("a/b/Crate.TGA"), "");
    EXPECT_EQ(files->getAbsolutePath("a/b/Crate.TGA"), "crate_tga");
}

TEST_F(SceneFiles, ReadSeekAndCloneMoveIndependently)
{
    const int crate = FileManager::s_mgr->_GetId("crate_lsdb");
    boost::intrusive_ptr<CustomReadFile> file(new CustomReadFile(crate));
    ASSERT_TRUE(file->isOpen());
    // The size is that of the unpacked contents, as this resource is stored compressed.
    EXPECT_EQ(file->getSize(), 10);
    char buf[4] = {};
    EXPECT_EQ(file->read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    // A true second argument moves from the current position: 3 + 2 = 5. The refused seeks below
    // leave that position as it was.
    EXPECT_TRUE(file->seek(2, true));
    EXPECT_EQ(file->getPos(), 5);
    EXPECT_FALSE(file->seek(11, false)) << "past the end";
    EXPECT_FALSE(file->seek(-1, false));
    EXPECT_EQ(file->getPos(), 5);

    boost::intrusive_ptr<lumora::io::IReadFile> kept = file->clone(true);
    boost::intrusive_ptr<lumora::io::IReadFile> fresh = file->clone(false);
    EXPECT_EQ(kept->getPos(), 5);
    EXPECT_EQ(fresh->getPos(), 0);
    EXPECT_EQ(kept->read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "56");
    EXPECT_EQ(file->getPos(), 5) << "a clone has its own stream";
    EXPECT_EQ(std::string(kept->getFullPath()).empty(), false);
}

// The -2 defaults are values no check expects, so a callback that did not run cannot pass for a
// result.
struct AsyncResult {
    int count = -2;
    int failed = -2;
    lumora::io::IReadFile* file = nullptr;
};

void Record(int count, int failed, lumora::io::IReadFile* file, void* user)
{
    auto* r = static_cast<AsyncResult*>(user);
    r->count = count;
    r->failed = failed;
    r->file = file;
}

TEST_F(SceneFiles, AsynchronousReadsCompleteAtOnceAndAnEmptyReadReportsAnError)
{
    boost::intrusive_ptr<CustomReadFile> file(new CustomReadFile(FileManager::s_mgr->_GetId("crate_lsdb")));
    char buf[4] = {};
    AsyncResult r;
    // This overload takes an offset: 4 bytes from 6 are the last ones of 10. The callback has run
    // by the time the call returns, so a stack buffer and result will do. A true return does not
    // mean bytes were read; failed tells that.
    EXPECT_TRUE(file->readAsync(buf, 4, 6, &Record, &r));
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.file, file.get());
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(file->readAsync(buf, 0, &Record, &r));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(file->readAsync(buf, 4, &Record, &r)) << "at the end";
    EXPECT_EQ(r.failed, 1);
}

TEST_F(SceneFiles, AResourceWithoutBytesIsNotOpenAndGivesNoFile)
{
    gametest::GameDataFolder other;
    ASSERT_TRUE(other.WriteGameData({{{"data/gone.bin", "gone_bin"}, "x", gd::Storage::Plain}}));
    // The table is loaded again from the second folder; the stored bytes are removed only
    // afterwards, so the id is known but there is nothing to open.
    ASSERT_TRUE(FileManager::Init());
    std::remove(other.Stored("data/gone.bin", gd::Storage::Plain).c_str());
    boost::intrusive_ptr<CustomReadFile> file(new CustomReadFile(FileManager::s_mgr->_GetId("gone_bin")));
    EXPECT_FALSE(file->isOpen());
    char buf[2];
    EXPECT_EQ(file->read(buf, 2), 0);
    EXPECT_FALSE(file->seek(0));
    AsyncResult r;
    file->readAsync(buf, 2, &Record, &r);
    EXPECT_EQ(r.failed, 1);
    boost::intrusive_ptr<CustomFileSystem> files(new CustomFileSystem(fs));
    EXPECT_FALSE(files->createAndOpenFile("gone.bin"));
    boost::intrusive_ptr<CustomReadFile> outside(new CustomReadFile(12345));
    EXPECT_FALSE(outside->isOpen());
    EXPECT_STREQ(outside->getFileName(), "");
}

} // namespace
