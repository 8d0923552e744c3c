/*
 * Exercises the script player through its interned strings, its movie library, its text field
 * factory and its verbose switches, together with the action reader and event names used beside
 * it. Tests that need a player hold it in a smart_ptr, so the end of a scope releases it, and
 * several of them check what survives or is printed at that moment. Action bytes are built as a
 * small tag stream in memory and reach ActionBuffer through File and Stream. Interned texts and
 * the verbose switches reach beyond one player.
 */
#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/CastTo.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/object/ASValue.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/EventId.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/TagLoaders.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/EditTextCharacterDef.h"

using namespace vecta;

namespace {

// Adds nothing to the host fixture: each test makes its own players, so it decides when they die.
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
    // Two new entries, "Intro" and "intro"; asking for "Intro" again added none.
    EXPECT_EQ(player->getConstStringCount(), before + 2);
}

TEST_F(PlayerTest, LibraryKeepsMoviesByUrl)
{
    smart_ptr<Player> player(create<Player>());
    EXPECT_EQ(player->getCachedMovie("a.swf"), nullptr);
    RefCounted* movie = create<Player>(); // any counted object stands for a movie here
    // The raw pointer is never wrapped in a smart_ptr here, so the library's reference is the only
    // one, hence the count of 1 below.
    player->cacheMovie("a.swf", movie);
    EXPECT_EQ(player->getCachedMovie("a.swf"), movie);
    EXPECT_EQ(movie->getRefCount(), 1);
    EXPECT_EQ(player->getCachedMovie("A.SWF"), movie) << "names are compared without case";
    EXPECT_EQ(player->getCachedMovie("b.swf"), nullptr);
}

// Action records up to the end action; a record's length never carries reading past its tag.
TEST_F(PlayerTest, ActionBufferStopsAtTheEndActionOrTheTagEnd)
{
    struct Case {
        swfwriter::Bytes body;
        int length;
    };
    // In the first case 0x06 takes 1 byte, 0x96 takes 3 with its length plus 2 of data, and the
    // end action 1: 7 in all, with 0x55 left out. In the second the length 0xFFFF is cut to the 2
    // bytes present, giving 3 + 2 = 5.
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
        // The tag's short header takes 2 bytes, so the actions begin at offset 2 whatever the body
        // holds.
        EXPECT_EQ(buffer->getActionOffset(), 2);
        // Not an equality, since the first case has a byte after its end action.
        EXPECT_LE(s.getPosition(), s.getTagEndPosition());
        s.closeTag();
    }
}

// The offset counts from the start of the whole file: a compressed movie's stream starts after
// its 8-byte header.
TEST_F(PlayerTest, ActionOffsetCountsTheHeaderOfACompressedMovie)
{
    swfwriter::Bytes file = swfwriter::concat({swfwriter::tag(12, {0x06, 0x00}), swfwriter::endTag()});
    for (bool compressed : {false, true}) {
        File f(File::memory_buffer, static_cast<int>(file.size()), file.data());
        // Only the flag differs between the two runs; the bytes are the same plain ones. The
        // offset moves from 2 to 2 + 8 = 10.
        Stream s(&f, compressed);
        s.openTag();
        smart_ptr<ActionBuffer> buffer(create<ActionBuffer>());
        buffer->read(&s);
        EXPECT_EQ(buffer->getActionOffset(), compressed ? 10 : 2);
        s.closeTag();
    }
}

// A value holding an interned text stays readable after the player that interned it has gone,
// though later players allocate over the freed storage.
TEST_F(PlayerTest, InternedTextsOutliveThePlayer)
{
    // Both are declared outside the block so that they outlive the player made in it.
    ASValue kept;
    smart_ptr<ASObject> object;
    {
        smart_ptr<Player> player(create<Player>());
        kept = ASValue(*player->getConstString("a text kept past its player"));
        object = create<ASObject>(player.get_ptr());
        object->setMember(*player->getConstString("member"), kept);
    }
    // Four players with 200 distinct texts each make 800 new strings, enough to overwrite freed
    // storage if the kept text still pointed into it.
    for (int i = 0; i < 4; ++i) {
        smart_ptr<Player> other(create<Player>());
        for (int k = 0; k < 200; ++k)
            other->getConstString(stringPrintf("filler %d of %d", k, i).c_str());
    }
    EXPECT_EQ(kept.getKind(), ASValue::kSharedString);
    EXPECT_STREQ(kept.toCStr(), "a text kept past its player");
    ASValue member;
    // Member lookup ignores case, unlike interning; the stored name also came from the player that
    // is gone.
    ASSERT_TRUE(object->getMember("MEMBER", &member));
    EXPECT_STREQ(member.toCStr(), "a text kept past its player");
}

