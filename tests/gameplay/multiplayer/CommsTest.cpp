/*
 * Drives the Comms transport without sockets: a RecordingComms keeps the datagrams it would send
 * in a list, and the tests inspect those bytes, drop them, or hand them to a second instance. Join
 * sets up a slot first; the Put calls and update() then fill the sent list, OnDataRecv takes bytes
 * in, and Drain empties the queue of game messages. Tests that depend on time advance a FakeClock,
 * so the acknowledgement and resend delays are met to the millisecond. Together they fix the byte
 * layout, the window and queue limits, the connection handshake, the scrambling and the handling
 * of device slots.
 */
#include "CommsTestSupport.h"

#include "support/GuardedBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using commstest::FakeClock;
using commstest::RecordingComms;

namespace {

std::vector<uint8_t> Payload(std::initializer_list<uint8_t> b)
{
    return std::vector<uint8_t>(b);
}

// Hands every recorded datagram of from to to as coming from slot, then forgets them.
void Deliver(RecordingComms& from, RecordingComms& to, unsigned slot)
{
    // The list is moved out and then cleared because a moved-from vector has no guaranteed
    // content. Answers the receiver makes while reading land in its own sent list, so a round trip
    // needs a second Deliver the other way. The slot a datagram was addressed to is ignored here,
    // so a host with several clients may have only one client's traffic pending.
    auto sent = std::move(from.sent);
    from.sent.clear();
    for (auto& s : sent)
        to.OnDataRecv(s.bytes.data(), static_cast<unsigned>(s.bytes.size()), slot);
}

// Copies each payload before asking for the next, so the result does not depend on how long the
// returned pointer stays valid. The type and length bytes are already taken off, which lets
// callers compare with what they put in.
std::vector<std::vector<uint8_t>> Drain(Comms& c)
{
    std::vector<std::vector<uint8_t>> out;
    unsigned len = 0;
    unsigned char slot = 0;
    // Only game messages are ever queued, so null means empty.
    while (unsigned char* p = c.GetCustomMessageInQueue(len, slot))
        out.emplace_back(p, p + len);
    return out;
}

// Fixes the layout on the wire: a flag byte, 1 when sequenced, then the sequence number, the
// acknowledged base and the mask as 32-bit little-endian words, then the type at offset 13. A game
// message adds a 16-bit length that counts the type and itself too, so two payload bytes give 5
// and the datagram has 13 + 5 = 18 bytes.
TEST(Comms, DatagramGoldenBytes)
{
    FakeClock clock;
    RecordingComms c;
    c.Join(0);
    auto const payload = Payload({0xAA, 0xBB});
    ASSERT_TRUE(c.PutCustomMessageInQueue(payload.data(), 2, 0, true));
    ASSERT_TRUE(c.PutCustomMessageInQueue(payload.data(), 2, 0, false));
    ASSERT_EQ(c.sent.size(), 2u);
    std::vector<uint8_t> const reliable = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 5, 0, 0xAA, 0xBB};
    EXPECT_EQ(c.sent[0].bytes, reliable);
    EXPECT_EQ(c.sent[1].bytes[0], 0) << "unsequenced";
    EXPECT_EQ(std::vector<uint8_t>(c.sent[1].bytes.begin() + 13, c.sent[1].bytes.end()),
              (std::vector<uint8_t>{7, 5, 0, 0xAA, 0xBB}));
    EXPECT_EQ(c.sent[1].bytes.size(), 18u);
    EXPECT_EQ(c.ResendCount(0), 1u) << "only the sequenced one waits for its acknowledgement";

