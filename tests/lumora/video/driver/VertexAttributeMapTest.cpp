// Attribute maps from slots to stream indices, and shader variable names read as attributes.
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/thread/ThisThread.h"
#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Turns an attribute into its bit in the mask that CVertexStreams::allocate takes; the attribute's
// value must be below 32 for the shift to be defined.
constexpr std::uint32_t bit(E_VERTEX_ATTRIBUTE a) { return 1u << a; }

TEST(VertexAttributeMap, FromAStreamSetEachAttributeNamesItsStream)
{
    // Position is not requested, yet it is expected as stream 0: the set includes it regardless of
    // the mask.
    auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL));
    CVertexAttributeMap map(*streams);
    for (unsigned slot = 0; slot < EVA_COUNT; ++slot) {
        // Streams are numbered by ascending attribute, leaving no gaps: position in slot 0 is
        // stream 0, texture coordinate 0 in slot 1 is stream 1, and the normal in slot 17 is
        // stream 2. 255 means the slot has no stream.
        const unsigned expected = slot == 0 ? 0 : slot == 1 ? 1 : slot == 17 ? 2 : 255;
        EXPECT_EQ(map[slot], expected) << slot;
    }
    // Reading just past the table gives the same 255 instead of touching memory behind it.
    EXPECT_EQ(map[EVA_COUNT], 255);
}

