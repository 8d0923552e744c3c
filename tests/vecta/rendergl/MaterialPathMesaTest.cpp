// The render handler over the engine's materials: with the program's effect file it draws every
// batch through a material of the effect ("_1_-_Default-fx"), one per blend mode, and a frame
// comes out as the handler's own programs draw it, shapes placed off the screen's centre (rows
// are not turned over in effect targets), masks, blend modes, filters and lines included.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FlashMesaFixture.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "vecta/render/BlendTechniques.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

class MaterialPathMesa : public FlashMesaFixture {
protected:
    // Shapes away from the screen's centre line, so that rows turned over would show: a mask over
    // two clips, a multiply, a screen and an overlay clip, a blurred clip, a colour-matrix clip
    // and a line.
    sw::Bytes movie() const
    {
        sw::PlaceObject2 mask = place(1, 1);
        mask.clipDepth = 3;
        sw::PlaceObject2 multiply = place(20, 4);
        multiply.code = 70;
        multiply.blendMode = 3;
        sw::PlaceObject2 screen = place(21, 5);
        screen.code = 70;
        screen.blendMode = 4;
        sw::PlaceObject2 blurred = place(22, 6);
        blurred.code = 70;
        blurred.filterList = sw::filterList({sw::BlurFilter{8, 8, 1}}, {});
        sw::ColorMatrixFilter swap;
        swap.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        sw::PlaceObject2 matrix = place(23, 7);
        matrix.code = 70;
        matrix.filterList = sw::filterList({}, {swap});
        auto body = [](int id) {
            return sw::concat({sw::placeObject2(place(id, 1)), sw::showFrame(), sw::endTag()});
        };
        sw::PlaceObject2 overlay = place(24, 10);
        overlay.code = 70;
        overlay.blendMode = 13;
        sw::ShapeBuilder line(32);
        int const style = line.addLine(sw::LineStyle{60, {255, 255, 0, 255}});
        line.setStyles(-1, -1, style);
        line.moveTo(20 * 20, 560 * 20);
        line.lineTo(300 * 20, 520 * 20);
        return sw::concat({
            rectShape(1, 40, 40, 240, 140, {255, 255, 255, 255}),
            rectShape(2, 0, 0, 1024, 600, {0, 0, 120, 255}),
            rectShape(3, 100, 20, 300, 100, {255, 0, 0, 255}),
            rectShape(4, 200, 40, 500, 160, {200, 100, 50, 255}),
            rectShape(5, 400, 120, 600, 200, {40, 160, 90, 255}),
            rectShape(6, 620, 30, 760, 90, {255, 255, 255, 255}),
            rectShape(7, 800, 40, 980, 110, {255, 0, 64, 255}),
            line.tag(8, {0, 1024 * 20, 0, 600 * 20}),
            rectShape(9, 600, 300, 900, 450, {64, 64, 64, 255}),
            rectShape(10, 700, 350, 1000, 420, {200, 100, 50, 255}),
            sw::defineSprite(20, 1, body(4)),
            sw::defineSprite(21, 1, body(5)),
            sw::defineSprite(22, 1, body(6)),
            sw::defineSprite(23, 1, body(7)),
            sw::defineSprite(24, 1, body(10)),
            sw::placeObject2(mask),
            sw::placeObject2(place(2, 2)),
            sw::placeObject2(place(3, 3)),
            sw::placeObject2(multiply),
            sw::placeObject2(screen),
            sw::placeObject2(blurred),
            sw::placeObject2(matrix),
            sw::placeObject2(place(8, 8)),
            sw::placeObject2(place(9, 9)),
            sw::placeObject2(overlay),
            sw::showFrame(),
        });
    }
};

