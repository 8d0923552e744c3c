// The filter engine's cache of filtered characters, over a handler that records what it is
// asked and hands back a set frame-buffer colour.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../swf/MovieFixture.h"
#include "swfwriter/ShapeWriter.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/render/RenderHandler.h"

using namespace vecta;
namespace sw = swfwriter;

namespace {

// One beginDisplay call: the pixel region asked for, and the range of movie coordinates, in twips,
// shown in it.
struct Frame {
    int x, y, w, h;
    float x0, x1, y0, y1;
};

// Keeps the arguments of the calls the filter engine makes and gives every read pixel the same
// colour, so the expected cache contents can be worked out by hand.
class ReadBackHandler : public RenderHandler {
public:
    std::array<std::uint8_t, 4> pixel{10, 20, 30, 64};
    std::vector<Frame> frames;
    std::vector<std::array<int, 4>> reads;
    int clears = 0;
    std::vector<Rect> rects, uvs;
    std::vector<Color> colors;

    void beginDisplay(Color, int x, int y, int w, int h, float x0, float x1, float y0, float y1) override
    {
        frames.push_back({x, y, w, h, x0, x1, y0, y1});
    }
    void clearFrameBuffer() override { ++clears; }
    void readFrameBuffer(int x, int y, int w, int h, unsigned char* out) override
    {
        reads.push_back({x, y, w, h});
        // Fills four bytes for each of the w * h pixels, so the caller's buffer must have room for
        // w * h * 4.
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 4; ++k)
                out[i * 4 + k] = pixel[static_cast<std::size_t>(k)];
    }
    void drawBitmap(Matrix const&, BitmapInfo*, Rect const& rect, Rect const& uv, Color color) override
    {
        rects.push_back(rect);
        uvs.push_back(uv);
        colors.push_back(color);
    }
    // Nothing is culled, so a missing frame or draw in a test is the engine's own decision.
    bool isVisible(Rect const&) override { return true; }
};

class FilterCacheTest : public vectatest::MovieFixture {
protected:
    void SetUp() override
    {
        MovieFixture::SetUp();
        setRenderHandler(&handler);
    }
    void TearDown() override
    {
        // The engine keeps pointers to characters, so it is closed before the root that owns them.
        // The handler is a member of this fixture and is unregistered last, when nothing is left
        // to draw through it.
        closeFilterEngine();
        root = nullptr;
        movie = nullptr;
        setRenderHandler(nullptr);
        MovieFixture::TearDown();
    }

    // A square of `side` twips at depth 1 with a blur, and a plain one at depth 2; with a
    // second side, a blurred square of that side at depth 3.
    void loadSquares(int side, int secondSide = 0)
    {
        sw::ShapeBuilder shape(32);
        int fill = shape.addFill(sw::solidFill({255, 0, 0, 255}));
        shape.setStyles(fill, -1, -1);
        shape.rectangle(0, 0, side, side);
        sw::ShapeBuilder second(32);
        int secondFill = second.addFill(sw::solidFill({0, 0, 255, 255}));
        second.setStyles(secondFill, -1, -1);
        second.rectangle(0, 0, secondSide, secondSide);
        sw::PlaceObject2 big;
        // Tag 70 is PlaceObject3, the form of the placement tag that can carry a filter list.
        big.code = 70;
        big.characterId = 2;
        big.depth = 3;
        big.filterList = sw::filterList({sw::BlurFilter{4, 4, 1}}, {});
        sw::PlaceObject2 blurred;
        blurred.code = 70;
        blurred.characterId = 1;
        blurred.depth = 1;
        blurred.filterList = sw::filterList({sw::BlurFilter{4, 4, 1}}, {});
        sw::PlaceObject2 plain;
        plain.characterId = 1;
        plain.depth = 2;
        sw::Bytes tags = sw::concat({shape.tag(1, {0, side, 0, side}), sw::placeObject2(blurred), sw::placeObject2(plain)});
        // The second shape is built in any case but put into the movie only when it has a size.
        if (secondSide > 0)
            tags = sw::concat({tags, second.tag(2, {0, secondSide, 0, secondSide}), sw::placeObject2(big)});
        movie = load(swf(sw::concat({tags, sw::showFrame(), sw::endTag()})));
        ASSERT_TRUE(movie);
        root = Root::create(player.get_ptr(), movie.get_ptr());
        ASSERT_TRUE(root);
        root->setDisplayViewport(0, 0, 480, 320);
    }
    // The list is in depth order: 0 is the blurred square, 1 the plain one and 2 the second
    // blurred one, if it was loaded.
    Character* child(int index)
    {
        return static_cast<SpriteInstance*>(root->getRootMovie())->getDisplayList().get(index);
    }

    ReadBackHandler handler;
    smart_ptr<MovieDefImpl> movie;
    smart_ptr<Root> root;
};

