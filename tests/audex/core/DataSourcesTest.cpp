/*
 * Checks how data sources are loaded, converted, prepared later and released, using the internal
 * engine with a fake driver and no threads. Tests call UpdateSources themselves, so the moment at
 * which a deferred load finishes or a release takes effect is under their control. ShortStream
 * supplies the failure cases through a stream type that the fixture registers, and gNextShort
 * passes each instance from the test to the factory.
 */
#include <gtest/gtest.h>

#include "audex/core/DataObj.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// A stream that claims more bytes than it can deliver: reads stop short of its size.
class ShortStream : public StreamInterface {
public:
    // The inherited size carries the claim, while mReal limits what the cursor hands out.
    explicit ShortStream(int32_t claimed, int32_t real) : mReal(real) { size = claimed; }
    StreamCursorInterface* CreateNewCursor() override { return New<Cursor>(this); }
    void DestroyCursor(StreamCursorInterface* c) override { Delete(c); }
    int GetType() override { return 7; }

    class Cursor : public StreamCursorInterface {
    public:
        explicit Cursor(ShortStream* s) : mStream(s) {}
        int Seek(int offset, int origin) override
        {
            // Only origin 0 moves the cursor; other origins leave it where it is and still report
            // success.
            mPos = origin == 0 ? offset : mPos;
            return 0;
        }
        bool IsSeekable() override { return true; }
        int32_t Tell() override { return mPos; }
        int32_t Read(unsigned char* buffer, int count) override
        {
            // With 100 real bytes, a read of 64 at position 60 gives 40, and the next gives 0. A
            // position past the end makes the difference negative, which the test below also turns
            // into 0.
            int n = std::min(count, mStream->mReal - mPos);
            if (n <= 0)
                return 0;
            std::memset(buffer, 0x11, static_cast<size_t>(n));
            mPos += n;
            return n;
        }
        // The end is judged by the real length, so it comes before the claimed size is reached.
        bool EndOfStream() override { return mPos >= mStream->mReal; }

    private:
        ShortStream* mStream;
        int32_t mPos = 0;
    };

    int32_t mReal;
};

// The factory returns this pointer as it is, so a new stream must be stored before each load;
// otherwise two sources would share one object.
ShortStream* gNextShort = nullptr;
StreamInterface* ShortFactory(void*) { return gNextShort; }

struct Sources : ::testing::Test, test::EngineFixtureBase {
    Sources() : EngineFixtureBase(New<test::FakeDriver>())
    {
        shortType = engine->RegisterStreamType(ShortFactory);
    }
    // 2205 frames at 22050 Hz last 0.1 s, the duration the tests expect.
    std::vector<int16_t> stereo = test::Sine16(2, 22050, 440, 2205, 9000);
    int shortType;
};
} // namespace

TEST_F(Sources, LoadReportsDurationAndFailsForUnusableTypes)
{
    DataHandle d = LoadPcm(stereo, 2, 22050);
    EXPECT_TRUE(engine->IsReady(d));
    EXPECT_FLOAT_EQ(engine->GetDuration(d), 0.1f);
    EXPECT_EQ(engine->GetUid(d), -1);
    EXPECT_EQ(engine->GetUserData(d).value, 0xFFFFFFFFu);

    test::LogCapture log;
    TrackParams t{2, 22050, 16, 10};
    StreamMemoryBufferParams p{stereo.data(), 40, false, false};
    int const badTypes[] = {-1, 31, 5};
    // Each bad number is tried once as the stream type and once as the decoder type. These
    // refusals are silent, so the empty log is checked before the zero-channel load, which does
    // write a message.
    for (int bad : badTypes) {
        EXPECT_EQ(engine->LoadDataSource(bad, &p, 0, &t, 0).GetId(), -1);
        EXPECT_EQ(engine->LoadDataSource(0, &p, bad, &t, 0).GetId(), -1);
    }
    EXPECT_TRUE(log.Lines().empty());
    TrackParams silent{0, 22050, 16, 10};
    EXPECT_EQ(engine->LoadDataSource(0, &p, 0, &silent, 0).GetId(), -1);
    EXPECT_TRUE(log.Contains("Could not create DataSource"));
}

TEST_F(Sources, ConvertToRawKeepsTheDurationAndMakesARawSource)
{
    DataHandle d = LoadPcm(stereo, 2, 22050, 3);
    DataHandle raw = engine->ConvertToRawSource(d);
    ASSERT_NE(raw.GetId(), -1);
    EXPECT_NE(raw.GetId(), d.GetId());
    EXPECT_FLOAT_EQ(engine->GetDuration(raw), engine->GetDuration(d));
    DataObj* obj = static_cast<DataObj*>(raw.GetObjectPointer());
    EXPECT_EQ(obj->decoder->GetType(), 0);
    // 2205 frames of two channels at two bytes each make 8820 bytes.
    EXPECT_EQ(obj->stream->Size(), 2205 * 4);
    EXPECT_EQ(obj->GetGroup(), 3);
    DataHandle ram = engine->ConvertToRamBufferSource(d);
    EXPECT_FLOAT_EQ(engine->GetDuration(ram), engine->GetDuration(d));
}

