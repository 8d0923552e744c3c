#include "Hud/Overlays/MenuDialog.h"

#include "Data/StringMgr.h"
#include "Menus/MenuManager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

char const* Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

} // namespace

vecta::CharacterHandle MenuDialog::Find(char const* path, vecta::CharacterHandle const& parent) const
{
    return getOwner() && parent.isValid() ? getOwner()->find(path, parent) : vecta::CharacterHandle();
}

void MenuDialog::SetDialogFace(int face)
{
    vecta::CharacterHandle normal = Find("mc_dialog", getCharacter());
    vecta::CharacterHandle cutscene = Find("mc_dialogCS", getCharacter());
    m_faceChanged = !normal.isValid() || face != normal.getCurrentFrame();
    for (vecta::CharacterHandle* clip : {&normal, &cutscene})
        if (clip->isValid())
            clip->gotoAndStop(std::clamp(face, 0, std::max(0, clip->getTotalFrames() - 1)));
    // The name is looked up with the face asked for, whatever frame showed.
    std::string const key = "NAME_" + std::to_string(face + 1);
    StringMgr const* strings = StringMgr::Get();
    char const* name = strings ? strings->GetString("str_HUD", key.c_str()) : nullptr;
    if (!name || !MenuManager::s_instance)
        return;
    for (vecta::CharacterHandle const& clip : {normal, cutscene}) {
        if (!clip.isValid())
            continue;
        MenuManager::s_instance->SetText("text_charName", name, clip, true, MenuManager::kCurrentMovie);
        MenuManager::s_instance->SetText("textName_shadow.text_charName_shadow", name, clip, true,
                                         MenuManager::kCurrentMovie);
    }
}

void MenuDialog::StartDialog(int textId)
{
    SetDialogText(textId);
    if (!(m_faceChanged == false && IsVisible() && getStatus() == kShown))
        Show();
    m_faceChanged = false;
}

void MenuDialog::SetDialogText(int textId)
{
    bool const cutscene = m_inCutscene && m_inCutscene();
    vecta::CharacterHandle normal = Find("mc_dialog", getCharacter());
    vecta::CharacterHandle cutsceneFace = Find("mc_dialogCS", getCharacter());
    if (normal.isValid())
        normal.setVisible(!cutscene);
    if (cutsceneFace.isValid())
        cutsceneFace.setVisible(cutscene);
    vecta::CharacterHandle const parent = cutscene ? cutsceneFace : normal;
    vecta::CharacterHandle field = Find("text_dialog", parent);
    if (!field.isValid())
        return;
    char const* text = Text(textId);
    m_line.Start(textId, static_cast<int>(std::strlen(text)));
    vecta::String const formatted = MenuManager::FormatUnicodeText(text);
    field.setHtml(formatted.c_str());
    if (vecta::CharacterHandle shadow = Find("text_dialog_shadow", parent); shadow.isValid())
        shadow.setHtml(formatted.c_str());
}

void MenuDialog::StopDialog()
{
    m_line.Stop();
    Hide();
}

void MenuDialog::Update(int dt)
{
    if (IsRegistered() && m_line.Update(dt))
        StopDialog();
}

void MenuDialog::Pause()
{
    SetVisible(false);
}

void MenuDialog::Unpause()
{
    if (m_line.ShowsOnUnpause())
        SetVisible(true);
}

void MenuDialog::OnFSCommand(char const* command, char const* argument)
{
    if (command && std::strcmp(command, "StopDialog") == 0)
        return;
    MenuBase::OnFSCommand(command, argument);
}
