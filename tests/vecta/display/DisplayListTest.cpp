/*
 * Tests the display list on its own, without a movie: depth order, replacing, the name index,
 * advancing and masks. Probe characters write the events and calls they receive to a shared log,
 * and the mask recorder writes to the same log, so one comparison can check the order of both. The
 * fixture keeps its own reference to the probes, which lets a test inspect a character after the
 * list has dropped it. Tests often clear the log after their setup, because placing a child
 * already writes to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/VectaHost.h"
#include "vecta/display/DisplayList.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"

using namespace vecta;
using Log = std::vector<std::string>;

namespace {

// A display object that logs what the list does to it.
class Probe : public Character {
public:
    // The tag serves as the character's name as well, so log entries and name look-ups use the
    // same text.
    Probe(Player* player, Log* log, char const* tag, int id = 1)
        : Character(player, nullptr, id), mLog(log), mTag(tag)
    {
        setName(String(tag));
    }
    void onEvent(EventId const& e) override { mLog->push_back(mTag + ":" + e.getFunctionName()); }
    void advance(float) override
    {
        mLog->push_back(mTag + ":advance");
        // Calling an empty `std::function` throws, hence the check. The hook lets a test change
        // the list in the middle of its own advance.
        if (onAdvance)
            onAdvance();
        // Unless `stayActive` is set, a probe asks for no further advance after its first one.
        setNeedAdvance(stayActive);
    }
    void display() override { mLog->push_back(mTag + ":display"); }
    void executeFrameTags(int frame, bool) override { mLog->push_back(mTag + ":frame" + std::to_string(frame)); }

    std::function<void()> onAdvance;
    bool stayActive = false;

private:
    Log* mLog;
    std::string mTag;
};

// Notes only the mask calls. Visibility is answered with true so that no entry is skipped on its
// account.
class MaskRecorder : public RenderHandler {
public:
    explicit MaskRecorder(Log* log) : mLog(log) {}
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const&, Rect const&, Color) override {}
    bool isVisible(Rect const&) override { return true; }
    void beginSubmitMask() override { mLog->push_back("beginMask"); }
    void endSubmitMask() override { mLog->push_back("endMask"); }
    void disableMask() override { mLog->push_back("disableMask"); }

private:
    Log* mLog;
};

class DisplayListTest : public vectatest::VectaTest {
protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        player = create<Player>();
        list = std::make_unique<DisplayList>();
    }
    void TearDown() override
    {
        // The list and the kept references go before the player, since the probes were constructed
        // with a plain pointer to it.
        list.reset();
        keep.clear();
        player = nullptr;
        VectaTest::TearDown();
    }
    Probe* probe(char const* tag, int id = 1)
    {
        auto* p = create<Probe>(player.get_ptr(), &log, tag, id);
        // Keeps the probe alive after removal from the list. New probes go to the end, so
        // `pop_back` releases the one created last.
        keep.push_back(smart_ptr<Probe>(p));
        return p;
    }
    Probe* add(char const* tag, int depth, bool replace = false, int id = 1)
    {
        Probe* p = probe(tag, id);
        list->addDisplayObject(p, depth, replace, nullptr, nullptr, nullptr, 0.0f, 0);
        return p;
    }
    Log order() const
    {
        Log out;
        for (int i = 0; i < list->size(); ++i)
            out.push_back(list->get(i)->getName().c_str());
        return out;
    }

    smart_ptr<Player> player;
    Log log;
    std::vector<smart_ptr<Probe>> keep;
    std::unique_ptr<DisplayList> list;
};

TEST_F(DisplayListTest, EntriesSortByDepthAndTheNewestOfADepthComesFirst)
{
    add("c", 30);
    add("a", 10);
    add("b", 20);
    add("b2", 20);
    EXPECT_EQ(order(), (Log{"a", "b2", "b", "c"}));
    EXPECT_EQ(list->find_display_index(20), 1);
    // `find_display_index` gives the first position whose depth is not below the one asked for:
    // depth 25 would go before "c" at 3, and 99 gives the size, 4. `get_display_index` wants an
    // exact match and otherwise answers -1.
    EXPECT_EQ(list->find_display_index(25), 3);
    EXPECT_EQ(list->find_display_index(99), 4);
    EXPECT_EQ(list->get_display_index(25), -1);
    EXPECT_EQ(list->get_character_at_depth(20)->getName(), "b2");
    // Placing runs the child's first frame.
    EXPECT_EQ(log[0], "c:frame0");
}

TEST_F(DisplayListTest, AddWithReplaceUnloadsTheOldEntryFirst)
{
    Probe* old = add("old", 5);
    log.clear();
    add("new", 5, true);
    EXPECT_EQ(log, (Log{"old:onKillFocus", "old:onUnload", "new:frame0"}));
    EXPECT_EQ(order(), (Log{"new"}));
    // The removed character is still alive through `keep`, so its reset depth can be read.
    EXPECT_EQ(old->getDepth(), 0);
}

TEST_F(DisplayListTest, HighestDepth)
{
    EXPECT_EQ(list->getHighestDepth(), 16384);
    add("a", 7);
    EXPECT_EQ(list->getHighestDepth(), 16384);
    add("b", 20000);
    // The answer is one above the highest depth in use, but at least 16384: depth 7 does not raise
    // it, while 20000 gives 20001.
    EXPECT_EQ(list->getHighestDepth(), 20001);
}

TEST_F(DisplayListTest, ReplaceKeepsTheOldTransformUnlessTheRecordGivesOne)
{
    Probe* old = add("old", 3);
    Matrix moved;
    moved.m02 = 400;
    list->moveDisplayObject(3, nullptr, &moved, nullptr, 0.5f, 0);
    EXPECT_FLOAT_EQ(old->getRatio(), 0.5f);
    Probe* fresh = probe("fresh");
    list->replaceDisplayObject(fresh, 3, nullptr, nullptr, nullptr, 0.0f, 0);
    // The record brings no matrix, so the new character takes over the 400 that its predecessor
    // was moved to.
    EXPECT_FLOAT_EQ(fresh->getMatrix().m02, 400.0f);
    Matrix given;
    given.m02 = 10;
    Probe* third = probe("third");
    list->replaceDisplayObject(third, 3, nullptr, &given, nullptr, 0.0f, 0);
    EXPECT_FLOAT_EQ(third->getMatrix().m02, 10.0f);
    EXPECT_EQ(order(), (Log{"third"}));
    // Replacing where nothing stands adds.
    list->replaceDisplayObject(probe("lone"), 9, nullptr, nullptr, nullptr, 0.0f, 0);
    EXPECT_EQ(order(), (Log{"third", "lone"}));
}

TEST_F(DisplayListTest, MovesAndRemovalsAtMissingDepthsAreReported)
{
    list->moveDisplayObject(1, nullptr, nullptr, nullptr, 0.0f, 0);
    add("a", 5, false, 7);
    list->moveDisplayObject(4, nullptr, nullptr, nullptr, 0.0f, 0);
    list->moveDisplayObject(6, nullptr, nullptr, nullptr, 0.0f, 0); // past the last: silent
    // Depth 5 holds id 7, so asking for id 8 removes nothing and is reported. The matching call at
    // the end does remove it.
    list->removeDisplayObject(5, 8);
    list->removeDisplayObject(6, -1); // empty depth: silent
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[0].text, "error: moveDisplayObject() -- no objects on display list\n");
    EXPECT_EQ(host.lines[1].text, "error: moveDisplayObject() -- no object at depth 4\n");
    EXPECT_EQ(host.lines[2].text, "removeDisplayObject: no character at depth 5 with id 8\n");
    list->removeDisplayObject(5, 7);
    EXPECT_EQ(list->size(), 0);
}

TEST_F(DisplayListTest, NameIndexAnswersTheFirstAddedWithoutRegardToCase)
{
    Probe* first = add("Btn", 1);
    add("BTN", 2);
    EXPECT_EQ(list->get_character_by_name_i("btn"), first);
    // This look-up respects case, so it finds the second child, which the other look-up cannot
    // reach behind the first.
    EXPECT_EQ(list->get_character_by_name(String("BTN"))->getDepth(), 2);
    EXPECT_EQ(list->get_character_by_name(String("btn")), nullptr);
    list->removeDisplayObject(first);
    // The entry leaves with its character: the index never names a removed one.
    EXPECT_EQ(list->get_character_by_name_i("btn"), nullptr);
}

TEST_F(DisplayListTest, ARenamedChildIsFoundByItsNewNameOnlyAndLeavesNoKeyBehind)
{
    Probe* clip = add("old", 1);
    Probe* other = add("other", 2);
    clip->setName(String("fresh"));
    // `setName` alone does not tell the list. This call moves the index entry from the old name to
    // the new one.
    list->renamed(clip);
    EXPECT_EQ(list->get_character_by_name_i("fresh"), clip);
    EXPECT_EQ(list->get_character_by_name_i("old"), nullptr);

    // Renamed without telling the list, then removed and freed: no key may still name it.
    other->setName(String("gone"));
    // The index still holds this child under "other" while its name is already "gone", so clearing
    // only the current name would leave a key to a freed character.
    list->removeDisplayObject(other);
    keep.pop_back();
    EXPECT_EQ(list->get_character_by_name_i("other"), nullptr);
    EXPECT_EQ(list->get_character_by_name_i("gone"), nullptr);
    EXPECT_EQ(list->get_character_by_name_i("fresh"), clip);
}

TEST_F(DisplayListTest, RemovingAChildThatWasNeverIndexedKeepsTheIndexedOneOfItsName)
{
    Probe* first = add("btn", 1);
    Probe* second = add("BTN", 2);
    // The two names are equal apart from case, so removal has to compare the character and not
    // just the key.
    list->removeDisplayObject(second);
    EXPECT_EQ(list->get_character_by_name_i("btn"), first);
}

TEST_F(DisplayListTest, ClearUnaffectedKeepsOnlyTheListedDepths)
{
    add("a", 1);
    add("b", 2);
    add("c", 3);
    array<int> keepDepths;
    // The depths are given out of order on purpose of the check: 3 comes before 1, and both must
    // still be kept.
    keepDepths.push_back(3);
    keepDepths.push_back(1);
    list->clear_unaffected(keepDepths);
    EXPECT_EQ(order(), (Log{"a", "c"}));
}

TEST_F(DisplayListTest, AdvanceVisitsEveryChildPresentAtTheStartEvenWhenRemoved)
{
    Probe* a = add("a", 1);
    Probe* b = add("b", 2);
    Probe* idle = add("idle", 3);
    idle->setNeedAdvance(false);
    // While "a" advances, it removes a sibling that has not had its turn and adds a new one.
    a->onAdvance = [&] {
        list->removeDisplayObject(b);
        add("late", 4);
    };
    b->stayActive = true;
    log.clear();
    EXPECT_TRUE(list->advance(0.1f));
    // "b" still advances after its unload, because the pass works on the children present at its
    // start. "late" runs its first frame at once but waits for the next pass to advance.
    EXPECT_EQ(log, (Log{"a:advance", "b:onKillFocus", "b:onUnload", "late:frame0", "b:advance"}));
    EXPECT_EQ(player->getCharacterStack().size(), 0);
    log.clear();
    EXPECT_FALSE(list->advance(0.1f)); // a is done; idle is skipped; late advances once
    EXPECT_EQ(log, (Log{"late:advance"}));
}

TEST_F(DisplayListTest, MaskCoversTheEntriesUpToItsClipDepth)
{
    MaskRecorder recorder(&log);
    setRenderHandler(&recorder);
    Probe* mask = add("mask", 5);
    // The mask at depth 5 covers entries up to and including depth 10.
    mask->setClipDepth(10);
    add("six", 6);
    add("ten", 10);
    Probe* hidden = add("hidden", 11);
    hidden->setVisible(false);
    add("twelve", 12);
    log.clear();
    list->display(false, false);
    setRenderHandler(nullptr);
    // The mask itself is drawn between the begin and end calls. Masking is switched off before
    // "twelve", the first visible entry past depth 10, and the hidden one leaves no trace.
    EXPECT_EQ(log, (Log{"beginMask", "mask:display", "endMask", "six:display", "ten:display", "disableMask",
                        "twelve:display"}));
}

TEST_F(DisplayListTest, ChangeDepthAndSwap)
{
    Probe* a = add("a", 1);
    Probe* b = add("b", 2);
    list->change_character_depth(a, 3);
    EXPECT_EQ(order(), (Log{"b", "a"}));
    // Only the numbers change here; the list still holds "b" before "a". `swap_characters` then
    // exchanges the two positions, which brings the order back in line with the depths.
    a->setDepth(2);
    b->setDepth(3);
    list->swap_characters(a, b);
    EXPECT_EQ(order(), (Log{"a", "b"}));
    // A character that is not on the list has no position to exchange, so the order stays as it
    // was.
    list->swap_characters(a, probe("stranger"));
    EXPECT_EQ(order(), (Log{"a", "b"}));
}

} // namespace
