// The application's folder paths: names join their folder with one separator, saves land in
// the save folder, and a path too long for its buffer leaves it unusable instead of cut.
#include "support/TempDir.h"

#include "Data/FileSystemVnf.h"

#include "vnf/io/FileStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileSystemVnf, OpensFilesResourcesAndSavesInTheirFolders)
{
    vntest::TempDir data;
    vntest::TempDir saves;
    data.Write("file.txt", "abc");
    FileSystemVnf folders(data.Path().c_str(), (saves.Path() + "/").c_str());
    ASSERT_TRUE(folders.Valid());
    EXPECT_EQ(std::string(folders.FilesPath()), data.Path());
    EXPECT_EQ(std::string(folders.ResourcesPath()), data.Path());

    vnf::FileStream* file = folders.openFile("file.txt");
    ASSERT_NE(file, nullptr);
    char text[4] = {};
    EXPECT_EQ(file->Read(text, 3), 3);
    EXPECT_STREQ(text, "abc");
    folders.closeFile(file);
    EXPECT_EQ(file, nullptr);
    folders.closeFile(file);

    EXPECT_EQ(folders.openResource("missing.bin"), nullptr);
    vnf::FileStream* save = folders.openSavefile("SaveGame.bin");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->Write("xy", 2), 2);
    folders.closeFile(save);
    EXPECT_EQ(vntest::ReadFile(saves.Path() + "/SaveGame.bin"), "xy");
}

TEST(FileSystemVnf, APathTooLongForItsBufferIsNotCut)
{
    std::string const longPath = "/" + std::string(300, 'a');
    FileSystemVnf folders(longPath.c_str(), "/tmp/");
    EXPECT_FALSE(folders.Valid());
    EXPECT_STREQ(folders.FilesPath(), "");
    EXPECT_EQ(folders.openFile("x"), nullptr);
    FileSystemVnf none(nullptr, nullptr);
    EXPECT_FALSE(none.Valid());
}

} // namespace
