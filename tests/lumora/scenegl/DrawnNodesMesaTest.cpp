// The drawn scene nodes on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read back:
// each sky box face in its direction wherever the camera stands, the face an orthographic camera
// looks at over the whole screen, a billboard that keeps facing a camera walking round it with
// its top and bottom colours, a terrain from a generated height map where its patches lie, and a
// text node's text on the pixel its position projects to; and the shadow-volume nodes' shared
// material built from its effect database on a real driver.
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/scene/special/CBillboardSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/special/CSkyBoxSceneNode.h"
#include "lumora/scene/terrain/CTerrainSceneNode.h"
#include "lumora/scene/special/CTextSceneNode.h"
#include "lumora/scene/special/IShadowVolumeSceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbWriter.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

using Pixel = std::array<int, 3>;
// The device reports this size, and both the projection and the pixel reads count with it, so it
// has to match the surface that the context draws on.
constexpr int W = 1024;
constexpr int H = 600;

// Screen rows count from the top, OpenGL rows from the bottom.
Pixel ReadPixel(int x, int y)
{
    return vntest::ReadScreenPixel(x, y, H);
}

::testing::AssertionResult PixelIs(int x, int y, Pixel want, int tolerance = 3)
{
    return vntest::ScreenPixelIs(x, y, want, tolerance, H);
}

// A w x h uncompressed 32-bit TGA, top row first; pixel(column, row) gives r, g, b.
template <class F>
std::string Tga(int w, int h, F pixel)
{
    // Width and height go into their low bytes alone, so sizes must stay below 256; the largest
    // used here is 65. Each pixel is stored blue first, hence p[2], p[1], p[0], followed by an
    // opaque alpha.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 32;
    t[17] = 0x28;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const Pixel p = pixel(column, row);
            t += std::string{static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                             static_cast<char>(255)};
        }
    return t;
}

class FileDevice : public IDevice {
public:
    explicit FileDevice(io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }
    // Static because the result is needed for the base class constructor, before this object
    // exists.
    static SCreationParameters Parameters()
    {
        SCreationParameters p;
        p.windowWidth = W;
        p.windowHeight = H;
        return p;
    }
    // The 2D driver is made from the driver, and the driver from the device, so it can be handed
    // over only after construction. TearDown passes null to let it go again.
    void set2DDriver(const boost::intrusive_ptr<C2DDriver>& twoD) { TwoDDriver = twoD; }
};

// Projects through the active camera's matrices, rows counted from the top.
class CameraProjection : public ISceneCollisionManager {
public:
    // Keeps a plain pointer, so the manager must outlive the calls made through this object.
    explicit CameraProjection(CSceneManager* manager) : Manager(manager) {}
    core::vector2d<int> getScreenCoordinatesFrom3DPosition(const core::vector3df& p,
                                                           const boost::intrusive_ptr<ICameraSceneNode>& camera) override
    {
        // Without a camera argument the active camera is used, which must then be set.
        const ICameraSceneNode& c = camera ? *camera : *Manager->getActiveCamera();
        // Projection times view, so a world position goes through the view matrix first.
        core::matrix4 vp = c.getProjectionMatrix();
        vp *= c.getViewMatrix();
        const float* m = vp.pointer();
        // The matrix is read by columns: m[0], m[4], m[8] and m[12] form the row for x. Depth is
        // not needed and left out. w is not tested, so the point has to lie in front of the
        // camera.
        const float x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
        const float y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
        const float w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
        // Maps -1..1 to pixels after the perspective divide, with y turned over because rows count
        // from the top. A point on the view axis gives (512, 300); y / w = 0.5 gives row (1 - 0.5)
        // x 0.5 x 600 = 150.
        return {static_cast<int>((x / w + 1.0f) * 0.5f * W), static_cast<int>((1.0f - y / w) * 0.5f * H)};
    }
    CSceneManager* Manager;
};