    // Having received sequence numbers 3 and 5, the next sequenced packet carries base 5, mask 0b101.
    RecordingComms peer;
    peer.Join(0);
    // These packets have a type and no body. Number 4 is missing, so the mask has a gap to show:
    // bit n stands for base minus n, so with base 5, bit 0 is packet 5 and bit 2 is packet 3.
    for (uint32_t seq : {3u, 5u}) {
        std::vector<uint8_t> d = {1, uint8_t(seq), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6};
        c.OnDataRecv(d.data(), static_cast<unsigned>(d.size()), 0);
    }
    c.sent.clear();
    uint8_t const start = MP_MSG_START;
    c.PutMessageInQueue(&start, 1, 0, true);
    ASSERT_EQ(c.sent.size(), 1u);
    // The sequence number is 1: the earlier reliable message took 0 and the unsequenced one used
    // none up.
    EXPECT_EQ(c.sent[0].bytes, (std::vector<uint8_t>{1, 1, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 6}));

    // A standalone acknowledgement goes out after 200 ms of no sequenced traffic: 26 bytes.
    c.sent.clear();
    clock.Advance(201);
    c.update();
    bool foundAck = false;
    // Searched for by size and type, so other packets sent by the same update() do not matter. The
    // 26 bytes are the 13 of the header, the type and three 32-bit words, the last two repeating
    // base 5 and mask 5. The flag of 0 means an acknowledgement is not itself sequenced, so it
    // does not call for another one in return.
    for (auto const& s : c.sent) {
        if (s.bytes.size() == 26 && s.bytes[13] == MP_MSG_ACK) {
            foundAck = true;
            EXPECT_EQ(s.bytes[0], 0);
            EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 14, s.bytes.end()),
                      (std::vector<uint8_t>{2, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0}));
        }
    }
    EXPECT_TRUE(foundAck);
}

// A refused datagram must leave nothing behind: no queued message, no recorded sequence number, no
// connection id. Each non-empty one adds one to the malformed count, while an empty one is not
// counted.
TEST(Comms, GarbageDatagramsAreRefusedWithoutReadingPastTheEnd)
{
    struct Case {
        char const* what;
        std::string bytes;
    };
    // Built with explicit lengths because the bytes contain zeros, at which a plain literal would
    // end.
    std::string const header(13, '\0');
    std::string const seqHeader = std::string("\x01", 1) + std::string(12, '\0');
    // The lengths probe both limits: 2 is less than the three bytes a length has to cover, 16 is
    // more than the 6 bytes present, and 0x03f3 = 1011 fits in the 1103 bytes that follow the
    // header, so only the limit on a message's size can refuse it.
    Case const cases[] = {
        {"empty", ""},
        {"one byte", std::string("\x01", 1)},
        {"header only", header},
        {"type 0", header + std::string("\x00", 1)},
        {"type 8", header + "\x08"},
        {"ping cut short", header + "\x01\x01\x02"},
        {"game message without length", header + "\x07"},
        {"game message with half a length", header + "\x07\x05"},
        {"game length below 3", header + std::string("\x07\x02\x00", 3)},
        {"game length past the datagram", header + std::string("\x07\x10\x00", 3) + "abc"},
        {"game length 65535", header + std::string("\x07\xff\xff", 3) + std::string(1100, 'x')},
        {"game length above the largest message", header + std::string("\x07\xf3\x03", 3) + std::string(1100, 'x')},
        {"sequenced game cut in the header", seqHeader.substr(0, 7)},
        {"accept cut short", seqHeader + "\x04\x01"},
    };
    for (auto const& c : cases) {
        RecordingComms comms;
        comms.Join(0);
        vntest::GuardedBytes const g(c.bytes);
        comms.OnDataRecv(reinterpret_cast<unsigned char const*>(g.Data()), static_cast<unsigned>(g.Size()), 0);
        unsigned len = 0;
        unsigned char slot = 0;
        EXPECT_EQ(comms.GetCustomMessageInQueue(len, slot), nullptr) << c.what;
        EXPECT_EQ(comms.ReceivedCount(0), 0u) << c.what;
        EXPECT_EQ(comms.m_connectionId, -1) << c.what;
        EXPECT_EQ(comms.MalformedCount(0), c.bytes.empty() ? 0u : 1u) << c.what;
    }

    // A good packet ahead of garbage still counts; the garbage ends the datagram.
    RecordingComms comms;
    comms.Join(0);
    // The length 4 is the type, the two length bytes and the one byte of payload.
    std::string const good = header + std::string("\x07\x04\x00", 3) + "Z";
    vntest::GuardedBytes const g(good + header + std::string("\x07\xff\x7f", 3));
    comms.OnDataRecv(reinterpret_cast<unsigned char const*>(g.Data()), static_cast<unsigned>(g.Size()), 0);
    auto const got = Drain(comms);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::vector<uint8_t>{'Z'});
    // A sender slot outside the table is ignored.
    EXPECT_TRUE(comms.OnDataRecv(reinterpret_cast<unsigned char const*>(g.Data()), static_cast<unsigned>(g.Size()), 32));
}

