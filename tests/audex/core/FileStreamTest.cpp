/*
 * Runs the C-file stream and its cursors against a file system held in memory, so the test
 * controls both the contents and which opens fail. The fixture installs that file system as the
 * shared instance, and streams and cursors open and close their files through it. Its count of
 * open files shows who holds one: the stream opens its file while it is created and lets it go
 * again, whereas a cursor keeps its own open until it is destroyed.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "audex/files/FileSystemInterface.h"
#include "audex/core/StreamCFile.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// Files held in memory; opens can be made to fail after a number of successes.
class MemoryFileSystem : public FileSystemInterface {
public:
    class File : public FileInterface {
    public:
        explicit File(std::string const& bytes) : mBytes(bytes) {}
        int Read(void* buffer, int size, int count) override
        {
            // Clamps to the bytes left: at position 9 of 10 a request for 4 gives 1, and at the
            // end 0.
            int n = std::min<int>(size * count, static_cast<int>(mBytes.size()) - mPos);
            if (n <= 0)
                return 0;
            std::memcpy(buffer, mBytes.data() + mPos, static_cast<size_t>(n));
            mPos += n;
            return n / size;
        }
        int Seek(int offset, int origin) override
        {
            // The offset is added to the end for origin 2, so only zero or negative offsets
            // succeed there.
            int target = origin == 0 ? offset : (origin == 1 ? mPos + offset : static_cast<int>(mBytes.size()) + offset);
            if (target < 0 || target > static_cast<int>(mBytes.size()))
                return -1;
            mPos = target;
            return 0;
        }
        int Tell() override { return mPos; }

    private:
        std::string mBytes;
        int mPos = 0;
    };

    FileInterface* OpenFile(char const* path, int mode) override
    {
        EXPECT_EQ(mode, 6);
        auto it = files.find(path);
        // A count of 0 refuses every open, while the negative default is never decremented and so
        // sets no limit.
        if (it == files.end() || opensLeft == 0)
            return nullptr;
        if (opensLeft > 0)
            --opensLeft;
        ++open;
        return new File(it->second);
    }
    void CloseFile(FileInterface* f) override
    {
        --open;
        delete f;
    }
    std::map<std::string, std::string> files;
    int opensLeft = -1;
    int open = 0;
};

struct FileStreams : ::testing::Test {
    FileStreams()
    {
        fs.files["ten.raw"] = "0123456789";
        FileSystemInterface::SetInstance(&fs);
    }
    // The instance points at a member of the fixture, so it is cleared before that member is
    // destroyed.
    ~FileStreams() override { FileSystemInterface::SetInstance(nullptr); }
    MemoryFileSystem fs;
};
} // namespace

TEST_F(FileStreams, EndOfStreamIsAtTheSizeSoTheLastByteIsRead)
{
    StreamInterface* stream = StreamCFileFactory(const_cast<char*>("ten.raw"));
    EXPECT_EQ(stream->Size(), 10);
    EXPECT_EQ(fs.open, 0);  // the stream keeps no file open
    StreamCursorInterface* c = stream->CreateNewCursor();
    EXPECT_EQ(fs.open, 1);
    unsigned char out[16] = {};
    EXPECT_EQ(c->Read(out, 9), 9);
    EXPECT_FALSE(c->EndOfStream());  // position 9 of 10: one byte left
    EXPECT_EQ(c->Read(out + 9, 4), 1);
    EXPECT_EQ(out[9], '9');
    EXPECT_TRUE(c->EndOfStream());
    EXPECT_EQ(c->Seek(10, 0), 0);
    EXPECT_EQ(c->Seek(11, 0), -1);
    EXPECT_EQ(c->Tell(), 10);  // forgotten, then asked of the file again
    // The cursor's origin 2 counts back from the last byte, 9 - 0 = 9, unlike the file's own Seek,
    // which would land on 10.
    EXPECT_EQ(c->Seek(0, 2), 0);
    EXPECT_EQ(c->Tell(), 9);
    stream->DestroyCursor(c);
    EXPECT_EQ(fs.open, 0);
    Delete(stream);
}

TEST_F(FileStreams, MissingFilesAndFailedCursorOpens)
{
    test::LogCapture log;
    StreamInterface* missing = StreamCFileFactory(const_cast<char*>("none.raw"));
    EXPECT_TRUE(log.Contains("Init could not access none.raw"));
    EXPECT_EQ(missing->CreateNewCursor(), nullptr);
    Delete(missing);

    fs.opensLeft = 1;  // the stream's own open succeeds, the cursor's fails
    StreamInterface* stream = StreamCFileFactory(const_cast<char*>("ten.raw"));
    StreamCursorInterface* c = stream->CreateNewCursor();
    // A failed open still yields a cursor, unlike the missing file above. It must be destroyed as
    // usual.
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Contains("Could not load file ten.raw"));
    unsigned char out[4];
    EXPECT_EQ(c->Read(out, 4), 0);
    EXPECT_EQ(c->Tell(), -1);
    EXPECT_EQ(c->Seek(0, 0), -1);
    EXPECT_TRUE(c->EndOfStream());
    stream->DestroyCursor(c);
    Delete(stream);
}
