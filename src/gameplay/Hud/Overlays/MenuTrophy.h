#pragma once
// The trophy-unlocked pop-up of the in-game movie (its screen "ACHIEVEMENTS"): a trophy shows
// for 2 s with its picture and text under the trophies' heading; trophies unlocked while one
// is on screen wait their turn.
#include "Hud/Widgets/HudOverlayTimers.h"
#include "Menus/MenuBase.h"

class MenuTrophy : public MenuBase {
public:
    // The string of the pop-up's heading.
    static constexpr int kHeadingText = 128;

    MenuTrophy() : MenuBase("ACHIEVEMENTS") {}

    void StartTrophyDisplay(int picture, int textId);
    // The heading and the trophy's text, and its picture, to the screen's "setAchievement".
    void SetTrophyText(int picture, int textId);
    void Update(int dt) override;

    HudTrophyPopup const& GetPopup() const { return m_popup; }
    int GetTextId() const { return m_textId; }

private:
    HudTrophyPopup m_popup;
    int m_textId = -1;
};
