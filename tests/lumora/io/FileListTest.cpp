/*
 * Lists folders of a temporary data folder and checks order, bounds and the link to the file
 * system's working directory, which decides what createFileList shows.
 */
#include "lumora/io/CVnfFileList.h"
#include "lumora/io/CVnfFileSystem.h"

#include "DataFolder.h"

#include <gtest/gtest.h>

using lumora::io::CVnfFileList;

TEST(FileList, SubFoldersFirstThenNamesIgnoringCase)
{
    iotest::DataFolder data;
    data.Write("list/b.txt", "b");
    data.Write("list/A.txt", "a");
    data.Write("list/z/inner", "z");
    data.Write("list/.hidden", "h");
    CVnfFileList list("list");
    // The listing is not recursive: z counts as one entry and its inner file is left out, while
    // the dot file is included.
    ASSERT_EQ(list.getFileCount(), 4u);
    EXPECT_STREQ(list.getFileName(0), "z");
    EXPECT_TRUE(list.isDirectory(0));
    EXPECT_STREQ(list.getFileName(1), ".hidden");
    EXPECT_STREQ(list.getFileName(2), "A.txt");
    EXPECT_STREQ(list.getFileName(3), "b.txt");
    EXPECT_FALSE(list.isDirectory(3));
    EXPECT_EQ(std::string(list.getFullFileName(2)), data.Path() + "/list/A.txt");
    // An index equal to the count gives null or false instead of reading past the end.
    EXPECT_EQ(list.getFileName(4), nullptr);
    EXPECT_EQ(list.getFullFileName(4), nullptr);
    EXPECT_FALSE(list.isDirectory(4));
}

TEST(FileList, MissingAndEmptyFoldersListNothing)
{
    iotest::DataFolder data;
    data.Write("empty/.keep", "");
    EXPECT_EQ(CVnfFileList("missing").getFileCount(), 0u);
    // The dot file that creates the folder is itself listed, hence 1.
    CVnfFileList empty("empty");
    EXPECT_EQ(empty.getFileCount(), 1u);
}

TEST(FileList, WorkingDirectoryOfTheFileSystemIsListed)
{
    iotest::DataFolder data;
    data.Write("top.txt", "t");
    data.Write("levels/one.lvl", "1");
    lumora::io::CVnfFileSystem fs(data.Fs());
    auto root = fs.createFileList();
    ASSERT_EQ(root->getFileCount(), 2u);
    EXPECT_STREQ(root->getFileName(0), "levels");
    // A list made after this call shows the new folder, with names relative to it.
    fs.changeWorkingDirectoryTo("levels");
    auto levels = fs.createFileList();
    ASSERT_EQ(levels->getFileCount(), 1u);
    EXPECT_STREQ(levels->getFileName(0), "one.lvl");
}
