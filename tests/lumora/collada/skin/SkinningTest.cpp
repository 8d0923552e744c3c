/*
 * Checks the arithmetic of skinning without a mesh or a file, from the palette to the blended
 * vertices. Palette matrices are compared with a plain matrix product, first one at a time and
 * then through a cache that finds joints in a scene tree and recomputes when marked stale. The
 * software loop is run on seeded random skins against a reference skinner and on small cases
 * worked out by hand. A last group checks which weight tables validate() accepts, following the
 * same rule as the loop: reading stops at the first zero weight.
 */
#include "SkinTestSupport.h"

#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/device/VOdeZorazoz.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace lumora;
using namespace lumora::collada;
using skintest::SWeightTable;

namespace {

// Names parameterised cases after their name field, so it works for each case struct here that has
// one.
struct CaseNameOf {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return vntest::CaseName(info.param.name);
    }
};

// A joint node found by its scope id.
class JointNode : public scene::CEmptySceneNode {
public:
    explicit JointNode(std::string scope) : Scope(std::move(scope)) {}
    const char* getScopeID() const override { return Scope.c_str(); }

private:
    std::string Scope;
};

// Written out by hand so that expected values do not depend on the library's own multiplication.
// Elements are stored column by column, with row r of column c at 4 * c + r. In product(a, b) the
// transformation b is applied first.
core::matrix4 product(const core::matrix4& a, const core::matrix4& b)
{
    core::matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = s;
        }
    return r;
}

