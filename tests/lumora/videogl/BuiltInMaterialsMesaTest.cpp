// On Mesa, read back: the built-in material types from the default effects database that
// vnlsdb writes, the 2D driver's rectangles and images through them, a material built from a
// database effect with its texture found beside the database, forced texture commits, and
// textures bound for real after OpenGL was changed behind the driver.
#include "support/GLTestContext.h"
#include "support/MesaScene.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/Init.h"
#include "lumora/core/getStrings.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbWriter.h"
#include "vntools/SampleMission.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
namespace lsdb = vntools::lsdb;

namespace {

using Pixel = std::array<int, 3>;

// Screen rows count from the top, OpenGL rows from the bottom.
::testing::AssertionResult PixelIs(int x, int y, Pixel want, int tolerance = 3)
{
    return vntest::ScreenPixelIs(x, y, want, tolerance);
}

// A w x h uncompressed 32-bit TGA, top row first, of one colour.
std::string Tga(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    // The 18-byte header stays zero apart from these fields: type 2 is uncompressed true colour,
    // bytes 12 and 14 are the low bytes of width and height, and 0x28 sets a top-left origin with
    // 8 alpha bits. The high size bytes are left at zero, so neither side may exceed 255.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 32;
    t[17] = 0x28;
    // TGA stores a pixel as blue, green, red, alpha, the reverse of the parameter order. Tga(4, 4,
    // 0, 255, 0) appends 00 FF 00 FF sixteen times, giving 18 + 64 = 82 bytes.
    for (int i = 0; i < w * h; ++i)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(a)};
    return t;
}

// Gives the bit pattern of a float as a 32-bit word, the form in which the database parameters
// below take their values: F(1) is 0x3F800000. Copying the bytes avoids reading a float through an
// integer pointer, which the language leaves undefined.
std::uint32_t F(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Collects the text of messages at error level or above, so that a test can demand that none came
// and show the first one if some did. Lower levels are dropped in add(), not by the log level,
// which setLogLevel leaves as it is.
class Messages : public ILogger {
public:
    E_LOG_LEVEL getLogLevel() const override { return ELL_TRACE; }
    void setLogLevel(E_LOG_LEVEL) override {}
    void log(const char* text, E_LOG_LEVEL level) override { add(text ? text : "", level); }
    void log(const char* text, const char* hint, E_LOG_LEVEL level) override
    {
        add(std::string(text ? text : "") + ": " + (hint ? hint : ""), level);
    }
    // Wide text is not recorded, so an empty Errors speaks for the narrow overloads alone.
    void log(const wchar_t*, E_LOG_LEVEL) override {}
    void logv(E_LOG_LEVEL level, const char* format, std::va_list args) override
    {
        // A formatted message longer than 1023 characters is cut to fit. It still counts as an
        // error, since the level decides that and not the text.
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        add(buffer, level);
    }
    std::vector<std::string> Errors;

private:
    void add(std::string text, E_LOG_LEVEL level)
    {
        // Relies on the log levels being ordered, with the more severe ones at or above ELL_ERROR.
        if (level >= ELL_ERROR)
            Errors.push_back(std::move(text));
    }
};

using testsupport::FileDevice;

// Gives each test its own context, data folder and driver. SetUp leaves a scene begun and cleared
// to black, so a test with a single frame just draws, calls endScene and reads pixels, while one
// with several frames begins and clears each of them itself.
class BuiltInMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the context check because TearDown runs after a skipped SetUp too, and its
        // lumora::exit() needs this call as its partner.
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The effects are on disk before the file system and the driver exist, so they can be
        // found whenever a built-in material is first asked for.
        ASSERT_TRUE(lsdb::WriteDefaultEffects(data.Path()));
        oldLogger = os::Printer::Logger;
        // Installed before the driver is created, so that errors logged during its creation also
        // end up in Errors.
        os::Printer::Logger = messages;
        fs = new io::CVnfFileSystem(data.Fs());
        device = new FileDevice(fs.get());
        cache = new collada::CResFileManager(device.get());
        driver = createOpenGLES2Driver(device.get());
        ASSERT_TRUE(driver);
        twoD = new C2DDriver(driver);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    }
    void TearDown() override
    {
        // Goes from user to used: the 2D driver was built on the driver, and the driver and the
        // cache on the device. After a skip these pointers are still null and the resets do
        // nothing. The file system is left to the fixture's own destruction, as the device was
        // given a plain pointer to it.
        twoD.reset();
        driver.reset();
        cache.reset();
        device.reset();
        if (messages)
            os::Printer::Logger = oldLogger;
        lumora::exit();
    }
    // Stores the picture in the data folder and loads it back under the same name, so the texture
    // passes through the real file system and image loader. The result may be null, which callers
    // check before they draw.
    boost::intrusive_ptr<ITexture> Texture(const char* name, const std::string& tga)
    {
        data.Write(name, tga);
        return driver->getTextureManager()->getTexture(name, nullptr);
    }

    // Members are destroyed in reverse order, so being declared first keeps the context alive
    // until the other members are gone.
    vntest::GLTestContext context;
    iotest::DataFolder data;
    boost::intrusive_ptr<Messages> messages{new Messages};
    boost::intrusive_ptr<ILogger> oldLogger;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<FileDevice> device;
    boost::intrusive_ptr<collada::CResFileManager> cache;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<C2DDriver> twoD;
};

