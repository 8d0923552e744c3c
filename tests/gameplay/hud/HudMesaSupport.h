#pragma once
// Drawing a HUD movie on Mesa: its current frame over black at the test window's size, read back
// as RGBA rows from the bottom (the fixture's `at` reads them from the top).
#include "Hud/Layout/HudClipVecta.h"
#include "support/TempDir.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/rendergl/FlashMesaFixture.h"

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
