// The GUI drawn on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read back: static
// texts in the built-in bitmap font, in a bitmap font from an XML description and in DejaVu
// Sans through FreeType, each glyph's ink where the test computes it, in the text's colour;
// backgrounds and the edit box's sunken pane in the skin's colours; a window of widgets in an
// opaque skin, pixel by pixel; a cube from the geometry creator in a mesh viewer.
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/Init.h"
#include "lumora/gui/controls/CGUIButton.h"
#include "lumora/gui/controls/CGUICheckBox.h"
#include "lumora/gui/controls/CGUIScrollBar.h"
#include "lumora/gui/controls/CGUIListBox.h"
#include "lumora/gui/controls/CGUIMeshViewer.h"
#include "lumora/gui/controls/IGUITabControl.h"
#include "lumora/gui/windows/IGUIWindow.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/gui/skin/CGUIFont.h"
#include "lumora/gui/skin/CGUITTFont.h"
#include "lumora/gui/controls/CGUIEditBox.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Timer.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vntools/LsdbDefaultEffects.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace lumora;
using namespace lumora::gui;
using video::SColor;

namespace {

using vntest::Pixel;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

::testing::AssertionResult PixelIs(int x, int y, Pixel want, int tolerance = 3)
{
    return vntest::ScreenPixelIs(x, y, want, tolerance);
}

// A w x h uncompressed 32-bit TGA, top row first, from a pixel function (red, green, blue, alpha).
template <class F>
std::string Tga(int w, int h, F pixel)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 32;
    t[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<int, 4> c = pixel(x, y);
            t += std::string{static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0]),
                             static_cast<char>(c[3])};
        }
    return t;
}

// Each layer blends over the one below with its alpha.
Pixel over(Pixel below, SColor c)
{
    const float a = static_cast<float>(c.getAlpha()) / 255.0f;
    const int channel[3] = {static_cast<int>(c.getRed()), static_cast<int>(c.getGreen()), static_cast<int>(c.getBlue())};
    Pixel out;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(static_cast<float>(below[i]) + (channel[i] - below[i]) * a + 0.5f);
    return out;
}

// The inside of an edit box's sunken pane over black: four frame layers, then the window colour.
Pixel SunkenPaneInside(IGUISkin& skin, E_GUI_DEFAULT_COLOR fill = EGDC_WINDOW)
{
    Pixel inside{0, 0, 0};
    for (E_GUI_DEFAULT_COLOR layer :
         {EGDC_3D_HIGH_LIGHT, EGDC_3D_SHADOW, EGDC_3D_LIGHT, EGDC_3D_DARK_SHADOW, fill})
        inside = over(inside, skin.getColor(layer));
    return inside;
}

vnf::KeyboardEvent Key(int raw, wchar_t c, int modifiers = 0)
{
    vnf::KeyboardEvent e;
    e.type = vnf::IET_KEY_PRESSED;
    e.keyCode = raw;
    e.character = static_cast<int32_t>(c);
    e.modifiers = modifiers;
    return e;
}

class FileDevice : public IDevice {
public:
    explicit FileDevice(io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }
    static SCreationParameters Parameters()
    {
        SCreationParameters p;
        p.windowWidth = 1024;
        p.windowHeight = 600;
        return p;
    }
    void attach(const boost::intrusive_ptr<video::IVideoDriver>& driver)
    {
        VideoDriver = driver;
        TwoDDriver = new video::C2DDriver(driver);
    }
};

class GUIMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(vntools::lsdb::WriteDefaultEffects(data.Path()));
        fs = new io::CVnfFileSystem(data.Fs());
        device = new FileDevice(fs.get());
        cache = new collada::CResFileManager(device.get());
        driver = video::createOpenGLES2Driver(device.get());
        ASSERT_TRUE(driver);
        device->attach(driver);
        env = new CGUIEnvironment(fs, driver, nullptr);
    }
    void TearDown() override
    {
        env.reset();
        driver.reset();
        device.reset();
        cache.reset();
        lumora::exit();
    }
    void Draw()
    {
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        driver->beginScene2D();
        env->drawAll();
        driver->endScene2D();
        driver->endScene();
    }

    vntest::GLTestContext context;
    iotest::DataFolder data;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<FileDevice> device;
    boost::intrusive_ptr<collada::CResFileManager> cache;
    boost::intrusive_ptr<video::COpenGLES2Driver> driver;
    boost::intrusive_ptr<CGUIEnvironment> env;
};

} // namespace

