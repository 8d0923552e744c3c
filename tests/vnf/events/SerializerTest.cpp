/*
 * Checks the byte form of events in both directions. The first two tests drive the writer and the
 * reader alone; the fixture tests pass an event through Serialize, compare the bytes or their
 * number, and feed them to Unserialize, whose result cell is copied into a typed event. The app in
 * the fixture supplies the devices, because a source pointer cannot be stored as such and has to
 * lead back to the same device after reading.
 */
#include "vnf/events/EventManager.h"
#include "vnf/events/EventSerializer.h"
#include "vnf/input/Gamepad.h"
#include "vnf/input/Keyboard.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(vnf::ByteArrayWriter const& w)
{
    return std::vector<uint8_t>(w.GetData(), w.GetData() + w.GetSize());
}

TEST(ByteArrayWriter, WritesLeastSignificantByteFirstAndTracksHighWater)
{
    vnf::ByteArrayWriter w;
    w.Write(static_cast<uint16_t>(0x0102));
    w.Write(static_cast<int32_t>(-2));
    w.Write(1.0f);
    // The three writes take 2 + 4 + 4 = 10 bytes. -2 is 0xFFFFFFFE, so FE comes first, and 1.0f is
    // 0x3F800000, so it ends in 0x80, 0x3F.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                              0x80, 0x3F}));
    w.SetPosition(0);
    w.Write(static_cast<uint8_t>(0xAA));
    EXPECT_EQ(w.GetSize(), 10u) << "rewriting keeps the high-water mark";
    EXPECT_EQ(w.GetData()[0], 0xAA);
    // Position 12 lies two bytes past the end, so one byte written there gives size 13 and leaves
    // bytes 10 and 11 as the gap.
    w.SetPosition(12);
    w.Write(static_cast<uint8_t>(7));
    EXPECT_EQ(w.GetSize(), 13u);
    EXPECT_EQ(w.GetData()[10], 0) << "a gap is filled with zeros";
}

TEST(ByteArrayReader, ReadPastTheEndFailsAndStaysFailed)
{
    uint8_t const data[] = {1, 0, 0};
    vnf::ByteArrayReader r(data, sizeof(data));
    uint16_t a = 0;
    int32_t b = 77;
    EXPECT_TRUE(r.Read(a));
    EXPECT_EQ(a, 1);
    // Only one byte is left for a four-byte read. The failure must leave the target as it was,
    // hence the 77.
    EXPECT_FALSE(r.Read(b));
    EXPECT_EQ(b, 77);
    uint8_t c = 0;
    // The one unread byte would be enough for this read; it fails only because the read before it
    // did.
    EXPECT_FALSE(r.Read(c)) << "a failed read poisons the reader";
    EXPECT_FALSE(r.Ok());
}

class SerializerTest : public ::testing::Test {
protected:
    vntest::TestApp app;
    vnf::AppEventSerializer serializer;
};

TEST_F(SerializerTest, KeyEventKeepsTheCharactersLow16Bits)
{
    vnf::KeyboardEvent e;
    e.type = vnf::IET_KEY_PRESSED;
    e.flags = 2;
    e.source = app.GetInputMgr()->GetKeyboard(0);
    e.character = 0x12345;
    e.keyCode = 30;
    e.modifiers = 5;
    vnf::ByteArrayWriter w;
    ASSERT_TRUE(serializer.Serialize(w, e));
    // Two bytes each for type and flags, four for the source (keyboard 0), two for the character,
    // four each for key code and modifiers. 0x12345 is cut to 0x2345 and stored as 0x45, 0x23.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{204, 0, 2, 0, 0, 0, 0, 0, 0x45, 0x23, 30, 0, 0, 0,
                                              5, 0, 0, 0}));

    vnf::ByteArrayReader r(w.GetData(), w.GetSize());
    vnf::CoreEvent::DataType cell;
    ASSERT_TRUE(serializer.Unserialize(cell, r));
    vnf::KeyboardEvent back;
    std::memcpy(&back, cell.bytes, sizeof(back));
    EXPECT_EQ(back.type, vnf::IET_KEY_PRESSED);
    EXPECT_EQ(back.flags, 2);
    EXPECT_EQ(back.character, 0x2345);
    EXPECT_EQ(back.keyCode, 30);
    EXPECT_EQ(back.modifiers, 5);
    EXPECT_EQ(back.source, app.GetInputMgr()->GetKeyboard(0));
}

