/*
 * Loads movies with sound tags while a recording handler takes the place of the sound output, and
 * compares what it was given with values worked out by hand. Event sounds come from defineSound(),
 * with ADPCM data built bit by bit in AdpcmWriter; stream sounds come as a head followed by
 * blocks. The handler must be installed before load(), because sounds are created and stream
 * blocks appended during loading. Playing and stopping wait until a loaded tag is executed, and
 * deleting until the movie is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MovieFixture.h"
#include "vecta/core/CastTo.h"
#include "vecta/swf/AdpcmDecoder.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/SpriteDefinition.h"
#include "vecta/swf/StartSoundTag.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Keeps what createSound() received in created and writes the other calls as text in calls, so
// that a test can compare them and their order in one step.
class RecordingSoundHandler : public SoundHandler {
public:
    struct Created {
        std::vector<std::int16_t> samples; // the data as 16-bit little-endian values
        Bytes bytes;
        int sampleCount, format, rate;
        bool stereo;
    };
    std::vector<Created> created;
    std::vector<std::string> calls;
    // Returned by isActive(); set to false before loading to get a handler that is installed but
    // inactive.
    bool active = true;

    int createSound(void const* data, int byteCount, int sampleCount, int format, int rate, bool stereo) override
    {
        Created c{{}, {}, sampleCount, format, rate, stereo};
        auto const* b = static_cast<std::uint8_t const*>(data);
        if (b)
            c.bytes.assign(b, b + byteCount);
        // Joins byte pairs low byte first, so F6 FF gives -10. An odd last byte is left out.
        for (int i = 0; i + 1 < byteCount; i += 2)
            c.samples.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
        created.push_back(c);
        // The entry is already pushed, so the first call returns 1 + 99 = 100. An id is therefore
        // 100 plus the index in created.
        return static_cast<int>(created.size()) + 99;
    }
    void appendSound(int id, void const*, int bytes) override
    {
        calls.push_back("append " + std::to_string(id) + " " + std::to_string(bytes));
    }
    void playSound(int id, int loops) override
    {
        calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops));
    }
    void stopSound(int id) override { calls.push_back("stop " + std::to_string(id)); }
    void deleteSound(int id) override { calls.push_back("delete " + std::to_string(id)); }
    bool isActive() override { return active; }
};

class SoundTagsTest : public vectatest::MovieFixture {
protected:
    // Takes part only when a test passes its address to set_sound_handler(). The fixture's
    // TearDown() removes it again before this member is destroyed.
    RecordingSoundHandler handler;
};

// ADPCM data: code size, then packets of an initial sample and index per channel and codes.
struct AdpcmWriter {
    BitWriter w;
    // Two bits hold the code width less 2, so widths of 2 to 5 can be written.
    explicit AdpcmWriter(int codeBits) { w.writeUB(static_cast<std::uint32_t>(codeBits - 2), 2); }
    // Stereo data needs two calls in a row, left then right, before the codes. The 6-bit index
    // field holds at most 63.
    void packet(std::int16_t sample, int index) { w.writeSB(sample, 16), w.writeUB(static_cast<std::uint32_t>(index), 6); }
    void code(std::uint32_t c, int bits) { w.writeUB(c, bits); }
};

// The samples argument goes into the tag as stated and is not checked against the data, so a test
// can claim more than it supplies.
Bytes adpcmSound(std::uint16_t id, std::uint32_t samples, Bytes const& data, bool stereo = false)
{
    SoundFormat f;
    f.format = 1;
    f.stereo = stereo;
    return defineSound(id, f, samples, data);
}

TEST_F(SoundTagsTest, WithoutHandlerSoundTagsAreSilent)
{
    SoundFormat f;
    auto movie = load(swf(concat({defineSound(1, f, 4, Bytes(8, 0)), startSound(1, swfwriter::SoundInfo{}),
                                  soundStreamHead(18, f, 4), soundStreamBlock(Bytes(8, 0)), showFrame(), endTag()})));
    // With no handler installed the tags must leave no sample, no playlist entry and no stream id,
    // and must log nothing.
    EXPECT_EQ(movie->getSoundSample(1), nullptr);
    EXPECT_EQ(movie->getPlaylist(0)->size(), 0);
    EXPECT_EQ(movie->mStreamSoundId, -1);
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(SoundTagsTest, AdpcmDecodesAgainstHandWorkedVectors)
{
    set_sound_handler(&handler);
    AdpcmWriter one(2);
    // The initial sample is itself the first output sample, so a count of 1 needs no codes.
    one.packet(1234, 5);
    AdpcmWriter three(2);
    three.packet(0, 0);
    three.code(0b01, 2); // +((2*1+1)*7)>>1 = +10, index 2
    three.code(0b11, 2); // -((2*1+1)*9)>>1 = -13, index 4
    auto movie = load(swf(concat({adpcmSound(1, 1, one.w.data()), adpcmSound(2, 3, three.w.data()), endTag()})));
    ASSERT_EQ(handler.created.size(), 2u);
    EXPECT_EQ(handler.created[0].samples, (std::vector<std::int16_t>{1234}));
    EXPECT_EQ(handler.created[0].format, SoundHandler::kNative16);
    EXPECT_EQ(handler.created[1].samples, (std::vector<std::int16_t>{0, 10, -3}));
    EXPECT_EQ(handler.created[1].rate, 44100);
    ASSERT_NE(movie->getSoundSample(2), nullptr);
    EXPECT_EQ(movie->getSoundSample(2)->getSoundId(), 101);
}

TEST_F(SoundTagsTest, AdpcmStartsANewPacketEvery4096Samples)
{
    set_sound_handler(&handler);
    AdpcmWriter w(3);
    w.packet(100, 0);
    // A packet is the initial sample plus 4095 codes. The next head follows without padding to a
    // byte boundary: it starts at bit 2 + 22 + 4095 * 3 = 12309.
    for (int i = 1; i < 4096; ++i)
        w.code(0, 3); // +(7 >> 2) = +1 each, index stays 0
    w.packet(-500, 10);
    load(swf(concat({adpcmSound(1, 4097, w.w.data()), endTag()})));
    ASSERT_EQ(handler.created.size(), 1u);
    auto const& s = handler.created[0].samples;
    ASSERT_EQ(s.size(), 4097u);
    EXPECT_EQ(s[1], 101);
    EXPECT_EQ(s[4095], 100 + 4095);
    // The new head replaces the running value, which had reached 4195.
    EXPECT_EQ(s[4096], -500);
}

TEST_F(SoundTagsTest, StereoInterleavesLeftAndRight)
{
    set_sound_handler(&handler);
    AdpcmWriter w(2);
    w.packet(10, 0);
    w.packet(-10, 0);
    // Codes alternate between the channels as the heads do. At index 0 the step is 7, so left
    // becomes 10 + 10 = 20 and right -10 - 10 = -20. The stated count of 2 is per channel, so four
    // values come out.
    w.code(0b01, 2);
    w.code(0b11, 2);
    load(swf(concat({adpcmSound(1, 2, w.w.data(), true), endTag()})));
    EXPECT_EQ(handler.created[0].samples, (std::vector<std::int16_t>{10, -10, 20, -20}));
    EXPECT_TRUE(handler.created[0].stereo);
}

TEST_F(SoundTagsTest, DecodedSamplesAndIndexesAreClamped)
{
    int sample = 32767;
    int index = 88;
    // The largest upward 4-bit code, given at both upper limits: neither value may pass its limit.
    decodeAdpcmCode(0b0111, 4, &sample, &index);
    EXPECT_EQ(sample, 32767);
    EXPECT_EQ(index, 88);
    sample = -32768;
    // The index is still 88 here, so this is the largest possible step downward.
    decodeAdpcmCode(0b1111, 4, &sample, &index);
    EXPECT_EQ(sample, -32768);
    index = 0;
    decodeAdpcmCode(0b00000, 5, &sample, &index);
    EXPECT_EQ(index, 0);
    index = 1;
    // The largest 5-bit magnitude raises the index by 16, from 1 to 17.
    decodeAdpcmCode(0b01111, 5, &sample, &index);
    EXPECT_EQ(index, 17);
}

TEST_F(SoundTagsTest, SampleCountBeyondTheDataIsCut)
{
    set_sound_handler(&handler);
    AdpcmWriter w(2);
    w.packet(0, 0);
    // The data is 2 + 22 bits, or 3 bytes, so the initial sample is the only one there is.
    auto movie = load(swf(concat({adpcmSound(1, 0xFFFFFFF0u, w.w.data()), setBackgroundColor(1, 2, 3), showFrame(), endTag()})));
    ASSERT_EQ(handler.created.size(), 1u);
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
    EXPECT_EQ(handler.created[0].samples, (std::vector<std::int16_t>{0}));
    EXPECT_EQ(handler.created[0].sampleCount, 1);
    // Both the count and the short data are reported; the tags after it still load.
    EXPECT_EQ(host.errorCount(), 2);
}

// A damaged movie's sound tag claiming about 2 GB and 2^31 - 1 stereo samples, with a packet and
// a few codes in the file: what is there is decoded, and no storage is sized from the claims
// (the count times the channels once wrapped and the samples were written into nothing).
TEST_F(SoundTagsTest, ATagClaimingGigabytesDecodesOnlyTheSamplesTheFileHolds)
{
    set_sound_handler(&handler);
    AdpcmWriter w(2);
    w.packet(100, 0);
    w.packet(-100, 0);
    // Each 4-bit write is two 2-bit codes, 01 for left and 01 for right, which adds 39 stereo
    // samples after the initial one.
    for (int i = 1; i < 40; ++i)
        w.code(0b0101, 4);
    // DefineSound in the long form: the length, the id, ADPCM at 44 kHz, 16-bit stereo, the count.
    Bytes tag{0xBF, 0x03, 0x00, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x1F, 0xFF, 0xFF, 0xFF, 0x7F};
    Bytes const data = w.w.data();
    tag.insert(tag.end(), data.begin(), data.end());
    // Compressed, with the header claiming the most a movie's length can say: the reader takes
    // the tag as inside the movie, and only the inflated data tells where it ends.
    Bytes movie = swf(tag, true);
    movie[4] = movie[5] = movie[6] = 0xFF;
    movie[7] = 0x7F;
    load(movie);
    ASSERT_EQ(handler.created.size(), 1u);
    auto const& created = handler.created[0];
    EXPECT_TRUE(created.stereo);
    EXPECT_GE(created.sampleCount, 1);
    // The end of the data is looked for every 256 samples.
    EXPECT_LE(created.sampleCount, 256);
    EXPECT_EQ(created.samples.size(), 2u * static_cast<std::size_t>(created.sampleCount));
    ASSERT_GE(created.samples.size(), 2u);
    EXPECT_EQ(created.samples[0], 100);
    EXPECT_EQ(created.samples[1], -100);
    EXPECT_GE(host.errorCount(), 1);
}

TEST_F(SoundTagsTest, SixteenBitLittleEndianArrivesAsFormat7)
{
    set_sound_handler(&handler);
    // Rate code 2 is 22050 Hz and 0 is 5512. Both sounds hold 2 samples in 4 bytes: 2 bytes a
    // sample in 16-bit mono, 1 byte per channel in 8-bit stereo. Only the 16-bit one changes its
    // format number, from 3 to 7.
    SoundFormat sixteen{3, 2, true, false};
    SoundFormat eight{3, 0, false, true};
    load(swf(concat({defineSound(1, sixteen, 2, Bytes{1, 2, 3, 4}), defineSound(2, eight, 2, Bytes{9, 8, 7, 6}),
                     endTag()})));
    ASSERT_EQ(handler.created.size(), 2u);
    EXPECT_EQ(handler.created[0].format, 7);
    EXPECT_EQ(handler.created[0].rate, 22050);
    EXPECT_EQ(handler.created[0].bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(handler.created[1].format, 3);
    EXPECT_EQ(handler.created[1].rate, 5512);
    EXPECT_TRUE(handler.created[1].stereo);
}

TEST_F(SoundTagsTest, StartSoundPlaysOrStops)
{
    set_sound_handler(&handler);
    SoundFormat f;
    swfwriter::SoundInfo stop;
    stop.syncStop = true;
    swfwriter::SoundInfo loops;
    loops.loops = 3;
    loops.inPoint = 5;
    loops.envelope = {{0, 1, 2}, {44, 3, 4}};
    auto movie = load(swf(concat({defineSound(1, f, 2, Bytes(4, 0)), startSound(1, stop), startSound(1, loops),
                                  startSound(9, swfwriter::SoundInfo{}), showFrame(), endTag()})));
    auto const& list = *movie->getPlaylist(0);
    // The start tag for the undefined sound 9 adds no entry; it only logs the message checked
    // below.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(dynamic_cast<StartSoundTag*>(list[1])->mEnvelope.size(), 2);
    list[0]->execute(nullptr);
    list[1]->execute(nullptr);
    // Must add no call to the record, unlike execute() on the same tag.
    list[1]->executeState(nullptr);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"stop 100", "play 100 3"}));
    EXPECT_TRUE(logged("start_sound_loader: sound_id 9 is not defined\n"));
    handler.calls.clear();
    // The list above is a reference into the movie, so it must not be used after this line.
    movie = nullptr;
    // The dictionary's samples go first, then the movie's stream sound.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"delete 100", "delete -1"}));
}

TEST_F(SoundTagsTest, StreamSoundStartsInTheFrameOfItsFirstBlock)
{
    set_sound_handler(&handler);
    SoundFormat f;
    Bytes body = concat({soundStreamHead(45, f, 512), showFrame(), showFrame(), soundStreamBlock(Bytes(6, 1)),
                         soundStreamBlock(Bytes(4, 1)), showFrame(), endTag()});
    auto movie = load(swf(concat({defineSprite(5, 3, body), endTag()})));
    auto* sprite = castTo<SpriteDefinition>(movie->getCharacterDef(5));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->mStreamSoundId, 100);
    // The head is in frame 0, but two ShowFrames pass before the first block, so the start is
    // frame 2, counted from 0. The second block is appended and leaves it unchanged.
    EXPECT_EQ(sprite->mStreamSoundStartFrame, 2);
    EXPECT_EQ(handler.created[0].sampleCount, 512);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"append 100 6", "append 100 4"}));
}

TEST_F(SoundTagsTest, InactiveHandlerSetsUpNoStream)
{
    set_sound_handler(&handler);
    handler.active = false;
    SoundFormat f;
    auto movie = load(swf(concat({soundStreamHead(18, f, 4), soundStreamBlock(Bytes(8, 0)), endTag()})));
    EXPECT_EQ(movie->mStreamSoundId, -1);
    EXPECT_TRUE(handler.created.empty());
    // An inactive handler is hidden by getSoundHandler(), while getInstalledSoundHandler() still
    // returns it.
    EXPECT_EQ(getSoundHandler(), nullptr);
    EXPECT_EQ(getInstalledSoundHandler(), &handler);
}

} // namespace

// Only the byte vector is shortened, so the header and the tag both keep their full lengths and
// neither can tell the decoder where to stop.
TEST_F(SoundTagsTest, AdpcmStopsWhereTheMovieEndsNotWhereTheTagClaims)
{
    set_sound_handler(&handler);
    AdpcmWriter w(2);
    w.packet(0, 0);
    for (int i = 1; i < 4096; ++i)
        w.code(0b01, 2);
    Bytes movie = swf(concat({adpcmSound(1, 4096, w.w.data()), endTag()}));
    // Cut the movie inside the sound's codes: the tag still claims all of them.
    movie.resize(movie.size() - 900);
    load(movie);
    ASSERT_EQ(handler.created.size(), 1u);
    auto const& s = handler.created[0].samples;
    // Only codes the file holds are decoded: a quarter byte each after the packet's head.
    EXPECT_GT(s.size(), 1u);
    // The sound has 3 bytes of head and 1024 of codes. The cut takes the 2-byte End tag and 898
    // bytes of codes, leaving 126 bytes or 504 codes, well under the bound of 1096.
    EXPECT_LT(s.size(), 4096u - 3000u);
}