TEST(FilterCacheTable, TheSquareRootTable)
{
    // The entries checked here are the square root of i * 255 with the fraction dropped: 1 gives
    // 15.97 and so 15, 2 gives 22.58 and so 22. The ends stay fixed at 0 and 255.
    EXPECT_EQ(sqrt_table[0], 0);
    EXPECT_EQ(sqrt_table[1], 15);
    EXPECT_EQ(sqrt_table[2], 22);
    EXPECT_EQ(sqrt_table[3], 27);
    EXPECT_EQ(sqrt_table[254], 254);
    EXPECT_EQ(sqrt_table[255], 255);
}

TEST_F(FilterCacheTest, ReadBackTurnsChannelsAndUndoesPremultiplication)
{
    struct Case {
        std::array<std::uint8_t, 4> in, out;
    };
    createFilterEngine();
    // The first and third channels change places, and the alpha goes through a square-root curve.
    // The colours are then divided by the new alpha. In the second case alpha 128 becomes 181, so
    // 50 gives 50 * 255 / 181 = 70 and 100 gives 141, while 200 would give 282 and is held at 255.
    // Alpha 0 leaves the colours undivided.
    for (Case c : {Case{{10, 20, 30, 64}, {60, 40, 20, 128}}, Case{{200, 100, 50, 128}, {70, 141, 255, 181}},
                   Case{{1, 2, 3, 255}, {3, 2, 1, 255}}, Case{{1, 2, 3, 0}, {3, 2, 1, 0}}}) {
        handler.pixel = c.in;
        FilterEngine::s_instance->readFrameBuffer(0, 0, 2, 1);
        // Two pixels of four bytes; k % 4 below checks both against the same expected colour.
        ASSERT_EQ(FilterEngine::s_instance->framePixels.size(), 8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(FilterEngine::s_instance->framePixels[k], c.out[static_cast<std::size_t>(k % 4)])
                << int(c.in[0]) << " byte " << k;
    }
}

TEST_F(FilterCacheTest, AFilteredCharacterIsRenderedOnceThenDrawnFromTheCache)
{
    // 400 twips are 20 pixels, which is the region size expected below.
    loadSquares(400);
    createFilterEngine();
    FilterEngine* engine = FilterEngine::s_instance;
    createFilterEngine();
    EXPECT_EQ(FilterEngine::s_instance, engine) << "a second create changes nothing";

    engine->run(root.get_ptr());
    ASSERT_EQ(engine->characters.size(), 1) << "only the blurred square carries filters";
    Character* blurred = engine->characters[0];
    EXPECT_EQ(blurred, child(0));
    ASSERT_EQ(handler.frames.size(), 1u);
    Frame const& f = handler.frames[0];
    EXPECT_EQ(f.w, 20);
    EXPECT_EQ(f.h, 20);
    EXPECT_FLOAT_EQ(f.x0, 0);
    EXPECT_FLOAT_EQ(f.x1, 400);
    EXPECT_FLOAT_EQ(f.y0, 400) << "the frame's y range is given inverted";
    EXPECT_FLOAT_EQ(f.y1, 0);
    EXPECT_EQ(handler.clears, 1);
    ASSERT_EQ(handler.reads.size(), 1u);
    // The region is counted from the top and the read from the bottom. A region at y = 0 in the
    // 320 high viewport is therefore read from 320 - 20 - 0 = 300.
    EXPECT_EQ(handler.reads[0][1], 320 - 20 - f.y) << "read from the bottom of the viewport";

    // The read-back image sits in the cache texture at the region.
    std::uint8_t* pixels = engine->bitmap->lock();
    ASSERT_NE(pixels, nullptr);
    // Rows are as long as the texture, not the region, so a step down adds the full texture width
    // times four bytes.
    int pitch = engine->bitmap->getInternalWidth() * 4;
    std::uint8_t const* first = pixels + f.y * pitch + f.x * 4;
    std::uint8_t const* last = pixels + (f.y + 19) * pitch + (f.x + 19) * 4;
    // The first and last pixel of the 20 x 20 region, 19 rows and columns apart. Both hold the
    // handler's default pixel after the conversion tested above.
    for (std::uint8_t const* p : {first, last}) {
        EXPECT_EQ(p[0], 60);
        EXPECT_EQ(p[1], 40);
        EXPECT_EQ(p[2], 20);
        EXPECT_EQ(p[3], 128);
    }
    EXPECT_EQ(pixels[(f.y + 20) * pitch + f.x * 4 + 3], 0) << "nothing written below the region";
    engine->bitmap->unlock();

    engine->run(root.get_ptr());
    EXPECT_EQ(handler.frames.size(), 1u) << "an entry is rendered once";

    EXPECT_TRUE(engine->displayCached(blurred));
    ASSERT_EQ(handler.uvs.size(), 1u);
    EXPECT_FLOAT_EQ(handler.rects[0].x_max, 400);
    // The cache texture is 256 pixels wide and high, so a region's texture coordinates are its
    // pixel edges divided by 256.
    EXPECT_FLOAT_EQ(handler.uvs[0].x_min, f.x / 256.0f);
    EXPECT_FLOAT_EQ(handler.uvs[0].x_max, (f.x + 20) / 256.0f);
    EXPECT_FLOAT_EQ(handler.uvs[0].y_max, (f.y + 20) / 256.0f);
    EXPECT_EQ(handler.colors[0].a, 255);
    EXPECT_FALSE(engine->displayCached(child(1))) << "the plain square is not cached";

    // Without this check, rendering a character into its region would draw the image being made
    // instead of the character.
    engine->current = blurred;
    EXPECT_FALSE(engine->displayCached(blurred)) << "a character being rendered into the cache draws itself";
    engine->current = nullptr;

    // Its place is restored after it was drawn alone.
    EXPECT_EQ(blurred->getParent(), root->getRootMovie());
}

TEST_F(FilterCacheTest, HiddenOrTransparentCharactersAreNotCollected)
{
    loadSquares(400);
    createFilterEngine();
    FilterEngine* engine = FilterEngine::s_instance;
    struct Case {
        char const* what;
        bool hideParent, hide, transparent;
    };
    for (Case c : {Case{"invisible", false, true, false}, Case{"under an invisible clip", true, false, false},
                   Case{"alpha multiplier 0", false, false, true}}) {
        Character* clip = root->getRootMovie();
        Character* blurred = child(0);
        clip->setVisible(!c.hideParent);
        blurred->setVisible(!c.hide);
        CxForm cx;
        if (c.transparent)
            cx.m[3][0] = 0;
        blurred->setCxForm(cx);
        // Values worked out from the clip and its parents are marked out of date, so the pass sees
        // the changes made above.
        blurred->markWorldStale();
        engine->run(root.get_ptr());
        EXPECT_EQ(engine->characters.size(), 0) << c.what;
        // The settings are put back so that the next case has a single reason to be skipped.
        clip->setVisible(true);
        blurred->setVisible(true);
        blurred->setCxForm(CxForm::identity);
    }
    EXPECT_TRUE(handler.frames.empty());
}

TEST_F(FilterCacheTest, ACharacterTooBigForTheCacheIsLoggedAndDrawnNormally)
{
    // 300 pixels a side cannot fit in the 256 pixel texture, even when it is empty.
    loadSquares(20 * 300);
    createFilterEngine();
    FilterEngine* engine = FilterEngine::s_instance;
    engine->run(root.get_ptr());
    EXPECT_TRUE(handler.frames.empty());
    EXPECT_EQ(host.errorCount(), 1);
    EXPECT_FALSE(engine->displayCached(child(0)));
    // A failed placement leaves no entry behind, so the same character is tried and logged once
    // more.
    engine->run(root.get_ptr());
    EXPECT_EQ(host.errorCount(), 2) << "tried again in the next pass";
}

TEST_F(FilterCacheTest, AfterTheCacheIsEmptiedEveryImageIsRenderedAgain)
{
    loadSquares(400, 20 * 300);
    createFilterEngine();
    FilterEngine* engine = FilterEngine::s_instance;
    engine->run(root.get_ptr());
    ASSERT_EQ(engine->characters.size(), 2);
    EXPECT_EQ(handler.frames.size(), 1u) << "the small square; the big one has no room";
    // The big one is placed again and fails again: the cache is emptied, so the small one's
    // image is gone and it must be rendered into its new region.
    engine->run(root.get_ptr());
    // The first pass rendered the small square, and the second had to render it again. Without
    // that, its entry would point at a region whose image had been wiped.
    EXPECT_EQ(handler.frames.size(), 2u);
    EXPECT_TRUE(engine->displayCached(child(0)));
    EXPECT_FALSE(engine->displayCached(child(2)));
    EXPECT_EQ(host.errorCount(), 2);
}

TEST_F(FilterCacheTest, ACharacterThatDiesWhileCachedIsDropped)
{
    loadSquares(400);
    createFilterEngine();
    FilterEngine* engine = FilterEngine::s_instance;
    engine->run(root.get_ptr());
    ASSERT_EQ(engine->infos.size(), 1);
    // Clearing the list destroys the square while the engine still has an entry for it. The next
    // pass must drop that entry and must not render it.
    static_cast<SpriteInstance*>(root->getRootMovie())->getDisplayList().clear();
    engine->run(root.get_ptr());
    EXPECT_EQ(engine->infos.size(), 0);
    EXPECT_EQ(handler.frames.size(), 1u);
}

} // namespace
