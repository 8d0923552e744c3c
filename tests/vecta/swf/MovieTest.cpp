/*
 * Writes movies with swfwriter and reads them back through the low-level File and Stream classes,
 * without building a definition. readMovie() turns a byte string into a Reading, and the tests
 * compare its tag codes with kSampleCodes, which lists the top-level tags of sampleTags() in
 * order; the two must change together. The same tags are read plain and compressed, whole, cut
 * short and with altered bytes. One test pins the exact bytes of small records, since a round trip
 * would not show a mistake that writer and reader share.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Rect.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;
using swfwriter::Bytes;

namespace {

class MovieTest : public vectatest::VectaTest {};

// What a reader of a whole movie sees: header fields and every top-level tag code.
struct Reading {
    bool headerOk = false;
    bool compressed = false;
    int version = 0;
    std::uint32_t fileLength = 0;
    Rect frame;
    int rate = 0;
    int frameCount = 0;
    std::vector<int> codes;
    // Set when the data ran out; stays false when the walk stopped at End or at the length limit.
    bool ended = false;
};

// Opens the movie the way the player does: plain bodies through the read-ahead file, compressed
// ones through the inflater, and walks the tags until End, the file length or the data runs out.
Reading readMovie(Bytes const& bytes)
{
    Reading r;
    File file(File::memory_buffer, static_cast<int>(bytes.size()), const_cast<std::uint8_t*>(bytes.data()));
    unsigned char header[8];
    // The byte count is tested first, so the signature is looked at only when all 8 bytes arrived.
    if (file.read(header, 8) != 8 || header[1] != 'W' || header[2] != 'S' ||
        (header[0] != 'F' && header[0] != 'C'))
        return r;
    r.headerOk = true;
    r.compressed = header[0] == 'C';
    r.version = header[3];
    r.fileLength = header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::uint32_t>(header[7]) << 24;
    File* body = r.compressed ? zlib_adapter::make_inflater(&file) : getBufferedFile(&file);
    // Inflated positions begin at 0 after the header, plain ones at the start of the file, so a
    // stated length of 100 gives a limit of 92 or 100. In a signed 64-bit type a compressed length
    // below 8 turns negative instead of huge, and the loop does not run.
    long long limit = r.compressed ? static_cast<long long>(r.fileLength) - 8 : r.fileLength;
    {
        // The enclosing block ends the stream's life before the body it reads from is destroyed.
        Stream s(body, r.compressed);
        r.frame.read(&s);
        r.rate = s.readU16();
        r.frameCount = s.readU16();
        while (!s.hasEnded() && s.getPosition() < limit) {
            int code = s.openTag();
            // openTag() may itself run out of data; its result is then not recorded.
            if (s.hasEnded())
                break;
            r.codes.push_back(code);
            s.closeTag();
            if (code == 0)
                break;
        }
        r.ended = s.hasEnded();
    }
    destroy(body);
    return r;
}

Bytes sampleTags()
{
    // Pixels for a 4 x 2 image at 4 bytes each, 32 bytes in all.
    std::vector<std::uint8_t> pixels(4 * 4 * 2, 0x40);
    swfwriter::PlaceObject2 place;
    place.characterId = 2;
    place.name = "menu";
    return swfwriter::concat({
        swfwriter::setBackgroundColor(1, 2, 3),
        swfwriter::defineBitsLossless(swfwriter::kDefineBitsLossless2, 1, 5, 4, 2, pixels),
        swfwriter::nativeImage(3, 1, 1, true, Bytes(40, 1)),
        swfwriter::defineSprite(2, 1, swfwriter::concat({swfwriter::showFrame(), swfwriter::endTag()})),
        swfwriter::placeObject2(place),
        swfwriter::tag(77, Bytes(100, 'm')), // long body, short form not possible
        swfwriter::tag(43, {'x', 0}, true),  // long form with a short length
        swfwriter::showFrame(),
        swfwriter::endTag(),
    });
}

// The sprite counts once, as 39: the ShowFrame and End inside its body are passed over with it and
// do not appear here.
std::vector<int> const kSampleCodes = {9, 36, 200, 39, 26, 77, 43, 1, 0};

TEST(SwfWriterGolden, SmallRecordsHaveTheirKnownBytes)
{
    swfwriter::BitWriter rect;
    swfwriter::writeRect(rect, {0, 11000, 0, 8000});
    // 11000 needs 14 bits plus a sign bit, so the width field holds 15 and the record takes 5 + 4
    // * 15 = 65 bits, padded to 9 bytes.
    EXPECT_EQ(rect.data(), (Bytes{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}));

    swfwriter::BitWriter cx;
    swfwriter::CxForm form;
    form.hasMult = true;
    swfwriter::writeCxForm(cx, form, false, 10);
    // The bits 0 1 1010 mean no add terms, mult terms present, 10 bits each. Three times 256
    // follows, which makes 36 bits, padded to 5 bytes.
    EXPECT_EQ(cx.data(), (Bytes{0x69, 0x00, 0x40, 0x10, 0x00}));

    swfwriter::BitWriter m;
    swfwriter::Matrix translate;
    translate.translateX = 1;
    translate.translateY = -1;
    swfwriter::writeMatrix(m, translate);
    EXPECT_EQ(m.data(), (Bytes{0x04, 0xE0})); // 0 0 00010 01 11 + padding

    EXPECT_EQ(swfwriter::showFrame(), (Bytes{0x40, 0x00}));
    // 2 << 6 | 0x3F is 0x00BF; the six low bits all set announce a 32-bit length, here 5.
    EXPECT_EQ(swfwriter::tag(2, Bytes(5, 0), true), (Bytes{0xBF, 0x00, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(swfwriter::setBackgroundColor(1, 2, 3), (Bytes{0x43, 0x02, 1, 2, 3}));
}

TEST_F(MovieTest, PlainAndCompressedMoviesReadBackTagByTag)
{
    for (bool compressed : {false, true}) {
        swfwriter::MovieHeader h;
        h.version = 9;
        h.frameCount = 3;
        Bytes movie = swfwriter::movie(h, sampleTags(), compressed);
        Reading r = readMovie(movie);
        ASSERT_TRUE(r.headerOk);
        EXPECT_EQ(r.compressed, compressed);
        EXPECT_EQ(r.version, 9);
        EXPECT_EQ(r.frame.x_max, 11000.0f);
        EXPECT_EQ(r.frame.y_max, 8000.0f);
        EXPECT_EQ(r.rate, 24 << 8);
        EXPECT_EQ(r.frameCount, 3);
        EXPECT_EQ(r.codes, kSampleCodes) << compressed;
        EXPECT_FALSE(r.ended);
        // A compressed movie states its inflated length, not the size of the file.
        if (!compressed) {
            EXPECT_EQ(r.fileLength, movie.size());
        }
    }
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(MovieTest, CompressedBodyPositionsStartAfterTheHeader)
{
    Bytes body = swfwriter::movieBody(swfwriter::MovieHeader{}, sampleTags());
    Bytes movie = swfwriter::movie(swfwriter::MovieHeader{}, sampleTags(), true);
    File file(File::memory_buffer, static_cast<int>(movie.size()), movie.data());
    file.seek(8);
    File* inflater = zlib_adapter::make_inflater(&file);
    {
        Stream s(inflater, true);
        EXPECT_TRUE(s.isCompressedBody());
        // The End tag is the last two bytes of the body.
        s.setPosition(static_cast<int>(body.size()) - 2);
        EXPECT_EQ(s.openTag(), 0);
        // Goes back after the end was reached. The frame rectangle fills bytes 0 to 8, so the rate
        // is at 9.
        s.setPosition(9);
        EXPECT_EQ(s.readU16(), 24 << 8);
    }
    destroy(inflater);
}

TEST_F(MovieTest, TruncatedAndCorruptMoviesEndCleanly)
{
    Bytes tags = sampleTags();
    for (bool compressed : {false, true}) {
        Bytes movie = swfwriter::movie(swfwriter::MovieHeader{}, tags, compressed);
        // Every cut point of the file.
        for (std::size_t keep = 0; keep < movie.size(); keep += compressed ? 3 : 1) {
            Bytes cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(keep));
            Reading r = readMovie(cut);
            // Whatever was read before the cut must be the beginning of the full list, with no
            // invented tags.
            ASSERT_LE(r.codes.size(), kSampleCodes.size()) << keep;
            for (std::size_t i = 0; i < r.codes.size(); ++i)
                ASSERT_EQ(r.codes[i], kSampleCodes[i]) << keep;
        }
        // Flipped bytes anywhere in the body.
        std::mt19937 rng(compressed ? 11 : 12);
        for (int round = 0; round < 200; ++round) {
            Bytes bad = movie;
            // Indexes start at 8, so the header stays valid, and the XOR value is 1 to 255, so
            // each step really changes its byte.
            for (int k = 0; k < 3; ++k)
                bad[8 + rng() % (bad.size() - 8)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            Reading r = readMovie(bad);
            EXPECT_TRUE(r.headerOk);
        }
    }
}

TEST_F(MovieTest, NotAMovieIsRefusedBeforeReading)
{
    for (Bytes bytes : {Bytes{}, Bytes{'F', 'W'}, Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}}) {
        Reading r = readMovie(bytes);
        EXPECT_FALSE(r.headerOk);
    }
}

} // namespace
