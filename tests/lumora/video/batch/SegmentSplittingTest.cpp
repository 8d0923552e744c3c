// Cutting draws into clusters: the kd-tree against brute force on random boxes, grid cells,
// reading strips and fans only inside their indices, the cluster segments (each vertex once),
// and when the batch driver splits.
#include "BatchTestSupport.h"

#include "lumora/video/batch/CKdTree.h"
#include "lumora/video/batch/SegmentSplitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace lumora;
using namespace lumora::video;
using batchtest::Draw;
using batchtest::Fixture;

namespace {

// Indices run from 0 to n - 1, so each element can be told apart by number. The generator is
// passed by reference, so a later call continues the same sequence and gets different boxes. The
// order in which constructor arguments are evaluated is left to the compiler, so coordinates may
// land on other axes elsewhere; tests must compare with brute force, not with fixed coordinates.
std::vector<STriangleElement> randomElements(unsigned n, std::mt19937& random)
{
    std::uniform_real_distribution<float> position(-100.0f, 100.0f);
    std::uniform_real_distribution<float> size(0.0f, 5.0f);
    std::vector<STriangleElement> out;
    for (unsigned i = 0; i < n; ++i) {
        const core::vector3d<float> lo(position(random), position(random), position(random));
        out.push_back({i, core::aabbox3d<float>(lo, lo + core::vector3d<float>(size(random), size(random), size(random)))});
    }
    return out;
}

// Starts from the first element's box, so the result encloses the elements and nothing else. The
// list must not be empty, because front() on an empty vector is undefined.
core::aabbox3d<float> boxOf(const std::vector<STriangleElement>& elements)
{
    core::aabbox3d<float> box(elements.front().Box);
    for (const STriangleElement& e : elements)
        box.addInternalBox(e.Box);
    return box;
}

// The box has both corners on the same point, so a test can place an element exactly and work out
// distances or grid cells by hand.
STriangleElement at(unsigned index, float x, float y, float z)
{
    return {index, core::aabbox3d<float>(x, y, z, x, y, z)};
}

} // namespace

// Distances are compared instead of indices, because elements at equal distance may come back in
// another order. Exact float equality is fair here: both sides call distanceKdTree on the same
// values in the same argument order. Depth 0 keeps one node, and the deeper trees must give the
// same answers.
TEST(KdTree, AgreesWithBruteForce)
{
    std::mt19937 random(1234);
    for (unsigned depth : {0u, 1u, 3u, 6u}) {
        for (unsigned round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " round " << round);
            const std::vector<STriangleElement> elements = randomElements(200, random);
            const core::aabbox3d<float> box = boxOf(elements);
            CKdTree<STriangleElement> tree(box, depth);
            for (const STriangleElement& e : elements)
                tree.add(e);
            ASSERT_EQ(tree.getElementCount(), 200u);

            // Starts below zero so that a distance of exactly zero would still replace it.
            float farthest = -1.0f;
            for (const STriangleElement& e : elements)
                farthest = std::max(farthest, distanceKdTree(e, box));
            ASSERT_NE(tree.findFarthest(), nullptr);
            EXPECT_EQ(distanceKdTree(*tree.findFarthest(), box), farthest);

            const std::vector<STriangleElement> queries = randomElements(5, random);
            for (const STriangleElement& q : queries) {
                // 250 is more than the 200 stored elements, so that query must return 200 results
                // without padding or failing.
                for (unsigned k : {1u, 7u, 50u, 250u}) {
                    std::vector<float> expected;
                    for (const STriangleElement& e : elements)
                        expected.push_back(distanceKdTree(q, e));
                    std::sort(expected.begin(), expected.end());
                    // Cutting after the ascending sort keeps the k smallest distances. The
                    // reversal that follows matches the order findKNearest delivers, farthest
                    // first: distances 5, 2, 9, 1 with k = 3 become 1, 2, 5 and then 5, 2, 1.
                    expected.resize(std::min<std::size_t>(k, expected.size()));
                    std::reverse(expected.begin(), expected.end());
                    std::vector<STriangleElement> found;
                    tree.findKNearest(k, q, found);
                    std::vector<float> got;
                    for (const STriangleElement& e : found)
                        got.push_back(distanceKdTree(q, e));
                    EXPECT_EQ(got, expected) << "k " << k;
                }
            }
        }
    }
}

