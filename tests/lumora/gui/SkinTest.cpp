/*
 * Checks the skin's default tables, its handling of indices out of range, the shapes it draws and
 * its saved attributes. Shape tests use a subclass that overrides the two fill functions and
 * stores rectangles and colours, so the geometry can be compared without reading pixels. The order
 * of the stored fills matters: in the panes tested here the face is the fourth and last. Tests of
 * tables and attributes use the plain skin, in places without a driver.
 */
#include "GUITestSupport.h"

#include "lumora/gui/skin/CGUISkin.h"
#include "lumora/io/CAttributes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::gui;
using video::SColor;

namespace {

// A solid fill stores its one colour four times, so tests can read colors[0] for both kinds and
// tell them apart by the gradient flag.
struct Fill {
    core::rect<int> r;
    SColor colors[4];
    bool gradient;
};

// Records the rectangles the skin draws instead of drawing them.
class RecordingSkin : public CGUISkin {
public:
    using CGUISkin::CGUISkin;
    std::vector<Fill> Fills;

protected:
    // The base version is not called, so nothing reaches the driver, and the clip rectangle is not
    // recorded.
    void fillRect(const core::rect<int>& r, SColor c, const core::rect<int>*) override
    {
        Fills.push_back({r, {c, c, c, c}, false});
    }
    void gradientRect(const core::rect<int>& r, SColor a, SColor b, SColor c, SColor d,
                      const core::rect<int>*) override
    {
        Fills.push_back({r, {a, b, c, d}, true});
    }
};

boost::intrusive_ptr<video::IVideoDriver> driver()
{
    return new guitest::ScreenDriver(core::dimension2d<int>(64, 64));
}

} // namespace

TEST(GUISkin, default_tables_by_style)
{
    auto d = driver();
    CGUISkin classic(EGST_WINDOWS_CLASSIC, d.get());
    CGUISkin burning(EGST_BURNING_SKIN, d.get());
    EXPECT_EQ(classic.getColor(EGDC_3D_FACE), SColor(101, 210, 210, 210));
    EXPECT_EQ(classic.getColor(EGDC_TOOLTIP_BACKGROUND), SColor(200, 255, 255, 225));
    EXPECT_EQ(burning.getColor(EGDC_3D_FACE), SColor(192, 203, 210, 217));
    EXPECT_EQ(burning.getColor(EGDC_ICON_HIGH_LIGHT), SColor(208, 96, 96, 96));
    EXPECT_EQ(classic.getSize(EGDS_MENU_HEIGHT), 30);
    EXPECT_EQ(burning.getSize(EGDS_MENU_HEIGHT), 48);
    EXPECT_EQ(burning.getSize(EGDS_TEXT_DISTANCE_Y), 2);
    EXPECT_EQ(classic.getIcon(EGDI_MENU_MORE), 232u);
    EXPECT_EQ(classic.getIcon(EGDI_DIRECTORY), 246u);
    EXPECT_STREQ(classic.getDefaultText(EGDT_WINDOW_RESTORE), L"Restore");
}

TEST(GUISkin, out_of_range_indices)
{
    CGUISkin skin(EGST_WINDOWS_METALLIC, nullptr);
    // The indices 21, 10 and 23 are the first ones past the tables of colours, sizes and icons.
    // Reading there gives zero values, but a text falls back to "OK", so callers still get a
    // string.
    EXPECT_EQ(skin.getColor(static_cast<E_GUI_DEFAULT_COLOR>(21)), SColor(0));
    EXPECT_EQ(skin.getSize(static_cast<E_GUI_DEFAULT_SIZE>(10)), 0);
    EXPECT_STREQ(skin.getDefaultText(static_cast<E_GUI_DEFAULT_TEXT>(9)), L"OK");
    EXPECT_EQ(skin.getIcon(static_cast<E_GUI_DEFAULT_ICON>(23)), 0u);
    // There is no result to compare for these setters; the test shows that writing outside the
    // tables, even at -1, does no harm to the checks that follow.
    skin.setColor(static_cast<E_GUI_DEFAULT_COLOR>(30), SColor(1));
    skin.setSize(static_cast<E_GUI_DEFAULT_SIZE>(-1), 3);
    EXPECT_FALSE(skin.getFont(EGDF_TOOLTIP)) << "neither the tool tip font nor the default font";
}

TEST(GUISkin, fonts_fall_back_to_the_default_font)
{
    guitest::GUIWorld w;
    CGUISkin skin(EGST_WINDOWS_METALLIC, w.Driver.get());
    skin.setFont(w.Env->getBuiltInFont());
    EXPECT_EQ(skin.getFont(EGDF_TOOLTIP), w.Env->getBuiltInFont());
    // Index 9 names no font slot, and it takes the same fallback as an empty slot does.
    EXPECT_EQ(skin.getFont(static_cast<E_GUI_DEFAULT_FONT>(9)), w.Env->getBuiltInFont());
}

