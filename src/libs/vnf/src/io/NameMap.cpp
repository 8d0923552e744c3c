/*
 * Reads and writes the file-name map, a text of stored name, requested name and checksum that is
 * scrambled with a one-byte key and ends in a marker. PackNameMap builds such a block;
 * UnpackNameMap undoes the scrambling and checks the marker, after which ReadNameMapRecords splits
 * the text. A separate pair of functions shifts the first four bytes of a file.
 */
#include "vnf/io/NameMap.h"

#include "io/Tokens.h"

#include <charconv>
#include <cstring>

namespace vnf {

namespace {

constexpr uint8_t kPositionSteps[3] = {7, 61, 131};

uint8_t Advance(uint8_t state, uint8_t const window[3], uint8_t plain, uint8_t key, size_t i)
{
    unsigned average = (unsigned(window[0]) + window[1] + window[2]) / 3;
    return static_cast<uint8_t>(state + average + plain % key + kPositionSteps[i % 3]);
}

// Both directions in one pass: the state always advances on the plain byte.
void TransformNameMap(uint8_t* bytes, size_t count, uint8_t key, bool scramble)
{
    // Key 0 leaves the bytes unchanged, and it must not reach Advance, which divides by the key.
    if (key == 0)
        return;
    uint8_t state = key;
    uint8_t window[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        uint8_t const plain = scramble ? bytes[i] : static_cast<uint8_t>(bytes[i] - state);
        bytes[i] = scramble ? static_cast<uint8_t>(plain + state) : plain;
        // The window holds the last three plain bytes, zeros at first. With key 5, plain 65 is
        // stored as 70; the state becomes 5 + 21 + 0 + 7 = 33, so a following 66 is stored as 99.
        window[i % 3] = plain;
        state = Advance(state, window, plain, key, i);
    }
}

// Adds (sign 1) or subtracts (sign -1) the header amounts of the file offsets 0 to 3 that the
// bytes cover.
void ShiftHeader(uint8_t* bytes, size_t count, uint64_t fileOffset, int sign)
{
    if (fileOffset >= 4)
        return;
    // Lets a file be handled in pieces: 10 bytes from offset 2 change only their first two, using
    // amounts 2 and 3.
    size_t const n = count < 4 - fileOffset ? count : static_cast<size_t>(4 - fileOffset);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(bytes[i] + sign * kHeaderAmounts[fileOffset + i]);
}

} // namespace

void RestoreScrambledHeader(uint8_t* bytes, size_t count, uint64_t fileOffset)
{
    ShiftHeader(bytes, count, fileOffset, 1);
}

void ScrambleHeader(uint8_t* bytes, size_t count, uint64_t fileOffset)
{
    ShiftHeader(bytes, count, fileOffset, -1);
}

void ScrambleNameMap(uint8_t* bytes, size_t count, uint8_t key)
{
    TransformNameMap(bytes, count, key, true);
}

void DescrambleNameMap(uint8_t* bytes, size_t count, uint8_t key)
{
    TransformNameMap(bytes, count, key, false);
}

// Works in place, so bytes are altered even when the marker does not match; another key needs a
// fresh copy. text points into bytes and leaves the marker out.
bool UnpackNameMap(uint8_t* bytes, size_t count, uint8_t key, std::string_view& text)
{
    if (key == 0 || count < kNameMapMarkerSize)
        return false;
    DescrambleNameMap(bytes, count, key);
    if (std::memcmp(bytes + count - kNameMapMarkerSize, kNameMapMarker, kNameMapMarkerSize) != 0)
        return false;
    text = std::string_view(reinterpret_cast<char const*>(bytes), count - kNameMapMarkerSize);
    return true;
}

std::vector<NameMapRecord> ReadNameMapRecords(std::string_view text)
{
    std::vector<NameMapRecord> records;
    for (;;) {
        std::string_view stored = NextToken(text);
        std::string_view requested = NextToken(text);
        std::string_view crcText = NextToken(text);
        // Reading stops at the first incomplete or malformed record and keeps those before it.
        if (stored.empty() || requested.empty() || crcText.empty())
            break;
        int32_t crc = 0;
        auto [end, error] = std::from_chars(crcText.data(), crcText.data() + crcText.size(), crc);
        if (error != std::errc() || end != crcText.data() + crcText.size())
            break;
        // The checksum is written as a signed decimal, so "-1" stands for 0xFFFFFFFF.
        records.push_back({std::string(stored), std::string(requested), static_cast<uint32_t>(crc)});
    }
    return records;
}

std::vector<uint8_t> PackNameMap(std::vector<NameMapRecord> const& records, uint8_t key)
{
    std::string text;
    char number[16];
    for (NameMapRecord const& record : records) {
        // An int32_t takes at most 11 characters, so the conversion always fits in number.
        auto [end, error] =
            std::to_chars(number, number + sizeof(number), static_cast<int32_t>(record.crc));
        text += record.stored;
        text += ' ';
        text += record.requested;
        text += ' ';
        text.append(number, end);
        text += '\n';
    }
    text.append(kNameMapMarker, kNameMapMarkerSize);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ScrambleNameMap(bytes.data(), bytes.size(), key);
    return bytes;
}

} // namespace vnf