TEST_F(MaterialPathMesa, TheEffectsMaterialsDrawTheFrameAsTheHandlersOwnProgramsDo)
{
    vecta::BufferedRenderer& renderer = handler->getRenderer();
    ASSERT_TRUE(renderer.hasEffect());
    renderer.resetStats();
    draw(movie());
    std::vector<std::uint8_t> const throughMaterials = pixels;
    // Every batch of the frame went through a material, each as one draw of the driver.
    EXPECT_GT(renderer.getMaterialDraws(), 8);
    EXPECT_EQ(renderer.getMaterialDraws(), renderer.getStats().drawCalls);

    // Where each part lies, read on the frame the materials drew.
    struct Spot {
        int x, y;
        Rgb want;
        int tolerance;
        char const* what;
    };
    std::vector<Spot> const spots = {
        {60, 60, {0, 0, 120}, 1, "under the mask"},
        {150, 60, {255, 0, 0}, 1, "above it, under the mask"},
        {150, 150, {0, 0, 0}, 1, "outside the mask"},
        {20, 20, {0, 0, 0}, 1, "outside the mask, top left"},
        {220, 80, {200, 0, 0}, 3, "multiply over the masked red"},
        {220, 120, {0, 0, 24}, 3, "multiply over the masked blue"},
        {400, 100, {0, 0, 0}, 1, "multiply over black"},
        {550, 180, {40, 160, 90}, 3, "screen over black"},
        {690, 60, {255, 255, 255}, 3, "the blurred clip's middle"},
        {690, 140, {0, 0, 0}, 2, "below the blurred clip"},
        {690, 22, {0, 0, 0}, 2, "above the blurred clip, off its halo"},
        {890, 75, {64, 0, 255}, 3, "red and blue swapped"},
        {890, 150, {0, 0, 0}, 1, "below the swapped clip"},
        {160, 540, {255, 255, 0}, 1, "on the line"},
        {800, 400, {100, 50, 25}, 3, "overlay over grey"},
        {950, 400, {0, 0, 0}, 1, "overlay over black"},
        {650, 330, {64, 64, 64}, 1, "the grey beside the overlay"},
    };
    for (Spot const& s : spots)
        EXPECT_TRUE(near(at(s.x, s.y), s.want, s.tolerance))
            << s.what << " at " << s.x << "," << s.y << ": " << at(s.x, s.y)[0] << " " << at(s.x, s.y)[1] << " "
            << at(s.x, s.y)[2];

    // The same frame through the handler's own programs.
    renderer.useEffect(nullptr, boost::intrusive_ptr<lumora::video::CMaterialRenderer>());
    ASSERT_FALSE(renderer.hasEffect());
    int const before = renderer.getMaterialDraws();
    render();
    EXPECT_EQ(renderer.getMaterialDraws(), before);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            std::size_t const i = (static_cast<std::size_t>(kScreenH - 1 - y) * kScreenW + static_cast<std::size_t>(x)) * 4;
            bool same = true;
            for (std::size_t c = 0; c < 3; ++c)
                same = same && std::abs(int{pixels[i + c]} - int{throughMaterials[i + c]}) <= 2;
            if (!same && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
}

TEST_F(MaterialPathMesa, EachBlendModeWithATechniqueHasAMaterialOfItsOwn)
{
    vecta::BufferedRenderer& renderer = handler->getRenderer();
    ASSERT_TRUE(renderer.hasEffect());
    std::vector<lumora::video::CMaterial*> seen;
    for (int mode = 0; mode < vecta::blend::kBlendModeCount; ++mode) {
        int const t = vecta::blend::kTechniqueOfBlendMode[mode];
        lumora::video::CMaterial* m = renderer.getMaterial(mode);
        if (t < 0) {
            EXPECT_EQ(m, nullptr) << "mode " << mode << " draws with mode 0's material";
            continue;
        }
        ASSERT_NE(m, nullptr) << "mode " << mode;
        EXPECT_STREQ(m->getMaterialRenderer()->getName(), vecta::blend::kEffectName);
        EXPECT_EQ(m->getTechnique(), m->getMaterialRenderer()->getTechniqueID(vecta::blend::kTechniques[t].name))
            << "mode " << mode;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), m), seen.end()) << "mode " << mode << " shares a material";
        seen.push_back(m);
    }
    EXPECT_EQ(seen.size(), 12u);

    // A technique the effect lacks keeps the material on its default technique.
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> effect = renderer.getMaterial(0)->getMaterialRenderer();
    renderer.createBlendModeMaterial(effect, 3, "no such technique");
    ASSERT_NE(renderer.getMaterial(3), nullptr);
    EXPECT_EQ(renderer.getMaterial(3)->getTechnique(), 0);
}

// Only the overlay's material reads what lies below: the screen is copied for it alone, not for
// each batch of the frame (every material of the effect has the backdrop parameter).
TEST_F(MaterialPathMesa, OnlyTheOverlayCopiesTheScreenUnderIt)
{
    char name[48];
    std::snprintf(name, sizeof name, "vecta_backdrop_0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&handler->getRenderer())));
    lumora::video::CTextureManager* textures = driver->getTextureManager();
    ASSERT_NE(textures, nullptr);
    sw::PlaceObject2 multiply = place(20, 2);
    multiply.code = 70;
    multiply.blendMode = 3;
    auto body = [](int id) { return sw::concat({sw::placeObject2(place(id, 1)), sw::showFrame(), sw::endTag()}); };
    int const before = handler->getRenderer().getMaterialDraws();
    draw(sw::concat({rectShape(1, 40, 40, 240, 140, {255, 0, 0, 255}), rectShape(2, 100, 100, 300, 200, {0, 255, 0, 255}),
                     sw::defineSprite(20, 1, body(2)), sw::placeObject2(place(1, 1)), sw::placeObject2(multiply),
                     sw::showFrame()}));
    EXPECT_GE(handler->getRenderer().getMaterialDraws() - before, 2) << "two batches through materials";
    EXPECT_TRUE(near(at(60, 60), {255, 0, 0}, 2));
    EXPECT_EQ(textures->getTextureId(name), lumora::video::CTextureManager::InvalidId) << "no batch copied the screen";

    draw(movie());
    EXPECT_NE(textures->getTextureId(name), lumora::video::CTextureManager::InvalidId) << "the overlay did";
    EXPECT_TRUE(near(at(800, 400), {100, 50, 25}, 3)) << "overlay over grey";
}

} // namespace
