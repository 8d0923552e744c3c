/*
 * Checks how the native bank decoder reads, refuses and plays banks that are built in memory. A
 * spec is written to bytes, some tests then change single words of that image, and a Bank wraps it
 * in a stream and a decoder. Creating a cursor hands the stream to the decoder, so the tables, the
 * log and the track parameters are looked at only after that. Broken images must log a refusal and
 * leave a cursor with zero channels and no data, while odd but valid ones must give exactly the
 * expected samples. Both groups are parameterized, so a new case is one more entry in a table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BankFixture.h"
#include "support/AudexTestSupport.h"
#include "support/CaseName.h"

using namespace audex;
using namespace banktest;

namespace {

TEST(NativeBankReader, ReadsEveryTableOfTheSampleBank)
{
    // Format 2 in stereo, because this is the format that carries the coefficient extension
    // checked below.
    Bank bank(vntools::SampleBankSpec(2, 2));
    DecoderNativeCursor* c = bank.Cursor();
    ASSERT_NE(c->GetTrackParams().numChannels, 0);
    // The tables are filled while the cursor is created; the decoder has not seen the stream
    // before that.
    NativeBank& t = bank.Tables();
    EXPECT_EQ(t.chunks.formatTag, 2);
    EXPECT_EQ(t.chunks.channels, 2);
    EXPECT_EQ(t.chunks.sampleRate, 8000u);
    EXPECT_EQ(t.chunks.bitsPerSample, 16) << "stored as 4, always read as the output width";
    EXPECT_EQ(t.chunks.fmtSize, 12u);
    ASSERT_TRUE(t.hasFmtExtended);
    EXPECT_EQ(t.fmtExtended.numCoef, 7);
    // Two 16-bit words, samples per block and pair count, plus 7 pairs of 4 bytes: 4 + 28 = 32.
    EXPECT_EQ(t.fmtExtended.cbSize, 32);
    EXPECT_EQ(t.fmtExtended.coef[1][0], 512);
    EXPECT_EQ(t.fmtExtended.coef[1][1], -256);
    ASSERT_EQ(t.segments.count, 3);
    EXPECT_EQ(t.segments.records[1].sampleCount, 600u);
    // No cue, one cue, two cues: the implicit ones complete the list.
    EXPECT_EQ(t.segmentCues[0], (std::vector<int32_t>{0, 100, 300, 399}));
    // The list holds start, entry, exit and last frame. A missing entry cue falls on frame 0 and a
    // missing exit cue on the last frame, here 600 - 1 = 599; segment 2 gives only its entry cue,
    // 50.
    EXPECT_EQ(t.segmentCues[1], (std::vector<int32_t>{0, 0, 599, 599}));
    EXPECT_EQ(t.segmentCues[2], (std::vector<int32_t>{0, 50, 299, 299}));
    EXPECT_EQ(t.stateNames.at("calm"), 0);
    EXPECT_EQ(t.stateNames.at("fight"), 1);
    EXPECT_EQ(t.states.playlists, (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(t.transitions.size(), 2u);
    EXPECT_EQ(t.transitions[0][1].ruleIndex, 0);
    EXPECT_EQ(t.transitions[0][1].resetPlaylist, 1);
    EXPECT_EQ(t.transitions[1][0].ruleIndex, 1);
    EXPECT_EQ(t.rules.count, 2);
    EXPECT_EQ(t.rules.records[0].syncPoint, 6);
    EXPECT_FLOAT_EQ(t.rules.records[0].fadeOutDuration, 0.02f);
    EXPECT_EQ(t.playlists.GetNbPlaylists(), 2);
    EXPECT_EQ(t.playlists.GetPlaylist(1)->GroupCount(), 2);
    EXPECT_EQ(t.playlists.GetPlaylist(1)->ElementCount(), 3);
    EXPECT_FALSE(static_cast<DecoderNative*>(bank.decoder)->NeedsParse());
}

TEST(NativeBankReader, LaterStateNameWinsAndTransitionsAreIndexedByRank)
{
    // Two states whose names are made equal. The name map then keeps one entry, which points to
    // the later state, while both states keep their playlists.
    auto spec = StatePerSegment({{Level(50, 100), {}}, {Level(50, 200), {}}}, 1);
    spec.states[1].name = "s0";
    // Six rules, so that the rule index 5 used below is in range; a transition to a missing rule
    // would get the bank refused.
    spec.rules.assign(6, {});
    // Both records start from state 0 and name no target. Their order among the records of that
    // state gives the target: the first becomes [0][0], the second [0][1], and state 1 is left
    // with an empty row.
    spec.transitions = {{0, 5, 1}, {0, -1, 0}};
    Bank bank(spec);
    bank.Cursor();
    NativeBank& t = bank.Tables();
    EXPECT_EQ(t.stateNames.size(), 1u);
    EXPECT_EQ(t.stateNames.at("s0"), 1);
    EXPECT_EQ(t.states.playlists, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(t.transitions[0][0].ruleIndex, 5);
    EXPECT_EQ(t.transitions[0][0].resetPlaylist, 1);
    EXPECT_EQ(t.transitions[0][1].ruleIndex, -1);
    EXPECT_TRUE(t.transitions[1].empty());
}

TEST(NativeBankReader, NamesOrderByteWiseWithTheShorterFirst)
{
    // The state name map depends on this order. Upper case sorts before lower case, as B is 0x42
    // and a is 0x61, and 0xe9 counts as 233; as a signed char it would be -23 and sort before a.
    StringCompare less;
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_FALSE(less("abc", "ab"));
    EXPECT_TRUE(less("B", "a"));
    EXPECT_TRUE(less("a", "\xe9"));  // bytes compare unsigned
}

// One way to break a bank: damage edits the bytes of a valid image in place, and name becomes part
// of the test's name.
struct BrokenBank {
    std::string name;
    std::function<void(std::string&)> damage;
};

uint32_t U32At(std::string const& s, size_t at)
{
    // Little-endian. The bytes go through unsigned char so that values from 0x80 up do not extend
    // their sign, and the last one is widened before the shift because it can reach the top bit.
    // The caller must make sure that four bytes exist at this offset.
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
           static_cast<unsigned char>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// Word n of the payload of the named chunk.
void SetWord(std::string& s, char const* id, size_t n, uint32_t v)
{
    // The offset found is that of the chunk's id. The id and the size take 4 bytes each, so the
    // payload starts 8 bytes later: word 2 lies at 8 + 8 = 16 from the id.
    size_t at = vntools::FindBankChunk(s, id);
    // A missing chunk marks the test as failed but returns only from this helper, so the caller
    // goes on with the image unchanged.
    ASSERT_NE(at, std::string::npos) << id;
    vntools::PutBankU32(s, at + 8 + 4 * n, v);
}

// Each parameter starts from the same valid mono bank of format 1, so the damage alone explains
// the refusal.
class NativeBankRefused : public ::testing::TestWithParam<BrokenBank> {};

TEST_P(NativeBankRefused, WithALoggedErrorAndAnUnusableCursor)
{
    std::string bytes = vntools::WriteNativeBank(vntools::SampleBankSpec(1, 1)).bytes;
    GetParam().damage(bytes);
    // Must exist before the cursor is created, since the refusal is logged at that moment.
    test::LogCapture log;
    Bank bank(bytes);
    DecoderNativeCursor* c = bank.Cursor();
    EXPECT_EQ(c->GetTrackParams().numChannels, 0);
    EXPECT_EQ(c->GetTrackParams().samplingRate, 0);
    EXPECT_FALSE(c->HasData());
    std::vector<int16_t> out(64);
    // The size is in bytes: 128 fills the 64 samples exactly. An unusable cursor must report 0
    // bytes rather than an error code.
    EXPECT_EQ(c->Decode(out.data(), 128), 0);
    EXPECT_TRUE(log.Contains("Native bank refused"));
    // A second cursor does not read the broken bank again.
    EXPECT_EQ(bank.Cursor()->GetTrackParams().numChannels, 0);
}

// Most cases change one word. In the table chunks word 0 is the record count, so the first record
// starts at word 1. Indexes are set just past what exists or far beyond: the sample bank has 3
// segments, 2 states and 2 rules, hence segment 3, state 2 and rule 2. Nine channels is one more
// than the eight that another test plays. The rate 0x40000000 at 2 bytes a frame makes 2^31 bytes
// a second, one more than a signed 32-bit count can hold.
INSTANTIATE_TEST_SUITE_P(
    Native, NativeBankRefused,
    ::testing::Values(
        BrokenBank{"WrongMagic", [](std::string& s) { s[3] = 'X'; }},
        BrokenBank{"HeaderSizeNot16", [](std::string& s) { vntools::PutBankU32(s, 4, 20); }},
        BrokenBank{"EmptyChunkArea", [](std::string& s) { vntools::PutBankU32(s, 20, 32); }},
        BrokenBank{"AreaLongerThanTheFile", [](std::string& s) { vntools::PutBankU32(s, 20, 0x7FFFFF00); }},
        BrokenBank{"FileEndsInsideTheArea",
                   [](std::string& s) { vntools::PutBankU32(s, 20, static_cast<uint32_t>(s.size() + 1000)); }},
        BrokenBank{"TooShortForItsHeader", [](std::string& s) { s.resize(12); }},
        BrokenBank{"ChunkRunsPastTheArea",
                   [](std::string& s) { vntools::PutBankU32(s, vntools::FindBankChunk(s, "Stat") + 4, 100000); }},
        BrokenBank{"FormatRecordTooLong",
                   [](std::string& s) {
                       size_t at = vntools::FindBankChunk(s, "Afmt");
                       // The size word follows the 4-byte id. The sample bank's format record is
                       // 12 bytes long, so 16 claims one word too many.
                       vntools::PutBankU32(s, at + 4, 16);
                   }},
        BrokenBank{"RecordCountZero", [](std::string& s) { SetWord(s, "Segm", 0, 0); }},
        BrokenBank{"RecordCountNegative", [](std::string& s) { SetWord(s, "Grpe", 0, 0xFFFFFFFFu); }},
        BrokenBank{"SegmentRecordsTooLarge", [](std::string& s) { SetWord(s, "Segm", 0, 1); }},
        BrokenBank{"CueOfAMissingSegment", [](std::string& s) { SetWord(s, "Cues", 2, 7); }},
        BrokenBank{"CueOutsideItsSegment", [](std::string& s) { SetWord(s, "Cues", 3, 5000); }},
        BrokenBank{"StateOfAMissingPlaylist", [](std::string& s) { SetWord(s, "Stat", 1, 9); }},
        BrokenBank{"StateNameWithoutItsEnd",
                   [](std::string& s) {
                       // Skips the chunk header (8), the record count (4) and the first state's
                       // playlist index (4) to reach its name.
                       size_t at = vntools::FindBankChunk(s, "Stat") + 8 + 4 + 4;
                       // Fills the name field to its last byte, which leaves no terminator in it.
                       for (size_t i = 0; i < 28; ++i)
                           s[at + i] = 'x';
                   }},
        BrokenBank{"TransitionFromAMissingState", [](std::string& s) { SetWord(s, "Trsn", 1, 2); }},
        BrokenBank{"TransitionToAMissingRule", [](std::string& s) { SetWord(s, "Trsn", 3, 2); }},
        BrokenBank{"GroupOfAMissingPlaylist", [](std::string& s) { SetWord(s, "Grps", 1, 4); }},
        BrokenBank{"ElementOfAMissingGroup", [](std::string& s) { SetWord(s, "Grpe", 3, 3); }},
        BrokenBank{"ElementOfAMissingSegment", [](std::string& s) { SetWord(s, "Grpe", 4, 3); }},
        BrokenBank{"ElementPositionOutsideItsPlaylist", [](std::string& s) { SetWord(s, "Grpe", 2, 40); }},
        // Record 3 is the first element of a random group; word 8 of a record is its weight.
        BrokenBank{"NegativeWeight", [](std::string& s) { SetWord(s, "Grpe", 1 + 3 * 8 + 7, 0xFFFFFFF0u); }},
        BrokenBank{"NineChannels", [](std::string& s) { SetWord(s, "Afmt", 0, 1 | (9u << 16)); }},
        BrokenBank{"RateZero", [](std::string& s) { SetWord(s, "Afmt", 1, 0); }},
        // A second of output would not fit the 32-bit byte counts of snapshots and rewinds.
        BrokenBank{"RateBeyondTheByteCounts", [](std::string& s) { SetWord(s, "Afmt", 1, 0x40000000u); }},
        BrokenBank{"NegativeCue", [](std::string& s) { SetWord(s, "Cues", 3, 0xFFFFFFFFu); }},
        BrokenBank{"GroupsBeforePlaylists",
                   [](std::string& s) { vntools::PutBankU32(s, vntools::FindBankChunk(s, "Plst"), 0x78787878); }}),
    [](auto const& info) { return vntest::CaseName(info.param.name); });

TEST(NativeBankReader, MsAdpcmBanksNeedTheirCoefficientsAndAtMostTwoChannels)
{
    std::string bytes = vntools::WriteNativeBank(vntools::SampleBankSpec(2, 1)).bytes;
    size_t msae = vntools::FindBankChunk(bytes, "Msae");
    ASSERT_NE(msae, std::string::npos);
    // The first word of this chunk packs two values: samples per block in the low half and the
    // number of coefficient pairs in the high half. The low half is kept, so that only the pair
    // count is wrong in the next two images.
    uint32_t samplesPerBlock = U32At(bytes, msae + 8) & 0xFFFFu;
    std::string tooMany = bytes;
    SetWord(tooMany, "Msae", 0, samplesPerBlock | (300u << 16));
    std::string noPairs = bytes;
    SetWord(noPairs, "Msae", 0, samplesPerBlock);
    std::string noExtension = bytes;
    // Overwriting the id makes the chunk an unknown one, which the reader skips, so the bank has
    // format 2 without its extension.
    vntools::PutBankU32(noExtension, msae, 0x78787878);
    for (std::string const& s : {tooMany, noPairs, noExtension}) {
        test::LogCapture log;
        Bank bank(s);
        EXPECT_EQ(bank.Cursor()->GetTrackParams().numChannels, 0);
        EXPECT_TRUE(log.Contains("Native bank refused"));
    }
    std::string threeChannels = bytes;
    // The low half of this word is the format tag and the high half the channel count. The tag
    // stays 2 and the extension is intact, so three channels are the only fault.
    SetWord(threeChannels, "Afmt", 0, 2u | (3u << 16));
    Bank bank(threeChannels);
    EXPECT_EQ(bank.Cursor()->GetTrackParams().numChannels, 0);
}

TEST(NativeBankReader, EightChannelImaPlaysAndUnknownChunksAreSkipped)
{
    auto spec = vntools::SampleBankSpec(17, 8);
    // The payload of 13 bytes is no whole number of words, so skipping must not rely on a multiple
    // of 4.
    spec.extraChunks.push_back({"Junk", std::string(13, 'j')});
    Bank bank(spec);
    DecoderNativeCursor* c = bank.Cursor();
    EXPECT_EQ(c->GetTrackParams().numChannels, 8);
    EXPECT_EQ(c->GetTrackParams().bitsPerSample, 16);
    EXPECT_FALSE(Take(c, 100).empty());
}

// Damaged banks of every format: never a crash or an overread (the sanitizers watch), and a
// refused bank always leaves an unusable cursor.
TEST(NativeBankReader, MutatedBanksNeverCrash)
{
    // The count runs on from bank to bank and is not reset for each seed. The whole test repeats
    // exactly, but a seed run on its own can meet other draws.
    FixedDraws draws;
    test::LogCapture quiet;
    for (int tag : {1, 17, 2}) {
        std::string bytes = vntools::WriteNativeBank(vntools::SampleBankSpec(tag, tag == 2 ? 2 : 1)).bytes;
        for (uint32_t seed = 0; seed < 150; ++seed) {
            Bank bank(vntools::MutateBank(bytes, seed));
            DecoderNativeCursor* c = bank.Cursor();
            // A refused bank has no data, so this loop is passed over and only the calls after it
            // reach the unusable cursor.
            for (int i = 0; i < 12 && c->HasData(); ++i) {
                // After four calls, up to 388 frames, a state change is requested so that damaged
                // transitions and rules are used too.
                if (i == 4)
                    c->SetInteractiveMusicState("fight");
                // 97 is odd, so the calls end at changing places inside blocks instead of lining
                // up with them.
                Take(c, 97);
            }
            // Rewinds as far as the cursor allows and decodes again, which also exercises the
            // stored positions. On a refused cursor Take still works, because it counts at least
            // one channel.
            c->Rewind(c->GetRewindLimit());
            Take(c, 50);
        }
    }
}

} // namespace

namespace {

TEST(NativeBankReader, AnUnknownSampleFormatLeavesNoSubDecoderAndSaysSo)
{
    std::string bytes = vntools::WriteNativeBank(vntools::SampleBankSpec(1, 1)).bytes;
    // Tag 3 with one channel. The tables themselves stay valid, so the failure comes from choosing
    // a sub-decoder and not from a refused bank.
    SetWord(bytes, "Afmt", 0, 3u | (1u << 16));
    test::LogCapture log;
    Bank bank(bytes);
    DecoderNativeCursor* c = bank.Cursor();
    EXPECT_TRUE(log.Contains("Assertion failed (DecoderNativeCursor:"));
    EXPECT_TRUE(log.Contains("Could not initialize Audex native subdecoder"));
    EXPECT_EQ(c->GetTrackParams().numChannels, 0);
    std::vector<int16_t> out(16);
    EXPECT_EQ(c->Decode(out.data(), 32), 0);
    // The log keeps growing during the test, so each call is recognised by the wording of its own
    // message.
    EXPECT_TRUE(log.Contains("Not Audex native subdecoder, cannot decode"));
    EXPECT_EQ(c->Seek(0), -1);
    EXPECT_TRUE(log.Contains("Not Audex native subdecoder, cannot Seek"));
    c->SetLoop(true);
    EXPECT_TRUE(log.Contains("Not Audex native subdecoder, cannot SetLoop"));
    EXPECT_FALSE(c->HasData());
    // Nothing is expected from these two calls except that they return without a sub-decoder to
    // pass them on to.
    c->Rewind(10);
    c->Reset();
}

} // namespace

namespace {

// Banks that break no bound play as their tables say, whatever the reader once refused.
struct PlayableBank {
    std::string name;
    // A function and not a value, because the test builds the spec afresh for the first bank and
    // again for each ADPCM format.
    std::function<vntools::NativeBankSpec()> spec;
    std::vector<int16_t> heard;  // everything the track plays, in calls of 64 frames
};

vntools::NativeBankSpec OnePlaylist(std::vector<vntools::BankSegment> segments, std::vector<vntools::BankGroup> groups,
                                    std::vector<vntools::BankElement> elements)
{
    // Format tag and channel count keep the spec's defaults; the playback test replaces the tag
    // for its ADPCM runs.
    vntools::NativeBankSpec spec;
    spec.sampleRate = 8000;
    spec.segments = std::move(segments);
    spec.states = {{"only", 0}};
    spec.playlists = {{0, 1}};
    spec.groups = std::move(groups);
    spec.elements = std::move(elements);
    return spec;
}

std::vector<int16_t> Joined(std::vector<std::vector<int16_t>> const& parts)
{
    std::vector<int16_t> all;
    for (auto const& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The banks here look odd but break no rule of the reader, so a refusal is a failure, as is one
// wrong sample.
class NativeBankPlayable : public ::testing::TestWithParam<PlayableBank> {};

// Everything the track plays in calls of 64 frames; bounded, so that a track that never ends
// fails rather than hangs.
std::vector<int16_t> TakeAll(DecoderNativeCursor* c)
{
    std::vector<int16_t> heard;
    // At most 1000 * 64 = 64000 frames, far more than the 100 of the longest case, so an endless
    // track shows up as a mismatch.
    for (int i = 0; i < 1000 && c->HasData(); ++i) {
        std::vector<int16_t> piece = Take(c, 64);
        // Data may be announced where none follows, as in a track whose passes are all empty;
        // stopping here avoids the remaining calls.
        if (piece.empty())
            break;
        heard.insert(heard.end(), piece.begin(), piece.end());
    }
    return heard;
}

TEST_P(NativeBankPlayable, PlaysWhatItsTablesSay)
{
    test::LogCapture log;
    Bank bank(GetParam().spec());
    DecoderNativeCursor* c = bank.Cursor();
    EXPECT_FALSE(log.Contains("Native bank refused"));
    EXPECT_EQ(c->GetTrackParams().numChannels, 1);
    EXPECT_EQ(TakeAll(c), GetParam().heard);
    EXPECT_FALSE(c->HasData());
    // The ADPCM formats give as many frames, and rewinding replays without a fault.
    for (int tag : {17, 2}) {
        vntools::NativeBankSpec spec = GetParam().spec();
        spec.formatTag = tag;
        spec.blockBytesPerChannel = 64;
        Bank adpcm(spec);
        DecoderNativeCursor* a = adpcm.Cursor();
        // Only the length is compared, since ADPCM is lossy and does not return the exact samples.
        EXPECT_EQ(TakeAll(a).size(), GetParam().heard.size()) << "format " << tag;
        a->Rewind(a->GetRewindLimit());
        TakeAll(a);
    }
    // The capture spans the whole test, so this covers the two ADPCM banks as well.
    EXPECT_FALSE(log.Contains("Native bank refused"));
}

INSTANTIATE_TEST_SUITE_P(
    Native, NativeBankPlayable,
    ::testing::Values(
        // The entry cue (300) lies after the exit cue (100): the pass holds no frame; with an
        // exit point to the last frame the element plays from its entry cue to its end.
        PlayableBank{"EntryCueAfterExitCuePlaysOnToTheEnd",
                     [] {
                         // The fifth value of the element is its exit point, here 1 for the last
                         // frame. Playing from cue 300 to frame 399 gives 100 frames, and frame
                         // 300 of the ramp holds 1000 + 300 = 1300.
                         return OnePlaylist({{Ramp(400, 1000), {300, 100}}}, {{0, 0, 0, 1, -1}},
                                            {{0, 0, 0, 0, 1, 1, 1}});
                     },
                     Ramp(100, 1300)},
        PlayableBank{"EntryCueAfterExitCueEndsTheElement",
                     [] {
                         // With exit point 0 the pass would run from 300 back to 100 and holds
                         // nothing, so only the second element is heard.
                         return OnePlaylist({{Ramp(400, 1000), {300, 100}}, {Ramp(30, 5000), {}}}, {{0, 0, 0, 1, -1}},
                                            {{0, 0, 0, 0, 0, 1, 1}, {0, 0, 1, 0, 0, 1, 1}});
                     },
                     Ramp(30, 5000)},
        PlayableBank{"EntryCueAfterExitCueRepeatingForeverEnds",
                     [] {
                         // The sixth value, the loop count, is 0 for endless. Repeating an empty
                         // pass would never yield a frame, so the track has to end instead of
                         // spinning.
                         return OnePlaylist({{Ramp(400, 1000), {300, 100}}}, {{0, 0, 0, 1, -1}},
                                            {{0, 0, 0, 0, 0, 0, 1}});
                     },
                     std::vector<int16_t>{}},
        PlayableBank{"EmptySegmentIsPassedOver",
                     [] {
                         // The middle element plays a segment without frames. The neighbours must
                         // join without a gap: 50 + 30 = 80 frames.
                         return OnePlaylist({{Ramp(50, 1000), {}}, {{}, {}}, {Ramp(30, 5000), {}}}, {{0, 0, 0, 1, -1}},
                                            {{0, 0, 0, 0, 0, 1, 1}, {0, 0, 1, 0, 0, 1, 1}, {0, 0, 2, 0, 0, 1, 1}});
                     },
                     Joined({Ramp(50, 1000), Ramp(30, 5000)})},
        PlayableBank{"EmptyGroupIsPassedOver",
                     [] {
                         // Two groups, but the only element belongs to group 1, so group 0 is
                         // entered with nothing to play.
                         return OnePlaylist({{Ramp(50, 1000), {}}}, {{0, 0, 0, 1, -1}, {0, 0, 0, 1, -1}},
                                            {{0, 1, 0, 0, 0, 1, 1}});
                     },
                     Ramp(50, 1000)},
        PlayableBank{"PlaylistWithoutGroupsIsSilent",
                     [] { return OnePlaylist({{Ramp(50, 1000), {}}}, {}, {}); }, std::vector<int16_t>{}},
        PlayableBank{"NoStatesNorPlaylistsIsSilent",
                     [] {
                         vntools::NativeBankSpec spec = OnePlaylist({{Ramp(50, 1000), {}}}, {}, {});
                         // States and playlists go together: a state left behind would point to a
                         // missing playlist, and the bank would be refused.
                         spec.states.clear();
                         spec.playlists.clear();
                         return spec;
                     },
                     std::vector<int16_t>{}},
        // The mixer resamples any rate.
        PlayableBank{"RateAbove192000",
                     [] {
                         vntools::NativeBankSpec spec =
                             OnePlaylist({{Ramp(50, 1000), {}}}, {{0, 0, 0, 1, -1}}, {{0, 0, 0, 0, 0, 1, 1}});
                         // At 2 bytes a frame this is 768000 bytes a second, well within 32-bit
                         // counts. The cursor returns the samples at the bank's own rate, so the
                         // expected ramp is unchanged.
                         spec.sampleRate = 384000;
                         return spec;
                     },
                     Ramp(50, 1000)}),
    [](auto const& info) { return vntest::CaseName(info.param.name); });

} // namespace