TEST_F(GUIMesa, static_text_in_the_built_in_font_reads_back_glyph_by_glyph)
{
    ASSERT_TRUE(env->getBuiltInFont());
    auto text = env->addStaticText(L"HI", {100, 100, 300, 120}, false, false);
    text->setOverrideColor(SColor(255, 255, 0, 0));
    Draw();
    const Pixel red{255, 0, 0}, black{0, 0, 0};
    // 'H': columns 1 and 5 of its 7 x 7 cell inked top to bottom, the bar across row 3.
    for (int row = 0; row < 7; ++row) {
        EXPECT_TRUE(PixelIs(101, 100 + row, red));
        EXPECT_TRUE(PixelIs(105, 100 + row, red));
    }
    EXPECT_TRUE(PixelIs(103, 103, red));
    EXPECT_TRUE(PixelIs(103, 101, black));
    EXPECT_TRUE(PixelIs(100, 103, black)) << "the cell's empty first column";
    // 'I' follows 7 pixels on: its stem is column 3, its serifs rows 0 and 6 from column 2 to 4.
    EXPECT_TRUE(PixelIs(110, 103, red));
    EXPECT_TRUE(PixelIs(109, 100, red));
    EXPECT_TRUE(PixelIs(109, 103, black));
    EXPECT_TRUE(PixelIs(101, 108, black)) << "nothing below the line";
}

TEST_F(GUIMesa, background_border_and_alignment_of_static_text)
{
    auto text = env->addStaticText(L"H", {200, 200, 260, 240}, true, false, nullptr, -1, true);
    text->setBackgroundColor(SColor(255, 0, 0, 160));
    text->setOverrideColor(SColor(255, 255, 255, 0));
    text->setTextAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    Draw();
    EXPECT_TRUE(PixelIs(230, 210, {0, 0, 160})) << "the background";
    // Right-aligned: the 7-pixel cell ends at the right edge; bottom-aligned: 7 rows above it.
    EXPECT_TRUE(PixelIs(260 - 7 + 1, 240 - 7 + 2, {255, 255, 0}));
    EXPECT_TRUE(PixelIs(260 - 7 + 5, 240 - 7 + 6, {255, 255, 0}));
}

TEST_F(GUIMesa, static_text_in_dejavu_through_freetype)
{
    boost::intrusive_ptr<IGUITTFont> font = env->getTTFont(kDejaVu, 32);
    ASSERT_TRUE(font) << "fonts-dejavu-core provides " << kDejaVu;
    auto text = env->addStaticText(L"I", {300, 300, 500, 360}, false, false);
    text->setOverrideFont(font);
    text->setOverrideColor(SColor(255, 0, 255, 0));
    Draw();
    auto* tt = static_cast<CGUITTFont*>(font.get());
    const CGUITTGlyph* glyph = nullptr;
    for (const CGUITTGlyph& g : tt->getGlyphs())
        if (g.cached)
            glyph = &g;
    ASSERT_NE(glyph, nullptr);
    ASSERT_GT(glyph->width, 0);
    // The bitmap's top-left corner lands at the pen plus (left, size - top).
    const int x0 = 300 + glyph->left;
    const int y0 = 300 + 32 - glyph->top;
    EXPECT_TRUE(PixelIs(x0 + glyph->width / 2, y0 + glyph->height / 2, {0, 255, 0}, 8)) << "the middle of the stem";
    EXPECT_TRUE(PixelIs(x0 - 2, y0 + glyph->height / 2, {0, 0, 0}));
    EXPECT_TRUE(PixelIs(x0 + glyph->width / 2, y0 + glyph->height + 2, {0, 0, 0})) << "below the baseline";
    EXPECT_EQ(font->getDimension(L"I").Height, 32);
    EXPECT_EQ(font->getDimension(L"I").Width, glyph->left + glyph->width);
}

