// The render-state tables the OpenGL ES 2.0 driver and the Flash renderer send: every entry's
// OpenGL value, written here as the numbers OpenGL ES 2.0 gives them, and each value back to its
// one entry, so that a row out of order, a value given twice or a short table shows. The Flash
// renderer's techniques use only the first seven blend factors, so its pictures cannot show the
// other eight.
#include "lumora/video/gles2/GLStateTables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace lumora::video;

namespace {

struct Table {
    const char* name;
    const GLenum* values;
    std::size_t size;
    // The OpenGL ES 2.0 number of each entry, in the engine's order.
    std::vector<unsigned> expected;
    // 0 stands for "no OpenGL state" and several entries share it.
    bool zeroIsNone;
};

template <std::size_t N>
Table table(const char* name, const GLenum (&values)[N], std::vector<unsigned> expected, bool zeroIsNone = false)
{
    return {name, values, N, std::move(expected), zeroIsNone};
}

std::vector<Table> tables()
{
    using namespace gltables;
    return {
        // Zero and one, then 0x0300 on in the header's order: source colour and alpha, then the
        // destination's alpha before its colour, then saturate; the constant factors are 0x8001 on.
        table("blend factor", BlendFactor,
              {0, 1, 0x0300, 0x0301, 0x0302, 0x0303, 0x0306, 0x0307, 0x0304, 0x0305, 0x8001, 0x8002, 0x8003, 0x8004,
               0x0308}),
        table("blend equation", BlendEquation, {0x8006, 0x800A, 0x800B, 0x8007, 0x8008}),
        table("face side", FaceSide, {0x0405, 0x0404, 0x0408}),
        table("compare function", CompareFunc, {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x0207}),
        table("stencil operation", StencilOp, {0x1E00, 0, 0x1E01, 0x1E02, 0x8507, 0x1E03, 0x8508, 0x150A}),
        table("face winding", FaceWinding, {0x0901, 0x0900}),
        table("buffer target", BufferTarget, {0x8892, 0x8893, 0, 0, 0, 0}, true),
    };
}

} // namespace

TEST(GLStateTables, EveryEntryHasItsOpenGLValueAndEachValueOneEntry)
{
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.size, t.expected.size());
        for (std::size_t entry = 0; entry < t.size; ++entry) {
            EXPECT_EQ(t.values[entry], t.expected[entry]) << "entry " << entry;
            // Back from OpenGL: the value names this entry only.
            if (t.zeroIsNone && t.expected[entry] == 0)
                continue;
            for (std::size_t other = 0; other < t.size; ++other) {
                if (other != entry) {
                    EXPECT_NE(t.values[other], t.values[entry]) << "entries " << entry << " and " << other;
                }
            }
        }
    }
}
