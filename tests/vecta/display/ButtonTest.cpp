/*
 * Drives button instances built from generated tags through mouse and key events, hit tests,
 * drawing, nesting and dragging. The fixture loads a one-frame movie, runs its first frame and
 * empties the script log, so what a test finds there comes from its own events. Button actions are
 * blocks that push a string, which the script runner logs, so the log shows which blocks ran and
 * in what order. Events go straight to the button or through the root, which also holds the key
 * listeners and the drag state. The nesting tests walk from button to button through their record
 * characters.
 */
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
        // The raw pointer is for reading the draw count; the smart pointer in extraDefinitions
        // keeps the square alive. It has to be listed before play(), which fills the dictionary
        // and then builds frame 0 from it.
        square = create<vectatest::SquareDef>();
        extraDefinitions.push_back({9, smart_ptr<CharacterDef>(square)});
        swfwriter::PlaceObject2 p = placeAt(1, 10);
        p.name = "b";
        play(concat({buttonTag, placeObject2(p), showFrame(), endTag()}), 1);
        root->advance(0.0f, false);
        // Drops what loading and the first frame logged, so tests can compare the whole log.
        script.log.clear();
        // The cast is unchecked and passes null through, so callers assert on the result before
        // using it.
        return static_cast<button_character_instance*>(clip()->getDisplayList().get_character_by_name_i("b"));
    }
    // The low four flag bits say where the record takes part: 0x01 up, 0x02 over, 0x04 down, 0x08
    // hit area. 0x0F therefore shows the square in each state and makes it the hit area too.
    static ButtonRecord record(std::uint8_t flags)
    {
        ButtonRecord r;
        r.flags = flags;
        r.characterId = 9;
        return r;
    }
    // The zero byte ends the action list, which is where the script runner's loop stops.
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
    // The press moves the state to down yet returns false, since this kind of button has no action
    // for it; the release below runs the block and returns true.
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
    // Each row starts from the state the row before left, so their order matters. Dragging out
    // with the mouse button held gives over, not up, and dragging back in gives down again; up
    // comes from releasing outside or rolling out.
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
    // Events that mean nothing to a button must leave the state of the last row, up, as it was.
    EXPECT_FALSE(b->handleEvent(event(EventId::kInvalid)));
    EXPECT_FALSE(b->handleEvent(event(EventId::kLoad)));
    EXPECT_EQ(b->getButtonMouseState(), button_character_instance::kUp);
}

TEST_F(ButtonTest, ConditionsSelectTheActions)
{
    // A condition word holds mouse transitions in its low bits and a key code in its top seven,
    // hence the shift by 9: key A is 65 << 9 = 0x8200. Bit 0x0004 is the press and 0x0008 the
    // release, so the first block is listed for both and runs twice. Key codes below 32 are the
    // format's own numbering: 1 is the left arrow, which arrives as key 37.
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
    // Code 7 names no key, so the block stays silent even when an event carries the number 7
    // itself.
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
    // A button with a key condition registers with the root when it is placed.
    EXPECT_EQ(root->getKeyListenerCount(), 1);
    root->notifyKeyEvent(13, false); // a key going up reaches no listener
    EXPECT_TRUE(script.log.empty());
    root->notifyKeyEvent(13, true);
    EXPECT_EQ(script.log, (Log{"enter"}));
    // Removal has to take the button off the list as well, or the next key would go to a button
    // that has left the movie.
    clip()->removeDisplayObject(b);
    EXPECT_EQ(root->getKeyListenerCount(), 0);
}