TEST(Comms, RandomDatagramsNeitherCrashNorGrowState)
{
    FakeClock clock;
    RecordingComms comms;
    comms.Join(0);
    // A fixed seed gives the same datagrams on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(rng() % 64, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(rng());
        // Pure noise would seldom carry a valid flag and type. About half the datagrams therefore
        // get the sequenced flag, and about half of those long enough get a type from 1 to 7,
        // which takes them deeper into the parser. The size check keeps the write at offset 13
        // inside the string.
        if (!bytes.empty() && rng() % 2)
            bytes[0] = 1;
        if (bytes.size() > 13 && rng() % 2)
            bytes[13] = static_cast<char>(1 + rng() % 7);
        vntest::GuardedBytes const g(bytes);
        comms.OnDataRecv(reinterpret_cast<unsigned char const*>(g.Data()), static_cast<unsigned>(g.Size()), 0);
        Drain(comms);
        // The record of received numbers must stay within 32 entries whatever sequence numbers the
        // noise claims.
        ASSERT_LE(comms.ReceivedCount(0), 32u);
        comms.sent.clear();
    }
}

TEST(Comms, DuplicatesAreDeliveredOnceIncludingOnesOlderThanTheKeptWindow)
{
    FakeClock clock;
    RecordingComms a, b;
    a.Join(0);
    b.Join(0);
    std::vector<std::vector<uint8_t>> datagrams;
    for (uint8_t i = 0; i < 40; ++i) {
        a.PutCustomMessageInQueue(&i, 1, 0, true);
        // Acknowledge as we go so the window keeps moving.
        for (auto& s : a.sent)
            datagrams.push_back(s.bytes);
        Deliver(a, b, 0);
        b.sent.clear();
        // 250 ms is past the 200 ms after which b sends a standalone acknowledgement. Without it
        // a's window would be full after 32 messages and the last 8 would never go out.
        clock.Advance(250);
        b.update();
        Deliver(b, a, 0);
        Drain(b);
    }
    EXPECT_EQ(b.ReceivedCount(0), 32u);
    // Every one of the 40 again, including the 8 older than what is kept: nothing is delivered.
    for (auto& d : datagrams)
        b.OnDataRecv(d.data(), static_cast<unsigned>(d.size()), 0);
    // For the oldest 8 there is no record left in b, so they can be refused only for lying behind
    // the window, not for being found in it.
    EXPECT_TRUE(Drain(b).empty());
}