// Draws each text as a 20 x 10 block of its colour around the rectangle's centre.
class BlockFont : public gui::IGUIFont {
public:
    explicit BlockFont(IVideoDriver* driver) : Driver(driver) {}
    void draw(const wchar_t* text, const core::rect<int>& r, SColor colour, bool hcenter, bool vcenter,
              const core::rect<int>* clip) override
    {
        // Drawing nothing unless both centring flags are set makes the text test also check that
        // the node asks for centred text. A null or empty text leaves the frame untouched.
        if (text == nullptr || *text == 0 || !hcenter || !vcenter)
            return;
        const int x = (r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2;
        const int y = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        Driver->beginScene2D();
        C2DDriver::draw2DRectangle(Driver, colour, core::rect<int>(x - 10, y - 5, x + 10, y + 5), clip);
        Driver->endScene2D();
    }
    IVideoDriver* Driver;
};

class DrawnMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The effect files have to be in the data folder before the driver is created on it. The
        // shadow databases further down also name their shaders from DefaultEffects/.
        ASSERT_TRUE(vntools::lsdb::WriteDefaultEffects(data.Path()));
        fs = new io::CVnfFileSystem(data.Fs());
        device = new FileDevice(fs.get());
        driver = createOpenGLES2Driver(device.get());
        ASSERT_TRUE(driver);
        device->set2DDriver(new C2DDriver(driver));
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        // Stands at the origin and looks along +z until a test calls look().
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1), false);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }
    void TearDown() override
    {
        if (manager) {
            // Nodes and camera are released first, while the driver they were drawn with still
            // exists. The device is null if SetUp skipped, hence the check; otherwise it must drop
            // its 2D driver, which was built from the driver, before the driver itself is
            // released.
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        camera.reset();
        manager.reset();
        if (device)
            device->set2DDriver(nullptr);
        driver.reset();
        device.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<ITexture> Texture(const std::string& name, Pixel colour)
    {
        // The file is written first because the texture manager loads it by name. With one colour
        // throughout, texture coordinates and filtering cannot change the result; each texture in
        // a test needs its own name.
        data.Write(name, Tga(4, 4, [&](int, int) { return colour; }));
        return driver->getTextureManager()->getTexture(name.c_str(), nullptr);
    }
    boost::intrusive_ptr<CMaterial> VertexColour()
    {
        // Shows the colours stored in the vertices, so the tests can check the billboard's
        // gradient and the colour given to the terrain without a texture or light.
        return driver->getMaterialRendererManager()->createMaterialInstance(EMT_UNLIT_NON_TEXTURED, nullptr);
    }
    void look(const core::vector3df& from, const core::vector3df& direction, const core::vector3df& up = {0, 1, 0})
    {
        // The target is an absolute point, so it is set anew from the position; moving the camera
        // alone would turn the view towards the old target.
        camera->setPosition(from);
        camera->setTarget(from + direction);
        camera->setUpVector(up);
    }
    void drawFrame(SColor clear = SColor(255, 0, 0, 0))
    {
        driver->setClearColor(clear);
        driver->beginScene();
        // The stencil buffer is cleared along with colour and depth, since the shadow volume test
        // counts in it and a count from the previous frame would darken the next one.
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH | COpenGLES2Driver::ECF_STENCIL);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }
    std::array<int, 2> project(const core::vector3df& p)
    {
        // The tests call this after drawFrame(), so the matrices are those the frame was drawn
        // with.
        const core::vector2d<int> at = CameraProjection(manager.get()).getScreenCoordinatesFrom3DPosition(p, camera);
        return {at.X, at.Y};
    }

    // Declared first and so destroyed last, after the members that may still hold GL objects.
    vntest::GLTestContext context;
    iotest::DataFolder data;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<FileDevice> device;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CCameraSceneNode> camera;
};

// Six different colours, one for each sky box face, so that swapped faces cannot go unnoticed;
// black is the default clear colour and stands for "nothing drawn".
const Pixel Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0}, Cyan{0, 255, 255},
    Magenta{255, 0, 255}, Black{0, 0, 0};

