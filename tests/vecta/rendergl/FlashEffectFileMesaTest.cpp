// The Flash player's effect file as the project's writer ships it beside the default effects:
// "_1_-_Default-fx" holds every technique and parameter the player draws with; opened through the
// engine's effect source all nine techniques build on Mesa, and each, drawn over a known
// background, gives the colour of its formula.
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/CMatrix4.h"
#include "lumora/collada/file/DatabaseFixture.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"
#include "vecta/render/BlendTechniques.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbFlashEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::video;

using Pixel = std::array<int, 3>;

// A w x h 32-bit TGA, top row first, coloured by the pixel function (r, g, b, a).
std::string Tga(int w, int h, std::function<std::array<std::uint8_t, 4>(int, int)> const& colour)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 32;
    t[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::array<std::uint8_t, 4> const c = colour(x, y);
            t += std::string{static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0]),
                             static_cast<char>(c[3])};
        }
    return t;
}

std::string Plain(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    return Tga(4, 4, [=](int, int) { return std::array<std::uint8_t, 4>{r, g, b, a}; });
}

class FlashEffectFileMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // What the program's data folder gets: the default effects and the player's beside them.
        ASSERT_TRUE(vntools::lsdb::WriteDefaultEffects(data.Path()));
        fs = new io::CVnfFileSystem(data.Fs());
        device = new testsupport::FileDevice(fs.get());
        cache = new collada::CResFileManager(device.get());
        driver = createOpenGLES2Driver(device.get());
        ASSERT_TRUE(driver);
        ASSERT_EQ(CMaterialRendererManager::getEffectSource(), cache.get());
        renderer = CMaterialRendererManager::getEffectSource()->constructEffectIfPresent(
            vecta::blend::kEffectFile, vecta::blend::kEffectName, driver.get());
        ASSERT_TRUE(renderer) << "the effect does not build from " << vecta::blend::kEffectFile;
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    }
    void TearDown() override
    {
        renderer.reset();
        driver.reset();
        cache.reset();
        device.reset();
        lumora::exit();
    }
    boost::intrusive_ptr<ITexture> Texture(char const* name, std::string const& tga)
    {
        data.Write(name, tga);
        boost::intrusive_ptr<ITexture> t = driver->getTextureManager()->getTexture(name, nullptr);
        if (t) {
            t->setMinFilter(ETFT_NEAREST);
            t->setMagFilter(ETFT_NEAREST);
        }
        return t;
    }
    unsigned short Id(char const* name) const { return renderer->getParameterID(name); }

    // A w x h rectangle at (x, y) of the texture's whole through the named technique.
    void Draw(char const* technique, boost::intrusive_ptr<CMaterial> const& material, int x, int y, int w, int h,
              SColor colour = SColor(0xFFFFFFFFu))
    {
        unsigned char const t = renderer->getTechniqueID(technique);
        ASSERT_NE(t, 255) << technique;
        boost::intrusive_ptr<ITexture> texture;
        ASSERT_TRUE(material->getParameter(Id("texture"), 0u, texture));
        ASSERT_TRUE(texture);
        SColor const colours[4] = {colour, colour, colour, colour};
        driver->setMaterial(material, t);
        driver->draw2DRectangle(core::rect<int>(x, y, x + w, y + h),
                                core::rect<int>(0, 0, texture->getWidth(), texture->getHeight()), colours, nullptr);
    }
    boost::intrusive_ptr<CMaterial> Material(boost::intrusive_ptr<ITexture> const& texture)
    {
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer);
        EXPECT_TRUE(m->setParameter(Id("texture"), 0u, texture));
        return m;
    }

    vntest::GLTestContext context;
    iotest::DataFolder data;
    lsdbtest::LogCapture log;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<testsupport::FileDevice> device;
    boost::intrusive_ptr<collada::CResFileManager> cache;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
};

