/*
 * Checks the order in which a NativePlaylistsManager hands out playlist elements, and how undoing,
 * peeking, copying and handing over affect it. Most tests describe their groups in a few numbers,
 * let Build turn them into a manager, and read the result back as a string of segment letters
 * through Take. Random picks come from a counter that FixedRandom installs for the length of a
 * test, so drawn orders can be written down as plain text. The source is set by a free function,
 * not per manager, so all managers in a test share one counter. Managers are filled in the order
 * Init, playlist, group, elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audex/decoder/NativePlaylistsManager.h"
#include "support/CaseName.h"

using namespace audex;

namespace {

// A draw that counts up: 0, 1, 2, ... so every random pick is known in advance.
uint32_t Counter(void* user) { return (*static_cast<uint32_t*>(user))++; }

// The source keeps a pointer to this object's own counter, so the object must outlive every draw;
// the tests declare it first. The destructor takes the pointer away again, and a copy would leave
// the source pointing at the original.
struct FixedRandom {
    FixedRandom() { SetNativeRandomSource(&Counter, &next); }
    ~FixedRandom() { SetNativeRandomSource(nullptr, nullptr); }
    uint32_t next = 0;
};

// Filled by position from braces, so reordering the fields would silently change the meaning of
// every case below.
struct GroupDef {
    int selectMode;
    int noRepeat;
    int loops;
    int plays;
    std::vector<std::pair<char, int>> elements;  // segment letter, weight
};

// One playlist (index 0) of the given groups; elements are segments named by letters.
NativePlaylistsManager Build(int interleave, int loops, std::vector<GroupDef> const& groups)
{
    NativePlaylistsManager m;
    m.Init(1);
    m.AddPlaylist(0, {interleave, loops});
    // Positions run on across groups and do not restart at 0: with groups {A, B} and {C}, C gets
    // position 2 and group index 1.
    int position = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        GroupDef const& d = groups[g];
        m.AddGroup({0, 0, d.selectMode, d.noRepeat, d.loops, d.plays});
        for (auto const& e : d.elements)
            m.AddPlaylistElement({0, position++, static_cast<int32_t>(g), e.first - 'A', 0, 0, 1, e.second});
    }
    return m;
}

// Goes on asking after the playlist has run out, so a string such as "AB.." also shows that an
// ended playlist stays ended.
std::string Take(NativePlaylistsManager& m, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        PlaylistElement* e = m.GetPlaylistElement(0, 0);
        out += e ? static_cast<char>('A' + e->segment) : '.';
    }
    return out;
}

struct SequenceCase {
    std::string name;
    int interleave;
    int loops;
    std::vector<GroupDef> groups;
    std::string expected;  // '.' is no element
};

// Two parameterised tests use this fixture, so each case added to the list below must hold for
// plain taking and for undoing.
class PlaylistSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(PlaylistSequence, YieldsItsElementsInOrder)
{
    FixedRandom random;
    SequenceCase const& c = GetParam();
    NativePlaylistsManager m = Build(c.interleave, c.loops, c.groups);
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(Take(m, static_cast<int>(c.expected.size())), c.expected);
}

// Interleaving takes one element from each group in turn: {A, B} and {C} give A, C, B per pass,
// and two passes give ACBACB. A play count of 2 stops a three-element group after AB although its
// loop count is 2. A no-repeat value of -1 ends a group once each element has been given, even
// with a loop count of -1; the playlist's next pass refills it, and the order then differs (CBA,
// then ACB) because the counter runs on.
INSTANTIATE_TEST_SUITE_P(
    Native, PlaylistSequence,
    ::testing::Values(
        SequenceCase{"GroupsOneAfterAnother", 0, 1,
                     {{0, 0, 1, -1, {{'A', 1}, {'B', 1}}}, {0, 0, 2, -1, {{'C', 1}}}}, "ABCC.."},
        SequenceCase{"InterleavedGroupsTwoPasses", 1, 2,
                     {{0, 0, 1, -1, {{'A', 1}, {'B', 1}}}, {0, 0, 1, -1, {{'C', 1}}}}, "ACBACB.."},
        SequenceCase{"PlayCountEndsGroupEarly", 0, 1, {{0, 0, 2, 2, {{'A', 1}, {'B', 1}, {'C', 1}}}}, "AB.."},
        SequenceCase{"NoRepeatOneAlternates", 0, 1, {{1, 1, -1, -1, {{'A', 1}, {'B', 1}}}}, "BABABABA"},
        SequenceCase{"NoRepeatAllGivesEachOnce", 0, 1, {{1, -1, -1, -1, {{'A', 1}, {'B', 1}, {'C', 1}}}},
                     "CBA.."},
        SequenceCase{"NoRepeatAllRefillsOnNextPass", 0, 2,
                     {{1, -1, -1, -1, {{'A', 1}, {'B', 1}, {'C', 1}}}}, "CBAACB.."},
        SequenceCase{"NegativeLoopsNeverEnd", 0, -1, {{0, 0, 1, -1, {{'A', 1}, {'B', 1}}}}, "ABABABAB"},
        // Weights that add up to nothing leave nothing to draw, never a division by zero.
        SequenceCase{"ZeroTotalWeightGivesNothing", 0, 1, {{1, 0, -1, -1, {{'A', 0}, {'B', 0}}}}, "..."}),
    [](auto const& info) { return vntest::CaseName(info.param.name); });

// Undoing each take and taking again gives the element just undone, and for sequential
// groups the sequence is the one played without undoing: across group changes and passes.
TEST_P(PlaylistSequence, UndoingATakeGivesTheSameElementAgain)
{
    FixedRandom random;
    SequenceCase const& c = GetParam();
    NativePlaylistsManager m = Build(c.interleave, c.loops, c.groups);
    bool sequential = true;
    for (GroupDef const& g : c.groups)
        sequential = sequential && g.selectMode == 0;
    std::string heard;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        PlaylistElement* first = m.GetPlaylistElement(0, 0);
        // At the end nothing was taken, so there is nothing to undo; the dot keeps the string
        // aligned with the expected one.
        if (!first) {
            heard += '.';
            continue;
        }
        int const segment = first->segment;
        m.SetPlaylistToPreviousState(0);
        PlaylistElement* again = m.GetPlaylistElement(0, 0);
        ASSERT_NE(again, nullptr) << "take " << i;
        EXPECT_EQ(again->segment, segment) << "take " << i;
        heard += static_cast<char>('A' + again->segment);
    }
    // With a random group, only each repeated take is compared with its first, not the whole order
    // with the expected string.
    if (sequential) {
        EXPECT_EQ(heard, c.expected);
    }
}

TEST(NativePlaylist, WeightedDrawFollowsTheWeights)
{
    FixedRandom random;
    NativePlaylistsManager m = Build(0, -1, {{1, 0, -1, -1, {{'A', 3}, {'B', 1}}}});
    std::string s = Take(m, 400);
    // The weights add up to 4 and 400 is 100 times that, so shares of 3 and 1 come to exactly 300
    // and 100. With real random numbers only a tolerance could be checked.
    EXPECT_EQ(std::count(s.begin(), s.end(), 'A'), 300);
    EXPECT_EQ(std::count(s.begin(), s.end(), 'B'), 100);
}

TEST(NativePlaylist, PeekShowsTheNextElementAndChangesNothing)
{
    FixedRandom random;
    for (int selectMode : {0, 1}) {
        NativePlaylistsManager m = Build(0, -1, {{selectMode, 1, -1, -1, {{'A', 1}, {'B', 1}, {'C', 1}}}});
        // Six steps over three elements lead the sequential group past the end of a pass, where
        // the peek has to show the first element again.
        for (int i = 0; i < 6; ++i) {
            PlaylistElement* peek = m.PeekAtNextPlaylistElement(0);
            PlaylistElement* again = m.PeekAtNextPlaylistElement(0);
            PlaylistElement* next = m.GetPlaylistElement(0, 0);
            ASSERT_TRUE(peek && next);
            EXPECT_EQ(peek, again);
            EXPECT_EQ(peek->segment, next->segment) << "mode " << selectMode << " step " << i;
        }
    }
}

TEST(NativePlaylist, SetToPreviousStateGivesTheSameElementAgain)
{
    FixedRandom random;
    for (int selectMode : {0, 1}) {
        NativePlaylistsManager m = Build(0, -1, {{selectMode, 1, -1, -1, {{'A', 1}, {'B', 2}, {'C', 1}}}});
        for (int i = 0; i < 5; ++i) {
            // The segment number is copied out before the undo, so the comparison does not depend
            // on what the manager does with the element afterwards.
            int first = m.GetPlaylistElement(0, 0)->segment;
            m.SetPlaylistToPreviousState(0);
            EXPECT_EQ(m.GetPlaylistElement(0, 0)->segment, first) << "mode " << selectMode << " step " << i;
        }
    }
}

TEST(NativePlaylist, OutOfRangeIdsAndSelfHandOverChangeNothing)
{
    FixedRandom random;
    NativePlaylistsManager m = Build(0, 1, {{0, 0, 1, -1, {{'A', 1}, {'B', 1}}}});
    EXPECT_EQ(m.GetPlaylistElement(-1, 0), nullptr);
    EXPECT_EQ(m.GetPlaylistElement(5, 0), nullptr);
    EXPECT_EQ(m.GetPlaylistElement(0, 7), nullptr);
    EXPECT_EQ(m.GetPlaylistElement(0, 2, 9), nullptr);
    EXPECT_EQ(m.PeekAtNextPlaylistElement(3), nullptr);
    m.ResetPlaylist(-1);
    m.ResetPlaylist(4);
    m.SetPlaylistToPreviousState(9);
    m.TransposePlaylistParameters(0, 0);
    m.TransposePlaylistParameters(0, 7);
    // Shows that none of the calls above moved the playlist, and also uses up its single pass,
    // which the next check relies on.
    EXPECT_EQ(Take(m, 3), "AB.");
    // Element n by index only while the playlist has loops left.
    EXPECT_EQ(m.GetPlaylistElement(0, 2, 1), nullptr);
    // The reset gives the pass back; index 1 is then B, segment 1, and asking twice by index gives
    // it both times.
    m.ResetPlaylist(0);
    ASSERT_NE(m.GetPlaylistElement(0, 2, 1), nullptr);
    EXPECT_EQ(m.GetPlaylistElement(0, 2, 1)->segment, 1);
}

TEST(NativePlaylist, ElementsOfMissingGroupsOrPlaylistsMakeTheManagerInvalid)
{
    NativePlaylistsManager badGroup;
    badGroup.Init(1);
    badGroup.AddPlaylist(0, {0, 1});
    badGroup.AddGroup({0, 0, 0, 0, 1, -1});
    badGroup.AddPlaylistElement({0, 0, 3, 0, 0, 0, 1, 1});
    EXPECT_FALSE(badGroup.IsValid());

    NativePlaylistsManager badPlaylist;
    badPlaylist.Init(1);
    badPlaylist.AddPlaylist(0, {0, 1});
    badPlaylist.AddGroup({2, 0, 0, 0, 1, -1});
    EXPECT_FALSE(badPlaylist.IsValid());

    // A negative weight is refused when validity is checked, unlike weights of zero, which the
    // sequence cases accept as valid and which simply yield nothing.
    NativePlaylistsManager badWeight;
    badWeight.Init(1);
    badWeight.AddPlaylist(0, {0, 1});
    badWeight.AddGroup({0, 0, 1, 0, 1, -1});
    badWeight.AddPlaylistElement({0, 0, 0, 0, 0, 0, 1, -5});
    EXPECT_FALSE(badWeight.IsValid());
}

TEST(NativePlaylist, CopiesPlayIndependentlyAndSnapshotsRestoreTheWholeState)
{
    FixedRandom random;
    NativePlaylistsManager bank = Build(0, -1, {{1, 2, -1, -1, {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 1}}}});
    NativePlaylistsManager played(bank);
    NativePlaylistsManager snapshot(bank);
    Take(played, 3);
    snapshot.SetState(played);
    std::string ahead = Take(played, 12);
    // Only the manager's state is put back here, not random.next, so the second run of 12 starts
    // with the counter where the first left it.
    played.SetState(snapshot);
    EXPECT_EQ(Take(played, 12), ahead);
    // The bank's own manager never moved.
    EXPECT_EQ(bank.GetPlaylist(0)->GetCurrentPosition(), 0);
}

} // namespace

namespace {

// Two parallel playlists: A, B, C in playlist 0 and D, E, F in playlist 1, one group each.
NativePlaylistsManager Parallel(int selectMode)
{
    // Segments are numbered 3 * p + i, so the counterpart of a segment in playlist 0 is always 3
    // higher in playlist 1. Random groups get a no-repeat value of -1 so that they too end after
    // three elements.
    NativePlaylistsManager m;
    m.Init(2);
    for (int p = 0; p < 2; ++p) {
        m.AddPlaylist(p, {0, 1});
        m.AddGroup({p, 0, selectMode, selectMode ? -1 : 0, 1, -1});
        for (int i = 0; i < 3; ++i)
            m.AddPlaylistElement({p, i, 0, 3 * p + i, 0, 0, 1, 1});
    }
    return m;
}

// A hand-over puts the target where the source is: its next element is the one at the
// position the source would give next, and it runs out where the source would.
TEST(NativePlaylist, HandOverContinuesAtTheSourcePosition)
{
    FixedRandom random;
    for (int selectMode : {0, 1}) {
        NativePlaylistsManager m = Parallel(selectMode);
        m.GetPlaylistElement(0, 0);
        int const second = m.GetPlaylistElement(0, 0)->segment;
        // In sequential mode A and B have been taken, so second is 1 and the peek gives C, 2.
        // After the hand-over playlist 1 must report E (4) as current, give F (5) next, and then
        // end. In random mode the pick already peeked at has to carry over as well.
        int const sourceNext = m.PeekAtNextPlaylistElement(0)->segment;
        m.TransposePlaylistParameters(0, 1);
        ASSERT_NE(m.GetPlaylistElement(1, 1), nullptr);
        EXPECT_EQ(m.GetPlaylistElement(1, 1)->segment, second + 3) << "mode " << selectMode;
        PlaylistElement* next = m.GetPlaylistElement(1, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->segment, sourceNext + 3) << "mode " << selectMode;
        EXPECT_EQ(m.GetPlaylistElement(1, 0), nullptr) << "mode " << selectMode;
        // The source itself did not move.
        EXPECT_EQ(m.GetPlaylistElement(0, 0)->segment, sourceNext) << "mode " << selectMode;
    }
}

} // namespace