TEST_F(DrawnMesa, SkyBoxShowsEachFaceInItsDirectionWhereverTheCameraStands)
{
    boost::intrusive_ptr<CSkyBoxSceneNode> sky(new CSkyBoxSceneNode(
        driver.get(), Texture("top.tga", Cyan), Texture("bottom.tga", Magenta), Texture("left.tga", Green),
        Texture("right.tga", Yellow), Texture("front.tga", Red), Texture("back.tga", Blue), -1));
    manager->getRootSceneNode()->addChild(sky);
    struct View {
        const char* face;
        core::vector3df direction, up;
        Pixel colour;
    };
    // The up and down views take +z as their up vector because +y would lie along the view
    // direction. The labels give the side of the box that is seen: the front texture lies towards
    // -z and the left one towards +x.
    const View views[] = {{"front, z = -10", {0, 0, -1}, {0, 1, 0}, Red},  {"left, x = +10", {1, 0, 0}, {0, 1, 0}, Green},
                          {"back, z = +10", {0, 0, 1}, {0, 1, 0}, Blue},    {"right, x = -10", {-1, 0, 0}, {0, 1, 0}, Yellow},
                          {"top, y = +10", {0, 1, 0}, {0, 0, 1}, Cyan},     {"bottom, y = -10", {0, -1, 0}, {0, 0, 1}, Magenta}};
    for (const core::vector3df& from : {core::vector3df(0, 0, 0), core::vector3df(5000, -300, 1200)})
        for (const View& v : views) {
            // The second position is thousands of units from the origin, far outside a box
            // reaching 10 units each way, so the faces are seen from there only if the box moves
            // with the camera.
            look(from, v.direction, v.up);
            drawFrame();
            EXPECT_TRUE(PixelIs(W / 2, H / 2, v.colour)) << v.face << " from " << from.X;
            // The cube is wider than the view's height: a point well off centre still sees the face.
            EXPECT_TRUE(PixelIs(W / 2 - 300, H / 2 - 150, v.colour)) << v.face << ": the face fills the middle";
        }

    // A face whose material loses its texture is not drawn.
    sky->getMaterial(2)->setParameter(sky->getTextureParameterId(), 0u, boost::intrusive_ptr<ITexture>());
    // Material 2 belongs to the face seen along +z, which showed blue in the loop above. Without
    // its texture the clear colour has to come through.
    look({0, 0, 0}, {0, 0, 1});
    drawFrame();
    EXPECT_TRUE(PixelIs(W / 2, H / 2, Black));
}

TEST_F(DrawnMesa, SkyBoxUnderAnOrthographicCameraFillsTheScreenWithTheFaceAhead)
{
    boost::intrusive_ptr<CSkyBoxSceneNode> sky(new CSkyBoxSceneNode(
        driver.get(), Texture("top.tga", Cyan), Texture("bottom.tga", Magenta), Texture("left.tga", Green),
        Texture("right.tga", Yellow), Texture("front.tga", Red), nullptr, -1));
    manager->getRootSceneNode()->addChild(sky);
    // The matrix is the camera's own perspective one, handed back unchanged; the true marks it as
    // orthographic, so it is this flag that the sky box has to respond to.
    camera->setProjectionMatrix(camera->getProjectionMatrix(), true);
    struct View {
        core::vector3df direction;
        Pixel colour;
    };
    // Along +x the first face, along +z the second; the back face has no texture.
    for (const View& v : {View{{1, 0, 0}, Red}, View{{0, 0, 1}, Green}, View{{0, -1, 0}, Magenta}, View{{-1, 0, 0}, Black}}) {
        // The faces are laid out differently from the perspective test: +x shows the front texture
        // here and the left one there. Along -x lies the back face, which was given no texture, so
        // the screen stays black.
        look({0, 0, 0}, v.direction, {0, 0, 1});
        drawFrame();
        // The centre and two points near opposite corners must agree, which shows the face covers
        // the screen and not just its middle.
        for (auto [x, y] : {std::array<int, 2>{W / 2, H / 2}, {2, 2}, {W - 3, H - 3}})
            EXPECT_TRUE(PixelIs(x, y, v.colour)) << v.direction.X << " " << v.direction.Y << " " << v.direction.Z;
    }
}

