// Bounding boxes of strided vertex positions in every vertex value type, plain and transformed.
#include "lumora/video/driver/GeometryUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::core;
using namespace lumora::video;
using lumora::video::E_VERTEX_ATTRIBUTE_VALUE_TYPE;

namespace {

// Vertex records of `stride` bytes, components written at the start of each record and the
// rest of the record filled with a value that would spoil any box it leaked into.
template <class T>
std::vector<unsigned char> records(const std::vector<std::vector<T>>& vertices, unsigned stride, unsigned lead = 0)
{
    // The 16 spare bytes after the last record hold the same filler, so a read that runs past the
    // end meets 0x7F bytes inside the vector. Four of them read as a float give about 3.4e38,
    // which would show at once in a box.
    std::vector<unsigned char> bytes(lead + stride * vertices.size() + 16, 0x7F);
    // Components are copied with memcpy because a record may start at an address that does not
    // suit T, as with a lead of 1 and a stride of 13.
    for (std::size_t k = 0; k < vertices.size(); ++k)
        for (std::size_t c = 0; c < vertices[k].size(); ++c)
            std::memcpy(bytes.data() + lead + k * stride + c * sizeof(T), &vertices[k][c], sizeof(T));
    return bytes;
}

aabbox3d<float> box(float a, float b, float c, float d, float e, float f) { return aabbox3d<float>(a, b, c, d, e, f); }

// Serves two checks. A result equal to it shows that the function wrote nothing, and a -7 or 7 in
// any other result shows that the old box was extended instead of replaced.
const aabbox3d<float> Untouched = box(-7, -7, -7, 7, 7, 7);

TEST(VertexBoundingBox, EveryValueTypeComparesInItsOwnDomain)
{
    struct Case {
        const char* name;
        E_VERTEX_ATTRIBUTE_VALUE_TYPE type;
        std::vector<unsigned char> data;
        unsigned components, stride, count;
        aabbox3d<float> expected;
    };
    // Values are picked so that a wrong reading changes the box: 200 read as a signed byte would
    // be -56, 65535 as a signed short -1, and 4000000000 as a signed int a negative number.
    // Components that the vertices lack come out as 0 in both corners, as in y and z of the
    // one-component case. With stride 0 both vertices read record 0, so the -9 record is not seen.
    const Case cases[] = {
        {"float positions", video::EVAVT_FLOAT, records<float>({{1, 2, 3}, {-1, 5, 0}, {0, 0, 9}}, 12), 3, 12, 3,
         box(-1, 0, 0, 1, 5, 9)},
        {"two-component shorts", video::EVAVT_SHORT, records<std::int16_t>({{-3, 7}, {4, -2}}, 4), 2, 4, 2,
         box(-3, -2, 0, 4, 7, 0)},
        {"unsigned bytes are not read as signed", video::EVAVT_UBYTE, records<std::uint8_t>({{200}, {10}}, 1), 1, 1, 2,
         box(10, 0, 0, 200, 0, 0)},
        {"signed bytes", video::EVAVT_BYTE, records<std::int8_t>({{100, -100, 0}, {-128, 127, 1}}, 3), 3, 3, 2,
         box(-128, -100, 0, 100, 127, 1)},
        {"unsigned shorts", video::EVAVT_USHORT, records<std::uint16_t>({{65535, 1, 2}, {3, 4, 5}}, 6), 3, 6, 2,
         box(3, 1, 2, 65535, 4, 5)},
        {"ints", video::EVAVT_INT, records<std::int32_t>({{-70000, 5, 0}, {70000, -5, 0}}, 12), 3, 12, 2,
         box(-70000, -5, 0, 70000, 5, 0)},
        {"unsigned ints", video::EVAVT_UINT, records<std::uint32_t>({{4000000000u, 0, 0}, {1, 0, 0}}, 12), 3, 12, 2,
         box(1, 0, 0, 4000000000.0f, 0, 0)},
        {"a fourth component is ignored", video::EVAVT_FLOAT, records<float>({{1, 1, 1, -50}, {2, 2, 2, 50}}, 16), 4, 16,
         2, box(1, 1, 1, 2, 2, 2)},
        {"padding between records is skipped", video::EVAVT_FLOAT, records<float>({{1, 2, 3}, {4, 5, 6}}, 28), 3, 28, 2,
         box(1, 2, 3, 4, 5, 6)},
        {"stride 0 keeps the first vertex alone", video::EVAVT_FLOAT, records<float>({{1, 2, 3}, {-9, -9, -9}}, 12), 3, 0,
         2, box(1, 2, 3, 1, 2, 3)},
        {"no components gives the zero box", video::EVAVT_FLOAT, records<float>({{1, 2, 3}}, 12), 0, 12, 1,
         box(0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aabbox3d<float> b = Untouched;
        computeBoundingBox(c.data.data(), c.type, c.components, c.stride, c.count, b);
        EXPECT_EQ(b, c.expected);
    }
}

TEST(VertexBoundingBox, UnalignedDataIsRead)
{
    // One lead byte and a stride of 13 put the vertices at bytes 1 and 14, so neither starts on a
    // multiple of four within the vector.
    const auto bytes = records<float>({{1, 2, 3}, {-4, 8, 0}}, 13, 1);
    aabbox3d<float> b;
    computeBoundingBox(bytes.data() + 1, video::EVAVT_FLOAT, 3, 13, 2, b);
    EXPECT_EQ(b, box(-4, 2, 0, 1, 8, 3));
}

TEST(VertexBoundingBox, NoVerticesGiveTheZeroBoxAndUnknownTypesLeaveTheBox)
{
    // With a count of 0 the zero box is written for the seven value types 0 to 6, and the null
    // data pointer must not be read.
    for (unsigned t = 0; t <= 6; ++t) {
        aabbox3d<float> b = Untouched;
        computeBoundingBox(nullptr, static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(t), 3, 12, 0, b);
        EXPECT_EQ(b, box(0, 0, 0, 0, 0, 0)) << t;
    }
    const auto bytes = records<float>({{1, 2, 3}}, 12);
    // Here a real vertex is present but its type is not among 0 to 6. Unlike the empty case, the
    // caller's box must stay as it was.
    for (unsigned t : {7u, 255u}) {
        aabbox3d<float> b = Untouched;
        computeBoundingBox(bytes.data(), static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(t), 3, 12, 1, b);
        EXPECT_EQ(b, Untouched) << t;
    }
}

TEST(VertexBoundingBox, TransformedBoxes)
{
    const auto bytes = records<float>({{1, 2, 3}, {-1, 5, 0}, {0, 0, 9}}, 12);
    aabbox3d<float> plain;
    computeBoundingBox(bytes.data(), video::EVAVT_FLOAT, 3, 12, 3, plain);
    aabbox3d<float> viaIdentity = Untouched;
    computeBoundingBoxWithTransformation(bytes.data(), video::EVAVT_FLOAT, 3, 12, 3, viaIdentity, CMatrix4<float>());
    EXPECT_EQ(viaIdentity, plain);

    // Scale x by 2, swap nothing, translate by (10, 20, 30).
    CMatrix4<float> m;
    // Elements 12 to 14 hold the translation. The x values 1, -1 and 0 become 12, 8 and 10, the y
    // values 2, 5 and 0 become 22, 25 and 20, and z gains 30, which gives the box 8, 20, 30 to 12,
    // 25, 39.
    m[0] = 2.0f;
    m[12] = 10.0f;
    m[13] = 20.0f;
    m[14] = 30.0f;
    // The elements were written one by one, so the identity mark is taken off explicitly. A
    // transform that trusted a stale mark would return the plain box.
    m.setDefinitelyIdentityMatrix(false);
    aabbox3d<float> moved;
    computeBoundingBoxWithTransformation(bytes.data(), video::EVAVT_FLOAT, 3, 12, 3, moved, m);
    EXPECT_EQ(moved, box(8, 20, 30, 12, 25, 39));

    // y feeds x: p.x = x + y.
    CMatrix4<float> shear;
    // The vertices give x + y = 3, 4 and 0, so x runs from 0 to 4. Shearing the corners of the
    // plain box instead would give -1 to 6, so this case proves that the vertices themselves are
    // transformed.
    shear[4] = 1.0f;
    shear.setDefinitelyIdentityMatrix(false);
    aabbox3d<float> sheared;
    computeBoundingBoxWithTransformation(bytes.data(), video::EVAVT_FLOAT, 3, 12, 3, sheared, shear);
    EXPECT_EQ(sheared, box(0, 0, 0, 4, 5, 9));

    // The transformed form leaves the box alone for shorts, although the plain form reads them.
    aabbox3d<float> shorts = Untouched;
    computeBoundingBoxWithTransformation(bytes.data(), video::EVAVT_SHORT, 3, 12, 3, shorts, m);
    EXPECT_EQ(shorts, Untouched);

    aabbox3d<float> none = Untouched;
    computeBoundingBoxWithTransformation(nullptr, video::EVAVT_FLOAT, 3, 12, 0, none, m);
    EXPECT_EQ(none, box(0, 0, 0, 0, 0, 0));

    // Stride 0 repeats the first vertex, and (1, 2, 3) moves to (12, 22, 33) in both corners.
    aabbox3d<float> firstOnly;
    computeBoundingBoxWithTransformation(bytes.data(), video::EVAVT_FLOAT, 3, 0, 3, firstOnly, m);
    EXPECT_EQ(firstOnly, box(12, 22, 33, 12, 22, 33));
}

} // namespace
