#include "Hud/Overlays/MenuHUD.h"

#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/MenuManager.h"

namespace {

char const* Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    return strings && id >= 0 ? strings->GetString(id) : nullptr;
}

void SetHtml(vecta::CharacterHandle field, char const* text)
{
    if (field.isValid() && text)
        field.setHtml(MenuManager::FormatUnicodeText(text).c_str());
}

} // namespace

vecta::CharacterHandle MenuHUD::Find(char const* path) const
{
    return getOwner() && IsRegistered() ? getOwner()->find(path, getCharacter()) : vecta::CharacterHandle();
}

void MenuHUD::ShowDialogScreen(bool show) const
{
    MenuManager* menus = MenuManager::s_instance;
    if (MenuBase* dialog = menus ? menus->GetMenuByName("DIALOG", MenuManager::kAllMovies) : nullptr)
        dialog->SetVisible(show);
}

void MenuHUD::ShowHint(int stringId)
{
    GameSettings const* settings = GameSettings::GetInstance();
    bool const enabled = !settings || settings->m_hints;
    vecta::CharacterHandle hint = Find("mc_hint");
    if (hint.isValid() && enabled && stringId >= 0)
        SetHtml(Find("mc_hint.text_hint"), Text(stringId));
    // Held back in a cutscene, or off with the hints setting.
    if (!m_panel.ShowHint(enabled, InCutscene()) || !hint.isValid())
        return;
    // The screen's show state follows the hint; the screen itself comes back too, since an
    // objective put away hid it (the objective's clip stays at its unseen first frame).
    setStatus(kShown);
    SetVisible(true);
    ShowDialogScreen(false);
    if (m_hooks.skipButton)
        m_hooks.skipButton(true);
    hint.gotoAndPlay(ShowLabel());
}

void MenuHUD::HideHint()
{
    vecta::CharacterHandle hint = Find("mc_hint");
    if (!hint.isValid() || m_panel.GetState() != HudHintPanel::kShown)
        return;
    m_panel.HideHint();
    setStatus(kHiding);
    ShowDialogScreen(true);
    if (m_hooks.skipButton)
        m_hooks.skipButton(false);
    hint.gotoAndPlay(HideLabel());
}

void MenuHUD::DropHint()
{
    bool const shown = m_panel.GetState() == HudHintPanel::kShown;
    m_panel.DropHint();
    vecta::CharacterHandle hint = Find("mc_hint");
    if (!shown || !hint.isValid())
        return;
    // The radio the hint hid stays away as the reload keeps it: its next line shows it.
    setStatus(kHiding);
    if (m_hooks.skipButton)
        m_hooks.skipButton(false);
    hint.gotoAndPlay(HideLabel());
}

void MenuHUD::SetObjectiveText(int titleId, int descriptionId)
{
    SetObjectiveText(Text(titleId), Text(descriptionId));
}

void MenuHUD::SetObjectiveText(char const* title, char const* description)
{
    if (!IsRegistered())
        return;
    // The string tables keep their texts in place: the same text is the same pointer.
    m_panel.SetObjectiveText(description);
    SetHtml(Find("mc_hint.text_hint"), title);
    SetHtml(Find("text_objective"), description);
}

void MenuHUD::StartObjective()
{
    SetVisible(!InCutscene());
    vecta::CharacterHandle objective = Find("mc_objective");
    if (vecta::CharacterHandle line = Find("text_objective"); objective.isValid() && line.isValid())
        line.setVisible(true);
    if (objective.isValid() && m_panel.StartObjective())
        objective.gotoAndPlay(ShowLabel());
}

void MenuHUD::StopObjective()
{
    SetVisible(false);
    vecta::CharacterHandle objective = Find("mc_objective");
    if (!objective.isValid())
        return;
    m_panel.StopObjective();
    objective.gotoAndStop(0);
    // The line stands beside the clip on the screen, which a hint shows again: it goes too.
    if (vecta::CharacterHandle line = Find("text_objective"); line.isValid())
        line.setVisible(false);
}

void MenuHUD::ShowCheckPtHint()
{
    if (vecta::CharacterHandle notice = Find("mc_checkpointSaved"); notice.isValid())
        notice.gotoAndPlay(ShowLabel());
}

void MenuHUD::HideCheckPtHint()
{
    if (vecta::CharacterHandle notice = Find("mc_checkpointSaved"); notice.isValid())
        notice.gotoAndStop(0);
}

void MenuHUD::Update(int dt)
{
    if (!IsRegistered())
        return;
    // A hint held back by a cutscene shows, with the text already set, once it ends.
    if (m_panel.IsDeferred()) {
        if (!InCutscene())
            ShowHint(-1);
        return;
    }
    if (m_panel.GetState() != HudHintPanel::kShown)
        return;
    // The panel counts the hint's time; its end hides the clip too.
    HudHintPanel timing = m_panel;
    if (timing.Update(dt, false) && timing.GetState() == HudHintPanel::kHidden)
        HideHint();
    else
        m_panel = timing;
}