TEST_F(BuiltInMesa, EveryBuiltInTypeCompilesFromTheDefaultEffects)
{
    CMaterialRendererManager& m = *driver->getMaterialRendererManager();
    // EMT_TODO has no renderer, and asking for one answers 0xFFFF, the id that means none. The
    // loop below skips it for that reason.
    EXPECT_EQ(m.createMaterialRenderer(EMT_TODO, nullptr), 0xFFFF);
    for (unsigned t = 0; t < EMT_COUNT; ++t) {
        if (t == EMT_TODO)
            continue;
        const unsigned short id = m.getBuiltInRendererId(static_cast<E_MATERIAL_TYPE>(t));
        // Stops the test here rather than going on, because the next line dereferences what the
        // manager returns for this id.
        ASSERT_NE(id, 0xFFFF) << t;
        EXPECT_STREQ(m.get(id)->getName(), core::getString(static_cast<E_MATERIAL_TYPE>(t)));
    }
    // The streamed part is evaluated when the check fails and not otherwise, so front() is never
    // called on an empty list. The same holds wherever this line is repeated.
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();
    const unsigned short textured = m.getBuiltInRendererId(EMT_UNLIT_TEXTURED_BLEND_NO_DEPTH);
    EXPECT_NE(m.get(textured)->getParameterID("Texture"), 0xFFFF);
}

