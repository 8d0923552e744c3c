/*
 * Checks that a sprite read from a movie keeps its own frames, labels and playlists while it takes
 * characters, version and frame rate from the movie. The tests build tag bytes with the writer
 * helpers, load them as a movie through the fixture and fetch the sprite by its character id. Most
 * then compare what landed on the sprite with what landed on the movie, so a record on the wrong
 * timeline shows up. The host's recorded messages tell which tags were refused. The last test
 * makes a sprite directly, with a player but no movie.
 */
#include <gtest/gtest.h>

#include "MovieFixture.h"
#include "vecta/core/CastTo.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/swf/PlaceObject2.h"
#include "vecta/swf/SpriteDefinition.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class SpriteTest : public vectatest::MovieFixture {
protected:
    // The result is a plain pointer taken from the movie's characters, so a test keeps its movie
    // alive for as long as it uses the sprite.
    SpriteDefinition* sprite(MovieDefImpl* movie, int id)
    {
        return castTo<SpriteDefinition>(movie->getCharacterDef(id));
    }
};

TEST_F(SpriteTest, SpriteKeepsItsOwnFramesAndLabels)
{
    // Frame 0 places character 1 at depth 1, frame 1 has just a label, and frame 2 places at depth
    // 2 and clears depth 1. That gives the playlist sizes 1, 0 and 2 checked below; the label adds
    // no playlist entry.
    Bytes body = concat({placeObject2(placeAt(1, 1)), showFrame(), frameLabel("spin"), showFrame(),
                         placeObject2(placeAt(2, 1)), removeObject2(1), showFrame(), endTag()});
    auto movie = load(swf(concat({defineShape(1, {0, 20, 0, 20}), defineSprite(5, 3, body), showFrame(), endTag()})));
    SpriteDefinition* s = sprite(movie.get_ptr(), 5);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is(9));
    EXPECT_TRUE(s->is(10));
    EXPECT_EQ(castTo<MovieDefImpl>(static_cast<CharacterDef*>(s)), nullptr);
    EXPECT_EQ(s->getFrameCount(), 3);
    EXPECT_EQ(s->getLoadingFrame(), 3);
    EXPECT_EQ(s->getPlaylist(0)->size(), 1);
    EXPECT_EQ(s->getPlaylist(1)->size(), 0);
    EXPECT_EQ(s->getPlaylist(2)->size(), 2);
    int frame = -1;
    // Labels are found whatever their case. The index is 1 because one showFrame comes before the
    // label.
    EXPECT_TRUE(s->getLabeledFrame("SPIN", &frame));
    EXPECT_EQ(frame, 1);
    EXPECT_FALSE(movie->getLabeledFrame("spin", nullptr));
    // The movie's own timeline holds none of the sprite's records.
    EXPECT_EQ(movie->getPlaylist(0)->size(), 0);
    // Lookups pass to the movie.
    EXPECT_EQ(s->getCharacterDef(1), movie->getCharacterDef(1));
    // Version and frame rate come from the movie; a sprite without one reports 0 for both, as
    // EmptyClipWithoutMovie checks.
    EXPECT_EQ(s->getVersion(), 10);
    EXPECT_FLOAT_EQ(s->getFrameRate(), 24.0f);
    EXPECT_EQ(s->getInitActions(0), nullptr);
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(SpriteTest, FrameCountZeroMakesOneFrame)
{
    auto movie = load(swf(concat({defineSprite(5, 0, concat({showFrame(), endTag()})), endTag()})));
    EXPECT_EQ(sprite(movie.get_ptr(), 5)->getFrameCount(), 1);
}

TEST_F(SpriteTest, SameLabelTwiceIsReportedOnceAndTheLaterFrameWins)
{
    Bytes body = concat({frameLabel("go"), showFrame(), frameLabel("go"), showFrame(), endTag()});
    auto movie = load(swf(concat({defineSprite(5, 2, body), endTag()})));
    int frame = -1;
    EXPECT_TRUE(sprite(movie.get_ptr(), 5)->getLabeledFrame("go", &frame));
    // The second label follows one showFrame, so it names frame 1 and replaces the entry for frame
    // 0.
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(countLogged("addFrameName(1, 'go') -- frame name already assigned to frame 0; overriding\n"), 1);
}