TEST_F(PlayerTest, PlayersShareInternedTextsWhichLiveWhilePlayersDo)
{
    smart_ptr<Player> a(create<Player>());
    smart_ptr<Player> b(create<Player>());
    String const* text = a->getConstString("shared between players");
    // Comparing pointers, not text, shows that both players use one table.
    EXPECT_EQ(b->getConstString("shared between players"), text);
    // Stopping the library while players live keeps their texts.
    clearStaticStrings();
    EXPECT_EQ(getStaticString(String("shared between players")), text);
    EXPECT_STREQ(text->c_str(), "shared between players");
}

TEST_F(PlayerTest, MovieStillHeldWhenThePlayerGoesIsReported)
{
    smart_ptr<RefCounted> held(create<Player>()); // any counted object stands for a movie here
    // The report is printed while the player is being destroyed, so capture has to start before
    // the block and end after it.
    testing::internal::CaptureStdout();
    {
        smart_ptr<Player> player(create<Player>());
        player->cacheMovie("kept.swf", held.get_ptr());
        // The library holds the sole reference to this one, so its count is 1 and it must not be
        // reported, while the held movie stands at 2.
        player->cacheMovie("released.swf", create<Player>());
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("memory leaks is found out: on exit MovieDefinitionSub ref_count > 1\n"), std::string::npos);
    EXPECT_NE(out.find(stringPrintf("this = 0x%p, ref_count = 2\n", static_cast<void*>(held.get_ptr())).c_str()),
              std::string::npos);
    EXPECT_EQ(out.find("ref_count = 1"), std::string::npos);
    // The player still gave up its own reference: 2 became 1.
    EXPECT_EQ(held->getRefCount(), 1);
}

TEST_F(PlayerTest, MakesTextFieldsAndVerboseSwitches)
{
    smart_ptr<Player> player(create<Player>());
    smart_ptr<EditTextCharacterDef> def(create<EditTextCharacterDef>(player.get_ptr(), 100, 20));
    smart_ptr<Character> field(player->createEditTextCharacter(def.get_ptr(), nullptr, 3));
    ASSERT_NE(castTo<EditTextCharacter>(field.get_ptr()), nullptr);
    EXPECT_EQ(field->getId(), 3);
    // The second way to a field: the definition makes the character itself, without a direct call
    // on the player.
    smart_ptr<Character> viaDef(def->createCharacterInstance(nullptr, 4));
    EXPECT_NE(castTo<EditTextCharacter>(viaDef.get_ptr()), nullptr);
    Player::verboseParse(true);
    Player::verboseAction(true);
    EXPECT_TRUE(getVerboseParse());
    EXPECT_TRUE(getVerboseAction());
    // The switches are static and would stay on for later tests in the same process, so they are
    // turned off again.
    Player::verboseParse(false);
    Player::verboseAction(false);
    EXPECT_FALSE(getVerboseParse());
    EXPECT_FALSE(getVerboseAction());
}

TEST_F(PlayerTest, EventNamesFollowTheirCodes)
{
    EventId e;
    e.code = EventId::kRollOver;
    EXPECT_STREQ(e.getFunctionName(), "onRoll_Over");
    e.code = EventId::kConstruct;
    EXPECT_STREQ(e.getFunctionName(), "onConstruct");
    // A code with no name gives a fixed text, not null.
    e.code = 99;
    EXPECT_STREQ(e.getFunctionName(), "INVALID");
}

} // namespace