TEST(KdTree, EdgeCases)
{
    // With no elements there is no farthest one to point to, so callers of findFarthest have to
    // expect null. A query for three neighbours likewise adds nothing to the output.
    CKdTree<STriangleElement> empty(core::aabbox3d<float>(0, 0, 0, 1, 1, 1), 3);
    EXPECT_EQ(empty.findFarthest(), nullptr);
    std::vector<STriangleElement> none;
    empty.findKNearest(3, at(0, 0, 0, 0), none);
    EXPECT_TRUE(none.empty());

    // Both points lie 4 units from the middle of the box (5, 5, 5) on each axis, so their
    // distances tie and the one added first must win.
    CKdTree<STriangleElement> flat(core::aabbox3d<float>(0, 0, 0, 10, 10, 10), 0);
    flat.add(at(0, 1, 1, 1));
    flat.add(at(1, 9, 9, 9));
    EXPECT_EQ(flat.getRoot().Elements.size(), 2u) << "depth 0 keeps everything in the root";
    EXPECT_EQ(flat.getRoot().Low, nullptr);
    EXPECT_EQ(flat.findFarthest()->Index, 0u) << "the first of equal distances";
    flat.findKNearest(0, at(9, 0, 0, 0), none);
    EXPECT_TRUE(none.empty()) << "k = 0 finds nothing";

    // remove needs both the number and the box to match. The third element differs in z and the
    // fourth in its number, so two of the four go and two stay.
    CKdTree<STriangleElement> twice(core::aabbox3d<float>(0, 0, 0, 10, 10, 10), 4);
    twice.add(at(5, 2, 3, 4));
    twice.add(at(5, 2, 3, 4));
    twice.add(at(5, 2, 3, 5));
    twice.add(at(6, 2, 3, 4));
    EXPECT_EQ(twice.remove(at(5, 2, 3, 4)), 2u) << "the same number and box go together";
    EXPECT_EQ(twice.getElementCount(), 2u);
}

// A wanted size of 30 indices is 10 triangles, and the farthest element comes on top of its 10
// nearest, hence 11 per cluster. 300 elements fill 27 such clusters and leave 3 over, so 28
// clusters are expected.
TEST(KdTreeClustering, EveryTriangleLandsInOneClusterOfTheWantedSize)
{
    std::mt19937 random(99);
    const std::vector<STriangleElement> elements = randomElements(300, random);
    SClusterMap clusters;
    kdTreeClustering(clusters, elements, 30, boxOf(elements));
    // The multiset keeps repeats while the set built from it below drops them. Both having 300
    // entries proves that no triangle is missing and none sits in two clusters.
    std::multiset<unsigned> seen;
    for (const auto& [key, cluster] : clusters) {
        EXPECT_LE(cluster.size(), 11u) << "the farthest and its 10 nearest";
        seen.insert(cluster.begin(), cluster.end());
    }
    EXPECT_EQ(seen.size(), 300u);
    EXPECT_EQ(std::set<unsigned>(seen.begin(), seen.end()).size(), 300u);
    EXPECT_EQ(clusters.size(), 300u / 11u + 1u);

    SClusterMap nothing;
    kdTreeClustering(nothing, elements, 0, boxOf(elements));
    EXPECT_TRUE(nothing.empty()) << "no cluster size, no clusters";
}