TEST(VertexAttributeMap, PairsSetSlotsOfPresentAttributes)
{
    // With position added, the stream indices are position 0, texture coordinate 1, normal 2 and
    // colour 3; the expected values below rest on this order.
    auto streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL) | bit(EVA_COLOR0));
    struct Case {
        const char* name;
        // Flat list of slot, attribute, slot, attribute, so its length must be even.
        std::vector<std::uint8_t> pairs;
        bool progressive;
        std::vector<std::pair<unsigned, unsigned>> expected; // slot, stream index; other slots 255
    };
    const Case cases[] = {
        {"in order, progressive", {0, EVA_POSITION, 5, EVA_NORMAL, 6, EVA_COLOR0}, true, {{0, 0}, {5, 2}, {6, 3}}},
        {"absent attribute leaves its slot", {3, EVA_COLOR1, 4, EVA_TEXCOORD0}, false, {{4, 1}}},
        {"out of order, from the start each time", {1, EVA_NORMAL, 2, EVA_POSITION}, false, {{1, 2}, {2, 0}}},
        // Progressive search continues from the stream found last and misses earlier ones.
        {"out of order, progressive", {1, EVA_NORMAL, 2, EVA_POSITION}, true, {{1, 2}}},
        {"a slot past the table is ignored", {40, EVA_NORMAL, 7, EVA_COLOR0}, true, {{7, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor wants the number of pairs, not of bytes: six bytes make three pairs.
        CVertexAttributeMap map(streams.get(), static_cast<unsigned>(c.pairs.size() / 2), c.pairs.data(), c.progressive);
        std::uint8_t expected[EVA_COUNT];
        std::fill(std::begin(expected), std::end(expected), 255);
        for (auto [slot, index] : c.expected)
            expected[slot] = static_cast<std::uint8_t>(index);
        for (unsigned slot = 0; slot < EVA_COUNT; ++slot)
            EXPECT_EQ(map[slot], expected[slot]) << slot;
    }

    const std::uint8_t pairs[] = {0, EVA_NORMAL};
    // Without a stream set no attribute can be found, so the pair is passed over and its slot
    // keeps 255.
    CVertexAttributeMap none(nullptr, 1, pairs, false);
    EXPECT_EQ(none[0], 255);
}

TEST(VertexAttributeMap, CopiesTakeEntriesNotTheCount)
{
    std::uint8_t entries[EVA_COUNT];
    for (unsigned i = 0; i < EVA_COUNT; ++i)
        entries[i] = static_cast<std::uint8_t>(i * 2);
    // Built straight from a table of EVA_COUNT entries; doubling each index makes slot 29 hold 58,
    // so an entry copied to the wrong place would show.
    boost::intrusive_ptr<CVertexAttributeMap> held(new CVertexAttributeMap(entries));
    EXPECT_EQ((*held)[29], 58);

    CVertexAttributeMap copy(*held);
    // The copy lives on the stack with no counted pointer to it, so it must start at 0 even though
    // the source is at 1.
    EXPECT_EQ(copy.getReferenceCount(), 0);
    EXPECT_EQ(copy[3], 6);

    auto streams = CVertexStreams::allocate(0u);
    boost::intrusive_ptr<CVertexAttributeMap> other(new CVertexAttributeMap(*streams));
    // A second pointer raises the count to 2. Assignment must leave that alone: taking over the 1
    // from held would destroy the map when the first of the two pointers went, with the other
    // still in use.
    boost::intrusive_ptr<CVertexAttributeMap> alias = other;
    *other = *held;
    EXPECT_EQ(other->getReferenceCount(), 2);
    EXPECT_EQ((*other)[3], 6);
}

TEST(ShaderVertexAttribute, DictionaryNames)
{
    struct Case {
        const char* name;
        E_VERTEX_ATTRIBUTE expected;
    };
    // Only the part up to the first dot is dropped, so a.b.normal is looked up as b.normal and
    // fails. The rest must match a whole word: positions is not position, and numbered coordinates
    // stop at 7. A null name is answered with EVA_NONE, not read.
    const Case cases[] = {
        {"vertex", EVA_POSITION},          {"pos", EVA_POSITION},          {"position", EVA_POSITION},
        {"vertices", EVA_POSITION},        {"normal", EVA_NORMAL},         {"normals", EVA_NORMAL},
        {"tangent", EVA_TANGENT0},         {"tangents", EVA_TANGENT0},     {"tangent0", EVA_TANGENT0},
        {"tangent1", EVA_TANGENT1},        {"tangent2", EVA_TANGENT2},     {"tangent3", EVA_TANGENT3},
        {"binormal", EVA_BINORMAL0},       {"binormals", EVA_BINORMAL0},   {"binormal0", EVA_BINORMAL0},
        {"binormal1", EVA_BINORMAL1},      {"binormal2", EVA_BINORMAL2},   {"binormal3", EVA_BINORMAL3},
        {"diffuse", EVA_COLOR0},           {"color", EVA_COLOR0},          {"color0", EVA_COLOR0},
        {"color1", EVA_COLOR1},            {"secondarycolor", EVA_COLOR1}, {"alternatecolor", EVA_COLOR1},
        {"coord", EVA_TEXCOORD0},          {"coord0", EVA_TEXCOORD0},      {"texcoord", EVA_TEXCOORD0},
        {"texcoord0", EVA_TEXCOORD0},      {"skinweights", EVA_SKIN_WEIGHTS}, {"skinweight", EVA_SKIN_WEIGHTS},
        {"skinindices", EVA_SKIN_INDICES}, {"skinindex", EVA_SKIN_INDICES},
        // Case and everything up to the first dot do not count.
        {"POS", EVA_POSITION},             {"a.Position", EVA_POSITION},   {"in.SecondaryColor", EVA_COLOR1},
        {"TexCoord7", EVA_TEXCOORD7},
        // Not in the dictionary.
        {"TexCoord8", EVA_NONE},           {"coord15", EVA_NONE},          {"", EVA_NONE},
        {"a.b.normal", EVA_NONE},          {"positions", EVA_NONE},        {"\xC3\x89pos", EVA_NONE},
        {nullptr, EVA_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guessShaderVertexAttribute(c.name), c.expected) << (c.name ? c.name : "(null)");
    // Relies on the eight texture coordinate attributes having consecutive values, so that k can
    // be added to the first.
    for (int k = 1; k <= 7; ++k) {
        const auto expected = static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + k);
        EXPECT_EQ(guessShaderVertexAttribute(("coord" + std::to_string(k)).c_str()), expected);
        EXPECT_EQ(guessShaderVertexAttribute(("texcoord" + std::to_string(k)).c_str()), expected);
    }
}

TEST(ShaderVertexAttribute, AFullScratchHeapOverflowsAndTheSettingIsRestored)
{
    std::thread([] {
        thread::this_thread::init();
        core::processBufferHeapInit(true);
        // With excess off, a request that does not fit returns null instead of falling back to the
        // general heap; the 16-byte probe below confirms that the heap is really full.
        core::setProcessBufferHeapExcessEnabled(false);
        // Fill the scratch heap so that even a short name needs the general heap.
        void* filler = core::allocProcessBuffer(core::getProcessBufferHeapAvailableMemory());
        ASSERT_NE(filler, nullptr);
        ASSERT_EQ(core::allocProcessBuffer(16), nullptr);
        // The name can only be resolved if the function switches excess on for its own buffer, and
        // the next check requires that it puts the setting back to off.
        EXPECT_EQ(guessShaderVertexAttribute("x.NORMAL"), EVA_NORMAL);
        EXPECT_FALSE(core::isProcessBufferHeapExcessEnabled());
        // Teardown runs in reverse: the filler goes back before its heap is closed, and the thread
        // is shut down last.
        core::releaseProcessBuffer(filler);
        core::processBufferHeapInit(false);
        thread::this_thread::uninit();
    }).join();
}

} // namespace
