#pragma once
// Drawing a HUD movie on Mesa: its current frame over black at the test window's size, read back
// as RGBA rows from the bottom (the fixture's `at` reads them from the top); and the game's menus
// drawn by the menu manager.
#include "gameplay/menus/MenuTestSupport.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Menus/MenuManager.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/GLTestContext.h"
#include "support/TempDir.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/rendergl/FlashMesaFixture.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace hudtest {

// Writes the movie, loads it at the window's size and answers the clips of its HUD screen
// "menu_newHUD"; null when it does not load.
inline std::unique_ptr<HudClipSourceVecta> LoadHudMovie(vecta::ZirazuZI& front, vntest::TempDir& dir,
                                                       swfwriter::Bytes const& file)
{
    dir.Write("hud.swf", std::string(file.begin(), file.end()));
    if (!front.load("hud.swf"))
        return nullptr;
    front.update(0, false);
    front.setViewport(0, 0, vectatest::kScreenW, vectatest::kScreenH);
    return std::make_unique<HudClipSourceVecta>(front, front.find("menu_newHUD", front.getRootHandle()));
}

template <typename Pixels>
void DrawMovie(vecta::ZirazuZI& front, Pixels& pixels)
{
    glViewport(0, 0, vectatest::kScreenW, vectatest::kScreenH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    front.render();
    glFinish();
    pixels.assign(static_cast<std::size_t>(vectatest::kScreenW) * vectatest::kScreenH * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, vectatest::kScreenW, vectatest::kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

} // namespace hudtest

namespace hudtest {

// The game's menus drawn for real at 1024 x 600: a Mesa context whose driver the menus'
// environment draws with, and the window read back after a frame of the menu manager.
struct MenuMesa {
    static constexpr int kW = 1024;
    static constexpr int kH = 600;
    using Rgb = std::array<int, 3>;

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    std::vector<std::uint8_t> pixels;

    // False without an OpenGL ES 2 context on this machine.
    bool Start(menutest::FakeEnvironment& env)
    {
        if (!context.Ready())
            return false;
        driver = lumora::video::createOpenGLES2Driver(context.Device());
        env.driver = driver.get();
        return driver != nullptr;
    }
    // The menus over black; then the pixel at (x, y), rows from the top.
    Rgb At(MenuManager& menus, int x, int y)
    {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        menus.Draw(0, 0, kW, kH, false);
        glFinish();
        pixels.assign(static_cast<std::size_t>(kW) * kH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::size_t const i = (static_cast<std::size_t>(kH - 1 - y) * kW + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool Near(Rgb got, Rgb want)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 6)
                return false;
        return true;
    }
};

} // namespace hudtest

#include "HudTestSupport.h"
#include "swfwriter/As2Assembler.h"

namespace hudtest {

// The HUD's live layout is the tree under root (its clips from the HUD's clip source); false
// when the engine refuses it.
inline bool UseLayout(Hud& hud, vntools::gamedata::HudLayoutControl const& root, TouchScreenBase& tracker)
{
    std::string bytes = vntools::gamedata::HudLayoutFile(root);
    BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    auto engine = std::make_unique<HUDEngine>(hud, &tracker);
    if (!engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)))
        return false;
    hud.SetEngine(std::move(engine));
    return true;
}

// The definitions of an icon clip (character ids first to first + 4, the clip first + 4): a
// red and a green square of 30 pixels about its origin; its "setFrame" shows the red one for
// frame `red` and the green one for frame `green`, neither for another.
inline swfwriter::Bytes TwoIconClip(int first, int red, int green)
{
    using namespace swfwriter;
    As2Assembler a;
    a.defineFunction("setFrame", {"f"});
    for (auto [name, icon] : {std::pair<char const*, int>{"red", red}, {"green", green}}) {
        a.pushString("this").op(As2Assembler::kGetVariable).pushString(name).op(As2Assembler::kGetMember).pushString("_visible");
        a.pushString("f").op(As2Assembler::kGetVariable).pushNumber(icon).op(As2Assembler::kEquals2).op(As2Assembler::kSetMember);
    }
    a.endFunction();
    using menutest::Place;
    using menutest::RectShape;
    auto id = [first](int k) { return static_cast<std::uint16_t>(first + k); };
    return concat({RectShape(id(0), -15, -15, 15, 15, {220, 30, 30, 255}),
                   defineSprite(id(1), 1, concat({placeObject2(Place(1, id(0))), showFrame(), endTag()})),
                   RectShape(id(2), -15, -15, 15, 15, {30, 200, 40, 255}),
                   defineSprite(id(3), 1, concat({placeObject2(Place(1, id(2))), showFrame(), endTag()})),
                   defineSprite(id(4), 1,
                                concat({placeObject2(Place(1, id(1), "red")), placeObject2(Place(2, id(3), "green")),
                                        doAction(a.finish()), showFrame(), endTag()}))});
}

} // namespace hudtest

namespace hudtest {

// A HUD drawing its controls' clips from a generated HUD movie on Mesa: the movie's screen
// "menu_newHUD" holds the clips, the layout the controls. Derived fixtures release their HUD
// before this TearDown.
class HudMovieFixture : public vectatest::FlashMesaFixture {
protected:
    // The movie of the definitions whose screen clip is character `screen`.
    static swfwriter::Bytes ScreenMovie(swfwriter::Bytes const& definitions, int screen)
    {
        using namespace swfwriter;
        PlaceObject2 p = place(screen, 1);
        p.name = "menu_newHUD";
        MovieHeader h;
        h.frame = {0, vectatest::kScreenW * 20, 0, vectatest::kScreenH * 20};
        return swfwriter::movie(h, concat({definitions, placeObject2(p), showFrame(), endTag()}), false);
    }
    // The movie loaded and the layout live on the HUD; false when either is refused.
    bool Load(Hud& hud, swfwriter::Bytes const& file, vntools::gamedata::HudLayoutControl const& root)
    {
        source = LoadHudMovie(front, dir, file);
        if (!source)
            return false;
        hud.SetClipSource(source.get());
        hud.m_flashLogicalBox[2] = 1024;
        hud.m_flashLogicalBox[3] = 640;
        return UseLayout(hud, root, tracker);
    }
    void TearDown() override
    {
        source.reset();
        front.unload();
        FlashMesaFixture::TearDown();
    }
    // One drawn frame: the HUD's pass, then the movie.
    void Draw(Hud& hud)
    {
        hud.Render();
        DrawMovie(front, pixels);
    }
    void Expect(int x, int y, vectatest::Rgb colour, char const* what, int tolerance = 8)
    {
        vectatest::Rgb const p = at(x, y);
        EXPECT_TRUE(near(p, colour, tolerance)) << what << ": (" << x << "," << y << ") is " << p[0] << "," << p[1] << "," << p[2];
    }
    // A hidden, inactive control of the type on its clip.
    static vntools::gamedata::HudLayoutControl HiddenControl(int type, char const* name, char const* clip, int x, int y)
    {
        vntools::gamedata::HudLayoutControl c = Control(type, name, x, y, -1, -1);
        c.clipPath = clip;
        c.visibleAtStart = false;
        c.activeAtStart = false;
        return c;
    }

    vecta::ZirazuZI front;
    std::unique_ptr<HudClipSourceVecta> source;
    Tracker tracker;
};

} // namespace hudtest

namespace hudtest {

// A generic tag's clip (shape `shape`, sprite `sprite`): a square of its colour, size pixels,
// from its origin; its methods keep what they are told: "SetObjectiveString" the text
// ("a|b"), "SetObjectiveFrame" the frame ("type|arrow"), "SetObjectiveType" isCharacter.
inline swfwriter::Bytes GenericTagClip(int shape, int sprite, swfwriter::RGBA colour, int size)
{
    using namespace swfwriter;
    As2Assembler a;
    a.defineFunction("SetObjectiveString", {"a", "b"});
    a.pushString("this").op(0x1C).pushString("text").pushString("a").op(0x1C).pushString("|").op(0x47);
    a.pushString("b").op(0x1C).op(0x47).op(0x4F);
    a.endFunction();
    a.defineFunction("SetObjectiveFrame", {"t", "f"});
    a.pushString("this").op(0x1C).pushString("frame").pushString("t").op(0x1C).pushString("|").op(0x47);
    a.pushString("f").op(0x1C).op(0x47).op(0x4F);
    a.endFunction();
    a.defineFunction("SetObjectiveType", {"c"});
    a.pushString("this").op(0x1C).pushString("isCharacter").pushString("c").op(0x1C).op(0x4F);
    a.endFunction();
    return concat({menutest::RectShape(shape, 0, 0, size, size, colour),
                   defineSprite(static_cast<std::uint16_t>(sprite), 1,
                                concat({placeObject2(menutest::Place(1, shape)), doAction(a.finish()), showFrame(), endTag()}))});
}

} // namespace hudtest