TEST_F(GUIMesa, bitmap_font_from_an_xml_description_draws_its_rectangles)
{
    // One 8 x 8 texture: a white 4 x 6 block at (2, 1) for 'x'.
    data.Write("glyphs.tga", Tga(8, 8, [](int x, int y) {
                   const bool ink = x >= 2 && x < 6 && y >= 1 && y < 7;
                   return std::array<int, 4>{255, 255, 255, ink ? 255 : 0};
               }));
    const std::wstring xml = L"<?xml version=\"1.0\"?>\n<font type=\"bitmap\">\n"
                             L"<Texture index=\"0\" filename=\"glyphs.tga\" hasAlpha=\"true\"/>\n"
                             L"<c c=\"x\" r=\"2,1, 6 7\" u=\"1\" o=\"2\" i=\"0\"/>\n"
                             L"<c c=\" \" r=\"0 0 3 7\"/>\n</font>\n";
    std::string utf8;
    for (wchar_t c : xml)
        utf8 += static_cast<char>(c);
    data.Write("small.xml", utf8);
    boost::intrusive_ptr<IGUIFont> font = env->getFont("small.xml");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getDimension(L"xx").Width, 2 * (1 + 4 + 2));
    EXPECT_EQ(font->getDimension(L"x").Height, 7) << "the tallest rectangle, the space's";
    auto text = env->addStaticText(L"xx", {400, 50, 500, 80}, false, false);
    text->setOverrideFont(font);
    text->setOverrideColor(SColor(255, 0, 128, 255));
    Draw();
    // Leading space 1: the first block covers x 401..404, the second 408..411.
    EXPECT_TRUE(PixelIs(401, 50, {0, 128, 255}));
    EXPECT_TRUE(PixelIs(404, 55, {0, 128, 255}));
    EXPECT_TRUE(PixelIs(405, 52, {0, 0, 0}));
    EXPECT_TRUE(PixelIs(408, 52, {0, 128, 255}));
    EXPECT_TRUE(PixelIs(401, 56, {0, 0, 0}));
}

TEST_F(GUIMesa, bitmap_font_descriptions_with_bad_texture_numbers_fail_or_draw_nothing)
{
    data.Write("glyphs.tga", Tga(8, 8, [](int, int) { return std::array<int, 4>{255, 255, 255, 255}; }));
    const auto write = [this](const char* name, const char* body) {
        data.Write(name, std::string("<?xml version=\"1.0\"?>\n<font type=\"bitmap\">\n") + body + "</font>\n");
    };
    // A negative or huge texture index would ask for billions of empty slots.
    write("negative.xml", "<Texture index=\"-1\" filename=\"glyphs.tga\"/>\n");
    EXPECT_FALSE(env->getFont("negative.xml"));
    write("huge.xml", "<Texture index=\"4294967295\" filename=\"glyphs.tga\"/>\n");
    EXPECT_FALSE(env->getFont("huge.xml"));
    // A glyph on a texture the font does not have is measured but draws nothing; the first
    // definition of a character wins.
    write("stray.xml", "<Texture index=\"0\" filename=\"glyphs.tga\"/>\n"
                       "<c c=\"a\" r=\"0 0 4 4\" i=\"7\"/>\n<c c=\"a\" r=\"0 0 2 2\" i=\"0\"/>\n");
    boost::intrusive_ptr<IGUIFont> font = env->getFont("stray.xml");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getDimension(L"a").Width, 4);
    auto text = env->addStaticText(L"a", {600, 100, 700, 120}, false, false);
    text->setOverrideFont(font);
    text->setOverrideColor(SColor(255, 255, 255, 255));
    Draw();
    EXPECT_TRUE(PixelIs(601, 101, {0, 0, 0}));
}