// Numbers 0 to 31 go out at once, while number 32 is stored but held back. That is why the resend
// list counts 33 when only 32 datagrams were sent.
TEST(Comms, SendWindowHoldsThe33rdUntilTheOldestIsAcknowledged)
{
    FakeClock clock;
    RecordingComms a, b;
    a.Join(0);
    b.Join(0);
    for (uint8_t i = 0; i < 33; ++i)
        a.PutCustomMessageInQueue(&i, 1, 0, true);
    EXPECT_EQ(a.sent.size(), 32u);
    EXPECT_EQ(a.ResendCount(0), 33u);
    // Only the oldest reaches the peer, which acknowledges it.
    b.OnDataRecv(a.sent[0].bytes.data(), static_cast<unsigned>(a.sent[0].bytes.size()), 0);
    a.sent.clear();
    // Long enough for b to acknowledge, but short of the 500 ms after which a would resend.
    clock.Advance(201);
    b.update();
    Deliver(b, a, 0);
    EXPECT_EQ(a.ResendCount(0), 32u);
    a.update();
    ASSERT_FALSE(a.sent.empty());
    EXPECT_EQ(a.sent[0].bytes[1], 32) << "the 33rd goes out within one frame";
    EXPECT_EQ(a.sent.size(), 1u) << "the others are not due for a resend yet";
    a.sent.clear();
    // 501 ms after the first 32 went out, 300 ms after the 33rd.
    clock.Advance(300);
    a.update();
    // Packet 0 was acknowledged and number 32 has waited only 300 ms, which leaves 1 to 31.
    EXPECT_EQ(a.sent.size(), 31u) << "unacknowledged packets are resent after 500 ms";
}

// A broadcast is one datagram per joined slot, each taking its own number: four broadcasts to
// three slots use 0 to 11, and slot 0 sees 0, 3, 6 and 9. A receiver therefore cannot take a gap
// in the numbers for a lost packet.
TEST(Comms, BroadcastsShareOneSequenceCounter)
{
    FakeClock clock;
    RecordingComms host;
    host.m_host = true;
    for (unsigned s = 0; s < 3; ++s)
        host.Join(s);
    uint8_t const x = 9;
    for (int i = 0; i < 4; ++i)
        host.PutCustomMessageInQueue(&x, 1, Comms::kAllSlots, true);
    ASSERT_EQ(host.sent.size(), 12u);
    for (size_t i = 0; i < host.sent.size(); ++i) {
        EXPECT_EQ(host.sent[i].slot, i % 3);
        EXPECT_EQ(host.sent[i].bytes[1], i) << "slot " << i % 3 << " gets every third number";
    }
}

// Asking a client for its id is what starts the handshake: the first call sends the request, and
// the answer stays -1 until the acceptance is read. Slots are local to each side, so the client
// knows the host as slot 0 while the host knows the client as slot 2. The id is the host's slot
// plus 1, which leaves 0 for the host itself.
TEST(Comms, HandshakeGivesTheClientItsIdAndTheSameKeys)
{
    FakeClock clock;
    RecordingComms host, client;
    host.m_host = true;
    host.Join(2);
    client.Join(0);
    EXPECT_EQ(client.GetConnectionId(), -1);
    EXPECT_EQ(client.sent.size(), 1u) << "the connect request";
    EXPECT_EQ(client.GetConnectionId(), -1);
    EXPECT_EQ(client.sent.size(), 1u) << "sent once";
    Deliver(client, host, 2);
    Deliver(host, client, 0);
    EXPECT_EQ(client.GetConnectionId(), 3) << "slot 2 on the host is connection 3";
    EXPECT_EQ(host.GetConnectionId(), 0);
    EXPECT_EQ(client.Device(0)->keyWord, host.Device(2)->keyWord);
    EXPECT_EQ(host.ClientIdToConnectionId(2), 3);
    EXPECT_EQ(host.ConnectionIdToClientId(3), 2);
    // A slot that was never joined maps to 0.
    EXPECT_EQ(client.ClientIdToConnectionId(5), 0);
}