TEST_F(BuiltInMesa, TwoDriverRectanglesAndImagesReadBack)
{
    // Two opaque textures: the green one is drawn as it is, while the black one serves as a mask
    // whose colour must not show up in the result.
    boost::intrusive_ptr<ITexture> green = Texture("green.tga", Tga(4, 4, 0, 255, 0));
    boost::intrusive_ptr<ITexture> mask = Texture("mask.tga", Tga(4, 4, 0, 0, 0, 255));
    ASSERT_TRUE(green);
    driver->beginScene2D();
    twoD->draw2DRectangle(SColor(255, 255, 0, 0), core::rect<int>(10, 10, 60, 60), nullptr);
    // Four corners: upper-left, lower-left, upper-right, lower-right; red above, blue below.
    twoD->draw2DRectangle(core::rect<int>(300, 10, 400, 110), SColor(255, 255, 0, 0), SColor(255, 0, 0, 255),
                          SColor(255, 255, 0, 0), SColor(255, 0, 0, 255), nullptr);
    twoD->draw2DImage(green, core::vector2d<int>(100, 10));
    twoD->draw2DImage(green, core::rect<int>(150, 10, 200, 60), core::rect<int>(0, 0, 4, 4), nullptr, nullptr, false);
    // The alpha material tints by the vertex colour and takes coverage from the texture.
    twoD->draw2DImage(mask, core::vector2d<int>(220, 10), core::rect<int>(0, 0, 4, 4), nullptr,
                      SColor(255, 255, 255, 0), true);
    // Half-transparent white over the red square blends.
    twoD->draw2DRectangle(SColor(128, 255, 255, 255), core::rect<int>(30, 30, 60, 60), nullptr);
    driver->endScene2D();
    driver->endScene();
    EXPECT_TRUE(PixelIs(20, 20, {255, 0, 0}));
    // The overlay's alpha is 128 / 255, about 0.502. Over red, green and blue become 255 x 0.502 =
    // 128 while red stays at 255. The wider tolerance leaves room for rounding in the blend.
    EXPECT_TRUE(PixelIs(45, 45, {255, 128, 128}, 4));
    EXPECT_TRUE(PixelIs(102, 12, {0, 255, 0})) << "the whole 4 x 4 texture at (100, 10)";
    // Drawn at its own size from (100, 10), the texture covers columns 100 to 103 and rows 10 to
    // 13, so this point lies outside in both directions.
    EXPECT_TRUE(PixelIs(105, 20, {0, 0, 0})) << "nothing past its size";
    EXPECT_TRUE(PixelIs(175, 35, {0, 255, 0})) << "stretched into its destination";
    // The mask's texels are black, so yellow can come from the vertex colour alone.
    EXPECT_TRUE(PixelIs(222, 12, {255, 255, 0}));
    // The gradient is 100 rows high and the centre of row 15 lies 5.5 rows down, which gives about
    // 0.055 x 255 = 14 blue and 241 red. Both are within 12 of the expected colour, and row 105
    // mirrors this near the bottom. Swapped corner colours would fail both checks.
    EXPECT_TRUE(PixelIs(350, 15, {250, 0, 5}, 12));
    EXPECT_TRUE(PixelIs(350, 105, {5, 0, 250}, 12));
    EXPECT_TRUE(PixelIs(80, 80, {0, 0, 0}));
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();

    // The textured materials let go of their textures.
    twoD->freeTextures();
    boost::intrusive_ptr<ITexture> held;
    const boost::intrusive_ptr<CMaterial>& material = twoD->getTextureMaterial();
    // The lookup itself has to succeed: the parameter still exists after freeTextures, and it is
    // its value that has become null.
    ASSERT_TRUE(material->getParameter(material->getMaterialRenderer()->getParameterID("Texture"), 0u, held));
    EXPECT_FALSE(held);
}

