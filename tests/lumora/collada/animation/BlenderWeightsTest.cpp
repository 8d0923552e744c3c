// Blender weights: the non-zero count under every change, and normalisation.
#include "lumora/collada/animation/CSceneNodeAnimatorBlenderBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lumora::collada::CSceneNodeAnimatorBlenderBase;

// Makes the resize call reachable from a test and stands in for the evaluation step that fills the
// active weights, so normalisation can be checked without any animation data.
class Weights : public CSceneNodeAnimatorBlenderBase {
public:
    explicit Weights(int children) { resizeWeights(children); }
    using CSceneNodeAnimatorBlenderBase::resizeWeights;
    // Compacts the non-zero weights in child order, as an evaluation does.
    void activate()
    {
        // k moves on only for non-zero weights: {2, 0, 6} fills slots 0 and 1 with 2 and 6. Slots
        // from k onwards are not written, so the table's trailing 0 is the value they already
        // held.
        std::size_t k = 0;
        for (float w : getWeights())
            if (w != 0.0f)
                getActiveWeights()[k++] = w;
    }
};

TEST(BlenderWeights, NormalisationTable)
{
    struct Case {
        const char* Name;
        std::vector<float> Set;
        bool Additive;
        std::vector<float> Active; // after normalising (additive: as set)
    };
    // Plain cases divide by the sum: 1 and 3 add up to 4, giving 0.25 and 0.75, while -1 and 3 add
    // up to 2, giving -0.5 and 1.5.
    const Case cases[] = {
        {"1 and 3", {1.0f, 3.0f}, false, {0.25f, 0.75f}},
        {"zero sum: the first becomes 1, the other stays", {1.0f, -1.0f}, false, {1.0f, -1.0f}},
        {"a zero weight takes no part", {2.0f, 0.0f, 6.0f}, false, {0.25f, 0.75f, 0.0f}},
        {"one weight, whatever its value", {0.3f}, false, {1.0f}},
        {"negative weights are kept", {-1.0f, 3.0f}, false, {-0.5f, 1.5f}},
        {"additive weights are used unchanged", {0.5f, 0.5f}, true, {0.5f, 0.5f}},
        {"no weight set: the first becomes 1", {0.0f, 0.0f}, false, {1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Weights w(static_cast<int>(c.Set.size()));
        w.setAdditive(c.Additive);
        for (std::size_t i = 0; i < c.Set.size(); ++i)
            w.setWeight(static_cast<int>(i), c.Set[i]);
        w.activate();
        if (!w.isAdditive())
            w.normalizeWeights();
        // Fatal on a mismatch, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(w.getActiveWeights().size(), c.Active.size());
        for (std::size_t i = 0; i < c.Active.size(); ++i)
            EXPECT_FLOAT_EQ(w.getActiveWeights()[i], c.Active[i]) << "weight " << i;
    }
}

TEST(BlenderWeights, TheNonZeroCountFollowsEveryChange)
{
    struct Step {
        int Index;
        float Weight;
        int Count;
    };
    // The count moves only when a weight crosses between zero and non-zero. Weight 0 going from 1
    // to -2 leaves it at 2, and clearing weight 1 a second time leaves it at 1.
    const Step steps[] = {{0, 1.0f, 1}, {0, 1.0f, 1}, {1, 0.5f, 2}, {0, -2.0f, 2}, {1, 0.0f, 1},
                          {1, 0.0f, 1}, {2, 0.7f, 2}, {0, 0.0f, 1}, {2, 0.0f, 0}};
    Weights w(4);
    for (const Step& s : steps) {
        w.setWeight(s.Index, s.Weight);
        EXPECT_EQ(w.getNonZeroWeightCount(), s.Count) << "weight " << s.Index << " = " << s.Weight;
    }
    // A child added later starts at 0 and does not count; dropping a weighted child does.
    w.setWeight(3, 1.0f);
    // The steps above end with every weight at 0, so child 3 alone accounts for the 1 here, and
    // cutting the list to three children drops it.
    w.resizeWeights(5);
    EXPECT_EQ(w.getNonZeroWeightCount(), 1);
    EXPECT_EQ(w.getWeight(4), 0.0f);
    w.resizeWeights(3);
    EXPECT_EQ(w.getNonZeroWeightCount(), 0);
}

} // namespace