// A host that already plays fills a connecting client's receive queue with game messages the
// client does not read yet; the acceptance, the host's pings and acknowledgements still count.
TEST(Comms, AFullReceiveQueueHoldsBackGameMessagesOnlyNotTheAcceptance)
{
    FakeClock clock;
    RecordingComms host, client;
    host.m_host = true;
    host.Join(0);
    client.Join(0);
    // Sent unsequenced, so those that do not fit are not kept for a resend. The client reads
    // nothing until the end, which keeps its queue full through the handshake and the ping.
    for (unsigned i = 0; i < Comms::kQueueSize + 10; ++i) {
        uint8_t x = static_cast<uint8_t>(i);
        host.PutCustomMessageInQueue(&x, 1, 0, false);
    }
    Deliver(host, client, 0);
    EXPECT_EQ(client.QueueWriteIndex(), Comms::kQueueSize - 1) << "the queue is full";
    EXPECT_EQ(client.GetConnectionId(), -1);
    Deliver(client, host, 0);
    Deliver(host, client, 0);
    EXPECT_EQ(client.GetConnectionId(), 1) << "the acceptance passed the full queue";
    // The host's ping is answered, so the round trip is measured on the host.
    host.SendPings();
    // Time passes only between the ping's sending and its echo, so the round trip must come out as
    // exactly 30.
    clock.Advance(30);
    Deliver(host, client, 0);
    Deliver(client, host, 0);
    EXPECT_EQ(host.m_roundTrip[0], 30);
    EXPECT_EQ(Drain(client).size(), Comms::kQueueSize - 1) << "game messages beyond the queue were dropped";
}

// Equal seeds must give equal keys, and other seeds a different text. The buffers hold 64
// characters and the terminator, and the nested loop compares every pair, so no character may
// occur twice.
TEST(Comms, KeyDerivationIsDeterministicAndWithoutRepetition)
{
    char a[65], b[65];
    uint32_t wa = 0, wb = 0;
    Comms::DeriveKeys(1700000000u, 3400000000u, a, wa);
    Comms::DeriveKeys(1700000000u, 3400000000u, b, wb);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(wa, wb);
    EXPECT_EQ(std::strlen(a), 64u);
    for (int i = 0; i < 64; ++i)
        for (int j = i + 1; j < 64; ++j)
            ASSERT_NE(a[i], a[j]);
    Comms::DeriveKeys(1700000001u, 3400000002u, b, wb);
    EXPECT_STRNE(a, b);
}

// The mode is set on the host alone and reaches the client through the handshake, while the
// connection mode is set by hand on both sides. Modes 1 to 3 must visibly change the payload,
// which starts at offset 13 + 3 = 16 of the datagram; 0 and 4 need only bring it back intact.
TEST(Comms, ScramblingRoundTripsInEveryModeAndRequeueGivesThePayloadBack)
{
    FakeClock clock;
    for (int mode : {0, 1, 2, 3, 4}) {
        RecordingComms host, client;
        host.m_host = true;
        host.m_scrambleMode = mode;
        host.m_connectionMode = client.m_connectionMode = 2;
        host.Join(0);
        client.Join(0);
        client.GetConnectionId();
        Deliver(client, host, 0);
        Deliver(host, client, 0);
        ASSERT_EQ(client.m_scrambleMode, mode);
        // First bytes covering a multiple of 60 and not.
        for (uint8_t first : {0, 1, 60, 61, 120, 255}) {
            std::vector<uint8_t> payload(200);
            // Multiplying by an odd number modulo 256 gives 200 different values, so a shifted or
            // swapped byte would show.
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<uint8_t>(i * 7 + 3);
            // Mode 3 divides by the sent first byte modulo 60, and a remainder of 0 has to skip
            // that step, so the first byte is varied separately from the rest.
            payload[0] = first;
            ASSERT_TRUE(client.PutCustomMessageInQueue(payload.data(), 200, 0, false));
            if (mode >= 1 && mode <= 3) {
                EXPECT_NE(std::vector<uint8_t>(client.sent.back().bytes.begin() + 16, client.sent.back().bytes.end()),
                          payload)
                    << "mode " << mode;
            }
            Deliver(client, host, 0);
            auto got = Drain(host);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], payload) << "mode " << mode << " first byte " << int(first);

            // The requeue gets its own copy, so payload stays intact for the comparison whatever
            // the call does to its buffer. No Deliver follows, because the message goes straight
            // back into the host's own receive queue.
            std::vector<uint8_t> copy = payload;
            host.RequeueCustomMessage(copy.data(), 200, 0);
            got = Drain(host);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], payload) << "requeued, mode " << mode;
        }
    }
}