TEST_F(BuiltInMesa, MaterialFromADatabaseEffectWithItsTextureBesideTheDatabase)
{
    lsdb::Database d;
    // The image is named without a folder, while the file is written to level/white.tga next to
    // level/scene.lsdb. Loading works only if the name is resolved against the database's own
    // folder. The sampler below refers to this entry by its index, 0.
    d.Images = {{"white", std::string("white.tga")}};
    lsdb::Effect e;
    e.Id = "Filtered";
    e.Name = std::string("Filtered");
    lsdb::Pass pass;
    pass.VertexProgram = std::string("DefaultEffects/Textured.vert");
    pass.FragmentProgram = std::string("DefaultEffects/ColorFilter.frag");
    // The bindings tie a symbol in the shader to a parameter of the effect. Their indices 0 and 1
    // are the places of sampler and colour in NewParams, so reordering that list means changing
    // these too.
    lsdb::Binding texture;
    texture.Symbol = std::string("texture");
    texture.Index = 0;
    lsdb::Binding filterBinding;
    filterBinding.Symbol = std::string("colorFilter");
    filterBinding.Index = 1;
    pass.Bindings = {texture, filterBinding};
    e.Profiles[1].Techniques = {lsdb::Technique{"Main", {pass}}};
    lsdb::Param sampler;
    sampler.Name = "Texture";
    sampler.Type = 13;
    sampler.ShaderParameterType = 2;
    sampler.SamplerImages = {0};
    lsdb::Param colour;
    colour.Name = "Filter";
    colour.Type = 7;
    // The effect's default filter is opaque red, chosen to differ from the material's green so
    // that a pixel or a parameter tells which of the two was used.
    colour.Values = {F(1), F(0), F(0), F(1)};
    colour.Count = 1;
    e.Profiles[1].NewParams = {sampler, colour};
    d.Effects = {e};
    lsdb::Material m;
    m.Id = "green";
    // The effect is named twice, by its id in the URL and by its place in d.Effects, and the two
    // must agree.
    m.EffectUrl = std::string("#Filtered");
    m.Effect = 0;
    // Copying the effect's parameter keeps name, type and count the same, so the material replaces
    // the value of Filter and does not introduce a parameter of its own.
    lsdb::Param override = colour;
    override.Values = {F(0), F(1), F(0), F(1)};
    m.Params = {override};
    d.Materials = {m};
    data.Write("level/scene.lsdb", lsdb::WriteDatabase(d));
    data.Write("level/white.tga", Tga(2, 2, 255, 255, 255));

    collada::CColladaDatabase db("level/scene.lsdb");
    ASSERT_TRUE(db.isLoaded());
    boost::intrusive_ptr<CMaterial> material = db.constructMaterial(driver.get(), "green", nullptr);
    ASSERT_TRUE(material);
    const boost::intrusive_ptr<CMaterialRenderer>& renderer = material->getMaterialRenderer();
    EXPECT_STREQ(renderer->getName(), "Filtered");
    // The effect's default stays the renderer's.
    boost::intrusive_ptr<CMaterial> defaults = CMaterial::allocate(renderer);
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();
    core::vector4d<float> filter;
    ASSERT_TRUE(material->getParameter(renderer->getParameterID("Filter"), 0u, filter));
    EXPECT_EQ(filter, core::vector4d<float>(0, 1, 0, 1));
    // Reuses the variable that just held green, so the red expected next must have been written by
    // this call.
    ASSERT_TRUE(defaults->getParameter(renderer->getParameterID("Filter"), 0u, filter));
    EXPECT_EQ(filter, core::vector4d<float>(1, 0, 0, 1));

    driver->beginScene2D();
    // Texture and corner colours are all white, so the pixel shows the filter itself: green from
    // the material, or red if the effect's default had been used.
    const SColor white[4] = {SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu), SColor(0xFFFFFFFFu)};
    driver->setMaterial(material, 0);
    driver->draw2DRectangle(core::rect<int>(60, 10, 100, 50), core::rect<int>(0, 0, 2, 2), white, nullptr);
    driver->endScene2D();
    driver->endScene();
    EXPECT_TRUE(PixelIs(80, 30, {0, 255, 0})) << "the material's own filter over the white texture";
    EXPECT_TRUE(PixelIs(30, 30, {0, 0, 0}));
}

TEST_F(BuiltInMesa, ForcedCommitUploadsBeforeFirstUseAndDrawsNothingVisible)
{
    STextureDesc desc;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = driver->createTexture("fresh", desc);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->isBound());
    // Nothing has set this texture on a unit yet, so the change of isBound() from false to true
    // comes from the forced commit.
    driver->forceCommitTexture(texture);
    EXPECT_TRUE(texture->isBound());
    EXPECT_NE(driver->getMaterialRendererManager()->getBuiltInRendererId(EMT_FORCE_COMMIT_TEXTURE), 0xFFFF);
    driver->endScene();
    // Nine points, at the corners, the middles of the edges and the centre of the 1024 x 600
    // screen. The commit ran inside the scene begun by SetUp, so anything it drew visibly would be
    // in this frame.
    for (int y : {0, 300, 599})
        for (int x : {0, 512, 1023})
            EXPECT_TRUE(PixelIs(x, y, {0, 0, 0}));
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();
}