TEST_F(ButtonTest, HitAreaRecordsDecideHitsButAreNeverDrawn)
{
    ButtonRecord hitOnly = record(0x08);
    // Moves the hit square to 1000..1200 twips while the drawn one stays at 0..200, so x = 1100
    // hits and x = 100 misses.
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
    // 0x07 shows the square up, over and down but leaves out the hit bit, so there is no area to
    // test a point against.
    button_character_instance* b = place(defineButton2(10, false, {record(0x07)}, {}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTopmostMouseEntity(100, 100), nullptr);
    EXPECT_FALSE(b->hitTest(100, 100));
}

TEST_F(ButtonTest, ButtonThatShowsItselfStopsNestingAtTheLimit)
{
    ButtonRecord self = record(0x0F);
    // The record names its own button's id, so each instance makes another one inside itself until
    // the nesting limit refuses, which shows as a null record character.
    self.characterId = 10;
    button_character_instance* b = place(defineButton2(10, false, {self}, {}));
    ASSERT_NE(b, nullptr);
    // Counts b itself as 1. The levels above b use up part of the limit too, so the parent's depth
    // is added before comparing.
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
    // These bytes read as a last condition block: next offset 0, condition 0x0008 (release), then
    // an empty action list. The release expected to go unhandled below shows that the block was
    // not picked up in spite of the bad offset. The button itself is still made and placed.
    w.bytes(Bytes{0, 0, 8, 0, 0});
    button_character_instance* b = place(tag(34, w.data()));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(logged("button: action offset points outside the tag\n"));
    EXPECT_FALSE(b->handleEvent(event(EventId::kRelease)));
}

TEST_F(ButtonTest, ButtonSoundsAreReadForTheButton)
{
    // The button id, low byte first, then one sound id for each of the four transitions. Id 0
    // means no sound and has no sound info after it, yet the entry still counts, so four are
    // expected.
    Bytes sounds = concat({Bytes{10, 0}, Bytes{0, 0}, Bytes{0, 0}, Bytes{0, 0}, Bytes{0, 0}});
    button_character_instance* b = place(concat({defineButton2(10, false, {record(0x0F)}, {}), tag(17, sounds)}));
    ASSERT_NE(b, nullptr);
    auto* def = static_cast<button_character_definition*>(b->getCharacterDef());
    EXPECT_EQ(def->mButtonSounds.size(), 4);
    EXPECT_EQ(host.errorCount(), 0);
}

// Buttons nested in buttons under clip "a": a stands at (1000, 0) twips and holds button 10
// ("outer", at (100, 0)), whose one record is button 11 (at (50, 0)), whose record is the
// square. Only the character a drag names follows the pointer, however deep it stands. (The
// buttons' drags lock their centre: a button keeps no grab offset of its own.)
TEST_F(ButtonTest, NestedButtonsUnderADraggedClipFollowOnlyTheirOwnDrag)
{
    square = create<vectatest::SquareDef>();
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(square)});
    ButtonRecord inner = record(0x0F);
    inner.characterId = 11;
    inner.matrix.translateX = 50;
    swfwriter::PlaceObject2 outer = placeAt(1, 10);
    outer.name = "outer";
    outer.hasMatrix = true;
    outer.matrix.translateX = 100;
    swfwriter::PlaceObject2 a = placeAt(1, 5);
    a.name = "a";
    a.hasMatrix = true;
    a.matrix.translateX = 1000;
    Bytes body = concat({placeObject2(outer), showFrame(), endTag()});
    play(concat({defineButton2(11, false, {record(0x0F)}, {}), defineButton2(10, false, {inner}, {}),
                 defineSprite(5, 1, body), placeObject2(a), showFrame(), endTag()}),
         1);
    step();
    auto* clipA = castTo<SpriteInstance>(clip()->getDisplayList().get_character_by_name_i("a"));
    ASSERT_NE(clipA, nullptr);
    auto* b10 = static_cast<button_character_instance*>(clipA->getDisplayList().get_character_by_name_i("outer"));
    ASSERT_NE(b10, nullptr);
    auto* b11 = static_cast<button_character_instance*>(b10->getRecordCharacter(0));
    ASSERT_NE(b11, nullptr);
    ASSERT_EQ(b11->getParent(), b10);

    // Moving from 60 to 70 pixels is 200 twips, and 70 pixels is 1400. The clip keeps its grab
    // offset and goes from 1000 to 1200; centred, it lands on 1400. A button's x is relative to
    // its parents: 1400 - 1000 = 400 for the outer one, 1400 - 1000 - 100 = 300 for the inner one.
    // The other two columns keep their starting values.
    struct Case {
        char const* what;
        Character* dragged;
        bool lockCentre;
        bool bySetDragState; // as a script's startDrag action sets it
        float a, b10, b11;   // x in twips after the pointer moved from 60 to 70 pixels
    } const cases[] = {
        {"the clip", clipA, false, false, 1200, 100, 50},
        {"the inner button", b11, true, false, 1000, 100, 300},
        {"the outer button", b10, true, true, 1000, 400, 50},
        {"the clip, centred", clipA, true, true, 1400, 100, 50},
        {"nothing", nullptr, false, false, 1000, 100, 50},
    };
    for (Case const& c : cases) {
        // Positions are set afresh because the case before has moved one of the characters.
        vecta::Matrix m;
        m.m02 = 1000;
        clipA->setMatrix(m);
        m.m02 = 100;
        b10->setMatrix(m);
        m.m02 = 50;
        b11->setMatrix(m);
        root->notifyMouseState(60, 10, 1);
        // A drag can begin by either call, and both must leave the same mark on the target.
        if (c.bySetDragState) {
            Character::DragState drag;
            drag.target = c.dragged;
            drag.lockCentre = c.lockCentre;
            root->setDragState(drag);
        } else if (c.dragged) {
            root->startDrag(c.dragged, c.lockCentre, false, vecta::Rect{});
        } else {
            root->stopDrag();
        }
        // Checked on all three characters, so a mark left over from the previous case would fail
        // here too.
        for (Character* ch : {static_cast<Character*>(clipA), static_cast<Character*>(b10), static_cast<Character*>(b11)})
            EXPECT_EQ(ch->getDragMarks(), ch == c.dragged ? 1 : 0) << c.what;
        step(); // the grab
        root->notifyMouseState(70, 10, 1);
        step();
        EXPECT_FLOAT_EQ(clipA->getMatrix().m02, c.a) << c.what;
        EXPECT_FLOAT_EQ(b10->getMatrix().m02, c.b10) << c.what;
        EXPECT_FLOAT_EQ(b11->getMatrix().m02, c.b11) << c.what;
    }
    // A drag started over another takes the mark with it; a stopped one leaves none.
    root->startDrag(b11, true, false, vecta::Rect{});
    root->startDrag(b10, true, false, vecta::Rect{});
    EXPECT_EQ(b11->getDragMarks(), 0);
    EXPECT_EQ(b10->getDragMarks(), 1);
    root->stopDrag();
    EXPECT_EQ(b10->getDragMarks(), 0);
}