TEST_F(SerializerTest, SensorAndSystemEventsRoundTrip)
{
    vnf::GamepadSensorEvent e;
    e.type = vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED;
    e.source = app.GetInputMgr()->GetGamepad(0);
    // All three values are exact in binary floating point, so comparing them for equality after
    // the round trip is sound.
    e.x = 0.5f;
    e.y = -1.0f;
    e.z = 9.75f;
    vnf::ByteArrayWriter w;
    ASSERT_TRUE(serializer.Serialize(w, e));
    EXPECT_EQ(w.GetSize(), 4u + 4u + 4u + 12u);
    vnf::ByteArrayReader r(w.GetData(), w.GetSize());
    vnf::CoreEvent::DataType cell;
    ASSERT_TRUE(serializer.Unserialize(cell, r));
    vnf::GamepadSensorEvent back;
    std::memcpy(&back, cell.bytes, sizeof(back));
    EXPECT_EQ(back.z, 9.75f);
    EXPECT_EQ(back.y, -1.0f);
    EXPECT_EQ(back.source, app.GetInputMgr()->GetGamepad(0));

    vnf::SystemEvent s;
    s.type = vnf::AET_SYSTEM;
    s.value = 5;
    vnf::ByteArrayWriter w2;
    ASSERT_TRUE(serializer.Serialize(w2, s));
    // A system event has no source field: the value follows the four header bytes directly.
    EXPECT_EQ(Bytes(w2), (std::vector<uint8_t>{101, 0, 0, 0, 5, 0, 0, 0}));
}

TEST_F(SerializerTest, UnknownTypeWritesOnlyTheHeaderAndFails)
{
    vnf::GamepadButtonEvent e;
    e.type = vnf::IET_GAMEPAD_BUTTON_PRESSED;
    vnf::ByteArrayWriter w;
    EXPECT_FALSE(serializer.Serialize(w, e));
    // The header is written before the type is turned down, so a failed Serialize still leaves
    // four bytes behind. Callers must go by the return value, not by the size.
    EXPECT_EQ(w.GetSize(), 4u);
    vnf::ByteArrayReader r(w.GetData(), w.GetSize());
    vnf::CoreEvent::DataType cell;
    EXPECT_FALSE(serializer.Unserialize(cell, r));
}

TEST_F(SerializerTest, EveryTruncationOfATouchEventIsRefused)
{
    vnf::TouchPadEvent e;
    e.type = vnf::IET_TOUCHPAD_MOVED;
    e.source = app.GetInputMgr()->GetGamepad(0);
    e.touchId = 7;
    vnf::ByteArrayWriter w;
    ASSERT_TRUE(serializer.Serialize(w, e));
    EXPECT_EQ(w.GetSize(), 4u + 3u * 4u + 2u * 4u);
    // The full size is 4 + 12 + 8 = 24, so n runs from 0 to 23 and cuts the event inside every
    // field and at every border. The read of all 24 bytes below shows that only the length caused
    // the refusals.
    for (std::size_t n = 0; n < w.GetSize(); ++n) {
        vnf::ByteArrayReader r(w.GetData(), n);
        vnf::CoreEvent::DataType cell;
        EXPECT_FALSE(serializer.Unserialize(cell, r)) << n;
    }
    vnf::ByteArrayReader r(w.GetData(), w.GetSize());
    vnf::CoreEvent::DataType cell;
    ASSERT_TRUE(serializer.Unserialize(cell, r));
    vnf::TouchPadEvent back;
    std::memcpy(&back, cell.bytes, sizeof(back));
    EXPECT_EQ(back.touchId, 7u);
}

} // namespace