// A large run-length encoded picture as the first texture the manager ever loads, drawn with the
// device's 2D driver over a target cropped to its aspect: nearest filtering when it is drawn at
// its own width, mipmapped when scaled.
TEST_F(BuiltInMesa, TheFirstLoadedPictureDrawsCroppedWithEitherFilter)
{
    namespace sample = vntools::sample;
    struct Case {
        int width;
        bool nearest;
    };
    // The narrower case also leaves a strip free at the right of the screen, which the last pixel
    // check uses.
    for (Case const c : {Case{1024, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.width);
        // Each width gets a name of its own, so the second turn loads a file again instead of
        // asking for the first one's name.
        std::string const name = "briefing" + std::to_string(c.width) + ".tga";
        boost::intrusive_ptr<ITexture> picture = Texture(name.c_str(), sample::BriefingImage());
        ASSERT_TRUE(picture);
        ASSERT_EQ(static_cast<int>(picture->getSize().Width), sample::kBriefingWidth);
        picture->setMinFilter(c.nearest ? ETFT_NEAREST : ETFT_LINEAR_MIPMAP_LINEAR);
        picture->setMagFilter(c.nearest ? ETFT_NEAREST : ETFT_LINEAR);
        // Height of the part of the picture that has the target's proportions. For a picture 1024
        // wide it is 600 rows at width 1024, and 1024 x 600 / 1000 = 614 rows at width 1000,
        // rounded down. The rows left over are cropped equally above and below.
        int const h = sample::kBriefingWidth * 600 / c.width;
        int const top = (sample::kBriefingHeight - h) / 2;
        driver->beginScene();
        // Without this clear, the second turn would find the wider first picture still covering
        // the strip that must be black.
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        driver->beginScene2D();
        twoD->draw2DImage(picture, core::rect<int>(0, 0, c.width, 600),
                          core::rect<int>(0, top, sample::kBriefingWidth, top + h), nullptr, nullptr, false);
        driver->endScene2D();
        driver->endScene();
        auto const& l = sample::kBriefingLeftColour;
        auto const& r = sample::kBriefingRightColour;
        // The quarter columns fall in the left and right halves, which have different colours, so
        // a mirrored picture fails. Rows 2 and 597 show that the crop fills the full height.
        EXPECT_TRUE(PixelIs(c.width / 4, 300, {l[0], l[1], l[2]}, 6));
        EXPECT_TRUE(PixelIs(c.width * 3 / 4, 300, {r[0], r[1], r[2]}, 6));
        EXPECT_TRUE(PixelIs(c.width / 4, 2, {l[0], l[1], l[2]}, 6));
        EXPECT_TRUE(PixelIs(c.width * 3 / 4, 597, {r[0], r[1], r[2]}, 6));
        if (c.width < 1024) {
            EXPECT_TRUE(PixelIs(c.width + 20, 300, {0, 0, 0}));
        }
        driver->getTextureManager()->removeTexture(picture);
    }
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();
}

} // namespace

namespace {

// OpenGL reports the active unit as an enum counted from GL_TEXTURE0, and the subtraction turns it
// into a plain index that compares with the driver's.
GLint ActiveUnit()
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    return active - static_cast<GLint>(GL_TEXTURE0);
}