TEST_F(GUIMesa, edit_box_draws_its_pane_text_and_selection_in_skin_colours)
{
    env->setSkin(env->createSkin(EGST_WINDOWS_CLASSIC));
    auto box = env->addEditBox(L"HH", {50, 400, 250, 430});
    env->setFocus(box.get());
    env->OnEvent(Key(10, 0, 1));
    Draw();
    const SColor highlight = env->getSkin()->getColor(EGDC_HIGH_LIGHT);
    IGUISkin& skin = *env->getSkin();
    const Pixel inside = SunkenPaneInside(skin);
    EXPECT_TRUE(PixelIs(200, 415, inside, 4)) << "the sunken pane's inside";
    // The frame is inset by 3; the text is centred on the full 30-pixel height, scrolled up by
    // one pixel to keep the 30-pixel line inside the 28-pixel frame.
    const int penX = 53, penY = 400 + (30 - 7) / 2 - 1;
    EXPECT_TRUE(PixelIs(penX + 3, penY + 1, over(inside, highlight), 4)) << "selection between the H's stems";
    // Under the selection lies the text in its own colour, then the highlight.
    const Pixel text = over(over(over(inside, skin.getColor(EGDC_BUTTON_TEXT)), highlight),
                            skin.getColor(EGDC_HIGH_LIGHT_TEXT));
    EXPECT_TRUE(PixelIs(penX + 1, penY + 1, text, 4)) << "selected text in the highlight text colour";
}

TEST_F(GUIMesa, password_box_draws_its_mask_and_the_cursor_after_it)
{
    env->setSkin(env->createSkin(EGST_WINDOWS_CLASSIC));
    auto box = env->addEditBox(L"", {50, 450, 250, 480});
    box->setPasswordBox(true);
    env->setFocus(box.get());
    for (wchar_t c : std::wstring(L"abcd"))
        env->OnEvent(Key(70, c));
    EXPECT_STREQ(box->getText(), L"abcd");
    Draw();
    IGUISkin& skin = *env->getSkin();
    const Pixel inside = SunkenPaneInside(skin);
    const Pixel ink = over(inside, skin.getColor(EGDC_BUTTON_TEXT));
    // The line is as high as the box (30) but the frame inside the border only 28: keeping
    // the line in view scrolls it up by one pixel.
    const int penX = 53, penY = 450 + (30 - 7) / 2 - 1;
    EXPECT_EQ(static_cast<CGUIEditBox&>(*box).getVScroll(), 1);
    for (int k = 0; k < 4; ++k) {
        // '*': the middle of its cell inked, the corners of the star's box empty.
        EXPECT_TRUE(PixelIs(penX + 7 * k + 3, penY + 3, ink, 4)) << "mask " << k;
        EXPECT_TRUE(PixelIs(penX + 7 * k + 1, penY + 1, inside, 4)) << "mask " << k;
    }
    // The cursor '_' (the bottom row of its cell) stands after the four mask characters.
    EXPECT_TRUE(PixelIs(penX + 28 + 3, penY + 6, ink, 4));
    EXPECT_TRUE(PixelIs(penX + 3, penY + 6, inside, 4)) << "no cursor under the first mask";
}