TEST(GUISkin, type_above_the_named_styles_takes_burning_tables_without_burning_shapes)
{
    auto d = driver();
    // Type 5 is kept as given. The colour tables are chosen as for the burning style, but the
    // drawing code does not treat it as that style, so the face is a solid fill.
    RecordingSkin skin(static_cast<E_GUI_SKIN_TYPE>(5), d.get());
    EXPECT_EQ(skin.getType(), 5);
    EXPECT_EQ(skin.getColor(EGDC_3D_FACE), SColor(192, 203, 210, 217));
    skin.draw3DButtonPaneStandard(nullptr, {0, 0, 20, 10});
    ASSERT_EQ(skin.Fills.size(), 4u);
    EXPECT_FALSE(skin.Fills[3].gradient);
}

TEST(GUISkin, pressed_classic_pane_is_inset_two_at_the_top_left_and_one_at_the_bottom_right)
{
    auto d = driver();
    RecordingSkin skin(EGST_WINDOWS_CLASSIC, d.get());
    skin.draw3DButtonPanePressed(nullptr, {10, 10, 50, 30});
    ASSERT_EQ(skin.Fills.size(), 4u);
    // The face goes from 10 + 2 = 12 at the left and top to 50 - 1 = 49 and 30 - 1 = 29 at the
    // right and bottom.
    EXPECT_EQ(skin.Fills[3].r, core::rect<int>(12, 12, 49, 29));
    EXPECT_EQ(skin.Fills[3].colors[0], skin.getColor(EGDC_3D_FACE));
}

TEST(GUISkin, metallic_standard_pane_shades_towards_the_pressed_face)
{
    auto d = driver();
    RecordingSkin skin(EGST_WINDOWS_METALLIC, d.get());
    skin.draw3DButtonPaneStandard(nullptr, {0, 0, 40, 20});
    ASSERT_EQ(skin.Fills.size(), 4u);
    const Fill& face = skin.Fills[3];
    EXPECT_TRUE(face.gradient);
    const SColor pressed = CGUISkin::mix(skin.getColor(EGDC_3D_FACE), skin.getColor(EGDC_3D_DARK_SHADOW), 0.6f);
    EXPECT_EQ(face.colors[2], pressed);
    // The fixed number ties down mix itself, as the comparison above uses mix on the expected side
    // and would also pass if its weights were swapped.
    EXPECT_EQ(pressed, SColor(101, 114, 114, 114));
}

TEST(GUISkin, sunken_pane_fills_its_inner_rectangle_even_without_background)
{
    auto d = driver();
    RecordingSkin skin(EGST_WINDOWS_CLASSIC, d.get());
    skin.draw3DSunkenPane(nullptr, SColor(255, 1, 2, 3), false, false, {0, 0, 30, 30});
    ASSERT_EQ(skin.Fills.size(), 4u);
    // Two border pixels on every side turn 0 to 30 into 2 to 28.
    EXPECT_EQ(skin.Fills.back().r, core::rect<int>(2, 2, 28, 28));
    EXPECT_EQ(skin.Fills.back().colors[0], SColor(255, 1, 2, 3));
}

TEST(GUISkin, window_background_returns_the_title_bar_with_or_without_drawing_it)
{
    auto d = driver();
    RecordingSkin skin(EGST_WINDOWS_CLASSIC, d.get());
    // The title bar keeps 2 pixels from the left, top and right edges of the 100 wide window and
    // ends at y = 19.
    const core::rect<int> title(2, 2, 98, 4 + 15);
    EXPECT_EQ(skin.draw3DWindowBackground(nullptr, false, SColor(0), {0, 0, 100, 80}), title);
    EXPECT_EQ(skin.draw3DWindowBackground(nullptr, true, SColor(255, 0, 0, 200), {0, 0, 100, 80}), title);
    CGUISkin none(EGST_WINDOWS_CLASSIC, nullptr);
    // Without a driver no title bar is worked out, and the whole window rectangle comes back.
    EXPECT_EQ(none.draw3DWindowBackground(nullptr, true, SColor(0), {0, 0, 100, 80}), core::rect<int>(0, 0, 100, 80));
}

TEST(GUISkin, attributes_round_trip_into_a_new_skin)
{
    CGUISkin skin(EGST_BURNING_SKIN, nullptr);
    // One entry of each table is changed, because both skins start from the same style and equal
    // defaults would not show that loading works.
    skin.setColor(EGDC_WINDOW, SColor(1, 2, 3, 4));
    skin.setSize(EGDS_BUTTON_WIDTH, 77);
    skin.setDefaultText(EGDT_MSG_BOX_NO, L"Nein");
    skin.setIcon(EGDI_FILE, 9);
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    skin.serializeAttributes(a.get(), nullptr);
    // These are 21 colours, 10 sizes, 8 texts and 23 icons, 62 in all; a new entry in one of the
    // tables changes this sum.
    EXPECT_EQ(a->getAttributeCount(), 21 + 10 + 8 + 23);
    CGUISkin copy(EGST_BURNING_SKIN, nullptr);
    copy.deserializeAttributes(a.get(), nullptr);
    for (int i = 0; i < EGDC_COUNT; ++i)
        EXPECT_EQ(copy.getColor(E_GUI_DEFAULT_COLOR(i)), skin.getColor(E_GUI_DEFAULT_COLOR(i)));
    EXPECT_EQ(copy.getSize(EGDS_BUTTON_WIDTH), 77);
    EXPECT_STREQ(copy.getDefaultText(EGDT_MSG_BOX_NO), L"Nein");
    EXPECT_EQ(copy.getIcon(EGDI_FILE), 9u);
}
