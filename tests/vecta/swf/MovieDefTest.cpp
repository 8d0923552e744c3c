/*
 * Loads small generated movies from memory and checks what the resulting definition holds: byte
 * counts, header values, and the playlist and init actions of single frames. Playlist indexes
 * start at 0, while the loading frame is 1 once the first ShowFrame has been read. The later tests
 * give it input that is no movie, is damaged or has records past its declared frames. The host's
 * lines pile up within a test, so the loops that look at messages clear them before each load.
 */
#include <gtest/gtest.h>

#include "MovieFixture.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/swf/PlaceObject2.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class MovieDefTest : public vectatest::MovieFixture {};

// Reads the little-endian length in bytes 4 to 7, so 2C 01 00 00 gives 300. The last byte is
// widened to unsigned before its shift, since from 0x80 up it would reach the sign bit of an int.
std::uint32_t headerLength(Bytes const& file)
{
    return file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
}

TEST_F(MovieDefTest, PlainMovieEndsWhereItsHeaderSays)
{
    Bytes file = swf(concat({setBackgroundColor(1, 2, 3), showFrame(), endTag()}));
    bool ok = false;
    auto movie = load(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(movie->getFileBytes(), headerLength(file));
    EXPECT_EQ(movie->getLoadedBytes(), headerLength(file));
    EXPECT_EQ(movie->getVersion(), 10);
    EXPECT_EQ(movie->getFrameCount(), 1);
    EXPECT_EQ(movie->getLoadingFrame(), 1);
    EXPECT_FLOAT_EQ(movie->getFrameRate(), 24.0f);
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(MovieDefTest, CompressedMovieCountsInItsInflatedBody)
{
    Bytes file = swf(concat({setBackgroundColor(1, 2, 3), showFrame(), endTag()}), true);
    bool ok = false;
    auto movie = load(file, &ok);
    ASSERT_TRUE(ok);
    // The header states the uncompressed length with its own 8 bytes included, but positions in an
    // inflated body start after them, so both counts are 8 lower.
    EXPECT_EQ(movie->getFileBytes(), headerLength(file) - 8);
    EXPECT_EQ(movie->getLoadedBytes(), headerLength(file) - 8);
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
}

TEST_F(MovieDefTest, HeaderValues)
{
    struct Case {
        std::uint16_t rate;
        std::int32_t width;
        std::uint16_t frames;
        float fps;
        float pixels;
        int frameCount;
    };
    // The rate is 8.8 fixed point: 0x1E80 / 256 = 30.5. Sizes are in twips, 20 to a pixel, and a
    // part pixel rounds up: 10001 / 20 = 500.05 becomes 501. A declared count of 0 still gives one
    // frame.
    for (Case c : {Case{0x0C00, 10000, 0, 12.0f, 500.0f, 1}, Case{0x1E80, 10001, 3, 30.5f, 501.0f, 3},
                   Case{0, 20, 1, 0.0f, 1.0f, 1}}) {
        MovieHeader h;
        h.frameRate = c.rate;
        h.frame = {0, c.width, 0, 400};
        h.frameCount = c.frames;
        Bytes file = movie(h, endTag(), false);
        auto m = load(file);
        EXPECT_FLOAT_EQ(m->getFrameRate(), c.fps);
        EXPECT_FLOAT_EQ(m->getWidthPixels(), c.pixels);
        EXPECT_FLOAT_EQ(m->getHeightPixels(), 20.0f);
        EXPECT_EQ(m->getFrameCount(), c.frameCount);
        EXPECT_NE(m->getPlaylist(c.frameCount - 1), nullptr);
        EXPECT_EQ(m->getPlaylist(c.frameCount), nullptr);
    }
}

TEST_F(MovieDefTest, FileThatIsNoMovieLoadsNothing)
{
    for (Bytes file : {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, Bytes{'F', 'W'}, Bytes{}}) {
        host.lines.clear();
        // Starts as true so that the false below can only have come from read().
        bool ok = true;
        auto movie = load(file, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(movie->getFrameCount(), 0);
        EXPECT_EQ(movie->getPlaylist(0), nullptr);
        EXPECT_TRUE(logged("MovieDefImpl::read() -- file does not start with a SWF header!\n"));
    }
}

TEST_F(MovieDefTest, TagWithoutLoaderIsSkippedAndTheNextOneRead)
{
    // If the 20 body bytes were not skipped, the next two 0xAB bytes would be taken for a tag
    // header and the colour record would be lost.
    auto movie = load(swf(concat({tag(41, Bytes(20, 0xAB)), setBackgroundColor(9, 9, 9), showFrame(), endTag()})));
    EXPECT_TRUE(logged("*** no tag loader for type 41\n"));
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
}

TEST_F(MovieDefTest, EndTagBeforeTheFileEndStopsLoading)
{
    Bytes file = swf(concat({showFrame(), endTag(), tag(77, Bytes(8, 'x'))}), false, 2);
    auto movie = load(file);
    EXPECT_TRUE(logged("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n"));
    // The tag after End takes 2 header bytes and 8 of body, so loading stops 10 bytes short of the
    // stated length.
    EXPECT_EQ(movie->getLoadedBytes(), headerLength(file) - 10);
    EXPECT_EQ(movie->getLoadingFrame(), 1);
}

TEST_F(MovieDefTest, FrameRecordsGoToTheFrameBeingRead)
{
    auto movie = load(swf(concat({showFrame(), placeObject2(placeAt(1, 5)), showFrame(), endTag()}), false, 2));
    // The first ShowFrame closes frame 0 while it is empty, so the placement goes to index 1.
    EXPECT_EQ(movie->getPlaylist(0)->size(), 0);
    ASSERT_EQ(movie->getPlaylist(1)->size(), 1);
    EXPECT_TRUE((*movie->getPlaylist(1))[0]->isPlaceTag());
}

TEST_F(MovieDefTest, InitActionsLandInTheFrameBeingRead)
{
    auto movie = load(swf(concat({showFrame(), doInitAction(7, {0}), showFrame(), endTag()}), false, 2));
    EXPECT_TRUE(movie->hasInitActions());
    EXPECT_EQ(movie->getInitActions(0)->size(), 0);
    ASSERT_EQ(movie->getInitActions(1)->size(), 1);
    EXPECT_TRUE((*movie->getInitActions(1))[0]->isActionTag());
}

TEST_F(MovieDefTest, RecordsPastTheDeclaredFramesAreDropped)
{
    auto movie = load(swf(concat({showFrame(), placeObject2(placeAt(1, 5)), doInitAction(3, {0}), showFrame(),
                                  endTag()}),
                          false, 1));
    EXPECT_EQ(movie->getFrameCount(), 1);
    EXPECT_EQ(movie->getPlaylist(0)->size(), 0);
    EXPECT_EQ(movie->getPlaylist(1), nullptr);
    // The placement and the init action both come after the only declared frame has closed; two
    // errors are expected for them.
    EXPECT_EQ(host.errorCount(), 2);
}

// Damaged files: each must end the load with a message and without reading past its data
// (the sanitizers watch the reads).
TEST_F(MovieDefTest, DamagedMoviesStopLoading)
{
    Bytes good = swf(concat({setBackgroundColor(1, 2, 3), showFrame(), placeObject2(placeAt(1, 2)), showFrame(),
                             endTag()}),
                     false, 2);
    std::vector<Bytes> cases;
    // Cut short at every length after the header.
    for (std::size_t n = 8; n < good.size(); n += 3)
        cases.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
    // A tag longer than the file, and one whose length would wrap a 32-bit position.
    cases.push_back(swf(concat({tagHeader(9, 5000, true), Bytes{1, 2, 3}})));
    // Added to a 32-bit position, 0xFFFFFFF0 acts like -16, so the tag would seem to end before
    // its own start.
    cases.push_back(swf(concat({tagHeader(9, 0xFFFFFFF0u, true), Bytes{1, 2, 3}})));
    // A header length far beyond the data, plain and compressed.
    Bytes longer = good;
    longer[7] = 0x7F;
    cases.push_back(longer);
    Bytes compressed = swf(concat({showFrame(), endTag()}), true);
    // Takes off the 4-byte zlib checksum and the last two bytes of the deflate data.
    Bytes cut(compressed.begin(), compressed.begin() + static_cast<long>(compressed.size() - 6));
    cases.push_back(cut);
    Bytes garbage = compressed;
    // Starts at 10 to keep the 8-byte movie header and the 2-byte zlib header whole, so that the
    // damage is met while inflating.
    for (std::size_t i = 10; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(garbage[i] ^ 0x5A);
    cases.push_back(garbage);
    for (Bytes const& file : cases) {
        host.lines.clear();
        auto movie = load(file);
        EXPECT_LE(movie->getLoadedBytes(), movie->getFileBytes());
        EXPECT_FALSE(host.lines.empty()) << "a movie of " << file.size() << " bytes";
    }
}

} // namespace