TEST_F(FlashEffectFileMesa, TheFileHoldsEveryTechniqueAndParameterThePlayerDrawsWith)
{
    std::vector<std::string> const techniques = {"default",    "multiply", "screen", "overlay", "default_premultiply",
                                                 "demultiply", "blurh",    "blurv",  "color"};
    collada::CColladaDatabase db(vecta::blend::kEffectFile);
    ASSERT_TRUE(db.isLoaded());
    collada::SEffect const* effect = db.getEffect(vecta::blend::kEffectName);
    ASSERT_TRUE(effect);
    collada::SProfile const& profile = effect->profile(1);
    std::vector<std::string> names;
    for (collada::STechnique const& t : db.get(profile.Techniques, profile.TechniqueCount)) {
        names.push_back(db.text(t.Name) ? db.text(t.Name) : "");
        // Each pass's programs lie beside the database.
        for (collada::SPass const& pass : db.get(t.Passes.as<collada::SPass>(), t.PassCount))
            for (char const* program : {db.text(pass.VertexProgram), db.text(pass.FragmentProgram)})
                EXPECT_TRUE(program && std::filesystem::is_regular_file(data.Path() + "/" + program)) << names.back();
    }
    EXPECT_EQ(names, techniques);
    std::vector<std::string> parameters;
    for (collada::SNewParam const& p : db.get(profile.NewParams, profile.NewParamCount))
        parameters.push_back(db.text(p.Name) ? db.text(p.Name) : "");
    for (char const* name : {"additive-color", "blur-size", "color-matrix", "color-matrix2"})
        EXPECT_NE(std::find(parameters.begin(), parameters.end(), name), parameters.end()) << name;

    // The engine builds all nine techniques, each program compiled and every input it was bound
    // to found.
    EXPECT_EQ(renderer->getTechniqueCount(), techniques.size());
    for (std::size_t t = 0; t < techniques.size(); ++t)
        EXPECT_EQ(renderer->getTechniqueID(techniques[t].c_str()), t) << techniques[t];
    for (char const* name :
         {"additive-color", "blur-size", "color-matrix", "color-matrix2", "backdrop", "backdrop-rect"})
        EXPECT_NE(Id(name), 0xFFFF) << name;
    // Found by their types: the texture and the diffuse colour.
    EXPECT_EQ(renderer->getParameterID(ESPT_TEXTURE, 0, false), Id("texture"));
    EXPECT_EQ(renderer->getParameterID(ESPT_DIFFUSE_COLOR, 0, false), Id("diffuse"));
    EXPECT_EQ(log->at(ELL_ERROR), std::vector<std::string>{});
}

TEST_F(FlashEffectFileMesa, EachTechniqueDrawsItsFormula)
{
    struct Case {
        char const* technique;
        std::string texture;
        SColor vertex;
        Pixel background;
        std::function<void(CMaterial&)> parameters;
        Pixel want;
    };
    auto setVector = [this](char const* name, float x, float y, float z, float w) {
        return [=, this](CMaterial& m) {
            EXPECT_TRUE(m.setParameter(Id(name), 0u, core::vector4d<float>(x, y, z, w))) << name;
        };
    };
    boost::intrusive_ptr<ITexture> backdrop = Texture("backdrop.tga", Plain(64, 191, 0));
    ASSERT_TRUE(backdrop);
    std::vector<Case> const cases = {
        // Texture times vertex colour plus the additive colour, blended by its alpha.
        {"default", Plain(255, 0, 0), SColor(128, 255, 255, 255), {0, 0, 255},
         setVector("additive-color", 0, 0.5f, 0, 0), {128, 64, 128}},
        // The diffuse term makes the texture's first channel the alpha of white.
        {"default", Plain(64, 200, 10), SColor(255, 0, 255, 0), {0, 0, 255}, setVector("diffuse", 1, 1, 1, 0),
         {0, 64, 191}},
        {"multiply", Plain(128, 255, 255), SColor(0xFFFFFFFFu), {200, 100, 50}, nullptr, {100, 100, 50}},
        {"screen", Plain(128, 0, 0), SColor(0xFFFFFFFFu), {0, 0, 200}, nullptr, {128, 0, 200}},
        // Reads what lies below from its backdrop, not from the screen.
        {"overlay", Plain(255, 128, 0), SColor(0xFFFFFFFFu), {255, 255, 255},
         [&](CMaterial& m) {
             EXPECT_TRUE(m.setParameter(Id("backdrop"), 0u, backdrop));
             EXPECT_TRUE(m.setParameter(Id("backdrop-rect"), 0u, core::vector4d<float>(0, 0, 4, 4)));
         },
         {128, 191, 0}},
        {"default_premultiply", Plain(255, 0, 0), SColor(128, 255, 255, 255), {0, 0, 255}, nullptr, {128, 0, 127}},
        // A premultiplied image onto the screen.
        {"demultiply", Plain(128, 0, 0, 128), SColor(0xFFFFFFFFu), {0, 0, 255}, nullptr, {128, 0, 127}},
        // Column k holds the weights of input channel k: red moves to green; the offset adds half
        // a blue. It replaces what lies below.
        {"color", Plain(255, 0, 0), SColor(0xFFFFFFFFu), {0, 0, 255},
         [&](CMaterial& m) {
             core::CMatrix4<float> swap;
             swap.makeIdentity();
             swap[0] = 0;
             swap[1] = 1;
             EXPECT_TRUE(m.setParameter(Id("color-matrix"), 0u, swap));
             EXPECT_TRUE(m.setParameter(Id("color-matrix2"), 0u, core::vector4d<float>(0, 0, 0.5f, 0)));
         },
         {0, 255, 128}},
    };
    boost::intrusive_ptr<ITexture> white = Texture("white.tga", Plain(255, 255, 255));
    ASSERT_TRUE(white);
    boost::intrusive_ptr<CMaterial> backgroundMaterial = Material(white);
    driver->beginScene2D();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        int const x = 10 + 60 * static_cast<int>(i);
        Draw("default", backgroundMaterial, x, 10, 50, 50,
             SColor(255, static_cast<unsigned>(c.background[0]), static_cast<unsigned>(c.background[1]),
                    static_cast<unsigned>(c.background[2])));
        boost::intrusive_ptr<ITexture> texture = Texture(("case" + std::to_string(i) + ".tga").c_str(), c.texture);
        ASSERT_TRUE(texture);
        boost::intrusive_ptr<CMaterial> m = Material(texture);
        if (c.parameters)
            c.parameters(*m);
        Draw(c.technique, m, x + 10, 20, 30, 30, c.vertex);
    }
    driver->endScene2D();
    driver->endScene();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int const x = 10 + 60 * static_cast<int>(i);
        EXPECT_TRUE(vntest::ScreenPixelIs(x + 25, 35, cases[i].want, 4)) << "case " << i << ": " << cases[i].technique;
        EXPECT_TRUE(vntest::ScreenPixelIs(x + 3, 13, cases[i].background, 4)) << "case " << i << ": around it";
    }
    EXPECT_EQ(log->at(ELL_ERROR), std::vector<std::string>{});
}