// Both slots may hold the same keys (seeded from the same second): a copy scrambled twice is wrong either way.
TEST(Comms, ARequeueToEverySlotGivesEachSlotThePayloadBack)
{
    FakeClock clock;
    for (int mode : {1, 2, 3}) {
        RecordingComms host, first, second;
        host.m_host = true;
        host.m_scrambleMode = mode;
        host.m_connectionMode = first.m_connectionMode = second.m_connectionMode = 2;
        host.Join(0);
        host.Join(1);
        first.Join(0);
        second.Join(0);
        // The first client's handshake is finished before the second's begins. Deliver passes on
        // everything the host has pending, so overlapping them would hand one client the other's
        // acceptance.
        first.GetConnectionId();
        Deliver(first, host, 0);
        Deliver(host, first, 0);
        second.GetConnectionId();
        Deliver(second, host, 1);
        Deliver(host, second, 0);

        std::vector<uint8_t> payload(150);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i * 13 + 5);
        std::vector<uint8_t> copy = payload;
        // Slot 255 stands for every slot, so the two joined slots give two queued messages, in
        // slot order. Each must be readable with its own slot's keys.
        host.RequeueCustomMessage(copy.data(), static_cast<unsigned>(copy.size()), 255);
        auto const got = Drain(host);
        ASSERT_EQ(got.size(), 2u) << "mode " << mode;
        EXPECT_EQ(got[0], payload) << "slot 0, mode " << mode;
        EXPECT_EQ(got[1], payload) << "slot 1, mode " << mode;
    }
}

// The host notes the time between a ping and its echo, and the client merely sends the ping back.
// The client learns the result one ping later, since each ping carries the last value measured.
TEST(Comms, PingsMeasureTheRoundTrip)
{
    FakeClock clock;
    RecordingComms host, client;
    host.m_host = true;
    host.Join(0);
    client.Join(0);
    host.SendPings();
    clock.Advance(37);
    Deliver(host, client, 0);
    ASSERT_EQ(client.sent.size(), 1u) << "the client echoes the ping";
    Deliver(client, host, 0);
    EXPECT_EQ(host.m_roundTrip[0], 37);
    // The next ping carries the measured value to the client.
    host.SendPings();
    Deliver(host, client, 0);
    EXPECT_EQ(client.m_roundTrip[0], 37);
    // An old ping's echo does not count.
    client.sent.clear();
    // The client's own echo was just discarded, so only the hand-made one arrives. It names ping 2
    // while the counter stands at 4; were it counted, the 500 ms added below would replace the 37.
    host.SendPings();
    host.SendPings();
    EXPECT_EQ(host.m_pingCounter, 4u);
    std::vector<uint8_t> stale = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    clock.Advance(500);
    host.OnDataRecv(stale.data(), static_cast<unsigned>(stale.size()), 0);
    EXPECT_EQ(host.m_roundTrip[0], 37);
}

// The queue takes 127 of the 130 messages. The last three must be neither acknowledged nor
// recorded as received: an acknowledgement would end their resending, and a record would make b
// discard the resent copies as duplicates.
TEST(Comms, FullQueueSkipsGameMessagesWhichAreResentLater)
{
    FakeClock clock;
    RecordingComms a, b;
    a.Join(0);
    b.Join(0);
    for (int i = 0; i < 130; ++i) {
        uint8_t x = static_cast<uint8_t>(i);
        a.PutCustomMessageInQueue(&x, 1, 0, true);
        // Keep the window open by acknowledging on b's side.
        Deliver(a, b, 0);
        clock.Advance(201);
        b.update();
        Deliver(b, a, 0);
    }
    auto got = Drain(b);
    EXPECT_EQ(got.size(), 127u);
    EXPECT_EQ(a.ResendCount(0), 3u) << "the three skipped were not acknowledged";
    // The loop never calls a.update(), so nothing was resent before this point, and 501 ms makes
    // all three due at once.
    clock.Advance(501);
    a.update();
    Deliver(a, b, 0);
    got = Drain(b);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2][0], 129);
}

