#include "Hud/Overlays/MenuTrophy.h"

#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"

#include <string>

void MenuTrophy::StartTrophyDisplay(int picture, int textId)
{
    if (!IsRegistered())
        return;
    if (!m_popup.Start(picture, IsVisible()))
        return;
    Show();
    SetTrophyText(picture, textId);
}

void MenuTrophy::SetTrophyText(int picture, int textId)
{
    m_textId = textId;
    // The texts are joined as plain text, never used as a format.
    std::string const text = std::string(StringMgr::Text(kHeadingText)) + "\n" + StringMgr::Text(textId);
    vecta::ASValue const arguments[2] = {vecta::ASValue(picture), vecta::ASValue(MenuManager::FormatUnicodeText(text.c_str()))};
    ClipMember::Invoke(getCharacter(), "setAchievement", arguments, 2);
}

void MenuTrophy::Update(int dt)
{
    if (!IsRegistered())
        return;
    bool const visible = IsVisible();
    if (visible && m_popup.GetState() == HudTrophyPopup::kShown) {
        m_popup.Update(dt, visible);
        if (m_popup.GetState() == HudTrophyPopup::kHiding)
            Hide();
        return;
    }
    if (!visible)
        m_popup.Hidden();
    // A queued trophy is kept by its picture, read back as its index in the trophy data.
    int const next = m_popup.Update(dt, visible);
    GameSettings const* settings = GameSettings::GetInstance();
    GameSettings::Trophy const* trophy = next >= 0 && settings ? settings->GetTrophy(next) : nullptr;
    if (trophy)
        StartTrophyDisplay(trophy->value3, trophy->value2);
}
