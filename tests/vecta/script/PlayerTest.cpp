#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/script/ActionBuffer.h"
#include "vecta/script/EventId.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;

namespace {

class PlayerTest : public vectatest::VectaTest {};

TEST_F(PlayerTest, ConstStringsAreSharedByExactText)
{
    smart_ptr<Player> player(create<Player>());
    // The global object's "$version" is interned when the player is made.
    int before = player->getConstStringCount();
    String const* a = player->getConstString("Intro");
    EXPECT_EQ(player->getConstString("Intro"), a);
    EXPECT_NE(player->getConstString("intro"), a);
    EXPECT_TRUE(a->isPermanent());
    EXPECT_STREQ(a->c_str(), "Intro");
    EXPECT_EQ(player->getConstStringCount(), before + 2);
}

TEST_F(PlayerTest, LibraryKeepsMoviesByUrl)
{
    smart_ptr<Player> player(create<Player>());
    EXPECT_EQ(player->getCachedMovie("a.swf"), nullptr);
    RefCounted* movie = create<Player>(); // any counted object stands for a movie here
    player->cacheMovie("a.swf", movie);
    EXPECT_EQ(player->getCachedMovie("a.swf"), movie);
    EXPECT_EQ(movie->getRefCount(), 1);
    EXPECT_EQ(player->getCachedMovie("A.swf"), nullptr);
}

// Action records up to the end action; a record's length never carries reading past its tag.
TEST_F(PlayerTest, ActionBufferStopsAtTheEndActionOrTheTagEnd)
{
    struct Case {
        swfwriter::Bytes body;
        int length;
    };
    Case cases[] = {
        {{0x06, 0x96, 0x02, 0x00, 0x07, 0x08, 0x00, 0x55}, 7}, // stops after the end action
        {{0x96, 0xFF, 0xFF, 0x01, 0x02}, 5},                   // a length past the tag
        {{0x06, 0x07}, 2},                                     // no end action
    };
    for (Case const& c : cases) {
        swfwriter::Bytes file = swfwriter::concat({swfwriter::tag(12, c.body), swfwriter::endTag()});
        File f(File::memory_buffer, static_cast<int>(file.size()), file.data());
        Stream s(&f, false);
        s.openTag();
        smart_ptr<ActionBuffer> buffer(create<ActionBuffer>());
        buffer->read(&s);
        EXPECT_EQ(buffer->getLength(), c.length);
        EXPECT_EQ(buffer->getActionOffset(), 2);
        EXPECT_LE(s.getPosition(), s.getTagEndPosition());
        s.closeTag();
    }
}

TEST_F(PlayerTest, EventNamesFollowTheirCodes)
{
    EventId e;
    e.code = EventId::kRollOver;
    EXPECT_STREQ(e.getFunctionName(), "onRoll_Over");
    e.code = EventId::kConstruct;
    EXPECT_STREQ(e.getFunctionName(), "onConstruct");
    e.code = 99;
    EXPECT_STREQ(e.getFunctionName(), "INVALID");
}

} // namespace