namespace {

// Four 4 x 4 cells side by side, red, green, blue and white: frame k of a sprite shows cell k.
const Pixel kCell[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Alpha-blended images (sprites, glyphs) take their colour from the draw colour and only their
// coverage from the texture: the same four cells white, at falling alpha, read back as greys.
const int kAlpha[4] = {255, 170, 85, 40};
const Pixel kGrey[4] = {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {40, 40, 40}};

boost::intrusive_ptr<video::ITexture> Load(iotest::DataFolder& data, video::IVideoDriver& driver, const char* name,
                                           bool alphaSteps)
{
    data.Write(name, Tga(16, 4, [alphaSteps](int x, int) {
        const Pixel& c = alphaSteps ? kGrey[0] : kCell[x / 4];
        return std::array<int, 4>{c[0], c[1], c[2], alphaSteps ? kAlpha[x / 4] : 255};
    }));
    video::SScopedDriverOption noMipmaps(&driver, video::EVDO_GENERATE_MIPMAPS, false);
    boost::intrusive_ptr<video::ITexture> texture = driver.getTextureManager()->getTexture(name, nullptr);
    if (texture) {
        texture->setMinFilter(video::ETFT_NEAREST);
        texture->setMagFilter(video::ETFT_NEAREST);
    }
    return texture;
}

boost::intrusive_ptr<video::ITexture> Cells(iotest::DataFolder& data, video::IVideoDriver& driver)
{
    return Load(data, driver, "cells.tga", false);
}

boost::intrusive_ptr<video::ITexture> Steps(iotest::DataFolder& data, video::IVideoDriver& driver)
{
    return Load(data, driver, "steps.tga", true);
}

// The four cells of texture 0 as rectangles and as a sprite of four frames, 100 ms each.
SGUISprite AddSteps(IGUISpriteBank& bank)
{
    SGUISprite sprite;
    for (std::uint32_t k = 0; k < 4; ++k) {
        bank.getPositions().push_back(core::rect<int>(static_cast<int>(k) * 4, 0, static_cast<int>(k) * 4 + 4, 4));
        sprite.Frames.push_back({0, k});
    }
    sprite.frameTime = 100;
    bank.getSprites().push_back(sprite);
    return sprite;
}

} // namespace

TEST_F(GUIMesa, sprite_frames_follow_the_times_and_center_moves_by_half_the_rectangle)
{
    auto bank = env->addEmptySpriteBank("cells");
    auto texture = Steps(data, *driver);
    ASSERT_TRUE(texture);
    bank->addTexture(texture);
    SGUISprite sprite = AddSteps(*bank);
    sprite.frameTime = 0;
    bank->getSprites().push_back(sprite);

    struct Case {
        std::uint32_t sprite, start, now;
        bool loop;
        int frame;
    };
    const Case cases[] = {
        {0, 1000, 1250, true, 2},  {0, 1000, 1450, true, 0}, {0, 1000, 1450, false, 3},
        {0, 1000, 9000, false, 3}, {1, 1000, 1450, true, 0}, {1, 0, 0, false, 0},
        // 999 - 1000 wraps to 2^32 - 1: 42949672 steps, 0 modulo 4 when looping.
        {0, 1000, 999, true, 42949672 % 4}, {0, 1000, 999, false, 3},
    };
    const SColor white(255, 255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sprite << " " << c.start << " " << c.now << " " << c.loop);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        driver->beginScene2D();
        bank->draw2DSprite(c.sprite, {100, 100}, nullptr, white, c.start, c.now, c.loop, false);
        bank->draw2DSprite(c.sprite, {200, 100}, nullptr, white, c.start, c.now, c.loop, true);
        driver->endScene2D();
        driver->endScene();
        EXPECT_TRUE(PixelIs(101, 101, kGrey[c.frame]));
        EXPECT_TRUE(PixelIs(103, 103, kGrey[c.frame]));
        EXPECT_TRUE(PixelIs(104, 101, {0, 0, 0}));
        // Centred: the 4 x 4 image starts 2 left and 2 up of the position.
        EXPECT_TRUE(PixelIs(198, 98, kGrey[c.frame]));
        EXPECT_TRUE(PixelIs(201, 101, kGrey[c.frame]));
        EXPECT_TRUE(PixelIs(202, 101, {0, 0, 0}));
    }
}

TEST_F(GUIMesa, sprites_without_a_texture_or_rectangle_draw_nothing)
{
    auto bank = env->addEmptySpriteBank("holes");
    bank->setTexture(1, Steps(data, *driver));
    EXPECT_EQ(bank->getTextureCount(), 2u);
    EXPECT_FALSE(bank->getTexture(0));
    EXPECT_FALSE(bank->getTexture(2));
    bank->getPositions().push_back(core::rect<int>(0, 0, 4, 4));
    SGUISprite onNull;
    onNull.Frames.push_back({0, 0});
    SGUISprite badRect;
    badRect.Frames.push_back({1, 5});
    SGUISprite badTexture;
    badTexture.Frames.push_back({7, 0});
    bank->getSprites() = {onNull, badRect, badTexture, SGUISprite()};
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
    driver->beginScene2D();
    for (std::uint32_t i = 0; i < 5; ++i)
        bank->draw2DSprite(i, {100 + 10 * static_cast<int>(i), 100}, nullptr, SColor(255, 255, 255, 255), 0, 0, false,
                           false);
    driver->endScene2D();
    driver->endScene();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(PixelIs(101 + 10 * i, 101, {0, 0, 0})) << i;
    EXPECT_EQ(bank->getSprites().size(), 4u);
}

