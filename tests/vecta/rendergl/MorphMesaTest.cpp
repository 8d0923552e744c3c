// Morph shapes drawn at several ratios through Mesa: the square and its colour are the blend of
// the start and end shapes, and one mesh serves every display at one ratio.
#include "FlashMesaFixture.h"
#include "vecta/render/Morph2CharacterDef.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

class MorphMesa : public FlashMesaFixture {};

TEST_F(MorphMesa, SquareGrowsAndChangesColourWithTheRatio)
{
    sw::ShapeBuilder start;
    start.setStyles(1, -1, -1);
    start.rectangle(2000, 2000, 4000, 4000);
    sw::ShapeBuilder end;
    end.rectangle(2000, 2000, 8000, 8000);
    sw::Bytes morph = sw::defineMorphShape(46, 1, {2000, 4000, 2000, 4000}, {2000, 8000, 2000, 8000},
                                           {{sw::solidFill({255, 0, 0, 255}), sw::solidFill({0, 0, 255, 255})}}, {},
                                           start, end);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        sw::PlaceObject2 p = place(1, 1);
        p.ratio = static_cast<int>(t * 65535);
        draw(sw::concat({morph, sw::placeObject2(p), sw::showFrame()}));
        float const edge = 200 + 200 * t;
        Rgb const colour{static_cast<int>(255 * (1 - t) + 0.5f), 0, static_cast<int>(255 * t + 0.5f)};
        auto expected = [&](float x, float y) -> Rgb {
            return x > 100 && x < edge && y > 100 && y < edge ? colour : Rgb{0, 0, 0};
        };
        int fx = -1, fy = -1;
        EXPECT_EQ(mismatches(expected, 2, 1, 0, 0, 500, 500, &fx, &fy), 0) << "ratio " << t << " at " << fx << "," << fy;
        auto* def = static_cast<vecta::Morph2CharacterDef*>(movie->getCharacterDef(1));
        vecta::MeshSet const* mesh = def->mesh;
        ASSERT_NE(mesh, nullptr);
        root->display();
        EXPECT_EQ(def->mesh, mesh) << "the same ratio draws the same mesh";
    }
}

} // namespace
