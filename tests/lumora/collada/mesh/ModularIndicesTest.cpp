/*
 * Checks the index arithmetic of combineModuleIndices on small hand-made parts, with a null driver
 * supplying the index buffers. Each test builds streams through part(), passes an array of
 * pointers to them, and compares the result after indicesOf() has widened it to 32-bit values. The
 * order of that array matters, because it decides how far each part's indices are shifted. A
 * part's vertex range is half-open, so its end minus its first is the number of vertices it adds.
 */
#include "lumora/collada/mesh/ModularIndices.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::collada;
using namespace lumora::video;

namespace {

class ModularIndices : public ::testing::Test {
protected:
    template <class T>
    CPrimitiveStream part(std::vector<T> indices, std::uint32_t first, std::uint32_t end,
                          E_PRIMITIVE_TYPE type = EPT_TRIANGLES)
    {
        // A list keeps its elements in place as it grows, so the pointer handed to an earlier
        // buffer stays valid when a test makes further parts.
        auto& bytes = keep.emplace_back(indices.size() * sizeof(T));
        std::memcpy(bytes.data(), indices.data(), bytes.size());
        boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(
            EBT_INDEX, EBU_NONE, static_cast<unsigned>(bytes.size()), bytes.data(), false);
        // Any element that is not two bytes wide is declared 32-bit, so T must be a 16-bit or
        // 32-bit integer.
        const E_INDEX_TYPE it = sizeof(T) == 2 ? EIT_16BIT : EIT_32BIT;
        return CPrimitiveStream(buffer, 0, static_cast<std::uint32_t>(indices.size()), first, end, it, type);
    }

    static std::vector<std::uint32_t> indicesOf(const SCombinedIndices& c)
    {
        std::vector<std::uint32_t> out;
        const unsigned size = c.IndexType == EIT_16BIT ? 2 : 4;
        for (std::uint32_t k = 0; k < c.IndexCount; ++k) {
            std::uint32_t v = 0;
            // Two-byte indices fill only half of v, which is why it is zeroed on each pass; the
            // value comes out right on a little-endian host.
            std::memcpy(&v, &c.Bytes[k * size], size);
            out.push_back(v);
        }
        return out;
    }

    boost::intrusive_ptr<IVideoDriver> driver{new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    std::list<std::vector<std::uint8_t>> keep;
};

// The second module's indices move past the first module's vertices.
TEST_F(ModularIndices, OffsetsEachModuleByTheVerticesBeforeIt)
{
    const CPrimitiveStream a = part<std::uint16_t>({0, 1, 2, 2, 1, 3}, 0, 4);
    // The range starts at 10 and four vertices come before it, so index 10 becomes 10 - 10 + 4 =
    // 4.
    const CPrimitiveStream b = part<std::uint16_t>({10, 11, 12}, 10, 13);
    const CPrimitiveStream* parts[] = {&a, &b};
    const auto combined = combineModuleIndices(parts);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->IndexType, EIT_16BIT);
    EXPECT_EQ(combined->VertexCount, 7u);
    EXPECT_EQ(indicesOf(*combined), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
}

// Past 65536 vertices the list takes 32-bit indices instead of wrapping.
TEST_F(ModularIndices, TakesThirtyTwoBitIndicesPastSixteenBits)
{
    // 65535 + 3 vertices make 65537 the highest index, which 16 bits cannot hold.
    const CPrimitiveStream a = part<std::uint16_t>({0, 1, 65534}, 0, 65535);
    const CPrimitiveStream b = part<std::uint16_t>({0, 1, 2}, 0, 3);
    const CPrimitiveStream* parts[] = {&a, &b};
    const auto combined = combineModuleIndices(parts);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->IndexType, EIT_32BIT);
    EXPECT_EQ(indicesOf(*combined), (std::vector<std::uint32_t>{0, 1, 65534, 65535, 65536, 65537}));

    // Exactly 65536 vertices still fit 16 bits.
    const CPrimitiveStream c = part<std::uint16_t>({0, 1, 2}, 0, 65533);
    const CPrimitiveStream* fit[] = {&c, &b};
    const auto small = combineModuleIndices(fit);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->IndexType, EIT_16BIT);
    EXPECT_EQ(indicesOf(*small).back(), 65535u);
}

// Strips and fans become triangle lists, strips keeping their winding.
TEST_F(ModularIndices, TurnsStripsAndFansIntoTriangleLists)
{
    // The strip's second triangle is 2, 1, 3 rather than 1, 2, 3, since every other strip triangle
    // is reversed. The two inputs also differ in index width.
    const CPrimitiveStream strip = part<std::uint32_t>({0, 1, 2, 3}, 0, 4, EPT_TRIANGLE_STRIP);
    const CPrimitiveStream fan = part<std::uint16_t>({0, 1, 2, 3}, 0, 4, EPT_TRIANGLE_FAN);
    const CPrimitiveStream* parts[] = {&strip, &fan};
    const auto combined = combineModuleIndices(parts);
    ASSERT_TRUE(combined);
    EXPECT_EQ(indicesOf(*combined), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 4, 6, 7}));
}

struct BadCase {
    const char* name;
    std::vector<std::uint16_t> indices;
    std::uint32_t first, end;
    E_PRIMITIVE_TYPE type;
    std::uint32_t declaredCount; // 0: the list's own size
};

TEST_F(ModularIndices, RefusesPartsThatCannotBeCombined)
{
    const BadCase cases[] = {
        {"IndexPastTheRange", {0, 1, 4}, 0, 4, EPT_TRIANGLES, 0},
        {"IndexBeforeTheRange", {1, 2, 3}, 2, 6, EPT_TRIANGLES, 0},
        {"MoreIndicesThanTheBufferHolds", {0, 1, 2}, 0, 3, EPT_TRIANGLES, 6},
        {"Quads", {0, 1, 2, 3}, 0, 4, EPT_QUADS, 0},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPrimitiveStream p = part<std::uint16_t>(c.indices, c.first, c.end, c.type);
        // Overwritten after part() has sized the buffer, so the stream claims six indices where
        // three are stored.
        if (c.declaredCount)
            p.IndexCount = c.declaredCount;
        const CPrimitiveStream* parts[] = {&p};
        EXPECT_FALSE(combineModuleIndices(parts));
    }
}

} // namespace