// Stands for the clip above a tree of buttons: answers the root's drag state and counts how
// often a button asks for it.
class DragStateCounter : public Character {
public:
    DragStateCounter(Player* player, Root* root, MovieDefinition* movie)
        : Character(player, nullptr, 0), mRoot(root), mMovie(movie)
    {
    }
    bool getDragState(DragState* state) const override
    {
        ++asks;
        *state = mRoot->getDragState();
        return true;
    }
    MovieDefinition* getMovieDefinition() const override { return mMovie; }
    Character* getRootMovie() const override { return mRoot->getRootMovie(); }
    // Mutable because the counting happens inside a const override.
    mutable int asks = 0;

private:
    // Borrowed pointers: the test's smart pointers to this object and its tree go out of scope
    // before TearDown releases the root and the movie.
    Root* mRoot;
    MovieDefinition* mMovie;
};

// A button that shows itself twice nests, depth first, as deep as buttons may and until the
// player's limit of live characters: each of those buttons is advanced every frame, and a
// frame must not walk each one's parents for the drag state (what once made a movie of them
// take seconds). Only the dragged one asks.
TEST_F(ButtonTest, AFrameOfTheMostNestedButtonsAsksForTheDragStateOnlyForTheDraggedOne)
{
    square = create<vectatest::SquareDef>();
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(square)});
    ButtonRecord self = record(0x0F);
    self.characterId = 10;
    // The button is defined but not placed, so the root clip holds none and the tree below is
    // built by hand under the counter.
    play(concat({defineButton2(10, false, {self, self}, {}), showFrame(), endTag()}), 1);
    auto* def = static_cast<button_character_definition*>(movie->getCharacterDef(10));
    ASSERT_NE(def, nullptr);
    smart_ptr<DragStateCounter> top(create<DragStateCounter>(player.get_ptr(), root.get_ptr(), movie.get_ptr()));
    smart_ptr<button_character_instance> tree(create<button_character_instance>(def, player.get_ptr(), top.get_ptr(), 10));
    int buttons = 0;
    button_character_instance* deepest = tree.get_ptr();
    // Walks the tree with a list of its own instead of recursion. A record character is null where
    // the nesting or the live character limit stopped the building.
    std::vector<button_character_instance*> pending{tree.get_ptr()};
    while (!pending.empty()) {
        button_character_instance* b = pending.back();
        pending.pop_back();
        ++buttons;
        if (b->nestingDepth() > deepest->nestingDepth())
            deepest = b;
        for (int i = 0; i < 2; ++i)
            if (auto* c = static_cast<button_character_instance*>(b->getRecordCharacter(i)))
                pending.push_back(c);
    }
    // Two children at each level would double the count per level, so the character limit cuts the
    // tree off. It must be nearly full, or the low count of asks below would prove little.
    EXPECT_GE(buttons, Player::kMaxLiveCharacters * 9 / 10);
    EXPECT_EQ(deepest->nestingDepth(), Character::kMaxNesting);

    tree->advance(0.0f);
    EXPECT_EQ(top->asks, 0) << "a frame without a drag";
    root->notifyMouseState(10, 0, 1);
    root->startDrag(deepest, true, false, vecta::Rect{});
    tree->advance(0.0f);
    root->notifyMouseState(12, 0, 1);
    tree->advance(0.0f);
    // One ask for each advance during the drag, however many buttons were advanced.
    EXPECT_EQ(top->asks, 2) << "two frames of a drag of one of " << buttons << " buttons";
    // The parents stand at the origin and the drag is centred, so 12 pixels give 12 * 20 = 240
    // twips.
    EXPECT_FLOAT_EQ(deepest->getMatrix().m02, 240.0f) << "the dragged one follows the pointer";
    root->stopDrag();
    tree->advance(0.0f);
    EXPECT_EQ(top->asks, 2);
}

} // namespace