TEST_F(DrawnMesa, BillboardFacesTheCameraWithItsTopAndBottomColours)
{
    const core::vector3df at(0, 0, 20);
    boost::intrusive_ptr<CBillboardSceneNode> b(new CBillboardSceneNode(driver.get(), -1, at, {4, 4},
                                                                        SColor(255, 255, 0, 0), SColor(255, 0, 0, 255)));
    b->setMaterial(VertexColour());
    manager->getRootSceneNode()->addChild(b);
    // Straight on, from the side and from above at an angle: a quad that did not turn would be
    // seen edge-on from the side.
    for (const core::vector3df& from : {core::vector3df(0, 0, 0), core::vector3df(-20, 0, 20), core::vector3df(15, 10, 35)}) {
        // The direction is taken from the camera to the billboard's centre, so the centre stays in
        // the middle of the view from each position.
        look(from, at - from);
        drawFrame();
        const auto centre = project(at);
        // The quad reaches 2 units up and down. Seen straight on, a point 1.6 up is (1.6 + 2) / 4
        // = 0.9 of the way from blue to red: red about 230, blue about 25. From above the offset
        // looks shorter and the colours mix more, hence the loose limits of 200 and 55.
        const auto above = project(at + core::vector3df(0, 1.6f, 0));
        const auto below = project(at - core::vector3df(0, 1.6f, 0));
        const Pixel top = ReadPixel(above[0], above[1]);
        const Pixel bottom = ReadPixel(below[0], below[1]);
        EXPECT_GT(top[0], 200) << "upper edge red, from " << from.X;
        EXPECT_LT(top[2], 55);
        EXPECT_GT(bottom[2], 200) << "lower edge blue";
        EXPECT_LT(bottom[0], 55);
        const Pixel middle = ReadPixel(centre[0], centre[1]);
        EXPECT_NEAR(middle[0], 128, 12) << "half way down the gradient";
        EXPECT_NEAR(middle[2], 128, 12);
        // The point is 4 units above the centre, twice the quad's half height, so it stays outside
        // even when foreshortened.
        const auto beside = project(at + core::vector3df(0, 4, 0));
        EXPECT_TRUE(PixelIs(beside[0], beside[1], Black)) << "nothing past the quad's size";
    }
}

TEST_F(DrawnMesa, TerrainFromAHeightMapCoversItsGroundAndFollowsItsHeights)
{
    // 65 vertices span 64 steps, and at a scale of 4 the field covers 0 to 256 in x and z, with
    // its middle at 128. The height scale of 1 keeps a grey value of 200 as a height of 200.
    boost::intrusive_ptr<CTerrainSceneNode> t(
        new CTerrainSceneNode(fs, -1, 1u << EVA_COLOR0, 4, ETPS_17, core::vector3df(0, 0, 0), core::quaternion(),
                              core::vector3df(4, 1, 4)));
    manager->getRootSceneNode()->addChild(t);
    // A field of 65 x 65 vertices: flat at 0 with a block raised to 200 in its middle.
    data.Write("height.tga", Tga(65, 65, [](int c, int r) {
                   // Columns and rows 24 to 40 lie evenly around vertex 32, so the block stays in
                   // place even if rows are read from the other end. In world units it covers 96
                   // to 160.
                   const bool raised = c >= 24 && c <= 40 && r >= 24 && r <= 40;
                   // The three channels are equal, so the height does not depend on which of them
                   // is read.
                   return raised ? Pixel{200, 200, 200} : Black;
               }));
    ASSERT_TRUE(t->loadHeightMap(fs->createAndOpenFile("height.tga"), SColor(255, 0, 255, 0), 0));
    // With this material the green passed to loadHeightMap is what appears on screen.
    t->getMesh()->setMaterial(0, VertexColour(), nullptr);
    // From above the middle of the field, looking down at an angle.
    look({128, 400, -150}, core::vector3df(128, 0, 128) - core::vector3df(128, 400, -150));
    drawFrame();
    EXPECT_GT(t->getIndexCount(), 0u);
    // (20, 20) is vertex 5 in both directions, well inside the flat part, and (128, 128) is vertex
    // 32, the middle of the block. The raised point is projected at height 200, where its surface
    // is.
    const auto ground = project({20, 0, 20});
    const auto raised = project({128, 200, 128});
    const auto off = project({-50, 0, 128});
    EXPECT_TRUE(PixelIs(ground[0], ground[1], Green));
    EXPECT_TRUE(PixelIs(raised[0], raised[1], Green)) << "the top of the raised block";
    EXPECT_TRUE(PixelIs(off[0], off[1], Black)) << "past the field's edge";
    EXPECT_NEAR(t->getHeight(128, 128), 200.0f, 1e-3f);
    EXPECT_EQ(t->getHeight(20, 20), 0.0f);

    // Moved out of view, nothing of it is drawn.
    t->setPosition(core::vector3df(5000, 0, 0));
    drawFrame();
    // The camera has not moved, so the pixel computed before still looks at the same ground.
    EXPECT_TRUE(PixelIs(ground[0], ground[1], Black));
}

