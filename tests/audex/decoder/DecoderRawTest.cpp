/*
 * Runs the raw PCM decoder over a small caller-owned array and checks copying, looping, seeking
 * and decoding by reference. Decode and DecodeRef count bytes while Seek counts frames, so here
 * one 16-bit stereo frame is four bytes. The fixture makes stream, stream cursor, decoder and
 * decoder cursor in that order, and takes the last three down in reverse.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderRaw.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
struct Raw : ::testing::Test {
    short samples[8] = {10, 11, 20, 21, 30, 31, 40, 41};  // four stereo frames
    TrackParams params{2, 8000, 16, 4};
    // The size is in bytes: eight shorts make 16.
    StreamMemoryBufferParams memory{samples, 16, false, false};
    StreamMemoryBuffer stream{&memory};
    StreamCursorInterface* sc = stream.CreateNewCursor();
    DecoderInterface* decoder = DecoderRawFactory(&params);
    DecoderCursorInterface* cursor = decoder->CreateNewCursor(sc);
    ~Raw() override
    {
        decoder->DestroyCursor(cursor);
        Delete(decoder);
        stream.DestroyCursor(sc);
    }
};
} // namespace

TEST_F(Raw, DecodeCopiesFramesAndStopsAtTheEnd)
{
    short out[8] = {};
    EXPECT_EQ(cursor->Decode(out, 0), 0);
    EXPECT_EQ(cursor->Decode(out, -4), 0);
    // Twelve bytes are three frames, so out[4] is the third frame's left sample, 30. Four bytes
    // remain, and the next call returns 4 instead of 12.
    EXPECT_EQ(cursor->Decode(out, 12), 12);
    EXPECT_EQ(out[4], 30);
    EXPECT_TRUE(cursor->HasData());
    EXPECT_EQ(cursor->Decode(out, 12), 4);
    EXPECT_FALSE(cursor->HasData());
    EXPECT_EQ(cursor->Decode(out, 12), 0);
}

TEST_F(Raw, LoopingDecodeFillsTheRequestFromTheStart)
{
    cursor->SetLoop(true);
    short out[12] = {};
    EXPECT_EQ(cursor->Decode(out, 24), 24);
    short const expected[12] = {10, 11, 20, 21, 30, 31, 40, 41, 10, 11, 20, 21};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
    EXPECT_TRUE(cursor->HasData());
}

TEST_F(Raw, SeekAcceptsTheEndAndRefusesBeyond)
{
    test::LogCapture log;
    // Position 4 is the end of the four frames: accepted, but with nothing left to decode.
    EXPECT_EQ(cursor->Seek(4), 0);
    EXPECT_FALSE(cursor->HasData());
    EXPECT_EQ(cursor->Seek(5), -1);
    EXPECT_TRUE(log.Contains("Decoder seek failed : position is outside stream"));
    EXPECT_EQ(cursor->Seek(2), 0);
    short out[2] = {};
    EXPECT_EQ(cursor->Decode(out, 4), 4);
    EXPECT_EQ(out[0], 30);
}

TEST_F(Raw, ReferenceDecodePointsIntoTheStream)
{
    EXPECT_TRUE(cursor->AllowBufferReference());
    void* ref = nullptr;
    EXPECT_EQ(cursor->DecodeRef(ref, 8), 8);
    // The reference is the address of the array itself, so nothing was copied.
    EXPECT_EQ(ref, static_cast<void*>(samples));
    EXPECT_EQ(static_cast<TrackParams*>(decoder->GetParam())->numChannels, 2);
    EXPECT_EQ(decoder->GetType(), 0);
}

TEST(AudexRawDecoder, NullParametersGiveZeroTrackParameters)
{
    DecoderInterface* decoder = DecoderRawFactory(nullptr);
    // Null parameters and a null stream still give a usable cursor object that reports zeros.
    DecoderCursorInterface* cursor = decoder->CreateNewCursor(nullptr);
    TrackParams const& t = cursor->GetTrackParams();
    EXPECT_EQ(t.numChannels, 0);
    EXPECT_EQ(t.samplingRate, 0);
    EXPECT_FALSE(cursor->AllowBufferReference());
    EXPECT_FALSE(cursor->HasData());
    decoder->DestroyCursor(cursor);
    decoder->DestroyCursor(nullptr);
    Delete(decoder);
}