TEST_F(GUIMesa, pressed_button_shows_its_image_a_pixel_lower_right_when_it_is_the_same_picture)
{
    auto texture = Cells(data, *driver);
    ASSERT_TRUE(texture);
    auto same = env->addButton({100, 100, 140, 140});
    same->setDrawBorder(false);
    same->setImage(texture, {0, 0, 4, 4});
    auto other = env->addButton({200, 100, 240, 140});
    other->setDrawBorder(false);
    other->setImage(texture, {0, 0, 4, 4});
    other->setPressedImage(texture, {4, 0, 8, 4});
    Draw();
    // Released: the red cell centred on (120, 120), from (118, 118) to (121, 121).
    EXPECT_TRUE(PixelIs(118, 118, kCell[0]));
    EXPECT_TRUE(PixelIs(121, 121, kCell[0]));
    EXPECT_TRUE(PixelIs(122, 122, {0, 0, 0}));
    same->setPressed(true);
    other->setPressed(true);
    Draw();
    EXPECT_TRUE(PixelIs(118, 118, {0, 0, 0})) << "moved one pixel right and down";
    EXPECT_TRUE(PixelIs(122, 122, kCell[0]));
    EXPECT_TRUE(PixelIs(218, 218 - 100, kCell[1])) << "a different rectangle is not shifted";
    EXPECT_TRUE(PixelIs(222, 122, {0, 0, 0}));
}

TEST_F(GUIMesa, button_sprites_animate_from_the_last_press)
{
    auto bank = env->addEmptySpriteBank("buttons");
    bank->addTexture(Steps(data, *driver));
    AddSteps(*bank);
    auto button = env->addButton({100, 100, 140, 140});
    button->setDrawBorder(false);
    button->setSpriteBank(bank);
    button->setSprite(EGBS_BUTTON_DOWN, 0, SColor(255, 255, 255, 255), false);
    os::Timer::setTime(5000);
    button->setPressed(true);
    os::Timer::setTime(5210);
    Draw();
    EXPECT_TRUE(PixelIs(119, 119, kGrey[2]));
    button->setPressed(true);
    os::Timer::setTime(5320);
    Draw();
    EXPECT_TRUE(PixelIs(119, 119, kGrey[3])) << "pressing again does not restart the animation";
    button->setPressed(false);
    Draw();
    EXPECT_TRUE(PixelIs(119, 119, {0, 0, 0})) << "no sprite for the released state";
}

TEST_F(GUIMesa, check_box_square_takes_its_colour_from_the_state_and_checked_shows_the_mark)
{
    env->setSkin(env->createSkin(EGST_WINDOWS_CLASSIC));
    IGUISkin& skin = *env->getSkin();
    const int h = skin.getSize(EGDS_CHECK_BOX_WIDTH);
    auto plain = env->addCheckBox(false, {100, 300, 200, 330}, nullptr, -1, L"H");
    auto off = env->addCheckBox(false, {300, 300, 400, 330});
    off->setEnabled(false);
    auto on = env->addCheckBox(true, {500, 300, 600, 330});
    Draw();
    const int top = 300 + (30 - h) / 2;
    EXPECT_TRUE(PixelIs(100 + 4, top + 4, SunkenPaneInside(skin, EGDC_ACTIVE_CAPTION), 4));
    EXPECT_TRUE(PixelIs(300 + 4, top + 4, SunkenPaneInside(skin, EGDC_3D_FACE), 4)) << "disabled";
    bool marked = false;
    for (int y = top + 2; y < top + h - 2; ++y)
        for (int x = 502; x < 500 + h - 2; ++x)
            marked = marked || !PixelIs(x, y, SunkenPaneInside(skin, EGDC_ACTIVE_CAPTION), 4);
    EXPECT_TRUE(marked) << "the check mark is drawn in the square";
    // The text starts h + 5 to the right of the box, vertically centred: the H's left stem.
    const Pixel ink = over(Pixel{0, 0, 0}, skin.getColor(EGDC_BUTTON_TEXT));
    EXPECT_TRUE(PixelIs(100 + h + 5 + 1, 300 + (30 - 7) / 2 + 3, ink, 4));
    EXPECT_TRUE(PixelIs(100 + h + 5 + 3, 300 + (30 - 7) / 2 + 1, Pixel{0, 0, 0}, 4)) << "between the stems";
    EXPECT_TRUE(plain);
}