TEST_F(DrawnMesa, TextIsDrawnOnThePixelItsPositionProjectsTo)
{
    boost::intrusive_ptr<CameraProjection> projection(new CameraProjection(manager.get()));
    boost::intrusive_ptr<BlockFont> font(new BlockFont(driver.get()));
    // Off the view axis, so the projected pixel moves when the camera backs away and the depth
    // grows from 30 to 70.
    const core::vector3df at(3, 2, 30);
    boost::intrusive_ptr<CTextSceneNode> text(
        new CTextSceneNode(-1, font, projection.get(), at, L"label", SColor(255, 255, 255, 0)));
    manager->getRootSceneNode()->addChild(text);
    for (float distance : {0.0f, -40.0f}) {
        look({0, 0, distance}, {0, 0, 1});
        drawFrame();
        const auto p = project(at);
        EXPECT_TRUE(PixelIs(p[0], p[1], Yellow)) << distance;
        // The same pixel size at any distance.
        EXPECT_TRUE(PixelIs(p[0] + 8, p[1] + 3, Yellow));
        // The block reaches 10 pixels to each side: 8 to the right is still inside, 12 is outside,
        // at both distances.
        EXPECT_TRUE(PixelIs(p[0] + 12, p[1], Black));
    }
    text->setText(L"");
    drawFrame();
    const auto p = project(at);
    EXPECT_TRUE(PixelIs(p[0], p[1], Black)) << "an empty text shows nothing";
}

// The shadow effect: the named techniques, each one pass with stencil reference 100.
std::string ShadowDatabase(const std::vector<std::string>& techniques)
{
    namespace lsdb = vntools::lsdb;
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = "ShadowVolume";
    e.Name = std::string("ShadowVolume");
    for (const std::string& name : techniques) {
        lsdb::Pass pass;
        pass.VertexProgram = std::string("DefaultEffects/Color.vert");
        pass.FragmentProgram = std::string("DefaultEffects/Color.frag");
        pass.States.StencilReference = 100;
        // The position in this list becomes the technique's id, so the order of the names decides
        // the numbers that the tests below expect.
        e.Profiles[1].Techniques.push_back(lsdb::Technique{name, {pass}});
    }
    d.Effects = {e};
    return lsdb::WriteDatabase(d);
}

// Reaches the driver's stencil bit count, which a real context fixes at creation.
struct StencilBitsOf : IVideoDriver {
    // Naming the member through the derived struct gives access to it, while the resulting member
    // pointer belongs to IVideoDriver and so works on the driver without a cast. It changes just
    // the number the driver holds, not the real stencil buffer.
    static void set(IVideoDriver& driver, unsigned char bits) { driver.*(&StencilBitsOf::StencilBits) = bits; }
};

// Collects the stencil reference of pass 0 of each technique, in id order.
std::vector<int> FirstPassReferences(const CMaterialRenderer& renderer)
{
    std::vector<int> out;
    for (unsigned char t = 0; t < renderer.getTechniqueCount(); ++t)
        out.push_back(renderer.getRenderPass(t, 0).RenderState.getStencilFuncRef());
    return out;
}