TEST_F(SpriteTest, MovieOnlyTagsAreRefusedInsideASprite)
{
    std::vector<std::uint8_t> pixels(4 * 2 * 2, 0x40);
    // The refused tags come before showFrame, so the sprite must get past them to finish its
    // single frame.
    Bytes body = concat({defineShape(7, {0, 20, 0, 20}), doInitAction(5, {0}), defineFont2(8, "Sans", false, false),
                         defineBitsLossless(kDefineBitsLossless, 9, 5, 2, 2, pixels),
                         exportAssets({{7, "Seven"}}), defineSprite(6, 1, concat({showFrame(), endTag()})),
                         tag(41, Bytes(3, 0)), fileAttributes(0x10), debugId(Bytes(16, 0xEE)), showFrame(),
                         placeObject2(placeAt(1, 7)), endTag()});
    auto movie = load(swf(concat({defineSprite(5, 1, body), endTag()})));
    SpriteDefinition* s = sprite(movie.get_ptr(), 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(movie->getCharacterDef(7), nullptr);
    EXPECT_EQ(movie->getCharacterDef(6), nullptr);
    EXPECT_EQ(movie->getFont(8), nullptr);
    EXPECT_EQ(movie->getBitmapCharacter(9), nullptr);
    EXPECT_FALSE(movie->hasInitActions());
    // Shape 7 and nested sprite 6 give the two messages; font 8 and bitmap 9 are refused with
    // messages of their own.
    EXPECT_EQ(countLogged("addCharacter tag appears in sprite tags!\n"), 2);
    EXPECT_TRUE(logged("SpriteDefinition::addInitAction called!  Ignored.\n"));
    EXPECT_TRUE(logged("addFont tag appears in sprite tags!\n"));
    EXPECT_TRUE(logged("add_bc appears in sprite tags!\n"));
    EXPECT_TRUE(logged("export error: don't know how to export resource 'Seven'\n"));
    EXPECT_TRUE(logged("*** no tag loader for type 41\n"));
    // File attributes land on the sprite; the debug id stays the movie's.
    EXPECT_TRUE(s->mHasMetadata);
    EXPECT_FALSE(movie->mHasMetadata);
    // The tag's id bytes are all 0xEE, so a 0 here means they did not reach the movie.
    EXPECT_EQ(movie->getDebugId()[0], 0);
    // The place record after the sprite's last frame has nowhere to go.
    EXPECT_EQ(s->getPlaylist(0)->size(), 0);
}

TEST_F(SpriteTest, SpriteTagsCannotReachPastTheSprite)
{
    // An inner tag claims more bytes than its sprite holds; the movie's next tag is still read.
    Bytes body = concat({tagHeader(9, 400, true), Bytes{1, 2, 3}});
    // The inner header claims 400 bytes but 3 follow. Were that length trusted, closing the tag
    // would skip the background colour and showFrame.
    auto movie = load(swf(concat({defineSprite(5, 1, body), setBackgroundColor(4, 5, 6), showFrame(), endTag()})));
    ASSERT_NE(sprite(movie.get_ptr(), 5), nullptr);
    // The one entry is the background colour record, so reading resumed right after the sprite.
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
}

TEST_F(SpriteTest, FrameCountBeyondTheBodyIsCut)
{
    // A body of two empty tags takes 4 bytes, far too few for 60000 frames. The count is cut with
    // one error instead of sizing the playlists from it.
    auto movie = load(swf(concat({defineSprite(5, 60000, concat({showFrame(), endTag()})), endTag()})));
    SpriteDefinition* s = sprite(movie.get_ptr(), 5);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(s->getFrameCount(), 3);
    EXPECT_EQ(host.errorCount(), 1);
}

TEST_F(SpriteTest, EmptyClipWithoutMovie)
{
    // With no movie to pass lookups to, characters, fonts and exports come back null, yet the clip
    // still has one frame to play.
    smart_ptr<SpriteDefinition> s(create<SpriteDefinition>(player.get_ptr(), nullptr));
    EXPECT_EQ(s->getFrameCount(), 1);
    EXPECT_EQ(s->getVersion(), 0);
    EXPECT_FLOAT_EQ(s->getFrameRate(), 0.0f);
    // Asserted rather than expected, because the next line indexes the first entry.
    ASSERT_EQ(s->getPlaylist(0)->size(), 1);
    EXPECT_FALSE((*s->getPlaylist(0))[0]->isPlaceTag());
    EXPECT_EQ(s->getCharacterDef(1), nullptr);
    EXPECT_EQ(s->getFont(1), nullptr);
    EXPECT_EQ(s->getExportedResource("x"), nullptr);
}

} // namespace