// Each case puts two points in the grid and checks whether they share a cell. In the first,
// joining the digits of the cells would give 1234 for both, so the key has to keep the axes apart.
// Around zero, cutting off the fraction would turn -0.5 and 0.5 both into cell 0, so the
// coordinate must be rounded down, to -1 and 0. With a cell size of zero in y, the heights -300
// and 700 play no part.
TEST(GridClustering, CellsAreTheirIntegerCoordinates)
{
    struct Case {
        const char* name;
        STriangleElement a, b;
        core::vector3d<float> cell;
        bool together;
    };
    const Case cases[] = {
        {"(1, 23, 4) and (12, 3, 4) stay apart", at(0, 1.5f, 23.5f, 4.5f), at(1, 12.5f, 3.5f, 4.5f), {1, 1, 1}, false},
        {"the same cell", at(0, 1.2f, 2.2f, 3.2f), at(1, 1.8f, 2.8f, 3.8f), {1, 1, 1}, true},
        {"either side of zero", at(0, -0.5f, 0, 0), at(1, 0.5f, 0, 0), {1, 1, 1}, false},
        {"an axis of size zero is not divided", at(0, 0.5f, -300, 0), at(1, 0.5f, 700, 0), {1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SClusterMap clusters;
        spatialGridClustering(clusters, {c.a, c.b}, c.cell);
        EXPECT_EQ(clusters.size(), c.together ? 1u : 2u);
    }
}

// A strip of n indices gives n - 2 triangles, so 5 indices give 3. The second one is read as 2, 1,
// 3 instead of 1, 2, 3, which keeps its winding equal to its neighbours'. A fan repeats index 0 in
// each triangle, and a quad is cut along the diagonal between its corners 0 and 2.
TEST(TriangleElements, StripsAndFansAreReadOnlyInsideTheirIndices)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    struct Case {
        const char* name;
        E_PRIMITIVE_TYPE type;
        std::vector<std::uint16_t> indices;
        std::vector<std::uint16_t> triangles;
    };
    const Case cases[] = {
        {"strip", EPT_TRIANGLE_STRIP, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"fan", EPT_TRIANGLE_FAN, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"quads", EPT_QUADS, {0, 1, 2, 3}, {1, 0, 2, 2, 0, 3}},
        {"list", EPT_TRIANGLES, {4, 3, 2}, {4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index buffer holds exactly the draw's indices: a read past them is an overrun.
        Draw draw(*d, batchtest::triangleRow(2), c.indices, c.type);
        std::vector<std::uint16_t> triangles;
        std::vector<STriangleElement> elements;
        core::aabbox3d<float> box;
        ASSERT_TRUE(getTriangleElements(*draw.streams, draw.primitives, triangles, elements, box));
        EXPECT_EQ(triangles, c.triangles);
        // One element is made per output triangle, that is per three indices; clusters later name
        // triangles by these element numbers.
        EXPECT_EQ(elements.size(), c.triangles.size() / 3);
    }
}

// triangleRow(2) gives six positions, numbered 0 to 5, so index 6 is the first one outside. In the
// other case the draw claims 6 indices while its buffer holds 3. Both must fail with an error in
// the log before a bad read happens.
TEST(TriangleElements, UnreadableDrawsAreRefused)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    struct Case {
        const char* name;
        std::vector<std::uint16_t> indices;
        std::uint32_t indexCount;
        const char* message;
    };
    const Case cases[] = {
        {"an index past the positions", {0, 1, 6}, 3, "Batch split: an index points past the draw's positions"},
        {"more indices than the buffer", {0, 1, 2}, 6, "Batch split: the draw's indices lie outside their buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw draw(*d, batchtest::triangleRow(2), c.indices);
        // Changed after the draw is built, so the index buffer keeps its real size and just the
        // claimed count differs.
        draw.primitives.IndexCount = c.indexCount;
        std::vector<std::uint16_t> triangles;
        std::vector<STriangleElement> elements;
        core::aabbox3d<float> box;
        videotest::LogLines log;
        EXPECT_FALSE(getTriangleElements(*draw.streams, draw.primitives, triangles, elements, box));
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR));
    }
}

// The source layout must not matter: interleaved or separate streams give the same new segment
// with one shared buffer. Vertices 4 to 6 belong to the triangle outside the cluster and must not
// be copied.
TEST(ClusterSegment, EachVertexIsCopiedOnce)
{
    boost::intrusive_ptr<drawtest::RecordingDriver> d(new drawtest::RecordingDriver);
    // Two triangles sharing an edge (vertices 1 and 2), and one apart.
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 9, 9, 9, 8, 9, 9, 9, 8, 9};
    for (bool interleaved : {true, false}) {
        SCOPED_TRACE(interleaved ? "interleaved" : "separate streams");
        Draw draw(*d, positions, {0, 1, 2, 2, 1, 3, 4, 5, 6});
        // A second attribute: colours, after each position or in a buffer of their own.
        std::vector<unsigned char> colours(7 * 4);
        // The first colour byte identifies the vertex, 10 for vertex 0 up to 16 for vertex 6, so a
        // colour copied along with the wrong position shows up.
        for (unsigned v = 0; v < 7; ++v)
            colours[4 * v] = static_cast<unsigned char>(10 + v);
        boost::intrusive_ptr<IBuffer> colourBuffer;
        std::vector<unsigned char> packed(7 * 16);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(1u << EVA_COLOR0);
        SVertexStream* p = streams->getStream(EVA_POSITION);
        SVertexStream* c = streams->getStream(EVA_COLOR0);
        *p = *draw.streams->getStream(EVA_POSITION);
        c->ValueType = EVAVT_UBYTE;
        c->ComponentCount = 4;
        // Interleaved vertices take 16 bytes: 12 for the position and 4 for the colour at offset
        // 12. In the other branch the position stream stays on the draw's own buffer. The buffers
        // are created without ownership, so the vectors behind them must stay alive and unresized
        // until the segment is built.
        if (interleaved) {
            for (unsigned v = 0; v < 7; ++v) {
                std::memcpy(packed.data() + 16 * v, positions.data() + 3 * v, 12);
                std::memcpy(packed.data() + 16 * v + 12, colours.data() + 4 * v, 4);
            }
            colourBuffer = d->createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(packed.size()), packed.data(), false);
            p->Buffer = colourBuffer;
            p->Stride = 16;
            c->Buffer = colourBuffer;
            c->Offset = 12;
            c->Stride = 16;
        } else {
            colourBuffer = d->createBuffer(EBT_VERTEX, EBU_NONE, static_cast<unsigned>(colours.size()), colours.data(), false);
            c->Buffer = colourBuffer;
            c->Stride = 4;
        }
        std::uint32_t minOffset = 99;
        EXPECT_EQ(isVertexStreamHomolaced(*streams, minOffset), interleaved);

        std::vector<std::uint16_t> triangles;
        std::vector<STriangleElement> elements;
        core::aabbox3d<float> box;
        ASSERT_TRUE(getTriangleElements(*streams, draw.primitives, triangles, elements, box));
        SClusterSegment segment;
        // The order {1, 0} matters, since new vertex numbers are handed out as the triangles are
        // walked.
        ASSERT_TRUE(buildClusterSegment(*d, *streams, triangles, {1, 0}, segment));
        EXPECT_EQ(segment.Primitives.VertexEnd, 4u) << "four distinct vertices";
        EXPECT_EQ(segment.Primitives.IndexCount, 6u);
        EXPECT_EQ(segment.Streams->getVertexCount(), 4u);
        std::vector<std::uint16_t> indices(6);
        std::memcpy(indices.data(), segment.Primitives.IndexBuffer->getData(), 12);
        // Triangle 1 first: old 2, 1, 3 become 0, 1, 2; triangle 0's old 0 becomes 3.
        EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 1, 0}));
        const SVertexStream& np = *segment.Streams->getStream(EVA_POSITION);
        const SVertexStream& nc = *segment.Streams->getStream(EVA_COLOR0);
        // The attributes end up in a single buffer even when they came from two, with the stride
        // the sum of their sizes: 12 + 4 = 16.
        EXPECT_EQ(np.Buffer, nc.Buffer);
        EXPECT_EQ(np.Stride, 16u);
        const auto* bytes = static_cast<const unsigned char*>(np.Buffer->getData());
        // Maps each new vertex back to the old one it was copied from, the reverse of the
        // renumbering above. New vertex 0 was old vertex 2, so its colour byte must be 12.
        const std::uint16_t oldOf[4] = {2, 1, 3, 0};
        for (unsigned v = 0; v < 4; ++v) {
            float xyz[3];
            std::memcpy(xyz, bytes + np.Offset + v * np.Stride, 12);
            EXPECT_EQ(xyz[0], positions[3 * oldOf[v]]) << v;
            EXPECT_EQ(xyz[1], positions[3 * oldOf[v] + 1]) << v;
            EXPECT_EQ(bytes[nc.Offset + v * nc.Stride], 10 + oldOf[v]) << v;
        }
    }
}