// The 2D binding can be queried for the active unit alone, so this switches to the wanted unit and
// back. Leaving it switched would put OpenGL out of step with the driver's shadow state and spoil
// the checks that follow.
GLuint BoundOn(unsigned unit)
{
    GLint const active = ActiveUnit();
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

// A texture's first bind here uploads it by drawing a point with it on the commit material's
// unit: whoever set it on a unit then works on that unit (copies into it, unbinds it).
TEST_F(BuiltInMesa, AFirstBindThatUploadsByDrawingLeavesItsUnitActiveWithTheTextureBound)
{
    // OpenGL ES 2.0 guarantees eight texture units, so 7 is the highest that can be counted on.
    // The texture is created anew for each unit because the upload happens on a first bind only.
    for (unsigned unit : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(unit);
        STextureDesc desc;
        desc.Size = core::dimension2d<int>(4, 4);
        boost::intrusive_ptr<ITexture> texture = driver->createTexture("fresh", desc);
        ASSERT_TRUE(texture);
        ASSERT_FALSE(texture->isBound());
        ASSERT_TRUE(driver->setTexture(unit, texture.get(), ETT_2D));
        ASSERT_TRUE(texture->isBound());
        auto const* own = dynamic_cast<CCommonGLDriverBase::CTextureBase const*>(texture.get());
        ASSERT_NE(own, nullptr);
        // Unit and binding are each checked twice, in OpenGL and in the driver's shadow copy. If
        // the two disagreed, a later call could be left out as redundant while OpenGL was in
        // another state.
        EXPECT_EQ(ActiveUnit(), static_cast<GLint>(unit));
        EXPECT_EQ(driver->getShadowState().ActiveTextureUnit, unit);
        EXPECT_EQ(BoundOn(unit), own->getGLName());
        EXPECT_EQ(driver->getBoundTexture(ETT_2D, unit), own->getGLName());
        driver->disableTextures(0);
    }
    EXPECT_NE(driver->getMaterialRendererManager()->getBuiltInRendererId(EMT_FORCE_COMMIT_TEXTURE), 0xFFFF)
        << "the uploads were drawn";
}

// Code drawing with OpenGL of its own (the Flash player's programs) changes units behind the
// driver and asks it to send its state again: a picture the driver draws after that is sampled
// from its own texture, not from what the other code left bound (black when it unbound it).
TEST_F(BuiltInMesa, AfterOpenGLWasChangedBehindTheDriverRestoringItsStateDrawsThePictureAgain)
{
    boost::intrusive_ptr<ITexture> picture = Texture("green.tga", Tga(4, 4, 0, 200, 0));
    ASSERT_TRUE(picture);
    GLuint red = 0;
    glGenTextures(1, &red);
    // Starts on the unit the driver believes active, so this setup disturbs one binding and not
    // the active unit. restoreShadowState() below then puts the driver's view back before anything
    // is drawn.
    glActiveTexture(GL_TEXTURE0 + driver->getShadowState().ActiveTextureUnit);
    glBindTexture(GL_TEXTURE_2D, red);
    // A single red texel gives red at any coordinate, so a picture sampled from the wrong texture
    // is red and one sampled from no texture is black. Neither can pass for green.
    std::uint8_t const redPixel[4] = {200, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, redPixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    driver->restoreShadowState();
    // Draws a complete frame, clear included, so the second check in each case cannot be met by
    // pixels left from the first.
    auto drawPicture = [&] {
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        driver->beginScene2D();
        twoD->draw2DImage(picture, core::rect<int>(100, 100, 300, 300), core::rect<int>(0, 0, 4, 4), nullptr, nullptr,
                          false);
        driver->endScene2D();
        driver->endScene();
    };
    // leftOnUnit0 is the texture name left bound on unit 0, with 0 for none, and activeAfter is
    // the unit left active, both set behind the driver's back.
    struct Case {
        char const* what;
        GLuint leftOnUnit0;
        unsigned activeAfter;
    } const cases[] = {
        {"unit 0 emptied", 0, 0},
        {"another texture on unit 0", red, 0},
        {"unit 0 emptied, another unit active", 0, 5},
        {"another texture on unit 0, another unit active", red, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The first draw makes the driver record the picture as bound. Only then could a stale
        // record make the second draw skip the bind and sample whatever the other code left there.
        drawPicture();
        ASSERT_TRUE(PixelIs(200, 200, {0, 200, 0}));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, c.leftOnUnit0);
        glActiveTexture(GL_TEXTURE0 + c.activeAfter);
        driver->restoreShadowState();
        // In the last two cases the raw calls left unit 5 or 3 active, so this shows that
        // restoring brings the active unit back in line as well as the bindings.
        EXPECT_EQ(ActiveUnit(), static_cast<GLint>(driver->getShadowState().ActiveTextureUnit));
        drawPicture();
        EXPECT_TRUE(PixelIs(200, 200, {0, 200, 0}));
        EXPECT_TRUE(PixelIs(50, 50, {0, 0, 0}));
    }
    glDeleteTextures(1, &red);
    EXPECT_TRUE(messages->Errors.empty()) << messages->Errors.front();
}

} // namespace