TEST_F(DrawnMesa, ShadowMaterialLivesFromTheFirstUserToTheLast)
{
    using S = IShadowVolumeSceneNode;
    data.Write("ShadowVolume.lsdb", ShadowDatabase({"DepthPassFirstPass", "DepthPassSecondPass", "DepthFailFirstPass",
                                                   "DepthFailSecondPass", "DrawShadowZone"}));
    // Count, material and ids are static and so shared between tests: each test has to release as
    // often as it sets up, or this check fails in the next one.
    ASSERT_EQ(S::MaterialCount, 0);
    S::setupMaterials(driver.get());
    ASSERT_TRUE(S::Material);
    const CMaterial* first = S::Material.get();
    S::setupMaterials(driver.get());
    EXPECT_EQ(S::Material.get(), first) << "loaded once";
    EXPECT_EQ(S::MaterialCount, 2);
    EXPECT_EQ(std::vector<int>(S::TechniqueZPass, S::TechniqueZPass + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(std::vector<int>(S::TechniqueZFail, S::TechniqueZFail + 2), (std::vector<int>{2, 3}));
    EXPECT_EQ(S::TechniqueDraw, 4);
    // Two users were counted, so the first release keeps the material and the second frees it. The
    // ids keep their old values afterwards, so they do not tell whether a material exists; the
    // pointer does.
    S::unSetupMaterials();
    EXPECT_TRUE(S::Material);
    S::unSetupMaterials();
    EXPECT_FALSE(S::Material);
    EXPECT_EQ(S::TechniqueDraw, 4) << "the ids stay";
    S::unSetupMaterials();
    EXPECT_EQ(S::MaterialCount, 0) << "an unbalanced release changes nothing";

    // The first pass of every technique takes the largest reference the stencil bits allow.
    struct Row {
        unsigned char bits;
        int reference;
    };
    // The expected values fit a limit of 2^(bits - 1) - 1: 4 bits give 7, 2 bits give 1 and 1 bit
    // gives 0. With 8 bits the limit of 127 is above the stored 100, and with 0 bits the 100 is
    // kept as it is.
    for (const Row& r : {Row{8, 100}, Row{0, 100}, Row{4, 7}, Row{1, 0}, Row{2, 1}}) {
        // Must come before setupMaterials, where the references are adjusted. The release at the
        // end of each round brings the count back to 0, so the next row loads the database again.
        StencilBitsOf::set(*driver, r.bits);
        S::setupMaterials(driver.get());
        ASSERT_TRUE(S::Material);
        EXPECT_EQ(FirstPassReferences(*S::Material->getMaterialRenderer()), std::vector<int>(5, r.reference))
            << int(r.bits) << " bits";
        S::unSetupMaterials();
    }
}

TEST_F(DrawnMesa, ShadowMaterialWithoutItsDatabaseOrDrawTechnique)
{
    using S = IShadowVolumeSceneNode;
    // No database: no material, and no placeholder covering the screen.
    S::setupMaterials(driver.get());
    EXPECT_FALSE(S::Material);
    // The user is counted even though loading failed, so the release below is still needed.
    EXPECT_EQ(S::MaterialCount, 1);
    look({0, 0, 0}, {0, 0, 1});
    drawFrame();
    EXPECT_TRUE(PixelIs(W / 2, H / 2, Black));
    S::unSetupMaterials();

    data.Write("ShadowVolume.lsdb", ShadowDatabase({"DepthPassFirstPass", "DepthFailFirstPass"}));
    // The count is back at 0, so the database is looked for again, and the earlier failure does
    // not stick.
    S::setupMaterials(driver.get());
    ASSERT_TRUE(S::Material);
    EXPECT_EQ(S::TechniqueZPass[0], 0);
    // 255 marks a technique that the database does not have. The ids of the others close up: the
    // first depth-fail technique is now 1, not 2.
    EXPECT_EQ(S::TechniqueZPass[1], 255);
    EXPECT_EQ(S::TechniqueZFail[0], 1);
    EXPECT_EQ(S::TechniqueDraw, 255);
    S::unSetupMaterials();
}

// Stencil counting and darkening states as the database stores them.
std::string DarkeningDatabase()
{
    namespace lsdb = vntools::lsdb;
    lsdb::Pass volume;
    volume.VertexProgram = std::string("DefaultEffects/Color.vert");
    volume.FragmentProgram = std::string("DefaultEffects/Color.frag");
    volume.States.BlendFactors = 1;
    volume.States.StencilMask = 0xFF;
    volume.States.StencilTest = 1;
    volume.States.States0 = 7u << 18 | 3u << 27; // always; increment where drawn
    // Takes over the programs, the stencil test and the mask. States0 is then assigned as a whole,
    // which also drops the 3u << 27 of the volume pass, so this pass tests the count without
    // incrementing it.
    lsdb::Pass zone = volume;
    zone.States.BlendFactors = 4 | 5 << 4; // source alpha over the scene
    zone.States.States1 = 1u << 19;
    zone.States.StencilReference = 127;
    zone.States.States0 = 5u << 18; // where the count left the cleared value
    lsdb::Effect e;
    e.Id = "ShadowVolume";
    e.Name = std::string("ShadowVolume");
    e.Profiles[1].Techniques = {lsdb::Technique{"DepthPassFirstPass", {volume}},
                                lsdb::Technique{"DrawShadowZone", {zone}}};
    lsdb::Database d;
    d.Effects = {e};
    return lsdb::WriteDatabase(d);
}

// A square volume of side 4 facing the camera at z = 10, counted into the stencil buffer.
class SquareVolume : public IShadowVolumeSceneNode {
public:
    explicit SquareVolume(IVideoDriver* driver) : IShadowVolumeSceneNode(-1), Driver(driver)
    {
        // Corners has its values by now, as member initialisers run before the constructor body.
        // It holds 4 points of 3 floats, which gives the stride of 12 bytes and the vertex count
        // of 4.
        boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, sizeof Corners, Corners, false);
        Streams = CVertexStreams::allocate(1u << EVA_POSITION);
        SVertexStream* p = Streams->getStream(EVA_POSITION);
        p->Buffer = buffer;
        p->ValueType = EVAVT_FLOAT;
        p->ComponentCount = 3;
        p->Stride = 12;
        Streams->setVertexCount(4);
    }
    ~SquareVolume() override { Streams.reset(); }
    bool onRegisterSceneNode(const void* context) override
    {
        // Registered for the shadow volume pass, so render() is called in that phase and not among
        // the ordinary nodes.
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_SHADOW_VOLUMES, nullptr, ESNRP_NODE_LAYER);
        return true;
    }
    void render(void*) override
    {
        // The corners are already world coordinates, so the world matrix is the identity and the
        // node's own position has no effect.
        Driver->setTransform(ETS_WORLD, core::matrix4());
        // Uses the shared material and its technique id, so setupMaterials must have succeeded
        // before the first frame with this node.
        Driver->setMaterial(Material, TechniqueZPass[0], nullptr);
        // No index buffer: the four corners are taken in stored order as a strip of two triangles.
        Driver->draw(Streams, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP));
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }

    IVideoDriver* Driver;
    float Corners[12] = {-2, -2, 10, 2, -2, 10, -2, 2, 10, 2, 2, 10};
    boost::intrusive_ptr<CVertexStreams> Streams;
    core::aabbox3df Box{-2, -2, 10, 2, 2, 10};
};

