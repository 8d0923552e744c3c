/*
 * Runs a text entry over several frames with the environment's one keyboard object. The movie's
 * command leads to BeginEdit, which copies the clip's layout and the field's text into the
 * keyboard; Update then mirrors the typed text and calls EndEdit when the keyboard has closed.
 * m_isEditing links the steps, and m_textField remembers where the result goes.
 */
#include "Menus/MenuKeyboard.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"

#include "vnf/base/Saturate.h"

#include <cstring>

void MenuKeyboard::OnFSCommand(char const* command, char const* argument)
{
    if (command && std::strcmp(command, "showKeyboard") == 0)
        BeginEdit(argument ? argument : "");
    else
        MenuBase::OnFSCommand(command, argument);
}

void MenuKeyboard::BeginEdit(char const* type)
{
    vecta::RuzoDA* owner = getOwner();
    if (!owner || !MenuManager::s_instance)
        return;
    vecta::CharacterHandle kb = owner->find("keyboard", getCharacter());
    MenuTextKeyboard& keyboard = MenuManager::s_instance->GetEnvironment().GetKeyboard();
    keyboard.m_type = std::strcmp(type, "password") == 0 ? MenuTextKeyboard::kPassword
                      : std::strcmp(type, "email") == 0  ? MenuTextKeyboard::kEmail
                                                         : MenuTextKeyboard::kPlain;
    struct {
        char const* member;
        int* field;
    } const geometry[] = {{"xPosition", &keyboard.m_x},
                          {"yPosition", &keyboard.m_y},
                          {"largeur", &keyboard.m_width},
                          {"hauteur", &keyboard.m_height}};
    for (auto const& g : geometry) {
        double value = 0;
        // A member that yields no number leaves the keyboard's own value in place.
        if (ClipMember::GetNumber(kb, g.member, value))
            *g.field = vnf::SaturateCast<int>(value);
    }
    vecta::ASValue control = ClipMember::Get(kb, "textControl");
    if (control.isString()) {
        m_textField = owner->find(control.toCStr(), vecta::CharacterHandle());
        keyboard.SetKeyboardText(m_textField.getText().c_str());
    }
    keyboard.ShowKeyboard();
    m_isEditing = true;
}

void MenuKeyboard::Update()
{
    MenuBase::Update();
    vecta::RuzoDA* owner = getOwner();
    if (!owner || !MenuManager::s_instance)
        return;
    MenuTextKeyboard& keyboard = MenuManager::s_instance->GetEnvironment().GetKeyboard();
    owner->find("VN_TextoCampo", getCharacter()).setText(keyboard.GetText().c_str());
    // Without the m_isEditing test a closed keyboard would end an edit, and pop this screen, on
    // frames where none had begun.
    if (m_isEditing && !keyboard.IsEditing())
        EndEdit();
}

void MenuKeyboard::EndEdit()
{
    vecta::RuzoDA* owner = getOwner();
    if (!owner || !MenuManager::s_instance)
        return;
    MenuEnvironment& env = MenuManager::s_instance->GetEnvironment();
    MenuTextKeyboard& keyboard = env.GetKeyboard();
    // The text is read before the keyboard is emptied and removed; the reference must not be used
    // after RemoveKeyboard, which may destroy the object.
    m_textField.setHtml(keyboard.HasText() ? MenuManager::FormatUnicodeText(keyboard.GetText().c_str()).c_str() : "");
    keyboard.SetKeyboardText(nullptr);
    env.RemoveKeyboard();
    m_isEditing = false;
    PopWithTransition(*owner);
}
