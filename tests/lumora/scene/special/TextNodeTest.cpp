// Text nodes: the text is drawn centred on the pixel its node projects to, through the font and
// the collision manager it was given, and nothing without either; the node registers as a
// transparent entry, has an empty box and is never copied.
#include "DrawnNodeTestSupport.h"

#include "lumora/scene/node/CDefaultSceneNodeFactory.h"
#include "lumora/scene/special/CTextSceneNode.h"

#include <gtest/gtest.h>

using namespace drawntest;

namespace {

// Replaces the font and the collision manager with recorders, so a text node's render can be
// checked without glyphs or a real projection. The node asks the projection for a pixel, then
// passes its text, colour and a rectangle at that pixel to the font, and both doubles store their
// arguments. The tests call render directly, so the number of recorded calls equals the number of
// successful draws. Font and collision manager can be given to the constructor or set later, and
// drawing starts only once both are there.
struct FontCall {
    std::wstring Text;
    core::rect<int> Position;
    video::SColor Color;
    bool HCenter, VCenter;
    const core::rect<int>* Clip;
};

class RecordingFont : public gui::IGUIFont {
public:
    void draw(const wchar_t* text, const core::rect<int>& position, video::SColor color, bool hcenter, bool vcenter,
              const core::rect<int>* clip) override
    {
        // The text is copied into a wstring, so a record stays valid after the node's text
        // changes. Clip is kept as a bare pointer and is only good for a null check.
        Calls.push_back({text, position, color, hcenter, vcenter, clip});
    }
    std::vector<FontCall> Calls;
};

// Projects (x, y, z) to pixel (10 x + 1, 10 y + 2) and notes the camera it was given.
class FakeProjection : public ISceneCollisionManager {
public:
    core::vector2d<int> getScreenCoordinatesFrom3DPosition(const core::vector3df& p,
                                                           const boost::intrusive_ptr<ICameraSceneNode>& camera) override
    {
        // Only the address is kept, for comparing identity; the record does not keep the camera
        // alive.
        Cameras.push_back(camera.get());
        return core::vector2d<int>(static_cast<int>(10 * p.X) + 1, static_cast<int>(10 * p.Y) + 2);
    }
    std::vector<const ICameraSceneNode*> Cameras;
};

class Text : public ::testing::Test, public SceneFixture {
protected:
    boost::intrusive_ptr<RecordingFont> Font{new RecordingFont};
    boost::intrusive_ptr<FakeProjection> Projection{new FakeProjection};
};

TEST_F(Text, DrawnCentredOnTheProjectedPixel)
{
    boost::intrusive_ptr<CCameraSceneNode> cam = camera({0, 0, -10}, {0, 0, 0});
    // The parent's offset of (2, 0, 0) makes the child's relative and absolute positions differ,
    // so a node that projected its relative position (1, 3, 5) would land on x = 11 and fail.
    boost::intrusive_ptr<CTextSceneNode> parent(
        new CTextSceneNode(1, Font, Projection.get(), {2, 0, 0}, L"parent", video::SColor(0)));
    boost::intrusive_ptr<CTextSceneNode> t(
        new CTextSceneNode(3, Font, Projection.get(), {1, 3, 5}, L"hello", video::SColor(255, 9, 8, 7)));
    Manager->getRootSceneNode()->addChild(parent);
    parent->addChild(t);
    // No frame is run here, so the absolute position has to be brought up to date by hand before
    // render reads it.
    t->updateAbsolutePosition(true);
    t->render(nullptr);
    ASSERT_EQ(Font->Calls.size(), 1u);
    const FontCall& c = Font->Calls[0];
    EXPECT_EQ(c.Text, L"hello");
    // The absolute position (3, 3, 5) lands on (31, 32).
    EXPECT_EQ(c.Position, core::rect<int>(31, 32, 32, 33));
    EXPECT_EQ(c.Color, video::SColor(255, 9, 8, 7));
    EXPECT_TRUE(c.HCenter);
    EXPECT_TRUE(c.VCenter);
    EXPECT_EQ(c.Clip, nullptr);
    // Exactly one projection was made, and with the scene's camera.
    EXPECT_EQ(Projection->Cameras, (std::vector<const ICameraSceneNode*>{cam.get()}));

    // Text and colour changes show at the next draw; an empty text is drawn empty.
    t->setText(L"");
    t->setTextColor(video::SColor(1, 2, 3, 4));
    t->render(nullptr);
    ASSERT_EQ(Font->Calls.size(), 2u);
    EXPECT_EQ(Font->Calls[1].Text, L"");
    EXPECT_EQ(Font->Calls[1].Color, video::SColor(1, 2, 3, 4));
    // A null text is accepted and stored as the empty string.
    t->setText(nullptr);
    EXPECT_EQ(t->getText(), L"");
}

TEST_F(Text, NothingWithoutFontOrProjection)
{
    boost::intrusive_ptr<CTextSceneNode> noFont(new CTextSceneNode(-1, nullptr, Projection.get(), {}, L"a", video::SColor(0)));
    boost::intrusive_ptr<CTextSceneNode> noProjection(new CTextSceneNode(-1, Font, nullptr, {}, L"b", video::SColor(0)));
    Manager->getRootSceneNode()->addChild(noFont);
    Manager->getRootSceneNode()->addChild(noProjection);
    noFont->render(nullptr);
    noProjection->render(nullptr);
    EXPECT_TRUE(Font->Calls.empty());
    // The node without a font does not even ask for a projection.
    EXPECT_TRUE(Projection->Cameras.empty());
    // The missing part can be supplied later; the next render then draws with no other step.
    noFont->setFont(Font);
    noFont->render(nullptr);
    EXPECT_EQ(Font->Calls.size(), 1u);
}

TEST_F(Text, RegistersTransparentWithAnEmptyBoxAndIsNotCopied)
{
    boost::intrusive_ptr<CTextSceneNode> t(new CTextSceneNode(-1, Font, Projection.get(), {}, L"x", video::SColor(0)));
    Manager->getRootSceneNode()->addChild(t);
    EXPECT_TRUE(t->onRegisterSceneNode(nullptr));
    ASSERT_EQ(Manager->Filings.size(), 1u);
    EXPECT_EQ(Manager->Filings[0].Pass, ESNRP_TRANSPARENT);
    // No material or render data is filed, since the font does the drawing.
    EXPECT_EQ(Manager->Filings[0].Material, nullptr);
    EXPECT_EQ(Manager->Filings[0].RenderData, nullptr);
    EXPECT_EQ(Manager->Filings[0].Layer, ESNRP_NODE_LAYER);
    const core::aabbox3df& box = t->getBoundingBox();
    // Empty means inverted: the minimum lies above the maximum, so even a box reaching 1e30 each
    // way does not intersect it.
    EXPECT_GT(box.MinEdge.X, box.MaxEdge.X);
    EXPECT_FALSE(box.intersectsWithBox(core::aabbox3df(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f)));
    EXPECT_FALSE(t->clone());
    EXPECT_EQ(std::uint32_t(t->getType()), 0x74786574u);
}

TEST_F(Text, FactoryNodeSaysExampleAndDrawsNothingUntilItHasAFont)
{
    boost::intrusive_ptr<ISceneNode> node = Manager->addSceneNode("text");
    ASSERT_TRUE(node);
    // The cast is unchecked and relies on the factory making a CTextSceneNode for the name "text".
    auto& t = static_cast<CTextSceneNode&>(*node);
    EXPECT_EQ(t.getText(), L"example");
    EXPECT_EQ(t.getTextColor(), video::SColor(100, 255, 255, 255));
    EXPECT_FALSE(t.getFont());
    EXPECT_EQ(t.getID(), -1);
    // Three renders follow, with neither part, with the font only, and with both; just the last
    // one may reach the font.
    t.render(nullptr);
    t.setFont(Font);
    t.render(nullptr);
    EXPECT_TRUE(Font->Calls.empty()) << "still no collision manager";
    t.setCollisionManager(Projection.get());
    t.render(nullptr);
    EXPECT_EQ(Font->Calls.size(), 1u);
}

} // namespace
