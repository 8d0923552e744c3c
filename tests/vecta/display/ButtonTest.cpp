#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "vecta/core/Rect.h"
#include "vecta/display/ButtonCharacterInstance.h"

using namespace vecta;
using namespace swfwriter;
using Log = std::vector<std::string>;

namespace {


class ButtonTest : public vectatest::ClipFixture {
protected:
    // Places button 10 (made of the given tag) as "b" on a one-frame movie whose square is id 9.
    button_character_instance* place(Bytes const& buttonTag)
    {
        square = create<vectatest::SquareDef>();
        extraDefinitions.push_back({9, smart_ptr<CharacterDef>(square)});
        swfwriter::PlaceObject2 p = placeAt(1, 10);
        p.name = "b";
        play(concat({buttonTag, placeObject2(p), showFrame(), endTag()}), 1);
        root->advance(0.0f, false);
        script.log.clear();
        return static_cast<button_character_instance*>(clip()->getDisplayList().get_character_by_name_i("b"));
    }
    static ButtonRecord record(std::uint8_t flags)
    {
        ButtonRecord r;
        r.flags = flags;
        r.characterId = 9;
        return r;
    }
    static Bytes block(std::string const& text) { return concat({actionPushString(text), Bytes{0}}); }
    static EventId event(int code, int key = 0)
    {
        EventId e;
        e.code = code;
        e.keyCode = key;
        return e;
    }
    vectatest::SquareDef* square = nullptr;
};

TEST_F(ButtonTest, DefineButtonFiresOnReleaseOnly)
{
    button_character_instance* b = place(defineButton(10, {record(0x0F)}, block("clicked")));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->canHandleMouseEvent());
    EXPECT_FALSE(b->handleEvent(event(EventId::kPress)));
    EXPECT_EQ(b->getButtonMouseState(), button_character_instance::kDown);
    EXPECT_TRUE(script.log.empty());
    EXPECT_TRUE(b->handleEvent(event(EventId::kRelease)));
    EXPECT_EQ(b->getButtonMouseState(), button_character_instance::kOver);
    EXPECT_EQ(script.log, (Log{"clicked"}));
}

TEST_F(ButtonTest, StatesFollowTheMouseEvents)
{
    button_character_instance* b = place(defineButton2(10, false, {record(0x0F)}, {}));
    ASSERT_NE(b, nullptr);
    struct Case {
        int code;
        int state;
    } cases[] = {
        {EventId::kRollOver, button_character_instance::kOver},  {EventId::kPress, button_character_instance::kDown},
        {EventId::kDragOut, button_character_instance::kOver},   {EventId::kDragOver, button_character_instance::kDown},
        {EventId::kReleaseOutside, button_character_instance::kUp}, {EventId::kRollOver, button_character_instance::kOver},
        {EventId::kRollOut, button_character_instance::kUp},
    };
    for (Case c : cases) {
        b->handleEvent(event(c.code));
        EXPECT_EQ(b->getButtonMouseState(), c.state) << c.code;
    }
    EXPECT_FALSE(b->handleEvent(event(EventId::kInvalid)));
    EXPECT_FALSE(b->handleEvent(event(EventId::kLoad)));
    EXPECT_EQ(b->getButtonMouseState(), button_character_instance::kUp);
}

TEST_F(ButtonTest, ConditionsSelectTheActions)
{
    button_character_instance* b =
        place(defineButton2(10, false, {record(0x0F)},
                            {{0x0008 | 0x0004, block("press or release")},
                             {static_cast<std::uint16_t>(65 << 9), block("key A")},
                             {static_cast<std::uint16_t>(1 << 9), block("left")},
                             {static_cast<std::uint16_t>(7 << 9), block("never")}}));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->hasKeypressEvent());
    b->handleEvent(event(EventId::kPress));
    b->handleEvent(event(EventId::kRelease));
    b->handleEvent(event(EventId::kRollOver));
    EXPECT_TRUE(b->handleEvent(event(EventId::kKeyPress, 65)));
    EXPECT_TRUE(b->handleEvent(event(EventId::kKeyPress, 37)));
    EXPECT_FALSE(b->handleEvent(event(EventId::kKeyPress, 7)));
    EXPECT_EQ(script.log, (Log{"press or release", "press or release", "key A", "left"}));
    // A key press changes no state.
    EXPECT_EQ(b->getButtonMouseState(), button_character_instance::kOver);
}

