#include <gtest/gtest.h>

#include <map>

#include "MovieFixture.h"
#include "vecta/Library.h"
#include "vecta/script/PlayerContext.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class TagTableTest : public vectatest::MovieFixture {};

std::map<int, TagLoader> s_original;
std::map<int, int> s_calls;

void countingLoader(Stream* in, int code, MovieDefinitionSub* target)
{
    ++s_calls[code];
    s_original[code](in, code, target);
}

Bytes idTag(int code, std::uint16_t id, Bytes rest = {})
{
    Bytes body{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    body.insert(body.end(), rest.begin(), rest.end());
    return tag(code, body);
}

// One tag of every code in the table, with bodies the loaders accept.
Bytes everyTag()
{
    std::vector<std::uint8_t> pixels(4 * 2 * 2, 0x80);
    swfwriter::PlaceObject2 p2;
    p2.characterId = 1;
    swfwriter::PlaceObject2 p3 = p2;
    p3.code = 70;
    p3.depth = 2;
    p3.blendMode = 1;
    SoundFormat raw;
    return concat({
        defineShape(1, {0, 20, 0, 20}), idTag(22, 2), idTag(32, 3), idTag(83, 4), idTag(46, 5), idTag(84, 6),
        idTag(11, 7), idTag(33, 8), idTag(37, 9), defineButton(10, {ButtonRecord{}}, {0}),
        defineButton2(11, false, {ButtonRecord{}}, {}), idTag(10, 12), defineFont2(13, "Sans", false, false),
        idTag(75, 14, {0, 0, 4, 'M', 'o', 'n', 'o'}), defineFontInfo(13, 12, "A", false, false),
        defineFontInfo(62, 13, "B", false, false), idTag(73, 13, {0}), defineFontName(14, "Mono", ""),
        csmTextSettings(7), defineBitsJpeg(6, 20, Bytes(4, 0xFF)), jpegTables(Bytes(4, 0xFF)),
        defineBitsJpeg(21, 21, Bytes(4, 0xFF)), defineBitsJpeg(35, 22, Bytes(4, 0xFF)),
        defineBitsLossless(kDefineBitsLossless, 23, 5, 2, 2, pixels),
        defineBitsLossless(kDefineBitsLossless2, 24, 3, 2, 2, pixels), nativeImage(25, 2, 2, false, Bytes(8, 1)),
        defineSound(30, raw, 4, Bytes(8, 0)), startSound(30, SoundInfo{}), idTag(17, 11, {0, 0}),
        soundStreamHead(18, raw, 4), soundStreamHead(45, raw, 4), soundStreamBlock(Bytes(8, 0)),
        defineVideoStream(40, 2, 16, 16, 0, false, 2), videoFrame(40, 0, Bytes(4, 0)),
        defineSprite(50, 1, concat({showFrame(), endTag()})), exportAssets({{1, "Shape"}}),
        importAssets("absent.swf", {{60, "X"}}), placeObject(1, 1, swfwriter::Matrix{}, nullptr), placeObject2(p2),
        placeObject2(p3), removeObject(1, 1), removeObject2(2), setBackgroundColor(1, 2, 3), doAction({0}),
        doInitAction(50, {0}), frameLabel("all"), protect(), enableDebugger(58, ""), enableDebugger(64, ""),
        debugId(Bytes(16, 7)), setTabIndex(1, 1), fileAttributes(0), symbolClass({{50, "Clip"}}), metadata("m"),
        doABC(0, "abc", {}), sceneAndFrameLabelData({{0, "S"}}, {}), showFrame(), endTag(),
    });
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
    EXPECT_EQ(getTagLoaderCount(), 57);
    for (bool compressed : {false, true}) {
        s_calls.clear();
        host.lines.clear();
        auto movie = load(swf(everyTag(), compressed));
        for (auto const& [code, loader] : s_original)
            EXPECT_EQ(s_calls[code], code == 0 ? 2 : 1) << "code " << code; // End also ends the sprite
        EXPECT_EQ(movie->getLoadedBytes(), movie->getFileBytes());
        // The only messages: the three JPEG placeholders and the absent import.
        EXPECT_EQ(host.errorCount(), 4);
        EXPECT_TRUE(logged("can't import movie from url absent.swf\n"));
    }
}

TEST_F(TagTableTest, CodesWithoutLoaderAreLoggedAndSkipped)
{
    Bytes tags;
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
    EXPECT_FALSE(getTagLoader(26, nullptr));
    ensureLoadersRegistered();
    EXPECT_TRUE(getTagLoader(26, nullptr));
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
    p.hostInterface = &second;
    initialize(p);
    EXPECT_EQ(getDefaultContext(), context);
    EXPECT_EQ(getHostInterface(), &first);
    EXPECT_STREQ(getVectaVersion(), "UNKNOWN");
    {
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
    EXPECT_EQ(getTagLoaderCount(), 0);
    EXPECT_EQ(first.lines.size(), 0u);
    setHostInterface(nullptr);
}

} // namespace
