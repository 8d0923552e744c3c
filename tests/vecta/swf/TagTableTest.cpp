/*
 * Checks the table that maps tag codes to loader functions, and the library's start and stop
 * around it. One test swaps each registered loader for a counting wrapper, loads a movie with a
 * sample of the tags, and compares the calls per code. Others load codes that have no loader,
 * clear and refill the table, and flip the verbosity switches. The table and switches are reached
 * through free functions, so their state is shared across calls. The final test runs without the
 * fixture and does its own initialize and finalize.
 */
#include <gtest/gtest.h>

#include <map>

#include "MovieFixture.h"
#include "vecta/Library.h"
#include "vecta/script/PlayerContext.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class TagTableTest : public vectatest::MovieFixture {};

// Loaders taken from the table before the swap; countingLoader forwards through this map, so it
// must be filled before a movie is loaded.
std::map<int, TagLoader> s_original;
std::map<int, int> s_calls;

void countingLoader(Stream* in, int code, MovieDefinitionSub* target)
{
    // Counts before forwarding. A sprite's loader reads the tags inside it, so these calls can
    // nest.
    ++s_calls[code];
    s_original[code](in, code, target);
}

TEST_F(TagTableTest, EveryRegisteredCodeReachesItsLoader)
{
    EXPECT_EQ(getTagLoaderCount(), 57);
    s_original.clear();
    for (int code = 0; code < 256; ++code) {
        TagLoader loader = nullptr;
        if (getTagLoader(code, &loader)) {
            s_original[code] = loader;
            register_tag_loader(code, countingLoader);
        }
    }
    ASSERT_EQ(s_original.size(), 57u);
    // Registering a code again replaces its loader, so the count does not grow.
    EXPECT_EQ(getTagLoaderCount(), 57);
    for (bool compressed : {false, true}) {
        // Cleared for each pass, so the compressed and plain files are judged on their own.
        s_calls.clear();
        host.lines.clear();
        auto movie = load(swf(sampleOfEveryTag(), compressed));
        for (auto const& [code, loader] : s_original)
            EXPECT_EQ(s_calls[code], code == 0 ? 2 : 1) << "code " << code; // End also ends the sprite
        EXPECT_EQ(movie->getLoadedBytes(), movie->getFileBytes());
        // The only messages: the three JPEG placeholders and the absent import (its file, then
        // the import).
        EXPECT_EQ(host.errorCount(), 5);
        EXPECT_TRUE(logged("error: file opener can't open 'absent.swf'\n"));
        EXPECT_TRUE(logged("can't import movie from url absent.swf\n"));
    }
}

TEST_F(TagTableTest, CodesWithoutLoaderAreLoggedAndSkipped)
{
    Bytes tags;
    // Each body is 5 bytes long. The skip must cover the whole body, or the background colour that
    // follows would not be read as a tag.
    for (int code : {23, 41, 65, 71, 78, 87, 201})
        tags = concat({tags, tag(code, Bytes(5, 0xEE))});
    auto movie = load(swf(concat({tags, setBackgroundColor(1, 1, 1), showFrame(), endTag()})));
    for (int code : {23, 41, 65, 71, 78, 87, 201})
        EXPECT_TRUE(logged("*** no tag loader for type " + std::to_string(code) + "\n")) << code;
    EXPECT_EQ(movie->getPlaylist(0)->size(), 1);
}

TEST_F(TagTableTest, TableIsRegisteredOnceAndRefilledAfterClearing)
{
    ensureLoadersRegistered();
    EXPECT_EQ(getTagLoaderCount(), 57);
    clearsTagLoaders();
    EXPECT_FALSE(isTagLoadersInitialized());
    // A null second argument just asks whether a loader exists.
    EXPECT_FALSE(getTagLoader(26, nullptr));
    ensureLoadersRegistered();
    EXPECT_TRUE(getTagLoader(26, nullptr));
    // Code 1 is showFrame, which movies and sprites still act on; it is dealt with outside this
    // table.
    EXPECT_FALSE(getTagLoader(1, nullptr));
    EXPECT_EQ(getTagLoaderCount(), 57);
}

TEST_F(TagTableTest, VerbositySwitches)
{
    EXPECT_FALSE(getVerboseParse());
    EXPECT_FALSE(getVerboseDebug());
    setVerboseParse(true);
    setVerboseAction(true);
    setVerboseDlist(true);
    EXPECT_TRUE(getVerboseParse());
    EXPECT_TRUE(getVerboseAction());
    EXPECT_TRUE(getVerboseDlist());
    // Turned off again so that later tests do not log the extra messages.
    setVerboseParse(false);
    setVerboseAction(false);
    setVerboseDlist(false);
}

// The library's own start and stop, outside the fixture's allocator handling.
TEST(LibraryTest, SecondInitializeKeepsTheFirstHostAndFinalizeEmptiesTheRegistry)
{
    vectatest::RecordingHost first;
    vectatest::RecordingHost second;
    InitializationParameters p;
    p.hostInterface = &first;
    initialize(p);
    PlayerContext* context = getDefaultContext();
    ASSERT_NE(context, nullptr);
    // The context and host of the first call must survive this one, although a different host is
    // passed.
    p.hostInterface = &second;
    initialize(p);
    EXPECT_EQ(getDefaultContext(), context);
    EXPECT_EQ(getHostInterface(), &first);
    EXPECT_STREQ(getVectaVersion(), "UNKNOWN");
    {
        // The inner block releases both movies and then the player, so no object of the library is
        // left when finalize runs.
        smart_ptr<Player> player(create<Player>());
        EXPECT_EQ(player->getContext(), context);
        EXPECT_EQ(context->getPlayers().size(), 1);
        smart_ptr<MovieDefImpl> a(create<MovieDefImpl>(player.get_ptr()));
        smart_ptr<MovieDefImpl> b(create<MovieDefImpl>(player.get_ptr()));
        EXPECT_EQ(b->getSerialNumber(), a->getSerialNumber() + 1);
        ensureLoadersRegistered();
    }
    EXPECT_EQ(context->getPlayers().size(), 0);
    finalize();
    EXPECT_EQ(getDefaultContext(), nullptr);
    // The loaders registered inside the block are gone too; finalize empties the table.
    EXPECT_EQ(getTagLoaderCount(), 0);
    EXPECT_EQ(first.lines.size(), 0u);
    // The hosts are locals of this test, so the library must not keep a pointer to one after it
    // ends.
    setHostInterface(nullptr);
}

} // namespace