TEST_F(GUIMesa, scroll_bar_draws_its_tray_and_a_thumb_that_follows_the_position)
{
    env->setSkin(env->createSkin(EGST_WINDOWS_CLASSIC));
    IGUISkin& skin = *env->getSkin();
    auto bar = env->addScrollBar(false, {600, 100, 620, 200});
    const Pixel black{0, 0, 0};
    const Pixel tray = over(black, skin.getColor(EGDC_SCROLLBAR));
    Pixel thumb = tray; // the thumb is drawn over the tray
    for (E_GUI_DEFAULT_COLOR layer : {EGDC_3D_DARK_SHADOW, EGDC_3D_HIGH_LIGHT, EGDC_3D_SHADOW, EGDC_3D_FACE})
        thumb = over(thumb, skin.getColor(layer));
    ASSERT_NE(tray, thumb);
    Draw();
    // Buttons of 20 at both ends; the thumb is 20 long from just below the upper button.
    EXPECT_TRUE(PixelIs(610, 130, thumb, 4));
    EXPECT_TRUE(PixelIs(610, 160, tray, 4));
    bar->setPos(100);
    Draw();
    EXPECT_TRUE(PixelIs(610, 130, tray, 4));
    EXPECT_TRUE(PixelIs(610, 170, thumb, 4));
    bar->setMax(0);
    Draw();
    EXPECT_TRUE(PixelIs(610, 150, tray, 4)) << "no thumb without a range";
}

namespace {

// The classic skin with every colour made opaque, so each pixel shows the last layer drawn.
IGUISkin& OpaqueClassicSkin(CGUIEnvironment& env)
{
    env.setSkin(env.createSkin(EGST_WINDOWS_CLASSIC));
    IGUISkin& skin = *env.getSkin();
    for (int c = 0; c < EGDC_COUNT; ++c) {
        SColor colour = skin.getColor(static_cast<E_GUI_DEFAULT_COLOR>(c));
        colour.setAlpha(255);
        skin.setColor(static_cast<E_GUI_DEFAULT_COLOR>(c), colour);
    }
    return skin;
}

Pixel Of(IGUISkin& skin, E_GUI_DEFAULT_COLOR c)
{
    return over(Pixel{0, 0, 0}, skin.getColor(c));
}

} // namespace

TEST_F(GUIMesa, window_with_a_button_a_list_box_and_a_tab_control_in_skin_colours)
{
    IGUISkin& skin = OpaqueClassicSkin(*env);
    ASSERT_NE(Of(skin, EGDC_3D_FACE), Of(skin, EGDC_3D_HIGH_LIGHT));
    ASSERT_NE(Of(skin, EGDC_HIGH_LIGHT), Of(skin, EGDC_3D_HIGH_LIGHT));
    auto window = env->addWindow({50, 50, 600, 460}, false, L"Window");
    env->addButton({10, 30, 90, 60}, window.get(), -1, L"OK");
    auto list = env->addListBox({10, 70, 150, 200}, window.get(), -1, true);
    for (const wchar_t* item : {L"zero", L"one", L"two"})
        list->addItem(item);
    list->setSelected(1);
    auto tabs = env->addTabControl({170, 40, 530, 370}, window.get(), true, true);
    tabs->addTab(L"One");
    tabs->addTab(L"Two");
    Draw();

    EXPECT_TRUE(PixelIs(300, 440, Of(skin, EGDC_3D_FACE))) << "the window's body";
    // The button at (60, 80) to (140, 110): light top-left corner, dark lower-right, face inside.
    EXPECT_TRUE(PixelIs(60, 80, Of(skin, EGDC_3D_HIGH_LIGHT)));
    EXPECT_TRUE(PixelIs(139, 109, Of(skin, EGDC_3D_DARK_SHADOW)));
    EXPECT_TRUE(PixelIs(63, 83, Of(skin, EGDC_3D_FACE)));
    // The list at (60, 120) to (200, 250): the selected second row in the highlight colour,
    // the first row on the pane's fill, the text of the first row in the button text colour.
    const int h = static_cast<CGUIListBox*>(list.get())->getItemHeight();
    ASSERT_GT(h, 0);
    EXPECT_TRUE(PixelIs(195, 120 + h + h / 2, Of(skin, EGDC_HIGH_LIGHT)));
    EXPECT_TRUE(PixelIs(195, 120 + h / 2, Of(skin, EGDC_3D_HIGH_LIGHT)));
    bool ink = false;
    for (int x = 64; x < 110 && !ink; ++x)
        for (int y = 121; y < 120 + h && !ink; ++y)
            ink = PixelIs(x, y, Of(skin, EGDC_BUTTON_TEXT));
    EXPECT_TRUE(ink) << "the first row's text";
    // The tab control at (220, 90) to (580, 420): the second header's right edge, the line
    // right of the headers and the body inside its border.
    const boost::intrusive_ptr<IGUIFont> font = skin.getFont();
    const int th = tabs->getTabHeight();
    const int secondRight = 222 + font->getDimension(L"One").Width + 20 + font->getDimension(L"Two").Width + 20;
    EXPECT_TRUE(PixelIs(secondRight - 1, 92 + 5, Of(skin, EGDC_3D_DARK_SHADOW)));
    EXPECT_TRUE(PixelIs(secondRight - 2, 92 + 5, Of(skin, EGDC_3D_SHADOW)));
    EXPECT_TRUE(PixelIs(secondRight - 4, 92 + 5, Of(skin, EGDC_3D_FACE)));
    EXPECT_TRUE(PixelIs(500, 92 + th - 1, Of(skin, EGDC_3D_HIGH_LIGHT))) << "the line under the header row";
    EXPECT_TRUE(PixelIs(220, 300, Of(skin, EGDC_3D_HIGH_LIGHT))) << "the body's left border";
    EXPECT_TRUE(PixelIs(579, 300, Of(skin, EGDC_3D_SHADOW))) << "the body's right border";
    EXPECT_TRUE(PixelIs(400, 300, Of(skin, EGDC_3D_FACE))) << "the body's fill";
}