// Walks the slot table through filling, replacing, moving, compacting and clearing, each step
// building on the state the last one left. A device that is accepted is stored by pointer and no
// longer deleted here; a refused one stays with the caller, which deletes it or offers it again.
TEST(Comms, DeviceSlots)
{
    RecordingComms c;
    for (int i = 0; i < 31; ++i) {
        auto* d = new DeviceDetails;
        std::snprintf(d->name, sizeof d->name, "host%d", i);
        ASSERT_TRUE(c.AddDevice(d, -1, false, true));
    }
    EXPECT_EQ(c.GetDevicesNo(), 31u);
    auto* extra = new DeviceDetails;
    EXPECT_FALSE(c.AddDevice(extra, -1, false, false)) << "slot -1 with 31 devices refuses";
    delete extra;

    auto* same = new DeviceDetails;
    std::strcpy(same->name, "host4");
    EXPECT_FALSE(c.AddDevice(same, -1, false, true)) << "same name, no replacing";
    EXPECT_TRUE(c.AddDevice(same, -1, true, true)) << "same name replaced in its slot";
    EXPECT_EQ(c.Device(4), same);

    // The two devices change places, so the one that was in slot 0 is not lost.
    c.MoveDeviceToSlotZero(4);
    EXPECT_EQ(c.Device(0), same);
    EXPECT_STREQ(c.Device(4)->name, "host0");

    // Only slots 0 and 7 answered since the last round.
    c.m_replied[0] = c.m_replied[7] = 1;
    // Slots that did not answer are dropped and the rest close up, so host7 moves from slot 7 to
    // slot 1.
    c.UpdateServerDiscoveredList();
    EXPECT_EQ(c.GetDevicesNo(), 2u);
    EXPECT_EQ(c.CountNumDevices(), 2u);
    EXPECT_STREQ(c.Device(0)->name, "host4");
    EXPECT_STREQ(c.Device(1)->name, "host7");

    c.RemoveDevice(1);
    EXPECT_EQ(c.GetDevicesNo(), 1u);
    auto* taken = new DeviceDetails;
    EXPECT_FALSE(c.AddDevice(taken, 0, false, false)) << "an occupied slot clears every slot";
    delete taken;
    EXPECT_EQ(c.CountNumDevices(), 0u);
}

// Refusals and acceptances count only on a client and, for an acceptance, only from slot 0, where
// the client keeps its host. The same 14 bytes, a zero header and the type, end the client's
// connection but leave the host's untouched.
TEST(Comms, RefusalSendsTheClientBackToSearching)
{
    RecordingComms c;
    c.Join(0);
    c.m_connecting = true;
    std::vector<uint8_t> refused(14, 0);
    refused[13] = MP_MSG_REFUSED;
    c.OnDataRecv(refused.data(), 14, 0);
    EXPECT_FALSE(c.m_connected);
    EXPECT_EQ(c.m_connectedSlot[0], 0);
    EXPECT_EQ(c.CountNumDevices(), 0u) << "the host that did not answer discovery is dropped";

    // A client's refusal, or one from another slot, changes nothing on the host.
    RecordingComms host;
    host.m_host = true;
    host.Join(0);
    host.Join(3);
    host.OnDataRecv(refused.data(), 14, 0);
    EXPECT_TRUE(host.m_connected);
    EXPECT_EQ(host.m_connectedSlot[0], 1);
    EXPECT_EQ(host.CountNumDevices(), 2u);
    // Nor does an accept from anyone but the host change a client's connection id.
    RecordingComms client;
    client.Join(0);
    client.Join(1);
    std::vector<uint8_t> accept(24, 0);
    accept[13] = MP_MSG_ACCEPT;
    // The byte after the type is the connection id, so the same datagram gives 9 from slot 0 and
    // nothing from slot 1.
    accept[14] = 9;
    client.OnDataRecv(accept.data(), 24, 1);
    EXPECT_EQ(client.m_connectionId, -1);
    client.OnDataRecv(accept.data(), 24, 0);
    EXPECT_EQ(client.m_connectionId, 9);
}

} // namespace