TEST(BatchDriverSplitting, DrawsAreCutIntoClustersOnlyWhenAsked)
{
    // Stands in for an application's choice: it gives a fixed answer, counts the calls and
    // remembers which primitive stream it was asked about. The driver gets its address, so it has
    // to stay in scope until the draw is done.
    struct Choice : scene::ISplitSegmentChoiceCallback {
        bool operator()(unsigned, unsigned, const scene::SCompileInfo& info) override
        {
            ++calls;
            seen = info.PrimitiveStream;
            return answer;
        }
        bool answer = true;
        int calls = 0;
        const CPrimitiveStream* seen = nullptr;
    };
    // The grid cell of 10 separates the pairs, because each spans x from 0 to 1.5 or from 100 to
    // 101.5. A budget has no effect until the kd-tree is selected. 36 bytes hold three 12-byte
    // positions, one triangle's worth, and the farthest triangle joins that one neighbour, giving
    // two clusters of two. 4 bytes do not hold a single position, so nothing is cut.
    struct Case {
        const char* name;
        core::vector3d<float> cell;
        std::uint32_t budget;
        bool kdTree;
        bool answer;
        std::size_t segments;
    };
    // Four triangles, two near x = 0 and two near x = 100.
    const Case cases[] = {
        {"default settings", {0, 0, 0}, 0, false, true, 1},
        {"grid", {10, 10, 10}, 0, false, true, 2},
        {"grid refused by the choice", {10, 10, 10}, 0, false, false, 1},
        {"budget without the kd-tree", {0, 0, 0}, 24, false, true, 1},
        {"kd-tree of two triangles per cluster", {0, 0, 0}, 36, true, true, 2},
        {"a budget below one vertex keeps the draw whole", {0, 0, 0}, 4, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Choice choice;
        choice.answer = c.answer;
        f.batch->setSplitSegmentChoiceCallback(&choice);
        f.batch->setGridCellSize(c.cell);
        f.batch->setKdTreeByteBudget(c.budget);
        f.batch->setKdTreeSelected(c.kdTree);
        std::vector<float> positions = batchtest::triangleRow(2);
        const std::vector<float> far = batchtest::triangleRow(2, 100.0f);
        positions.insert(positions.end(), far.begin(), far.end());
        // Twelve vertices in plain sequence are not shared between triangles, so cutting the draw
        // neither adds nor merges any and the total stays 12.
        Draw d(*f.driver, positions, batchtest::sequence(12));
        f.batch->draw(d.streams, d.primitives);
        f.batch->flush();
        EXPECT_EQ(f.recorder.segmentVertices.size(), c.segments);
        // Splitting makes more segments but not more batches: the pieces of one draw still go out
        // together.
        ASSERT_EQ(f.recorder.batches.size(), 1u);
        EXPECT_EQ(f.recorder.batches[0].vertices, 12u);
        // Clustering may reorder the vertices, so the x values are sorted and just the two ends
        // compared, which shows that both groups arrived.
        std::vector<float> xs;
        for (std::size_t v = 0; v < 12; ++v)
            xs.push_back(f.recorder.batches[0].positions[3 * v]);
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs.front(), 0.0f);
        EXPECT_EQ(xs.back(), 101.5f);
        if (c.segments == 2) {
            EXPECT_EQ(f.recorder.segmentVertices, (std::vector<std::uint32_t>{6, 6}));
        }
        // The count is one even with default settings or when the draw is cut in two, so the
        // question is put per draw and not per cluster.
        EXPECT_EQ(choice.calls, 1) << "the choice is asked for every draw";
        EXPECT_EQ(choice.seen, &d.primitives);
    }
}