TEST_F(GUIMesa, mesh_viewer_draws_a_cube_inside_its_frame)
{
    const char* const vertex = "attribute vec4 position;\nuniform mat4 WorldViewProjection;\n"
                               "void main() { gl_Position = WorldViewProjection * position; }\n";
    const char* const fragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    const char* vs[] = {vertex, nullptr};
    const char* fs[] = {fragment, nullptr};
    using namespace lumora::video;
    boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, driver.get(), false, true));
    boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, driver.get(), false, true));
    IShaderManager* shaders = driver->getShaderManager();
    boost::intrusive_ptr<IShader> program(new CGLSLShader(shaders->getNextId(), "green", v, f, driver.get(), true));
    ASSERT_TRUE(program->isValid());
    shaders->addShader(program);
    CMaterialRendererManager& m = *driver->getMaterialRendererManager();
    ASSERT_TRUE(m.beginMaterialRenderer("Green", true));
    m.beginTechnique("main", true);
    ASSERT_TRUE(m.addRenderPass(program, detail::renderpass::SRenderState()));
    m.endTechnique(true, 0);
    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(m.get(m.endMaterialRenderer()), "green");
    ASSERT_TRUE(material);

    auto viewer = env->addMeshViewer({700, 100, 900, 300});
    viewer->setMesh(scene::createCubeMesh(0x60003, driver.get(), 0.5f, EBU_STATIC));
    viewer->setMaterial(material);
    const core::rect<int> before = driver->getCurrentRenderTarget()->getViewport();

    // View and projection at identity: the cube spans a quarter of the view either way from
    // its centre; the view is the frame's inside, (701, 101) to (899, 299), centred on (800, 200).
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    const core::CMatrix4<float> identity;
    driver->setTransform(ETS_VIEW, identity);
    driver->setTransform(ETS_PROJECTION, identity);
    viewer->draw();
    driver->endScene();

    EXPECT_EQ(driver->getCurrentRenderTarget()->getViewport(), before) << "the viewport comes back";
    const Pixel green{0, 255, 0}, black{0, 0, 0};
    EXPECT_TRUE(PixelIs(800, 200, green));
    EXPECT_TRUE(PixelIs(800 - 20, 200 + 20, green));
    EXPECT_TRUE(PixelIs(800 + 20, 200 - 20, green));
    for (auto [x, y] : {std::pair{800 + 35, 200}, {800 - 35, 200}, {800, 200 + 35}, {800, 200 - 35}})
        EXPECT_TRUE(PixelIs(x, y, black)) << "outside the cube";
    EXPECT_TRUE(PixelIs(512, 300, black)) << "nothing outside the viewer";
}
