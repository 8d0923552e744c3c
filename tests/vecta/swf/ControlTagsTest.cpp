/*
 * Loads one-frame movies made of placement, removal and background tags and checks the records
 * that land in the playlist of frame 0. Records are then run forward with execute, or undone with
 * executeStateReverse, against a RecordingClip, whose list of calls shows what reached the display
 * list and in what order. The records belong to the loaded movie, so the fixture holds that movie
 * while a test uses them. Further tests read clip events, filters and blend modes from the same
 * kind of tag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MovieFixture.h"
#include "vecta/core/String.h"
#include "vecta/display/Character.h"
#include "vecta/render/Effect.h"
#include "vecta/swf/PlaceObject2.h"
#include "vecta/swf/RemoveObject2.h"
#include "vecta/swf/SetBackgroundColor.h"
#include "vecta/swf/Stream.h"

using namespace vecta;
using swfwriter::Bytes;
using swfwriter::concat;

namespace {

// A clip that records the display-list calls of frame records.
class RecordingClip : public Character {
public:
    RecordingClip() : Character(nullptr, nullptr, -1) {}

    // Matrices and colour transforms are copied in by value, so a call can be inspected after the
    // caller's objects are gone. The has flags tell an absent argument from one that equals the
    // default.
    struct Call {
        std::string op;
        int id = 0;
        int depth = 0;
        std::string name;
        bool replaceIfOccupied = false;
        bool hasMatrix = false;
        Matrix matrix;
        bool hasCxForm = false;
        CxForm cxform;
        float ratio = 0;
        int clipDepth = 0;
        int events = 0;
    };
    std::vector<Call> calls;
    // Stands in for the search through earlier frames: null means that nothing was found,
    // otherwise this record is what a reversed replace or removal replays.
    ExecuteTag* previous = nullptr;
    float backgroundAlpha = 1.0f;
    Color background;

    Character* addDisplayObject(int id, String const* name, array<swf_event*> const& events, int depth,
                                bool replace, CxForm const* cx, Matrix const* m, Effect const*, float ratio,
                                int clipDepth) override
    {
        // record() fills in what adding, moving and replacing share; the id, name, replace flag
        // and event count are set here because only some calls carry them.
        Call c = record("add", depth, cx, m, ratio, clipDepth);
        c.id = id;
        c.name = name->c_str();
        c.replaceIfOccupied = replace;
        c.events = events.size();
        calls.push_back(c);
        // No character is created, so the records under test must cope with a null result.
        return nullptr;
    }
    void moveDisplayObject(int depth, CxForm const* cx, Matrix const* m, Effect const*, float ratio,
                           int clipDepth) override
    {
        calls.push_back(record("move", depth, cx, m, ratio, clipDepth));
    }
    void replaceDisplayObject(int id, char const* name, int depth, CxForm const* cx, Matrix const* m,
                              Effect const*, float ratio, int clipDepth) override
    {
        Call c = record("replace", depth, cx, m, ratio, clipDepth);
        c.id = id;
        c.name = name;
        calls.push_back(c);
    }
    void removeDisplayObject(int depth, int id) override
    {
        // A removal passes only a depth and an id, so the other fields keep their defaults.
        Call c;
        c.op = "remove";
        c.depth = depth;
        c.id = id;
        calls.push_back(c);
    }
    // The arguments are ignored, so a test decides the outcome through previous alone, whatever
    // depth or id the record searches for.
    ExecuteTag* findPreviousReplaceOrAddTag(int, int, int) override { return previous; }
    float getBackgroundAlpha() const override { return backgroundAlpha; }
    void setBackgroundColor(Color const& c) override { background = c; }

private:
    static Call record(char const* op, int depth, CxForm const* cx, Matrix const* m, float ratio, int clipDepth)
    {
        Call c;
        c.op = op;
        c.depth = depth;
        c.hasMatrix = m != nullptr;
        // The pointers may be null, as for a placement without a matrix, so each is copied only
        // when present.
        if (m)
            c.matrix = *m;
        c.hasCxForm = cx != nullptr;
        if (cx)
            c.cxform = *cx;
        c.ratio = ratio;
        c.clipDepth = clipDepth;
        return c;
    }
};

class ControlTagsTest : public vectatest::MovieFixture {
protected:
    void TearDown() override
    {
        // The records in the playlist go with the movie, and both must be gone before the base
        // fixture tears down.
        mMovie = nullptr;
        MovieFixture::TearDown();
    }
    // The records of frame 0 of a movie made of the tags.
    array<ExecuteTag*> const& frame0(Bytes const& tags, int version = 10)
    {
        // The header is built by hand because its version matters: version 5 movies store clip
        // event flags in a shorter form than version 10.
        swfwriter::MovieHeader h;
        h.version = static_cast<std::uint8_t>(version);
        mFile = swfwriter::movie(h, concat({tags, swfwriter::showFrame(), swfwriter::endTag()}), false);
        mMovie = load(mFile);
        return *mMovie->getPlaylist(0);
    }
    template <class T>
    T* record(array<ExecuteTag*> const& list, int i)
    {
        // A record of another class gives null here. The index is not checked, so tests compare
        // the list size first.
        return dynamic_cast<T*>(list[i]);
    }

    Bytes mFile;
    smart_ptr<MovieDefImpl> mMovie;
    RecordingClip clip;
};

// An id of -1 means that the tag names no character; together with move it describes a change to
// whatever already stands at the depth.
swfwriter::PlaceObject2 place(int depth, int id, bool move)
{
    swfwriter::PlaceObject2 p;
    p.depth = static_cast<std::uint16_t>(depth);
    p.characterId = id;
    p.move = move;
    return p;
}

// The numbers arrive unscaled: 200 given here is read back as 200.0 in the m02 cell of the clip's
// matrix.
swfwriter::Matrix translate(int x, int y)
{
    swfwriter::Matrix m;
    m.translateX = x;
    m.translateY = y;
    return m;
}

TEST_F(ControlTagsTest, PlaceKindFollowsTheMoveAndCharacterFlags)
{
    // A character without the move flag adds, both together replace, and the move flag alone
    // moves.
    auto const& list = frame0(concat({swfwriter::placeObject2(place(1, 5, false)),
                                      swfwriter::placeObject2(place(1, 6, true)),
                                      swfwriter::placeObject2(place(1, -1, true))}));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(record<PlaceObject2>(list, 0)->getPlaceKind(), PlaceObject2::kAdd);
    EXPECT_EQ(record<PlaceObject2>(list, 1)->getPlaceKind(), PlaceObject2::kReplace);
    EXPECT_EQ(record<PlaceObject2>(list, 2)->getPlaceKind(), PlaceObject2::kMove);
    // Only adding and replacing put a character at a depth, so a plain move has no key to be found
    // by and answers -1.
    EXPECT_EQ(list[2]->getDepthIdOfReplaceOrAddTag(), -1);
    // Running the records in playlist order makes calls[i] belong to list[i], which the checks
    // below rely on.
    for (ExecuteTag* t : list)
        t->execute(&clip);
    ASSERT_EQ(clip.calls.size(), 3u);
    EXPECT_EQ(clip.calls[0].op, "add");
    EXPECT_EQ(clip.calls[0].id, 5);
    EXPECT_TRUE(clip.calls[0].replaceIfOccupied);
    EXPECT_EQ(clip.calls[0].name, "");
    EXPECT_FALSE(clip.calls[0].hasMatrix);
    EXPECT_EQ(clip.calls[1].op, "replace");
    EXPECT_EQ(clip.calls[1].id, 6);
    EXPECT_EQ(clip.calls[2].op, "move");
}

TEST_F(ControlTagsTest, PartsReachTheClip)
{
    swfwriter::PlaceObject2 p = place(3, 7, false);
    p.hasMatrix = true;
    p.matrix = translate(200, -40);
    p.hasCxForm = true;
    p.cxform.hasAdd = true;
    // Channel 0 is red. In the clip's transform each row is a channel, with the multiplier in
    // column 0 and the added amount in column 1, so this 20 is read back from m[0][1].
    p.cxform.add[0] = 20;
    // The ratio is a 16-bit number in the tag, and its largest value, 65535, becomes 1.0.
    p.ratio = 65535;
    p.name = "clip";
    p.clipDepth = 9;
    auto const& list = frame0(swfwriter::placeObject2(p));
    list[0]->execute(&clip);
    ASSERT_EQ(clip.calls.size(), 1u);
    RecordingClip::Call const& c = clip.calls[0];
    EXPECT_EQ(c.name, "clip");
    EXPECT_FLOAT_EQ(c.matrix.m02, 200.0f);
    EXPECT_FLOAT_EQ(c.matrix.m12, -40.0f);
    EXPECT_FLOAT_EQ(c.cxform.m[0][1], 20.0f);
    EXPECT_FLOAT_EQ(c.ratio, 1.0f);
    EXPECT_EQ(c.clipDepth, 9);
}

TEST_F(ControlTagsTest, ReverseMoveRestoresTheEarlierPlacementOrTheIdentity)
{
    swfwriter::PlaceObject2 first = place(2, 5, false);
    first.hasMatrix = true;
    first.matrix = translate(100, 60);
    swfwriter::PlaceObject2 moved = place(2, -1, true);
    moved.hasMatrix = true;
    moved.matrix = translate(300, 0);
    // Nothing was placed at depth 4 before its move, while the move at depth 2 follows a
    // placement. The clip's previous stays null, so the earlier matrix must come from what was
    // gathered during loading.
    auto const& list = frame0(concat({swfwriter::placeObject2(place(4, -1, true)), swfwriter::placeObject2(first),
                                      swfwriter::placeObject2(moved)}));
    list[0]->executeStateReverse(&clip, 0);
    list[2]->executeStateReverse(&clip, 0);
    ASSERT_EQ(clip.calls.size(), 2u);
    EXPECT_EQ(clip.calls[0].op, "move");
    // With no earlier placement the move is undone to the identity: no offset, scale 1 and colour
    // multiplier 1.
    EXPECT_FLOAT_EQ(clip.calls[0].matrix.m02, 0.0f);
    EXPECT_FLOAT_EQ(clip.calls[0].matrix.m00, 1.0f);
    EXPECT_FLOAT_EQ(clip.calls[0].cxform.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(clip.calls[1].matrix.m02, 100.0f);
    EXPECT_FLOAT_EQ(clip.calls[1].matrix.m12, 60.0f);
}

TEST_F(ControlTagsTest, PlaceObjectAlwaysCarriesMatrixAndColourTransform)
{
    swfwriter::CxForm cx;
    cx.hasMult = true;
    // Multipliers count in 256ths, so 128 on channel 1 is read back as 0.5.
    cx.mult[1] = 128;
    auto const& list = frame0(concat({swfwriter::placeObject(8, 3, translate(20, 20), nullptr),
                                      swfwriter::placeObject(8, 4, translate(40, 40), &cx),
                                      swfwriter::placeObject2(place(3, 8, false))}));
    ASSERT_EQ(list.size(), 3);
    auto* p = record<PlaceObject2>(list, 0);
    // The first tag was written without a colour transform, yet the record still has one, with
    // multiplier 1.
    ASSERT_NE(p->getCxForm(), nullptr);
    EXPECT_FLOAT_EQ(p->getCxForm()->m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(record<PlaceObject2>(list, 1)->getCxForm()->m[1][0], 0.5f);
    // The depth keys of code 4 carry the character id, the others 0xFFFF.
    EXPECT_EQ(list[0]->getDepthIdOfReplaceOrAddTag(), 3 << 16 | 8);
    EXPECT_EQ(list[2]->getDepthIdOfReplaceOrAddTag(), 3 << 16 | 0xFFFF);
    list[0]->execute(&clip);
    EXPECT_FALSE(clip.calls[0].replaceIfOccupied);
    // Reversing an add removes: by id for code 4, whatever stands there for code 26.
    list[0]->executeStateReverse(&clip, 0);
    list[2]->executeStateReverse(&clip, 0);
    EXPECT_EQ(clip.calls[1].op, "remove");
    EXPECT_EQ(clip.calls[1].id, 8);
    EXPECT_EQ(clip.calls[2].id, -1);
}

TEST_F(ControlTagsTest, ReverseReplaceAndRemoveReplayThePreviousRecord)
{
    // The last tag removes character 5 at depth 2 and names its id; the one before it names only
    // depth 1, so its record reports -1.
    auto const& list = frame0(concat({swfwriter::placeObject2(place(1, 5, false)),
                                      swfwriter::placeObject2(place(1, 6, true)), swfwriter::removeObject2(1),
                                      swfwriter::removeObject(5, 2)}));
    ASSERT_EQ(list.size(), 4);
    EXPECT_TRUE(list[2]->isRemoveTag());
    EXPECT_EQ(record<RemoveObject2>(list, 2)->getCharacterId(), -1);
    EXPECT_EQ(record<RemoveObject2>(list, 3)->getCharacterId(), 5);
    EXPECT_EQ(list[3]->getDepth(), 2);
    // With previous still null, both records can only log the frame 4 and the depth 1 they
    // searched for, and must leave the display list alone.
    list[1]->executeStateReverse(&clip, 4);
    list[2]->executeStateReverse(&clip, 4);
    EXPECT_TRUE(logged("reverse REPLACE can't find previous replace or add tag(4, 1)\n"));
    EXPECT_TRUE(logged("reverse REMOVE can't find previous replace or add tag(4, 1)\n"));
    EXPECT_TRUE(clip.calls.empty());
    // From here the search succeeds, so undoing a replacement and undoing a removal both replay
    // the first placement and show up as "add".
    clip.previous = list[0];
    list[1]->executeStateReverse(&clip, 4);
    list[3]->executeStateReverse(&clip, 4);
    ASSERT_EQ(clip.calls.size(), 2u);
    EXPECT_EQ(clip.calls[0].op, "add");
    EXPECT_EQ(clip.calls[1].op, "add");
    list[3]->execute(&clip);
    EXPECT_EQ(clip.calls[2].op, "remove");
    EXPECT_EQ(clip.calls[2].id, 5);
}

TEST_F(ControlTagsTest, BackgroundTakesTheClipsAlpha)
{
    auto const& list = frame0(swfwriter::setBackgroundColor(10, 20, 30));
    // The tag stores only red, green and blue, so the alpha comes from the clip: 0.5 * 255 =
    // 127.5, rounded to 128.
    clip.backgroundAlpha = 0.5f;
    list[0]->execute(&clip);
    EXPECT_EQ(clip.background.r, 10);
    EXPECT_EQ(clip.background.b, 30);
    EXPECT_EQ(clip.background.a, 128);
    clip.backgroundAlpha = 7.0f; // out of range saturates
    list[0]->execute(&clip);
    EXPECT_EQ(clip.background.a, 255);
}

TEST_F(ControlTagsTest, ClipActionsBecomeEvents)
{
    swfwriter::PlaceObject2 p = place(1, 5, false);
    // Flags 0x3 name two events that share one action buffer, and 0x20000 is a key press with code
    // 65. 0x80001 mixes a known bit with an unknown one: the known one still counts and the other
    // is logged. That makes 2 + 1 + 1 = 4 events.
    p.clipActions = {{0x3, 0, {0x06, 0}, 0}, {0x20000, 65, {0x07, 0}, 0}, {0x80001, 0, {0}, 0}};
    auto const& list = frame0(swfwriter::placeObject2(p));
    auto* record = dynamic_cast<PlaceObject2*>(list[0]);
    array<swf_event*> const& events = record->getEvents();
    ASSERT_EQ(events.size(), 4);
    EXPECT_STREQ(events[0]->event.getFunctionName(), "onLoad");
    EXPECT_STREQ(events[1]->event.getFunctionName(), "onEnterFrame");
    EXPECT_EQ(events[0]->actions, events[1]->actions);
    EXPECT_EQ(events[2]->event.code, EventId::kKeyPress);
    EXPECT_EQ(events[2]->event.keyCode, 65);
    // The length covers the closing zero byte: 0x07 and 0 make 2.
    EXPECT_EQ(events[2]->actions->getLength(), 2);
    EXPECT_STREQ(events[3]->event.getFunctionName(), "onLoad");
    EXPECT_TRUE(logged("swf_event::read() -- unknown event type received, flags = 0x80001\n"));
    record->execute(&clip);
    EXPECT_EQ(clip.calls[0].events, 4);
}

TEST_F(ControlTagsTest, ClipActionsOfVersion5HaveShortFlags)
{
    swfwriter::PlaceObject2 p = place(1, 5, false);
    // The narrow flags must go with the version 5 passed to frame0 below; if the two disagreed,
    // the reader would take the bytes after the flags at the wrong place.
    p.eventFlags32 = false;
    p.clipActions = {{0x400, 0, {0x06, 0}, 0}};
    auto const& list = frame0(swfwriter::placeObject2(p), 5);
    auto const& events = dynamic_cast<PlaceObject2*>(list[0])->getEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_STREQ(events[0]->event.getFunctionName(), "onPress");
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(ControlTagsTest, ClipActionOfTheWrongLengthEndsTheList)
{
    swfwriter::PlaceObject2 p = place(1, 5, false);
    // The second entry claims 3 bytes more than its 2 action bytes, so 5 are declared and 2 read.
    // It is dropped along with the one after it, and only the first event stays.
    p.clipActions = {{0x1, 0, {0}, 0}, {0x2, 0, {0x06, 0}, 3}, {0x4, 0, {0}, 0}};
    auto const& list = frame0(concat({swfwriter::placeObject2(p), swfwriter::removeObject2(1)}));
    // The removal tag still arrives as the second record, so a broken event list costs only the
    // rest of its own tag.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(dynamic_cast<PlaceObject2*>(list[0])->getEvents().size(), 1);
    EXPECT_TRUE(logged("swf_event::read(), event_length = 5, but read 2\n"));
}

TEST_F(ControlTagsTest, PlaceObject3ReadsFiltersAndBlendModeBeforeClipActions)
{
    // The filter list starts with the count 2. Type 1 follows with 9 bytes, then type 4 with its
    // colour count and 2 * 5 + 19 = 29 bytes. A wrong size for either would shift the blend mode
    // and the events read after them.
    swfwriter::PlaceObject2 p = place(1, 5, false);
    p.code = 70;
    // Two filters: a blur and a gradient glow of two colours.
    p.filterList = concat({Bytes{2, 1}, Bytes(9, 0x11), Bytes{4, 2}, Bytes(2 * 5 + 19, 0x22)});
    p.blendMode = 3;
    p.clipActions = {{0x1, 0, {0x06, 0}, 0}};
    auto const& list = frame0(swfwriter::placeObject2(p));
    auto* record = dynamic_cast<PlaceObject2*>(list[0]);
    ASSERT_NE(record->getEffect(), nullptr);
    EXPECT_EQ(record->getEffect()->blendMode, 3);
    ASSERT_EQ(record->getEffect()->filters.size(), 2);
    EXPECT_EQ(record->getEffect()->filters[1].type, 4);
    EXPECT_EQ(record->getEvents().size(), 1);
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(ControlTagsTest, CodeOtherThanAPlaceGivesNoRecord)
{
    // These bytes are handed straight to the reader, without a movie loader that would choose by
    // code. Code 27 is none of the place codes 4, 26 and 70, so read must return null instead of a
    // half-filled record.
    Bytes body{1, 0, 2, 0};
    File file(File::memory_buffer, static_cast<int>(body.size()), body.data());
    Stream s(&file, false);
    auto movie = load(swf(swfwriter::endTag()));
    EXPECT_EQ(PlaceObject2::read(player.get_ptr(), &s, 27, 10, movie.get_ptr()), nullptr);
}

} // namespace