TEST_F(Sources, ShortReadOrShortDecodeFailsInsteadOfPlayingUninitialisedData)
{
    test::LogCapture log;
    // Memory conversion of a stream that delivers 100 of its 400 bytes.
    TrackParams t{1, 8000, 16, 200};
    gNextShort = New<ShortStream>(400, 100);
    DataHandle d = engine->LoadDataSource(shortType, nullptr, 0, &t, 0);
    // Loading succeeds although the data is short; the shortfall shows only when a conversion
    // reads it through.
    ASSERT_NE(d.GetId(), -1);
    EXPECT_EQ(engine->ConvertToRamBufferSource(d).GetId(), -1);
    EXPECT_TRUE(log.Contains("Stream conversion error"));

    // Raw conversion: only the 50 decoded frames are kept, the tail is never described.
    DataHandle raw = engine->ConvertToRawSource(d);
    ASSERT_NE(raw.GetId(), -1);
    EXPECT_TRUE(log.Contains("Data size not the size expected : 100 B instead of 400 B"));
    DataObj* obj = static_cast<DataObj*>(raw.GetObjectPointer());
    EXPECT_EQ(obj->stream->Size(), 100);
    EXPECT_EQ(obj->trackParams.numSamples, 50);
    EXPECT_FLOAT_EQ(engine->GetDuration(raw), 50.0f / 8000.0f);

    // The deferred kinds: copying into memory fails outright, decoding keeps what was decoded.
    gNextShort = New<ShortStream>(400, 100);
    DataHandle copy = engine->LoadDataSourceAsync(shortType, nullptr, 0, &t, 0, AudexSourceLoading_Memory);
    gNextShort = New<ShortStream>(400, 100);
    DataHandle decode = engine->LoadDataSourceAsync(shortType, nullptr, 0, &t, 0, AudexSourceLoading_Raw);
    EXPECT_FALSE(engine->IsReady(copy));
    engine->UpdateSources();
    EXPECT_FALSE(engine->IsReady(copy));
    // IsReady is false both before and after the update, so the state of -1 is what tells a failed
    // load from a waiting one.
    EXPECT_EQ(static_cast<DataObj*>(copy.GetObjectPointer())->GetState(), -1);
    ASSERT_TRUE(engine->IsReady(decode));
    DataObj* decoded = static_cast<DataObj*>(decode.GetObjectPointer());
    EXPECT_EQ(decoded->stream->Size(), 100);
    EXPECT_EQ(decoded->trackParams.numSamples, 50);
}

TEST_F(Sources, AsynchronousKindsPrepareOnTheSourceUpdate)
{
    TrackParams t{2, 22050, 16, 2205};
    struct Case {
        int kind;
        int streamType;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}}) {
        StreamMemoryBufferParams p{stereo.data(), static_cast<int32_t>(stereo.size() * 2), true, false};
        DataHandle d = engine->LoadDataSourceAsync(c.streamType, &p, 0, &t, 0, c.kind);
        // A new capture for each kind ensures that the message found below came from this pass.
        test::LogCapture log;
        EXPECT_FALSE(engine->IsReady(d));
        EXPECT_EQ(engine->CreateEmitter(d, 0, nullptr).GetId(), -1);
        EXPECT_TRUE(log.Contains("Data source not ready yet, cannot create emitter"));
        engine->UpdateSources();
        EXPECT_TRUE(engine->IsReady(d)) << c.kind;
        EXPECT_FLOAT_EQ(engine->GetDuration(d), 0.1f) << c.kind;
    }
    TrackParams none{0, 0, 0, 0};
    StreamMemoryBufferParams p{stereo.data(), 8, true, false};
    test::LogCapture log;
    // A deferred load cannot report bad parameters through its return value here; the error
    // appears in the log at the next source update.
    DataHandle bad = engine->LoadDataSourceAsync(0, &p, 0, &none, 0, 0);
    engine->UpdateSources();
    EXPECT_TRUE(log.Contains("Unable to load data source"));
    EXPECT_FALSE(engine->IsReady(bad));
}

TEST_F(Sources, ReleaseByGroupMaskAndTheDataObjectRules)
{
    DataHandle a = LoadPcm(stereo, 2, 22050, 1);
    DataHandle b = LoadPcm(stereo, 2, 22050, 2);
    // Masks have one bit per group, so 0 selects nothing and 1u << 1 selects only the source in
    // group 1. The test still holds both handles, which shows that a release invalidates a source
    // despite outstanding handles.
    engine->ReleaseDatasource(0u);
    engine->UpdateSources();
    EXPECT_TRUE(engine->IsValid(a));
    engine->ReleaseDatasource(1u << 1);
    engine->UpdateSources();
    EXPECT_FALSE(engine->IsValid(a));
    EXPECT_TRUE(engine->IsValid(b));
    engine->ReleaseDatasource(0xFFFFFFFFu);
    engine->UpdateSources();
    EXPECT_FALSE(engine->IsValid(b));

    // Group 40 lies outside a 32-bit mask, so even a mask of all ones must not match. Shifting a
    // 32-bit value by 40 would be undefined behaviour, hence the need for a range check.
    DataObj obj(9, 40, TrackParams{}, nullptr, nullptr, 0, 0);
    for (unsigned mask : {0u, 1u, 0xFFFFFFFFu})
        EXPECT_FALSE(obj.IsGroup(mask));
    // Registrations count duplicates: emitter 4 is added twice and removed once, leaving one.
    // Removing the unknown 77 must not lower the count.
    obj.RegisterEmitter(4);
    obj.RegisterEmitter(4);
    obj.UnregisterEmitter(4);
    EXPECT_EQ(obj.EmitterCount(), 1);
    obj.UnregisterEmitter(77);
    EXPECT_EQ(obj.EmitterCount(), 1);
}