TEST_F(FlashEffectFileMesa, BlurPassesSpreadAlongTheirOwnAxisByTheBlurSize)
{
    // Quadrants of 4 x 4 texels, white where exactly one of x, y is below 4: each point near
    // one edge and away from the other blurs only across the edge of its pass's axis.
    boost::intrusive_ptr<ITexture> texture = Texture("quadrants.tga", Tga(8, 8, [](int x, int y) {
        std::uint8_t const v = (x < 4) != (y < 4) ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    }));
    ASSERT_TRUE(texture);
    boost::intrusive_ptr<CMaterial> m = Material(texture);
    // A quarter texel a tap: the taps reach one texel on each side.
    ASSERT_TRUE(m->setParameter(Id("blur-size"), 0u, 0.25f / 8));
    driver->beginScene2D();
    Draw("blurh", m, 100, 100, 80, 80);
    Draw("blurv", m, 300, 100, 80, 80);
    driver->endScene2D();
    driver->endScene();
    auto grey = [](Pixel p) { return p[0] > 40 && p[0] < 215; };
    auto pure = [](Pixel p) { return p[0] < 8 || p[0] > 247; };
    // Texel (3.8, 1.5) lies by the vertical edge, (1.5, 3.8) by the horizontal one.
    Pixel const hNearVertical = vntest::ReadGLPixel(138, 600 - 1 - 115);
    Pixel const hNearHorizontal = vntest::ReadGLPixel(115, 600 - 1 - 138);
    Pixel const vNearVertical = vntest::ReadGLPixel(338, 600 - 1 - 115);
    Pixel const vNearHorizontal = vntest::ReadGLPixel(315, 600 - 1 - 138);
    EXPECT_TRUE(grey(hNearVertical)) << hNearVertical[0];
    EXPECT_TRUE(pure(hNearHorizontal)) << hNearHorizontal[0];
    EXPECT_TRUE(pure(vNearVertical)) << vNearVertical[0];
    EXPECT_TRUE(grey(vNearHorizontal)) << vNearHorizontal[0];
    EXPECT_EQ(log->at(ELL_ERROR), std::vector<std::string>{});
}

} // namespace