// A tolerance of 0 asks for unchanged values, which the cache test uses to show that nothing was
// recomputed.
void expectNear(const core::matrix4& a, const core::matrix4& b, float tolerance = 1e-4f)
{
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// A skin of `joints` joints named j0, j1, ... with random inverse bind and bind-shape matrices.
struct SMemorySkin {
    // The skin data points into the three members above it instead of owning anything. Those must
    // not grow or be replaced without setting the pointers again.
    std::vector<float> inverseBind;
    std::vector<std::string> names;
    SWeightTable weights;
    SSkinData data;

    // Leaves the weights unset: a test fills the table and then calls setWeights(). Tests that
    // look at the palette alone can skip that.
    SMemorySkin(std::uint32_t joints, std::uint32_t influences, std::mt19937& rng)
    {
        weights.influences = influences;
        for (std::uint32_t j = 0; j < joints; ++j) {
            const core::matrix4 m = skintest::randomAffine(rng);
            inverseBind.insert(inverseBind.end(), m.pointer(), m.pointer() + 16);
            names.push_back("j" + std::to_string(j));
        }
        const core::matrix4 bs = skintest::randomAffine(rng);
        std::memcpy(data.BindShapeMatrix, bs.pointer(), sizeof data.BindShapeMatrix);
        data.JointCount = joints;
        data.Influences = static_cast<std::uint8_t>(influences);
        data.InverseBindMatrices = inverseBind.data();
        // The name pointers are taken in a second loop, after the last push_back. Growing the
        // vector moves its strings, and pointers taken earlier could be left dangling.
        for (const std::string& n : names)
            data.JointNames.push_back(n.c_str());
    }
    // To be called after the last record is added, because adding may move the bytes that
    // data.Weights points to.
    void setWeights()
    {
        data.Weights = weights.bytes.data();
        data.WeightVertexCount = weights.count();
    }
    // Copies 16 consecutive floats per joint; joint 1 is elements 16 to 31.
    core::matrix4 inverseBindOf(std::uint32_t j) const
    {
        core::matrix4 m;
        for (unsigned i = 0; i < 16; ++i)
            m[i] = inverseBind[16 * j + i];
        return m;
    }
    core::matrix4 bindShape() const
    {
        core::matrix4 m;
        for (unsigned i = 0; i < 16; ++i)
            m[i] = data.BindShapeMatrix[i];
        return m;
    }
};

// ---------------------------------------------------------------------------------------------
// The palette

enum class JointKind { General, IdentityFlagged, Missing };

// The three kinds separate the ordinary product from two special inputs: a joint matrix made by
// makeIdentity(), and no joint matrix at all.
struct PaletteCase {
    const char* name;
    JointKind kind;
};

class SkinningPalette : public ::testing::TestWithParam<PaletteCase> {};

// The same random matrices serve all three kinds because the seed is fixed, so the cases differ
// just in how the joint is given.
TEST_P(SkinningPalette, EqualsJointTimesInverseBindTimesBindShape)
{
    std::mt19937 rng(7);
    const core::matrix4 ib = skintest::randomAffine(rng);
    const core::matrix4 bs = skintest::randomAffine(rng);
    core::matrix4 joint = skintest::randomAffine(rng);
    core::matrix4 expected;
    switch (GetParam().kind) {
    case JointKind::General:
        expected = product(product(joint, ib), bs);
        break;
    case JointKind::IdentityFlagged:
        // makeIdentity() replaces the random joint, so the joint factor drops out and the inverse
        // bind times the bind shape must remain.
        joint.makeIdentity();
        expected = product(ib, bs);
        break;
    case JointKind::Missing:
        // In the bind pose a joint's transformation undoes its inverse bind matrix, so both drop
        // out together and the bind shape is left.
        expected = bs; // the bind pose
        break;
    }
    core::matrix4 out;
    detail::computeSkinningMatrix(GetParam().kind == JointKind::Missing ? nullptr : &joint, ib.pointer(),
                                  bs.pointer(), out);
    expectNear(out, expected);
    // Elements 3, 7, 11 and 15 form the bottom row. They are compared exactly, since an affine
    // palette matrix has 0, 0, 0, 1 there with no rounding.
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
    // The output must not carry the identity mark, or code that takes a short cut on it would
    // ignore the matrix.
    EXPECT_FALSE(out.getDefinitelyIdentityMatrix());
}

INSTANTIATE_TEST_SUITE_P(Joints, SkinningPalette,
                         ::testing::Values(PaletteCase{"General", JointKind::General},
                                           PaletteCase{"IdentityFlagged", JointKind::IdentityFlagged},
                                           PaletteCase{"Missing", JointKind::Missing}),
                         CaseNameOf());

// Joints are found under the attached node by scope id; the palette follows their absolute
// transformations, is computed once until marked stale, and a joint absent from the scene keeps
// the bind pose instead of reading through a null joint.
TEST(SkinningCache, FindsJointsUnderTheAttachedNodeAndKeepsMissingOnesInBindPose)
{
    std::mt19937 rng(11);
    SMemorySkin skin(3, 1, rng);
    // Renaming joint 2 leaves it without a node in the tree. Its name pointer is taken again
    // because assigning to the string may move the characters.
    skin.names[2] = "absent";
    skin.data.JointNames[2] = skin.names[2].c_str();
    SSkinCache cache;

    boost::intrusive_ptr<scene::ISceneNode> root(new scene::CEmptySceneNode());
    boost::intrusive_ptr<scene::ISceneNode> j0(new JointNode("j0"));
    boost::intrusive_ptr<scene::ISceneNode> j1(new JointNode("j1"));
    root->addChild(j0);
    // j1 sits below j0, so the lookup has to search deeper than the direct children of the
    // attached node.
    j0->addChild(j1);
    j0->setPosition(1.0f, 2.0f, 3.0f);
    j1->setPosition(0.0f, -1.0f, 0.5f);
    root->updateAbsolutePosition(true);

    detail::CSoftwareSkinTechnique technique(skin.data, cache);
    technique.attach(root.get());
    technique.prepareCache();
    ASSERT_EQ(cache.Matrices.size(), 3u);
    ASSERT_EQ(cache.Joints.size(), 3u);
    // The cache holds the addresses of the nodes' own absolute transformations. A node that moves
    // is therefore seen at the next recompute without a new lookup, as long as the node lives.
    EXPECT_EQ(cache.Joints[0], &j0->getAbsoluteTransformation());
    EXPECT_EQ(cache.Joints[1], &j1->getAbsoluteTransformation());
    EXPECT_EQ(cache.Joints[2], nullptr);
    for (std::uint32_t j = 0; j < 2; ++j)
        expectNear(cache.Matrices[j],
                   product(product(*cache.Joints[j], skin.inverseBindOf(j)), skin.bindShape()));
    expectNear(cache.Matrices[2], skin.bindShape());
    // Preparing clears both marks, and that is what lets the next call return without work.
    EXPECT_EQ(cache.Flags & (SSkinCache::MatricesStale | SSkinCache::JointsStale), 0u);

    // Not recomputed until marked stale.
    j0->setPosition(5.0f, 0.0f, 0.0f);
    root->updateAbsolutePosition(true);
    // Taken by value, as a reference would follow any change and make the comparison below pass
    // regardless.
    const core::matrix4 before = cache.Matrices[0];
    technique.prepareCache();
    expectNear(cache.Matrices[0], before, 0.0f);
    // This mark alone must be enough to have the palette rebuilt from j0's new position.
    cache.Flags |= SSkinCache::AnimatedStale;
    technique.prepareCache();
    expectNear(cache.Matrices[0], product(product(j0->getAbsoluteTransformation(), skin.inverseBindOf(0)),
                                          skin.bindShape()));
}

// MapBone binds a joint to another node for as long as the table lasts and never writes the
// skin's names; UnmapBone binds it back.
TEST(SkinningCache, MapBoneBindsAJointToAnotherNodeUntilUnmapped)
{
    std::mt19937 rng(5);
    SMemorySkin skin(1, 1, rng);
    SSkinCache cache;
    boost::intrusive_ptr<scene::ISceneNode> root(new scene::CEmptySceneNode());
    boost::intrusive_ptr<scene::ISceneNode> a(new JointNode("j0"));
    // The skin does not name "other", so this node can be bound through the mapping only.
    boost::intrusive_ptr<scene::ISceneNode> b(new JointNode("other"));
    root->addChild(a);
    root->addChild(b);
    detail::CSoftwareSkinTechnique technique(skin.data, cache);
    technique.attach(root.get());
    technique.prepareCache();
    EXPECT_EQ(cache.Joints[0], &a->getAbsoluteTransformation());

    const char* names[] = {"j0"};
    const char* newNames[] = {"other"};
    // The two arrays run in parallel, old name and new name at the same index, with the count
    // last. The new binding must show in the joint table at once, with no prepareCache() between.
    technique.MapBone(names, newNames, 1);
    EXPECT_EQ(cache.Joints[0], &b->getAbsoluteTransformation());
    EXPECT_STREQ(skin.data.JointNames[0], "j0");
    // Unmapping must find the node by the skin's own name again, which works because that name was
    // left alone.
    technique.UnmapBone();
    EXPECT_EQ(cache.Joints[0], &a->getAbsoluteTransformation());
}

// ---------------------------------------------------------------------------------------------
// The software blend loop against the reference skinner

enum class Form { PositionsOnly, WithNormals, AllVectors };

// The influence count sets the length of a weight record, and the form says which vertex streams
// are connected.
struct RandomSkinCase {
    const char* name;
    std::uint32_t influences;
    Form form;
};

class SoftwareSkinning : public ::testing::TestWithParam<RandomSkinCase> {};

// Compares 500 random vertices over 40 joints with the reference, for each influence count and
// stream combination listed below.
TEST_P(SoftwareSkinning, EqualsTheReferenceForRandomSkins)
{
    const std::uint32_t n = GetParam().influences;
    // The seed depends on the case, so cases get different but repeatable data. Four influences
    // with all vectors give 1000 + 28 + 2 = 1030.
    std::mt19937 rng(1000 + n * 7 + static_cast<unsigned>(GetParam().form));
    const std::uint32_t joints = 40, vertices = 500;
    std::vector<core::matrix4> palette;
    for (std::uint32_t j = 0; j < joints; ++j)
        palette.push_back(skintest::randomAffine(rng));

    SWeightTable table;
    table.influences = n;
    std::uniform_int_distribution<int> joint(0, joints - 1), used(1, static_cast<int>(n));
    std::uniform_real_distribution<float> w(0.05f, 1.0f);
    for (std::uint32_t v = 0; v < vertices; ++v) {
        // One to n weights; the rest zero, sometimes with a nonzero weight after the zero.
        const int k = used(rng);
        std::vector<float> ws(n, 0.0f);
        for (int j = 0; j < k; ++j)
            ws[j] = w(rng);
        // Places a weight behind a zero, which the loop must ignore. With k = 1 and n = 4 the
        // weights are {w, 0, 0.5, 0}, and just w may count. It takes at least three influences for
        // this to occur.
        if (k + 1 < static_cast<int>(n) && v % 3 == 0)
            ws[k + 1] = 0.5f;
        std::vector<std::uint8_t> js(4, 0);
        for (std::uint32_t j = 0; j < n; ++j)
            js[j] = static_cast<std::uint8_t>(joint(rng));
        // The record is appended with no weights given, and its n floats are then written over it.
        // They start at byte 4 of the last record, behind the four index bytes.
        table.add({js[0], js[1], js[2], js[3]}, {});
        std::memcpy(&table.bytes[table.bytes.size() - table.stride() + 4], ws.data(), 4 * n);
    }

    // Interleaved source (position, normal, tangent, binormal, one float of padding) and packed
    // outputs, so both stride forms are exercised.
    const std::uint32_t inStride = 52;
    // Each vertex takes 13 floats, which is the 52-byte stride: four vectors of three and one of
    // padding.
    std::vector<std::uint8_t> source(vertices * inStride);
    std::uniform_real_distribution<float> c(-10.0f, 10.0f);
    for (std::uint32_t i = 0; i < vertices * 13; ++i) {
        const float value = c(rng);
        std::memcpy(&source[4 * i], &value, 4);
    }
    std::vector<float> out[4];
    // A fill value outside the range of the source data; streams that are not connected must still
    // hold it at the end.
    for (auto& o : out)
        o.assign(vertices * 3, -99.0f);

    // Streams left out of this struct stay unset, and the loop has to skip them.
    detail::SSkinVertexStreams s;
    s.Position = {source.data(), inStride};
    s.OutPosition = {reinterpret_cast<std::uint8_t*>(out[0].data()), 12};
    if (GetParam().form != Form::PositionsOnly) {
        s.Normal = {source.data() + 12, inStride};
        s.OutNormal = {reinterpret_cast<std::uint8_t*>(out[1].data()), 12};
    }
    if (GetParam().form == Form::AllVectors) {
        s.Tangent = {source.data() + 24, inStride};
        s.OutTangent = {reinterpret_cast<std::uint8_t*>(out[2].data()), 12};
        s.Binormal = {source.data() + 36, inStride};
        s.OutBinormal = {reinterpret_cast<std::uint8_t*>(out[3].data()), 12};
    }
    s.Weights = table.bytes.data();
    s.WeightStride = table.stride();
    detail::skinVertices(palette.data(), n, vertices, s);

    // The streams are numbered position, normal, tangent, binormal. That order matches both the
    // out arrays and the source offsets 12 * k used below.
    const int streams = GetParam().form == Form::PositionsOnly ? 1 : GetParam().form == Form::WithNormals ? 2 : 4;
    for (std::uint32_t v = 0; v < vertices; ++v)
        for (int k = 0; k < 4; ++k) {
            if (k >= streams) {
                EXPECT_EQ(out[k][3 * v], -99.0f) << "stream " << k << " written";
                continue;
            }
            float in[3];
            std::memcpy(in, &source[v * inStride + 12 * k], 12);
            double expected[3];
            // The k == 0 argument is true for the position alone, which is moved by the
            // translation; the other three are directions and are not.
            skintest::referenceSkin(palette, table, v, in, k == 0, expected);
            for (int r = 0; r < 3; ++r)
                ASSERT_NEAR(out[k][3 * v + r], expected[r], 1e-3 * (1.0 + std::fabs(expected[r])))
                    << "vertex " << v << " stream " << k;
        }
}

// Covers one to four influences with all vectors or normals, then four influences again with fewer
// streams connected.
INSTANTIATE_TEST_SUITE_P(Skins, SoftwareSkinning,
                         ::testing::Values(RandomSkinCase{"OneWeight", 1, Form::AllVectors},
                                           RandomSkinCase{"TwoWeights", 2, Form::WithNormals},
                                           RandomSkinCase{"ThreeWeights", 3, Form::AllVectors},
                                           RandomSkinCase{"FourWeights", 4, Form::AllVectors},
                                           RandomSkinCase{"FourWeightsPositionsOnly", 4, Form::PositionsOnly},
                                           RandomSkinCase{"FourWeightsWithNormals", 4, Form::WithNormals}),
                         CaseNameOf());

// An empty weight list goes with zero influences; otherwise the list has one weight per influence.
struct WeightRuleCase {
    const char* name;
    std::uint32_t influences;
    std::vector<float> weights;
    // Expected position of the source point (1, 2, 3) under joints translating by +10x, +100y,
    // +1000z and +10000x respectively.
    std::array<float, 3> expected;
};

class SoftwareSkinningWeights : public ::testing::TestWithParam<WeightRuleCase> {};

// The normal (0, 1, 0) is not affected by joints that just translate, so its y comes out as the
// sum of the weights that counted.
TEST_P(SoftwareSkinningWeights, FollowTheStoredWeights)
{
    std::vector<core::matrix4> palette(4);
    // Each joint moves by a different power of ten, so a wrong result shows which joint was added
    // or left out.
    const float moves[4][3] = {{10, 0, 0}, {0, 100, 0}, {0, 0, 1000}, {10000, 0, 0}};
    for (int j = 0; j < 4; ++j) {
        palette[j].makeIdentity();
        palette[j][12] = moves[j][0];
        palette[j][13] = moves[j][1];
        palette[j][14] = moves[j][2];
    }
    SWeightTable table;
    table.influences = GetParam().influences;
    table.add({0, 1, 2, 3}, {});
    // With no weights there is nothing to copy, and &table.bytes[4] need not exist in a record
    // without floats.
    if (!GetParam().weights.empty())
        std::memcpy(&table.bytes[4], GetParam().weights.data(), 4 * GetParam().weights.size());
    const float source[6] = {1, 2, 3, 0, 1, 0};
    // Prefilled with -1 so that an expected zero has to be written and cannot simply be left over.
    float position[3] = {-1, -1, -1}, normal[3] = {-1, -1, -1};
    detail::SSkinVertexStreams s;
    s.Position = {reinterpret_cast<const std::uint8_t*>(source), 24};
    s.Normal = {reinterpret_cast<const std::uint8_t*>(source + 3), 24};
    s.OutPosition = {reinterpret_cast<std::uint8_t*>(position), 12};
    s.OutNormal = {reinterpret_cast<std::uint8_t*>(normal), 12};
    s.Weights = table.bytes.data();
    s.WeightStride = table.stride();
    detail::skinVertices(palette.data(), table.influences, 1, s);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(position[r], GetParam().expected[r], 1e-3f) << r;
    float weightSum = 0.0f;
    for (std::size_t j = 0; j < GetParam().weights.size(); ++j) {
        // Follows the loop's stopping rule. For {0.7, 0.3, 0, 0.5} the sum ends at 1.0 and the 0.5
        // is not counted.
        if (GetParam().weights[0] == 0.0f || (j > 0 && GetParam().weights[j] == 0.0f))
            break;
        weightSum += GetParam().weights[j];
    }
    EXPECT_NEAR(normal[1], weightSum, 1e-6f); // not normalised
}

// In the stopping case x is 1 + 0.7 * 10 = 8 and y is 2 + 0.3 * 100 = 32. The weights {1, 1}
// double the point as well as adding both moves, giving (12, 104, 6).
INSTANTIATE_TEST_SUITE_P(
    Rules, SoftwareSkinningWeights,
    ::testing::Values(
        WeightRuleCase{"FirstWeightZeroGivesZero", 4, {0.0f, 1.0f, 0.0f, 0.0f}, {0, 0, 0}},
        WeightRuleCase{"StopsAtTheFirstZeroWeight", 4, {0.7f, 0.3f, 0.0f, 0.5f}, {1 + 7.0f, 2 + 30.0f, 3}},
        WeightRuleCase{"NoInfluencesGivesZero", 0, {}, {0, 0, 0}},
        WeightRuleCase{"FourWeights", 4, {0.25f, 0.25f, 0.25f, 0.25f}, {1 + 2.5f + 2500, 2 + 25, 3 + 250}},
        WeightRuleCase{"WeightsAreNotNormalised", 2, {1.0f, 1.0f}, {2 + 10, 4 + 100, 6}}),
    CaseNameOf());

// ---------------------------------------------------------------------------------------------
// Skins that would read outside their palette are refused

struct ValidateCase {
    // Joints and influences are the counts the skin claims to have; indices and weights are the
    // contents of its single vertex record.
    const char* name;
    std::uint32_t joints;
    std::uint32_t influences;
    std::vector<std::uint8_t> indices;
    std::vector<float> weights;
    bool valid;
};

class SkinValidation : public ::testing::TestWithParam<ValidateCase> {};

// Builds a well-formed skin first and then puts the claimed counts over it, so a refusal is down
// to the counts or the record.
TEST_P(SkinValidation, RefusesSkinsThatWouldLeaveThePalette)
{
    std::mt19937 rng(3);
    const ValidateCase& c = GetParam();
    // The backing arrays are kept to at most 300 joints and 4 influences. The claimed counts are
    // set afterwards, so the case with 5 influences is built with 4 and then declared as 5.
    SMemorySkin skin(std::min<std::uint32_t>(c.joints, 300), std::min<std::uint32_t>(c.influences, 4), rng);
    skin.data.JointCount = c.joints;
    skin.data.Influences = static_cast<std::uint8_t>(c.influences);
    // Must come before add(), because the influence count decides how long the record is.
    skin.weights.influences = c.influences;
    // Adds a blank record; the case's indices then go over its first four bytes and the weights
    // over the floats from byte 4.
    skin.weights.add({}, {});
    std::memcpy(skin.weights.bytes.data(), c.indices.data(), c.indices.size());
    std::memcpy(skin.weights.bytes.data() + 4, c.weights.data(), 4 * c.weights.size());
    // The pointer is taken once the record is complete, since adding it may have moved the bytes.
    skin.setWeights();
    EXPECT_EQ(skin.data.validate(), c.valid);
}

// An index is refused only if it would be used: 9 behind a zero weight passes, as does 7 when the
// first weight is zero. Indices are single bytes, so 256 joints, 0 to 255, is the most that can be
// addressed, and 257 is refused even though the vertex uses joint 0.
INSTANTIATE_TEST_SUITE_P(
    Skins, SkinValidation,
    ::testing::Values(ValidateCase{"InRange", 2, 2, {0, 1}, {0.5f, 0.5f}, true},
                      ValidateCase{"JointPastTheSkin", 2, 2, {0, 2}, {0.5f, 0.5f}, false},
                      ValidateCase{"UnusedIndexPastAZeroWeight", 2, 3, {1, 0, 9}, {0.5f, 0.0f, 0.5f}, true},
                      ValidateCase{"FirstWeightZeroIsNeverRead", 2, 2, {7, 7}, {0.0f, 0.5f}, true},
                      ValidateCase{"TwoHundredFiftySixJoints", 256, 1, {255}, {1.0f}, true},
                      ValidateCase{"MoreThanTwoHundredFiftySixJoints", 257, 1, {0}, {1.0f}, false},
                      ValidateCase{"MoreThanFourInfluences", 2, 5, {0}, {1.0f}, false}),
    CaseNameOf());

} // namespace