TEST_F(ButtonTest, KeysReachButtonsThroughTheRootsListeners)
{
    button_character_instance* b = place(
        defineButton2(10, false, {record(0x0F)}, {{static_cast<std::uint16_t>(13 << 9), block("enter")}}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(root->getKeyListenerCount(), 1);
    root->notifyKeyEvent(13, false); // a key going up reaches no listener
    EXPECT_TRUE(script.log.empty());
    root->notifyKeyEvent(13, true);
    EXPECT_EQ(script.log, (Log{"enter"}));
    clip()->removeDisplayObject(b);
    EXPECT_EQ(root->getKeyListenerCount(), 0);
}

TEST_F(ButtonTest, HitAreaRecordsDecideHitsButAreNeverDrawn)
{
    ButtonRecord hitOnly = record(0x08);
    hitOnly.matrix.translateX = 1000;
    button_character_instance* b = place(defineButton2(10, false, {record(0x01), hitOnly}, {}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTopmostMouseEntity(1100, 100), b);
    EXPECT_EQ(b->getTopmostMouseEntity(100, 100), nullptr); // the drawn record is not the hit area
    root->display();
    EXPECT_EQ(square->displays, 1);
    b->handleEvent(event(EventId::kPress)); // the up record is not shown while down
    root->display();
    EXPECT_EQ(square->displays, 1);
    vecta::Rect r;
    b->getBound(&r);
    EXPECT_GT(r.x_min, r.x_max); // no active record: the empty bound
}

TEST_F(ButtonTest, ButtonWithoutHitRecordsIsNeverHit)
{
    button_character_instance* b = place(defineButton2(10, false, {record(0x07)}, {}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTopmostMouseEntity(100, 100), nullptr);
    EXPECT_FALSE(b->hitTest(100, 100));
}

TEST_F(ButtonTest, ButtonThatShowsItselfStopsNestingAtTheLimit)
{
    ButtonRecord self = record(0x0F);
    self.characterId = 10;
    button_character_instance* b = place(defineButton2(10, false, {self}, {}));
    ASSERT_NE(b, nullptr);
    int depth = 1;
    for (Character* c = b->getRecordCharacter(0); c; c = static_cast<button_character_instance*>(c)->getRecordCharacter(0))
        ++depth;
    EXPECT_EQ(depth + b->getParent()->nestingDepth(), Character::kMaxNesting);
}

TEST_F(ButtonTest, DamagedActionOffsetIsReportedWithoutReadingPastTheTag)
{
    BitWriter w;
    w.u16(10);
    w.u8(0);
    w.u16(0x7FFF); // far past the tag
    w.u8(0);       // no records
    w.bytes(Bytes{0, 0, 8, 0, 0});
    button_character_instance* b = place(tag(34, w.data()));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(logged("button: action offset points outside the tag\n"));
    EXPECT_FALSE(b->handleEvent(event(EventId::kRelease)));
}

TEST_F(ButtonTest, ButtonSoundsAreReadForTheButton)
{
    Bytes sounds = concat({Bytes{10, 0}, Bytes{0, 0}, Bytes{0, 0}, Bytes{0, 0}, Bytes{0, 0}});
    button_character_instance* b = place(concat({defineButton2(10, false, {record(0x0F)}, {}), tag(17, sounds)}));
    ASSERT_NE(b, nullptr);
    auto* def = static_cast<button_character_definition*>(b->getCharacterDef());
    EXPECT_EQ(def->mButtonSounds.size(), 4);
    EXPECT_EQ(host.errorCount(), 0);
}

} // namespace
