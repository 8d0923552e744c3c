#pragma once
// The menus' screens as the drawn tests read them: a screen of any loaded movie by name, a text
// field's text on it, and a label's glyphs in the last Mesa frame.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <string>

namespace sampletest {

inline MenuBase* MenuScreen(char const* name)
{
    MenuManager* menus = MenuManager::s_instance;
    return menus ? menus->GetMenuByName(name, MenuManager::kAllMovies) : nullptr;
}

inline std::string ScreenText(MenuBase* screen, char const* path)
{
    if (!screen)
        return "(no screen)";
    vecta::CharacterHandle const field = screen->getOwner()->find(path, screen->getCharacter());
    return field.isValid() ? field.getText().c_str() : "(no field)";
}

// Pixels near white (a label's glyphs) in a stage rectangle, every other one each way.
inline int StageLabelPixels(int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            ScreenPoint const p = StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            n += NearColour(MesaPixel(p.x, p.y), {255, 255, 255}, 40) ? 1 : 0;
        }
    return n;
}

} // namespace sampletest