namespace {

// Pins the scrambled bytes themselves, since a round trip alone would also pass if both directions
// changed together. The key is written by hand, so no handshake is needed.
TEST(Comms, ScramblingGoldenBytes)
{
    Comms c;
    c.m_connectionMode = 2;
    auto* d = new DeviceDetails;
    d->keyWord = 0xABCD00F0; // only the low byte counts: ~0xF0 = 0x0F
    for (int i = 0; i < 64; ++i)
        d->keyText[i] = static_cast<char>('A' + i % 26);
    ASSERT_TRUE(c.AddDevice(d, 0, false, false));
    struct Case {
        int mode;
        std::vector<uint8_t> in, out;
    };
    // Mode 1: p[1] ^= ~p[0] (0xFE), then every byte ^= 0x0F.
    // Mode 2: p[i] ^= ~t[i]: ~'A' = 0xBE, ~'B' = 0xBD.
    // Mode 3: every byte ^= 0x0F, then p[1] ^= ~t[1 % (p[0] % 60)] with the sent p[0] = 0x0E.
    Case const cases[] = {
        {1, {0x01, 0x10}, {0x0E, 0xE1}},
        {2, {0x01, 0x10}, {0xBF, 0xAD}},
        {3, {0x01, 0x10}, {0x0E, 0x1F ^ 0xBD}},
        {3, {0x33, 0x10}, {0x3C, 0x1F}}, // 0x3C = 60: no text step
    };
    // In mode 1, 0x10 ^ 0xFE = 0xEE, and 0xEE ^ 0x0F = 0xE1. In mode 3 the sent first byte is 0x01
    // ^ 0x0F = 0x0E = 14, and 1 % 14 = 1 picks 'B', so 0x1F is combined with 0xBD.
    for (auto const& k : cases) {
        c.m_scrambleMode = k.mode;
        std::vector<uint8_t> p = k.in;
        c.Scramble(p.data(), static_cast<unsigned>(p.size()), 0);
        EXPECT_EQ(p, k.out) << "mode " << k.mode;
        // Works in place and must undo the steps in reverse: in mode 3 the text step depends on
        // the first byte as sent, which is gone once the key word has been taken off.
        c.Unscramble(p.data(), static_cast<unsigned>(p.size()), 0);
        EXPECT_EQ(p, k.in) << "mode " << k.mode;
    }
}

} // namespace

namespace {

// GetConnectionId sends the request only once, so after a loss it is update() that has to repeat
// it. The two advances add up to 501 ms, one step to each side of the 500 ms limit, and the late
// request still gets the normal answer, slot 0 plus 1.
TEST(Comms, ALostConnectRequestIsResentAndAnsweredThen)
{
    FakeClock clock;
    RecordingComms host, client;
    host.m_host = true;
    host.Join(0);
    client.Join(0);
    client.GetConnectionId();
    ASSERT_EQ(client.sent.size(), 1u);
    client.sent.clear(); // lost on the way
    clock.Advance(499);
    client.update();
    EXPECT_TRUE(client.sent.empty()) << "not before 500 ms";
    clock.Advance(2);
    client.update();
    Deliver(client, host, 0);
    Deliver(host, client, 0);
    EXPECT_EQ(client.GetConnectionId(), 1);
}

} // namespace