TEST_F(DrawnMesa, ShadowVolumeDarkensThePixelsItMarks)
{
    // Skips before the shared material is set up, so the user count stays balanced.
    if (driver->getStencilBits() == 0)
        GTEST_SKIP() << "no stencil buffer in this context";
    data.Write("ShadowVolume.lsdb", DarkeningDatabase());
    IShadowVolumeSceneNode::setupMaterials(driver.get());
    ASSERT_TRUE(IShadowVolumeSceneNode::Material);
    ASSERT_NE(IShadowVolumeSceneNode::TechniqueDraw, 255);
    boost::intrusive_ptr<SquareVolume> volume(new SquareVolume(driver.get()));
    manager->getRootSceneNode()->addChild(volume);
    look({0, 0, 0}, {0, 0, 1});
    // The clear colour is white here because darkening could not be seen on the default black.
    const SColor white(255, 255, 255, 255);
    drawFrame(white);
    const auto inside = project({0, 0, 10});
    // x = 5 is well past the square's edge at x = 2, at the same depth.
    const auto outside = project({5, 0, 10});
    // White under black at alpha 150: 255 x (1 - 150 / 255).
    EXPECT_TRUE(PixelIs(inside[0], inside[1], {105, 105, 105}, 4));
    EXPECT_TRUE(PixelIs(outside[0], outside[1], {255, 255, 255}));

    // Without the volume nothing is marked and nothing darkens.
    volume->remove();
    drawFrame(white);
    EXPECT_TRUE(PixelIs(inside[0], inside[1], {255, 255, 255}));
    // Brings the shared user count back to 0, where the other shadow tests expect it to start.
    IShadowVolumeSceneNode::unSetupMaterials();
}

} // namespace
